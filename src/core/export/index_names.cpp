/*
 * Computes index names, the weighted tsvector expression and the vector operator class from
 * descriptors and table names alone, so equal input gives equal text wherever it is used. Each
 * index name is capped as the last step, so the cap covers the suffix too.
 */
#include "core/export/index_names.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/name_hash.hpp"
#include "common/sql_quote.hpp"

namespace zorva::indexes {
namespace {

std::string hidden_index_name(std::string_view table, std::string_view kind, const std::optional<std::string>& name) {
    return sql::capped_index_name(name ? fmt::format("{}__{}_{}__", table, kind, *name)
                                       : fmt::format("{}__{}__", table, kind));
}

}  // namespace

std::string plain_index_name(std::string_view table, const schema::IndexDescriptor& index, std::size_t position) {
    // An expression offers no pointer names, so the position stands in: the third index of table
    // doc, if an expression, is doc__expr2_idx. Moving it among the type's indexes changes its
    // name.
    if (index.expression) return sql::capped_index_name(fmt::format("{}__expr{}_idx", table, position));
    return sql::capped_index_name(fmt::format("{}__{}_idx", table, fmt::join(index.pointers, "_")));
}

std::string tsvector_expr(const schema::SearchIndexDescriptor& index) {
    std::string out;
    for (const auto& p : index.pointers) {
        if (!out.empty()) out += " || ";
        // Without coalesce, one null column would make the whole concatenation null and hide the
        // other columns from search.
        out += fmt::format("setweight(to_tsvector('english', coalesce({}, '')), '{}')", sql::qi(p.name),
                           schema::variant_name(p.weight));
    }
    return out;
}

std::string vector_index_name(std::string_view table, const schema::VectorIndexDescriptor& index) {
    return hidden_index_name(table, "vector", index.index_name);
}

std::string search_index_name(std::string_view table, const schema::SearchIndexDescriptor& index) {
    return hidden_index_name(table, "search", index.index_name);
}

std::string_view vector_opclass(std::string_view metric) {
    if (metric == "euclidean") return "vector_l2_ops";
    if (metric == "inner_product") return "vector_ip_ops";
    return "vector_cosine_ops";
}

}  // namespace zorva::indexes
