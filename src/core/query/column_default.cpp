/*
 * Turns a default's text into a standalone SQL expression, giving none both when the text fails to
 * compile and when default_blocker objects to the result.
 */
#include "core/ir/compiler/compile.hpp"
#include "core/query/schema_texts.hpp"
#include "core/sql/emit.hpp"

namespace zorva::query {

std::optional<std::string> column_default_sql(std::string_view default_text, const schema::SchemaDescriptor& schema) {
    auto compiled = compiler::compile_scalar_default(default_text, schema);
    if (!compiled || compiler::default_blocker(*compiled)) return std::nullopt;
    return sql::emit_expr(*compiled);
}

}  // namespace zorva::query
