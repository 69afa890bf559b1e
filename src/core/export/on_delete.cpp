/*
 * Maps a link's deletion policies to the ON DELETE text of its foreign key. Both public functions
 * share one switch and differ only in the text for Allow: a link column can be set to null, but a
 * junction's target is NOT NULL, so its row has to go.
 */
#include "core/export/on_delete.hpp"

namespace zorva::export_ {
namespace {

using schema::DeleteAction;

std::string_view suffix(const std::vector<schema::OnDeletePolicy>& on_delete, std::string_view allow) {
    const schema::EffectiveDeletePolicy policy = schema::effective_delete_policy(on_delete);
    switch (policy.target_action) {
        case DeleteAction::Allow: return allow;
        case DeleteAction::Restrict:
            // PostgreSQL checks RESTRICT at once even on a deferrable key, so the deferred form
            // names no ON DELETE action.
            return policy.deferred ? " DEFERRABLE INITIALLY DEFERRED" : " ON DELETE RESTRICT";
        case DeleteAction::DeferredRestrict: return " DEFERRABLE INITIALLY DEFERRED";
        case DeleteAction::DeleteSource: return " ON DELETE CASCADE";
        case DeleteAction::DeleteTarget:
        case DeleteAction::DeleteTargetIfOrphan: return " ON DELETE RESTRICT";
    }
    return " ON DELETE RESTRICT";
}

}  // namespace

std::string_view fk_on_delete_suffix(const std::vector<schema::OnDeletePolicy>& on_delete) {
    return suffix(on_delete, " ON DELETE SET NULL");
}

std::string_view junction_fk_on_delete_suffix(const std::vector<schema::OnDeletePolicy>& on_delete) {
    return suffix(on_delete, " ON DELETE CASCADE");
}

}  // namespace zorva::export_
