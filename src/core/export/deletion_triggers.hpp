#pragma once
// The row triggers that enforce what a link's deletion policy asks beyond its foreign key:
// deleting the target with its source, deleting an orphaned target, deleting the source with a
// junction's target, and every policy of a link to a polymorphic type, which has no foreign key.
#include <string>
#include <string_view>
#include <vector>

#include "core/export/implementors.hpp"
#include "core/export/link_targets.hpp"
#include "core/export/trigger_info.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// The three lists below, in this order.
std::vector<DeletionTriggerInfo> deletion_policy_trigger_infos(const schema::SchemaDescriptor& schema,
                                                               const TableMap& tables);

// Source-side DeleteTarget and DeleteTargetIfOrphan of single links stored in their owner's table.
std::vector<DeletionTriggerInfo> link_source_trigger_infos(const schema::SchemaDescriptor& schema,
                                                           const TableMap& tables);

// The triggers of junction-backed links (push_junction_deletion_triggers for each).
std::vector<DeletionTriggerInfo> multilink_deletion_trigger_infos(const schema::SchemaDescriptor& schema,
                                                                  const TableMap& tables);

// Source-side DeleteTarget or DeleteTargetIfOrphan (a trigger on the owner) and target-side
// DeleteSource (a trigger on the junction) of one junction-backed link.
void push_junction_deletion_triggers(const schema::TypeDescriptor& owner, std::string_view link,
                                     std::string_view target, const std::vector<schema::OnDeletePolicy>& on_delete,
                                     const TableMap& tables, const PolymorphicSet& polymorphic,
                                     const ImplementorsMap& implementors, std::vector<DeletionTriggerInfo>& out);

// The target-side policy of every link to a polymorphic type, on each implementor's table.
std::vector<DeletionTriggerInfo> interface_link_trigger_infos(const schema::SchemaDescriptor& schema);

// One interface link's triggers. `holder_table` and `holder_column` are qualified and quoted;
// `junction` tells a junction-held link from a column-held one.
void push_interface_link_triggers(std::string_view owner_module, std::string_view holder_table,
                                  std::string_view holder_column, std::string_view link, std::string_view owner_table,
                                  bool junction, const std::vector<schema::OnDeletePolicy>& on_delete,
                                  const std::vector<const schema::TypeDescriptor*>& implementors,
                                  std::vector<DeletionTriggerInfo>& out);

// Appends a plpgsql function running `body` before a row of `table` is deleted, and its trigger.
void emit_before_delete_trigger(std::string_view function, std::string_view trigger, std::string_view table,
                                std::string_view body, std::string& out);

}  // namespace zorva::export_
