#pragma once
// Compact JSON text: the escapes and number forms every JSON writer of the
// value layer shares.
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zorva::value {

// A JSON string literal: quotation mark and backslash escaped with a
// backslash, control characters below 0x20 as \b, \f, \n, \r, \t or \u00xx
// (lower-case hex), every other byte unchanged.
void append_json_string(std::string_view text, std::string& out);

// Lower-case hexadecimal digits, two per byte, no prefix.
void append_hex(std::span<const std::uint8_t> bytes, std::string& out);

// The hyphenated lower-case text form of a UUID, 8-4-4-4-12 hex digits.
void append_uuid_text(const std::array<std::uint8_t, 16>& uuid, std::string& out);

// A JSON value tree written compactly (no spaces or newlines), object members
// in the tree's key order, finite doubles in their shortest round-trip form and
// non-finite ones as null.
void append_json_tree(const nlohmann::json& tree, std::string& out);

}  // namespace zorva::value
