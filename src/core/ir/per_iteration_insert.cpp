/*
 * Resolves an append's CTE reference to the insert bound under that name.
 */
#include "core/ir/per_iteration_insert.hpp"

namespace zorva::ir {

const IrInsert* per_iteration_insert(const IrMultiLinkMutation& append, const std::vector<IrCteDef>& ctes) {
    const auto* ref = append.values.source.get_if<IrMultiLinkValueSource::CteRef>();
    if (ref == nullptr || !append.values.link_props.empty()) return nullptr;
    for (const auto& cte : ctes) {
        if (cte.name != ref->cte) continue;
        const auto* insert = cte.stmt.get_if<IrInsert>();
        // The first CTE of that name decides: failing a condition here gives null, with no later
        // one tried.
        if (insert == nullptr || !insert->id_default_sql || !insert->multi_link_appends.empty()) return nullptr;
        return insert;
    }
    return nullptr;
}

}  // namespace zorva::ir
