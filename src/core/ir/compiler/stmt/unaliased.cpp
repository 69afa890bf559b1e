// One expression compiled against an object type with no row alias, for texts
// of the schema (constraints, fill expressions) that are rendered where the
// table's own columns are in scope unqualified.
#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {

std::expected<UnaliasedExpr, error::VexlError> compile_expr_unaliased(const parse::Expr& expr,
                                                                      std::string_view type_name,
                                                                      const schema::SchemaDescriptor& schema) {
    try {
        Compiler c = Compiler::with_config(schema, false);
        const ShapeScope shape_scope;
        const auto& type = c.resolve_type(type_name);
        UnaliasedExpr out{.expr = c.compile_expr_ctx(expr, ExprContext::bound(type, "", shape_scope)),
                          .param_names = {}};
        out.param_names = c.take_collected().param_names;
        return out;
    } catch (CompileFailure& failure) {
        return std::unexpected(std::move(failure.error));
    }
}

}  // namespace zorva::compiler
