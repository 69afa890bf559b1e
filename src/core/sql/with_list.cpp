#include "core/sql/with_list.hpp"

#include "common/sql_quote.hpp"
#include "core/sql/cte_source.hpp"
#include "core/sql/pending.hpp"

namespace zorva::sql {
namespace {

std::string joined(const std::vector<std::string>& items, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

// A step evaluated once per row of the loop step it is correlated to, each row
// carrying that loop row's value in "_outer__{name}".
std::string general_step(const ir::IrCteDef& cte) {
    const std::string name = qi(cte.name);
    const std::string body = emit_dml_as_cte_source(cte.stmt);
    if (!cte.correlated_to) return name + " AS (\n" + body + "\n)";
    const std::string loop = qi(*cte.correlated_to);
    return name + " AS (\nSELECT " + loop + ".\"v\" AS " + qi("_outer__" + cte.name) + ", \"_row\".*\nFROM " + loop +
           "\nCROSS JOIN LATERAL (\n" + body + "\n) AS \"_row\"\n)";
}

void append_parts(std::vector<std::string>& steps, const std::vector<ir::IrCteDef>& ctes) {
    for (const auto& cte : ctes) {
        using S = ir::IrStmt;
        switch (cte.stmt.kind()) {
            case S::kind_of<ir::IrInsert>:
            case S::kind_of<ir::IrUpdate>:
            case S::kind_of<ir::IrDelete>:
            case S::kind_of<ir::IrFor>: not_written("data-modifying statements as WITH steps");
            default: steps.push_back(general_step(cte)); break;
        }
    }
}

}  // namespace

std::vector<std::string> emit_user_cte_parts(const std::vector<ir::IrCteDef>& ctes) {
    std::vector<std::string> steps;
    steps.reserve(ctes.size());
    append_parts(steps, ctes);
    return steps;
}

std::string emit_cte_prefix(const std::vector<ir::IrCteDef>& ctes) {
    return "WITH\n" + joined(emit_user_cte_parts(ctes), ",\n") + "\n";
}

std::optional<std::string> merge_into_existing_with(const std::string& sql, const std::vector<std::string>& steps) {
    if (sql.size() < 5 || steps.empty() || !sql.starts_with("WITH") || (sql[4] != '\n' && sql[4] != ' ')) {
        return std::nullopt;
    }
    std::string out = "WITH ";
    out += joined(steps, ",\n     ");
    out += ",\n     ";
    out.append(sql, 5);
    return out;
}

std::vector<std::string> emit_global_cte_parts(const std::vector<ir::IrGlobalCte>& global_ctes) {
    std::vector<std::string> steps;
    steps.reserve(global_ctes.size());
    for (const auto& g : global_ctes) {
        if (const auto* param = g.get_if<ir::IrGlobalCte::Param>()) {
            steps.push_back(qi(param->name) + " AS (SELECT $" + std::to_string(param->param_index + 1) + "::" +
                            param->pg_type + " AS \"value\")");
        } else {
            const auto& computed = **g.get_if<ir::Box<ir::IrComputedGlobalCte>>();
            steps.push_back(qi(computed.name) + " AS (\n" + emit_for_global_cte(computed.stmt) + "\n)");
        }
    }
    return steps;
}

std::string with_cte_defs(std::string sql, const std::vector<ir::IrCteDef>& ctes) {
    auto steps = emit_user_cte_parts(ctes);
    if (auto merged = merge_into_existing_with(sql, steps)) return std::move(*merged);
    return "WITH\n" + joined(steps, ",\n") + "\n" + sql;
}

std::string with_global_ctes(std::string sql, const std::vector<ir::IrGlobalCte>& global_ctes) {
    auto steps = emit_global_cte_parts(global_ctes);
    if (auto merged = merge_into_existing_with(sql, steps)) return std::move(*merged);
    return "WITH " + joined(steps, ",\n     ") + "\n" + sql;
}

std::string prefix_body_ctes(std::string body, const std::vector<ir::IrCteDef>& ctes) {
    if (ctes.empty()) return body;
    return with_cte_defs(std::move(body), ctes);
}

std::vector<ir::IrCteDef> uncorrelated_body_ctes(const std::vector<ir::IrCteDef>& ctes) {
    std::vector<ir::IrCteDef> out;
    out.reserve(ctes.size());
    for (const auto& cte : ctes) out.push_back(ir::IrCteDef{cte.name, cte.stmt, cte.type_name, std::nullopt});
    return out;
}

}  // namespace zorva::sql
