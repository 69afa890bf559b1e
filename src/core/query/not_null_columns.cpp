/*
 * Lists the columns whose null means a missing required link or link property, limited to tables a
 * statement touches. One pass over the schema's types checks each concrete, non-junction type
 * twice: its own table for required link columns, then the separate tables of links that go
 * through a junction type. Each result carries the finished message, so no schema lookup is needed
 * once a null is reported.
 */
#include "core/query/not_null_columns.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::query {
namespace {

// The pointer leads into schema.types and is good only while that vector stays unchanged; null
// means no type has the name.
const schema::TypeDescriptor* find_type(const schema::SchemaDescriptor& schema, std::string_view qualified) {
    const auto it = std::ranges::find_if(schema.types, [&](const schema::TypeDescriptor& t) {
        return schema::is_qualified_name(qualified, t.module, t.name);
    });
    return it == schema.types.end() ? nullptr : &*it;
}

}  // namespace

std::vector<sql::NotNullColumn> not_null_columns(const schema::SchemaDescriptor& schema,
                                                 const std::vector<std::string>& tags) {
    std::vector<sql::NotNullColumn> out;
    const auto touched = [&](const std::string& pg_schema, const std::string& table) {
        // Binary search needs `tags` sorted by bytes; in an unsorted list a touched table could be
        // missed without any error.
        return std::ranges::binary_search(tags, fmt::format("{}.{}", pg_schema, table));
    };
    for (const auto& t : schema.types) {
        if (t.abstract_ || t.junction) continue;
        // Tags use the PostgreSQL schema, so table `post` of module default is looked up as
        // `public.post`.
        const std::string pg_schema = t.module == "default" ? "public" : t.module;
        const std::string qualified = schema::qualified_name(t);
        if (touched(pg_schema, t.table)) {
            for (const auto& l : t.links) {
                // A link with a through type has no column here; its table is handled below.
                if (l.nullable || l.through) continue;
                out.push_back({pg_schema, t.table, schema::link_column(l.name),
                               fmt::format("missing value for required link '{}' of '{}'", l.name, qualified)});
            }
        }
        // A link through a junction type keeps its properties in a table of its own.
        const auto link_table = [&](const std::string& link, const std::optional<std::string>& through) {
            // The table name itself contains a dot: link `drugs` of table `prescription` in module
            // default gives the tag `public.prescription.drugs`.
            const std::string table = fmt::format("{}.{}", t.table, link);
            const schema::TypeDescriptor* props = through ? find_type(schema, *through) : nullptr;
            if (props == nullptr || !props->junction || !touched(pg_schema, table)) return;
            for (const auto& p : props->properties) {
                if (p.nullable || p.is_pk) continue;
                out.push_back({pg_schema, table, p.name,
                               fmt::format("missing value for required link property '{}' of link '{}' of '{}'",
                                           p.name, link, qualified)});
            }
        };
        // Multilinks without a through type, or whose through type is no junction, end at the null
        // or junction test and add nothing.
        for (const auto& m : t.multilinks) link_table(m.name, m.through);
        for (const auto& l : t.links) {
            if (l.through) link_table(l.name, l.through);
        }
    }
    return out;
}

}  // namespace zorva::query
