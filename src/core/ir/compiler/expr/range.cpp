// The range and multirange intrinsics: PostgreSQL range values built from
// their bounds and flags, and multiranges from an array literal of ranges.
// Flags written as literals give the plain constructor; flags known only when
// the query runs are tested in the SQL.
#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/range.hpp"
#include "core/ir/present_collection.hpp"

namespace zorva::compiler {
namespace {

// Integers of every width, and a bare integer literal, all become int8range, so the ranges built
// here are never int4range. A type not listed, such as text, gives nothing, and
// compile_range_intrinsic turns that into a type error.
std::optional<std::string_view> range_type_for(std::string_view element) noexcept {
    if (element == "int2" || element == "int4" || element == "int8" || element == kIntLiteral) return "int8range";
    if (element == "numeric" || element == kFloatLiteral) return "numrange";
    if (element == "timestamp") return "tsrange";
    if (element == "timestamptz") return "tstzrange";
    if (element == "date") return "daterange";
    return std::nullopt;
}

// Keyed by the name compile_range_intrinsic gives a range call, so it has to cover each range type
// that range_type_for can return.
std::optional<std::string_view> multirange_ctor_for_range_ctor(std::string_view name) noexcept {
    if (name == "int8range") return "int8multirange";
    if (name == "numrange") return "nummultirange";
    if (name == "tsrange") return "tsmultirange";
    if (name == "tstzrange") return "tstzmultirange";
    if (name == "daterange") return "datemultirange";
    return std::nullopt;
}

// Nothing means the flag is not a boolean literal, which is different from a literal false: the
// caller must test for presence before it reads the value.
std::optional<bool> literal_flag(const ir::IrExpr& e) {
    const auto* lit = e.get_if<ir::IrLiteral>();
    const bool* b = lit ? std::get_if<bool>(&lit->value) : nullptr;
    if (!b) return std::nullopt;
    return *b;
}

// In the template, $1 stands for the first argument, $2 for the second, and so on, so the order of
// args must match the numbering in the SQL.
ir::IrExpr templated(std::string name, std::vector<ir::IrExpr> args, std::string pg_type, std::string sql) {
    ir::IrFunctionCall call;
    call.name = std::move(name);
    call.args = std::move(args);
    call.return_pg_type = std::move(pg_type);
    call.sql_template = std::move(sql);
    return ir::IrExpr(std::move(call));
}

}  // namespace

std::optional<std::string_view> range_element_type(std::string_view range) noexcept {
    if (range == "int8range") return "int8";
    if (range == "int4range") return "int4";
    if (range == "numrange") return "numeric";
    if (range == "tsrange") return "timestamp";
    if (range == "tstzrange") return "timestamptz";
    if (range == "daterange") return "date";
    return std::nullopt;
}

// Gives nothing where no special series is written here, which includes a numrange without a step.
// When stepped is set, $2 is the step.
std::optional<std::string> range_unpack_sql(std::string_view range, bool stepped) {
    // PostgreSQL has a series of timestamps only: the dates' own, taken without
    // a time zone, so that a day is always one day.
    if (range == "daterange") {
        return fmt::format("unnest(ARRAY(SELECT v::date FROM generate_series(lower($1)::timestamp, "
                           "upper($1)::timestamp, {}) AS s(v) WHERE v::date <@ $1))",
                           stepped ? "($2)::interval" : "'1 day'::interval");
    }
    // generate_series includes its end, so the containment test drops a bound the range excludes:
    // [1,2) by 0.5 yields 1, 1.5 and 2, and 2 is removed. An unbounded or empty range has a null
    // bound and gives no rows.
    if (range == "numrange" && stepped) {
        return std::string(
            "unnest(ARRAY(SELECT v FROM generate_series(lower($1), upper($1), ($2)::numeric) AS s(v) WHERE v <@ $1))");
    }
    return std::nullopt;
}

// For a range the arguments are the lower bound, an optional upper bound, then the flags for
// inclusive lower, inclusive upper and empty; the flags are therefore counted from the end.
ir::IrExpr Compiler::compile_range_intrinsic(std::string_view intrinsic, std::string_view called,
                                             std::vector<ir::IrExpr> args) {
    if (intrinsic == "multirange") {
        const auto* array = args.empty() ? nullptr : ir::as_built(args[0]).get_if<ir::IrExpr::Array>();
        if (!array) fail(type_err("multirange(): argument must be an array literal of ranges"));
        // The first element alone decides the multirange type; the others are not looked at here.
        const auto* first = array->elements.empty() ? nullptr : array->elements[0].get_if<ir::IrFunctionCall>();
        if (!first) {
            fail(type_err("multirange(): cannot infer the element range type from an empty or non-range array — pass "
                          "at least one range(...) call, e.g. multirange([range(1, 3)])"));
        }
        const auto ctor = multirange_ctor_for_range_ctor(first->name);
        if (!ctor) fail(type_err(fmt::format("multirange(): unrecognized range constructor '{}'", first->name)));
        return templated(std::string(called), std::move(args), std::string(*ctor),
                         fmt::format("{}(VARIADIC $1)", *ctor));
    }

    const std::size_t n = args.size();
    std::optional<std::string_view> element;
    // The first bound with a known type decides. The test n >= 4 comes first because n - 3 is
    // unsigned and would wrap around for fewer arguments.
    for (std::size_t i = 0; n >= 4 && i < n - 3 && !element; ++i) element = infer_ir_type(args[i]);
    if (!element) {
        fail(type_err("range(): cannot infer the element type from either bound — use an explicit cast, e.g. "
                      "range(<int64>$lower, <int64>$upper)"));
    }
    const auto range = range_type_for(*element);
    if (!range) {
        fail(type_err(fmt::format("range(): unsupported element type '{}' — PostgreSQL only has native ranges over "
                                  "int64, decimal, datetime, cal::local_datetime, and cal::local_date",
                                  *element)));
    }
    // Fewer than four arguments have already failed above for want of an element type, so this
    // catches six or more.
    if (n != 4 && n != 5) fail(type_err(fmt::format("range(): unexpected argument count {}", n)));
    // A float literal is written as float8, which numrange does not take.
    for (std::size_t i = 0; *range == "numrange" && i < n - 3; ++i) {
        if (infer_ir_type(args[i]) == kFloatLiteral) args[i] = ir::build::cast(std::move(args[i]), "numeric");
    }
    // With four arguments there is no upper bound, and NULL leaves the range unbounded above.
    const std::string_view upper = n == 5 ? "$2" : "NULL";
    const auto inc_lower = literal_flag(args[n - 3]);
    const auto inc_upper = literal_flag(args[n - 2]);
    const auto empty = literal_flag(args[n - 1]);
    std::string sql;
    // One flag that is not a literal sends all three through the CASE form below.
    if (inc_lower && inc_upper && empty) {
        if (*empty) {
            sql = fmt::format("'empty'::{}", *range);
        } else if (*inc_lower && !*inc_upper) {
            // Inclusive lower and exclusive upper is PostgreSQL's default, so the two-argument
            // constructor is enough.
            sql = fmt::format("{}($1, {})", *range, upper);
        } else {
            sql = fmt::format("{}($1, {}, '{}{}')", *range, upper, *inc_lower ? "[" : "(", *inc_upper ? "]" : ")");
        }
    } else {
        // With five arguments the flags are $3, $4 and $5, with four $2, $3 and $4; the last is
        // the empty flag, tested first. A null flag falls to ELSE: not empty, or an exclusive
        // bound.
        const std::size_t flags = n - 2;  // the placeholder number of the lower-bound flag
        sql = fmt::format("(CASE WHEN ${3} THEN 'empty'::{0} ELSE {0}($1, {1}, (CASE WHEN ${2} THEN '[' ELSE '(' END) "
                          "|| (CASE WHEN ${4} THEN ']' ELSE ')' END)) END)",
                          *range, upper, flags, flags + 2, flags + 1);
    }
    // The call is named after its range type, not after the name it was called by, because the
    // multirange branch reads that name to choose its constructor.
    return templated(std::string(*range), std::move(args), std::string(*range), std::move(sql));
}

}  // namespace zorva::compiler
