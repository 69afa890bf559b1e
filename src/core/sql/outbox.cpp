/*
 * Builds the text of WITH steps that turn the rows of an earlier step into queue entries. Two
 * writers make one INSERT ... SELECT each, for vector and for search requests; the functions below
 * them only choose which requests apply, which step is read and how the new steps are named.
 * Nothing is run here: the strings have to stand after the step they read in the same WITH list,
 * and that step must expose an "id" column.
 */
#include "core/sql/outbox.hpp"

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/sql/step_text.hpp"

namespace zorva::sql {
namespace {

// A missing index name becomes the bare keyword NULL; passed through sql_str it would be stored as
// text.
std::string index_literal(const std::optional<std::string>& index_name) {
    return index_name ? sql_str(*index_name) : std::string("NULL");
}

}  // namespace

// PostgreSQL rejects an ON CONFLICT DO UPDATE that reaches the same target row twice in one
// command, so `source` must give each id once. Step names go through qi and values through
// sql_str, so callers pass them unquoted.
std::string enqueue_cte_sql(const ir::VectorEnqueueInfo& info, std::string_view source, std::string_view cte_name) {
    // A row already queued for the index goes back to 'Pending' whatever its
    // status; its operation stays.
    return qi(cte_name) +
           " AS (\n    INSERT INTO _zorva.\"IndexOutbox\"\n        (object_id, type_name, index_kind, index_name)\n"
           "    SELECT \"id\", " +
           sql_str(info.type_name) + ", 'Vector'::_zorva.\"IndexKind\", " + index_literal(info.index_name) +
           "\n    FROM " + qi(source) +
           "\n    ON CONFLICT (object_id, index_kind, index_name)\n    DO UPDATE SET status = 'Pending', enqueued_at = "
           "now()\n)";
}

std::string enqueue_search_cte_sql(const ir::SearchEnqueueInfo& info, std::string_view source,
                                   std::string_view cte_name) {
    // Only the two literals below can reach the text, so the kind is put between quotes without
    // escaping; every other backend ends in the default branch, before the null pointer could be
    // used.
    const char* kind = nullptr;
    switch (info.backend) {
        case ir::SearchBackend::OpenSearch: kind = "OpenSearch"; break;
        case ir::SearchBackend::Meilisearch: kind = "Meilisearch"; break;
        default: error::unreachable("Postgres-backed search indexes are never collected into SearchEnqueueInfo");
    }
    // The latest request's operation wins: a delete after a pending index
    // request leaves one row that deletes.
    return qi(cte_name) +
           " AS (\n    INSERT INTO _zorva.\"IndexOutbox\"\n        (object_id, type_name, index_kind, index_name, "
           "operation)\n    SELECT \"id\", " +
           sql_str(info.type_name) + ", '" + kind + "'::_zorva.\"IndexKind\", " + index_literal(info.index_name) + ", " +
           sql_str(info.operation) + "\n    FROM " + qi(source) +
           "\n    ON CONFLICT (object_id, index_kind, index_name)\n    DO UPDATE SET status = 'Pending', operation = "
           "EXCLUDED.operation, enqueued_at = now()\n)";
}

std::vector<std::string> enqueue_ctes(const std::vector<ir::VectorEnqueueInfo>& infos, std::string_view source) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < infos.size(); ++i) out.push_back(enqueue_cte_sql(infos[i], source, numbered("", "_eq", i)));
    return out;
}

std::vector<std::string> enqueue_search_ctes(const std::vector<ir::SearchEnqueueInfo>& infos, std::string_view source,
                                             std::size_t first) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        // Numbering goes on from the vector steps: with two of those, named _eq0 and _eq1, the
        // first search step is _es2.
        out.push_back(enqueue_search_cte_sql(infos[i], source, numbered("", "_es", first + i)));
    }
    return out;
}

std::vector<std::string> binding_enqueue_ctes(const ir::IrStmt& stmt, std::string_view binding) {
    const ir::IrStmt* s = &stmt;
    while (const auto* loop = s->get_if<ir::IrFor>()) s = &*loop->body;
    const std::vector<ir::VectorEnqueueInfo>* vector = nullptr;
    const std::vector<ir::SearchEnqueueInfo>* search = nullptr;
    if (const auto* insert = s->get_if<ir::IrInsert>()) {
        vector = &insert->enqueue_vector;
        search = &insert->enqueue_search;
    } else if (const auto* update = s->get_if<ir::IrUpdate>()) {
        if (!update->poly_implementors.empty()) return {};
        vector = &update->enqueue_vector;
        search = &update->enqueue_search;
    } else if (const auto* del = s->get_if<ir::IrDelete>()) {
        if (!del->poly_implementors.empty()) return {};
        search = &del->enqueue_search;
    } else {
        return {};
    }
    std::vector<std::string> out;
    // A delete sets no vector list, hence the null test; `search` is set on each branch that gets
    // this far.
    if (vector != nullptr) {
        for (std::size_t i = 0; i < vector->size(); ++i) {
            out.push_back(enqueue_cte_sql((*vector)[i], binding, numbered(binding, "_eq", i)));
        }
    }
    // Both kinds count from 0 here, as the suffix keeps them apart: binding b gives b_eq0 and
    // b_es0.
    for (std::size_t i = 0; i < search->size(); ++i) {
        out.push_back(enqueue_search_cte_sql((*search)[i], binding, numbered(binding, "_es", i)));
    }
    return out;
}

std::vector<std::string> poly_enqueue_search_ctes(const std::vector<ir::SearchEnqueueInfo>& infos,
                                                  const ir::IrPolyImplementor& implementor, std::string_view sub) {
    std::vector<std::string> out;
    // Counts matches, not positions: for requests of types A, B, A and implementor A the steps end
    // in _es0 and _es1. No match gives an empty list.
    std::size_t n = 0;
    for (const auto& info : infos) {
        if (info.type_name != implementor.type_name) continue;
        out.push_back(enqueue_search_cte_sql(info, sub, numbered(sub, "_es", n++)));
    }
    return out;
}

std::vector<std::string> poly_enqueue_vector_ctes(const std::vector<ir::VectorEnqueueInfo>& infos,
                                                  const ir::IrPolyImplementor& implementor, std::string_view sub) {
    std::vector<std::string> out;
    std::size_t n = 0;
    for (const auto& info : infos) {
        if (info.type_name != implementor.type_name) continue;
        out.push_back(enqueue_cte_sql(info, sub, numbered(sub, "_eq", n++)));
    }
    return out;
}

}  // namespace zorva::sql
