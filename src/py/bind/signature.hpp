#pragma once
// The one argument binder. A callable is declared by its text signature, in
// the form Python's `inspect` reads ("name(a, b, *, c=None, d=False)"); the
// same text is the first line of its docstring, so the documented signature
// and the accepted arguments cannot drift apart.
//
//   const py::Signature kSig{"OnDeletePolicy(side, action)"};
//   auto [side, action] = kSig.bind(call, py::text, py::text);
//
// `bind` matches positional and keyword arguments to the parameters (raising
// the same TypeErrors a Python function raises), fills omitted optional
// parameters with their default from the signature text, then converts the
// values strictly in parameter order with one converter per parameter. The
// first conversion that fails propagates its own exception (TypeError,
// OverflowError, ...) with the note "while processing '<parameter>'".
#include "py/bind/ref.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace zorva::py {

// The arguments of one call, in either of the interpreter's calling conventions.
class CallArgs {
public:
    // tp_new / METH_VARARGS|METH_KEYWORDS: a tuple and an optional dict.
    static CallArgs from_tuple(PyObject* args, PyObject* kwargs) noexcept {
        CallArgs out;
        out.positional_ = args == nullptr ? nullptr : &PyTuple_GET_ITEM(args, 0);
        out.count_ = args == nullptr ? 0 : PyTuple_GET_SIZE(args);
        out.kwdict_ = kwargs;
        return out;
    }
    // METH_FASTCALL|METH_KEYWORDS / vectorcall: positional values followed by
    // the values of the keywords named in `kwnames`.
    static CallArgs from_vector(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
        CallArgs out;
        out.positional_ = args;
        out.count_ = nargs;
        out.kwnames_ = kwnames;
        return out;
    }

    Py_ssize_t positional_count() const noexcept { return count_; }
    PyObject* positional(Py_ssize_t i) const noexcept { return positional_[i]; }

    // Calls `f(name, value)` for every keyword argument (borrowed references).
    template <class F>
    void for_each_keyword(F&& f) const {
        if (kwnames_ != nullptr) {
            const Py_ssize_t n = PyTuple_GET_SIZE(kwnames_);
            for (Py_ssize_t i = 0; i < n; ++i) f(PyTuple_GET_ITEM(kwnames_, i), positional_[count_ + i]);
        } else if (kwdict_ != nullptr) {
            Py_ssize_t pos = 0;
            PyObject* key = nullptr;
            PyObject* value = nullptr;
            while (PyDict_Next(kwdict_, &pos, &key, &value)) f(key, value);
        }
    }

private:
    PyObject* const* positional_ = nullptr;
    Py_ssize_t count_ = 0;
    PyObject* kwnames_ = nullptr;
    PyObject* kwdict_ = nullptr;
};

// The result type of a converter.
template <class C>
using converted_t = std::invoke_result_t<const C&, PyObject*>;

struct SignatureData;

class Signature {
public:
    constexpr explicit Signature(std::string_view text) noexcept : text_(text) {}

    // The signature text as written, e.g. "to_json($self)".
    std::string_view text() const noexcept { return text_; }
    // The callable's name: the text before "(".
    std::string_view name() const;
    // The docstring: the signature, the separator line "--", an empty line, then `body`.
    std::string doc(std::string_view body = {}) const;
    // Parses the text and builds the default values. Needs the interpreter
    // lock; done once, on the first use. Throws Raised (SystemError) for a
    // signature this binder cannot read, which is a fault of the binding.
    const SignatureData& prepare() const;

    // Matches and converts the arguments of one call; see the file comment.
    template <class... C>
    std::tuple<converted_t<C>...> bind(const CallArgs& call, const C&... converters) const {
        std::array<PyObject*, sizeof...(C)> values{};
        match(call, values.data(), values.size());
        return convert(values, std::index_sequence_for<C...>{}, converters...);
    }

private:
    // Fills `values` (borrowed references) or raises the TypeError of the call.
    void match(const CallArgs& call, PyObject** values, std::size_t count) const;
    std::string_view parameter_name(std::size_t index) const;
    void note_failed_parameter(std::size_t index) const noexcept;

    template <std::size_t I, class C>
    converted_t<C> convert_one(PyObject* value, const C& converter) const {
        try {
            return converter(value);
        } catch (const Raised&) {
            note_failed_parameter(I);
            throw;
        }
    }

    template <std::size_t N, std::size_t... I, class... C>
    std::tuple<converted_t<C>...> convert(const std::array<PyObject*, N>& values, std::index_sequence<I...>,
                                          const C&... converters) const {
        // A braced initialiser evaluates its elements left to right: the
        // conversions run in parameter order.
        return std::tuple<converted_t<C>...>{convert_one<I>(values[I], converters)...};
    }

    std::string_view text_;
    mutable const SignatureData* data_ = nullptr;
};

}  // namespace zorva::py
