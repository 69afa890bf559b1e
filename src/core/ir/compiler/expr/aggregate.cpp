// A call of one argument that aggregates a set: the argument's rows are
// produced by a path select, a sub-select, an unnested array, a with-binding
// or a set operation, and the aggregate is put where they are produced. Each
// form recognises one shape of the argument; the first that applies gives the
// call, and a call none of them takes goes on as an ordinary call.
#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/aggregate_sql.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/quantified_walks.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/nesting.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/ir/row_calls.hpp"
#include "core/schema/descriptors.hpp"
#include "core/stdlib/registry.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

constexpr std::uint32_t kTypeWalkDepth = 32;


// The path `e` is, when it is relative (`.a.b`) or absolute as `relative` asks; none
// for any other expression.
const parse::Path* as_path(const parse::Expr& e, bool relative) {
    const auto* path = e.get_if<parse::Path>();
    return path && path->partial == relative ? path : nullptr;
}

// The innermost expression under a chain of field accesses.
const parse::Expr& innermost_base(const parse::Expr& e) {
    const parse::Expr* at = &e;
    while (const auto* f = at->get_if<parse::Expr::FieldAccess>()) at = f->expr.get();
    return *at;
}

// The operand of `distinct`, or none.
const parse::Expr* distinct_operand(const parse::Expr& e) {
    const auto* u = e.get_if<parse::Box<parse::UnaryOp>>();
    return u != nullptr && (*u)->op == parse::UnaryOpKind::Distinct ? &(*u)->operand : nullptr;
}

// The call with its one argument replaced.
parse::Expr call_over(const parse::FunctionCall& call, parse::Expr arg) {
    parse::FunctionCall out = call;
    out.args.front() = std::move(arg);
    return parse::Expr(std::move(out));
}

// A select of a relative path, shaped or not: the walk from the current object.
bool walks_from_subject(const parse::Stmt& statement) {
    const auto* select = statement.get_if<parse::SelectStmt>();
    if (select == nullptr) return false;
    const parse::Expr* result = &select->result;
    if (const auto* shape = result->get_if<parse::Box<parse::ShapeExpr>>()) {
        if (!(*shape)->expr) return false;
        result = &*(*shape)->expr;
    }
    return as_path(*result, true) != nullptr;
}

// The walk from the current object a sub-select of it reads, without a shape;
// null for a shaped one.
const parse::Path* subselect_walk(const parse::Stmt& statement) {
    const auto* select = statement.get_if<parse::SelectStmt>();
    return select != nullptr ? as_path(select->result, true) : nullptr;
}

parse::SelectStmt select_of(parse::Expr result) {
    parse::SelectStmt out;
    out.result = std::move(result);
    return out;
}

bool takes_set_first(const stdlib::FnDescriptor* fn) {
    return fn && is_pg_function(*fn) && !fn->params.empty() &&
           fn->params.front().type.kind() == stdlib::ZorvaType::Kind::Set;
}

// Whether a compiled value reads objects rather than values, looking through
// the unnesting of an array.
bool reads_objects(const ir::IrExpr& value) {
    const ir::IrExpr* v = &value;
    if (const auto* call = v->get_if<ir::IrFunctionCall>(); call && call->name == "unnest" && call->args.size() == 1) {
        v = &call->args.front();
    }
    if (v->is<ir::IrExpr::ObjectPathSubquery>() || v->is<ir::IrExpr::ObjectPathUnion>() ||
        v->is<ir::IrExpr::ObjectSubquery>()) {
        return true;
    }
    if (const auto* walk = v->get_if<ir::IrExpr::PathSubquery>()) return walk->path->result.is<ir::IrPathResult::Object>();
    const auto* array = v->get_if<ir::IrExpr::ArrayFromSelect>();
    if (array == nullptr) return false;
    if (const auto* path = array->source->get_if<ir::IrArraySource::PathSelect>()) {
        return path->path->result.is<ir::IrPathResult::Object>();
    }
    return array->source->is<ir::IrArraySource::ObjectSelect>() || array->source->is<ir::IrArraySource::ObjectFunction>();
}

// The ids of the objects of a union of walks, in one array; none for any other
// value, and for a union with a limit of its own.
std::optional<ir::IrExpr> object_union_ids(ir::IrExpr& value) {
    auto* u = value.get_if<ir::IrExpr::ObjectPathUnion>();
    if (u == nullptr || u->limit || u->branches.empty()) return std::nullopt;
    std::optional<ir::IrExpr> ids;
    for (ir::IrPathSelect& branch : u->branches) {
        const auto* object = branch.result.get_if<ir::IrPathResult::Object>();
        if (object == nullptr) return std::nullopt;
        branch.result = ir::IrPathResult(
            ir::IrPathResult::Scalar{.value = ir::build::col(object->alias, "id", "uuid"), .tuple_shape = std::nullopt});
        ir::IrExpr these = ir::build::array_from(ir::IrArraySource::PathSelect{std::move(branch)});
        ids = ids ? ir::build::bin(std::move(*ids), parse::BinOpKind::Concat, std::move(these)) : std::move(these);
    }
    return ids;
}

