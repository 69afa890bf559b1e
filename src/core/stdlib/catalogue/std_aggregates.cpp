// The std aggregates over sets, the set-returning enumerate and the assertions.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

void add_std_aggregates(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "std");
    ns.add("count", {pos("s", "set<any>")}, "int64", function("count"));
    ns.add("sum", {pos("s", "set<int16>")}, "int64", function("sum"));
    ns.add("sum", {pos("s", "set<int32>")}, "int64", function("sum"));
    ns.add("sum", {pos("s", "set<int64>")}, "int64", function("sum"));
    ns.add("sum", {pos("s", "set<float32>")}, "float32", function("sum"));
    ns.add("sum", {pos("s", "set<float64>")}, "float64", function("sum"));
    ns.add("sum", {pos("s", "set<decimal>")}, "decimal", function("sum"));
    ns.add("min", {pos("s", "set<anyorderable>")}, "optional<anyorderable>", function("min"));
    ns.add("max", {pos("s", "set<anyorderable>")}, "optional<anyorderable>", function("max"));
    ns.add("mean", {pos("s", "set<float64>")}, "float64", function("avg"));
    ns.add("mean", {pos("s", "set<decimal>")}, "decimal", function("avg"));
    ns.add("mean", {pos("s", "set<int64>")}, "float64", sql_template("avg($1)::float8"));
    ns.add("all", {pos("vals", "set<bool>")}, "bool", function("bool_and"));
    ns.add("any", {pos("vals", "set<bool>")}, "bool", function("bool_or"));
    ns.add("array_agg", {pos("s", "set<any>")}, "array<any>", function("array_agg"));
    ns.add("enumerate", {pos("s", "set<any>")}, "set<tuple<int64, any>>",
        helper("enumerate", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, "TABLE(index bigint, value anyelement)"));
    ns.add("assert_single", {pos("s", "set<any>")}, "optional<any>",
        helper("assert_single", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::Yes, "anyelement"),
        Volatility::Stable);
    ns.add("assert_single", {pos("s", "set<any>"), named("msg", "str", OptionalNamed{}, "message")}, "optional<any>",
        helper("assert_single", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::No, "anyelement"),
        Volatility::Stable);
    ns.add("assert_exists", {pos("s", "set<any>")}, "set<any>",
        helper("assert_exists", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::Yes, "anyarray"),
        Volatility::Stable);
    ns.add("assert_exists", {pos("s", "set<any>"), named("msg", "str", OptionalNamed{}, "message")}, "set<any>",
        helper("assert_exists", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::No, "anyarray"),
        Volatility::Stable);
    ns.add("assert_distinct", {pos("s", "set<any>")}, "set<any>",
        helper("assert_distinct", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::Yes, "anyarray"),
        Volatility::Stable);
    ns.add("assert_distinct", {pos("s", "set<any>"), named("msg", "str", OptionalNamed{}, "message")}, "set<any>",
        helper("assert_distinct", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::No, "anyarray"),
        Volatility::Stable);
    ns.add("assert", {pos("condition", "bool")}, "bool",
        helper("assert", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::Yes, "boolean"), Volatility::Stable);
    ns.add("assert", {pos("condition", "bool"), named("msg", "str", OptionalNamed{}, "message")}, "bool",
        helper("assert", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::No, "boolean"), Volatility::Stable);
}

}  // namespace zorva::stdlib::catalogue
