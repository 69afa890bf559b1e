/*
 * Writes Python declarations from schema descriptors, as text to be read beside a migration step.
 * python_snippet_for_step uses the type of the step's key to choose a descriptor list, finds the
 * object there and passes it to the matching class, enum, tuple or function writer. The writers
 * collect lines and take their annotations from python_type_hint, which falls back to the type
 * text itself when it knows no Python name. Nothing is kept between calls.
 */
#include "core/diff/python_snippet.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "common/text/white_space.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::python_snippet {
namespace {

// The name of a qualified name, without its module; all of a text without one.
std::string_view short_name(std::string_view text) {
    const auto parts = schema::split_qualified_name(text);
    return parts ? parts->name : text;
}

// A quoted type reference ("default"."Address_t") as the name Python code declares it by:
// its last part, unquoted.
std::string reference_name(std::string_view reference) {
    // For "default"."Address_t" the search from the right finds the quote, dot, quote between the
    // parts; skipping those three bytes leaves Address_t and a closing quote, which the loop
    // drops. Without such a separator the whole text is used.
    const std::size_t at = reference.rfind("\".\"");
    const std::string_view last = at == std::string_view::npos ? reference : reference.substr(at + 3);
    std::string out;
    for (const char c : last) {
        if (c != '"') out += c;
    }
    return out;
}

// Matched by exact spelling: "int4" gives int, while "integer" is not listed and would come out
// unchanged.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kHints{{
    {"text", "str"},
    {"varchar", "str"},
    {"int4", "int"},
    {"int2", "zorva.Int16"},
    {"int8", "zorva.Int64"},
    {"float8", "float"},
    {"float4", "zorva.Float32"},
    {"boolean", "bool"},
    {"numeric", "zorva.Decimal"},
    {"date", "zorva.LocalDate"},
    {"time", "zorva.LocalTime"},
    {"timestamp", "zorva.LocalDateTime"},
    {"timestamptz", "zorva.DateTime"},
    {"interval", "zorva.Duration"},
    {"uuid", "zorva.UUID"},
    {"bytea", "zorva.Bytes"},
    {"jsonb", "zorva.Json"},
}};

std::string join_lines(const std::vector<std::string>& lines) { return fmt::format("{}", fmt::join(lines, "\n")); }

// The result points into `items`, so it is valid only while that vector is unchanged; null means
// no match.
template <class T, class Match>
const T* find_first(const std::vector<T>& items, Match&& match) {
    for (const T& item : items) {
        if (match(item)) return &item;
    }
    return nullptr;
}

// Table and foreign key steps carry the physical table name, not the type's name, so the lookup
// compares `table`.
const schema::TypeDescriptor* type_by_table(const schema::SchemaDescriptor& schema, std::string_view module,
                                            std::string_view table) {
    return find_first(schema.types, [&](const auto& t) { return t.module == module && t.table == table; });
}

// Only scalar members go through the type table. A nested tuple without a name of its own is
// abbreviated, not spelled out member by member.
std::string member_hint(const schema::TupleMemberKind& kind) {
    return std::visit(
        [](const auto& k) -> std::string {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, schema::TupleMemberKind::Scalar>) {
                return python_type_hint(k.pg_type);
            } else if constexpr (std::is_same_v<K, schema::TupleMemberKind::Tuple>) {
                return "zorva.Tuple[...]";
            } else {
                return k.name;
            }
        },
        kind.value);
}

}  // namespace

std::string python_type_hint(std::string_view pg_type, std::optional<std::string_view> type_ref) {
    // A reference replaces the type text entirely, so an array suffix in `pg_type` is not looked
    // at either.
    if (type_ref) return reference_name(*type_ref);
    // The suffix comes off before the other forms are tried, so each of them works as an element
    // type: "int4[]" gives list[int], and "int4[][]" gives list[list[int]].
    if (pg_type.size() >= 2 && pg_type.ends_with("[]")) {
        return fmt::format("list[{}]", python_type_hint(pg_type.substr(0, pg_type.size() - 2)));
    }
    constexpr std::string_view kNamedTuple = "__nt__:";
    if (pg_type.size() >= kNamedTuple.size() && pg_type.starts_with(kNamedTuple)) {
        return std::string(short_name(pg_type.substr(kNamedTuple.size())));
    }
    // Has to come before `front()`, which must not be called on an empty view.
    if (pg_type.empty()) return {};
    if (pg_type.front() == '"') return reference_name(pg_type);
    for (const auto& [pg, hint] : kHints) {
        if (pg == pg_type) return std::string(hint);
    }
    return std::string(pg_type);
}

std::string indent_block(std::string_view text, std::string_view prefix) {
    std::vector<std::string> lines;
    // A final newline adds no empty line: "a\n" gives one line, whereas "a\n\nb" gives three, the
    // middle one empty and without the prefix.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A carriage return is dropped only as part of a line ending; one at the end of an
        // unterminated last line stays.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line.empty() ? std::string() : fmt::format("{}{}", prefix, line));
        // Needed to end the loop: `npos + 1` wraps to zero, so `remove_prefix` would remove
        // nothing and the last line would repeat forever.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return join_lines(lines);
}

