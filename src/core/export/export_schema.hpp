#pragma once
// The whole schema as one PostgreSQL DDL script, in a fixed section order. The script is meant to
// run once against a database that holds the internal schema `_zorva` (and pg_partman when a type
// is partitioned): tables, keys, checks, unnamed unique indexes, views and deletion triggers are
// plain statements, so a second run fails at the first of them.
#include <expected>
#include <string>

#include "core/error/vexl_error.hpp"
#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// The script, or the first error of a section that fails (a composite type that contains itself,
// a function body, an expression constraint, a trigger handler or a rewrite that does not
// compile). An empty schema gives the empty script.
std::expected<std::string, error::VexlError> export_schema(const schema::SchemaDescriptor& schema,
                                                           const SchemaCompiler& compiler = query_compiler());

}  // namespace zorva::export_
