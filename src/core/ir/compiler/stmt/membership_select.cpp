// `select User in S` (or `not in`): one truth value for every object of the
// set, whether its id is among the values of S.
#include "core/error/internal_error.hpp"
#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {

ir::IrStmt Compiler::compile_object_set_membership_select(const ShapeScope& shape_scope,
                                                          const parse::SelectStmt& select, const parse::Expr& result,
                                                          bool distinct) {
    const auto& b = *result.get_if<parse::Box<parse::BinOp>>();
    const auto name = object_set_name(b->left);
    if (!name) error::unreachable("a membership classified as one of a set of objects has none");
    parse::Path ids = parse::Path::absolute(*name);
    ids.steps.push_back(parse::Path::relative("id").steps.front());
    const parse::Expr test(parse::BinOp{parse::Expr(std::move(ids)), b->op, b->right});
    return ir::IrStmt(compile_expr_as_path_select(shape_scope, select, test, *name, distinct));
}

}  // namespace zorva::compiler
