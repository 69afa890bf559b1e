#pragma once
// The ON DELETE clause of a link's foreign key, one rule for the export's table and junction keys
// and for the schema diff.
#include <string_view>
#include <vector>

#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// The suffix of a link column's foreign key, from the target-side action (Restrict when none):
// Allow " ON DELETE SET NULL"; DeleteSource " ON DELETE CASCADE"; DeferredRestrict, and Restrict
// while a source-side DeleteTarget or DeleteTargetIfOrphan may remove the target later in the
// same transaction, " DEFERRABLE INITIALLY DEFERRED"; otherwise " ON DELETE RESTRICT".
std::string_view fk_on_delete_suffix(const std::vector<schema::OnDeletePolicy>& on_delete);

// The same for the `target` key of a junction table, except that Allow removes the junction row:
// " ON DELETE CASCADE".
std::string_view junction_fk_on_delete_suffix(const std::vector<schema::OnDeletePolicy>& on_delete);

}  // namespace zorva::export_
