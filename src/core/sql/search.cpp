#include "core/sql/search.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/shape_build.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {
namespace {

using N = ShapeNode;

// The found object: its record's fields and its node, read from slot 1.
struct FoundObject {
    std::string fields;
    ShapeNode node;
};

FoundObject found_object(const ir::IrSource& source, const std::vector<ir::IrShapePointer>& shape) {
    std::string fields;
    std::vector<ShapeNode> nodes;
    if (shape.empty()) {
        // Without a shape the object is known by its id alone.
        fields = type_disc(source.row_kind.object_type_name());
        fields += ",\n    ";
        fields += qi(source.alias);
        fields += ".\"id\"";
        nodes.push_back(N::Scalar{"id", 1});
    } else {
        auto record = object_record(type_disc(source.row_kind.object_type_name()), shape, source.alias);
        for (std::size_t i = 0; i < record.slots.size(); ++i) {
            if (i) fields += ",\n    ";
            fields += record.slots[i];
        }
        nodes = std::move(record.nodes);
    }
    return {std::move(fields),
            N::Object{"object", std::string(source.row_kind.object_type_name()), 1, Cardinality::Many, std::move(nodes),
                      has_implicit_id(shape)}};
}

// "SELECT (...) AS result\nFROM {source} AS {alias}" around the three slots.
std::string select_three_slots(const ir::IrSource& source, const std::string& object_fields, std::string_view third) {
    std::string sql = "SELECT (\n    NULL::text,\n    ROW(\n    ";
    sql += object_fields;
    sql += "\n    )::record,\n    ";
    sql += third;
    sql += "\n) AS result\nFROM ";
    sql += source_ref(source);
    sql += " AS ";
    sql += qi(source.alias);
    return sql;
}

const char* direction(ir::IrSortDir dir) { return dir == ir::IrSortDir::Asc ? "ASC" : "DESC"; }

void append_order(std::string& sql, std::string_view by, const std::optional<ir::IrSortDir>& dir) {
    if (!dir) return;
    sql += "\nORDER BY ";
    sql += by;
    sql += ' ';
    sql += direction(*dir);
}

std::string placeholder(std::uint64_t index) { return "$" + std::to_string(index + 1); }

std::string_view backend_name(ir::SearchBackend backend) {
    return backend == ir::SearchBackend::Meilisearch ? "meilisearch" : "opensearch";
}

std::optional<std::size_t> count_literal(const ir::IrExpr& e) {
    const auto* lit = e.get_if<ir::IrLiteral>();
    if (lit == nullptr) return std::nullopt;
    const auto* n = std::get_if<std::int64_t>(&lit->value);
    if (n == nullptr || *n < 0) return std::nullopt;
    return static_cast<std::size_t>(*n);
}

// How many hits to ask the external index for, when the query text fixes it. The
// statement skips its offset among the bound hits before it takes its limit, so
// the hits must cover both: asked for the limit alone, a second page would come
// back short or empty. A filter drops hits the engine counted, so no number of
// them is known to fill the page.
std::optional<std::size_t> requested_size(const ir::IrFtsSearch& search) {
    const auto& offset = search.offset;
    const auto& limit = search.limit;
    if (!limit || search.filter) return std::nullopt;
    const auto size = count_literal(*limit);
    if (!size || !offset) return size;
    const auto skipped = count_literal(*offset);
    if (!skipped) return std::nullopt;
    return *skipped + *size;
}

SqlOutput postgres_fts(const ir::IrFtsSearch& search, FoundObject object) {
    const std::string column = qi(search.source.alias) + "." + qi(search.search_col);
    // The same configuration as the generated search column the export writes.
    std::string query = search.tsquery_fn + "('english', ";
    append_expr(query, search.query_expr);
    query += ')';
    const std::string rank = "ts_rank(" + column + ", " + query + ")";

    std::string sql = select_three_slots(search.source, object.fields, rank);
    sql += "\nWHERE " + column + " @@ " + query;
    if (search.filter) {
        sql += " AND (";
        append_expr(sql, *search.filter);
        sql += ')';
    }
    append_order(sql, rank, search.order_by_rank);
    append_offset_limit(sql, search.offset, search.limit);
    return {std::move(sql), std::nullopt, N::FtsSearch{1, 2, Box<ShapeNode>(std::move(object.node))}};
}

SqlOutput deferred_fts(const ir::IrFtsSearch& search, FoundObject object) {
    if (!search.deferred_ids_param) throw error::InternalError("deferred_ids_param must be set for deferred backend");
    if (!search.deferred_scores_param) {
        throw error::InternalError("deferred_scores_param must be set for deferred backend");
    }
    const std::string alias = qi(search.source.alias);
    std::string sql = select_three_slots(search.source, object.fields, "\"_os\".\"score\"");
    sql += "\nJOIN UNNEST(" + placeholder(*search.deferred_ids_param) + "::uuid[], " +
           placeholder(*search.deferred_scores_param) + "::float8[]) AS \"_os\"(\"id\", \"score\")";
    sql += "\n    ON \"_os\".\"id\" = " + alias + ".\"id\"";
    if (search.filter) {
        sql += "\nWHERE (";
        append_expr(sql, *search.filter);
        sql += ')';
    }
    append_order(sql, "\"_os\".\"score\"", search.order_by_rank);
    append_offset_limit(sql, search.offset, search.limit);

    InferencePlan::Search plan{std::string(backend_name(search.backend)), search.deferred_index_name.value_or(""),
                               search.deferred_query_param_name.value_or(""), search.deferred_query_literal,
                               requested_size(search)};
    return {std::move(sql), InferencePlan{std::move(plan)}, N::FtsSearch{1, 2, Box<ShapeNode>(std::move(object.node))}};
}

// The most nearest neighbours an HNSW scan hands up before anything filters or
// skips them: pgvector's default `hnsw.ef_search`.
constexpr std::size_t kIndexCandidates = 40;

// The ordering of a vector search. An HNSW scan stops at its candidates, before
// the filter and the offset: a filtered page, a page past the first, or one
// longer than the candidates came back short or empty with more matches there.
// Such a search orders by the exact distance, which the index cannot serve; the
// first page of an unfiltered search keeps the index.
std::string exact_unless_first_page(const ir::IrVectorSearch& search, const std::string& distance) {
    const auto size = search.limit ? count_literal(*search.limit) : std::nullopt;
    if (!search.filter && !search.offset && size && *size <= kIndexCandidates) return distance;
    return "(" + distance + ") + 0";
}

}  // namespace

