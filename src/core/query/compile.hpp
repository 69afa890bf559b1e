#pragma once
// The compiler's front door for the rest of the system: query text in, a shared
// CompiledQuery out, through the process-wide compiled-query cache; scripts of
// several statements; and the two schema snippets that may not take query
// parameters (fill expressions and trigger handlers).
//
// Errors a user can cause come back as VexlError. An InternalError (a broken
// invariant, or a construct the compiler does not handle yet) is thrown and
// leaves the cache as it was.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/query/compiled_query.hpp"

namespace zorva::parse {
struct Stmt;
}
namespace zorva::schema {
struct SchemaDescriptor;
}
namespace zorva::ir {
struct IrExpr;
struct IrOutput;
}  // namespace zorva::ir

namespace zorva::query {

class QueryCache;

// One statement through the process cache, keyed by the text, the flag and the
// schema's content. While ZORVA_DBG_FORUPD, which changes what compiles, is on,
// the cache is passed by.
std::expected<CompiledQueryRef, error::VexlError> compile_with_config(std::string_view text,
                                                                      const schema::SchemaDescriptor& schema,
                                                                      bool allow_user_specified_id);

// compile_with_config through `cache` instead of the process cache.
std::expected<CompiledQueryRef, error::VexlError> compile_cached(QueryCache& cache, std::string_view text,
                                                                 const schema::SchemaDescriptor& schema,
                                                                 bool allow_user_specified_id);

// One parsed statement, compiled anew: not shared, not cached.
std::expected<CompiledQuery, error::VexlError> compile_ast(const parse::Stmt& stmt,
                                                           const schema::SchemaDescriptor& schema,
                                                           bool allow_user_specified_id);

// Every statement in written order, or the first error. A one-statement script is
// cached under the whole script text; longer scripts bypass the cache.
std::expected<std::vector<CompiledQueryRef>, error::VexlError> compile_script(std::string_view text,
                                                                             const schema::SchemaDescriptor& schema,
                                                                             bool allow_user_specified_id);

// Drops every cached record; records callers hold stay valid.
void clear_query_cache();

// A fill expression on objects of `type_name` (`module::Name`) as a bare SQL
// expression, for a migration's UPDATE. Not cached.
std::expected<std::string, error::VexlError> compile_fill_expr(std::string_view type_name, std::string_view expr_str,
                                                               const schema::SchemaDescriptor& schema);

// The SQL of a trigger handler statement on `type_name`; `event_flags` decide
// whether `__new__` and `__old__` are bound. Not cached.
std::expected<std::string, error::VexlError> compile_trigger_handler(std::string_view handler_text,
                                                                     std::string_view type_name,
                                                                     std::uint8_t event_flags,
                                                                     const schema::SchemaDescriptor& schema);

// The last steps of the two snippet compiles over what the compiler gave: a
// snippet that refers to a query parameter is refused, otherwise written as SQL.
std::expected<std::string, error::VexlError> fill_expr_sql(const ir::IrExpr& expr,
                                                           const std::vector<std::string>& param_names);
std::expected<std::string, error::VexlError> trigger_handler_sql(const ir::IrOutput& ir);

}  // namespace zorva::query
