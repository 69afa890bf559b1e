#include "py/pgcon/replies.hpp"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "py/values/values.hpp"

namespace zorva::py {

Ref column0_values(const pgcon::Rows& rows) {
    const auto n = static_cast<Py_ssize_t>(rows.size());
    Ref list = Ref::checked(PyList_New(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyList_SET_ITEM(list.get(), i, cached_to_py(rows[static_cast<std::size_t>(i)]).release());
    }
    return list;
}

// The rows of one result share their column names, so each name becomes one
// str, hashed once, and every row's dict is a copy of a template holding those
// keys; copying a dict of str keys clones its key table instead of inserting
// and growing key by key. A row whose names differ from the first row's (which
// a statement's rows never do) converts on its own.
Ref named_row_dicts(const pgcon::Rows& rows) {
    const auto n = static_cast<Py_ssize_t>(rows.size());
    Ref list = Ref::checked(PyList_New(n));
    const value::Object* first = nullptr;
    std::vector<Ref> keys;
    Ref layout;
    for (Py_ssize_t i = 0; i < n; ++i) {
        const value::DecodedValue& row = rows[static_cast<std::size_t>(i)];
        const auto* object = std::get_if<value::Object>(&row.variant());
        if (object != nullptr && first == nullptr) {
            first = object;
            layout = Ref::checked(PyDict_New());
            for (const auto& pair : object->pairs) {
                const std::string& name = pair.first;
                keys.push_back(
                    Ref::checked(PyUnicode_DecodeUTF8(name.data(), static_cast<Py_ssize_t>(name.size()), nullptr)));
                check(PyDict_SetItem(layout.get(), keys.back().get(), Py_None));
            }
        }
        const bool same_names =
            object != nullptr && object->pairs.size() == keys.size() &&
            std::equal(object->pairs.begin(), object->pairs.end(), first->pairs.begin(),
                       [](const auto& a, const auto& b) { return a.first == b.first; });
        if (!same_names) {
            PyList_SET_ITEM(list.get(), i, cached_to_py(row).release());
            continue;
        }
        Ref dict = Ref::checked(PyDict_Copy(layout.get()));
        for (std::size_t c = 0; c < keys.size(); ++c) {
            Ref item = cached_to_py(object->pairs[c].second);
            check(PyDict_SetItem(dict.get(), keys[c].get(), item.get()));
        }
        PyList_SET_ITEM(list.get(), i, dict.release());
    }
    return list;
}

}  // namespace zorva::py
