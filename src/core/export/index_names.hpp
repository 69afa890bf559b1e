#pragma once
// Names and expressions of the indexes the export and the schema diff write alike: plain
// indexes, and the hidden columns and indexes behind vector and PostgreSQL search indexes.
// Index names are capped to PostgreSQL's identifier length; column names are not.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/schema/descriptors.hpp"

namespace zorva::indexes {

// "{table}__{pointers joined by _}_idx", or "{table}__expr{position}_idx" for an expression
// index at that 0-based position of the type's indexes; capped.
std::string plain_index_name(std::string_view table, const schema::IndexDescriptor& index, std::size_t position);

// The generated tsvector expression of a PostgreSQL search index: one
// "setweight(to_tsvector('english', coalesce({column}, '')), '{weight}')" per pointer, joined by
// " || "; empty without pointers.
std::string tsvector_expr(const schema::SearchIndexDescriptor& index);

// "{table}__vector__" or "{table}__vector_{name}__", capped.
std::string vector_index_name(std::string_view table, const schema::VectorIndexDescriptor& index);

// "{table}__search__" or "{table}__search_{name}__", capped.
std::string search_index_name(std::string_view table, const schema::SearchIndexDescriptor& index);

// The HNSW operator class of a metric: "vector_l2_ops" for exactly euclidean, "vector_ip_ops"
// for exactly inner_product, "vector_cosine_ops" for anything else.
std::string_view vector_opclass(std::string_view metric);

}  // namespace zorva::indexes
