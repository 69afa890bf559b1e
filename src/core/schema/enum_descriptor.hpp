#pragma once
#include <string>
#include <vector>

#include "core/schema/qualified_name.hpp"

namespace zorva::schema {

// An enum type of the schema; the standard library's built-in enums use the same record.
struct EnumDescriptor {
    std::string name{};
    std::string module{};
    std::vector<std::string> members{};
    friend bool operator==(const EnumDescriptor&, const EnumDescriptor&) = default;
};

}  // namespace zorva::schema
