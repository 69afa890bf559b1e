// Tuple-typed parameters of compiled queries.
#include "py/values/tuple_params.hpp"

#include "py/values/query_params.hpp"

#include <fmt/format.h>

#include "py/bind/convert.hpp"
#include "py/pgcon_errors.hpp"
#include "py/values/values.hpp"

namespace zorva::py {

namespace {

using value::DecodedValue;

// The __name__ of the value's type; an error reading it is raised.
std::string type_name_of(PyObject* v) {
    Ref name = Ref::checked(PyType_GetName(Py_TYPE(v)));
    Py_ssize_t size = 0;
    // The bytes belong to `name`, so they are copied out before it is released.
    const char* data = PyUnicode_AsUTF8AndSize(name.get(), &size);
    if (data == nullptr) throw Raised{};
    return std::string(data, static_cast<std::size_t>(size));
}

// Runs while a refusal is being put together, so a `__repr__` that raises, or text with no UTF-8
// form such as a lone surrogate, yields the placeholder instead of replacing the refusal with
// another exception.
std::string repr_text(PyObject* v) {
    Ref repr = Ref::steal(PyObject_Repr(v));
    if (repr && PyUnicode_Check(repr.get())) {
        Py_ssize_t size = 0;
        if (const char* data = PyUnicode_AsUTF8AndSize(repr.get(), &size)) {
            return std::string(data, static_cast<std::size_t>(size));
        }
    }
    PyErr_Clear();
    return "<unrepresentable>";
}

// Recurses for a nested tuple, which brings its own members and type name but keeps the outermost
// `argument` and `positional`; any other kind of member is converted from the Python value alone,
// without consulting the layout.
DecodedValue member_to_cached(PyObject* item, const sql::JsonMember& member, const Argument& argument,
                              bool positional) {
    if (const auto* tuple = std::get_if<sql::JsonMemberKind::Tuple>(&member.kind.node)) {
        return tuple_to_cached(item, tuple->members, tuple->type_name, argument, positional);
    }
    return py_to_cached(item);
}

std::string_view key_of(const sql::JsonMember& member) { return member.key ? std::string_view(*member.key) : ""; }

// Drops whatever `__iter__` raised, so that the caller can refuse the value in its own words.
Ref iterator_or_null(PyObject* v) {
    Ref it = Ref::steal(PyObject_GetIter(v));
    if (!it) PyErr_Clear();
    return it;
}

}  // namespace

std::string describe_tuple_type(const std::vector<sql::JsonMember>& members,
                                const std::optional<std::string>& type_name) {
    if (type_name) return *type_name;
    std::string out = "tuple<";
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out += ", ";
        if (members[i].key) out += *members[i].key + ": ";
        out += "\u2026";
    }
    out += ">";
    return out;
}

void refuse(const Argument& argument, std::string_view reason) {
    // Composed before the exception is set, since repr_text runs Python code and clears the
    // pending error when that fails.
    const std::string message =
        fmt::format("invalid input for query argument ${}: {} ({})", argument.name, repr_text(argument.value), reason);
    set_error(package_exception("InvalidParameterTypeError", message));
    throw Raised{};
}

// Draws all items first, then compares the count, then converts. No length is asked for, so a
// generator works too, and is used up by it.
std::vector<DecodedValue> positional_members(PyObject* value, const std::vector<sql::JsonMember>& members,
                                             const std::optional<std::string>& type_name, const Argument& argument,
                                             bool positional) {
    Ref it = iterator_or_null(value);
    if (!it) {
        const std::string got = type_name_of(value);
        refuse(argument, fmt::format("a mapping, a sized iterable container, or an object carrying {}'s members "
                                     "expected (got type '{}')",
                                     describe_tuple_type(members, type_name), got));
    }
    std::vector<Ref> items;
    while (Ref item = Ref::steal(PyIter_Next(it.get()))) items.push_back(std::move(item));
    // PyIter_Next returns null both at the end and on failure; the iterator's own exception is
    // passed on rather than turned into a refusal.
    if (PyErr_Occurred()) throw Raised{};
    // Keeps members[i] in range below. Three items for two unnamed members give "expected 2
    // elements in tuple<…, …>, got 3".
    if (items.size() != members.size()) {
        refuse(argument, fmt::format("expected {} elements in {}, got {}", members.size(),
                                     describe_tuple_type(members, type_name), items.size()));
    }
    std::vector<DecodedValue> out;
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        out.push_back(member_to_cached(items[i].get(), members[i], argument, positional));
    }
    return out;
}

