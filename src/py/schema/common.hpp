#pragma once
// Small helpers shared by the schema class bindings.
#include "py/bind/bind.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zorva::py::schema_classes {

// An optional list parameter: None (or omitted) is an empty list.
template <class T>
std::vector<T> or_empty(std::optional<std::vector<T>> list) {
    return list ? std::move(*list) : std::vector<T>{};
}

// A new Python list holding a new instance of Class<Tag> per record, each
// owning a copy of it.
template <class Tag, class Records>
Ref wrap_each(const Records& records) {
    return list_of(records, [](const auto& record) { return Class<Tag>::wrap(record); });
}

// Raises ValueError with `message`.
[[noreturn]] inline void raise_value_error(std::string_view message) { raise(PyExc_ValueError, message); }

}  // namespace zorva::py::schema_classes
