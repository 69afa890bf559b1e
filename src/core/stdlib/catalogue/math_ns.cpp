// The math namespace.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

// A row names a PostgreSQL function directly where its arguments and result already fit, and uses
// a template where the order, type or name differs. The decimal overloads stay in numeric, so they
// do not lose digits by passing through float8.
void add_math(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "math");
    ns.add("pi", {}, "float64", sql_template("pi()"));
    // PostgreSQL has no function for this constant, so it is computed as exp(1); the cast selects
    // the float8 version.
    ns.add("e", {}, "float64", sql_template("exp(1::float8)"));
    ns.add("exp", {pos("n", "float64")}, "float64", function("exp"));
    ns.add("ln", {pos("n", "float64")}, "float64", function("ln"));
    ns.add("ln", {pos("n", "decimal")}, "decimal", function("ln"));
    // PostgreSQL's one-argument log is the base-10 logarithm, so log, log10 and lg agree: 1000
    // gives 3. The natural logarithm is ln.
    ns.add("log", {pos("n", "float64")}, "float64", function("log"));
    // PostgreSQL takes the base first, while here it is the second, named parameter, so the
    // arguments are swapped: 8 with base 2 becomes log(2, 8), which is 3. The base has no default.
    ns.add("log", {pos("n", "decimal"), named("base", "decimal", RequiredNamed{})}, "decimal",
        sql_template("log($2, $1)"));
    // PostgreSQL has no log(numeric, double precision); the result stays float64.
    ns.add("log2", {pos("n", "float64")}, "float64", sql_template("log(2.0, ($1)::numeric)::float8"));
    ns.add("log10", {pos("n", "float64")}, "float64", function("log"));
    // The cast selects the float8 log, whose result matches the declared float64.
    ns.add("lg", {pos("n", "int64")}, "float64", sql_template("log($1::float8)"));
    ns.add("lg", {pos("n", "float64")}, "float64", function("log"));
    ns.add("lg", {pos("n", "decimal")}, "decimal", function("log"));
    ns.add("sin", {pos("n", "float64")}, "float64", function("sin"));
    ns.add("cos", {pos("n", "float64")}, "float64", function("cos"));
    ns.add("tan", {pos("n", "float64")}, "float64", function("tan"));
    ns.add("cot", {pos("n", "float64")}, "float64", function("cot"));
    ns.add("asin", {pos("n", "float64")}, "float64", function("asin"));
    ns.add("acos", {pos("n", "float64")}, "float64", function("acos"));
    ns.add("atan", {pos("n", "float64")}, "float64", function("atan"));
    // y comes first, as in PostgreSQL: y = 1 and x = 0 give pi/2.
    ns.add("atan2", {pos("y", "float64"), pos("x", "float64")}, "float64", function("atan2"));
    // The plain name is the sample form, which divides by n - 1 and gives null for a single value;
    // the _pop form divides by n and gives 0 there.
    ns.add("stddev", {pos("s", "set<float64>")}, "float64", function("stddev_samp"));
    ns.add("stddev", {pos("s", "set<decimal>")}, "decimal", function("stddev_samp"));
    ns.add("stddev_pop", {pos("s", "set<float64>")}, "float64", function("stddev_pop"));
    ns.add("stddev_pop", {pos("s", "set<decimal>")}, "decimal", function("stddev_pop"));
    // Sample and population forms as for stddev: for 2 and 4 the squared deviations add up to 2,
    // so var gives 2 / 1 = 2 and var_pop 2 / 2 = 1.
    ns.add("var", {pos("s", "set<float64>")}, "float64", function("var_samp"));
    ns.add("var", {pos("s", "set<decimal>")}, "decimal", function("var_samp"));
    ns.add("var_pop", {pos("s", "set<float64>")}, "float64", function("var_pop"));
    ns.add("var_pop", {pos("s", "set<decimal>")}, "decimal", function("var_pop"));
    // An int4 or int2 argument is taken as the int64 the overload declares: PostgreSQL's abs of it, and
    // the argument itself, stay in its width, where what is computed of them overflowed.
    ns.add("abs", {pos("x", "int64")}, "int64", sql_template("abs(($1)::int8)"));
    ns.add("abs", {pos("x", "float64")}, "float64", function("abs"));
    ns.add("abs", {pos("x", "decimal")}, "decimal", function("abs"));
    // ceil and floor of a bigint resolve to the float8 functions, which round above 2^53; an integer is its
    // own ceiling and floor.
    ns.add("ceil", {pos("x", "int64")}, "int64", sql_template("(($1)::int8)"));
    ns.add("ceil", {pos("x", "float64")}, "float64", function("ceil"));
    ns.add("ceil", {pos("x", "decimal")}, "decimal", function("ceil"));
    ns.add("floor", {pos("x", "int64")}, "int64", sql_template("(($1)::int8)"));
    ns.add("floor", {pos("x", "float64")}, "float64", function("floor"));
    ns.add("floor", {pos("x", "decimal")}, "decimal", function("floor"));
    // An integer's root is rarely whole, so the result is float64, and the cast selects the float8
    // function.
    ns.add("sqrt", {pos("x", "int64")}, "float64", sql_template("sqrt($1::float8)"));
    ns.add("sqrt", {pos("x", "float64")}, "float64", function("sqrt"));
    ns.add("sqrt", {pos("x", "decimal")}, "decimal", function("sqrt"));
    // avg of a bigint is numeric in PostgreSQL, so the result is cast to the declared float64: 1
    // and 2 give 1.5. Over no rows avg gives null.
    ns.add("mean", {pos("vals", "set<int64>")}, "float64", sql_template("avg($1)::float8"));
    ns.add("mean", {pos("vals", "set<float64>")}, "float64", function("avg"));
    ns.add("mean", {pos("vals", "set<decimal>")}, "decimal", function("avg"));
}

}  // namespace zorva::stdlib::catalogue
