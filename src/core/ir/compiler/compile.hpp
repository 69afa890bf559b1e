#pragma once
// The query compiler's entry: one parsed statement and the schema in, the
// intermediate representation of that statement (or the first error) out.
// Each call builds its own compiler and shares nothing with other calls but the
// immutable schema, so any number of threads may compile at once.
#include <expected>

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

}  // namespace zorva::compiler