SqlOutput emit_vector_search(const ir::IrVectorSearch& search) {
    auto object = found_object(search.source, search.object_shape);
    std::string distance = qi(search.source.alias) + "." + qi(search.vector_col) + " " + search.distance_op + " ";
    append_expr(distance, search.query_expr);

    std::string sql = select_three_slots(search.source, object.fields, distance);
    append_filter(sql, search.filter);
    append_order(sql, exact_unless_first_page(search, distance), search.order_by_distance);
    append_offset_limit(sql, search.offset, search.limit);

    std::optional<InferencePlan> plan;
    if (search.inference_model) {
        std::optional<std::string> index_name;
        if (search.inference_index_name && *search.inference_index_name) index_name = **search.inference_index_name;
        plan = InferencePlan{InferencePlan::Embedding{*search.inference_model, search.inference_type_name.value_or(""),
                                                      std::move(index_name),
                                                      search.inference_query_param_name.value_or(""),
                                                      search.inference_query_literal}};
    }
    return {std::move(sql), std::move(plan), N::VectorSearch{1, 2, Box<ShapeNode>(std::move(object.node))}};
}

SqlOutput emit_fts_search(const ir::IrFtsSearch& search) {
    auto object = found_object(search.source, search.object_shape);
    if (search.backend == ir::SearchBackend::Postgres) return postgres_fts(search, std::move(object));
    return deferred_fts(search, std::move(object));
}

}  // namespace zorva::sql
