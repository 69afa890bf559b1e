// The std aggregates over sets, the set-returning enumerate and the assertions.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {
namespace {

// WITH ORDINALITY numbers rows from 1, so one is taken off to count from 0: the array {a,b} gives
// (0,a) and (1,b). An empty array gives no rows.
constexpr std::string_view kEnumerate =
    R"(SELECT (ordinality - 1)::bigint, elem FROM unnest($1) WITH ORDINALITY AS t(elem, ordinality))";

// The cardinality assertions fail with P0002 (no_data_found), assert with P0001.
constexpr std::string_view kAssertSingle = R"(DECLARE
    n integer := cardinality($1);
BEGIN
    IF n > 1 THEN
        RAISE EXCEPTION 'assert_single: expected at most 1 element, got %', n USING ERRCODE = 'P0002';
    END IF;
    RETURN $1[1];
END;)";

// Runs even when an argument is null. A null message falls back to the built-in text through
// coalesce; a null array leaves n null, IF takes the null comparison as false, and the subscript
// returns null. The message is passed as an argument to '%' and not as the format itself, so
// percent signs in the caller's text are printed as they are.
constexpr std::string_view kAssertSingleMsg = R"(DECLARE
    n integer := cardinality($1);
BEGIN
    IF n > 1 THEN
        RAISE EXCEPTION '%', coalesce($2, format('assert_single: expected at most 1 element, got %s', n))
            USING ERRCODE = 'P0002';
    END IF;
    RETURN $1[1];
END;)";

// The test uses cardinality because array_length gives null for an empty array, and a comparison
// with null would never raise. The array is returned unchanged.
constexpr std::string_view kAssertExists = R"(BEGIN
    IF cardinality($1) = 0 THEN
        RAISE EXCEPTION 'assert_exists: expected at least 1 element, got none' USING ERRCODE = 'P0002';
    END IF;
    RETURN $1;
END;)";

// Differs from the version above in taking the caller's message, with the fixed text as fallback
// when $2 is null.
constexpr std::string_view kAssertExistsMsg = R"(BEGIN
    IF cardinality($1) = 0 THEN
        RAISE EXCEPTION '%', coalesce($2, 'assert_exists: expected at least 1 element, got none')
            USING ERRCODE = 'P0002';
    END IF;
    RETURN $1;
END;)";

// Grouping puts nulls together, so two nulls count as a duplicate.
constexpr std::string_view kAssertDistinct = R"(DECLARE
    has_duplicates boolean;
BEGIN
    has_duplicates := EXISTS (SELECT 1 FROM unnest($1) t(v) GROUP BY v HAVING count(*) > 1);
    IF has_duplicates THEN
        RAISE EXCEPTION 'assert_distinct: duplicate elements in set' USING ERRCODE = 'P0002';
    END IF;
    RETURN $1;
END;)";

// The array {1,2,1} forms a group for 1 with count 2, which is enough for EXISTS. A null or empty
// array unnests to no rows, so it has no groups and is returned as it came.
constexpr std::string_view kAssertDistinctMsg = R"(DECLARE
    has_duplicates boolean;
BEGIN
    has_duplicates := EXISTS (SELECT 1 FROM unnest($1) t(v) GROUP BY v HAVING count(*) > 1);
    IF has_duplicates THEN
        RAISE EXCEPTION '%', coalesce($2, 'assert_distinct: duplicate elements in set') USING ERRCODE = 'P0002';
    END IF;
    RETURN $1;
END;)";

// NOT $1 is true only for false. A null condition does not reach this body, because the helper is
// registered as strict.
constexpr std::string_view kAssert = R"(BEGIN
    IF NOT $1 THEN
        RAISE EXCEPTION 'assert: assertion failed' USING ERRCODE = 'P0001';
    END IF;
    RETURN $1;
END;)";

// Not strict: a null condition fails too.
constexpr std::string_view kAssertMsg = R"(BEGIN
    IF $1 IS NULL OR NOT $1 THEN
        RAISE EXCEPTION '%', coalesce($2, 'assert: assertion failed') USING ERRCODE = 'P0001';
    END IF;
    RETURN $1;
END;)";

}  // namespace

