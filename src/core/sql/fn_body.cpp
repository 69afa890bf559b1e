#include "core/sql/fn_body.hpp"

#include <algorithm>

#include "common/sql_quote.hpp"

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

bool yields_values(const ir::IrStmt& stmt, const std::vector<ir::IrCteDef>& ctes);

// A with-bound value passed through as the statement's rows.
const ir::IrCteDef* passed_through(const ir::IrSelect& select, const std::vector<ir::IrCteDef>& ctes) {
    if (select.rows.size() != 1) return nullptr;
    const auto* free = select.rows[0].get_if<ir::IrFreeExpr>();
    const auto* pass = free == nullptr ? nullptr : free->get_if<ir::IrFreeExpr::CtePassthrough>();
    if (pass == nullptr) return nullptr;
    for (const auto& cte : ctes) {
        if (cte.name == pass->cte) return &cte;
    }
    return nullptr;
}

// Whether the statement's step gives each value in the column "v" beside its record.
bool yields_values(const ir::IrStmt& stmt, const std::vector<ir::IrCteDef>& ctes) {
    if (stmt.is<ir::IrStmt::ScalarUnion>()) return true;
    if (const auto* path = stmt.get_if<ir::IrPathSelect>()) return path->result.is<ir::IrPathResult::Scalar>();
    const auto* select = stmt.get_if<ir::IrSelect>();
    if (select == nullptr || select->rows.empty()) return false;
    if (const auto* cte = passed_through(*select, ctes)) return yields_values(cte->stmt, ctes);
    return std::ranges::all_of(select->rows, [](const ir::IrRowSource& row) {
        const auto* free = row.get_if<ir::IrFreeExpr>();
        return free != nullptr && free->is<ir::IrFreeExpr::Scalar>();
    });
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
    } else if (const auto* select = output.stmt.get_if<ir::IrSelect>();
               select != nullptr && passed_through(*select, output.ctes) != nullptr &&
               yields_values(output.stmt, output.ctes)) {
        // The binding's value, not the record around it, which a function of text would
        // take as its text.
        body = "SELECT \"v\" FROM " + qi(passed_through(*select, output.ctes)->name);
    } else {
        body = emit_dml_as_cte_source(output.stmt);
        // A function of values returns the one column of its value; the record beside it
        // made a second column the server refuses.
        if (yields_values(output.stmt, output.ctes)) body = "SELECT \"v\" FROM (\n" + body + "\n) AS \"_fn\"";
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
