// Mapping of VexlError to zorva.exceptions.
#include "py/frame/vexl_err.hpp"

#include "common/text/utf8.hpp"
#include "py/bind/convert.hpp"
#include "py/bind/guard.hpp"

#include <fmt/format.h>

namespace zorva::py {

namespace {

// Counts code points by skipping continuation bytes: a two-byte "é" adds 1, for its lead byte.
std::size_t count_chars(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) {
        if (!zorva::text::is_utf8_continuation(c)) ++n;
    }
    return n;
}

// Only unknown names and schema errors have classes of their own; syntax, type and invalid errors,
// and an unknown kind outside the three listed, end at InvalidQueryError.
const char* class_name(const error::VexlError& e) {
    using Kind = error::VexlError::Kind;
    switch (e.kind()) {
        case Kind::Unknown:
            switch (e.unknown_kind()) {
                case error::UnknownKind::Type: return "UnknownTypeError";
                case error::UnknownKind::Link: return "UnknownLinkError";
                case error::UnknownKind::Parameter: return "UnknownParameterError";
            }
            break;
        case Kind::Schema: return "SchemaError";
        case Kind::Syntax:
        case Kind::Type:
        case Kind::Invalid: break;
    }
    return "InvalidQueryError";
}

// Failures leave here as C++ exceptions, which vexl_err turns into the Python exception it
// returns.
Ref build(const error::VexlError& error, std::optional<std::string_view> text) {
    const char* name = class_name(error);
    Ref module = Ref::checked(PyImport_ImportModule("zorva.exceptions"));
    Ref cls = Ref::checked(PyObject_GetAttrString(module.get(), name));
    Ref kwargs = Ref::checked(PyDict_New());
    if (text) {
        if (auto pos = error.position()) {
            // The position keywords go in together or not at all: without a text, a position or a
            // computable offset, the factory gets the message alone.
            if (auto start = char_offset(*text, pos->line, pos->col)) {
                const auto set = [&](const char* key, Ref value) {
                    check(PyDict_SetItemString(kwargs.get(), key, value.get()));
                };
                set("query", to_python(*text));
                set("position_start", to_python(*start));
                set("position_end", to_python(*start + 1));
                set("line", to_python(pos->line));
                set("col", to_python(pos->col));
            }
        }
    }
    Ref factory = Ref::checked(PyObject_GetAttrString(cls.get(), "_from_transpiler"));
    Ref message = to_python(error.message());
    Ref args = Ref::checked(PyTuple_Pack(1, message.get()));
    Ref exc = Ref::checked(PyObject_Call(factory.get(), args.get(), kwargs.get()));
    if (!PyExceptionInstance_Check(exc.get())) {
        // Raising a non-exception would only produce a confusing error later.
        raise(PyExc_TypeError, fmt::format("zorva.exceptions.{}._from_transpiler returned a '{}' object, "
                                           "not an exception",
                                           name, type_name(exc.get())));
    }
    return exc;
}

}  // namespace

std::optional<std::size_t> char_offset(std::string_view text, std::uint32_t line, std::uint32_t col) {
    if (line == 0 || text.empty()) return std::nullopt;
    // Lines end after their line feed; what follows the last line feed is a
    // line only when it is not empty.
    std::size_t line_start = 0;
    for (std::uint32_t n = 1; n < line; ++n) {
        const std::size_t lf = text.find('\n', line_start);
        if (lf == std::string_view::npos) return std::nullopt;
        line_start = lf + 1;
    }
    if (line_start >= text.size()) return std::nullopt;
    const std::size_t lf = text.find('\n', line_start);
    const std::string_view this_line =
        text.substr(line_start, lf == std::string_view::npos ? std::string_view::npos : lf - line_start + 1);

    const std::size_t before = count_chars(text.substr(0, line_start));
    // Column 0 is raised to 1 before the subtraction, which would otherwise wrap around. In "é =
    // x", column 4 gives a limit of 3 bytes, holding 2 characters, so the offset is 2, the "=".
    const std::size_t byte_limit = (col == 0 ? 1 : col) - 1;
    std::size_t in_line = 0;
    for (std::size_t i = 0; i < this_line.size() && i < byte_limit; ++i) {
        if (!zorva::text::is_utf8_continuation(this_line[i])) ++in_line;
    }

    // The subtraction relies on the text being non-empty, checked at the top, and valid UTF-8. For
    // "ab" with column 9, 2 characters are counted and the result is clamped to 1.
    const std::size_t last = count_chars(text) - 1;
    return std::min(last, before + in_line);
}

Ref vexl_err(error::VexlError error, std::optional<std::string_view> text) {
    // Taken outside the try block, so the lock is still held while a failure is converted and
    // fetched.
    AcquireGil gil;
    try {
        return build(error, text);
    } catch (...) {
        if (foreign_unwinding()) throw;
        set_error_from_current_exception();
    }
    // The mapping failed: its own exception replaces the query error.
    return fetch_error();
}

void raise_vexl_error(error::VexlError error, std::optional<std::string_view> text) {
    // The exception must be set before the throw, as Raised itself carries no details.
    set_error(vexl_err(std::move(error), text));
    throw Raised{};
}

}  // namespace zorva::py
