// What the reads need to know of `with` bindings: the CTE a binding compiled
// into, the object type of its rows, whether it holds values rather than
// objects, and reads of its fields.
#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {

std::string Compiler::cte_sql_name(std::string_view name) const {
    auto it = cte_sql_names.find(name);
    std::string sql = it != cte_sql_names.end() ? it->second : std::string(name);
    // Reading a CTE computed once per loop iteration ties the reader to that loop.
    if (auto loop = cte_loop_sources.find(sql); loop != cte_loop_sources.end()) {
        referenced_loop_sources.insert(loop->second);
    }
    return sql;
}

std::string Compiler::cte_source_table(std::string_view name) const {
    if (auto loop = cte_loop_sources.find(name); loop != cte_loop_sources.end()) {
        referenced_loop_sources.insert(loop->second);
    }
    return "@cte:" + std::string(name);
}

std::optional<std::string> Compiler::cte_object_type(std::string_view name) const {
    auto it = binding_types.find(name);
    if (it == binding_types.end() || it->second.find("::") == std::string::npos) return std::nullopt;
    return it->second;
}

bool Compiler::is_value_binding(std::string_view name) const {
    if (value_bindings.contains(name)) return true;
    auto it = binding_types.find(name);
    return it != binding_types.end() && it->second.find("::") == std::string::npos;
}

std::optional<ir::IrExpr> Compiler::resolve_cte_path(const parse::Path& path) {
    if (path.partial || path.steps.size() < 2) return std::nullopt;
    for (const auto& step : path.steps) {
        if (!std::holds_alternative<parse::PathStep::Name>(step.node)) return std::nullopt;
    }
    const auto& first = std::get<parse::PathStep::Name>(path.steps[0].node).name;
    std::vector<std::string> fields;
    fields.reserve(path.steps.size() - 1);
    for (std::size_t i = 1; i < path.steps.size(); ++i) {
        fields.push_back(std::get<parse::PathStep::Name>(path.steps[i].node).name);
    }
    return resolve_cte_field_chain(first, fields);
}

}  // namespace zorva::compiler
