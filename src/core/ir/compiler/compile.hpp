#pragma once
// The query compiler's entry: one parsed statement and the schema in, the
// intermediate representation of that statement (or the first error) out.
// Each call builds its own compiler and shares nothing with other calls but the
// immutable schema, so any number of threads may compile at once.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/ir/ir.hpp"
#include "core/parse/ast.hpp"

namespace zorva::schema {
struct SchemaDescriptor;
}

namespace zorva::compiler {

std::expected<ir::IrOutput, error::VexlError> compile_with_config(const parse::Stmt& stmt,
                                                                  const schema::SchemaDescriptor& schema,
                                                                  bool allow_user_specified_id);

// An expression compiled against `type_name` (bare or "module::Name") with no
// row alias: column references come out unqualified. The caller decides what
// query parameters mean, so their names come back in $1..$n order.
struct UnaliasedExpr {
    ir::IrExpr expr;
    std::vector<std::string> param_names;
};
std::expected<UnaliasedExpr, error::VexlError> compile_expr_unaliased(const parse::Expr& expr,
                                                                      std::string_view type_name,
                                                                      const schema::SchemaDescriptor& schema);

}  // namespace zorva::compiler
