/*
 * Compiles a fill expression by parsing it, compiling it against the type's own table, and passing
 * the result to fill_expr_sql, which makes the parameter check and writes the SQL. A failure at
 * any step ends the work with that step's error.
 */
#include "core/ir/compiler/compile.hpp"
#include "core/parse/parse.hpp"
#include "core/query/compile.hpp"
#include "core/sql/emit.hpp"

namespace zorva::query {

std::expected<std::string, error::VexlError> fill_expr_sql(const ir::IrExpr& expr,
                                                           const std::vector<std::string>& param_names) {
    // A migration's UPDATE runs without arguments.
    if (!param_names.empty()) {
        return std::unexpected(error::VexlError::syntax({"fill expressions may not contain query parameters", 0, 0}));
    }
    // Reached only with an empty parameter list, so the UPDATE is not left with a placeholder that
    // nothing binds.
    return sql::emit_expr(expr);
}

std::expected<std::string, error::VexlError> compile_fill_expr(std::string_view type_name, std::string_view expr_str,
                                                               const schema::SchemaDescriptor& schema) {
    auto expr = parse::parse_expr(expr_str);
    if (!expr) return std::unexpected(error::VexlError::syntax(std::move(expr.error())));
    auto compiled = compiler::compile_expr_on_own_table(*expr, type_name, schema);
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    return fill_expr_sql(compiled->expr, compiled->param_names);
}

}  // namespace zorva::query
