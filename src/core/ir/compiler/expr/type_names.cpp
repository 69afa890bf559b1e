/*
 * Translates type names both ways between the query language and PostgreSQL, using small constant
 * tables searched row by row. In one direction a parsed type expression is tried as a range, then
 * looked up in the table of its module, and a miss throws a type error. In the other, a PostgreSQL
 * name becomes the text that messages print, with names found in no table handled by their quoting
 * or returned as they came. The display method joins the two: it sends an unqualified name to
 * PostgreSQL and back, so that `str` prints as `std::str`. The tuple helpers work from expression
 * syntax instead and touch neither direction.
 */
#include "core/ir/compiler/expr/type_names.hpp"

#include <array>
#include <iterator>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

using Row = std::pair<std::string_view, std::string_view>;

constexpr std::array<Row, 16> kStd{{
    {"str", "text"},       {"bool", "boolean"},    {"uuid", "uuid"},     {"json", "jsonb"},
    {"date", "date"},      {"time", "time"},       {"int16", "int2"},    {"int32", "int4"},
    {"int64", "int8"},     {"bytes", "bytea"},     {"bigint", "numeric"}, {"float32", "float4"},
    {"float64", "float8"}, {"decimal", "numeric"}, {"datetime", "timestamptz"}, {"duration", "interval"},
}};
// The row count is written by hand. Too many rows fail to compile, but too few leave trailing rows
// with empty names, which `find` would match for an empty name. A new row here also has to be
// added to the list of valid types in the error text of `type_expr_to_pg`.
constexpr std::array<Row, 5> kCal{{
    {"local_date", "date"},
    {"local_time", "time"},
    {"local_datetime", "timestamp"},
    {"date_duration", "interval"},
    {"relative_duration", "interval"},
}};
constexpr std::array<Row, 4> kPostgis{{
    {"geometry", "geometry"}, {"geography", "geography"}, {"box2d", "box2d"}, {"box3d", "box3d"}}};
constexpr std::array<Row, 1> kPgvector{{{"vector", "vector"}}};
// PostgreSQL name -> the name messages print.
constexpr std::array<Row, 19> kVexlNames{{
    {"text", "std::str"},          {"varchar", "std::str"},        {"boolean", "std::bool"},
    {"int2", "std::int16"},        {"int4", "std::int32"},         {"int8", "std::int64"},
    {kIntLiteral, "std::int64"},   {"float4", "std::float32"},     {"float8", "std::float64"},
    {kFloatLiteral, "std::float64"}, {"numeric", "std::decimal"},  {"uuid", "std::uuid"},
    {"jsonb", "std::json"},        {"bytea", "std::bytes"},        {"timestamptz", "std::datetime"},
    {"interval", "std::duration"}, {"timestamp", "cal::local_datetime"}, {"date", "cal::local_date"},
    {"time", "cal::local_time"},
}};

// Compares against the first column, whichever language that table keeps there, and the first
// match wins. The result points into `rows` itself, so it is valid as long as that array lives;
// null means no row matched.
template <std::size_t N>
const std::string_view* find(const std::array<Row, N>& rows, std::string_view name) {
    for (const auto& [vexl, pg] : rows) {
        if (vexl == name) return &pg;
    }
    return nullptr;
}

}  // namespace

std::string qualified_text(const parse::TypeExpr::Named& named) {
    return named.module ? schema::qualified_name(*named.module, named.name) : named.name;
}

// Wider than what `type_expr_to_pg` can resolve: `sys`, `math` and `crypto` have no type table
// here, so a type named in them passes this test and still ends in that function's last error.
bool is_stdlib_namespace(std::string_view module) noexcept {
    for (std::string_view ns : {"std", "cal", "sys", "math", "crypto", "postgis", "pgvector"}) {
        if (module == ns) return true;
    }
    return false;
}

