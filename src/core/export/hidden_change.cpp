#include "core/export/hidden_change.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "common/sql_quote.hpp"

namespace zorva::export_ {

std::string hidden_keys(const schema::TypeDescriptor& type) {
    std::string out;
    for (const auto& v : type.vector_indexes) out += " - " + sql::sql_str(v.column_name());
    for (const auto& s : type.search_indexes) out += " - " + sql::sql_str(s.column_name());
    return out;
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
    const std::string keys = hidden_keys(type);
    return fmt::format("({}) AND (to_jsonb(OLD){}) = (to_jsonb(NEW){})", changed, keys, keys);
}

}  // namespace zorva::export_