// The rows of an array of the values a walk reads, each one value, to aggregate
// where the walk reads them (`sum((select Fee filter .days > 30).amount)` as
// `SELECT sum(amount) FROM Fee WHERE days > 30`), not in an array unnested
// again; none where that would aggregate other rows or in another order: the walk
// is paged or distinct, a value is a set (unnested rows) or read whole by
// ordering (a named tuple's, the least or greatest of which is found by its
// order), or the aggregate keeps the order of the rows (array_agg).
std::optional<ir::IrPathSelect> rows_to_aggregate_in_place(std::string_view name, ir::IrExpr& array) {
    if (name == "array_agg") return std::nullopt;
    auto* from = array.get_if<ir::IrExpr::ArrayFromSelect>();
    auto* walk = from != nullptr ? from->source->get_if<ir::IrArraySource::PathSelect>() : nullptr;
    if (walk == nullptr) return std::nullopt;
    ir::IrPathSelect& rows = *walk->path;
    const auto* read = rows.result.get_if<ir::IrPathResult::Scalar>();
    if (read == nullptr || read->tuple_shape || rows.limit || rows.offset || rows.distinct ||
        yields_array(read->value)) {
        return std::nullopt;
    }
    if (const auto* call = read->value.get_if<ir::IrFunctionCall>(); call != nullptr && call->name == "unnest") {
        return std::nullopt;
    }
    if (const auto type = infer_ir_type(read->value); type && type->find('"') != std::string_view::npos) {
        return std::nullopt;
    }
    rows.order_by.clear();
    return std::move(rows);
}

[[noreturn, gnu::cold, gnu::noinline]] void refuse_aggregate_of_shaped_subselect(const std::string& name) {
    fail(Compiler::type_err(fmt::format(
        "{}() over a shape of a sub-select is not supported: aggregate the sub-select or a field of it", name)));
}

}  // namespace

