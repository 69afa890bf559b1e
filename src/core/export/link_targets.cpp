/*
 * Builds the lookups that turn a link's target name into tables and resolves names with them. The
 * polymorphic set has to be asked before the table map, since the map also has an entry for
 * abstract types, which have no table of their own.
 */
#include "core/export/link_targets.hpp"

#include <fmt/format.h>

#include "common/sql_quote.hpp"

namespace zorva::export_ {

TableMap table_map(const schema::SchemaDescriptor& schema) {
    TableMap out;
    out.reserve(schema.types.size());
    for (const auto& t : schema.types) {
        // When two types share a name the first one stays, as try_emplace leaves an existing entry
        // alone.
        out.try_emplace(schema::qualified_name(t), TableRef{t.module, t.table});
    }
    return out;
}

PolymorphicSet polymorphic_types(const schema::SchemaDescriptor& schema) {
    PolymorphicSet out;
    for (const auto& t : schema.types) {
        // An abstract type has no table whatever its view: its objects are its implementors' rows.
        if (t.abstract_) out.insert(schema::qualified_name(t));
        for (const auto& b : t.bases) out.insert(b);
    }
    return out;
}

std::optional<std::vector<std::string>> target_table_qnames(std::string_view target, const TableMap& tables,
                                                            const PolymorphicSet& polymorphic,
                                                            const ImplementorsMap& implementors) {
    if (polymorphic.contains(target)) {
        const auto it = implementors.find(std::string(target));
        // A polymorphic target without implementors gives nullopt, like an unknown name, so a
        // returned list has at least one table.
        if (it == implementors.end() || it->second.empty()) return std::nullopt;
        std::vector<std::string> out;
        out.reserve(it->second.size());
        for (const auto* t : it->second) out.push_back(sql::qn(t->module, t->table));
        return out;
    }
    const auto it = tables.find(std::string(target));
    if (it == tables.end()) return std::nullopt;
    return std::vector<std::string>{sql::qn(it->second.module, it->second.table)};
}

}  // namespace zorva::export_
