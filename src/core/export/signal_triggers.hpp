#pragma once
// Signals: after each insert, update or delete a type's signals name, a row trigger writes the
// change into the internal signal outbox, whose own trigger notifies the outbox's listeners.
#include <vector>

#include "core/export/trigger_info.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

// At most one trigger per type that is neither abstract nor a junction type, merging all its
// signals; none when the signals name no event.
std::vector<DeletionTriggerInfo> signal_trigger_infos(const schema::SchemaDescriptor& schema);

}  // namespace zorva::export_
