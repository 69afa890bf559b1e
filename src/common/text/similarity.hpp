#pragma once
// How alike two short texts are, for "did you mean" suggestions.
#include <string_view>

namespace zorva::text {

// The Jaro–Winkler similarity of two UTF-8 texts, compared character by
// character: 1 for equal texts (two empty ones included), 0 when either is
// empty or nothing matches. The Jaro score earns the Winkler bonus (0.1 per
// character of common prefix, at most four) only above 0.7. A byte that does
// not start a valid UTF-8 sequence counts as one character of its own.
double jaro_winkler(std::string_view a, std::string_view b);

}  // namespace zorva::text