std::string python_snippet_for_class(const schema::TypeDescriptor& type, std::string_view decorator) {
    // The decorator and the class line are the two entries that the size check at the end counts
    // on.
    std::vector<std::string> lines{std::string(decorator), fmt::format("class {}:", type.name)};
    for (const auto& p : type.properties) {
        if (p.name == "id") continue;
        std::optional<std::string_view> ref;
        if (p.column_type) ref = *p.column_type;
        std::string hint = python_type_hint(p.pg_type, ref);
        if (p.nullable) hint = fmt::format("{} | None", hint);
        lines.push_back(fmt::format("    {}: {}", p.name, hint));
    }
    for (const auto& l : type.links) {
        std::string hint = fmt::format("Link[{}]", short_name(l.target));
        if (l.nullable) hint = fmt::format("{} | None", hint);
        lines.push_back(fmt::format("    {}: {}", l.name, hint));
    }
    for (const auto& m : type.multilinks) {
        lines.push_back(fmt::format("    {}: MultiLink[{}]", m.name, short_name(m.target)));
    }
    // Still two lines means no member was written, as for a type whose only property is "id";
    // Python needs a statement in the class body.
    if (lines.size() == 2) lines.emplace_back("    pass");
    return join_lines(lines);
}

std::string python_snippet_for_enum(const schema::EnumDescriptor& enum_) {
    std::vector<std::string> members;
    members.reserve(enum_.members.size());
    for (const auto& m : enum_.members) members.push_back(fmt::format("\"{}\"", m));
    return fmt::format("@zorva.enum({})\nclass {}(zorva.Enum):\n    pass", fmt::join(members, ", "), enum_.name);
}

std::string python_snippet_for_named_tuple(const schema::NamedTupleDescriptor& tuple) {
    std::vector<std::string> lines{"@zorva.named_tuple", fmt::format("class {}:", tuple.name)};
    for (std::size_t i = 0; i < tuple.members.size(); ++i) {
        const auto& m = tuple.members[i];
        // The number is the position among all members, counted from zero, so an unnamed member
        // after a named one is "_1".
        const std::string name = m.name ? *m.name : fmt::format("_{}", i);
        lines.push_back(fmt::format("    {}: {}", name, member_hint(m.kind)));
    }
    if (tuple.members.empty()) lines.emplace_back("    pass");
    return join_lines(lines);
}

std::string python_snippet_for_function(const schema::FunctionDescriptor& function) {
    std::vector<std::string> params;
    params.reserve(function.params.size());
    for (const auto& p : function.params) params.push_back(fmt::format("{}: {}", p.name, python_type_hint(p.pg_type)));
    // An object return holds a type name, of which only the short part is shown; other returns are
    // PostgreSQL types. The set wrapper goes on afterwards, so a set of int4 reads set[int].
    std::string returns = function.return_is_object ? std::string(short_name(function.return_pg_type))
                                                    : python_type_hint(function.return_pg_type);
    if (function.return_is_set) returns = fmt::format("set[{}]", returns);
    // The body is shown as the docstring. Trimming comes before indenting, so blank lines at
    // either end disappear and the inner lines keep their relative indentation.
    return fmt::format("@zorva.function\ndef {}({}) -> {}:\n    \"\"\"\n{}\n    \"\"\"", function.name,
                       fmt::join(params, ", "), returns, indent_block(text::trim_white_space(function.body), "    "));
}

std::optional<std::string> python_snippet_for_step(const diff::MigrationStep& step,
                                                   const schema::SchemaDescriptor& schema) {
    using diff::OpKey;
    return std::visit(
        [&](const auto& key) -> std::optional<std::string> {
            using K = std::decay_t<decltype(key)>;
            if constexpr (std::is_same_v<K, OpKey::Scalar>) {
                // One key type covers enums, sequences and domains, so both lists are searched,
                // enums first; a name in neither yields no text.
                auto named = [&](const auto& item) { return item.module == key.module && item.name == key.name; };
                if (const auto* e = find_first(schema.enums, named)) return python_snippet_for_enum(*e);
                if (const auto* s = find_first(schema.scalars, named)) {
                    return fmt::format("@zorva.scalar(zorva.{})\nclass {}(zorva.Scalar):\n    pass", s->base,
                                       s->name);
                }
                return std::nullopt;
            } else if constexpr (std::is_same_v<K, OpKey::TupleType>) {
                // Composite type keys may name the schema "public", whose declarations are listed
                // under module "default".
                const std::string_view module = key.module == "public" ? std::string_view("default") : key.module;
                const std::string_view name = key.name;
                // The composite type's name is the tuple's name plus "_t": "Address_t" is looked
                // up as "Address". A name without that ending has no declaration to look for.
                if (name.size() < 2 || !name.ends_with("_t")) return std::nullopt;
                const std::string_view bare = name.substr(0, name.size() - 2);
                const auto* t = find_first(schema.named_tuples,
                                           [&](const auto& nt) { return nt.module == module && nt.name == bare; });
                if (t == nullptr) return std::nullopt;
                return python_snippet_for_named_tuple(*t);
            } else if constexpr (std::is_same_v<K, OpKey::Table> || std::is_same_v<K, OpKey::ForeignKey>) {
                // A foreign key step shows the whole class of its table, not just the links
                // concerned.
                const auto* t = type_by_table(schema, key.module, key.table);
                if (t == nullptr) return std::nullopt;
                return python_snippet_for_class(*t, "@zorva.type");
            } else if constexpr (std::is_same_v<K, OpKey::Function>) {
                const auto* f = find_first(schema.functions,
                                           [&](const auto& fn) { return fn.module == key.module && fn.name == key.name; });
                if (f == nullptr) return std::nullopt;
                return python_snippet_for_function(*f);
            } else if constexpr (std::is_same_v<K, OpKey::View>) {
                // Views are keyed by the type's name, unlike tables, so type_by_table does not
                // serve here.
                const auto* t =
                    find_first(schema.types, [&](const auto& ty) { return ty.module == key.module && ty.name == key.name; });
                if (t == nullptr) return std::nullopt;
                return python_snippet_for_class(*t, "@zorva.interface");
            } else {
                // Module steps and the composite rebuild have no declaration of their own.
                return std::nullopt;
            }
        },
        step.key.value);
}

}  // namespace zorva::python_snippet
