#pragma once
// Converters from Python values (one per parameter of a Signature) and the
// conversion of C++ values back into new Python objects.
//
// A converter is a callable `T operator()(PyObject*) const` that either
// returns the converted value or raises a Python exception and throws Raised.
// Composite converters are built from simple ones:
//   py::seq(py::text)              list[str] (any sequence but a str)
//   py::opt(py::text)              str | None  ->  std::optional<std::string>
//   py::opt(py::seq(py::text))     None or a sequence
//   py::tuple_of(py::text, py::text)  a tuple of exactly two str
//   py::instance<Cls>              an instance of a class of this module (class.hpp)
#include "py/bind/ref.hpp"

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace zorva::py {

// The class name of an object's type, for messages ("int", "TypeDescriptor").
std::string type_name(PyObject* obj);

// Raises TypeError "'<type>' object cannot be converted to '<target>'".
[[noreturn]] void raise_cannot_convert(PyObject* obj, std::string_view target);

namespace detail {
std::uint64_t to_unsigned(PyObject* obj, std::uint64_t max);
std::int64_t to_signed(PyObject* obj, std::int64_t min, std::int64_t max);
// Raises unless `obj` is a sequence other than a str; returns its length.
Py_ssize_t sequence_length(PyObject* obj);
}  // namespace detail

// str -> UTF-8 text. Only str (and its subclasses) is accepted.
struct TextConverter {
    std::string operator()(PyObject* obj) const;
};
inline constexpr TextConverter text{};

// bool -> bool. Only bool is accepted (an int is refused), and numpy's boolean
// scalar, recognised by its type's module and name so numpy need not be loaded.
struct BoolConverter {
    bool operator()(PyObject* obj) const;
};
inline constexpr BoolConverter boolean{};

// Any object with an integer value (int, int subclasses such as bool and flag
// enumeration members, objects with __index__) in the range of T; a value
// out of range raises OverflowError.
template <std::integral T>
struct IntConverter {
    T operator()(PyObject* obj) const {
        if constexpr (std::is_unsigned_v<T>) {
            return static_cast<T>(detail::to_unsigned(obj, std::numeric_limits<T>::max()));
        } else {
            return static_cast<T>(
                detail::to_signed(obj, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        }
    }
};
inline constexpr IntConverter<std::uint8_t> u8{};
inline constexpr IntConverter<std::uint32_t> u32{};
inline constexpr IntConverter<std::uint64_t> u64{};
inline constexpr IntConverter<std::int64_t> i64{};

// Any object, as a new reference.
struct ObjectConverter {
    Ref operator()(PyObject* obj) const { return Ref::borrow(obj); }
};
inline constexpr ObjectConverter object{};

// None -> nullopt, anything else through the inner converter.
template <class C>
struct OptionalConverter {
    C inner;
    std::optional<std::invoke_result_t<const C&, PyObject*>> operator()(PyObject* obj) const {
        if (obj == Py_None) return std::nullopt;
        return inner(obj);
    }
};
template <class C>
constexpr OptionalConverter<C> opt(C inner) {
    return {inner};
}

// A sequence (list, tuple, ...; a str is refused rather than split into
// characters) whose items all convert; the first item that fails ends it.
template <class C>
struct SequenceConverter {
    C item;
    std::vector<std::invoke_result_t<const C&, PyObject*>> operator()(PyObject* obj) const {
        const Py_ssize_t n = detail::sequence_length(obj);
        std::vector<std::invoke_result_t<const C&, PyObject*>> out;
        out.reserve(static_cast<std::size_t>(n));
        for (Py_ssize_t i = 0; i < n; ++i) {
            Ref element = Ref::checked(PySequence_GetItem(obj, i));
            out.push_back(item(element.get()));
        }
        return out;
    }
};
template <class C>
constexpr SequenceConverter<C> seq(C item) {
    return {item};
}

namespace detail {
// Raises unless `obj` is a tuple of exactly `size` items.
void check_tuple(PyObject* obj, Py_ssize_t size);
}  // namespace detail

// A tuple of exactly as many items as converters, converted in order.
template <class... C>
struct TupleConverter {
    std::tuple<C...> items;
    std::tuple<std::invoke_result_t<const C&, PyObject*>...> operator()(PyObject* obj) const {
        detail::check_tuple(obj, sizeof...(C));
        return convert(obj, std::index_sequence_for<C...>{});
    }

private:
    template <std::size_t... I>
    std::tuple<std::invoke_result_t<const C&, PyObject*>...> convert(PyObject* obj, std::index_sequence<I...>) const {
        return {std::get<I>(items)(PyTuple_GET_ITEM(obj, static_cast<Py_ssize_t>(I)))...};
    }
};
template <class... C>
constexpr TupleConverter<C...> tuple_of(C... items) {
    return {{items...}};
}

// ---- C++ values to new Python objects ---------------------------------------

Ref to_python(std::string_view text);
inline Ref to_python(const std::string& text) { return to_python(std::string_view(text)); }
inline Ref to_python(const char* text) { return to_python(std::string_view(text)); }
inline Ref to_python(Ref obj) { return obj; }
Ref to_python_bool(bool value);
Ref to_python_signed(long long value);
Ref to_python_unsigned(unsigned long long value);
Ref to_python(double value);

template <class T>
    requires std::same_as<T, bool>
Ref to_python(T value);
template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
Ref to_python(T value);
template <class T>
Ref to_python(const std::optional<T>& value);
template <class T>
Ref to_python(const std::vector<T>& items);
template <class A, class B>
Ref to_python(const std::pair<A, B>& pair);

template <class T>
    requires std::same_as<T, bool>
Ref to_python(T value) {
    return to_python_bool(value);
}
template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
Ref to_python(T value) {
    if constexpr (std::is_signed_v<T>) {
        return to_python_signed(value);
    } else {
        return to_python_unsigned(value);
    }
}
// None when absent.
template <class T>
Ref to_python(const std::optional<T>& value) {
    if (!value) return Ref::borrow(Py_None);
    return to_python(*value);
}
// A new list.
template <class T>
Ref to_python(const std::vector<T>& items) {
    Ref list = Ref::checked(PyList_New(static_cast<Py_ssize_t>(items.size())));
    for (std::size_t i = 0; i < items.size(); ++i) {
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), to_python(items[i]).release());
    }
    return list;
}
// A new tuple.
template <class A, class B>
Ref to_python(const std::pair<A, B>& pair) {
    Ref first = to_python(pair.first);
    Ref second = to_python(pair.second);
    return Ref::checked(PyTuple_Pack(2, first.get(), second.get()));
}

// A new list with `f(item)` (a Ref) for each item.
template <class Range, class F>
Ref list_of(const Range& items, F&& f) {
    Ref list = Ref::checked(PyList_New(0));
    for (const auto& item : items) {
        Ref element = f(item);
        check(PyList_Append(list.get(), element.get()));
    }
    return list;
}

}  // namespace zorva::py
