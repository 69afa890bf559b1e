#pragma once
// DDL that repairs the footprint of changed or removed search, vector and plain indexes, found by
// comparing the target schema with the previous one (the database state is too coarse for it):
// meant to be appended to an assembled migration or sync unconditionally.
#include <optional>
#include <string>
#include <vector>

#include "core/diff/diff_op.hpp"
#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::indexes {

struct PlainIndexDefinition {
    bool unique = false;
    std::string body;
    std::string predicate;
    friend bool operator==(const PlainIndexDefinition&, const PlainIndexDefinition&) = default;
};

struct PlainIndex {
    std::string name;  // capped
    std::optional<PlainIndexDefinition> definition;  // absent when it does not compile
    friend bool operator==(const PlainIndex&, const PlainIndex&) = default;
};

// One entry per index of the type, in order.
std::vector<PlainIndex> plain_indexes(const schema::SchemaDescriptor& schema, const schema::TypeDescriptor& type,
                                      const export_::SchemaCompiler& compiler = export_::query_compiler());

// For every type of `target` that is not abstract and exists in `previous`, in order: changed
// PostgreSQL search indexes rebuilt, removed or moved ones dropped, removed plain indexes dropped
// and changed ones rebuilt under their name, vector indexes of a new metric or width rebuilt, and
// removed ones dropped. With `for_migration` index builds and drops use CONCURRENTLY and must run
// outside a transaction. Empty without a previous schema. New indexes are the diff's work.
std::vector<diff::DiffOp> index_amendment_ops(const schema::SchemaDescriptor& target,
                                              const schema::SchemaDescriptor* previous, bool for_migration,
                                              const export_::SchemaCompiler& compiler = export_::query_compiler());

}  // namespace zorva::indexes