[[gnu::noinline]] std::optional<ir::IrExpr> Compiler::try_one_arg_aggregate(const parse::FunctionCall& call,
                                                                           const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    if (auto grouped = try_group_aggregate(call, ctx)) return grouped;
    const parse::Expr& arg = call.args.front();
    const std::string_view ns = effective_namespace(call.module);
    const auto sql_name = aggregate_sql_name(ns, call.name);
    // `count(distinct (select User.best_friend))`: the sub-select's objects,
    // each once, as `count((select distinct User.best_friend))` reads them.
    if (const auto* u = arg.get_if<parse::Box<parse::UnaryOp>>();
        sql_name && u != nullptr && (*u)->op == parse::UnaryOpKind::Distinct) {
        const parse::Stmt* statement = sub_stmt((*u)->operand);
        const auto* select = statement != nullptr ? statement->get_if<parse::SelectStmt>() : nullptr;
        if (select != nullptr && selects_objects(select->result)) {
            parse::SelectStmt each_once = *select;
            each_once.result = parse::Expr(parse::UnaryOp{parse::UnaryOpKind::Distinct, select->result});
            const parse::Expr over = call_over(
                call, parse::Expr(parse::Expr::SubQuery{parse::Box<parse::Stmt>(parse::Stmt(std::move(each_once)))}));
            return try_free_aggregate(shape_scope, *over.get_if<parse::FunctionCall>());
        }
    }
    // A function of the internal schema that gives rows for a set (enumerate) is
    // called once, with the set's values as one array, never once per value.
    if (const stdlib::FnDescriptor* fn = one_param_overload(ns, call.name);
        fn != nullptr && fn->implementation.kind == stdlib::FnImpl::Kind::Helper && !call.name.starts_with("assert") &&
        fn->return_type.kind() == stdlib::ZorvaType::Kind::Set && !fn->params.empty() &&
        fn->params.front().type.kind() == stdlib::ZorvaType::Kind::Set) {
        // At statement level a path through a type's rows is the values of every object.
        const auto root = ctx.is_free() && as_path(arg, false) != nullptr ? find_path_root_in_expr(arg) : std::nullopt;
        if (!root) return std::nullopt;
        const parse::SelectStmt select = select_of(arg);
        std::vector<ir::IrExpr> args;
        args.push_back(ir::build::array_from(ir::IrArraySource::PathSelect{
            compile_expr_as_path_select(shape_scope, select, select.result, *root, false)}));
        return resolve_fn_call(shape_scope, call.module, call.name, std::move(args));
    }

    if (call.kwargs.empty()) {
        if (auto walk = compile_shape_field_select(arg, ctx)) return aggregate_over_shape_field(shape_scope, call,
                                                                                                std::move(*walk));
    }
    // `count(assert_distinct(.tags))`: the aggregate over the checked values.
    if (const auto* checked = arg.get_if<parse::FunctionCall>(); sql_name && checked && is_std_call(*checked) &&
                                                                   checked->args.size() == 1 &&
                                                                   (checked->name == "assert_exists" ||
                                                                    checked->name == "assert_distinct")) {
        ir::IrExpr values = checked->args[0].is<parse::Expr::SubQuery>() ? compile_assert_over_subselect(*checked, ctx)
                                                                          : compile_assert_over_value(*checked, ctx, true);
        // Objects are aggregated by their ids, which unnest as one column.
        if (auto* check = values.get_if<ir::IrFunctionCall>(); check != nullptr && !check->args.empty()) {
            objects_by_id(check->args.front());
        }
        return aggregate_over_array(*sql_name, call.name, std::move(values));
    }
    // count(detached Tag): the argument's rows read apart from the current
    // object, as without a subject.
    if (const auto* detached = arg.get_if<parse::Expr::Detached>(); detached && sql_name) {
        const parse::Expr apart = call_over(call, *detached->expr);
        return try_one_arg_aggregate(*apart.get_if<parse::FunctionCall>(), ExprContext::free(shape_scope));
    }

    // A computed global whose query yields several rows is the set of them.
    if (arg.is<parse::Expr::Global>() && sql_name) {
        ir::IrExpr value = compile_expr_ctx(arg, ctx);
        if (yields_array(value)) return aggregate_over_array(*sql_name, call.name, std::move(value));
    }
    if (arg.is<parse::Expr::Except>() || arg.is<parse::Expr::Intersect>()) {
        if (auto aggregate = try_aggregate_over_set_op(call, ctx)) return aggregate;
    }
    if (const auto* unpack = arg.get_if<parse::FunctionCall>(); unpack && sql_name && is_std_call(*unpack) &&
                                                                 unpack->name == "array_unpack" &&
                                                                 unpack->args.size() == 1 && unpack->kwargs.empty()) {
        ir::IrExpr array = compile_expr_ctx(unpack->args.front(), ctx);
        // An array built of rows (one per value of a set) is read as the rows
        // the unpacking gives, below.
        if (!yields_array(array) && !ir::runs_row_call(array)) {
            return aggregate_over_array(*sql_name, call.name, std::move(array));
        }
    }
    // count(distinct array_unpack(a)): the aggregate over the array's distinct
    // values, where the distinct values of a set-returning call inside the
    // aggregate are no SQL the server takes.
    if (const auto* u = arg.get_if<parse::Box<parse::UnaryOp>>();
        sql_name && u && (*u)->op == parse::UnaryOpKind::Distinct) {
        const auto* unpack = (*u)->operand.get_if<parse::FunctionCall>();
        if (unpack && is_std_call(*unpack) && unpack->name == "array_unpack" && unpack->args.size() == 1 &&
            unpack->kwargs.empty()) {
            ir::IrExpr array = compile_expr_ctx(unpack->args.front(), ctx);
            if (!yields_array(array)) {
                std::optional<std::string> type = ir_value_type(array);
                std::vector<ir::IrExpr> args;
                args.push_back(std::move(array));
                ir::IrExpr values = ir::build::select_template_call(
                    "ARRAY(SELECT DISTINCT v FROM unnest($1) AS _d(v) WHERE v IS NOT NULL)", std::move(args));
                values.get_if<ir::IrFunctionCall>()->return_pg_type = std::move(type);
                return aggregate_over_array(*sql_name, call.name, std::move(values));
            }
        }
        // count(distinct len(array_unpack(a))): a one-value function over rows
        // gives rows too, whose distinct values are aggregated the same way
        // (beside a type's path, the pairs are read where its rows are, below).
        if (holds_row_call((*u)->operand) && !find_path_root_in_expr((*u)->operand)) {
            ir::IrExpr rows = compile_expr_ctx((*u)->operand, ctx);
            if (!yields_array(rows)) rows = rows_as_set(std::move(rows));
            const auto element = set_element_type(rows);
            if (yields_array(rows) && element && !element->ends_with("[]") && element->find('"') == std::string::npos) {
                std::optional<std::string> type = ir_value_type(rows);
                std::vector<ir::IrExpr> args;
                args.push_back(std::move(rows));
                ir::IrExpr values = ir::build::select_template_call(
                    "ARRAY(SELECT DISTINCT v FROM unnest($1) AS _d(v) WHERE v IS NOT NULL)", std::move(args));
                values.get_if<ir::IrFunctionCall>()->return_pg_type = std::move(type);
                return aggregate_over_array(*sql_name, call.name, std::move(values));
            }
        }
    }
    // A shape over a sub-select is an array of its rows: counted, its rows are
    // the sub-select's; any other aggregate of it would see one array.
    if (const auto* shape = arg.get_if<parse::Box<parse::ShapeExpr>>();
        sql_name && shape && (*shape)->expr && (*shape)->expr->is<parse::Expr::SubQuery>()) {
        if (call.name != "count" || !call.kwargs.empty()) refuse_aggregate_of_shaped_subselect(call.name);
        parse::FunctionCall bare{.module = call.module, .name = call.name, .args = {}, .kwargs = {}};
        bare.args.push_back(*(*shape)->expr);
        return try_one_arg_aggregate(bare, ctx);
    }
    // `count(distinct (select Post …).author)`: the same set, each value once.
    const parse::Expr* each_once = distinct_operand(arg);
    if (const parse::Expr& walked = each_once != nullptr ? *each_once : arg;
        sql_name && walked.is<parse::Expr::FieldAccess>() && innermost_base(walked).is<parse::Expr::SubQuery>()) {
        ir::IrExpr value = compile_expr_ctx(walked, ctx);
        // The objects a walk off a sub-select reaches are a set, one or several
        // as the rows go: aggregated by their ids, never as one scalar sub-select,
        // which fails on a second row (and, in a shape, joins the outer rows to
        // the aggregate).
        if (auto* walk = value.get_if<ir::IrExpr::PathSubquery>();
            walk != nullptr && walk->path->result.is<ir::IrPathResult::Object>()) {
            value = ir::build::array_from(ir::IrArraySource::PathSelect{std::move(walk->path)});
            objects_by_id(value);
        }
        // So are the values of a sub-select that pins one row (`min((select Tag
        // filter .name = 'red').name)`): aggregated where its rows are read, the
        // aggregate stands in no query of its own, which a tuple's presence
        // test in WHERE or a shape's outer rows would be.
        if (auto* walk = value.get_if<ir::IrExpr::PathSubquery>()) {
            const auto* read = walk->path->result.get_if<ir::IrPathResult::Scalar>();
            const auto type = read != nullptr ? infer_ir_type(read->value) : std::nullopt;
            if (read != nullptr && !read->tuple_shape && !yields_array(read->value) && type &&
                !type->ends_with("[]")) {
                value = ir::build::array_from(ir::IrArraySource::PathSelect{std::move(walk->path)});
            }
        }
        if (value.is<ir::IrExpr::ArrayFromSelect>()) {
            if (each_once == nullptr) {
                if (auto rows = rows_to_aggregate_in_place(call.name, value)) {
                    ir::IrExpr aggregate = aggregate_of_path_rows(shape_scope, call, *rows, false);
                    rows->result = ir::IrPathResult(
                        ir::IrPathResult::Scalar{.value = std::move(aggregate), .tuple_shape = std::nullopt});
                    return ir::build::path_subquery(std::move(*rows));
                }
            }
            if (each_once != nullptr) value = distinct_set(std::move(value));
            return aggregate_over_array(*sql_name, call.name, std::move(value));
        }
        return aggregate_call(*sql_name, std::move(value));
    }
    // `sum(A ?? B)`, `count(A if C else B)` over sets of values: the chosen set.
    if (sql_name && ctx.is_free() && is_value_set_conditional(arg)) {
        return aggregate_over_array(*sql_name, call.name, compile_value_set(shape_scope, arg));
    }
    // `count(.friends ?? .best_friend)`, `count((.a union .b) { x })`: the
    // objects of the branches, counted by their ids.
    if (const auto* shape = arg.get_if<parse::Box<parse::ShapeExpr>>();
        sql_name && call.name == "count" && call.kwargs.empty() && shape && (*shape)->expr &&
        ((*shape)->expr->is<parse::Box<parse::BinOp>>() || (*shape)->expr->is<parse::Expr::Union>())) {
        ir::IrExpr value = compile_expr_ctx(arg, ctx);
        if (auto ids = object_union_ids(value)) return aggregate_over_array(*sql_name, call.name, std::move(*ids));
        return resolve_fn_call(shape_scope, call.module, call.name, {std::move(value)});
    }
    // `count(distinct (.friends union .best_friend))`: the objects of the
    // branches, each counted once by its id.
    if (const auto* u = arg.get_if<parse::Box<parse::UnaryOp>>();
        sql_name && call.name == "count" && call.kwargs.empty() && !ctx.is_free() && u != nullptr &&
        (*u)->op == parse::UnaryOpKind::Distinct) {
        const parse::Expr* operand = &(*u)->operand;
        if (const auto* shape = operand->get_if<parse::Box<parse::ShapeExpr>>(); shape && (*shape)->expr) {
            operand = &*(*shape)->expr;
        }
        if (union_of_relative_paths(*operand)) {
            ir::IrExpr value = compile_expr_ctx(parse::Expr(parse::ShapeExpr{.expr = *operand, .elements = {},
                                                                             .marker_offset = std::nullopt}),
                                                ctx);
            if (auto ids = object_union_ids(value)) {
                std::vector<ir::IrExpr> args;
                args.push_back(std::move(*ids));
                return ir::build::cast(
                    ir::build::select_template_call(R"((SELECT count(DISTINCT "_s"."v") FROM unnest($1) AS "_s"("v")))",
                                                    std::move(args)),
                    "int8");
            }
        }
    }
    // `count(.best_friend if .active else .friends)`: the chosen branch's
    // objects, counted by their ids.
    if (const auto* ie = arg.get_if<parse::Box<parse::IfElse>>();
        sql_name && call.name == "count" && call.kwargs.empty() && ie != nullptr) {
        if (auto objects = try_conditional_objects(**ie, {}, ctx)) {
            if (auto ids = object_union_ids(*objects)) return aggregate_over_array(*sql_name, call.name, std::move(*ids));
        }
    }
    if (const auto* b = arg.get_if<parse::Box<parse::BinOp>>(); b && (*b)->op == parse::BinOpKind::Coalesce) {
        ir::IrExpr value = compile_expr_ctx(arg, ctx);
        if (sql_name && yields_array(value)) return aggregate_over_array(*sql_name, call.name, std::move(value));
        if (auto ids = sql_name && call.name == "count" ? object_union_ids(value) : std::nullopt) {
            return aggregate_over_array(*sql_name, call.name, std::move(*ids));
        }
        // One value read from the current object (`sum(.age ?? 0)` in a shape or
        // a filter) is a set of at most one element, not the rows of the query.
        if (sql_name && !ctx.is_free() && grouped_alias != ctx.alias) {
            return aggregate_of_one_value(shape_scope, call, std::move(value));
        }
        std::vector<ir::IrExpr> args;
        args.push_back(std::move(value));
        return resolve_fn_call(shape_scope, call.module, call.name, std::move(args));
    }
    if (const auto* path = as_path(arg, false); path && path->steps.size() == 1) {
        const auto* name = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
        if (const ir::RowKind* type = name ? cte_binding_type(name->name) : nullptr) {
            const stdlib::FnDescriptor* fn = one_param_overload(ns, call.name);
            if (takes_set_first(fn)) {
                const bool objects = type->rows_by_id();
                return as_declared_aggregate(
                    fn->implementation.text, objects ? std::nullopt : std::optional<std::string_view>(type->pg_type()),
                    ir::IrExpr(ir::IrExpr::AggOverCte{.fn_name = std::string(fn->implementation.text),
                                                      .cte = cte_sql_name(name->name),
                                                      .column = objects ? std::nullopt
                                                                        : std::optional<std::string>("v")}));
            }
        }
    }
    if (ctx.is_free()) return try_free_aggregate(shape_scope, call);
    return try_bound_aggregate(call, ctx);
}