namespace {

// `range<T>` and `multirange<T>`, which the parser names by their text:
// PostgreSQL's range type over T.
std::optional<std::string> range_type_to_pg(const parse::TypeExpr::Named& named) {
    // Nullopt means "not a range" and lets the caller go on to the module tables. A name with
    // range syntax but an unsupported element throws instead.
    if (named.module) return std::nullopt;
    const std::string_view name = named.name;
    const bool multi = name.starts_with("multirange<");
    if (!multi && !name.starts_with("range<")) return std::nullopt;
    // Cuts off the prefix (11 or 6 characters) and the closing bracket. For `range<int32>`, 12
    // characters long, this is substr(6, 5), giving `int32`.
    const std::string_view element = name.substr(multi ? 11 : 6, name.size() - (multi ? 12 : 7));
    constexpr std::array<Row, 7> kRanges{{
        {"int32", "int4range"},   {"int64", "int8range"},          {"decimal", "numrange"},
        {"bigint", "numrange"},   {"datetime", "tstzrange"},       {"cal::local_datetime", "tsrange"},
        {"cal::local_date", "daterange"},
    }};
    // Makes `range<std::int32>` and `range<int32>` find the same row. The cal elements keep their
    // module because the table's keys include it, so `range<local_date>` is refused while
    // `range<cal::local_date>` gives `daterange`.
    std::string_view plain = element.starts_with("std::") ? element.substr(5) : element;
    const std::string_view* range = find(kRanges, plain);
    if (range == nullptr) {
        fail(Compiler::type_err(fmt::format(
            "unknown type '{}'; ranges are of int32, int64, decimal, bigint, datetime, cal::local_datetime and "
            "cal::local_date",
            name)));
    }
    if (!multi) return std::string(*range);
    std::string out(*range);
    // Relies on each PostgreSQL name in `kRanges` ending in the five letters `range`: `int4range`
    // has 9 characters, so the insertion at 4 gives `int4multirange`.
    out.insert(out.size() - 5, "multi");
    return out;
}

}  // namespace

std::string type_expr_to_pg(const parse::TypeExpr& type) {
    const auto* named = std::get_if<parse::TypeExpr::Named>(&type.node);
    if (!named) fail(Compiler::type_err("internal error: structural tuple/array type reached type_expr_to_pg"));
    // Has to come before the module lookup: a range has no module, so it would be searched for in
    // `kStd` and reported as unknown.
    if (auto range = range_type_to_pg(*named)) return std::move(*range);
    // The explicit string_view keeps both branches views. Without it the conditional would build a
    // temporary string and leave `module` dangling.
    const std::string_view module = named->module ? std::string_view(*named->module) : "std";
    const std::string& name = named->name;
    if (module == "std") {
        if (const auto* pg = find(kStd, name)) return std::string(*pg);
        fail(Compiler::type_err(fmt::format("unknown type '{}'", name)));
    }
    if (module == "cal") {
        if (const auto* pg = find(kCal, name)) return std::string(*pg);
        fail(Compiler::type_err(fmt::format(
            "unknown cal type '{}'; valid types are: local_datetime, local_date, local_time, relative_duration, "
            "date_duration",
            name)));
    }
    if (module == "postgis") {
        if (const auto* pg = find(kPostgis, name)) return std::string(*pg);
        fail(Compiler::type_err(
            fmt::format("unknown postgis type '{}'; valid types are: geometry, geography, box2d, box3d", name)));
    }
    if (module == "pgvector") {
        if (const auto* pg = find(kPgvector, name)) return std::string(*pg);
        fail(Compiler::type_err(fmt::format("unknown pgvector type '{}'; valid types are: vector", name)));
    }
    // Reached for every module without a table above, a schema's own included. `fail` does not
    // return, so no path runs off the end of the function.
    fail(Compiler::type_err(fmt::format("unknown type '{}::{}'", module, name)));
}

// Reads the syntax alone: `json` and `std::json` match, `cal::json` does not, and neither does an
// array or tuple, whose node is not a Named.
bool casts_to_json(const parse::TypeExpr& type) noexcept {
    const auto* named = std::get_if<parse::TypeExpr::Named>(&type.node);
    return named && named->name == "json" && (!named->module || *named->module == "std");
}

