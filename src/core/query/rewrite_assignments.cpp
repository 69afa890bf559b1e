/*
 * Turns the rewrite rules of a type into assignments ready for SQL. The compiler supplies the
 * rules, their shared fanouts and the type's link tables; for each rule this writes the value's
 * SQL, collects the tables the value reads and matches those against the link tables. A compile
 * error is handed back unchanged.
 */
#include <algorithm>
#include <utility>

#include "common/sql_quote.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/ir/tags.hpp"
#include "core/query/schema_texts.hpp"
#include "core/sql/emit.hpp"

namespace zorva::query {
namespace {

// One table, by its PostgreSQL schema: the modules default and public name one.
bool same_table(const ir::FanoutKey& a, const ir::FanoutKey& b) {
    return a.second == b.second && sql::pg_schema(a.first) == sql::pg_schema(b.first);
}

}  // namespace

std::expected<std::vector<RewriteAssignment>, error::VexlError> compile_rewrite_assignments(
    std::string_view type_name, std::uint8_t events, const schema::SchemaDescriptor& schema) {
    auto compiled = compiler::compile_rewrites(type_name, events, schema);
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    std::vector<RewriteAssignment> out;
    out.reserve(compiled->rules.size());
    for (auto& rule : compiled->rules) {
        // The SQL and the table list are taken while the rule still owns its value, which is moved
        // into the result at the end of the loop.
        std::string sql = sql::emit_expr_with_fanouts(rule.value, *compiled->fanouts);
        auto tables = ir::tags::tables_read(rule.value, *compiled->fanouts);
        bool reads_junction = false;
        std::vector<compiler::LinkRowsTable> own_read;
        const auto reads = [&](const ir::FanoutKey& table) {
            return std::ranges::any_of(tables, [&](const ir::FanoutKey& t) { return same_table(t, table); });
        };
        for (const auto& links : compiled->link_tables) {
            if (!reads(links.table)) continue;
            // Set for link tables that are not the type's own too, so it can be true while
            // `own_read` stays empty.
            reads_junction = true;
            // The same table may come up twice, for instance once under default and once under
            // public; the first is kept, which preserves the order.
            const bool listed =
                std::ranges::any_of(own_read, [&](const auto& o) { return same_table(o.table, links.table); });
            if (links.own && !listed) own_read.push_back(links);
        }
        out.push_back(RewriteAssignment{.pointer = std::move(rule.pointer), .column = std::move(rule.column),
                                        .value_sql = std::move(sql), .value = std::move(rule.value),
                                        .reads_junction = reads_junction, .link_tables_read = std::move(own_read)});
    }
    return out;
}

}  // namespace zorva::query
