#include "core/export/hidden_change.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "common/sql_quote.hpp"

namespace zorva::export_ {

std::string visible_columns_unchanged(const schema::TypeDescriptor& type) {
    std::vector<std::string> seen;
    std::string nulls;
    const auto add = [&](const std::string& column) {
        if (std::ranges::find(seen, column) != seen.end()) return;
        seen.push_back(column);
        nulls += fmt::format("{}{}, NULL", nulls.empty() ? "" : ", ", sql::sql_str(column));
    };
    for (const auto& v : type.vector_indexes) add(v.column_name());
    for (const auto& s : type.search_indexes) add(s.column_name());
    if (nulls.empty()) return {};
    // The record keeps every other column's value as it is; its text writes each one with the
    // column's own output, scale and sign included.
    return fmt::format("jsonb_populate_record(OLD, jsonb_build_object({0}))::text = "
                       "jsonb_populate_record(NEW, jsonb_build_object({0}))::text",
                       nulls);
}

std::string hidden_only_change(const schema::TypeDescriptor& type, bool row_written) {
    std::vector<std::string> seen;
    std::string changed;
    const auto add = [&](std::string column, bool generated) {
        if (std::ranges::find(seen, column) != seen.end()) return;
        const std::string q = sql::qi(column);
        seen.push_back(std::move(column));
        if (!changed.empty()) changed += " OR ";
        changed += generated && !row_written
                       ? fmt::format("(NEW.{0} IS NOT NULL AND OLD.{0} IS DISTINCT FROM NEW.{0})", q)
                       : fmt::format("OLD.{0} IS DISTINCT FROM NEW.{0}", q);
    };
    for (const auto& v : type.vector_indexes) add(v.column_name(), false);
    // Only a search index served by PostgreSQL has a column; naming another would fail the trigger.
    for (const auto& s : type.search_indexes) {
        if (s.backend == schema::SearchBackend::Postgres) add(s.column_name(), true);
    }
    if (changed.empty()) return {};
    return fmt::format("({}) AND {}", changed, visible_columns_unchanged(type));
}

}  // namespace zorva::export_
