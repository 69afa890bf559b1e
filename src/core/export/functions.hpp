#pragma once
// Schema functions as PostgreSQL functions of language SQL.
#include <expected>
#include <string>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// The CREATE OR REPLACE FUNCTION statement of one function, ending in ";\n". A body that does
// not compile gives the schema error "error in function '{module}::{name}' body: {message}".
std::expected<std::string, error::VexlError> emit_one_function(const schema::FunctionDescriptor& function,
                                                               const schema::SchemaDescriptor& schema,
                                                               const SchemaCompiler& compiler = query_compiler());

struct FunctionDdl {
    std::string module;
    std::string name;
    std::string ddl;
    // The parameter types as the DDL lists them, in order, joined by ", ": what names this
    // function among overloads (DROP FUNCTION).
    std::string argument_types{};
    friend bool operator==(const FunctionDdl&, const FunctionDdl&) = default;
};

// The functions in schema order, all or only those returning plain values (scalar) or objects;
// the first function that fails fails the whole list.
std::expected<std::vector<FunctionDdl>, error::VexlError> function_ddl_with_names(
    const schema::SchemaDescriptor& schema, const SchemaCompiler& compiler = query_compiler());
std::expected<std::vector<FunctionDdl>, error::VexlError> scalar_function_ddl_with_names(
    const schema::SchemaDescriptor& schema, const SchemaCompiler& compiler = query_compiler());
std::expected<std::vector<FunctionDdl>, error::VexlError> object_function_ddl_with_names(
    const schema::SchemaDescriptor& schema, const SchemaCompiler& compiler = query_compiler());

}  // namespace zorva::export_
