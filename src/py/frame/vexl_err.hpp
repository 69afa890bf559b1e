#pragma once
// Query-language errors become exceptions of the Python package's own
// hierarchy (zorva.exceptions), built by the class method _from_transpiler.
#include "core/error/vexl_error.hpp"
#include "py/bind/ref.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zorva::py {

// The exception to raise for `error`, a query-language error of compiling
// `text` (none when the error is not about one text: export, validation).
// When the mapping itself fails (zorva.exceptions cannot be imported, lacks
// the class, or _from_transpiler raises or returns a non-exception) the
// result is the exception of that failure. Takes the interpreter lock.
Ref vexl_err(error::VexlError error, std::optional<std::string_view> text);

// Raises vexl_err(error, text) and throws Raised. The calling thread must
// hold the interpreter lock (the raised exception belongs to it).
[[noreturn]] void raise_vexl_error(error::VexlError error, std::optional<std::string_view> text);

// The character offset in `text` (UTF-8) of a position given as a 1-based
// line and a 1-based byte column (0 counts as 1), clamped to the last
// character; none for line 0, an empty text or a line past the last one.
std::optional<std::size_t> char_offset(std::string_view text, std::uint32_t line, std::uint32_t col);

}  // namespace zorva::py