// `sum((Order { t := .qty * .price }).t)`: the element's value on each row of
// the walk, aggregated over all of them.
ir::IrExpr Compiler::aggregate_over_shape_field(const ShapeScope& shape_scope, const parse::FunctionCall& call,
                                                ir::IrPathSelect walk) {
    auto& read = std::get<ir::IrPathResult::Scalar>(walk.result.node);
    if (reads_objects(read.value)) fail(type_err("a shape's pointer read off a walk is a value"));
    const auto sql_name = aggregate_sql_name(effective_namespace(call.module), call.name);
    if (!sql_name) {
        fail(type_err(fmt::format("'{}' over a shape's pointer read off a walk needs an aggregate", call.name)));
    }
    read.tuple_shape.reset();
    // An array-valued element is unnested: one row per element.
    const auto* unnest = read.value.get_if<ir::IrFunctionCall>();
    if (unnest != nullptr && unnest->name == "unnest" && !unnest->sql_template) {
        return aggregate_over_nothing(
            call.name,
            aggregate_over_rows(*sql_name, ir::build::array_from(ir::IrArraySource::PathSelect{std::move(walk)})));
    }
    // The aggregate must take values of the element's type, as over any set.
    if (const auto type = infer_ir_type(read.value); type && call.name != "any" && call.name != "all") {
        std::vector<ir::IrExpr> typed;
        typed.push_back(ir::build::col("", "v", std::string(*type)));
        resolve_fn_call(shape_scope, call.module, call.name, std::move(typed));
    }
    read.value = aggregate_call(*sql_name, std::move(read.value));
    return aggregate_over_nothing(call.name, ir::IrExpr::PathSubquery{std::move(walk)});
}

