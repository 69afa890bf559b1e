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
        std::string sql = sql::emit_expr_with_fanouts(rule.value, *compiled->fanouts);
        auto tables = ir::tags::tables_read(rule.value, *compiled->fanouts);
        const bool reads_junction = std::ranges::any_of(compiled->junctions, [&](const ir::FanoutKey& junction) {
            return std::ranges::any_of(tables, [&](const ir::FanoutKey& t) { return same_table(t, junction); });
        });
        out.push_back(RewriteAssignment{.pointer = std::move(rule.pointer), .column = std::move(rule.column),
                                        .value_sql = std::move(sql), .value = std::move(rule.value),
                                        .reads_junction = reads_junction, .tables_read = std::move(tables)});
    }
    return out;
}

}  // namespace zorva::query
