#pragma once
// The schema's own texts as SQL, for the DDL a migration writes: column
// defaults, constraint and index expressions, and the values rewrite rules
// assign. The compiler gives their IR (core/ir/compiler/compile.hpp); these add
// the writer's SQL.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/ir/ir.hpp"

namespace zorva::schema {
struct SchemaDescriptor;
}

namespace zorva::query {

// The SQL of the column DEFAULT a stored default is; none when the default does
// not compile or cannot be evaluated by the table alone.
std::optional<std::string> column_default_sql(std::string_view default_text, const schema::SchemaDescriptor& schema);

// A constraint or index expression of the type as SQL over the table's own,
// unqualified columns. Query parameters it mentions stay positional references.
std::expected<std::string, error::VexlError> compile_constraint_expr(std::string_view expr_text,
                                                                     std::string_view type_name,
                                                                     const schema::SchemaDescriptor& schema);

// One compiled rewrite rule for a pointer of a type.
struct RewriteAssignment {
    std::string pointer;
    std::string column;  // the property, or "{}_id" of a single link
    std::string value_sql;
    ir::IrExpr value;
    // The value reads a table that holds links of the type (a junction, or a
    // through type's own table), whose rows for a new object exist only once the
    // row is written: decided from the value's IR, computed pointers included, so
    // that a string literal spelling a junction's name reads none.
    bool reads_junction = false;
    // The tables of those that hold the type's own links, in the type's order: a
    // write of one changes the value of the row its owner column names.
    std::vector<compiler::LinkRowsTable> link_tables_read{};
};
// Every rule of the type that applies to one of `events`, pointers in
// declaration order (properties, then single links), rules in order.
std::expected<std::vector<RewriteAssignment>, error::VexlError> compile_rewrite_assignments(
    std::string_view type_name, std::uint8_t events, const schema::SchemaDescriptor& schema);

}  // namespace zorva::query
