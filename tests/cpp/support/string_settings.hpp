#pragma once
// Test-only: whether SQL text reads the same on a session whose standard_conforming_strings is
// off as on one where it is on (the server's default), where a plain '…' literal reads a
// backslash as an escape.
#include <optional>
#include <string>
#include <string_view>

namespace zorva::testing {

// The first token of `sql` that the two sessions read otherwise (its text and some context), or
// none when every token reads alike. The text of a dollar-quoted body (a function's or a DO
// block's, whose statements the server parses when they run, under the session's setting then)
// is read the same way, and so are bodies inside it.
std::optional<std::string> read_otherwise_without_standard_strings(std::string_view sql);

}  // namespace zorva::testing
