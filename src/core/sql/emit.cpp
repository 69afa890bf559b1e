// The writer's entry and its statement switch.
#include "core/sql/emit.hpp"

#include "core/sql/bound_select.hpp"
#include "core/sql/context.hpp"
#include "core/sql/dml_stmt.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/free_rows.hpp"
#include "core/sql/function_select.hpp"
#include "core/sql/group.hpp"
#include "core/sql/path_select.hpp"
#include "core/sql/scalar_union.hpp"
#include "core/sql/search.hpp"
#include "core/sql/unread_parameters.hpp"
#include "core/sql/update.hpp"
#include "core/sql/with_list.hpp"

namespace zorva::sql {
namespace {

// Sends a select to the writer that fits its row sources: one bound source, a union of several
// bound ones, or free rows when even one source is not bound.
SqlOutput emit_select(const ir::IrSelect& select, const std::vector<ir::IrCteDef>& ctes) {
    const auto& rows = select.rows;
    // An empty list counts as not bound, so a select without sources goes to the free-rows writer
    // and rows[0] is read only when it exists.
    bool all_bound = !rows.empty();
    for (const auto& r : rows) all_bound = all_bound && r.is<ir::IrRowSource::Bound>();
    if (!all_bound) return emit_free_rows(select, rows, ctes);
    if (rows.size() == 1) {
        const auto& bound = *rows[0].get_if<ir::IrRowSource::Bound>();
        return emit_bound_select(select, bound.source, bound.shape);
    }
    return emit_bound_union_select(select, rows);
}

// The statement's CTE definitions (when it has any), then the global steps in
// front of everything.
SqlOutput with_lists(SqlOutput out, const ir::IrOutput& output) {
    if (!output.ctes.empty()) out.sql = with_cte_defs(std::move(out.sql), output.ctes);
    // Placed second so that the global steps end up in front of the definitions added just above;
    // swapping the two lines would swap the lists.
    if (!output.global_ctes.empty()) out.sql = with_global_ctes(std::move(out.sql), output.global_ctes);
    return out;
}

// The global steps alone: the branch placed the CTE definitions itself.
SqlOutput with_global_steps(SqlOutput out, const ir::IrOutput& output) {
    if (!output.global_ctes.empty()) out.sql = with_global_ctes(std::move(out.sql), output.global_ctes);
    return out;
}

SqlOutput emit_output(const ir::IrOutput& output) {
    using S = ir::IrStmt;
    const auto& stmt = output.stmt;
    switch (stmt.kind()) {
        case S::kind_of<ir::IrSelect>: return with_lists(emit_select(*stmt.get_if<ir::IrSelect>(), output.ctes), output);
        case S::kind_of<ir::IrPathSelect>: return with_lists(emit_path_select(*stmt.get_if<ir::IrPathSelect>()), output);
        case S::kind_of<ir::IrInsert>: return with_lists(emit_insert_stmt(*stmt.get_if<ir::IrInsert>()), output);
        // Updates and loops receive the CTE definitions and weave them among their own steps, so
        // only the global steps are added here. Using with_lists would place the definitions
        // twice.
        case S::kind_of<ir::IrUpdate>:
            return with_global_steps(emit_update_stmt(*stmt.get_if<ir::IrUpdate>(), output.ctes), output);
        case S::kind_of<ir::IrDelete>: return with_lists(emit_delete_stmt(*stmt.get_if<ir::IrDelete>()), output);
        case S::kind_of<ir::IrFor>:
            return with_global_steps(emit_for_stmt(*stmt.get_if<ir::IrFor>(), output.ctes, emit_select), output);
        case S::kind_of<ir::IrGroup>: return with_lists(emit_group(*stmt.get_if<ir::IrGroup>()), output);
        case S::kind_of<ir::IrFunctionSelect>:
            return with_lists(emit_function_select(*stmt.get_if<ir::IrFunctionSelect>()), output);
        case S::kind_of<ir::IrVectorSearch>:
            return with_lists(emit_vector_search(*stmt.get_if<ir::IrVectorSearch>()), output);
        case S::kind_of<ir::IrFtsSearch>: return with_lists(emit_fts_search(*stmt.get_if<ir::IrFtsSearch>()), output);
        // The remaining kind is the scalar union, and the pointer is read without a test. A new
        // statement kind needs its own case above, or it would be taken for a union.
        default: {
            auto sql = emit_scalar_union(stmt.get_if<S::ScalarUnion>()->operands);
            return with_lists(SqlOutput{std::move(sql), std::nullopt, ShapeNode::Scalar{"", 0}}, output);
        }
    }
}

}  // namespace

SqlOutput emit(const ir::IrOutput& output) {
    // Both scopes put the enclosing write's maps back however the write ends.
    context::FanoutScope fanouts(*output.subtype_fanouts);
    // Declared before the scope that uses it, and so destroyed after it. It has to be filled
    // before emit_output runs, because append_expr looks a CTE's loop up while it writes the
    // reference.
    context::CorrelatedMap correlated;
    context::collect_correlated_ctes(output.ctes, correlated);
    // The statement's own lists: a loop's body bindings are read once per iteration too.
    context::collect_correlated_within(output.stmt, correlated);
    context::CorrelatedScope correlation(correlated);
    SqlOutput out = emit_output(output);
    // Works on the finished text, with both scopes still installed, so it must stay after
    // emit_output.
    out.sql = with_unread_parameters(std::move(out.sql), output);
    return out;
}

}  // namespace zorva::sql
