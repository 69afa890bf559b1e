#pragma once
// Which links of a through type with a table of its own hold a link's pairs.
#include <string_view>

#include "core/schema/descriptors.hpp"

namespace zorva::schema {

// The first link to the owner, and the first other link to the target (the same link when it is
// the only one). Either may be missing.
struct ThroughLinks {
    const LinkDescriptor* owner = nullptr;
    const LinkDescriptor* target = nullptr;
};

// `owner_name` and `target` are qualified type names, compared with the links' targets as written.
ThroughLinks through_links(const TypeDescriptor& through, std::string_view owner_name, std::string_view target);

}  // namespace zorva::schema
