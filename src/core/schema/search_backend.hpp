#pragma once
#include <cstdint>

namespace zorva::schema {

// Where a type's full-text search index lives.
enum class SearchBackend : std::uint8_t { Postgres, OpenSearch, Meilisearch };

}  // namespace zorva::schema
