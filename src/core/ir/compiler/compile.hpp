#pragma once
// The query compiler's entries: one parsed statement and the schema in, the
// intermediate representation of that statement (or the first error) out; and
// the same for the texts of the schema itself (function bodies, expressions).
// Each call builds its own compiler and shares nothing with other calls but the
// immutable schema and the set of functions that need globals, so any number of
// threads may compile at once.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// The same, with the row's columns read through the name of the type's own table,
// as an UPDATE of that table without an alias sees them: a sub-select over the
// same table (a link to the type itself) reads its own columns unqualified, so
// the row's must not be. A junction type (whose rows sit in each link's table)
// and an abstract type keep the unqualified columns.
std::expected<UnaliasedExpr, error::VexlError> compile_expr_on_own_table(const parse::Expr& expr,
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

// Defaults (stmt/defaults.cpp). A stored default as a column DEFAULT would
// read it (its SQL is written by query::column_default_sql), or the message of
// the error that stopped it.
std::expected<ir::IrExpr, std::string> compile_scalar_default(std::string_view default_text,
                                                              const schema::SchemaDescriptor& schema);
// Whether the default can be a column DEFAULT: it compiles and the table alone
// can evaluate it (default_blocker).
bool is_column_default(std::string_view default_text, const schema::SchemaDescriptor& schema);
// Why a compiled default cannot be a column DEFAULT: the first thing in it,
// depth first, that needs more than the table ("a sub-select", ...).
std::optional<std::string_view> default_blocker(const ir::IrExpr& expr);
// The defaults no column DEFAULT can hold, which an insert of the type writes
// itself, as (pointer, default text): properties first, then single links kept
// in a column, each in declaration order (stmt/insert.cpp).
std::vector<std::pair<std::string, std::string>> inlined_pointer_defaults(const schema::SchemaDescriptor& schema,
                                                                          const schema::TypeDescriptor& type);
// A default as the (column, value) row an insert of the type would write for
// the pointer.
std::expected<ir::NamedIrExpr, error::VexlError> compile_inlined_default(std::string_view type_name,
                                                                         std::string_view pointer_name,
                                                                         std::string_view default_text,
                                                                         const schema::SchemaDescriptor& schema);

// A computed pointer of the type compiled for its type (stmt/computed_in_type.cpp):
// its value when it is a computed column, none when it reads objects.
std::expected<std::optional<ir::IrExpr>, error::VexlError> compile_computed_in_type(
    const schema::ComputedDescriptor& computed, std::string_view type_name, const schema::SchemaDescriptor& schema);

// Trigger handlers (stmt/trigger_handler.cpp). `events` is the trigger's bit
// set (1 insert, 2 update, 4 delete); `type_name` is "module::Name". A handler
// that writes its own type with an event its trigger fires on is refused.
std::expected<ir::IrOutput, error::VexlError> compile_trigger_handler(std::string_view handler_text,
                                                                      std::string_view type_name,
                                                                      std::uint8_t events,
                                                                      const schema::SchemaDescriptor& schema);
// The event code of the write of `type_name` the statement makes, if any.
std::optional<std::uint8_t> recursive_dml_event(const ir::IrStmt& stmt, std::string_view type_name);

// Rewrites (stmt/rewrites.cpp): one compiled rule for a pointer of a type, a
// value over NEW (and OLD on update). query::compile_rewrite_assignments writes
// its SQL.
struct RewriteRule {
    std::string pointer;
    std::string column;  // the property, or "{}_id" of a single link
    ir::IrExpr value;
};
// A table that holds link rows of a type: a link's own junction (a plain multi-link's, or one
// through a junction type), the table of a through type of its own, or an implementor's junction.
struct LinkRowsTable {
    ir::FanoutKey table;       // (module, table)
    std::string owner_column;  // the column that holds the owner's id
    bool own = true;           // the type's own links, not an implementor's
};
struct CompiledRewrites {
    // Every rule of the type that applies to one of the events, pointers in
    // declaration order (properties, then single links), rules in order.
    std::vector<RewriteRule> rules;
    // Where the type's links are kept, as a read of them takes them: per multi-link, then per
    // single link through a type, in declaration order, the own table, then the implementors'. A
    // value whose IR reads one reads links, which a write of that table changes.
    std::vector<LinkRowsTable> link_tables;
    std::shared_ptr<const ir::FanoutMap> fanouts;
};
std::expected<CompiledRewrites, error::VexlError> compile_rewrites(std::string_view type_name, std::uint8_t events,
                                                                   const schema::SchemaDescriptor& schema);

}  // namespace zorva::compiler
