/*
 * Detects schema changes through serialised JSON, so a field that to_json_value omits goes
 * unnoticed.
 */
#include "core/diff/schema_changed.hpp"

#include <nlohmann/json.hpp>

#include "core/schema/schema_json.hpp"

namespace zorva::diff {

bool schema_content_changed(const schema::SchemaDescriptor& target, const schema::SchemaDescriptor* previous) {
    // A default-constructed target with null previous yields false.
    const schema::SchemaDescriptor empty;
    return schema::to_json_value(target) != schema::to_json_value(previous != nullptr ? *previous : empty);
}

}  // namespace zorva::diff
