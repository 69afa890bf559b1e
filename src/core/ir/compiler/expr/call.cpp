// A function call. A fixed list of calls and argument shapes needs SQL that
// resolving the call cannot give (notifications, sequences, assertions over a
// sub-select, contains over a multi-link, aggregates over sets, quantifiers);
// they are tried in a fixed order, and a call that is none of them is resolved
// over its compiled arguments.
#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/aggregate_sql.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/row_calls.hpp"
#include "core/schema/descriptors.hpp"
#include "core/stdlib/registry.hpp"

namespace zorva::compiler {
namespace {

bool is_quantifier(const parse::FunctionCall& call) noexcept {
    return is_std_call(call) && (call.name == "any" || call.name == "all") && call.args.size() == 1;
}

// A literal or a parameter, cast or negated or not: one value whatever the rows.
bool is_one_value(const parse::Expr& e) {
    if (e.is<parse::Literal>() || e.is<parse::Expr::Parameter>()) return true;
    if (const auto* cast = e.get_if<parse::Box<parse::TypeCast>>()) return is_one_value((*cast)->expr);
    const auto* u = e.get_if<parse::Box<parse::UnaryOp>>();
    return u && (*u)->op == parse::UnaryOpKind::Minus && is_one_value((*u)->operand);
}

bool is_distinct_operand(const parse::Expr& e) {
    const auto* u = e.get_if<parse::Box<parse::UnaryOp>>();
    return u != nullptr && (*u)->op == parse::UnaryOpKind::Distinct;
}

// An assertion, which over a sub-select checks the rows it gives (objects by
// their ids), with or without a subject: a free object's field too.
bool is_assertion(const parse::FunctionCall& call) noexcept {
    return call.name == "assert_single" || call.name == "assert_exists" || call.name == "assert_distinct";
}

// An overload whose SQL is a template over its one argument: the template
// applied to the elements as the rows of one column.
ir::IrExpr aggregate_template_over_set(const stdlib::FnDescriptor& fn, std::vector<ir::IrExpr> elems) {
    std::string rows;
    for (std::size_t i = 0; i < elems.size(); ++i) {
        fmt::format_to(std::back_inserter(rows), "{}SELECT ${}", i ? " UNION ALL " : "", i + 1);
    }
    std::string aggregate(fn.implementation.text);
    for (std::size_t at = aggregate.find("$1"); at != std::string::npos; at = aggregate.find("$1", at + 1)) {
        aggregate.replace(at, 2, "v");
    }
    ir::IrFunctionCall out;
    out.name = fn.name;
    out.args = std::move(elems);
    out.sql_template = fmt::format("(SELECT {} FROM ({}) AS _set(v))", aggregate, rows);
    out.template_selects = true;
    out.return_pg_type = scalar_kind_pg(fn.return_type.kind()).transform([](auto t) { return std::string(t); });
    out.may_give_none = none_over_nothing(fn.name);
    return ir::IrExpr(std::move(out));
}

// `assert_exists(x)`, `assert_distinct(x)` or, read from an object,
// `assert_single(x)` over anything but a sub-select.
bool is_set_assertion(const parse::FunctionCall& call, const ExprContext& ctx) {
    if (call.args.size() != 1 || call.args[0].is<parse::Expr::SubQuery>()) return false;
    // At statement level the rows of a set-returning call are checked together
    // too, never one row at a time.
    return call.name == "assert_exists" || call.name == "assert_distinct" ||
           (call.name == "assert_single" && (!ctx.is_free() || holds_row_call(call.args[0])));
}

// A call whose statement gives another answer each time it runs, or writes:
// every overload of a name shares its volatility in the catalogue.
bool calls_volatile_fn(const parse::FunctionCall& call) {
    if (is_std_call(call) && (call.name == "notify" || call.name == "notify_raw")) return true;
    return std::ranges::any_of(stdlib::lookup(effective_namespace(call.module), call.name), [](const auto* fn) {
        return fn->volatility == stdlib::Volatility::Volatile || fn->volatility == stdlib::Volatility::Modifying;
    });
}

}  // namespace

ir::IrExpr Compiler::compile_function_call(const parse::FunctionCall& call, const ExprContext& ctx) {
    if (!output.calls_volatile) output.calls_volatile = calls_volatile_fn(call);
    // Over the rows of the query (`select any(User.age > 60)`, `not all(…)`),
    // a quantifier quantifies the answers of every row: each row's own answer
    // is taken as the form for one object gives it, then aggregated, where the
    // argument read as one value would give one row per object.
    if (is_quantifier(call) && call.kwargs.empty() && !ctx.is_free() && grouped_alias == ctx.alias) {
        if (auto grouped = try_group_aggregate(call, ctx)) return std::move(*grouped);
        ir::IrExpr each = [&] {
            // The row's own answer is no aggregate of the rows.
            Scoped own_row(grouped_alias, std::optional<std::string>());
            if (auto special = try_compile_special_call(call, ctx)) return std::move(*special);
            return compile_general_call(call, ctx);
        }();
        return aggregate_over_nothing(call.name, aggregate_call(call.name == "any" ? "bool_or" : "bool_and",
                                                                std::move(each)));
    }
    ir::IrExpr value = [&] {
        if (auto special = try_compile_special_call(call, ctx)) return std::move(*special);
        return compile_general_call(call, ctx);
    }();
    // The values of a named tuple's property gathered into an array are that
    // tuple's values, as the property read alone is, not anonymous tuples.
    if (is_std_call(call) && call.name == "array_agg" && call.args.size() == 1) {
        const auto* property = property_at_path_end(call.args.front(), ctx.subject_type);
        if (auto composite = property != nullptr ? property_composite(*property) : std::nullopt) {
            return ir::build::cast(std::move(value), composite->first + "[]", std::move(composite->second));
        }
    }
    return value;
}

[[gnu::noinline]] std::optional<ir::IrExpr> Compiler::try_compile_special_call(const parse::FunctionCall& call,
                                                                              const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const bool in_std = is_std_call(call);
    if (auto refused = set_of_other_type(call)) fail(type_err(std::move(*refused)));
    if (in_std && call.name == "notify") return compile_notify(call, ctx);
    if (in_std && call.name == "notify_raw") return compile_notify_raw(call, ctx);
    // The sequence is named by its scalar type wherever the call stands, never
    // read as a path of the object in scope.
    if (in_std && (call.name == "sequence_next" || call.name == "sequence_reset")) {
        return compile_sequence_fn(shape_scope, call);
    }
    if (in_std && is_assertion(call) && !call.args.empty() && call.args[0].is<parse::Expr::SubQuery>()) {
        return compile_assert_over_subselect(call, ctx);
    }
    if (in_std && is_set_assertion(call, ctx)) return compile_assert_over_value(call, ctx, false);
    // At statement level an expression over a type's paths is the values of
    // every object, and assert_single checks them all, not one object's.
    if (in_std && call.name == "assert_single" && ctx.is_free() && call.args.size() == 1 &&
        !call.args[0].is<parse::Expr::SubQuery>() && !is_distinct_operand(call.args[0]) &&
        find_path_root_in_expr(call.args[0])) {
        return compile_assert_over_value(call, ctx, false);
    }
    if (in_std && call.name == "contains" && call.args.size() == 2 && !ctx.is_free()) {
        if (auto exists = try_contains_over_multilink(call, ctx)) return exists;
    }
    // A comparison with rows that are arrays is quantified row by row before
    // any aggregate form reads the rows as one array.
    if (is_quantifier(call) && call.kwargs.empty()) {
        const auto* b = call.args.front().get_if<parse::Box<parse::BinOp>>();
        if (b != nullptr && (gives_array_rows((*b)->left) || gives_array_rows((*b)->right))) {
            if (auto quantified = try_quantifier_form(call, ctx)) return quantified;
        }
    }
    // The object's choice (a conditional, `??`) is made before its values are
    // quantified or aggregated.
    if (call.args.size() == 1 && call.kwargs.empty() &&
        (is_quantifier(call) || aggregate_sql_name(effective_namespace(call.module), call.name))) {
        if (auto chosen = try_aggregate_over_choice(call, ctx)) return chosen;
    }
    if (call.args.size() == 1) {
        if (auto aggregate = try_one_arg_aggregate(call, ctx)) return aggregate;
    }
    if (auto aggregate = try_aggregate_over_set_literal(call, ctx)) return aggregate;
    if (is_quantifier(call) && call.kwargs.empty()) return try_quantifier_form(call, ctx);
    // One value is a set of one element: aggregated as such, never as a plain
    // aggregate where the value is read (in VALUES PostgreSQL refuses that).
    if (in_std && call.args.size() == 1 && call.kwargs.empty() && is_one_value(call.args.front()) &&
        aggregate_sql_name("std", call.name)) {
        parse::FunctionCall over_set = call;
        over_set.args.front() = parse::Expr(parse::Expr::Set{{call.args.front()}});
        return try_aggregate_over_set_literal(over_set, ctx);
    }
    return std::nullopt;
}

ir::IrExpr Compiler::compile_assert_over_subselect(const parse::FunctionCall& call, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const parse::Stmt& statement = *call.args[0].get_if<parse::Expr::SubQuery>()->stmt;
    auto path = relative_subselect(statement, ctx);
    std::vector<ir::IrExpr> args;
    if (path) {
        args.push_back(ir::build::array_from(ir::IrArraySource::PathSelect{std::move(*path)}));
    } else {
        args.push_back(ir::build::array_from(compile_subquery_to_array_source(shape_scope, statement)));
    }
    // Objects a walk reaches are checked by their ids, as a type's objects are.
    objects_by_id(args.front());
    if (auto message = assert_message(call, ctx)) args.push_back(std::move(*message));
    ir::IrFunctionCall out;
    out.name = call.name;
    out.schema = "_zorva";
    out.args = std::move(args);
    // The one element of an empty set is none.
    out.may_give_none = call.name == "assert_single";
    return ir::IrExpr(std::move(out));
}

// The internal schema's assertions check an array: a set is passed whole (an
// absolute path reads every row of its root, as an aggregate over it does),
// the values of a walk through a multi-valued step as the array of them
// (objects by id), and one value as the array of it when it is present, whose
// element the assertion then gives back (`as_set`: the checked array itself).
ir::IrExpr Compiler::compile_assert_over_value(const parse::FunctionCall& call, const ExprContext& ctx, bool as_set) {
    const ShapeScope& shape_scope = *ctx.shape;
    const parse::Expr& arg = call.args.front();
    const auto* path = arg.get_if<parse::Path>();
    ir::IrExpr value = [&] {
        if (path != nullptr && !path->partial && find_path_root_in_expr(arg)) {
            parse::SelectStmt rows;
            rows.result = arg;
            return ir::build::array_from(
                ir::IrArraySource::PathSelect{compile_path_select_with_tail(shape_scope, rows, *path, {}, false, 0,
                                                                            {})});
        }
        if (path == nullptr && ctx.is_free() && find_path_root_in_expr(arg)) {
            // `Order.qty % 2`: the values of every object, as the select of them gives them.
            parse::SelectStmt rows;
            rows.result = arg;
            return ir::build::array_from(compile_subquery_to_array_source(shape_scope, parse::Stmt(std::move(rows))));
        }
        return compile_expr_ctx(arg, ctx);
    }();
    // The values of a walk that reaches several are checked as one set.
    walk_as_set(value);
    // The rows of a set-returning call are one set, checked whole.
    const auto rows = infer_ir_type(value);
    const bool of_rows = holds_row_call(arg) && !(rows && rows->ends_with("[]"));
    if (of_rows) value = rows_as_set(std::move(value));
    // An array value is checked as the set of its elements; so is a concatenation
    // with one, which is an array too.
    const auto is_array = [&](const ir::IrExpr& e) {
        const auto type = infer_ir_type(e);
        return yields_array(e) || is_array_expr(e) || (type && type->ends_with("[]"));
    };
    const auto* concat = value.get_if<ir::Box<ir::IrBinOp>>();
    bool set = is_array(value) || (concat != nullptr && (*concat)->op == parse::BinOpKind::Concat &&
                                   (is_array((*concat)->left) || is_array((*concat)->right)));
    if (!set && !ctx.is_free() && path != nullptr && path->partial &&
        walk_path_types(*ctx.subject_type, path->steps, 32).many) {
        if (auto* walk = value.get_if<ir::IrExpr::PathSubquery>()) {
            ir::IrPathSelect rows = std::move(*walk->path);
            if (const auto* object = rows.result.get_if<ir::IrPathResult::Object>()) {
                rows.result = ir::IrPathResult::Scalar{ir::build::col(object->alias, "id", "uuid"), std::nullopt};
            }
            value = ir::build::array_from(ir::IrArraySource::PathSelect{std::move(rows)});
            set = true;
        }
    }
    std::optional<std::string> type;
    if (const auto t = set ? std::nullopt : infer_ir_type(value)) type = std::string(*t);
    ir::IrFunctionCall check;
    check.schema = "_zorva";
    check.name = call.name;
    if (call.name == "assert_single") check.return_pg_type = set ? set_element_type(value) : type;
    check.may_give_none = call.name == "assert_single";
    if (set) {
        check.args.push_back(std::move(value));
    } else {
        ir::IrFunctionCall present;
        present.name = "array_remove";
        present.args.push_back(std::move(value));
        present.sql_template = "array_remove(ARRAY[$1], NULL)";
        check.args.push_back(ir::IrExpr(std::move(present)));
    }
    if (auto message = assert_message(call, ctx)) check.args.push_back(std::move(*message));
    // assert_single gives back the one element itself.
    if (call.name == "assert_single" || as_set) return ir::IrExpr(std::move(check));
    // A statement's own value: the checked rows are its rows, as they are
    // without the check.
    if (of_rows && ctx.is_free() && !ctx.in_shape_expr) return unnest_set(ir::IrExpr(std::move(check)));
    if (set) return ir::IrExpr(std::move(check));
    ir::IrFunctionCall element;
    element.name = call.name;
    element.args.push_back(ir::IrExpr(std::move(check)));
    element.sql_template = "($1)[1]";
    element.return_pg_type = std::move(type);
    return ir::IrExpr(std::move(element));
}

std::optional<ir::IrExpr> Compiler::assert_message(const parse::FunctionCall& call, ExprContext ctx) {
    std::optional<ir::IrExpr> message;
    for (const auto& [name, value] : call.kwargs) {
        if (name != "message") {
            fail(type_err(fmt::format("function 'std::{}' has no parameter '{}'", call.name, name)));
        }
        message = compile_expr_ctx(value, ctx);
    }
    return message;
}

// contains(.tags.name, x): some linked object has that value.
std::optional<ir::IrExpr> Compiler::try_contains_over_multilink(const parse::FunctionCall& call,
                                                                const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const auto* path = call.args[0].get_if<parse::Path>();
    if (!path || !path->partial || path->steps.size() < 2) return std::nullopt;
    const auto* first = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    if (!first || !resolve_multilink(*ctx.subject_type, first->name)) return std::nullopt;
    // Text and bytes have a contains of their own, which a function of one
    // value applies to each value: a part of some value, not one of them.
    const auto steps = std::span(path->steps);
    const auto* last = std::get_if<parse::PathStep::Name>(&steps.back().node);
    const schema::TypeDescriptor* owner = walk_path_types(*ctx.subject_type, steps.first(steps.size() - 1), 32).reached;
    const schema::PropertyDescriptor* value = owner != nullptr && last != nullptr ? resolve_property(*owner, last->name)
                                                                                    : nullptr;
    if (value != nullptr) {
        // The type names the column it was read from: keep the column alive.
        const auto column = ir::build::col("", "v", value->pg_type);
        const auto type = infer_ir_type(column);
        if (type == "text" || type == "varchar" || type == "bytea") return std::nullopt;
    }
    const parse::BinOp comparison{call.args[0], parse::BinOpKind::Eq, call.args[1]};
    return try_multilink_exists(shape_scope, comparison, *ctx.subject_type, ctx.alias);
}

namespace {

// A literal, typed or not, which is there, or a parameter, whose rows leave out
// a null (plain_values_as_rows).
bool is_written_value(const ir::IrExpr& e) {
    if (const auto* cast = e.get_if<ir::Box<ir::IrTypeCast>>()) return is_written_value((*cast)->expr);
    return e.is<ir::IrLiteral>() || e.is<ir::IrExpr::Param>();
}

}  // namespace

// sum({1, 2, 3}): the aggregate over the literal's elements as rows.
std::optional<ir::IrExpr> Compiler::try_aggregate_over_set_literal(const parse::FunctionCall& call,
                                                                   const ExprContext& ctx) {
    for (const auto& arg : call.args) {
        auto operands = set_operands(arg);
        if (!operands) continue;
        const std::string_view ns = effective_namespace(call.module);
        const auto overloads = stdlib::lookup(ns, call.name);
        if (overloads.empty()) fail(type_err(fmt::format("function '{}::{}' does not exist", ns, call.name)));
        const stdlib::FnDescriptor* chosen = overloads.front();
        for (const auto* fn : overloads) {
            if (fn->params.size() == call.args.size()) {
                chosen = fn;
                break;
            }
        }
        // An aggregate is asked whether it can be called once the elements' type has picked its
        // overload (math::mean's first overload is a template, its float64 one is avg).
        if (!chosen->is_aggregate() && !is_pg_function(*chosen)) {
            fail(type_err(
                fmt::format("function '{}::{}' cannot be called with a set literal in this context", ns, call.name)));
        }
        std::vector<ir::IrExpr> elems;
        elems.reserve(operands->size());
        for (const auto& operand : *operands) elems.push_back(set_operand_rows(operand, ctx));
        // The overload of the elements' type, with the SQL it declares.
        std::optional<std::string_view> element;
        for (const auto& e : elems) {
            if ((element = infer_ir_type(e))) break;
        }
        std::vector<const stdlib::FnDescriptor*> by_count;
        std::ranges::copy_if(overloads, std::back_inserter(by_count),
                             [&](const auto* fn) { return fn->params.size() == call.args.size(); });
        if (const auto* typed = set_overload_for(by_count, element)) chosen = typed;
        // A function of one value at statement level applies to each element:
        // the literal's rows, as its values are anywhere else there.
        const bool one_value = chosen->params.empty() || chosen->params.front().type.kind() != stdlib::ZorvaType::Kind::Set;
        if (one_value && ctx.is_free() && !ctx.in_shape_expr) return std::nullopt;
        // A parameter bound to null is no value: the set may hold none, and the
        // aggregate gives what it gives over nothing (sum 0, array_agg empty).
        const bool may_hold_none = std::ranges::any_of(elems, may_be_no_value);
        const bool holds_missing = !std::ranges::all_of(elems, is_written_value);
        if (auto rows = plain_values_as_rows(elems)) {
            elems.clear();
            elems.push_back(std::move(*rows));
        }
        if (chosen->implementation.kind == stdlib::FnImpl::Kind::Template) {
            ir::IrExpr out = aggregate_template_over_set(*chosen, std::move(elems));
            return may_hold_none ? aggregate_over_nothing(call.name, std::move(out)) : std::move(out);
        }
        if (!is_pg_function(*chosen)) {
            fail(type_err(
                fmt::format("function '{}::{}' cannot be called with a set literal in this context", ns, call.name)));
        }
        const std::string_view sql_name = aggregate_of_values(chosen->implementation.text, element);
        ir::IrExpr out = as_declared_aggregate(
            sql_name, element,
            ir::IrExpr(ir::IrExpr::AggOverSet{.fn_name = std::string(sql_name), .schema = std::nullopt, .elems = std::move(elems)}));
        // array_agg alone of the aggregates keeps the nulls of its rows: an element
        // that has no value (a property an object lacks) is no element of the set.
        if (sql_name == "array_agg" && holds_missing && element && !element->ends_with("[]")) {
            ir::IrFunctionCall kept;
            kept.name = "array_remove";
            kept.args.push_back(std::move(out));
            kept.sql_template = "array_remove($1, NULL)";
            kept.return_pg_type = fmt::format("{}[]", literal_sentinel_to_pg(*element));
            out = ir::IrExpr(std::move(kept));
        }
        return may_hold_none ? aggregate_over_nothing(call.name, std::move(out)) : std::move(out);
    }
    return std::nullopt;
}

// One operand of a set literal or union that an aggregate reads: one value,
// or the rows of a set (a sub-select, a type, a path over a type's rows, a
// walk through a multi-valued step), objects by their ids.
ir::IrExpr Compiler::set_operand_rows(const parse::Expr& operand, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const auto rows_of = [](ir::IrExpr array) {
        objects_by_id(array);
        std::optional<std::string> type = ir_value_type(array);
        if (type && type->ends_with("[]")) type->resize(type->size() - 2);
        std::vector<ir::IrExpr> args;
        args.push_back(std::move(array));
        return ir::build::call("unnest", std::move(args), std::move(type));
    };
    const auto* sub = operand.get_if<parse::Expr::SubQuery>();
    const parse::Stmt* statement = sub != nullptr ? sub->stmt.get() : nullptr;
    if (statement != nullptr && !ctx.is_free()) {
        if (auto walk = relative_subselect(*statement, ctx)) {
            return rows_of(ir::build::array_from(ir::IrArraySource::PathSelect{std::move(*walk)}));
        }
    }
    const auto* path = operand.get_if<parse::Path>();
    const bool walk_of_rows = path != nullptr && !path->partial && path->steps.size() >= 2;
    if (walk_of_rows || ((statement == nullptr || statement->is<parse::SelectStmt>()) && is_object_branch(operand))) {
        // The objects (or values) of every row the set reads.
        std::optional<parse::Stmt> rows;
        if (statement == nullptr) {
            parse::SelectStmt select;
            select.result = operand;
            statement = &rows.emplace(std::move(select));
        }
        return rows_of(ir::build::array_from(compile_subquery_to_array_source(shape_scope, *statement)));
    }
    ir::IrExpr value = compile_expr_ctx(operand, ctx);
    if (yields_array(value)) return rows_of(std::move(value));
    auto* walk = value.get_if<ir::IrExpr::PathSubquery>();
    if (walk != nullptr && walk->path->result.is<ir::IrPathResult::Object>() && path != nullptr && path->partial &&
        !ctx.is_free() && walk_path_types(*ctx.subject_type, path->steps, 32).many) {
        ir::IrPathSelect objects = std::move(*walk->path);
        return rows_of(ir::build::array_from(ir::IrArraySource::PathSelect{std::move(objects)}));
    }
    return value;
}

// Every call the forms above left: its arguments compiled, then resolved. A
// set-returning call read from an object, or given to an aggregate, is a set
// of values: one per object or per aggregate, never rows of the query around.
[[gnu::noinline]] ir::IrExpr Compiler::compile_general_call(const parse::FunctionCall& call, const ExprContext& ctx) {
    ir::IrExpr out = compile_call_args_resolved(call, ctx);
    // A set holds no empty value: the null elements of an unpacked array are none
    // of its values.
    if (auto* unpacked = is_std_call(call) && call.name == "array_unpack" ? unpacked_array(out) : nullptr) {
        std::optional<std::string> type = ir_value_type(*unpacked);
        std::vector<ir::IrExpr> array;
        array.push_back(std::move(*unpacked));
        // An element of a type of the schema may be a composite, which unnest
        // in FROM spreads over its columns, and an array built of rows (one per
        // value of a set) gives its rows only in the select list: their nulls
        // are removed in place.
        const bool schema_type = type && type->find('"') != std::string::npos;
        const bool of_rows = ir::runs_row_call(array.front());
        *unpacked = schema_type || of_rows ? ir::build::template_call("array_remove($1, NULL)", std::move(array))
                                : ir::build::select_template_call(
                                      "ARRAY(SELECT v FROM unnest($1) AS _a(v) WHERE v IS DISTINCT FROM NULL)",
                                      std::move(array));
        // The rows are of the array's element type, which the calls and
        // operators over them are chosen by.
        if (type && type->ends_with("[]") && !out.get_if<ir::IrFunctionCall>()->return_pg_type) {
            out.get_if<ir::IrFunctionCall>()->return_pg_type = type->substr(0, type->size() - 2);
        }
        unpacked->get_if<ir::IrFunctionCall>()->return_pg_type = std::move(type);
    }
    // The rows of a select's own values (a statement's result over a type's
    // rows) stay rows.
    const bool own_rows = !ctx.is_free() && grouped_alias == ctx.alias;
    if ((ctx.in_shape_expr || !ctx.is_free()) && !own_rows && calls_for_rows(call)) return rows_as_set(std::move(out));
    return out;
}

[[gnu::noinline]] ir::IrExpr Compiler::compile_call_args_resolved(const parse::FunctionCall& call,
                                                                 const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    if (auto args = compile_named_call_args(call, ctx)) {
        if (!takes_set_first(call) || args->empty() || yields_array(args->front())) {
            return resolve_fn_call(shape_scope, call.module, call.name, std::move(*args));
        }
        // The set a helper checks or numbers (`assert_single(x, message := m)`)
        // reaches it as one array, as without the named argument.
        if (holds_row_call(call.args.front())) {
            args->front() = rows_as_set(std::move(args->front()));
        } else if (!aggregate_sql_name(effective_namespace(call.module), call.name)) {
            args->front() = value_as_set(std::move(args->front()));
        }
        return resolve_fn_call(shape_scope, call.module, call.name, std::move(*args));
    }
    std::vector<ir::IrExpr> args;
    if (is_quantifier(call)) {
        // The argument's comparisons over multi-links read each element.
        Scoped any_or_all(any_or_all_depth, any_or_all_depth + 1);
        Scoped all(all_depth, all_depth + (call.name == "all" ? 1 : 0));
        args = compile_expr_list(call.args, ctx);
        // An array of truth values is quantified over its elements, as a set held
        // in an array is: bool_or has no form over an array.
        if (yields_array(args[0]) || is_array_expr(args[0])) {
            return aggregate_over_array(call.name == "any" ? "bool_or" : "bool_and", call.name, std::move(args[0]));
        }
    } else {
        const Scopes::LoopReads reads(scopes);
        args = compile_expr_list(call.args, ctx);
        // Without a subject, a value read off a loop's variable and no rows of the
        // statement's own is one value of the iteration, never the rows of a
        // level around it.
        const bool of_iteration = ctx.is_free() && !reads.through_variables().empty() &&
                                  !find_path_root_in_expr(call.args.front());
        // `count(distinct .<post[is Comment].author)`: the objects a walk reaches,
        // each once by its id, where the walk read as one value gave the server
        // several rows.
        const auto* marked = call.args.empty() ? nullptr : call.args.front().get_if<parse::Box<parse::UnaryOp>>();
        if (marked != nullptr && (*marked)->op == parse::UnaryOpKind::Distinct && takes_set_first(call) &&
            aggregate_sql_name(effective_namespace(call.module), call.name)) {
            walk_as_set(args.front());
            const auto* walked = (*marked)->operand.get_if<parse::Path>();
            auto* ids = args.front().get_if<ir::IrExpr::ArrayFromSelect>();
            auto* rows = ids != nullptr ? ids->source->get_if<ir::IrArraySource::PathSelect>() : nullptr;
            if (walked != nullptr && rows != nullptr && is_std_call(call) && call.name == "count") {
                count_link_column(*rows->path, *walked);
            }
        }
        // The values a walk reads beside the rows of a call (`sum((select User
        // filter .age > 20).age + array_unpack(a))`) are rows of their own,
        // which no aggregate takes where the walk reads them: it reads the set
        // of them, every pair's value.
        if (takes_set_first(call) && !args.empty() && aggregate_sql_name(effective_namespace(call.module), call.name) &&
            holds_row_call(call.args.front()) && values_walk(args.front()) != nullptr) {
            args.front() = rows_as_set(unnest_set(std::move(args.front())));
        }
        // A tuple with an element that is a set is the set of its tuples.
        if (takes_set_first(call) && !args.empty() && tuple_holds_set(args.front())) {
            args.front() = tuples_of_sets(std::move(args.front()));
        }
        if (takes_set_first(call) && !args.empty() && !yields_array(args.front())) {
            const bool aggregate = aggregate_sql_name(effective_namespace(call.module), call.name).has_value();
            // A tuple one of whose elements has no value is none: it is not aggregated.
            if (const auto* row = args.front().get_if<ir::IrExpr::Row>(); aggregate && row && !row->is_free_object) {
                args.front() = present_when_complete(std::move(args.front()));
            }
            const auto* inner = call.args.front().get_if<parse::FunctionCall>();
            // Rows of a set-returning call, also inside a tuple or an array
            // built of one, are read once, as they stand alone.
            if (holds_row_call(call.args.front()) || (inner != nullptr && calls_for_rows(*inner)) ||
                ir::runs_row_call(args.front())) {
                args.front() = rows_as_set(std::move(args.front()));
            } else if (aggregate && ((!ctx.is_free() && grouped_alias != ctx.alias) || of_iteration ||
                                     is_no_value(args.front()))) {
                // One value read from an object is a set of at most one element,
                // aggregated as such, never with the rows of the query around it;
                // no value is the empty set.
                return aggregate_of_one_value(shape_scope, call, std::move(args.front()));
            } else if (aggregate && !ctx.is_free()) {
                // Over the rows of the query: what it gives where there are none,
                // each value once where the argument is marked distinct
                // (`count(distinct (User.age ?? 0))`).
                ir::IrExpr over_rows = resolve_fn_call(shape_scope, call.module, call.name, std::move(args));
                // array_agg alone keeps a row's null: a row where the argument
                // has no value (`User.age + 1` of a user without an age) gives
                // no element, as it gives no row alone.
                if (auto* gather = over_rows.get_if<ir::IrFunctionCall>();
                    gather != nullptr && gather->name == "array_agg" && !gather->schema && !gather->sql_template) {
                    gather->sql_template = "array_agg($1) FILTER (WHERE $1 IS DISTINCT FROM NULL)";
                }
                if (const auto* u = call.args.front().get_if<parse::Box<parse::UnaryOp>>();
                    u != nullptr && (*u)->op == parse::UnaryOpKind::Distinct) {
                    aggregate_distinct(over_rows, call.name);
                }
                return aggregate_over_nothing(call.name, std::move(over_rows));
            } else if (!aggregate) {
                // A helper over a set (`enumerate(x)`) takes one value as the set of
                // it, which its array parameter needs, and the values of a walk
                // that reaches several (`enumerate(u.friends.name)` in a loop) as
                // their set.
                walk_as_set(args.front());
                if (!yields_array(args.front())) args.front() = value_as_set(std::move(args.front()));
            }
        }
    }
    return resolve_fn_call(shape_scope, call.module, call.name, std::move(args));
}

}  // namespace zorva::compiler