std::string pg_type_to_vexl(std::string_view pg_type, PgSpelling spelling) {
    if (spelling == PgSpelling::Any) {
        if (pg_type.ends_with("[]")) {
            // The inner call takes the default Own spelling, so this branch is not entered again
            // and one `[]` is removed: `bigint[]` loses its suffix, `bigint` is respelled as
            // `int8`, and the result is `array<std::int64>`.
            return fmt::format("array<{}>", pg_type_to_vexl(own_spelling(pg_type.substr(0, pg_type.size() - 2))));
        }
        return pg_type_to_vexl(own_spelling(pg_type));
    }
    // Not an exact inverse of the tables above, since several types share a PostgreSQL name:
    // `bigint` and `decimal` are both `numeric`, which prints as `std::decimal`.
    if (const auto* name = find(kVexlNames, pg_type)) return std::string(*name);
    // A type of the schema, named as the schema names it: its module, not its
    // PostgreSQL schema, and its name without the quoting.
    if (const auto quoted = sql::QualifiedPgType::of(pg_type)) {
        const std::string_view written = quoted->name;
        const bool public_schema = written.starts_with("public::");
        std::string name = public_schema ? "default" : "";
        // Starting at 6 skips `public` but keeps the `::`, so `public::Status` becomes
        // `default::Status`. A doubled quote is PostgreSQL's escape for one quote inside a quoted
        // name, so the first of the pair is skipped and the second copied.
        for (std::size_t i = public_schema ? 6 : 0; i < written.size(); ++i) {
            if (written[i] == '"' && i + 1 < written.size() && written[i + 1] == '"') ++i;
            name += written[i];
        }
        return quoted->is_array ? fmt::format("array<{}>", name) : name;
    }
    return std::string(pg_type);
}

namespace {

// A tuple element's type as far as the syntax tells it.
std::string_view element_type_str(const parse::Expr& value) {
    const auto* lit = value.get_if<parse::Literal>();
    if (!lit) return "anytype";
    // Depends on the order of the alternatives in the literal's variant. Reordering them, or
    // adding one, would change the printed names without a compile error, as the default branch
    // takes any other index for a bool.
    switch (lit->value.index()) {
        case 0: return "std::str";
        case 1: return "std::int64";
        case 2: return "std::float64";
        default: return "std::bool";
    }
}

}  // namespace

std::string named_tuple_type_str(const std::vector<parse::NamedExpr>& fields) {
    std::string out = "tuple<";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& [name, value] = fields[i];
        fmt::format_to(std::back_inserter(out), "{}{}: {}", i ? ", " : "", name, element_type_str(value));
    }
    out += '>';
    return out;
}

std::string tuple_type_str(const std::vector<parse::Expr>& elements) {
    std::string out = "tuple<";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        fmt::format_to(std::back_inserter(out), "{}{}", i ? ", " : "", element_type_str(elements[i]));
    }
    out += '>';
    return out;
}

std::string Compiler::type_expr_to_display_str(const parse::TypeExpr& type) const {
    if (const auto* named = std::get_if<parse::TypeExpr::Named>(&type.node)) {
        // A qualified name is printed as written and not looked up, so it need not exist.
        if (named->module) return schema::qualified_name(*named->module, named->name);
        // An unqualified name that is no built-in makes `type_expr_to_pg` throw. That failure only
        // means the name has no other form to print, so it is dropped and the name shown as
        // written.
        auto pg = unless_failed([&] { return type_expr_to_pg(type); });
        return pg ? std::string(pg_type_to_vexl(*pg)) : named->name;
    }
    if (const auto* array = std::get_if<parse::TypeExpr::Array>(&type.node)) {
        return fmt::format("array<{}>", type_expr_to_display_str(*array->element));
    }
    std::string out = "tuple<";
    // With names and arrays handled above, `std::get` expects a tuple here and would throw on any
    // further kind of node. Element names are optional one by one, so `tuple<a: std::str,
    // std::int64>` is a possible result.
    const auto& elements = std::get<parse::TypeExpr::Tuple>(type.node).elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i) out += ", ";
        if (elements[i].name) fmt::format_to(std::back_inserter(out), "{}: ", *elements[i].name);
        out += type_expr_to_display_str(*elements[i].ty);
    }
    out += '>';
    return out;
}

}  // namespace zorva::compiler
