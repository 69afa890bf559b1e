#include "core/query/write_test.hpp"

#include "core/ir/ir.hpp"

namespace zorva::query {

namespace {

bool any_writes(const std::vector<ir::IrCteDef>& ctes) noexcept {
    for (const auto& cte : ctes) {
        if (stmt_writes(cte.stmt)) return true;
    }
    return false;
}

}  // namespace

bool stmt_writes(const ir::IrStmt& stmt) noexcept {
    const ir::IrStmt* s = &stmt;
    while (true) {
        if (s->is<ir::IrInsert>() || s->is<ir::IrUpdate>() || s->is<ir::IrDelete>()) return true;
        if (const auto* select = s->get_if<ir::IrSelect>(); select != nullptr && select->dml_source) {
            s = select->dml_source->get();
        } else if (const auto* loop = s->get_if<ir::IrFor>()) {
            // A body that selects what it writes keeps the write in a CTE of its own.
            if (any_writes(loop->body_ctes)) return true;
            s = loop->body.get();
        } else {
            return false;
        }
    }
}

bool mutates(const ir::IrOutput& ir) noexcept {
    // A call that writes or answers anew on each run makes the statement no read whose
    // result may be served again.
    return ir.calls_volatile || stmt_writes(ir.stmt) || any_writes(ir.ctes);
}

}  // namespace zorva::query
