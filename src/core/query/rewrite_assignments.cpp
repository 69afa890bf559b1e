#include <algorithm>
#include <utility>

#include "core/ir/compiler/compile.hpp"
#include "core/query/schema_texts.hpp"
#include "core/sql/emit.hpp"

namespace zorva::query {

std::expected<std::vector<RewriteAssignment>, error::VexlError> compile_rewrite_assignments(
    std::string_view type_name, std::uint8_t events, const schema::SchemaDescriptor& schema) {
    auto compiled = compiler::compile_rewrites(type_name, events, schema);
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    std::vector<RewriteAssignment> out;
    out.reserve(compiled->rules.size());
    for (auto& rule : compiled->rules) {
        std::string sql = sql::emit_expr_with_fanouts(rule.value, *compiled->fanouts);
        const bool reads_junction = std::ranges::any_of(
            compiled->junction_names, [&](const std::string& name) { return sql.find(name) != std::string::npos; });
        out.push_back(RewriteAssignment{.pointer = std::move(rule.pointer), .column = std::move(rule.column),
                                        .value_sql = std::move(sql), .value = std::move(rule.value),
                                        .reads_junction = reads_junction});
    }
    return out;
}

}  // namespace zorva::query
