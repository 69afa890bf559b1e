/*
 * Writes a new table's DDL by collecting column and key lines in one list and joining them at the
 * end, so no line needs to know whether a comma follows it. Columns come in declaration order,
 * properties before links, and the key line is last. Defaults are resolved through the schema and
 * the compiler. A table that already exists is left as it is.
 */
#include "core/diff/create_table.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <vector>

#include "common/sql_quote.hpp"
#include "core/diff/implied_columns.hpp"
#include "core/diff/pointer_defaults.hpp"
#include "core/export/names.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::diff {
namespace {

std::string default_clause(const std::optional<std::string>& value) {
    return value ? " DEFAULT " + *value : std::string();
}

}  // namespace

std::string emit_create_table(const schema::TypeDescriptor& type, const schema::SchemaDescriptor& schema,
                              const export_::SchemaCompiler& compiler) {
    std::vector<std::string> lines;
    for (const auto& p : type.properties) {
        lines.push_back(fmt::format("    {} {}{}{}", sql::qi(p.name), schema::column_ddl_type(p, type.module),
                                    p.nullable ? "" : " NOT NULL", default_clause(property_default(p, schema, compiler))));
    }
    for (const auto& l : type.links) {
        // A link with a junction table keeps its targets there, so it gets no column here.
        if (l.through) continue;
        lines.push_back(fmt::format("    {} uuid{}{}", sql::qi(export_::link_column(l.name)), l.nullable ? "" : " NOT NULL",
                                    default_clause(link_default(l, schema, compiler))));
    }
    // A partitioned table is keyed by its partition pointer too, as PostgreSQL requires of a key
    // on a partitioned table, and partitioned by range of it, as the export writes it.
    if (type.partition) {
        // Keys are collected already quoted, so the search for the pointer below compares like
        // with like.
        std::vector<std::string> keys;
        for (const auto& p : type.properties) {
            if (p.is_pk) keys.push_back(sql::qi(p.name));
        }
        std::string pointer = sql::qi(type.partition->pointer);
        // A pointer already in the key keeps its place, since a repeated column is an error: key
        // id with pointer at gives ("id", "at"), and without is_pk properties the pointer is the
        // whole key.
        if (std::ranges::find(keys, pointer) == keys.end()) keys.push_back(std::move(pointer));
        lines.push_back(fmt::format("    PRIMARY KEY ({})", fmt::join(keys, ", ")));
    } else if (auto key = primary_key_line(type)) {
        lines.push_back(std::move(*key));
    }
    return fmt::format("CREATE TABLE IF NOT EXISTS {} (\n{}\n){};", sql::qn(type.module, type.table), fmt::join(lines, ",\n"),
                       type.partition ? fmt::format(" PARTITION BY RANGE ({})", sql::qi(type.partition->pointer)) : "");
}

}  // namespace zorva::diff