std::optional<ir::IrExpr> Compiler::try_aggregate_over_set_op(const parse::FunctionCall& call, const ExprContext& ctx) {
    const auto overloads = stdlib::lookup(effective_namespace(call.module), call.name);
    const auto one = std::ranges::find_if(overloads, [](const auto* fn) { return fn->params.size() == 1; });
    if (one == overloads.end() || !is_pg_function(**one)) return std::nullopt;
    ir::IrExpr value = compile_expr_ctx(call.args.front(), ctx);
    auto* set_op = value.get_if<ir::IrExpr::SetOp>();
    if (!set_op) return std::nullopt;
    set_op->mode = ir::SetOpMode(ir::SetOpMode::Aggregate{std::string((*one)->implementation.text)});
    return value;
}

// The argument read from the current object: a sub-select, a path through a
// root, a walk from the subject, the subject's multi-link.
std::optional<ir::IrExpr> Compiler::try_bound_aggregate(const parse::FunctionCall& call, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const parse::Expr& arg = call.args.front();
    const std::string_view ns = effective_namespace(call.module);
    const schema::TypeDescriptor& subject = *ctx.subject_type;

    // A condition over the object's walks (`count(.friends.age > 5)`,
    // `count(.friends.age > .age)`): its answer per combination of their
    // elements, as any() and all() read them, one answer per value or pair
    // (standing alone it is one existence test). An operator's operands keep
    // their own rule: every combination of the sets.
    if (aggregate_sql_name(ns, call.name) && call.kwargs.empty() && call.name != "any" && call.name != "all" &&
        is_truth_test(arg)) {
        const auto aliases_before = alias_counter;
        if (auto combinations = walk_combinations(arg, ctx, 1, false); combinations && !combinations->reads_objects) {
            return aggregate_of_set(shape_scope, call, combination_values(std::move(*combinations)));
        }
        alias_counter = aliases_before;
    }
    if (const parse::Stmt* statement = sub_stmt(arg)) {
        const auto sql_name = aggregate_sql_name(ns, call.name);
        if (!sql_name) return std::nullopt;
        if (call.name != "array_agg") {
            if (auto rows = aggregate_over_subselect(call.name, *sql_name, *statement, ctx)) return rows;
        } else if (walks_from_subject(*statement)) {
            // The objects it reaches are gathered by their ids where the walk
            // reads them, as array_agg of the walk itself gathers them: as one
            // value, the sub-select gave the server more rows than one.
            const parse::Path* walk = subselect_walk(*statement);
            if (walk == nullptr || !relative_paths_read_objects(subject, {walk})) return std::nullopt;
            return aggregate_over_subselect(call.name, *sql_name, *statement, ctx);
        }
        // A sub-select that does not walk from the current object has the same
        // rows for every object: aggregated as it is without a subject.
        return try_free_aggregate(shape_scope, call);
    }
    if (const auto* path = as_path(arg, false); path && path->steps.size() >= 2) {
        // A path from the row a statement ranges over reads that row.
        const auto* root = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
        const auto row = root == nullptr ? anchors.rend() : std::ranges::find_if(anchors.rbegin(), anchors.rend(), [&](const SelectAnchor& a) {
            return a.ranging && a.answers_to(root->name);
        });
        if (row != anchors.rend()) {
            parse::FunctionCall from_row = call;
            parse::Path rest;
            rest.partial = true;
            rest.steps.assign(path->steps.begin() + 1, path->steps.end());
            from_row.args.front() = parse::Expr(std::move(rest));
            const std::string alias = row->alias;
            return compile_function_call(from_row,
                                         ExprContext::bound(resolve_type(row->qualified_name), alias, shape_scope));
        }
        return aggregate_through_root(shape_scope, call);
    }
    const parse::Path* path = as_path(arg, true);
    if (!path || path->steps.empty()) return std::nullopt;
    const auto* first = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
    const bool one_name = path->steps.size() == 1 && first;
    const bool walks = (path->steps.size() >= 2 && walk_path_types(subject, path->steps, kTypeWalkDepth).many) ||
                       std::holds_alternative<parse::PathStep::Backlink>(path->steps.front().node) ||
                       (one_name && !resolve_multilink(subject, first->name) &&
                        walk_path_types(subject, path->steps, kTypeWalkDepth).many);
    if (walks) return aggregate_over_walk(call, *path, ctx);
    if (one_name && resolve_multilink(subject, first->name)) {
        const stdlib::FnDescriptor* fn = one_param_overload(ns, call.name);
        if (!fn || !is_pg_function(*fn)) return std::nullopt;
        // The link's rows carry no value to collect: its objects are gathered
        // by their ids where the walk reads them, as over any path to objects.
        if (fn->implementation.text == "array_agg") return aggregate_over_walk(call, *path, ctx);
        return ir::IrExpr(ir::IrExpr::AggOverQuery{.fn_name = std::string(fn->implementation.text),
                                                   .inner = multilink_correlation_select(first->name, subject, ctx.alias)});
    }
    // A single value is a set of at most one element: aggregated where the
    // walk reads it, never as a plain aggregate in the query of the current row.
    const bool names_only = std::ranges::all_of(
        path->steps, [](const parse::PathStep& s) { return std::holds_alternative<parse::PathStep::Name>(s.node); });
    if (names_only && aggregate_sql_name(ns, call.name) && call.name != "any" && call.name != "all" &&
        grouped_alias != ctx.alias) {
        return aggregate_over_walk(call, *path, ctx);
    }
    return std::nullopt;
}

