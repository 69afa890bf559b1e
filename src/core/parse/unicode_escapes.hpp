#pragma once

namespace zorva::parse {

// True for the characters the quoted text form writes as \u{...}: those that are
// not printable (control, format, surrogate, private-use, unassigned, and
// separators other than the ASCII space) and the grapheme-extending ones.
bool needs_unicode_escape(char32_t c) noexcept;

}  // namespace zorva::parse
