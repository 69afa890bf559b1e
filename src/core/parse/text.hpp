#pragma once
// The IR debug printers still spell the text forms through the front end's names; these forward
// to the text module so the printers keep one rule with everything else until they call it
// themselves.
#include <string>
#include <string_view>

#include "common/text/float_text.hpp"
#include "common/text/quote.hpp"

namespace zorva::parse {

inline void append_quoted(std::string& out, std::string_view text) { text::append_quoted(out, text); }

inline void append_float_debug(std::string& out, double v) { text::append_float(out, v, text::FloatLayout::Debug); }

}  // namespace zorva::parse
