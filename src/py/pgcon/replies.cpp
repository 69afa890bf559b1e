#include "py/pgcon/replies.hpp"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "pgcon/codec.hpp"
#include "py/bind/convert.hpp"
#include "py/values/values.hpp"

namespace zorva::py {
namespace {

using pgcon::ReadKind;
using pgcon::WireBytes;

// A plain value straight from its bytes; null, with no exception set, when
// they are not a well-formed value of that kind (decode_value then says why).
Ref plain_value(ReadKind kind, WireBytes b) {
    switch (kind) {
        case ReadKind::Bool: return to_python_bool(pgcon::read_bool(b));
        case ReadKind::Int2:
        case ReadKind::Int4:
        case ReadKind::Int8: {
            const auto v = pgcon::read_int(kind, b);
            return v ? to_python_signed(*v) : Ref();
        }
        case ReadKind::Float4:
        case ReadKind::Float8: {
            const auto v = pgcon::read_float(kind, b);
            return v ? to_python(*v) : Ref();
        }
        case ReadKind::Text: {
            // Python's strict decoder refuses what the wire check refuses;
            // the error itself is the decoder's to report.
            PyObject* text = PyUnicode_DecodeUTF8(reinterpret_cast<const char*>(b.data()),
                                                  static_cast<Py_ssize_t>(b.size()), nullptr);
            if (text == nullptr) PyErr_Clear();
            return Ref::steal(text);
        }
        default: return Ref();
    }
}

// A one-dimensional array of plain elements as a list; null, with no
// exception set, for any other array.
Ref flat_list(WireBytes b, const pgcon::ExtensionOids& types) {
    const auto array = pgcon::flat_array(b);
    if (!array) return Ref();
    const ReadKind kind = pgcon::read_kind(array->element_oid, types);
    if (kind == ReadKind::Other || kind == ReadKind::Array) return Ref();
    Ref list = Ref::checked(PyList_New(static_cast<Py_ssize_t>(array->count)));
    pgcon::FlatArrayReader reader(*array);
    std::optional<WireBytes> element;
    for (std::size_t i = 0; i < array->count; ++i) {
        if (!reader.next(element)) return Ref();
        Ref item = element ? plain_value(kind, *element) : Ref::borrow(Py_None);
        if (!item) return Ref();
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item.release());
    }
    return reader.at_end() ? list : Ref();
}

// One cell as a Python value: plain types (and flat arrays of them) are read
// in place, the column's kind looked up once per statement; anything else, or
// a cell those readers refuse, goes through decode_value, which gives the same
// value or the error. A new reference; null with `failed` set when the cell
// cannot be decoded.
Ref cell_value(const pgcon::ResultView& result, std::size_t row, std::size_t column, ReadKind kind,
               const pgcon::ExtensionOids& types, std::optional<pgcon::Error>& failed) {
    const auto bytes = result.bytes(row, column);
    if (!bytes) return Ref::borrow(Py_None);
    if (kind != ReadKind::Other) {
        Ref value = kind == ReadKind::Array ? flat_list(*bytes, types) : plain_value(kind, *bytes);
        if (value) return value;
    }
    auto decoded = result.cell(row, column, types);
    if (!decoded) {
        failed = std::move(decoded.error());
        return Ref();
    }
    return cached_to_py(*decoded);
}

}  // namespace

// The column names of a statement's rows, each one str hashed once, and a
// dict holding them all: every row's dict is a copy of it, since copying a
// dict of str keys clones its key table instead of inserting and growing key
// by key.
void RowKeys::add(std::string_view name) {
    if (!layout_) layout_ = Ref::checked(PyDict_New());
    keys_.push_back(Ref::checked(PyUnicode_DecodeUTF8(name.data(), static_cast<Py_ssize_t>(name.size()), nullptr)));
    check(PyDict_SetItem(layout_.get(), keys_.back().get(), Py_None));
}

Ref RowKeys::dict() const { return Ref::checked(layout_ ? PyDict_Copy(layout_.get()) : PyDict_New()); }

void RowKeys::set(PyObject* dict, std::size_t column, PyObject* value) const {
    check(PyDict_SetItem(dict, keys_[column].get(), value));
}

