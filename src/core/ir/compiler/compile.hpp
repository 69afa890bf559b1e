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
#include "core/schema/descriptors.hpp"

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

// A schema function's body as its SQL function runs it: the function's
// parameters read by name, globals read from the JSON value the function takes
// first (the output's `needs_globals` says whether it reads any), and the
// functions of `needing_globals` handed that value on. A body that does not
// begin with a statement keyword is the select of an expression.
std::expected<ir::IrOutput, error::VexlError> compile_fn_body_with(const schema::FunctionDescriptor& function,
                                                                   const schema::SchemaDescriptor& schema,
                                                                   const schema::FunctionNameSet& needing_globals);

// "module::name" of the schema functions whose bodies read globals, directly or
// through calls of one another: computed on the first request and kept with the
// schema, however many threads ask. A compile that runs inside the computation
// and asks again on its thread gets the set as far as it has grown.
const schema::FunctionNameSet& functions_needing_globals(const schema::SchemaDescriptor& schema);

// The computation itself: passes over the functions in schema order until one
// adds nothing. A body that does not compile is passed over.
schema::FunctionNameSet find_functions_needing_globals(const schema::SchemaDescriptor& schema);

}  // namespace zorva::compiler
