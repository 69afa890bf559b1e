#include "core/ir/compiler/expr/aggregate_sql.hpp"

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/failure.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/set_values.hpp"

namespace zorva::compiler {
namespace {

// A call written as a sub-select over its arguments.
ir::IrExpr templated(std::string_view name, std::vector<ir::IrExpr> args, std::string sql_template,
                     std::optional<std::string> result_type = std::nullopt) {
    ir::IrFunctionCall call;
    call.name = std::string(name);
    call.args = std::move(args);
    call.sql_template = std::move(sql_template);
    call.template_selects = true;
    call.return_pg_type = std::move(result_type);
    return ir::IrExpr(std::move(call));
}

std::optional<std::string> array_element_type(const ir::IrExpr& array) {
    auto type = ir_value_type(array);
    if (!type || !type->ends_with("[]")) return std::nullopt;
    type->resize(type->size() - 2);
    return type;
}

// Whether the array holds the records enumerate gives, of no type told here.
bool holds_records(const ir::IrExpr& array) {
    const auto* from = array.get_if<ir::IrExpr::ArrayFromSelect>();
    const auto* unnested = from != nullptr ? from->source->get_if<ir::IrArraySource::Unnested>() : nullptr;
    const auto* call = unnested != nullptr ? unnested->value.get_if<ir::IrFunctionCall>() : nullptr;
    return call != nullptr && call->schema == "_zorva" && call->name == "enumerate";
}

// A value built as a tuple, present or not: a bare record.
bool is_bare_row(const ir::IrExpr& value) {
    if (const auto* row = value.get_if<ir::IrExpr::Row>()) return !row->is_free_object;
    const auto* choice = value.get_if<ir::Box<ir::IrIfElse>>();
    return choice != nullptr && (is_bare_row((*choice)->if_) || is_bare_row((*choice)->else_));
}

// Whether the array is the set of one tuple, whose elements are records.
bool holds_one_row(const ir::IrExpr& array) {
    const auto* call = array.get_if<ir::IrFunctionCall>();
    return call != nullptr && call->name == "array_remove" && call->args.size() == 1 &&
           call->sql_template == "array_remove(ARRAY[$1], NULL)" && is_bare_row(call->args.front());
}

// Whether the array is the set of the tuples built of sets' values, one per
// combination: its elements are records.
bool holds_built_rows(const ir::IrExpr& array) {
    const auto* from = array.get_if<ir::IrExpr::ArrayFromSelect>();
    if (from == nullptr) return false;
    if (const auto* unnested = from->source->get_if<ir::IrArraySource::Unnested>()) return is_bare_row(unnested->value);
    const auto* walk = from->source->get_if<ir::IrArraySource::PathSelect>();
    const auto* read = walk != nullptr ? walk->path->result.get_if<ir::IrPathResult::Scalar>() : nullptr;
    return read != nullptr && is_bare_row(read->value);
}

// The rows "_s"("v") of the array $n: each element whole, also one of a type of
// the schema, whose attributes unnest in FROM would make the columns, and a
// record, for which unnest in FROM wants a column definition list. Rows of a
// call that are arrays are read as the call gives them: $n is then the rows
// (`as_argument`).
std::string unnested_s(const ir::IrExpr& array, int n) {
    if (gathered_array_rows(array) != nullptr) return fmt::format(R"((SELECT ${} AS "v") AS "_s")", n);
    const auto element = array_element_type(array);
    if ((element && element->contains('"')) || holds_records(array) || holds_one_row(array) ||
        holds_built_rows(array)) {
        return fmt::format(R"((SELECT unnest(${}) AS "v") AS "_s")", n);
    }
    return fmt::format(R"(unnest(${}) AS "_s"("v"))", n);
}

// What $n stands for in `unnested_s`: the array, or the rows gathered into it.
ir::IrExpr as_argument(ir::IrExpr array) {
    if (const ir::IrExpr* rows = gathered_array_rows(array)) return *rows;
    return array;
}

// The aggregate over the elements of an array, by the elements' type.
std::string_view over_elements(std::string_view sql_name, const ir::IrExpr& array) {
    const auto type = array_element_type(array);
    return type ? aggregate_of_values(sql_name, *type) : sql_name;
}

// The least or greatest of an array's elements is of their type, not the array's
// the call is given; none for an array of literals the server types itself.
std::optional<std::string> least_or_greatest_type(std::string_view sql_name, const ir::IrExpr& array) {
    const auto element = element_ir_type(array);
    if ((sql_name != "min" && sql_name != "max") || !element) return std::nullopt;
    return std::string(literal_sentinel_to_pg(*element));
}

std::string_view quantifier_sql(bool any) noexcept { return any ? "bool_or" : "bool_and"; }
std::string_view quantifier_over_nothing(bool any) noexcept { return any ? "false" : "true"; }

}  // namespace

std::optional<std::string_view> aggregate_over_nothing_sql(std::string_view name) noexcept {
    if (name == "sum") return "0";
    if (name == "any") return "false";
    if (name == "all") return "true";
    if (name == "array_agg") return "'{}'";
    return std::nullopt;
}

bool none_over_nothing(std::string_view name) noexcept {
    return name != "count" && !aggregate_over_nothing_sql(name);
}

ir::IrExpr aggregate_over_nothing(std::string_view name, ir::IrExpr expr) {
    const auto none = aggregate_over_nothing_sql(name);
    if (!none) return expr;
    std::vector<ir::IrExpr> args;
    args.push_back(std::move(expr));
    args.push_back(ir::build::raw(std::string(*none)));
    return ir::build::call("coalesce", std::move(args));
}

ir::IrExpr as_declared_aggregate(std::string_view sql_name, std::optional<std::string_view> element, ir::IrExpr value) {
    if (!element) return value;
    const bool integers = *element == "int2" || *element == "int4" || *element == "int8" || *element == kIntLiteral;
    const bool statistic = sql_name == "var_samp" || sql_name == "var_pop" || sql_name == "stddev_samp" ||
                           sql_name == "stddev_pop" || sql_name == "avg";
    if (statistic && integers) return ir::build::cast(std::move(value), "float8");
    if (sql_name == "sum" && (*element == "int8" || *element == kIntLiteral)) return ir::build::cast(std::move(value), "int8");
    return value;
}

ir::IrExpr aggregate_call(std::string_view sql_name, ir::IrExpr arg) {
    const auto element = infer_ir_type(arg);
    std::vector<ir::IrExpr> args;
    args.push_back(std::move(arg));
    return as_declared_aggregate(sql_name, element, ir::build::call(std::string(sql_name), std::move(args)));
}

void aggregate_distinct(ir::IrExpr& aggregate, std::string_view name) {
    ir::IrExpr* call = &aggregate;
    // The declared type's cast around it (the sum of int8) leaves the call inside.
    if (auto* cast = aggregate.get_if<ir::Box<ir::IrTypeCast>>()) call = &(*cast)->expr;
    auto* c = call->get_if<ir::IrFunctionCall>();
    if (!c) {
        fail(error::VexlError::type(
            fmt::format("'{}' does not take a distinct argument — it does not resolve to an aggregate", name)));
    }
    // A template of the plain call with its result cast (`sum($1)::int8`) keeps the cast.
    const std::string plain = c->name + "($1)";
    if (c->schema || (c->sql_template && !c->sql_template->starts_with(plain))) {
        fail(error::VexlError::type(
            fmt::format("'distinct' inside '{}' is not supported — only a plain SQL aggregate can take it", name)));
    }
    const std::string rest = c->sql_template ? c->sql_template->substr(plain.size()) : std::string();
    c->sql_template = fmt::format("{}(DISTINCT $1){}", c->name, rest);
}

ir::IrExpr aggregate_over_array(std::string_view sql_name, std::string_view name, ir::IrExpr array) {
    sql_name = over_elements(sql_name, array);
    const auto element = array_element_type(array);
    const std::string rows = unnested_s(array, 1);
    auto result_type = least_or_greatest_type(sql_name, array);
    std::vector<ir::IrExpr> args;
    args.push_back(as_argument(std::move(array)));
    // The least or greatest of a named tuple's values is found by ordering them,
    // so that it keeps its composite type, whose fields are read as attributes:
    // the server's min and max of such values are bare records.
    if ((sql_name == "min" || sql_name == "max") && element && element->contains('"')) {
        ir::IrExpr out = templated(
            sql_name, std::move(args),
            fmt::format(R"((SELECT "_s"."v" FROM {} WHERE NOT ("_s"."v" IS NULL) ORDER BY "_s"."v" {} LIMIT 1))",
                        rows, sql_name == "max" ? "DESC" : "ASC"));
        out.get_if<ir::IrFunctionCall>()->return_pg_type = std::string(*element);
        out.get_if<ir::IrFunctionCall>()->may_give_none = true;
        return out;
    }
    ir::IrExpr out = templated(sql_name, std::move(args),
                               fmt::format(R"((SELECT coalesce({}("_s"."v"), {}) FROM {}))", sql_name,
                                           aggregate_over_nothing_sql(name).value_or("NULL"), rows),
                               std::move(result_type));
    out.get_if<ir::IrFunctionCall>()->may_give_none = none_over_nothing(name);
    return as_declared_aggregate(sql_name, element, std::move(out));
}

ir::IrExpr aggregate_over_rows(std::string_view sql_name, ir::IrExpr array) {
    sql_name = over_elements(sql_name, array);
    const auto element = array_element_type(array);
    const std::string rows = unnested_s(array, 1);
    auto result_type = least_or_greatest_type(sql_name, array);
    std::vector<ir::IrExpr> args;
    args.push_back(as_argument(std::move(array)));
    ir::IrExpr out =
        templated(sql_name, std::move(args), fmt::format(R"((SELECT {}("_s"."v") FROM {}))", sql_name, rows),
                  std::move(result_type));
    // The caller puts the value over nothing around it: none here but a count's.
    out.get_if<ir::IrFunctionCall>()->may_give_none = sql_name != "count";
    return as_declared_aggregate(sql_name, element, std::move(out));
}

namespace {

// `aggregate` ($1) over the rows `rows` reads off `source` ($2), with the default of
// `name` (or NULL) for none.
ir::IrExpr aggregate_over_source(std::string_view name, ir::IrExpr aggregate, ir::IrExpr source, std::string_view rows,
                                 std::optional<std::string> result_type) {
    std::vector<ir::IrExpr> args;
    args.push_back(std::move(aggregate));
    args.push_back(std::move(source));
    const auto none = aggregate_over_nothing_sql(name);
    ir::IrExpr out = templated(name, std::move(args),
                               none ? fmt::format(R"((SELECT coalesce($1, {}) FROM {}))", *none, rows)
                                    : fmt::format(R"((SELECT $1 FROM {}))", rows));
    out.get_if<ir::IrFunctionCall>()->return_pg_type = std::move(result_type);
    out.get_if<ir::IrFunctionCall>()->may_give_none = none_over_nothing(name);
    return out;
}

}  // namespace

ir::IrExpr aggregate_over_elements(std::string_view name, ir::IrExpr aggregate, ir::IrExpr array,
                                   std::optional<std::string> result_type) {
    const std::string rows = unnested_s(array, 2);
    return aggregate_over_source(name, std::move(aggregate), as_argument(std::move(array)), rows,
                                 std::move(result_type));
}

ir::IrExpr aggregate_over_one_value(std::string_view name, ir::IrExpr aggregate, ir::IrExpr value,
                                    std::optional<std::string> result_type) {
    return aggregate_over_source(name, std::move(aggregate), std::move(value),
                                 R"((SELECT $2 AS "v") AS "_s" WHERE "_s"."v" IS DISTINCT FROM NULL)",
                                 std::move(result_type));
}

ir::IrExpr quantifier_over_tests(bool any, ir::IrExpr tests) {
    std::vector<ir::IrExpr> args;
    args.push_back(std::move(tests));
    return templated(quantifier_sql(any), std::move(args),
                     fmt::format(R"((SELECT coalesce({}("_unnested"."v"), {}) FROM unnest($1) AS "_unnested"("v")))",
                                 quantifier_sql(any), quantifier_over_nothing(any)),
                     "boolean");
}

namespace {

// The predicate ($1) quantified over the rows `from` gives ($2 in it), each read as "_unnested"."v".
ir::IrExpr quantifier_over_rows(bool any, ir::IrExpr predicate, ir::IrExpr rows, std::string_view from) {
    std::vector<ir::IrExpr> args;
    args.push_back(std::move(predicate));
    args.push_back(std::move(rows));
    return templated(quantifier_sql(any), std::move(args),
                     fmt::format(R"((SELECT coalesce({}($1), {}) FROM {}))", quantifier_sql(any),
                                 quantifier_over_nothing(any), from),
                     "boolean");
}

}  // namespace

ir::IrExpr quantifier_over_unnested(bool any, ir::IrExpr predicate, ir::IrExpr array) {
    return quantifier_over_rows(any, std::move(predicate), std::move(array), R"(unnest($2) AS "_unnested"("v"))");
}

ir::IrExpr quantifier_over_call_rows(bool any, ir::IrExpr predicate, ir::IrExpr rows) {
    return quantifier_over_rows(any, std::move(predicate), std::move(rows), R"((SELECT $2 AS "v") AS "_unnested")");
}

ir::IrExpr quantifier_over_pairs_of(bool any, ir::IrExpr predicate, ir::IrExpr left, ir::IrExpr right) {
    std::vector<ir::IrExpr> args;
    args.push_back(std::move(predicate));
    args.push_back(std::move(left));
    args.push_back(std::move(right));
    return templated(quantifier_sql(any), std::move(args),
                     fmt::format(R"((SELECT coalesce({}($1), {}) FROM unnest($2) AS "_l"("v"), unnest($3) AS "_r"("v")))",
                                 quantifier_sql(any), quantifier_over_nothing(any)),
                     "boolean");
}

}  // namespace zorva::compiler
