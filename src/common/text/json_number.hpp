#pragma once
// The number grammar of JSON (RFC 8259): where a text is written into a document as a bare
// number, it must be one, or the document is broken or means another number.
#include <string_view>

namespace zorva::text {

// An optional minus, then 0 or digits not starting with 0, then optionally a point and one or
// more digits, then optionally e or E, an optional sign and one or more digits. Nothing else:
// no plus sign, no white space, no leading point, no hexadecimal, no "NaN" or "Infinity".
bool is_json_number(std::string_view text) noexcept;

}  // namespace zorva::text