Ref column0_values(const pgcon::Rows& rows) {
    const auto n = static_cast<Py_ssize_t>(rows.size());
    Ref list = Ref::checked(PyList_New(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyList_SET_ITEM(list.get(), i, cached_to_py(rows[static_cast<std::size_t>(i)]).release());
    }
    return list;
}

// A row whose names differ from the first row's (which a statement's rows
// never do) converts on its own.
Ref named_row_dicts(const pgcon::Rows& rows) {
    const auto n = static_cast<Py_ssize_t>(rows.size());
    Ref list = Ref::checked(PyList_New(n));
    const value::Object* first = nullptr;
    RowKeys keys;
    for (Py_ssize_t i = 0; i < n; ++i) {
        const value::DecodedValue& row = rows[static_cast<std::size_t>(i)];
        const auto* object = std::get_if<value::Object>(&row.variant());
        if (object != nullptr && first == nullptr) {
            first = object;
            for (const auto& pair : object->pairs) keys.add(pair.first);
        }
        const bool same_names =
            object != nullptr && object->pairs.size() == keys.size() &&
            std::equal(object->pairs.begin(), object->pairs.end(), first->pairs.begin(),
                       [](const auto& a, const auto& b) { return a.first == b.first; });
        if (!same_names) {
            PyList_SET_ITEM(list.get(), i, cached_to_py(row).release());
            continue;
        }
        Ref dict = keys.dict();
        for (std::size_t c = 0; c < keys.size(); ++c) keys.set(dict.get(), c, cached_to_py(object->pairs[c].second).get());
        PyList_SET_ITEM(list.get(), i, dict.release());
    }
    return list;
}

namespace {

// A list the collector does not look at while its rows are added: a result
// of many rows would otherwise be walked by every collection its own rows'
// allocations start. Nothing else refers to it meanwhile, so it cannot be
// part of a cycle; take() hands it over tracked.
Ref untracked_list(std::size_t n) {
    Ref list = Ref::checked(PyList_New(static_cast<Py_ssize_t>(n)));
    PyObject_GC_UnTrack(list.get());
    return list;
}

}  // namespace

RowsBuilder::RowsBuilder(Form form, const pgcon::ExtensionOids& types) : form_(form), types_(types) {}

RowsBuilder::~RowsBuilder() = default;

void RowsBuilder::start(const pgcon::ResultView& result) {
    started_ = true;
    const std::size_t columns = result.columns();
    kinds_.reserve(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        kinds_.push_back(pgcon::read_kind(result.type(c), types_));
        if (form_ == Form::Named) keys_.add(result.name(c));
    }
}

bool RowsBuilder::append(const pgcon::ResultView& result, std::optional<pgcon::Error>& failed) {
    const std::size_t n = result.rows();
    if (!started_) start(result);
    if (n == 0) return true;
    const std::size_t columns = kinds_.size();
    if (result.columns() != columns) {
        failed = pgcon::Error::message("the statement's results differ in their columns");
        return false;
    }
    if (form_ == Form::Column0 && columns < 1) {
        failed = pgcon::Error::message("the statement returned a row without columns");
        return false;
    }
    // A whole result fills a list of its size; a streamed row is appended.
    const bool fresh = !list_;
    if (fresh) list_ = untracked_list(n);
    for (std::size_t i = 0; i < n; ++i) {
        Ref item = row(result, i, failed);
        if (!item) {
            // The list holds the rows built so far and nothing else: a row
            // that failed may be decoded later and appended.
            if (fresh && PyList_SetSlice(list_.get(), static_cast<Py_ssize_t>(i), static_cast<Py_ssize_t>(n), nullptr) != 0) {
                throw Raised{};
            }
            return false;
        }
        if (fresh) {
            PyList_SET_ITEM(list_.get(), static_cast<Py_ssize_t>(i), item.release());
        } else {
            check(PyList_Append(list_.get(), item.get()));
        }
    }
    return true;
}

Ref RowsBuilder::row(const pgcon::ResultView& result, std::size_t i, std::optional<pgcon::Error>& failed) const {
    if (form_ == Form::Column0) return cell_value(result, i, 0, kinds_[0], types_, failed);
    Ref dict = keys_.dict();
    for (std::size_t c = 0; c < kinds_.size(); ++c) {
        Ref value = cell_value(result, i, c, kinds_[c], types_, failed);
        if (!value) return Ref();
        keys_.set(dict.get(), c, value.get());
    }
    return dict;
}

Ref RowsBuilder::take() {
    if (!list_) return Ref::checked(PyList_New(0));
    PyObject_GC_Track(list_.get());
    return std::move(list_);
}

}  // namespace zorva::py
