#pragma once
// Indexes whose content a worker outside this module maintains from the internal index outbox
// (every vector index, and every search index of an outside engine), the statement that queues
// every existing row for one of them, and which of them changed since the previous schema.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/schema/descriptors.hpp"

namespace zorva::indexes {

struct DeferredIndex {
    std::string type_name;   // "module::Name", also the outbox's type_name
    std::string module;      // unchanged: `default` stays `default`
    std::string table;       // unquoted
    std::string index_kind;  // "Vector", "OpenSearch" or "Meilisearch": labels of _zorva."IndexKind"
    std::optional<std::string> index_name;  // absent for a type's unnamed index
    friend bool operator==(const DeferredIndex&, const DeferredIndex&) = default;
};

// Per type that is not abstract, in schema order: its vector indexes, then its search indexes of
// outside engines, each in declared order.
std::vector<DeferredIndex> deferred_indexes(const schema::SchemaDescriptor& schema);

// The INSERT ... SELECT that queues an 'index' job for every row of the type's table, or resets an
// existing job for the same object, kind and index to a fresh pending one.
std::string index_backfill_sql(const DeferredIndex& deferred);

// The first type whose "module::Name" is `type_name`.
const schema::TypeDescriptor* find_type(const std::vector<schema::TypeDescriptor>& types, std::string_view type_name);

// The comparable content of the declaration behind a deferred index in `schema`: the JSON value of
// its search index, or of its vector index without "metric" (a metric change needs a new HNSW
// index, not new content). Absent when the type or the index cannot be found.
std::optional<nlohmann::json> stored_content_fingerprint(const schema::SchemaDescriptor& schema,
                                                         const DeferredIndex& deferred);

// The deferred indexes of `target` that are new or whose content changed since `previous`; empty
// without a previous schema.
std::vector<DeferredIndex> changed_deferred_indexes(const schema::SchemaDescriptor& target,
                                                    const schema::SchemaDescriptor* previous);

}  // namespace zorva::indexes
