#pragma once
// The CREATE TABLE of an object type the database does not have yet.
#include <string>

#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// "CREATE TABLE IF NOT EXISTS {} (\n...\n);": each property, then each single link without
// `through` as a uuid column, with NOT NULL and DEFAULT as declared, then the primary key over the
// properties marked is_pk (and the partition pointer, by whose range a partitioned type's table
// is partitioned). Junction tables, keys, indexes, triggers and the partman registration come
// separately.
std::string emit_create_table(const schema::TypeDescriptor& type, const schema::SchemaDescriptor& schema,
                              const export_::SchemaCompiler& compiler = export_::query_compiler());

}  // namespace zorva::diff
