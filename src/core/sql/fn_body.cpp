#include "core/sql/fn_body.hpp"

#include "core/sql/clauses.hpp"
#include "core/sql/context.hpp"
#include "core/sql/cte_source.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/with_list.hpp"

namespace zorva::sql {
namespace {

const ir::IrExpr* bare_expression(const ir::IrStmt& stmt) {
    const auto* select = stmt.get_if<ir::IrSelect>();
    if (select == nullptr || select->rows.size() != 1) return nullptr;
    const auto* free = select->rows[0].get_if<ir::IrFreeExpr>();
    if (free == nullptr) return nullptr;
    const auto* scalar = free->get_if<ir::IrFreeExpr::Scalar>();
    return scalar == nullptr ? nullptr : &scalar->value;
}

}  // namespace

std::string emit_fn_body(const ir::IrOutput& output) {
    context::FanoutScope fanouts(*output.subtype_fanouts);
    std::string body;
    if (const auto* value = bare_expression(output.stmt)) {
        // The select's clauses stay: a filter that drops the value leaves the
        // function without one.
        const auto& select = *output.stmt.get_if<ir::IrSelect>();
        body = select.distinct ? "SELECT DISTINCT " : "SELECT ";
        append_expr(body, *value);
        append_clauses(body, select);
    } else if (const auto* path = output.stmt.get_if<ir::IrPathSelect>();
               path != nullptr && path->result.is<ir::IrPathResult::Scalar>()) {
        // The step of a walk to values has two columns, the row and the value; a
        // function returns the value alone.
        body = "SELECT v FROM (\n" + emit_dml_as_cte_source(output.stmt) + "\n) AS _values";
    } else {
        body = emit_dml_as_cte_source(output.stmt);
    }
    if (!output.ctes.empty()) body = emit_cte_prefix(output.ctes) + body;
    // A computed global is computed by the body itself, in a step of its own.
    std::vector<ir::IrGlobalCte> computed;
    for (const auto& g : output.global_ctes) {
        if (g.is<ir::Box<ir::IrComputedGlobalCte>>()) computed.push_back(g);
    }
    if (computed.empty()) return body;
    return with_global_ctes(std::move(body), computed);
}

}  // namespace zorva::sql