// count((select .friends)): the aggregate over the array of the walk.
[[gnu::noinline]] std::optional<ir::IrExpr> Compiler::aggregate_over_subselect(std::string_view name,
                                                                             std::string_view sql_name,
                                                                             const parse::Stmt& statement,
                                                                             const ExprContext& ctx) {
    // The aggregate's own forms around the sub-select (its combinations, its
    // bound and free readings) take as much stack as the path select under
    // them: a nesting of these weighs twice a path select's.
    NestingGuard level(nesting_depth, kPathSelectLevels);
    // Held off the stack, and built in place: this frame is one of every
    // level of nesting.
    const std::unique_ptr<std::optional<ir::IrPathSelect>> path(
        new std::optional<ir::IrPathSelect>(relative_subselect(statement, ctx)));
    if (!*path) return std::nullopt;
    return aggregate_over_path_rows(name, sql_name, std::move(**path));
}

// The aggregate over the values of a path select, or the ids of its objects.
[[gnu::noinline]] ir::IrExpr Compiler::aggregate_over_path_rows(std::string_view name, std::string_view sql_name,
                                                               ir::IrPathSelect&& path) {
    if (const auto* object = path.result.get_if<ir::IrPathResult::Object>()) {
        path.result = ir::IrPathResult(
            ir::IrPathResult::Scalar{.value = ir::build::col(object->alias, "id", "uuid"), .tuple_shape = std::nullopt});
    }
    ir::IrExpr rows = ir::build::array_from(ir::IrArraySource::PathSelect{std::move(path)});
    return aggregate_over_nothing(name, aggregate_over_rows(sql_name, std::move(rows)));
}

