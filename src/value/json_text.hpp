#pragma once
// Compact JSON text as the value layer's JSON writers share it: byte and UUID
// texts and whole JSON trees. Strings and numbers are spelled by common/text.
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace zorva::value {

// Lower-case hexadecimal digits, two per byte, no prefix.
void append_hex(std::span<const std::uint8_t> bytes, std::string& out);

// The hyphenated lower-case text form of a UUID, 8-4-4-4-12 hex digits.
void append_uuid_text(const std::array<std::uint8_t, 16>& uuid, std::string& out);

// A JSON value tree written compactly (no spaces or newlines), object members
// in the tree's key order, finite doubles in their shortest round-trip form and
// non-finite ones as null.
void append_json_tree(const nlohmann::json& tree, std::string& out);

}  // namespace zorva::value
