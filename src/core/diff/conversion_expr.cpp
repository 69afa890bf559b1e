#include "core/diff/conversion_expr.hpp"

#include <fmt/format.h>

#include <charconv>
#include <optional>

#include "common/sql_quote.hpp"
#include "core/schema/pg_type_spelling.hpp"

namespace zorva::diff {
namespace {

constexpr std::string_view kArrayMark = "[]";

std::string_view element_of(std::string_view type) {
    return type.ends_with(kArrayMark) ? type.substr(0, type.size() - kArrayMark.size()) : type;
}

bool is_enum(const schema::SchemaDescriptor& schema, std::string_view type) {
    for (const auto& e : schema.enums) {
        if (type == sql::qn(e.module, e.name) || type == sql::qi(e.name)) return true;
    }
    return false;
}

bool is_integer(std::string_view c) { return c == "smallint" || c == "integer" || c == "bigint"; }
bool is_fraction(std::string_view c) { return c == "real" || c == "double precision" || c.starts_with("numeric"); }
bool is_timestamp(std::string_view c) { return c.starts_with("timestamp"); }

// The scale of a bounded decimal, "numeric(p,s)" as the catalogue spells it; none for any other
// type, an unbounded numeric included.
std::optional<int> numeric_scale(std::string_view c) {
    constexpr std::string_view kOpen = "numeric(";
    const auto comma = c.find(',');
    if (!c.starts_with(kOpen) || !c.ends_with(')') || comma == std::string_view::npos) return std::nullopt;
    int scale = 0;
    const auto digits = c.substr(comma + 1, c.size() - comma - 2);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), scale);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return scale;
}

// The length of a bounded text, "character varying(n)" or "character(n)"; none for any other type.
std::optional<int> text_length(std::string_view c) {
    for (const std::string_view open : {"character varying(", "character("}) {
        if (!c.starts_with(open) || !c.ends_with(')')) continue;
        int length = 0;
        const auto digits = c.substr(open.size(), c.size() - open.size() - 1);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
        if (error == std::errc{} && end == digits.data() + digits.size()) return length;
    }
    return std::nullopt;
}

// Whether values of `from` may have more decimals than `to` keeps.
bool may_round(std::string_view from, std::string_view to) {
    if (is_integer(from) || !is_fraction(from)) return false;
    const auto kept = is_integer(to) ? std::optional<int>(0) : numeric_scale(to);
    if (!kept) return false;
    const auto held = numeric_scale(from);
    return !held || *held > *kept;
}

// Whether an explicit cast between the two element types may give another value where it gives
// one at all: a fraction rounded into an integer or fewer decimals, a text (or any value's text)
// cut to a shorter bounded length, a timestamp's time or precision dropped. Casts that fail over a value
// they cannot hold need no guard.
bool may_change(std::string_view from, std::string_view to) {
    const std::string f = schema::canonical_pg_type(from);
    const std::string t = schema::canonical_pg_type(to);
    if (may_round(f, t)) return true;
    if (const auto kept = text_length(t)) {
        const auto held = text_length(f);
        return !held || *held > *kept;
    }
    return is_timestamp(f) && (t == "date" || is_timestamp(t));
}

// Refuses the migration over `value`, which the message shows between `lead` and `tail`.
std::string refusal(std::string_view what, std::string_view lead, std::string_view value, std::string_view tail,
                    std::string_view to) {
    return fmt::format("_zorva.raise_invalid_parameter({} || {}::text || {})::{}", sql::sql_str(fmt::format("{} holds {}", what, lead)),
                       value, sql::sql_str(fmt::format("{}: the migration needs a conversion expression for it", tail)), to);
}

// One value `value` of the type `from` into `to`, neither an array of the other.
std::string convert_value(const schema::SchemaDescriptor& schema, std::string_view value, std::string_view from,
                          std::string_view to, std::string_view what) {
    if (is_enum(schema, element_of(to))) {
        return fmt::format("{}::{}::{}", value, to.ends_with(kArrayMark) ? "text[]" : "text", to);
    }
    if (!may_change(element_of(from), element_of(to))) return fmt::format("{}::{}", value, to);
    return fmt::format("CASE WHEN {0}::{1}::{2} IS NOT DISTINCT FROM {0} THEN {0}::{1} ELSE {3} END", value, to, from,
                       refusal(what, "", value, fmt::format(", which converted to {} is another value", to), to));
}

}  // namespace

std::string default_conversion_expr(const schema::SchemaDescriptor& schema, std::string_view column,
                                    std::string_view from, std::string_view to, std::string_view what) {
    const std::string quoted = sql::qi(column);
    const std::string held = schema::canonical_pg_type(from);
    const bool from_array = held.ends_with(kArrayMark);
    const std::string wanted = schema::canonical_pg_type(to);
    const bool to_array = wanted.ends_with(kArrayMark);
    if (!from_array && to_array) {
        return fmt::format("CASE WHEN {0} IS NULL THEN NULL ELSE ARRAY[{1}] END", quoted,
                           convert_value(schema, quoted, from, element_of(wanted), what));
    }
    if (from_array && !to_array) {
        const std::string first = fmt::format("{0}[array_lower({0}, 1)]", quoted);
        return fmt::format("CASE WHEN cardinality({0}) > 1 THEN {1} ELSE {2} END", quoted,
                           refusal(what, "several values, ", quoted, ", of which a single value keeps one", to),
                           convert_value(schema, first, element_of(held), to, what));
    }
    return convert_value(schema, quoted, from, to, what);
}

}  // namespace zorva::diff
