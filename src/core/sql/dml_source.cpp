/*
 * Turns a data-modifying statement into a WITH list that a following select can read its rows
 * from. The statement's kind picks the branch, and the branches push their steps in reading order:
 * the bindings first where the branch writes them, then the change under the name "_dml", then the
 * outbox steps that read "_dml". Steps stay separate strings until the end, so that the commas
 * between them are placed once, in the final join.
 */
#include "core/sql/dml_source.hpp"

#include "common/sql_quote.hpp"
#include "core/sql/cte_source.hpp"
#include "core/sql/insert.hpp"
#include "core/sql/joined.hpp"
#include "core/sql/link_write.hpp"
#include "core/sql/outbox.hpp"
#include "core/sql/poly_write.hpp"
#include "core/sql/step_text.hpp"
#include "core/sql/with_list.hpp"

namespace zorva::sql {
namespace {

std::string plain_step(const ir::IrStmt& stmt) { return "\"_dml\" AS (\n" + emit_dml_as_cte_source(stmt) + "\n)"; }

void append_queue(std::vector<std::string>& steps, const std::vector<ir::VectorEnqueueInfo>& vector,
                  const std::vector<const ir::SearchEnqueueInfo*>& search) {
    for (std::size_t i = 0; i < vector.size(); ++i) {
        steps.push_back(enqueue_cte_sql(vector[i], "_dml", "_eq" + std::to_string(i)));
    }
    for (std::size_t i = 0; i < search.size(); ++i) {
        // Numbering goes on from the vector steps: after two of those, "_eq0" and "_eq1", the
        // first search step is "_es2".
        steps.push_back(enqueue_search_cte_sql(*search[i], "_dml", "_es" + std::to_string(vector.size() + i)));
    }
}

}  // namespace

std::string dml_source_with(const ir::IrStmt& stmt) {
    std::vector<std::string> steps;
    // A named empty list, so that the conditional in the update branch picks between two lvalues
    // and copies neither.
    static const std::vector<ir::VectorEnqueueInfo> kNone;
    if (const auto* insert = stmt.get_if<ir::IrInsert>()) {
        if (!insert->multi_link_appends.empty()) {
            append_all(steps, emit_insert_multilink_ctes(*insert, "_dml"));
        } else {
            // A step of a plain WITH list can read only steps written before it, so the bindings
            // go ahead of the insert that reads them.
            append_all(steps, emit_user_cte_parts(insert->nested_ctes));
            steps.push_back(plain_step(stmt));
        }
        std::vector<const ir::SearchEnqueueInfo*> search;
        for (const auto& s : insert->enqueue_search) search.push_back(&s);
        append_queue(steps, insert->enqueue_vector, search);
    } else if (const auto* update = stmt.get_if<ir::IrUpdate>()) {
        const bool poly = !update->poly_implementors.empty();
        if (has_link_changes(*update)) {
            append_all(steps, poly ? emit_poly_update_multilink_ctes(*update, "_dml")
                                   : emit_update_multilink_cte_parts(*update, "_dml", true));
        } else if (poly) {
            // An interface has no table of its own: its implementors' steps, which
            // also queue their own rows.
            append_all(steps, emit_user_cte_parts(update->nested_ctes));
            append_all(steps, emit_poly_update_dml_ctes(*update, "_dml"));
        } else {
            append_all(steps, emit_user_cte_parts(update->nested_ctes));
            steps.push_back(plain_step(stmt));
        }
        std::vector<const ir::SearchEnqueueInfo*> search;
        for (const auto& s : update->enqueue_search) {
            // Entries for another object type than the target's own are passed over here, which is
            // why append_queue takes pointers to a chosen subset.
            if (s.type_name == update->target.row_kind.object_type_name()) search.push_back(&s);
        }
        append_queue(steps, poly ? kNone : update->enqueue_vector, search);
    } else if (const auto* del = stmt.get_if<ir::IrDelete>()) {
        if (!del->poly_implementors.empty()) {
            append_all(steps, emit_poly_delete_dml_ctes(*del, "_dml"));
        } else {
            steps.push_back(plain_step(stmt));
        }
        std::vector<const ir::SearchEnqueueInfo*> search;
        for (const auto& s : del->enqueue_search) search.push_back(&s);
        append_queue(steps, kNone, search);
    } else {
        steps.push_back(plain_step(stmt));
    }
    return "WITH\n" + joined(steps, ",\n") + "\n";
}

}  // namespace zorva::sql
