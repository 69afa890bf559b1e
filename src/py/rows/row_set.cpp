#include "py/rows/row_set.hpp"

#include <fmt/format.h>

#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/steps.hpp"
#include "py/values/values.hpp"

namespace zorva::py {
namespace {

using value::DecodedValue;
using Rows = std::vector<DecodedValue>;

struct RowSetData {
    Rows rows;
    bool uncommitted = false;
};

struct RowSetClass {
    using Value = RowSetData;
    static constexpr const char* name = "RowSet";
};
using RowSetType = Class<RowSetClass>;

// Any integer, clipped to the machine range: an index beyond it is out of
// range like any other, not an overflow.
struct RowIndexConverter {
    Py_ssize_t operator()(PyObject* obj) const {
        const Py_ssize_t i = PyNumber_AsSsize_t(obj, nullptr);
        if (i == -1 && PyErr_Occurred()) throw Raised{};
        return i;
    }
};
constexpr RowIndexConverter row_index{};

[[noreturn]] void raise_out_of_range() { raise(PyExc_IndexError, "row index out of range"); }

// `from_end`: a negative index counts from the end. The sequence protocol has already added the
// length to one, so there it has not.
Ref row_at(PyObject* self, Py_ssize_t index, bool from_end) {
    const Rows& rows = RowSetType::value(self).rows;
    const auto n = static_cast<Py_ssize_t>(rows.size());
    if (from_end && index < 0) index += n;
    if (index < 0 || index >= n) raise_out_of_range();
    return cached_to_py(rows[static_cast<std::size_t>(index)]);
}

const Signature kGetItem{"__getitem__($self, index)"};

Ref get_item(PyObject* self, const CallArgs& call) {
    auto [index] = kGetItem.bind(call, row_index);
    return row_at(self, index, true);
}

// `rs[i]`: the same binding as the method, so that both name `index`.
PyObject* subscript(PyObject* self, PyObject* key) {
    return guard([&] { return get_item(self, CallArgs::from_vector(&key, 1, nullptr)); });
}

// The sequence protocol's item, through which Python iterates: it counts up
// from 0 and stops at the IndexError past the last row.
PyObject* item(PyObject* self, Py_ssize_t index) {
    return guard([&] { return row_at(self, index, false); });
}

Py_ssize_t length(PyObject* self) { return static_cast<Py_ssize_t>(RowSetType::value(self).rows.size()); }

PyObject* repr(PyObject* self) {
    return guard([&] { return to_python(fmt::format("<RowSet {} rows>", RowSetType::value(self).rows.size())); });
}

const Signature kToList{"to_list($self)"};
constexpr std::string_view kToListDoc =
    "Converts every row to Python values at once and returns them as a new list.\n\n"
    "This builds the whole result eagerly; iterate over the set to convert one row\n"
    "at a time, or hydrate it into model instances instead.";

Ref to_list(PyObject* self, const CallArgs& call) {
    kToList.bind(call);
    const Rows& rows = RowSetType::value(self).rows;
    Ref list = Ref::checked(PyList_New(static_cast<Py_ssize_t>(rows.size())));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), cached_to_py(rows[i]).release());
    }
    return list;
}

constexpr std::string_view kRowSetDoc =
    "The rows of a statement (column 0 of each), kept decoded: made by query_compiled and\n"
    "cache_get. len(), indexing and iteration convert one row at a time to Python values;\n"
    "hydrate and rows_to_json read the set in place, and cache_put stores it as it is.";

const ClassSpec& row_set_spec() {
    static const ClassSpec spec{
        .doc = kRowSetDoc,
        .attributes = {},
        .methods =
            {
                // Coexists with the slot wrapper, which would otherwise show
                // the parameter as `key`.
                Callable{&kGetItem, {}, &fastcall_thunk<&get_item>, METH_COEXIST},
                method<&to_list>(kToList, kToListDoc),
            },
        .slots =
            {
                {Py_mp_subscript, reinterpret_cast<void*>(&subscript)},
                {Py_mp_length, reinterpret_cast<void*>(&length)},
                {Py_sq_item, reinterpret_cast<void*>(&item)},
                {Py_sq_length, reinterpret_cast<void*>(&length)},
                {Py_tp_repr, reinterpret_cast<void*>(&repr)},
            },
    };
    return spec;
}

}  // namespace

Ref make_row_set(std::vector<value::DecodedValue> rows, bool uncommitted) {
    return RowSetType::make(RowSetType::ensure(row_set_spec()), RowSetData{std::move(rows), uncommitted});
}

bool is_row_set(PyObject* obj) noexcept { return RowSetType::check(obj); }

const std::vector<value::DecodedValue>& row_set_rows(PyObject* obj) noexcept { return RowSetType::value(obj).rows; }

bool row_set_uncommitted(PyObject* obj) noexcept { return RowSetType::value(obj).uncommitted; }

void add_row_set(PyObject* module) { add_class<RowSetClass>(module, row_set_spec()); }

int register_row_set(PyObject* module) {
    return guard_status([&] { add_row_set(module); });
}

}  // namespace zorva::py
