// One expression compiled against an object type with no row alias, for texts
// of the schema (constraints) that are rendered where the table's own columns are
// in scope unqualified, or with the table's own name as the row's (fill
// expressions, which an UPDATE of the table reads).
#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {

namespace {

std::expected<UnaliasedExpr, error::VexlError> compile_on_row(const parse::Expr& expr, std::string_view type_name,
                                                              const schema::SchemaDescriptor& schema,
                                                              bool through_table) {
    try {
        Compiler c = Compiler::with_config(schema, false);
        const ShapeScope shape_scope;
        const auto& type = c.resolve_type(type_name);
        // A junction type's rows sit in the table of each link that names it, and an
        // abstract type has none of its own: those stay unqualified.
        const bool own_table = through_table && !type.junction && !type.abstract_;
        const std::string alias = own_table ? type.table : std::string();
        UnaliasedExpr out{.expr = c.compile_expr_ctx(expr, ExprContext::bound(type, alias, shape_scope)),
                          .param_names = {}};
        out.param_names = c.take_collected().param_names;
        return out;
    } catch (CompileFailure& failure) {
        return std::unexpected(reported(std::move(failure), schema));
    }
}

}  // namespace

std::expected<UnaliasedExpr, error::VexlError> compile_expr_unaliased(const parse::Expr& expr,
                                                                      std::string_view type_name,
                                                                      const schema::SchemaDescriptor& schema) {
    return compile_on_row(expr, type_name, schema, false);
}

std::expected<UnaliasedExpr, error::VexlError> compile_expr_on_own_table(const parse::Expr& expr,
                                                                         std::string_view type_name,
                                                                         const schema::SchemaDescriptor& schema) {
    return compile_on_row(expr, type_name, schema, true);
}

}  // namespace zorva::compiler
