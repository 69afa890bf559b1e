// The std array, range and multirange functions.
// Array positions count from 0 for the caller; PostgreSQL's arrays count from 1.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {
namespace {

// An empty array gives null.
constexpr std::string_view kArrayJoinBytes = R"(SELECT string_agg(elem, $2) FROM unnest($1) AS t(elem))";

// The position counted from 0, or -1; nulls are found too.
constexpr std::string_view kArrayIndexOf =
    R"(SELECT coalesce((SELECT (i - 1)::int8 FROM generate_subscripts($1, 1) t(i) )"
    R"(WHERE $1[i] IS NOT DISTINCT FROM $2 LIMIT 1), -1::int8))";

// A rotation to the left by n places; a negative n turns the other way.
constexpr std::string_view kArrayRotate = R"(DECLARE
    len integer;
    k integer;
BEGIN
    len := cardinality($1);
    IF len = 0 THEN
        RETURN $1;
    END IF;
    k := (($2::int % len) + len) % len;
    IF k = 0 THEN
        RETURN $1;
    END IF;
    RETURN $1[k + 1:] || $1[1:k];
END;)";

}  // namespace

// A call with a missing argument has no value, as a function of one value over
// the empty set; the templates whose SQL would still answer (a coalesce, an
// array built around a null, a null element replaced or written) say so first.
void add_std_arrays(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "std");
    ns.add("array_get", {pos("a", "array<any>"), pos("i", "int64")}, "optional<any>", sql_template("($1)[$2 + 1]"));
    ns.add("array_get",
        {pos("a", "array<any>"), pos("i", "int64"),
         named("fallback", "optional<any>", OptionalNamed{}, "default")},
        "optional<any>", sql_template("(CASE WHEN ($1) IS NULL OR ($2) IS NULL THEN NULL ELSE coalesce(($1)[$2 + 1], $3) END)"));
    ns.add("array_unpack", {pos("a", "array<any>")}, "set<any>", function("unnest"));
    ns.add("array_join", {pos("a", "array<str>"), pos("delim", "str")}, "str",
        sql_template("array_to_string($1, $2)"));
    ns.add("array_join", {pos("a", "array<bytes>"), pos("delim", "bytes")}, "bytes",
        helper("array_join_bytes", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kArrayJoinBytes));
    // The array goes in parentheses: a literal or a cast subscripted directly is a syntax error.
    ns.add("array_slice", {pos("a", "array<any>"), pos("start", "int64")}, "array<any>",
        sql_template("($1)[$2 + 1:]"));
    ns.add("array_slice", {pos("a", "array<any>"), pos("start", "int64"), pos("end", "int64")}, "array<any>",
        sql_template("($1)[$2 + 1:$3]"));
    ns.add("array_index_of", {pos("a", "array<any>"), pos("el", "any")}, "int64",
        helper("array_index_of", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kArrayIndexOf));
    ns.add("array_fill", {pos("el", "any"), pos("n", "int64")}, "array<any>",
        sql_template("(CASE WHEN ($1) IS NULL OR ($2) IS NULL THEN NULL ELSE array_fill($1, ARRAY[$2::int]) END)"));
    ns.add("array_replace", {pos("a", "array<any>"), pos("old", "any"), pos("new", "any")}, "array<any>",
        sql_template("(CASE WHEN ($2) IS NULL OR ($3) IS NULL THEN NULL ELSE array_replace($1, $2, $3) END)"));
    ns.add("array_reverse", {pos("a", "array<any>")}, "array<any>", function("array_reverse"));
    ns.add("array_set", {pos("a", "array<any>"), pos("idx", "int64"), pos("val", "any")}, "array<any>",
        sql_template("(CASE WHEN ($1) IS NULL OR ($2) IS NULL OR ($3) IS NULL THEN NULL "
                     "ELSE (($1)[1:$2] || ARRAY[$3] || ($1)[$2 + 2:]) END)"));
    ns.add("array_insert", {pos("a", "array<any>"), pos("idx", "int64"), pos("val", "any")}, "array<any>",
        sql_template("(CASE WHEN ($1) IS NULL OR ($2) IS NULL OR ($3) IS NULL THEN NULL "
                     "ELSE (($1)[1:$2] || ARRAY[$3] || ($1)[$2 + 1:]) END)"));
    ns.add("array_rotate", {pos("a", "array<any>"), pos("n", "int64")}, "array<any>",
        helper("array_rotate", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes, kArrayRotate));
    ns.add("range",
        {pos("lower", "optional<anypoint>"), pos("upper", "optional<anypoint>"),
         named("inc_lower", "bool", DefaultBool{true}), named("inc_upper", "bool", DefaultBool{false}),
         named("empty", "bool", DefaultBool{false})},
        "range<anypoint>", intrinsic("range"));
    ns.add("range",
        {pos("lower", "optional<anypoint>"), named("inc_lower", "bool", DefaultBool{true}),
         named("inc_upper", "bool", DefaultBool{false}), named("empty", "bool", DefaultBool{false})},
        "range<anypoint>", intrinsic("range"));
    // The series runs from bound to bound (by one without a step); only its points inside the
    // range are kept, so an excluded bound (the upper one of every discrete range) never appears.
    ns.add("range_unpack", {pos("r", "range<anypoint>")}, "set<anypoint>",
        select_template("unnest(ARRAY(SELECT v FROM generate_series(lower($1), upper($1)) AS s(v) WHERE v <@ $1))"));
    ns.add("range_unpack", {pos("r", "range<anypoint>"), pos("step", "anypoint")}, "set<anypoint>",
        select_template("unnest(ARRAY(SELECT v FROM generate_series(lower($1), upper($1), $2) AS s(v) WHERE v <@ $1))"));
    ns.add("range_get_lower", {pos("r", "range<anypoint>")}, "optional<anypoint>", function("lower"));
    ns.add("range_get_lower", {pos("r", "multirange<anypoint>")}, "optional<anypoint>", function("lower"));
    ns.add("range_get_upper", {pos("r", "range<anypoint>")}, "optional<anypoint>", function("upper"));
    ns.add("range_get_upper", {pos("r", "multirange<anypoint>")}, "optional<anypoint>", function("upper"));
    ns.add("range_is_empty", {pos("r", "range<anypoint>")}, "bool", function("isempty"));
    ns.add("range_is_empty", {pos("r", "multirange<anypoint>")}, "bool", function("isempty"));
    ns.add("range_is_inclusive_lower", {pos("r", "range<anypoint>")}, "bool", function("lower_inc"));
    ns.add("range_is_inclusive_lower", {pos("r", "multirange<anypoint>")}, "bool", function("lower_inc"));
    ns.add("range_is_inclusive_upper", {pos("r", "range<anypoint>")}, "bool", function("upper_inc"));
    ns.add("range_is_inclusive_upper", {pos("r", "multirange<anypoint>")}, "bool", function("upper_inc"));
    ns.add("overlaps", {pos("a", "range<anypoint>"), pos("b", "range<anypoint>")}, "bool", sql_operator("&&"));
    ns.add("overlaps", {pos("a", "multirange<anypoint>"), pos("b", "multirange<anypoint>")}, "bool",
        sql_operator("&&"));
    ns.add("multirange", {pos("ranges", "array<range<anypoint>>")}, "multirange<anypoint>", intrinsic("multirange"));
    ns.add("strictly_below", {pos("l", "range<anypoint>"), pos("r", "range<anypoint>")}, "bool", sql_operator("<<"));
    ns.add("strictly_below", {pos("l", "multirange<anypoint>"), pos("r", "multirange<anypoint>")}, "bool",
        sql_operator("<<"));
    ns.add("strictly_above", {pos("l", "range<anypoint>"), pos("r", "range<anypoint>")}, "bool", sql_operator(">>"));
    ns.add("strictly_above", {pos("l", "multirange<anypoint>"), pos("r", "multirange<anypoint>")}, "bool",
        sql_operator(">>"));
    ns.add("bounded_above", {pos("l", "range<anypoint>"), pos("r", "range<anypoint>")}, "bool", sql_operator("&<"));
    ns.add("bounded_above", {pos("l", "multirange<anypoint>"), pos("r", "multirange<anypoint>")}, "bool",
        sql_operator("&<"));
    ns.add("bounded_below", {pos("l", "range<anypoint>"), pos("r", "range<anypoint>")}, "bool", sql_operator("&>"));
    ns.add("bounded_below", {pos("l", "multirange<anypoint>"), pos("r", "multirange<anypoint>")}, "bool",
        sql_operator("&>"));
    ns.add("adjacent", {pos("l", "range<anypoint>"), pos("r", "range<anypoint>")}, "bool", sql_operator("-|-"));
    ns.add("adjacent", {pos("l", "multirange<anypoint>"), pos("r", "multirange<anypoint>")}, "bool",
        sql_operator("-|-"));
    ns.add("multirange_unpack", {pos("val", "multirange<anypoint>")}, "set<range<anypoint>>", function("unnest"));
}

}  // namespace zorva::stdlib::catalogue
