// An expression with an absolute path inside: its values for each object of
// the first type whose path it reads one by one (each combination of objects,
// when it reads several types so), all of them the statement's rows. A type
// whose paths are only sets it tests against (`in`, `exists`) is read whole.
#include <algorithm>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/ir/present_collection.hpp"

namespace zorva::compiler {
namespace {

// `f(Type.path)`: read through the path's own values, as an aggregate is.
bool over_one_path(const parse::Expr& e) {
    const auto* call = e.get_if<parse::FunctionCall>();
    return call != nullptr && aggregated_path(*call).first != nullptr;
}

// A call that may have no value for the values it aggregates, under the casts
// that give it its declared type.
bool gives_none(const ir::IrExpr& value) {
    const ir::IrExpr* at = &value;
    while (const auto* cast = at->get_if<ir::Box<ir::IrTypeCast>>()) at = &(*cast)->expr;
    const auto* call = at->get_if<ir::IrFunctionCall>();
    return call != nullptr && call->may_give_none;
}

}  // namespace

ir::IrStmt Compiler::compile_expression_over_path_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                         const parse::Expr& result,
                                                         bool distinct) {
    auto root = find_path_root_in_expr(result);
    const RootReads reads = root_reads(result);
    // The roots read one by one: by the expression, or by a filter or an
    // ordering, which range over their objects. A root read only whole (beside
    // `??`, after `in`) is every row's values, each value a row of the
    // statement and what is built on it answering for each.
    std::vector<std::string> ranging = reads.each;
    for (auto& clause : clause_roots(select)) {
        if (std::ranges::find(reads.whole, clause) != reads.whole.end()) ranging.push_back(std::move(clause));
    }
    if (ranging.empty() && !reads.whole.empty()) {
        return compile_free_select(shape_scope, select, whole_sets_as_subselects(result, {}), distinct, true);
    }
    // A conditional chosen per object of a root its clauses range over reads
    // no root one by one itself.
    if (!root) root = ranging.front();
    if (auto aggregate = aggregate_over_root_values(shape_scope, select, result, *root)) {
        ir::IrSelect out;
        out.rows.emplace_back(ir::IrFreeExpr(ir::IrFreeExpr::Scalar{std::move(*aggregate)}));
        out.distinct = distinct;
        return out;
    }
    if (!ranging.empty()) root = ranging.front();
    // `??` beside a ranging root's path reads the object's own value.
    const parse::Expr over = whole_sets_as_subselects(result, ranging);
    ir::IrPathSelect rows = compile_expr_as_path_select(shape_scope, select, over, *root, distinct);
    // An object for which the expression has no value gives no row, not a
    // null: a value missing under an operator, a cast or a call leaves none,
    // and `Comment.parent is Comment` asks of the objects the path reaches. A
    // tuple is tested element by element below; a call over one path reads
    // only the values there are, and an aggregate of the rows is one value.
    if (auto* read = rows.result.get_if<ir::IrPathResult::Scalar>();
        read != nullptr && !yields_array(read->value) &&
        (result.is<parse::Expr::TypeIs>() || (!reads.each.empty() && !over_one_path(result) &&
                                             !result.is<parse::Expr::Tuple>() &&
                                             !result.is<parse::Expr::NamedTuple>()))) {
        ir::IrExpr present = ir_is_not_null(read->value);
        rows.filter = rows.filter ? ir::build::and_(std::move(*rows.filter), std::move(present)) : std::move(present);
    }
    // A tuple per object has no value where one of its elements has none: the
    // object gives no row. An element that is a set would make one tuple per
    // value, which this select does not spell.
    if (auto* read = rows.result.get_if<ir::IrPathResult::Scalar>();
        read != nullptr && (result.is<parse::Expr::Tuple>() || result.is<parse::Expr::NamedTuple>())) {
        read->value = ir::take_built(std::move(read->value));
        if (const auto* row = read->value.get_if<ir::IrExpr::Row>()) {
            if (std::ranges::any_of(row->elements, [](const ir::IrExpr& e) { return yields_array(e); })) {
                fail(type_err("a tuple over a type's paths whose element is a set of values is not supported; "
                              "make the tuples in a `for` loop over the objects"));
            }
            if (auto present = elements_present(row->elements)) {
                rows.filter = rows.filter ? ir::build::and_(std::move(*rows.filter), std::move(*present))
                                          : std::move(*present);
            }
        }
    }
    // `assert_distinct(User.email)` checks the values of every object as one
    // array: the statement's rows are its elements, not the array.
    const auto* call = result.get_if<parse::FunctionCall>();
    const bool checked = call != nullptr && is_std_call(*call) &&
                         (call->name == "assert_exists" || call->name == "assert_distinct");
    if (auto* read = rows.result.get_if<ir::IrPathResult::Scalar>();
        read != nullptr && (yields_array(read->value) || checked)) {
        std::vector<ir::IrExpr> values;
        values.push_back(std::move(read->value));
        read->value = ir::build::call("unnest", std::move(values));
        read->tuple_shape.reset();
        // The elements of a named tuple's property are that tuple's values, as
        // the property read alone is, not anonymous tuples.
        const auto* property = checked ? property_at_path_end(call->args.front(), nullptr) : nullptr;
        if (auto composite = property != nullptr ? property_composite(*property) : std::nullopt) {
            read->value = ir::build::cast(std::move(read->value), composite->first, composite->second);
            read->tuple_shape = std::move(composite->second);
        }
    }
    // An aggregate with no value over nothing (min, max, a mean) of values the
    // path does not reach is no value: no row, as its sub-select gives, rather
    // than the one row an aggregate of no rows is in SQL.
    if (auto* read = rows.result.get_if<ir::IrPathResult::Scalar>();
        read != nullptr && over_one_path(result) && !has_modifiers(select) && gives_none(read->value)) {
        ir::IrSelect out;
        out.rows.emplace_back(ir::IrFreeExpr(ir::IrFreeExpr::Scalar{
            ir::IrExpr(ir::IrExpr::PathSubquery{ir::Box<ir::IrPathSelect>(std::move(rows))})}));
        return out;
    }
    return rows;
}

}  // namespace zorva::compiler
