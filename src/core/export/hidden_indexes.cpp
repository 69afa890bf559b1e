/*
 * Appends to the export script the SQL for the hidden vector and tsvector columns and for the
 * indexes over them. The four passes share only the script, but read the same descriptors, so an
 * index names the column its partner pass adds. Each column pass must therefore come before its
 * index pass in the script. Abstract types are skipped, as only a concrete type has a table.
 */
#include "core/export/hidden_indexes.hpp"

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/export/index_names.hpp"

namespace zorva::export_ {
namespace {

bool served_here(const schema::SearchIndexDescriptor& index) {
    return index.backend == schema::SearchBackend::Postgres;
}

}  // namespace

void emit_vector_columns(const std::vector<schema::TypeDescriptor>& types, std::string& script) {
    bool any = false;
    for (const auto& t : types) {
        if (t.abstract_) continue;
        for (const auto& v : t.vector_indexes) {
            any = true;
            // The guard looks at the column's name alone: a rerun with other dimensions leaves an
            // existing column as it is.
            script += fmt::format("ALTER TABLE {} ADD COLUMN IF NOT EXISTS {} vector({});\n", sql::qn(t.module, t.table),
                                  sql::qi(v.column_name()), v.dimensions);
        }
    }
    if (any) script += '\n';
}

void emit_vector_indexes(const std::vector<schema::TypeDescriptor>& types, std::string& script) {
    for (const auto& t : types) {
        if (t.abstract_) continue;
        for (const auto& v : t.vector_indexes) {
            // The operator class fixes the distance the index can serve, so it follows the index's
            // metric.
            script += fmt::format("CREATE INDEX IF NOT EXISTS {} ON {} USING hnsw ({} {});\n",
                                  sql::qi(indexes::vector_index_name(t.table, v)), sql::qn(t.module, t.table),
                                  sql::qi(v.column_name()), indexes::vector_opclass(v.metric));
        }
    }
}

void emit_search_columns(const std::vector<schema::TypeDescriptor>& types, std::string& script) {
    bool any = false;
    for (const auto& t : types) {
        if (t.abstract_) continue;
        for (const auto& s : t.search_indexes) {
            if (!served_here(s)) continue;
            any = true;
            // The server computes a stored generated column itself, so nothing else has to fill
            // it.
            script += fmt::format("ALTER TABLE {} ADD COLUMN IF NOT EXISTS {} tsvector GENERATED ALWAYS AS ({}) STORED;\n",
                                  sql::qn(t.module, t.table), sql::qi(s.column_name()), indexes::tsvector_expr(s));
        }
    }
    if (any) script += '\n';
}

void emit_search_indexes(const std::vector<schema::TypeDescriptor>& types, std::string& script) {
    for (const auto& t : types) {
        if (t.abstract_) continue;
        for (const auto& s : t.search_indexes) {
            // Must skip the same indexes as the column pass: otherwise the statement would name a
            // column the script does not add.
            if (!served_here(s)) continue;
            script += fmt::format("CREATE INDEX IF NOT EXISTS {} ON {} USING gin ({});\n",
                                  sql::qi(indexes::search_index_name(t.table, s)), sql::qn(t.module, t.table),
                                  sql::qi(s.column_name()));
        }
    }
}

}  // namespace zorva::export_
