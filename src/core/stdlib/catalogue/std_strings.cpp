// The std text functions, regular expressions and find.
// Positions count from 0 for the caller; the templates convert to and from PostgreSQL's 1-based ones.
// PostgreSQL counts lengths and positions in int4; the templates widen them to the declared int64.
// A template whose text is an operator expression stands in parentheses, so that it stays one
// operand wherever the compiler puts it. A call with a missing argument has no value: a
// template whose SQL would answer all the same (string_to_array splits by a null delimiter
// into characters, a coalesce gives -1) tests for it first.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {
namespace {

// The pattern comes first, the reverse of PostgreSQL's order; no match is an empty array.
constexpr std::string_view kReMatch = R"(SELECT coalesce(regexp_match($2, $1), '{}'::text[]))";
constexpr std::string_view kReMatchAll = R"(SELECT m FROM regexp_matches($2, $1, 'g') m)";

}  // namespace

void add_std_strings(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "std");
    ns.add("str_lower", {pos("s", "str")}, "str", function("lower"));
    ns.add("str_upper", {pos("s", "str")}, "str", function("upper"));
    ns.add("str_title", {pos("s", "str")}, "str", function("initcap"));
    // PostgreSQL takes an int4 here; a bigint argument needs the cast.
    ns.add("str_pad_start", {pos("s", "str"), pos("n", "int64")}, "str", sql_template("lpad($1, ($2)::int4)"));
    ns.add("str_pad_start", {pos("s", "str"), pos("n", "int64"), pos("fill", "str")}, "str",
        sql_template("lpad($1, ($2)::int4, $3)"));
    ns.add("str_pad_end", {pos("s", "str"), pos("n", "int64")}, "str", sql_template("rpad($1, ($2)::int4)"));
    ns.add("str_pad_end", {pos("s", "str"), pos("n", "int64"), pos("fill", "str")}, "str",
        sql_template("rpad($1, ($2)::int4, $3)"));
    ns.add("str_trim", {pos("s", "str")}, "str", function("btrim"));
    ns.add("str_trim", {pos("s", "str"), pos("trim", "str")}, "str", function("btrim"));
    ns.add("str_trim_start", {pos("s", "str")}, "str", function("ltrim"));
    ns.add("str_trim_start", {pos("s", "str"), pos("trim", "str")}, "str", function("ltrim"));
    ns.add("str_trim_end", {pos("s", "str")}, "str", function("rtrim"));
    ns.add("str_trim_end", {pos("s", "str"), pos("trim", "str")}, "str", function("rtrim"));
    ns.add("str_repeat", {pos("s", "str"), pos("n", "int64")}, "str", sql_template("repeat($1, ($2)::int4)"));
    ns.add("str_replace", {pos("s", "str"), pos("old", "str"), pos("new", "str")}, "str", function("replace"));
    ns.add("str_reverse", {pos("s", "str")}, "str", function("reverse"));
    ns.add("str_split", {pos("s", "str"), pos("delim", "str")}, "array<str>",
        sql_template("(CASE WHEN ($2) IS NULL THEN NULL ELSE string_to_array($1, $2) END)"));
    ns.add("str_contains", {pos("s", "str"), pos("sub", "str")}, "bool", sql_template("(strpos($1, $2) > 0)"));
    ns.add("str_starts_with", {pos("s", "str"), pos("prefix", "str")}, "bool", function("starts_with"));
    ns.add("str_ends_with", {pos("s", "str"), pos("suffix", "str")}, "bool",
        sql_template("(right($1, length($2)) = $2)"));
    ns.add("str_slice", {pos("s", "str"), pos("start", "int64")}, "str", sql_template("substr($1, ($2 + 1)::int4)"));
    ns.add("str_slice", {pos("s", "str"), pos("start", "int64"), pos("end", "int64")}, "str",
        // An end before the start is an empty slice, as with the slice operator; substr refuses a negative length.
        sql_template("substr($1, ($2 + 1)::int4, GREATEST(($3 - $2)::int4, 0))"));
    ns.add("str_len", {pos("s", "str")}, "int64", sql_template("length($1)::int8"));
    ns.add("re_match", {pos("pattern", "str"), pos("s", "str")}, "array<str>",
        helper("re_match", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kReMatch));
    ns.add("re_match_all", {pos("pattern", "str"), pos("s", "str")}, "set<array<str>>",
        helper("re_match_all", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kReMatchAll));
    ns.add("re_replace", {pos("pattern", "str"), pos("sub", "str"), pos("s", "str")}, "str",
        sql_template("regexp_replace($3, $1, $2)"));
    ns.add("re_replace",
        {pos("pattern", "str"), pos("sub", "str"), pos("s", "str"), named("flags", "str", DefaultStr{""})}, "str",
        sql_template("regexp_replace($3, $1, $2, $4)"));
    ns.add("re_test", {pos("pattern", "str"), pos("s", "str")}, "bool", sql_template("($2 ~ $1)"));
    ns.add("find", {pos("haystack", "str"), pos("needle", "str")}, "int64", sql_template("(strpos($1, $2) - 1)::int8"));
    ns.add("find", {pos("haystack", "bytes"), pos("needle", "bytes")}, "int64",
        sql_template("(position($2 in $1) - 1)::int8"));
    ns.add("find", {pos("haystack", "array<any>"), pos("needle", "any")}, "int64",
        sql_template("(CASE WHEN ($1) IS NULL OR ($2) IS NULL THEN NULL ELSE coalesce(array_position($1, $2) - 1, -1) "
                     "END)::int8"));
    ns.add("find", {pos("haystack", "array<any>"), pos("needle", "any"), pos("from_pos", "int64")}, "int64",
        sql_template("(CASE WHEN ($1) IS NULL OR ($2) IS NULL OR ($3) IS NULL THEN NULL "
                     "ELSE coalesce(array_position($1, $2, ($3 + 1)::int) - 1, -1) END)::int8"));
}

}  // namespace zorva::stdlib::catalogue
