#include "core/query/write_test.hpp"

#include "core/ir/ir.hpp"

namespace zorva::query {

bool stmt_writes(const ir::IrStmt& stmt) noexcept {
    const ir::IrStmt* s = &stmt;
    while (true) {
        if (s->is<ir::IrInsert>() || s->is<ir::IrUpdate>() || s->is<ir::IrDelete>()) return true;
        if (const auto* select = s->get_if<ir::IrSelect>(); select != nullptr && select->dml_source) {
            s = select->dml_source->get();
        } else if (const auto* loop = s->get_if<ir::IrFor>()) {
            s = loop->body.get();
        } else {
            return false;
        }
    }
}

bool mutates(const ir::IrOutput& ir) noexcept {
    if (stmt_writes(ir.stmt)) return true;
    for (const auto& cte : ir.ctes) {
        if (stmt_writes(cte.stmt)) return true;
    }
    return false;
}

}  // namespace zorva::query
