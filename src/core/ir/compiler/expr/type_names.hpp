#pragma once
// Type names: the query language's type syntax to PostgreSQL type names. Pure
// functions of the syntax; none reads the compiler's state.
#include <string>
#include <string_view>
#include <vector>

#include "core/parse/ast.hpp"

namespace zorva::compiler {

// The name as written: "name", or "module::name" when a module is given.
std::string qualified_text(const parse::TypeExpr::Named& named);

// The modules whose type names are built in and never schema types.
bool is_stdlib_namespace(std::string_view module) noexcept;

// The PostgreSQL name of a built-in type (std, cal, postgis, pgvector). Fails
// with a type error naming the valid types for an unknown name. Structural
// (tuple and array) types are resolved by their callers.
std::string type_expr_to_pg(const parse::TypeExpr& type);

// Whether the type names the JSON type.
bool casts_to_json(const parse::TypeExpr& type) noexcept;

// How the type handed to `pg_type_to_vexl` is spelled: in the compiler's own
// spelling ("int8", "boolean"), whose arrays of built-in types messages print
// as written; or in any spelling a schema may use ("bigint", "bool"), arrays
// named `array<...>`.
enum class PgSpelling { Own, Any };

// The query language's name of a PostgreSQL type, as messages print it
// ("int8" and the integer-literal type are "std::int64", a schema's enum
// "\"public\".\"Status\"" is "default::Status"); any other text, arrays of
// built-in types (in the own spelling) and extension types included, comes
// back unchanged.
std::string pg_type_to_vexl(std::string_view pg_type, PgSpelling spelling = PgSpelling::Own);

// A named-tuple literal's type as messages print it, told from the syntax
// alone: "tuple<a: std::str, b: anytype>".
std::string named_tuple_type_str(const std::vector<parse::NamedExpr>& fields);
// The same for a tuple literal: "tuple<std::int64, std::str>".
std::string tuple_type_str(const std::vector<parse::Expr>& elements);

}  // namespace zorva::compiler
