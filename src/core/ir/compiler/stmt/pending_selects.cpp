// Select alternatives whose constructs are still to come. Each keeps its place
// in the order of attempts and declines, so a select of such a form goes on to
// the alternatives after it, as it will once the construct lands: the landing
// replaces the body here, never the order.
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/set_values.hpp"

namespace zorva::compiler {
namespace {

// `count(assert_distinct(User.email))`: the assertion checks the path's values
// all together, and the aggregate counts them once, not per object.
bool aggregates_checked_set(const parse::Expr& result) {
    const auto* call = result.get_if<parse::FunctionCall>();
    if (call == nullptr || call->args.size() != 1 || !call->kwargs.empty()) return false;
    const auto* checked = call->args.front().get_if<parse::FunctionCall>();
    return checked != nullptr && is_std_call(*checked) && checked->args.size() == 1 &&
           (checked->name == "assert_exists" || checked->name == "assert_distinct") &&
           checked->args.front().is<parse::Path>();
}

}  // namespace

// A name of a schema alias.
std::optional<ir::IrStmt> Compiler::try_select_of_alias(const parse::SelectStmt& select, const parse::Expr& result,
                                                        bool distinct) {
    return try_compile_alias_select(select, result, distinct);
}

// A name of a global defined by a query.
std::optional<ir::IrStmt> Compiler::try_select_of_global(const parse::SelectStmt& select, const parse::Expr& result,
                                                         bool distinct) {
    return try_compile_global_select(select, result, distinct);
}

// A call of a function that yields objects, with or without a shape.
std::optional<ir::IrStmt> Compiler::try_select_of_function(const parse::SelectStmt& select, const parse::Expr& result,
                                                           bool distinct) {
    const auto call = object_call_with_shape(result, {});
    if (!call) return std::nullopt;
    auto compiled = try_compile_fn_object_select(*call->call, call->elements, select, distinct);
    if (!compiled) return std::nullopt;
    return ir::IrStmt(std::move(*compiled));
}

// A vector or full-text search, with or without a shape.
std::optional<ir::IrStmt> Compiler::try_select_of_search(const parse::SelectStmt& select, const parse::Expr& result,
                                                         bool) {
    const parse::Expr* called = &result;
    std::span<const parse::ShapeElement> shape;
    if (const auto* s = result.get_if<parse::Box<parse::ShapeExpr>>(); s && (*s)->expr) {
        called = &*(*s)->expr;
        shape = (*s)->elements;
    }
    const auto* call = called->get_if<parse::FunctionCall>();
    if (call == nullptr) return std::nullopt;
    if (auto vector = try_compile_vector_search(*call, shape, select)) return vector;
    return try_compile_fts_search(*call, shape, select);
}

// A standard aggregate over an array parameter.
std::optional<ir::IrStmt> Compiler::try_select_of_unpacked_aggregate(const parse::SelectStmt& select,
                                                                     const parse::Expr& result, bool distinct) {
    auto value = aggregate_over_unpacked(select, result, distinct);
    if (!value) return std::nullopt;
    ir::IrSelect out;
    out.rows.emplace_back(ir::IrFreeExpr(ir::IrFreeExpr::Scalar{std::move(*value)}));
    out.distinct = distinct;
    return out;
}

// An expression with an absolute path inside: its values for each object of
// the first type whose path it reads one by one (each combination of objects,
// when it reads several types so), all of them the statement's rows. A type
// whose paths are only sets it tests against (`in`, `exists`) is read whole.
std::optional<ir::IrStmt> Compiler::try_select_of_expression_over_path(const parse::SelectStmt& select,
                                                                       const parse::Expr& result, bool distinct) {
    auto root = find_path_root_in_expr(result);
    if (!root || aggregates_checked_set(result)) return std::nullopt;
    if (auto aggregate = aggregate_over_root_values(select, result, *root)) {
        ir::IrSelect out;
        out.rows.emplace_back(ir::IrFreeExpr(ir::IrFreeExpr::Scalar{std::move(*aggregate)}));
        out.distinct = distinct;
        return out;
    }
    const RootReads reads = root_reads(result);
    // A filter or an ordering ranges over the root's objects.
    const bool clauses = select.filter || !select.order_by.empty() || select.offset || select.limit;
    if (reads.each.empty() && !reads.whole.empty() && !clauses) {
        return compile_free_select(select, whole_sets_as_subselects(result, {}), distinct);
    }
    if (!reads.each.empty()) root = reads.each.front();
    const parse::Expr over = whole_sets_as_subselects(result, reads.each);
    ir::IrPathSelect rows = compile_expr_as_path_select(select, over, *root, distinct);
    if (auto* read = rows.result.get_if<ir::IrPathResult::Scalar>(); read != nullptr && yields_array(read->value)) {
        std::vector<ir::IrExpr> values;
        values.push_back(std::move(read->value));
        read->value = ir::build::call("unnest", std::move(values));
        read->tuple_shape.reset();
    }
    return rows;
}

}  // namespace zorva::compiler
