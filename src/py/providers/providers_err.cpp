#include "py/providers/providers_err.hpp"

#include <string>

namespace zorva::py {
namespace {

// A reason phrase or a redirect's address may hold bytes that are not UTF-8:
// they are replaced rather than failing the message.
Ref message_of(const providers::Error& error) {
    const std::string text = "model provider request failed: " + error.text();
    return Ref::checked(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

}  // namespace

Ref providers_err(const providers::Error& error) {
    Ref message = message_of(error);
    return Ref::checked(PyObject_CallOneArg(PyExc_RuntimeError, message.get()));
}

void raise_providers_err(const providers::Error& error) {
    set_error(providers_err(error));
    throw Raised{};
}

}  // namespace zorva::py