// Registers each overload through ns in one of three ways: the name of a PostgreSQL function, an
// SQL template with numbered arguments, or a helper that carries its own body. The set arrives in
// the helpers as an array, which is why their bodies use cardinality, unnest and subscripts.
// Declared result types have to agree with what PostgreSQL returns, hence the casts in some
// templates.
void add_std_aggregates(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "std");
    ns.add("count", {pos("s", "set<any>")}, "int64", function("count"));
    // PostgreSQL already widens the sum of int2 and int4 to bigint, so these two need no cast.
    ns.add("sum", {pos("s", "set<int16>")}, "int64", function("sum"));
    ns.add("sum", {pos("s", "set<int32>")}, "int64", function("sum"));
    // PostgreSQL sums bigints as numeric; a sum beyond int64 fails rather than change type.
    ns.add("sum", {pos("s", "set<int64>")}, "int64", sql_template("sum($1)::int8"));
    ns.add("sum", {pos("s", "set<float32>")}, "float32", function("sum"));
    ns.add("sum", {pos("s", "set<float64>")}, "float64", function("sum"));
    ns.add("sum", {pos("s", "set<decimal>")}, "decimal", function("sum"));
    // The minimum or maximum of no rows is null, hence the optional result; the same holds for
    // max.
    ns.add("min", {pos("s", "set<anyorderable>")}, "optional<anyorderable>", function("min"));
    ns.add("max", {pos("s", "set<anyorderable>")}, "optional<anyorderable>", function("max"));
    ns.add("mean", {pos("s", "set<float64>")}, "float64", function("avg"));
    ns.add("mean", {pos("s", "set<decimal>")}, "decimal", function("avg"));
    // PostgreSQL averages bigints as numeric, so the cast brings the result to the declared
    // float64: the mean of 1 and 2 is 1.5.
    ns.add("mean", {pos("s", "set<int64>")}, "float64", sql_template("avg($1)::float8"));
    ns.add("all", {pos("vals", "set<bool>")}, "bool", function("bool_and"));
    ns.add("any", {pos("vals", "set<bool>")}, "bool", function("bool_or"));
    ns.add("array_agg", {pos("s", "set<any>")}, "array<any>", function("array_agg"));
    // The last argument is the helper's SQL return type. The body's columns fill index and value
    // by position, so their order in the SELECT matters.
    ns.add("enumerate", {pos("s", "set<any>")}, "set<tuple<int64, any>>",
        helper("enumerate", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kEnumerate,
               "TABLE(index bigint, value anyelement)"));
    // Stable, not immutable: PostgreSQL may evaluate an immutable call with constant arguments
    // while planning, which could raise the error for a branch that never runs. An empty set
    // passes and gives null, hence the optional result.
    ns.add("assert_single", {pos("s", "set<any>")}, "optional<any>",
        helper("assert_single", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::Yes, kAssertSingle, "anyelement"),
        Volatility::Stable);
    // Must not be strict: a strict function with a null message would return null without checking
    // anything.
    ns.add("assert_single", {pos("s", "set<any>"), named("msg", "str", OptionalNamed{}, "message")}, "optional<any>",
        helper("assert_single", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::No, kAssertSingleMsg, "anyelement"),
        Volatility::Stable);
    ns.add("assert_exists", {pos("s", "set<any>")}, "set<any>",
        helper("assert_exists", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::Yes, kAssertExists, "anyarray"),
        Volatility::Stable);
    ns.add("assert_exists", {pos("s", "set<any>"), named("msg", "str", OptionalNamed{}, "message")}, "set<any>",
        helper("assert_exists", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::No, kAssertExistsMsg, "anyarray"),
        Volatility::Stable);
    ns.add("assert_distinct", {pos("s", "set<any>")}, "set<any>",
        helper("assert_distinct", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::Yes, kAssertDistinct, "anyarray"),
        Volatility::Stable);
    ns.add("assert_distinct", {pos("s", "set<any>"), named("msg", "str", OptionalNamed{}, "message")}, "set<any>",
        helper("assert_distinct", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::No, kAssertDistinctMsg,
               "anyarray"),
        Volatility::Stable);
    // Returns the condition itself, so the assertion can stand inside a larger boolean expression.
    ns.add("assert", {pos("condition", "bool")}, "bool",
        helper("assert", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::Yes, kAssert, "boolean"),
        Volatility::Stable);
    ns.add("assert", {pos("condition", "bool"), named("msg", "str", OptionalNamed{}, "message")}, "bool",
        helper("assert", FnLanguage::Plpgsql, PgVolatility::Stable, Strict::No, kAssertMsg, "boolean"),
        Volatility::Stable);
}

}  // namespace zorva::stdlib::catalogue
