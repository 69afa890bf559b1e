/*
 * Builds the CREATE TABLE statement of a link's junction table as text, from the two key columns
 * and those of the junction type that find_junction_type looks up. The owner's table has to exist
 * by the time the statement runs.
 */
#include "core/diff/junction_table.hpp"

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::diff {

const schema::TypeDescriptor* find_junction_type(const schema::SchemaDescriptor& schema,
                                                 const std::optional<std::string>& through) {
    if (!through) return nullptr;
    for (const auto& t : schema.types) {
        if (t.junction && schema::is_qualified_name(*through, t.module, t.name)) return &t;
    }
    return nullptr;
}

void emit_junction_table(const schema::TypeDescriptor& owner, std::string_view link,
                         const std::optional<std::string>& through, const schema::SchemaDescriptor& schema,
                         bool single, std::vector<DiffOp>& ops, const std::set<std::string, std::less<>>& filled) {
    // The cascade makes a deleted owner row take its link rows along.
    std::string columns = fmt::format("    source uuid NOT NULL REFERENCES {}(id) ON DELETE CASCADE,\n    target uuid NOT NULL",
                                      sql::qn(owner.module, owner.table));
    if (through) {
        if (const auto* junction = find_junction_type(schema, through)) {
            for (const auto& p : junction->properties) {
                if (p.name == "id") continue;
                // Each fragment brings its own leading comma, so a type without further properties
                // leaves no stray one. A required `since` gets NOT NULL unless `filled` contains
                // it.
                fmt::format_to(std::back_inserter(columns), ",\n    {} {}{}", sql::qi(p.name),
                               schema::column_ddl_type(p, junction->module),
                               p.nullable || filled.contains(p.name) ? "" : " NOT NULL");
            }
        }
    }
    // For one source, a multi-link accepts targets 2 and 3 but not 2 twice, while a single link
    // refuses the second target.
    ops.push_back(DiffOp{
        fmt::format("CREATE TABLE IF NOT EXISTS {} (\n{},\n    {}\n);",
                    sql::qn(owner.module, fmt::format("{}.{}", owner.table, link)), columns,
                    single ? "PRIMARY KEY (source)" : "PRIMARY KEY (source, target)"),
        false});
}

}  // namespace zorva::diff
