/*
 * Produces the SQL of a trigger's handler, either from its text, which is compiled to IR first, or
 * from IR a caller already has. Both ways pass the same parameter check.
 */
#include "core/ir/compiler/compile.hpp"
#include "core/query/compile.hpp"
#include "core/sql/emit.hpp"

namespace zorva::query {

std::expected<std::string, error::VexlError> trigger_handler_sql(const ir::IrOutput& ir) {
    // A trigger function has no arguments to bind.
    if (!ir.param_names.empty()) {
        return std::unexpected(
            error::VexlError::syntax({"trigger handlers may not contain query parameters", 0, 0}));
    }
    // The check above guarantees there are no parameters, so the SQL text alone is enough.
    return sql::emit(ir).sql;
}

std::expected<std::string, error::VexlError> compile_trigger_handler(std::string_view handler_text,
                                                                     std::string_view type_name,
                                                                     std::uint8_t event_flags,
                                                                     const schema::SchemaDescriptor& schema) {
    auto ir = compiler::compile_trigger_handler(handler_text, type_name, event_flags, schema);
    // A compile error goes to the caller as it is, before any SQL is written.
    if (!ir) return std::unexpected(std::move(ir.error()));
    return trigger_handler_sql(*ir);
}

}  // namespace zorva::query
