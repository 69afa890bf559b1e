#include "core/error/internal_error.hpp"
#include "core/query/compile.hpp"
#include "core/sql/emit.hpp"

namespace zorva::query {

std::expected<std::string, error::VexlError> trigger_handler_sql(const ir::IrOutput& ir) {
    // A trigger function has no arguments to bind.
    if (!ir.param_names.empty()) {
        return std::unexpected(
            error::VexlError::syntax({"trigger handlers may not contain query parameters", 0, 0}));
    }
    return sql::emit(ir).sql;
}

std::expected<std::string, error::VexlError> compile_trigger_handler(
    [[maybe_unused]] std::string_view handler_text, [[maybe_unused]] std::string_view type_name,
    [[maybe_unused]] std::uint8_t event_flags, [[maybe_unused]] const schema::SchemaDescriptor& schema) {
    // The compiler's trigger-handler entry comes with its schema-level compiles;
    // trigger_handler_sql then finishes the job.
    error::unreachable("the compiler does not handle trigger handlers yet");
}

}  // namespace zorva::query
