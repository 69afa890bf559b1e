// `with` bindings: each binding becomes a CTE of the statement under a name no
// other CTE can be mistaken for, and what later reads of the binding need (its
// row type, its cardinality, its free row, its loop) is recorded here.
#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/text/utf8.hpp"
#include "common/sql_quote.hpp"
#include "core/ir/aggregate_value.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/ir/cte_type.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/empty_set.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/failure.hpp"
#include "core/ir/compiler/read/conditional.hpp"
#include "core/ir/compiler/read/not_a_step.hpp"
#include "core/ir/compiler/stmt/binding_shape.hpp"
#include "core/ir/loop_rows.hpp"
#include "core/ir/present_collection.hpp"
#include "core/ir/row_calls.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

namespace {

bool starts_with_derived(std::string_view candidate, std::string_view claimed) {
    return candidate.size() > claimed.size() + 1 && candidate.starts_with(claimed) &&
           candidate.substr(claimed.size(), 2) == "__";
}

bool is_dml_stmt(const parse::Stmt* s) {
    return s != nullptr &&
           (s->is<parse::InsertStmt>() || s->is<parse::UpdateStmt>() || s->is<parse::DeleteStmt>());
}

// The steps the writer derives from a CTE's name ("{}__ids__u{}", "{}__ml_add_{}", "{}_es{}", ...)
// must stay within PostgreSQL's 63-byte identifiers, which cut a longer name, so that two steps
// of one long binding met under one cut name; a longer base is cut to leave them room, and its
// claim tells two cut names apart.
constexpr std::size_t kMaxBaseBytes = 40;

std::string within_identifier_room(std::string base) {
    if (base.size() <= kMaxBaseBytes) return base;
    std::size_t cut = kMaxBaseBytes;
    while (cut > 0 && text::is_utf8_continuation(base[cut])) --cut;
    base.resize(cut);
    return base;
}

// Whether `base` looks derived from a claimed name: no `__n` variant of it is
// free, as each begins with that name and `__` too.
bool derived_from_claimed(const NameSet& claimed, std::string_view base) {
    return std::ranges::any_of(claimed, [&](const std::string& c) { return starts_with_derived(base, c); });
}

// A value the statement fixes before it runs (a literal, a parameter, a cast
// of one): read where it is used, it is the binding's value.
bool fixed_value(const ir::IrExpr& e) {
    if (e.is<ir::IrLiteral>() || e.is<ir::IrExpr::Param>() || e.is<ir::IrExpr::Null>()) return true;
    const auto* cast = e.get_if<ir::Box<ir::IrTypeCast>>();
    return cast != nullptr && fixed_value((*cast)->expr);
}

// The position of `field` in a tuple binding's row: its name, or its place
// written in digits; none when the row has no such element.
std::optional<std::size_t> tuple_position(const ir::IrFreeExpr& row, std::string_view field) {
    if (const auto* named = row.get_if<ir::IrFreeExpr::NamedTupleRow>()) {
        for (std::size_t i = 0; i < named->fields.size(); ++i) {
            if (named->fields[i].first == field) return i;
        }
    }
    std::size_t n = 0;
    if (field.empty() || !std::ranges::all_of(field, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    for (char c : field) n = n * 10 + static_cast<std::size_t>(c - '0');
    const std::size_t count = row.is<ir::IrFreeExpr::NamedTupleRow>() ? row.get_if<ir::IrFreeExpr::NamedTupleRow>()->fields.size()
                              : row.is<ir::IrFreeExpr::Tuple>() ? row.get_if<ir::IrFreeExpr::Tuple>()->elements.size()
                                                                : 0;
    return n < count ? std::optional(n) : std::nullopt;
}

// One row's tuple: its elements, and their names (none, or one each).
struct RowTuple {
    std::vector<const ir::IrExpr*> elements;
    std::vector<std::string> names;
};

// The tuple literal a value is; none for another value.
std::optional<RowTuple> value_tuple(const ir::IrExpr& value) {
    const auto* tuple = ir::as_built(value).get_if<ir::IrExpr::Row>();
    if (tuple == nullptr || tuple->is_free_object) return std::nullopt;
    RowTuple out{.elements = {}, .names = tuple->names.value_or(std::vector<std::string>{})};
    for (const auto& element : tuple->elements) out.elements.push_back(&element);
    return out;
}

// The tuple a statement's one free row makes of sets or of values that may be
// missing; none for another row.
std::optional<RowTuple> free_tuple(const ir::IrFreeExpr& free) {
    RowTuple out;
    if (const auto* named = free.get_if<ir::IrFreeExpr::NamedTupleRow>()) {
        for (const auto& [name, value] : named->fields) {
            out.elements.push_back(&value);
            out.names.push_back(name);
        }
        return out;
    }
    const auto* tuple = free.get_if<ir::IrFreeExpr::Tuple>();
    if (tuple == nullptr) return std::nullopt;
    for (const auto& element : tuple->elements) out.elements.push_back(&element);
    return out;
}

std::vector<Binding::TupleElement> tuples_elements(std::span<const RowTuple> rows) {
    std::vector<Binding::TupleElement> out;
    for (const RowTuple& tuple : rows) {
        if (tuple.elements.empty()) return {};
        if (!out.empty() && tuple.elements.size() != out.size()) return {};
        for (std::size_t i = 0; i < tuple.elements.size(); ++i) {
            const ir::IrExpr& element = *tuple.elements[i];
            const auto inferred = infer_ir_type(element);
            std::string type = inferred ? std::string(literal_sentinel_to_pg(*inferred)) : std::string();
            const bool array = ir::as_built(element).is<ir::IrExpr::Array>() || type.ends_with("[]");
            if (out.size() <= i) {
                out.push_back({.name = i < tuple.names.size() ? tuple.names[i] : std::string(),
                               .pg_type = std::move(type), .mixed = false, .array = array,
                               .attribute = fmt::format("f{}", i + 1)});
                continue;
            }
            out[i].array = out[i].array || array;
            if (out[i].pg_type != type) {
                out[i].mixed = true;
                if (out[i].pg_type == "int8" || type == "numeric") out[i].pg_type = std::move(type);
            }
        }
    }
    // An element that is a tuple literal in every row has elements of its own.
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::vector<RowTuple> nested;
        for (const RowTuple& tuple : rows) {
            auto inner = value_tuple(*tuple.elements[i]);
            if (!inner) break;
            nested.push_back(std::move(*inner));
        }
        if (nested.size() == rows.size()) out[i].members = tuples_elements(nested);
    }
    return out;
}

// The elements of the tuples a statement's rows are, when every row is a tuple
// of as many elements: tuple literals (a set of them, `{(1, 'a')}` of one), a
// tuple read off each of a type's rows, and with `free_tuple` the one tuple a
// free row makes of sets or of values that may be missing. None otherwise. An
// element is typed as the rows give it, a number of several types as the
// widest.
std::vector<Binding::TupleElement> tuple_rows_elements(const ir::IrStmt& stmt, bool free_tuples) {
    std::vector<RowTuple> tuples;
    if (const auto* path = stmt.get_if<ir::IrPathSelect>()) {
        const auto* read = path->result.get_if<ir::IrPathResult::Scalar>();
        auto tuple = read != nullptr && !read->tuple_shape ? value_tuple(read->value) : std::nullopt;
        if (!tuple) return {};
        tuples.push_back(std::move(*tuple));
        return tuples_elements(tuples);
    }
    const auto* s = stmt.get_if<ir::IrSelect>();
    if (s == nullptr || s->rows.empty()) return {};
    for (const auto& row : s->rows) {
        const auto* free = row.get_if<ir::IrFreeExpr>();
        const auto* scalar = free != nullptr ? free->get_if<ir::IrFreeExpr::Scalar>() : nullptr;
        auto tuple = scalar != nullptr              ? value_tuple(scalar->value)
                     : free != nullptr && free_tuples ? free_tuple(*free)
                                                      : std::nullopt;
        if (!tuple) return {};
        tuples.push_back(std::move(*tuple));
    }
    return tuples_elements(tuples);
}

// The members of the named tuple whose values a statement's rows are, as the
// attributes of their composite records; none for rows of any other type.
std::vector<Binding::TupleElement> named_tuple_elements(const Compiler& c, const ir::RowKind& kind) {
    const auto* tuple = c.named_tuple_of_value(kind.pg_type());
    if (tuple == nullptr) return {};
    std::vector<Binding::TupleElement> out;
    for (const auto& member : tuple->members) {
        std::string type = c.tuple_member_pg_type(member).value_or(std::string());
        const bool array = type.ends_with("[]");
        std::string member_name = member.name.value_or(fmt::format("f{}", out.size() + 1));
        out.push_back({.name = member_name, .pg_type = std::move(type), .mixed = false, .array = array,
                       .attribute = member_name});
    }
    return out;
}

// The type text of a tuple, as the not-a-member message names it.
std::string row_tuple_type_str(const RowTuple& tuple) {
    std::string out = "tuple<";
    for (std::size_t i = 0; i < tuple.elements.size(); ++i) {
        const auto t = infer_ir_type(*tuple.elements[i]);
        const std::string type = t ? pg_type_to_vexl(literal_sentinel_to_pg(*t)) : std::string("anytype");
        if (i < tuple.names.size()) {
            fmt::format_to(std::back_inserter(out), "{}{}: {}", i ? ", " : "", tuple.names[i], type);
        } else {
            fmt::format_to(std::back_inserter(out), "{}{}", i ? ", " : "", type);
        }
    }
    out += '>';
    return out;
}

// The type text of a tuple binding's row.
std::string tuple_row_type_str(const ir::IrFreeExpr& row) { return row_tuple_type_str(free_tuple(row).value_or(RowTuple{})); }

// The type text of a tuple's elements as a binding of several records them.
std::string elements_type_str(const std::vector<Binding::TupleElement>& elements) {
    std::string type;
    for (const auto& e : elements) {
        type += type.empty() ? "" : ", ";
        if (!e.name.empty()) type += e.name + ": ";
        type += e.pg_type.empty() ? std::string("anytype") : pg_type_to_vexl(e.pg_type);
    }
    return fmt::format("tuple<{}>", type);
}

// The place of `field` among a tuple's elements: its name, or its place
// written in digits.
std::optional<std::size_t> place_in(const RowTuple& tuple, std::string_view field) {
    for (std::size_t i = 0; i < tuple.names.size(); ++i) {
        if (tuple.names[i] == field) return i;
    }
    if (field.empty() || !std::ranges::all_of(field, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::size_t n = 0;
    for (char c : field) n = n * 10 + static_cast<std::size_t>(c - '0');
    return n < tuple.elements.size() ? std::optional(n) : std::nullopt;
}

// A value inside a record's nested records, read off the record's JSON form
// `record` at the attributes `keys`, as `type`: the server names no attribute
// of a record nested in another (they have no type of their own). None for a
// value of no type told or a tuple, which a JSON form does not make again.
std::optional<std::string> nested_json_read(std::string_view record, std::span<const std::string> keys,
                                            std::string_view type) {
    std::string path = "{";
    for (std::size_t i = 0; i < keys.size(); ++i) path += (i ? "," : "") + keys[i];
    path = sql::sql_str(path + "}");
    if (type == "jsonb") return fmt::format("(to_jsonb({}) #> {})", record, path);
    if (type == "text") return fmt::format("(to_jsonb({}) #>> {})", record, path);
    if (type.ends_with("[]")) {
        const std::string_view element = literal_sentinel_to_pg(type.substr(0, type.size() - 2));
        if (!is_plain_scalar(element) && element != "text") return std::nullopt;
        return fmt::format(R"(ARRAY(SELECT ("_e"."v")::{} FROM jsonb_array_elements_text(to_jsonb({}) #> {}) AS "_e"("v")))",
                           element, record, path);
    }
    if (type.empty() || type == "record" || type.contains('"')) return std::nullopt;
    return fmt::format("((to_jsonb({}) #>> {}))::{}", record, path, type);
}

}  // namespace

bool Compiler::cte_name_taken(std::string_view candidate, std::string_view base) const {
    if (cte_namespace.contains(candidate)) return true;
    // The names are few; a derived-looking candidate would read as a variant
    // of another binding's CTE.
    return std::ranges::any_of(cte_namespace, [&](const std::string& c) {
        return c != base && starts_with_derived(candidate, c);
    });
}

std::string Compiler::claim_in_cte_namespace(std::string_view base_in) {
    std::string base = within_identifier_room(std::string(base_in));
    // Prefixing `w` until no claimed name leads a derived-looking base lets the claim end.
    while (derived_from_claimed(cte_namespace, base)) base = fmt::format("w{}", base);
    std::string candidate = base;
    for (std::uint64_t n = 1; cte_name_taken(candidate, base); ++n) candidate = fmt::format("{}__{}", base, n);
    cte_namespace.insert(candidate);
    return candidate;
}

std::string Compiler::claim_cte_sql_name(std::string_view name) {
    std::string base = !name.empty() && name.front() == '_' ? fmt::format("w{}", name) : std::string(name);
    return claim_in_cte_namespace(base);
}

std::string Compiler::claim_loop_name(std::string_view var) {
    // As claim_in_cte_namespace claims the rows' name, with the loop's name
    // varied, so that the rows claimed are always the named loop's.
    std::string base = within_identifier_room(std::string(var));
    while (derived_from_claimed(cte_namespace, ir::loop_rows_name(base))) base = fmt::format("w{}", base);
    const std::string rows_base = ir::loop_rows_name(base);
    std::string loop = base;
    for (std::uint64_t n = 1; cte_name_taken(ir::loop_rows_name(loop), rows_base); ++n) {
        loop = fmt::format("{}__{}", base, n);
    }
    cte_namespace.insert(ir::loop_rows_name(loop));
    return loop;
}

void Compiler::refuse_write_in_inner_loop(const std::optional<std::string>& loop) const {
    // The statement's rows would be joined back to the inner loop's rows by the
    // inner value alone, which each iteration of the outer loop repeats.
    if (!loop || loop_ctes.empty() || *loop == loop_ctes.front()) return;
    fail(type_err("a statement that writes, nested in the body of a loop inside a loop, may not read the inner loop's "
                  "variable; nest it in a loop that no other loop encloses"));
}

std::optional<std::string> Compiler::write_loop(const std::optional<std::string>& read) const {
    if (read || loop_ctes.empty()) return read;
    if (loop_ctes.size() > 1) {
        fail(type_err("a statement that writes, nested in the body of a loop inside a loop, runs once per iteration "
                      "of the inner loop, which is not supported; nest it in a loop that no other loop encloses"));
    }
    return loop_ctes.back();
}

std::optional<std::string> Compiler::correlate(std::string_view cte, const std::optional<std::string>& loop) {
    if (!loop) return std::nullopt;
    scopes.ctes().of(cte).loop = *loop;
    return ir::loop_rows_name(*loop);
}

std::string Compiler::fresh_nested_cte_name() {
    std::string name = claim_in_cte_namespace(fmt::format("_nested_dml_{}", nested_cte_counter));
    ++nested_cte_counter;
    return name;
}

ir::RowKind Compiler::stmt_row_kind(const ir::IrStmt& stmt) { return ir::row_kind(stmt, &ir_value_type); }

bool Compiler::yields_at_most_one_row(const ir::IrStmt& stmt) {
    if (stmt.is<ir::IrInsert>()) return true;
    // An aggregate of the rows a path select reads, with no grouping: one row
    // (`with a := any(User.age > 60)`).
    if (const auto* path = stmt.get_if<ir::IrPathSelect>()) {
        const auto* read = path->result.get_if<ir::IrPathResult::Scalar>();
        return read != nullptr && !read->tuple_shape && ir::is_aggregate_value(read->value);
    }
    const auto* s = stmt.get_if<ir::IrSelect>();
    if (s == nullptr) return false;
    if (s->limit) {
        const auto* lit = s->limit->get_if<ir::IrLiteral>();
        const auto* n = lit ? std::get_if<std::int64_t>(&lit->value) : nullptr;
        if (n != nullptr && *n == 1) return true;
    }
    if (s->rows.size() != 1) return false;
    if (const auto* free = s->rows.front().get_if<ir::IrFreeExpr>()) {
        // A set of values read one per row is as many rows as it has values.
        const auto* scalar = free->get_if<ir::IrFreeExpr::Scalar>();
        if (scalar != nullptr && ir::runs_row_call(scalar->value)) return false;
        // A tuple gives one row per combination of its sets' values.
        if (const auto* tuple = free->get_if<ir::IrFreeExpr::Tuple>()) {
            return tuple->unnested.empty() && std::ranges::none_of(tuple->elements, ir::runs_row_call);
        }
        if (const auto* named = free->get_if<ir::IrFreeExpr::NamedTupleRow>()) {
            return named->unnested.empty() && std::ranges::none_of(named->fields, [](const ir::NamedIrExpr& field) {
                       return ir::runs_row_call(field.second);
                   });
        }
        return !free->is<ir::IrFreeExpr::AssertSet>() && !free->is<ir::IrFreeExpr::CtePassthrough>();
    }
    if (!s->filter) return false;
    const auto& bound = std::get<ir::IrRowSource::Bound>(s->rows.front().node);
    const std::string_view rows = bound.source.row_kind.object_type_name();
    const auto* type = unless_failed([&] { return &resolve_type(rows); }).value_or(nullptr);
    return type != nullptr && pins_exclusive(*type, *s->filter);
}

void Compiler::note_cte_cardinality(std::string_view name, const ir::IrStmt& stmt) {
    Binding* bound = scopes.find(name);
    if (Binding::Cte* cte = bound != nullptr ? bound->cte() : nullptr) cte->many = !yields_at_most_one_row(stmt);
}

ir::RowKind Compiler::register_cte(std::string_view name, std::string_view cte, const ir::IrStmt& stmt) {
    ir::RowKind kind = stmt_row_kind(stmt);
    std::optional<ir::IrFreeExpr> free_row;
    if (const auto* s = stmt.get_if<ir::IrSelect>(); s && s->rows.size() == 1) {
        if (const auto* free = s->rows.front().get_if<ir::IrFreeExpr>()) free_row = *free;
    }
    // A tuple's elements read off sets it unnests, or that may be missing, are
    // its rows' columns, not values to read in place of the binding.
    // So are elements that give rows of their own.
    const auto* tuple = free_row ? free_row->get_if<ir::IrFreeExpr::Tuple>() : nullptr;
    const auto* named = free_row ? free_row->get_if<ir::IrFreeExpr::NamedTupleRow>() : nullptr;
    const bool row_calls = (tuple != nullptr && std::ranges::any_of(tuple->elements, ir::runs_row_call)) ||
                           (named != nullptr && std::ranges::any_of(named->fields, [](const ir::NamedIrExpr& field) {
                                return ir::runs_row_call(field.second);
                            }));
    const bool free_tuples = row_calls || (tuple != nullptr && !tuple->unnested.empty()) ||
                             (named != nullptr && !named->unnested.empty());
    if (free_tuples) free_row.reset();
    std::vector<Binding::TupleElement> elements = tuple_rows_elements(stmt, free_tuples);
    if (elements.empty()) elements = named_tuple_elements(*this, kind);
    bind_cte(name, std::string(cte), kind, std::move(free_row));
    if (auto* values = scopes.find(name)->get_if<Binding::CteValues>()) values->tuple_elements = std::move(elements);
    note_cte_cardinality(name, stmt);
    return kind;
}

void Compiler::bind_cte(std::string_view name, std::string cte, ir::RowKind type,
                        std::optional<ir::IrFreeExpr> free_row) {
    if (type.is_search_hits()) {
        scopes.bind(name, Binding::SearchHits{{std::move(type), std::move(cte)}});
    } else if (type.objects()) {
        scopes.bind(name, Binding::CteRows{{std::move(type), std::move(cte)}});
    } else {
        scopes.bind(name, Binding::CteValues{{std::move(type), std::move(cte)}, std::move(free_row)});
    }
}

std::optional<ir::IrExpr> Compiler::resolve_cte_field_chain(std::string_view binding,
                                                            std::span<const std::string> fields) {
    if (fields.empty()) return std::nullopt;
    if (auto member = loop_tuple_member(binding, fields)) return member;
    if (auto nested = nested_tuple_element(binding, fields)) return nested;
    const auto* values = scopes.find_as<Binding::CteValues>(binding);
    if (values != nullptr && !values->tuple_elements.empty() && fields.size() == 1) {
        return tuple_element_of_rows(binding, values->tuple_elements, fields.front(), values->row);
    }
    if (values == nullptr || !values->free_row) return std::nullopt;
    // A tuple's element: the value itself when the statement fixes it, else the
    // attribute of the binding's row. The row's record has no JSON operators.
    if (const auto at = fields.size() == 1 ? tuple_position(*values->free_row, fields.front()) : std::nullopt) {
        const auto* named = values->free_row->get_if<ir::IrFreeExpr::NamedTupleRow>();
        const auto* tuple = values->free_row->get_if<ir::IrFreeExpr::Tuple>();
        const ir::IrExpr& element = named != nullptr ? named->fields[*at].second : tuple->elements[*at];
        // A tuple with an element that may be missing is there only when every
        // element is, and so is each element read off it.
        const bool may_be_missing = named != nullptr ? named->present.has_value() : tuple->present.has_value();
        if (fixed_value(element) && !may_be_missing) return element;
        std::string read = fmt::format(R"((SELECT ("result")."f{}" FROM {}))", *at + 1, sql::qi(cte_sql_name(binding)));
        // No row where the tuple has none: a value that may be missing, of the
        // type its literal tells (the record keeps a text literal untyped). One
        // always there is typed too where it is a number or a text, as the
        // operators over it (an integer `//`) are chosen by its type.
        const auto inferred = infer_ir_type(element);
        const std::string type = inferred ? std::string(literal_sentinel_to_pg(*inferred)) : std::string();
        if (!may_be_missing && !(is_plain_scalar(type) || type == "text")) {
            return ir::IrExpr(ir::IrExpr::RawSql{std::move(read)});
        }
        if (!type.empty()) {
            read = fmt::format(R"((SELECT (("result")."f{}")::{} FROM {}))", *at + 1, type, sql::qi(cte_sql_name(binding)));
        }
        ir::IrExpr out = ir::build::select_template_call(std::move(read), {});
        auto& call = *out.get_if<ir::IrFunctionCall>();
        call.may_give_none = may_be_missing;
        if (!type.empty()) call.return_pg_type = type;
        return out;
    }
    if (fields.size() == 1 &&
        (values->free_row->is<ir::IrFreeExpr::Tuple>() || values->free_row->is<ir::IrFreeExpr::NamedTupleRow>())) {
        fail(type_err(fmt::format("{} is not a member of {}", fields.front(), tuple_row_type_str(*values->free_row))));
    }
    const auto* object = values->free_row->get_if<ir::IrFreeExpr::FreeObject>();
    if (object == nullptr) return std::nullopt;
    auto m = std::ranges::find_if(object->fields, [&](const auto& f) { return f.first == fields.front(); });
    const ir::IrExpr* current = m == object->fields.end() ? nullptr : &m->second;
    if (current == nullptr) {
        fail(type_err(fmt::format("free object '{}' has no field '{}'", binding, fields.front())));
    }
    std::optional<std::string> pg_type;
    if (auto t = infer_ir_type(*current)) pg_type = std::string(*t);
    // The CTE, not the binding: a rebound or renamed binding reads its own rows.
    ir::IrExpr result(ir::IrExpr::CteFieldRef{cte_sql_name(binding), fields.front(), std::move(pg_type)});
    for (const auto& step : fields.subspan(1)) {
        if (current != nullptr) {
            const auto* row = current->get_if<ir::IrExpr::Row>();
            if (row != nullptr && row->names) {
                const auto& names = *row->names;
                const auto at = std::ranges::find(names, step);
                if (at == names.end()) fail(type_err(fmt::format("{} is not a member of the nested free object", step)));
                current = &row->elements[static_cast<std::size_t>(at - names.begin())];
            } else {
                current = nullptr;
            }
        }
        result = ir::IrExpr(ir::IrExpr::JsonbField{std::move(result), step});
    }
    return result;
}

std::optional<ir::IrExpr> Compiler::nested_tuple_element(std::string_view binding,
                                                         std::span<const std::string> fields) {
    const auto* values = scopes.find_as<Binding::CteValues>(binding);
    if (values == nullptr || fields.size() < 2) return std::nullopt;
    std::vector<std::string> keys;
    // A binding of several tuples, or of one made of sets: the element of each row's record.
    if (!values->tuple_elements.empty()) {
        const std::vector<Binding::TupleElement>* level = &values->tuple_elements;
        const Binding::TupleElement* read = nullptr;
        for (const std::string& field : fields) {
            if (read != nullptr) {
                if (read->members.empty()) return std::nullopt;
                level = &read->members;
            }
            const auto at = std::ranges::find_if(*level, [&](const Binding::TupleElement& e) {
                return e.name == field || std::to_string(&e - level->data()) == field;
            });
            if (at == level->end()) {
                fail(type_err(fmt::format("{} is not a member of {}", field, elements_type_str(*level))));
            }
            read = &*at;
            keys.push_back(read->attribute);
        }
        if (read->array && !values->row) {
            fail(type_err(fmt::format("'{}.{}' is an array in each tuple of the binding, and a set of arrays is not "
                                      "read off a binding of several tuples; select the tuples and read the element "
                                      "from each",
                                      binding, fmt::join(fields, "."))));
        }
        std::string alias = values->row ? *values->row : fresh_alias();
        auto sql = nested_json_read(fmt::format(R"({}."v")", sql::qi(alias)), keys, read->pg_type);
        if (!sql) return std::nullopt;
        ir::IrExpr element = ir::build::select_template_call(std::move(*sql), {});
        element.get_if<ir::IrFunctionCall>()->return_pg_type = read->pg_type;
        if (values->row) return element;
        ir::IrArraySource::RawExpr rows{.source = ir::build::source({}, cte_rows(cte_sql_name(binding)), std::move(alias)),
                                        .poly_implementors = {}, .poly_columns = {}, .expr = std::move(element)};
        return ir::build::array_from(ir::IrArraySource(std::move(rows)));
    }
    const auto top = values->free_row ? free_tuple(*values->free_row) : std::nullopt;
    if (!top) return std::nullopt;
    RowTuple level = *top;
    const ir::IrExpr* element = nullptr;
    for (const std::string& field : fields) {
        if (element != nullptr) {
            auto inner = value_tuple(*element);
            if (!inner) return std::nullopt;
            level = std::move(*inner);
        }
        const auto at = place_in(level, field);
        if (!at) fail(type_err(fmt::format("{} is not a member of {}", field, row_tuple_type_str(level))));
        element = level.elements[*at];
        keys.push_back(fmt::format("f{}", *at + 1));
    }
    // There only where the whole tuple is, which it is not where an element has no value.
    const auto* named = values->free_row->get_if<ir::IrFreeExpr::NamedTupleRow>();
    const auto* tuple = values->free_row->get_if<ir::IrFreeExpr::Tuple>();
    const bool may_be_missing = named != nullptr ? named->present.has_value() : tuple->present.has_value();
    if (fixed_value(*element) && !may_be_missing) return *element;
    const std::string type(literal_sentinel_to_pg(ir_value_type(*element).value_or("")));
    auto read = nested_json_read(R"("result")", keys, type);
    if (!read) return std::nullopt;
    ir::IrExpr out = ir::build::select_template_call(
        fmt::format("(SELECT {} FROM {})", *read, sql::qi(cte_sql_name(binding))), {});
    auto& call = *out.get_if<ir::IrFunctionCall>();
    call.may_give_none = true;
    call.return_pg_type = type;
    return out;
}

// `v.0` of `with v := {(1, 'a'), (2, 'b')}`: the element of each row's record,
// a set, read as the attribute at its place.
ir::IrExpr Compiler::tuple_element_of_rows(std::string_view binding, const std::vector<Binding::TupleElement>& elements,
                                           const std::string& field, const std::optional<std::string>& row) {
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < elements.size() && !at; ++i) {
        if (elements[i].name == field || std::to_string(i) == field) at = i;
    }
    if (!at) fail(type_err(fmt::format("{} is not a member of {}", field, elements_type_str(elements))));
    const Binding::TupleElement& read = elements[*at];
    // The arrays of every row gathered into one array would be one array of two
    // dimensions, not a set of arrays.
    if (read.array && !row) {
        fail(type_err(fmt::format("'{}.{}' is an array in each tuple of the binding, and a set of arrays is not read "
                                  "off a binding of several tuples; select the tuples and read the element from each",
                                  binding, field)));
    }
    std::string alias = row ? *row : fresh_alias();
    const std::string& attribute = read.attribute;
    ir::IrExpr record = ir::build::col(alias, "v", "record");
    // Records of other types each (an integer beside a decimal) are read through
    // their JSON form, which one record type of the rows would refuse.
    ir::IrExpr element =
        read.mixed ? ir::IrExpr(ir::IrExpr::RawSql{fmt::format(R"((to_jsonb({}."v") ->> {}))", sql::qi(alias), sql::sql_str(attribute))})
                   : ir::IrExpr(ir::IrExpr::CompositeField{std::move(record), attribute, std::nullopt});
    // The record keeps a literal's own type, which a text literal does not have
    // yet: the element is read as the type the literal tells.
    if (!read.pg_type.empty()) element = ir::build::cast(std::move(element), read.pg_type);
    if (row) return element;
    ir::IrArraySource::RawExpr rows{.source = ir::build::source({}, cte_rows(cte_sql_name(binding)), std::move(alias)),
                                    .poly_implementors = {}, .poly_columns = {}, .expr = std::move(element)};
    return ir::build::array_from(ir::IrArraySource(std::move(rows)));
}

ir::IrExpr Compiler::binding_row_value(std::string_view binding, const Binding::CteValues& values) {
    if (values.type.is_values()) {
        return ir::build::col(*values.row, "v", std::string(literal_sentinel_to_pg(values.type.pg_type())));
    }
    // Tuple literals: the row's tuple, element by element, as the types they tell.
    ir::IrExpr::Row tuple{.elements = {}, .names = std::nullopt, .is_free_object = false};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < values.tuple_elements.size(); ++i) {
        tuple.elements.push_back(tuple_element_of_rows(binding, values.tuple_elements, std::to_string(i), values.row));
        names.push_back(values.tuple_elements[i].name);
    }
    if (std::ranges::none_of(names, &std::string::empty)) tuple.names = std::move(names);
    return tuple;
}

ir::IrStmt Compiler::compile_cte_binding_stmt(const ShapeScope& shape_scope, const parse::Expr& expr) {
    // `found ?? (insert …)`: the statement runs only when `found` has no rows,
    // as a conditional whose write carries the guard.
    std::optional<parse::Expr> conditional;
    if (const auto* bin = expr.get_if<parse::Box<parse::BinOp>>();
        bin && (*bin)->op == parse::BinOpKind::Coalesce && is_dml_stmt(sub_stmt((*bin)->right))) {
        conditional = coalesce_as_if_else(**bin);
    }
    if (const auto* s = conditional ? nullptr : sub_stmt(expr)) {
        ir::IrStmt stmt = compile_stmt(shape_scope, *s);
        refuse_as_step(stmt);
        return stmt;
    }
    parse::SelectStmt select;
    select.result = conditional ? std::move(*conditional) : expr;
    ir::IrStmt stmt = compile_stmt(shape_scope, parse::Stmt(std::move(select)));
    refuse_as_step(stmt);
    return stmt;
}

ir::IrStmt Compiler::hoist_binding_dml(ir::IrStmt stmt) {
    auto* s = stmt.get_if<ir::IrSelect>();
    if (s == nullptr || !s->dml_source) return stmt;
    ir::IrStmt dml = std::move(**s->dml_source);
    s->dml_source.reset();
    std::string name = fresh_nested_cte_name();
    for (auto& row : s->rows) {
        if (auto* bound = row.get_if<ir::IrRowSource::Bound>()) {
            bound->source.from = cte_rows(name);
            bound->source.poly.reset();
        }
    }
    s->polymorphic = false;
    s->poly_implementors.clear();
    s->poly_columns.clear();
    ir::RowKind type = stmt_row_kind(dml);
    output.cte_defs.push_back(ir::IrCteDef{std::move(name), std::move(dml), std::move(type), std::nullopt});
    return stmt;
}

std::pair<ir::IrStmt, std::optional<std::string>> Compiler::compile_binding_in_scope(const ShapeScope& shape_scope,
                                                                                     const parse::Expr& expr) {
    const Scopes::LoopReads reads(scopes);
    ir::IrStmt stmt = hoist_binding_dml(compile_cte_binding_stmt(shape_scope, expr));
    // The innermost loop it read: it runs once per iteration of that one.
    const auto loop = std::ranges::find_if(loop_ctes.rbegin(), loop_ctes.rend(),
                                           [&](const std::string& l) { return reads.read(l); });
    return {std::move(stmt), loop != loop_ctes.rend() ? std::optional<std::string>(*loop) : std::nullopt};
}

// `{}` or `<T>{}` is no value, not a statement's row holding a null: the name
// stands for that value itself.
bool Compiler::bind_empty_set(const ShapeScope& shape_scope, std::string_view name, const parse::Expr& expr) {
    if (!is_empty_set_or_cast(expr)) return false;
    scopes.bind(name, Binding::Value{compile_expr_ctx(expr, ExprContext::free(shape_scope))});
    return true;
}

bool Compiler::bind_inline_if_correlated(std::string_view name, const parse::Expr& expr, ExprContext ctx) {
    const auto* path = expr.get_if<parse::Path>();
    if (path == nullptr || !path->partial || (anchors.empty() && ctx.is_free())) return false;
    ir::IrExpr value = compile_expr_ctx(expr, ctx);
    scopes.bind(name, Binding::Value{std::move(value)});
    return true;
}

ir::IrStmt Compiler::compile_nested_with(const ShapeScope& shape_scope, const parse::WithStmt& with) {
    for (const auto& binding : with.aliases) {
        if (bind_inline_if_correlated(binding.name, binding.expr, ExprContext::free(shape_scope))) continue;
        if (bind_group(shape_scope, binding.name, binding.expr)) continue;
        if (bind_empty_set(shape_scope, binding.name, binding.expr)) continue;
        auto [stmt, loop] = compile_binding_in_scope(shape_scope, binding.expr);
        if (stmt.is<ir::IrInsert>() || stmt.is<ir::IrUpdate>() || stmt.is<ir::IrDelete>() || stmt.is<ir::IrFor>()) {
            loop = write_loop(loop);
            refuse_write_in_inner_loop(loop);
        }
        std::string cte = claim_cte_sql_name(binding.name);
        std::optional<std::string> correlation = correlate(cte, loop);
        ir::RowKind type = register_cte(binding.name, cte, stmt);
        scopes.find(binding.name)->cte()->written = binding.expr;
        note_written_binding(cte, stmt);
        output.cte_defs.push_back(ir::IrCteDef{std::move(cte), std::move(stmt), std::move(type), std::move(correlation)});
    }
    return compile_stmt(shape_scope, *with.stmt);
}

std::vector<ir::IrCteDef> Compiler::compile_top_with(const ShapeScope& shape_scope, const parse::WithStmt& with) {
    std::vector<ir::IrCteDef> out;
    for (const auto& binding : with.aliases) {
        if (bind_group(shape_scope, binding.name, binding.expr)) continue;
        if (bind_empty_set(shape_scope, binding.name, binding.expr)) continue;
        append_top_binding(shape_scope, binding, out);
        // Later selects of the binding can read the computed elements its shape declares.
        if (auto declared = declared_pointers_of(binding.expr)) {
            if (auto* shape = scopes.find(binding.name)->declared_shape()) *shape = std::move(*declared);
        }
    }
    return out;
}

std::size_t Compiler::append_top_binding(const ShapeScope& shape_scope, const parse::CteDef& binding,
                                         std::vector<ir::IrCteDef>& out) {
    ir::IrStmt stmt = hoist_binding_dml(compile_cte_binding_stmt(shape_scope, binding.expr));
    std::string cte = claim_cte_sql_name(binding.name);
    ir::RowKind type = register_cte(binding.name, cte, stmt);
    std::ranges::move(output.cte_defs, std::back_inserter(out));
    output.cte_defs.clear();
    note_written_binding(cte, stmt);
    out.push_back(ir::IrCteDef{std::move(cte), std::move(stmt), std::move(type), std::nullopt});
    // The bindings' statements leave the compiler: what later reads of them ask
    // is noted now, the steps they read first.
    for (const auto& def : out) note_typed_rows(def.name, def.stmt);
    return out.size() - 1;
}

}  // namespace zorva::compiler