// sum(.friends.age): the aggregate inside a path select from the current row.
[[gnu::noinline]] ir::IrExpr Compiler::aggregate_over_walk(const parse::FunctionCall& call, const parse::Path& path,
                                                          const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    RowWalk from_row = walk_from_row(shape_scope, *ctx.subject_type, ctx.alias, path.steps);
    const std::string root = std::get<parse::PathStep::Name>(from_row.path.steps.front().node).name;
    // Held off the stack: this frame is one of every level of nesting.
    const auto select = std::make_unique<parse::SelectStmt>(select_of(call_over(call, std::move(from_row.path))));
    ir::IrPathSelect walk = compile_expr_as_path_select(shape_scope, *select, select->result, root, false);
    tie_walk(walk, ctx.alias, from_row);
    // A function of one value applies to each value the walk reads: one result
    // per value, not one of them.
    const std::string_view ns = effective_namespace(call.module);
    if (!aggregate_sql_name(ns, call.name) && !takes_set_first(one_param_overload(ns, call.name))) {
        return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(walk)});
    }
    return aggregate_over_nothing(call.name, ir::build::path_subquery(std::move(walk)));
}

// sum(Order.total): the aggregate inside a path select over the root's rows.
std::optional<ir::IrExpr> Compiler::aggregate_through_root(const ShapeScope& shape_scope,
                                                           const parse::FunctionCall& call) {
    auto root = find_path_root_in_expr(call.args.front());
    const std::string_view ns = effective_namespace(call.module);
    const stdlib::FnDescriptor* fn = one_param_overload(ns, call.name);
    const bool takes_set = fn != nullptr && !fn->params.empty() && fn->params.front().type.kind() == stdlib::ZorvaType::Kind::Set;
    const bool aggregates = aggregate_sql_name(ns, call.name) || takes_set;
    // count(u.friends) in a loop over objects: the walk from the loop's object; count(__new__.tags)
    // in a trigger or a rewrite: the walk from the written row, not one value of it (a function of
    // one value over the row's own values stays one value).
    if (const auto* path = as_path(call.args.front(), false); !root && path && path->steps.size() >= 2) {
        const auto* first = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
        if (first != nullptr &&
            (loop_object_type(first->name) || (aggregates && scopes.find_as<Binding::RowVar>(first->name)))) {
            root = first->name;
        }
    }
    if (!root) return std::nullopt;
    const parse::SelectStmt select = select_of(parse::Expr(call));
    if (auto aggregate = aggregate_over_root_values(shape_scope, select, select.result, *root)) return aggregate;
    ir::IrPathSelect rows = compile_expr_as_path_select(shape_scope, select, select.result, *root, false);
    // A function of one value applies to each value of the root's rows.
    if (!aggregates) {
        return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(rows)});
    }
    return aggregate_over_nothing(call.name, ir::build::path_subquery(std::move(rows)));
}

