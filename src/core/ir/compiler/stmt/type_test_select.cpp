// `select User is Admin`: one truth value for every object of the type, whether
// that object is of the type tested (or derives from it, or implements it).
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {

ir::IrStmt Compiler::compile_type_test_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                              const parse::Expr& result,
                                              bool distinct) {
    const auto* test = result.get_if<parse::Expr::TypeIs>();
    const auto& path = *test->expr->get_if<parse::Path>();
    const schema::TypeDescriptor& type = resolve_type(std::get<parse::PathStep::Name>(path.steps[0].node).name);

    const auto* target = std::get_if<parse::TypeExpr::Named>(&test->ty.node);
    if (target == nullptr) fail(type_err("cannot use IS with a tuple or array type"));
    const schema::TypeDescriptor& tested = resolve_type(qualified_text(*target));
    if (select.filter) fail(type_err("FILTER is not supported on type-is SELECT"));

    const std::string qualified = schema::qualified_name(type);
    ir::IrPathSelect out;
    out.root = ir::build::source(qualified, type.table, fresh_alias());
    // The rows of every concrete type, each with its `__type__` and the columns
    // the clauses may read, when there can be several.
    out.root.poly = poly_fanout_for(qualified);
    out.result = ir::IrPathResult::Scalar{
        type_check_bool_expr(qualified, schema::qualified_name(tested), type, out.root.alias), std::nullopt};
    PathModifiers clauses = compile_path_modifiers(shape_scope, select, type, out.root.alias);
    out.order_by = std::move(clauses.order_by);
    out.offset = std::move(clauses.offset);
    out.limit = std::move(clauses.limit);
    out.distinct = distinct;
    return ir::IrStmt(std::move(out));
}

}  // namespace zorva::compiler
