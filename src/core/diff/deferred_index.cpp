/*
 * Lists the indexes of a schema that are filled through an outbox table, writes the SQL that
 * queues a table's rows for one of them, and picks out those that must be filled again. For that
 * last task each index of the target is fingerprinted twice, against the previous schema and
 * against the target, and kept when the two differ. A DeferredIndex carries names and no pointer,
 * so its declaration is looked up again by type name, kind and index name.
 */
#include "core/diff/deferred_index.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/sql_quote.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/schema/schema_json.hpp"

namespace zorva::indexes {

std::vector<DeferredIndex> deferred_indexes(const schema::SchemaDescriptor& schema) {
    std::vector<DeferredIndex> out;
    for (const auto& t : schema.types) {
        if (t.abstract_) continue;
        const std::string type_name = schema::qualified_name(t);
        for (const auto& v : t.vector_indexes) out.push_back({type_name, t.module, t.table, "Vector", v.index_name});
        for (const auto& s : t.search_indexes) {
            if (s.backend == schema::SearchBackend::Postgres) continue;
            out.push_back({type_name, t.module, t.table, std::string(schema::variant_name(s.backend)), s.index_name});
        }
    }
    return out;
}

std::string index_backfill_sql(const DeferredIndex& d) {
    // PostgreSQL accepts this ON CONFLICT list only when a unique index or constraint covers the
    // same three columns, so a change to the outbox's key has to be made here too. An index
    // without a name is written as a bare NULL, not as a quoted text.
    return fmt::format(
        "INSERT INTO _zorva.\"IndexOutbox\"\n"
        "    (object_id, type_name, index_kind, index_name, operation)\n"
        "SELECT \"id\", {}, {}::_zorva.\"IndexKind\", {}, 'index'\n"
        "FROM {}\n"
        "ON CONFLICT (object_id, index_kind, index_name)\n"
        "DO UPDATE SET status = 'Pending', operation = EXCLUDED.operation,\n"
        "              attempts = 0, next_attempt = NULL, enqueued_at = now();",
        sql::sql_str(d.type_name), sql::sql_str(d.index_kind), d.index_name ? sql::sql_str(*d.index_name) : "NULL",
        sql::qn(d.module, d.table));
}

const schema::TypeDescriptor* find_type(const std::vector<schema::TypeDescriptor>& types, std::string_view type_name) {
    for (const auto& t : types) {
        if (schema::is_qualified_name(type_name, t.module, t.name)) return &t;
    }
    return nullptr;
}

std::optional<nlohmann::json> stored_content_fingerprint(const schema::SchemaDescriptor& schema,
                                                         const DeferredIndex& deferred) {
    const schema::TypeDescriptor* type = find_type(schema.types, deferred.type_name);
    if (type == nullptr) return std::nullopt;
    try {
        if (deferred.index_kind == "Vector") {
            for (const auto& v : type->vector_indexes) {
                if (v.index_name != deferred.index_name) continue;
                nlohmann::json value = schema::to_json_value(v);
                // Erasing by key throws on a JSON value that is not an object, and the catch below
                // would then report the index as absent.
                if (value.is_object()) value.erase("metric");
                return value;
            }
            return std::nullopt;
        }
        for (const auto& s : type->search_indexes) {
            if (s.index_name != deferred.index_name || s.backend == schema::SearchBackend::Postgres) continue;
            if (schema::variant_name(s.backend) != deferred.index_kind) continue;
            return schema::to_json_value(s);
        }
    } catch (const nlohmann::json::exception&) {
        // A value that cannot be formed compares as absent.
    }
    return std::nullopt;
}

std::vector<DeferredIndex> changed_deferred_indexes(const schema::SchemaDescriptor& target,
                                                    const schema::SchemaDescriptor* previous) {
    std::vector<DeferredIndex> out;
    if (previous == nullptr) return out;
    for (auto& d : deferred_indexes(target)) {
        const auto before = stored_content_fingerprint(*previous, d);
        const auto now = stored_content_fingerprint(target, d);
        // An absent fingerprint on either side counts as a change: an index that the previous
        // schema lacks is listed, and two absent values are not taken as equal.
        if (before && now && *before == *now) continue;
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace zorva::indexes
