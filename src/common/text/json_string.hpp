#pragma once
// A text as a JSON string literal (RFC 8259) with the least escaping: quote, backslash and the
// control characters; everything else, non-ASCII and U+007F included, is copied as it is. The
// schema JSON form and the JSON the value layer writes spell strings alike.
#include <string>
#include <string_view>

namespace zorva::text {

void append_json_string(std::string& out, std::string_view text);

}  // namespace zorva::text
