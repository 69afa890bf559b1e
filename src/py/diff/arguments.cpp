/*
 * Turns Python arguments into the records the core diff takes, and diff operations back into
 * Python tuples. The rename and fill converters share one template, which converts the whole
 * sequence before it builds a record, so a bad item raises with no partial result.
 */
#include "py/diff/arguments.hpp"

#include <string>
#include <tuple>
#include <utility>

namespace zorva::py::diff_args {
namespace {

constexpr auto kFour = seq(tuple_of(text, text, text, text));

template <class Record>
std::vector<Record> records(PyObject* obj) {
    auto tuples = kFour(obj);
    std::vector<Record> out;
    out.reserve(tuples.size());
    // Fields are filled by position: each record's member order must match the tuple order, since
    // swapping two strings would still compile.
    for (auto& [a, b, c, d] : tuples) out.push_back(Record{std::move(a), std::move(b), std::move(c), std::move(d)});
    return out;
}

}  // namespace

std::vector<diff::TypeRename> TypeRenamesConverter::operator()(PyObject* obj) const {
    return records<diff::TypeRename>(obj);
}
std::vector<diff::ColRename> ColRenamesConverter::operator()(PyObject* obj) const {
    return records<diff::ColRename>(obj);
}
std::vector<diff::Fill> FillsConverter::operator()(PyObject* obj) const { return records<diff::Fill>(obj); }

diff::InputOverrides OverridesConverter::operator()(PyObject* obj) const {
    if (!PyDict_Check(obj)) raise_cannot_convert(obj, "dict[str, str]");
    diff::InputOverrides out;
    // PyDict_Next needs pos to start at 0, and the key and value it hands out are borrowed, so
    // nothing here releases them.
    Py_ssize_t pos = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(obj, &pos, &key, &value)) out.insert_or_assign(text(key), text(value));
    return out;
}

Ref operations(const std::vector<diff::DiffOp>& ops) {
    return list_of(ops, [](const diff::DiffOp& op) { return tuple(to_python(op.sql), to_python(op.non_transactional)); });
}

}  // namespace zorva::py::diff_args