// One key among the members is enough for matching by name: a dict by its keys, anything else by
// attributes, with position as the fallback. Each way fills `values` in member order, one per
// member, which the pairing at the end relies on. None becomes Null for nested tuples too, because
// they come back through here.
DecodedValue tuple_to_cached(PyObject* value, const std::vector<sql::JsonMember>& members,
                             const std::optional<std::string>& type_name, const Argument& argument, bool positional) {
    if (value == Py_None) return value::Null{};
    bool any_key = false;
    for (const auto& m : members) any_key = any_key || m.key.has_value();
    if (!any_key) return value::Composite{positional_members(value, members, type_name, argument, positional)};

    std::vector<DecodedValue> values;
    values.reserve(members.size());
    if (PyDict_Check(value)) {
        // A key missing from the dict becomes Null and one the layout lacks is ignored: for
        // members a and b, {"a": 1, "c": 3} gives 1 and Null.
        for (const auto& m : members) {
            Ref key = Ref::checked(
                PyUnicode_FromStringAndSize(key_of(m).data(), static_cast<Py_ssize_t>(key_of(m).size())));
            Ref item = Ref::borrow(PyDict_GetItemWithError(value, key.get()));
            if (!item) {
                // Null without an exception means absent; with one, the lookup itself failed, as
                // when comparing keys raises.
                if (PyErr_Occurred()) throw Raised{};
                values.emplace_back(value::Null{});
            } else {
                values.push_back(member_to_cached(item.get(), m, argument, positional));
            }
        }
    } else {
        // All or nothing: one missing attribute sends the whole value to matching by position. For
        // members a and b, a plain (1, 2) has neither attribute and is taken in order, while a
        // named tuple with both fields is read by name, whatever its field order.
        bool has_all = true;
        for (const auto& m : members) {
            // hasattr's own failures count as absent: the value is then
            // matched by position instead.
            if (m.key && !PyObject_HasAttrString(value, m.key->c_str())) {
                has_all = false;
                break;
            }
        }
        if (has_all) {
            for (const auto& m : members) {
                Ref item = Ref::checked(PyObject_GetAttrString(value, std::string(key_of(m)).c_str()));
                values.push_back(member_to_cached(item.get(), m, argument, positional));
            }
        } else {
            values = positional_members(value, members, type_name, argument, positional);
        }
    }
    // With `positional`, (1, 2) for a and b becomes the Composite 1, 2; without it, an Object
    // pairing a with 1 and b with 2.
    if (positional) return value::Composite{std::move(values)};
    value::Object out;
    out.pairs.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out.pairs.emplace_back(key_of(members[i]), std::move(values[i]));
    return out;
}

DecodedValue tuple_array_to_cached(PyObject* value, const sql::ParamTupleType& layout, const Argument& argument) {
    if (value == Py_None) return value::Null{};
    Ref it = iterator_or_null(value);
    if (!it) {
        const std::string got = type_name_of(value);
        refuse(argument, fmt::format("a sequence of {} expected (got type '{}')",
                                     describe_tuple_type(layout.members, layout.type_name), got));
    }
    value::Array out;
    while (Ref item = Ref::steal(PyIter_Next(it.get()))) {
        // Converted as it is drawn, so the first bad item ends the walk. A refusal still shows the
        // whole array, since `argument` is the parameter and not the item; a None item becomes a
        // Null element.
        out.items.push_back(tuple_to_cached(item.get(), layout.members, layout.type_name, argument, layout.positional));
    }
    if (PyErr_Occurred()) throw Raised{};
    return out;
}

std::vector<DecodedValue> py_params_to_cached(PyObject* params, std::span<const std::string> param_names,
                                              std::span<const std::optional<sql::ParamTupleType>> param_tuple_types) {
    const Py_ssize_t n = params_length(params);
    std::vector<DecodedValue> out;
    out.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Held until the end of this pass, since `argument` keeps a bare pointer to it. Fetching
        // happens outside the try, so its errors are not tied to the parameter.
        Ref item = Ref::checked(PySequence_GetItem(params, i));
        const sql::ParamTupleType* layout =
            at < param_tuple_types.size() && param_tuple_types[at] ? &*param_tuple_types[at] : nullptr;
        const std::string_view name = at < param_names.size() ? std::string_view(param_names[at]) : "";
        const Argument argument{name, item.get()};
        // Failures are reported by position counted from 1: the item at index 0 is parameter 1.
        try {
            if (layout == nullptr) {
                out.push_back(py_to_cached(item.get()));
            } else if (layout->is_array) {
                out.push_back(tuple_array_to_cached(item.get(), *layout, argument));
            } else {
                out.push_back(
                    tuple_to_cached(item.get(), layout->members, layout->type_name, argument, layout->positional));
            }
        } catch (const Raised&) {
            // A refusal by the tuple layout is InvalidParameterTypeError,
            // which names the parameter already and stays as it is.
            reraise_for_parameter(at + 1, name);
        }
    }
    return out;
}

}  // namespace zorva::py
