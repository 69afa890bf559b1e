// The std numeric functions, len and contains.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

void add_std_numbers(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "std");
    ns.add("abs", {pos("n", "int16")}, "int16", function("abs"));
    ns.add("abs", {pos("n", "int32")}, "int32", function("abs"));
    ns.add("abs", {pos("n", "int64")}, "int64", function("abs"));
    ns.add("abs", {pos("n", "float32")}, "float32", function("abs"));
    ns.add("abs", {pos("n", "float64")}, "float64", function("abs"));
    ns.add("abs", {pos("n", "decimal")}, "decimal", function("abs"));
    ns.add("ceil", {pos("n", "float64")}, "float64", function("ceil"));
    ns.add("ceil", {pos("n", "decimal")}, "decimal", function("ceil"));
    ns.add("floor", {pos("n", "float64")}, "float64", function("floor"));
    ns.add("floor", {pos("n", "decimal")}, "decimal", function("floor"));
    ns.add("round", {pos("n", "float64")}, "float64", function("round"));
    ns.add("round", {pos("n", "decimal")}, "decimal", function("round"));
    ns.add("round", {pos("n", "decimal"), pos("d", "int64")}, "decimal", sql_template("round($1, ($2)::int)"));
    // PostgreSQL has no sign of a bigint; the float8 one answers, and the result comes back.
    ns.add("sign", {pos("n", "int64")}, "int64", sql_template("sign($1)::int8"));
    ns.add("sign", {pos("n", "float64")}, "float64", function("sign"));
    ns.add("sign", {pos("n", "decimal")}, "decimal", function("sign"));
    ns.add("sqrt", {pos("n", "float64")}, "float64", function("sqrt"));
    ns.add("sqrt", {pos("n", "decimal")}, "decimal", function("sqrt"));
    ns.add("random", {}, "float64", function("random"), Volatility::Volatile);
    // PostgreSQL counts lengths in int4.
    ns.add("len", {pos("s", "str")}, "int64", sql_template("length($1)::int8"));
    ns.add("len", {pos("b", "bytes")}, "int64", sql_template("length($1)::int8"));
    // An empty array has no first dimension: its length is 0, while a null array stays null.
    ns.add("len", {pos("a", "array<any>")}, "int64",
        sql_template("coalesce(array_length($1, 1), cardinality($1))::int8"));
    // strpos finds the empty text at the start of any text, so the empty needle needs no case of
    // its own, which would answer true for a missing haystack too.
    ns.add("contains", {pos("haystack", "str"), pos("needle", "str")}, "bool", sql_template("(strpos($1, $2) != 0)"));
    ns.add("contains", {pos("haystack", "bytes"), pos("needle", "bytes")}, "bool",
        sql_template("(position($2 in $1) != 0)"));
    // The needle takes the haystack's element type (an integer literal in a bigint array, say):
    // the containment operators want exactly that type, and an array literal beside the
    // haystack's first element, or a range's lower bound, resolves to it.
    // A missing needle is no element: the array built of it would hold a null, contained nowhere.
    ns.add("contains", {pos("haystack", "array<any>"), pos("needle", "any")}, "bool",
        sql_template("(CASE WHEN ($2) IS NULL THEN NULL ELSE ($1 @> (ARRAY[$2, ($1)[1]])[1:1]) END)"));
    ns.add("contains", {pos("haystack", "json"), pos("needle", "json")}, "bool", sql_template("($1 @> $2)"));
    ns.add("contains", {pos("haystack", "range<anypoint>"), pos("needle", "range<anypoint>")}, "bool",
        sql_template("($1 @> $2)"));
    ns.add("contains", {pos("haystack", "range<anypoint>"), pos("needle", "anypoint")}, "bool",
        sql_template("($1 @> (ARRAY[$2, lower($1)])[1])"));
    ns.add("contains", {pos("haystack", "multirange<anypoint>"), pos("needle", "multirange<anypoint>")}, "bool",
        sql_template("($1 @> $2)"));
    ns.add("contains", {pos("haystack", "multirange<anypoint>"), pos("needle", "range<anypoint>")}, "bool",
        sql_template("($1 @> $2)"));
    ns.add("contains", {pos("haystack", "multirange<anypoint>"), pos("needle", "anypoint")}, "bool",
        sql_template("($1 @> (ARRAY[$2, lower($1)])[1])"));
    ns.add("contains", {pos("haystack", "range<cal::local_date>"), pos("needle", "cal::local_date")}, "bool",
        sql_template("($1 @> ($2::date))"));
    ns.add("contains", {pos("haystack", "multirange<cal::local_date>"), pos("needle", "cal::local_date")}, "bool",
        sql_template("($1 @> ($2::date))"));
}

}  // namespace zorva::stdlib::catalogue
