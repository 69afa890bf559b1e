// Constraint and index expressions of a type: written inside the table's own
// DDL, so columns are read unqualified.
#include <fmt/format.h>

#include "core/ir/compiler/compile.hpp"
#include "core/parse/parse.hpp"
#include "core/query/schema_texts.hpp"
#include "core/sql/emit.hpp"

namespace zorva::query {

std::expected<std::string, error::VexlError> compile_constraint_expr(std::string_view expr_text,
                                                                     std::string_view type_name,
                                                                     const schema::SchemaDescriptor& schema) {
    auto stmt = parse::parse(fmt::format("SELECT {}", expr_text));
    if (!stmt) return std::unexpected(error::VexlError::syntax(std::move(stmt.error())));
    const auto* select = stmt->get_if<parse::SelectStmt>();
    if (select == nullptr) return std::unexpected(error::VexlError::type("constraint expression must be an expression"));
    auto compiled = compiler::compile_expr_unaliased(select->result, type_name, schema);
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    // The caller's DDL decides what a parameter stands for; its position stays in the text.
    return sql::emit_expr(compiled->expr);
}

}  // namespace zorva::query