// The argument read without a subject: a path through a root, the rows of a
// data-modifying statement, the rows of a type or of a sub-select.
std::optional<ir::IrExpr> Compiler::try_free_aggregate(const ShapeScope& shape_scope, const parse::FunctionCall& call) {
    const parse::Expr& arg = call.args.front();
    // `count(distinct late.member)` reads the walk's values each once where they are read.
    const parse::Expr* each_once = distinct_operand(arg);
    if (const auto* path = as_path(each_once != nullptr ? *each_once : arg, false); path && path->steps.size() >= 2) {
        if (auto aggregate = aggregate_through_root(shape_scope, call)) return aggregate;
    }
    // An expression over a type's paths inside a larger one (`not any(User.age >
    // 60)`, `count(User.age > 60) + 1`, `count(distinct (User.age + 1)) + 1`):
    // one value, the aggregate of what the expression gives over every object,
    // as where it stands alone.
    const parse::Expr& operand = each_once != nullptr ? *each_once : arg;
    const bool operator_over_paths =
        operand.is<parse::Box<parse::BinOp>>() ||
        (operand.is<parse::Box<parse::UnaryOp>>() && distinct_operand(operand) == nullptr);
    if (operator_over_paths && aggregate_sql_name(effective_namespace(call.module), call.name) &&
        find_path_root_in_expr(operand)) {
        if (auto aggregate = aggregate_through_root(shape_scope, call)) return aggregate;
    }
    const parse::Stmt* statement = sub_stmt(arg);
    const std::string_view ns = effective_namespace(call.module);
    const stdlib::FnDescriptor* fn = one_param_overload(ns, call.name);
    if (statement && fn && is_pg_function(*fn) &&
        (statement->is<parse::InsertStmt>() || statement->is<parse::UpdateStmt>() ||
         statement->is<parse::DeleteStmt>())) {
        // One row per object the statement wrote, read from its CTE.
        auto [cte, type_name] = hoist_dml_as_cte(shape_scope, *statement);
        const schema::TypeDescriptor& type = resolve_type(type_name);
        ir::IrSource source{.row_kind = ir::RowKind::objects_of(schema::qualified_name(type)), .from = cte_rows(cte),
                            .alias = fresh_alias(), .poly = std::nullopt};
        ir::IrSelect written = ir::IrSelect::schema_bound(std::move(source), pk_returning(type.properties), std::nullopt);
        // The objects as an array of their records, as for a select's objects.
        if (fn->implementation.text == "array_agg") {
            return ir::build::array_from(ir::IrArraySource::ObjectSelect{std::move(written)});
        }
        return ir::IrExpr(
            ir::IrExpr::AggOverQuery{.fn_name = std::string(fn->implementation.text), .inner = std::move(written)});
    }

    std::optional<parse::SelectStmt> rows;
    if (statement) {
        if (const auto* select = statement->get_if<parse::SelectStmt>()) rows = *select;
    } else if (names_schema_type(arg)) {
        rows = select_of(arg);
    }
    if (!rows) return std::nullopt;
    const parse::Expr* value = &rows->result;
    bool distinct = false;
    if (const auto* u = value->get_if<parse::Box<parse::UnaryOp>>(); u && (*u)->op == parse::UnaryOpKind::Distinct) {
        value = &(*u)->operand;
        distinct = true;
    }
    // The objects of a type are each one already.
    if (distinct && names_schema_type(*value)) {
        parse::Expr objects = *value;
        rows->result = std::move(objects);
        value = &rows->result;
    }
    if (const auto* path = as_path(*value, false); path && path->steps.size() >= 2) {
        const auto* root = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
        const schema::TypeDescriptor* type =
            root ? unless_failed([&] { return &resolve_path_root(root->name); }).value_or(nullptr) : nullptr;
        // The objects a walk reaches are aggregated by their ids where the walk
        // reads them (`count((select User.best_friend))`), not the rows of its
        // root; array_agg gathers their records below.
        if (type && (call.name != "array_agg" ||
                     !walk_path_types(*type, std::span(path->steps).subspan(1), kTypeWalkDepth).reached)) {
            parse::Expr inner = *value;
            if (distinct) inner = parse::Expr(parse::UnaryOp{parse::UnaryOpKind::Distinct, std::move(inner)});
            parse::SelectStmt select = *rows;
            select.result = call_over(call, std::move(inner));
            return ir::build::path_subquery(compile_expr_as_path_select(shape_scope, select, select.result, root->name,
                                                                        false));
        }
        // array_agg((select User.best_friend)): the records of the objects the walk
        // reaches, as the statement reads them, not those of its root's rows.
        if (type && fn && is_pg_function(*fn)) {
            return ir::build::array_from(ir::IrArraySource::PathSelect{
                compile_path_select_with_tail(shape_scope, *rows, *path, {}, distinct, 0, {})});
        }
    }
    // An expression over a type's paths (`count((select Order.qty * 10))`):
    // its value for each object, aggregated as one set (each value once, for
    // `select distinct`).
    if (const auto sql_name = aggregate_sql_name(ns, call.name);
        statement != nullptr && sql_name && !value->is<parse::Path>() &&
        !value->is<parse::Box<parse::ShapeExpr>>() && !value->is<parse::FunctionCall>() &&
        find_path_root_in_expr(*value)) {
        ir::IrExpr values = compile_subquery_expr(*statement, {}, ExprContext::free(shape_scope), {});
        if (yields_array(values)) return aggregate_over_array(*sql_name, call.name, std::move(values));
    }
    // `count((select v filter v > 1))` over a with-binding of values: the values
    // the sub-select gives.
    if (const auto sql_name = aggregate_sql_name(ns, call.name);
        statement != nullptr && sql_name && value_binding_name(*value) != nullptr) {
        ir::IrExpr values = compile_subquery_expr(*statement, {}, ExprContext::free(shape_scope), {});
        if (!yields_array(values)) values = value_as_set(std::move(values));
        return aggregate_over_array(*sql_name, call.name, std::move(values));
    }
    if (!fn || !is_pg_function(*fn)) return std::nullopt;
    const parse::Expr result = rows->result;
    // compile_select gives a select over `detached` its own mark.
    ir::IrSelect compiled = compile_select(shape_scope, *rows, result, false);
    if (fn->implementation.text == "array_agg" && compiled.rows.size() == 1 &&
        compiled.rows.front().is<ir::IrRowSource::Bound>()) {
        return ir::build::array_from(ir::IrArraySource::ObjectSelect{std::move(compiled)});
    }
    return ir::IrExpr(
        ir::IrExpr::AggOverQuery{.fn_name = std::string(fn->implementation.text), .inner = std::move(compiled)});
}

// A type's objects, or those an absolute path from a type's rows reaches.
bool Compiler::selects_objects(const parse::Expr& expr) {
    if (names_schema_type(expr)) return true;
    const parse::Path* path = as_path(expr, false);
    const auto* root = path != nullptr && path->steps.size() >= 2
                           ? std::get_if<parse::PathStep::Name>(&path->steps.front().node)
                           : nullptr;
    const schema::TypeDescriptor* type =
        root ? unless_failed([&] { return &resolve_path_root(root->name); }).value_or(nullptr) : nullptr;
    return type != nullptr && walk_path_types(*type, std::span(path->steps).subspan(1), kTypeWalkDepth).reached;
}

// An absolute path whose names, joined by "::", name a type of the schema.
bool Compiler::names_schema_type(const parse::Expr& expr) const {
    const auto* path = as_path(expr, false);
    if (!path || path->steps.empty()) return false;
    std::string name;
    for (const auto& step : path->steps) {
        const auto* n = std::get_if<parse::PathStep::Name>(&step.node);
        if (!n) return false;
        name = name.empty() ? n->name : schema::qualified_name(name, n->name);
    }
    for (const auto& t : schema.types) {
        if (t.name == name || schema::qualified_name(t) == name) return true;
    }
    return false;
}

}  // namespace zorva::compiler
