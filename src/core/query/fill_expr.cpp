#include "core/error/internal_error.hpp"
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
    return sql::emit_expr(expr);
}

std::expected<std::string, error::VexlError> compile_fill_expr([[maybe_unused]] std::string_view type_name,
                                                               std::string_view expr_str,
                                                               [[maybe_unused]] const schema::SchemaDescriptor& schema) {
    auto expr = parse::parse_expr(expr_str);
    if (!expr) return std::unexpected(error::VexlError::syntax(std::move(expr.error())));
    // The compiler's entry for one expression on an object type comes with its
    // schema-level compiles; fill_expr_sql then finishes the job.
    error::unreachable("the compiler does not handle fill expressions yet");
}

}  // namespace zorva::query
