/*
 * Gathers the names of the triggers a schema calls for, grouped by the table that carries them.
 * The names come from the same generators that the export uses, one per kind of trigger, while the
 * tables for cache invalidation are worked out here from the types and their links.
 */
#include "core/diff/expected_triggers.hpp"

#include "core/diff/interface_membership.hpp"
#include "core/export/deletion_triggers.hpp"
#include "core/export/exclusive_triggers.hpp"
#include "core/export/junctions.hpp"
#include "core/export/signal_triggers.hpp"
#include "core/export/user_triggers.hpp"

namespace zorva::diff {

std::set<NameKey> cache_trigger_tables(const schema::SchemaDescriptor& schema) {
    std::set<NameKey> out;
    for (const auto& t : schema.types) {
        // A junction type has no table of its own: its rows live in the junction tables of the
        // links through it, which their owners list below.
        if (t.abstract_ || t.junction || junction_table_belongs_to_an_interface(schema, t)) continue;
        out.emplace(t.module, t.table);
        // A multilink always has a junction table, a single link only if it goes through a
        // junction type.
        for (const auto& m : t.multilinks) out.emplace(t.module, export_::junction_name(t.table, m.name));
        for (const auto& l : t.links) {
            if (l.through) out.emplace(t.module, export_::junction_name(t.table, l.name));
        }
    }
    return out;
}

TriggerMap expected_triggers(const schema::SchemaDescriptor& schema, const export_::TableMap& tables,
                             const export_::SchemaCompiler& compiler) {
    TriggerMap out;
    const auto add = [&](const std::string& module, const std::string& table, std::string name) {
        // The set merges equal names, so a trigger reported twice for one table is listed once.
        out[NameKey{module, table}].insert(std::move(name));
    };
    // Each record carries two triggers, one for inserts and one for updates, and both are expected
    // on its table.
    for (auto& info : export_::interface_exclusive_trigger_infos(schema)) {
        add(info.table_module, info.table, std::move(info.insert_trigger));
        add(info.table_module, info.table, std::move(info.update_trigger));
    }
    for (auto& info : export_::deletion_policy_trigger_infos(schema, tables)) add(info.module, info.table, std::move(info.name));
    for (auto& info : export_::signal_trigger_infos(schema)) add(info.module, info.table, std::move(info.name));
    for (auto& record : export_::user_trigger_names(schema, compiler)) add(record.module, record.table, std::move(record.name));
    for (const auto& [module, table] : cache_trigger_tables(schema)) add(module, table, std::string(export_::kCacheTriggerName));
    return out;
}

}  // namespace zorva::diff
