/*
 * Lists the columns that a type's properties and single links take in its own table, and writes
 * the primary key line of that table from the properties marked as keys.
 */
#include "core/diff/implied_columns.hpp"

#include "common/sql_quote.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::diff {

std::vector<ImpliedColumn> implied_columns(const schema::TypeDescriptor& type) {
    std::vector<ImpliedColumn> out;
    out.reserve(type.properties.size() + type.links.size());
    for (const auto& p : type.properties) out.push_back({p.name, schema::column_ddl_type(p, type.module)});
    for (const auto& l : type.links) {
        if (!l.through) out.push_back({export_::link_column(l.name), "uuid"});
    }
    return out;
}

std::optional<std::string> primary_key_line(const schema::TypeDescriptor& type) {
    std::string keys;
    for (const auto& p : type.properties) {
        if (!p.is_pk) continue;
        // The separator goes before every key but the first: two keys a and b give PRIMARY KEY
        // ("a", "b").
        if (!keys.empty()) keys += ", ";
        keys += sql::qi(p.name);
    }
    if (keys.empty()) return std::nullopt;
    return "    PRIMARY KEY (" + keys + ")";
}

}  // namespace zorva::diff
