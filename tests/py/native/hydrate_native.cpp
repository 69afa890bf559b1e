// Test-only module: hydrate and rows_to_json over row sets and compiled
// queries made by hand, for the shapes and values the compiler and the
// database do not produce today (groups, search hits, enum and named-tuple
// nodes, JSON numbers, odd positions). The classes here are this module's own
// copies, built from the same sources as zorva._core.
//
//   compiled(shape)  a CompiledQuery whose shape is `shape`, a dict in the form
//                    CompiledQuery.shape has (missing names and positions
//                    default to "" and 0, missing optionals to None)
//   rows(values)     a RowSet of one row per value: tuples become composites,
//                    lists arrays, dicts JSON objects, an instance of a str
//                    subclass named JsonNumber a JSON number with its text;
//                    everything else converts as a query parameter does
#include <memory>
#include <string>
#include <vector>

#include "core/query/compiled_query.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/query/compiled_query.hpp"
#include "py/rows/row_set.hpp"
#include "py/steps.hpp"
#include "py/values/values.hpp"

namespace py = zorva::py;
namespace sql = zorva::sql;
namespace value = zorva::value;

namespace {

using N = sql::ShapeNode;

// The item `key` of a shape dict; null when absent.
PyObject* item(PyObject* dict, const char* key) {
    if (!PyDict_Check(dict)) py::raise(PyExc_TypeError, "a shape node or member must be a dict");
    // The reference is borrowed from the dict, so it must not be released and is good only while
    // the dict keeps the entry.
    PyObject* v = PyDict_GetItemString(dict, key);
    // None counts as absent, so {"type_name": None} reads the same as a dict without that key.
    return v == Py_None ? nullptr : v;
}

std::string text_of(PyObject* dict, const char* key) {
    PyObject* v = item(dict, key);
    return v != nullptr ? py::text(v) : std::string();
}

// Unlike text_of, keeps an absent value apart from an empty one: a missing key gives nullopt,
// while "" gives an engaged empty string.
std::optional<std::string> optional_text(PyObject* dict, const char* key) {
    PyObject* v = item(dict, key);
    if (v == nullptr) return std::nullopt;
    return py::text(v);
}

// A missing position becomes 0; a given one must convert to an unsigned size.
std::size_t size_of(PyObject* dict, const char* key) {
    PyObject* v = item(dict, key);
    return v != nullptr ? py::IntConverter<std::size_t>{}(v) : 0;
}

// Tests truthiness rather than type, so 1 counts as set as well as True; a missing key is false.
bool flag(PyObject* dict, const char* key) {
    PyObject* v = item(dict, key);
    return v != nullptr && PyObject_IsTrue(v) == 1;
}

// Converts each item under `key` with f. The call f(dict) inside decltype is never evaluated: the
// dict merely stands for an argument of type PyObject*, to find the element type. An absent key
// gives an empty vector.
template <class F>
auto list_of(PyObject* dict, const char* key, F&& f) -> std::vector<decltype(f(dict))> {
    std::vector<decltype(f(dict))> out;
    PyObject* v = item(dict, key);
    if (v == nullptr) return out;
    // PySequence_Fast accepts any iterable. The Ref keeps the resulting list or tuple alive while
    // its borrowed items are passed to f.
    const py::Ref seq = py::Ref::checked(PySequence_Fast(v, "a list of shape dicts"));
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq.get()); ++i) {
        out.push_back(f(PySequence_Fast_GET_ITEM(seq.get(), i)));
    }
    return out;
}

// Recursive through list_of, so a tuple member can hold further tuples to any depth the stack
// allows. A missing or unknown kind becomes a scalar here, whereas node_of rejects it.
sql::JsonMember member_of(PyObject* d) {
    sql::JsonMember m;
    m.key = optional_text(d, "key");
    const std::string kind = text_of(d, "kind");
    if (kind == "decimal") {
        m.kind = sql::JsonMemberKind::Decimal{};
    } else if (kind == "enum") {
        m.kind = sql::JsonMemberKind::Enum{text_of(d, "enum_type")};
    } else if (kind == "tuple") {
        m.kind = sql::JsonMemberKind::Tuple{optional_text(d, "type_name"), list_of(d, "members", member_of)};
    } else {
        m.kind = sql::JsonMemberKind::Scalar{};
    }
    return m;
}

// Declared ahead because child and node_of call each other.
N node_of(PyObject* d);

// A required nested node: unlike the optional readers, this raises KeyError with the key's name
// when the entry is missing or None.
zorva::Box<N> child(PyObject* d, const char* key) {
    PyObject* v = item(d, key);
    if (v == nullptr) py::raise(PyExc_KeyError, key);
    return zorva::Box<N>(node_of(v));
}

// Builds the node for a dict by its "kind", descending into nested dicts through child and
// list_of. For example, {"kind": "array", "element": {"kind": "scalar"}} gives an Array at
// position 0 with an empty name around a Scalar that also has the defaults.
N node_of(PyObject* d) {
    const std::string kind = text_of(d, "kind");
    if (kind == "scalar") return N::Scalar{text_of(d, "name"), size_of(d, "position")};
    if (kind == "raw_scalar") return N::RawScalar{};
    if (kind == "json_scalar") return N::JsonScalar{};
    if (kind == "object") {
        // The cardinality is fixed to Many and is not read from the dict.
        return N::Object{text_of(d, "name"),          optional_text(d, "type_name"),   size_of(d, "position"),
                         sql::Cardinality::Many,      list_of(d, "pointers", node_of), flag(d, "has_implicit_id")};
    }
    if (kind == "array") return N::Array{text_of(d, "name"), size_of(d, "position"), child(d, "element")};
    if (kind == "tuple") {
        // Absent names stay nullopt, which is distinct from an empty list of names; list_of alone
        // would turn both into an empty vector, hence the separate check.
        std::optional<std::vector<std::string>> names;
        if (item(d, "names") != nullptr) names = list_of(d, "names", [](PyObject* n) { return py::text(n); });
        return N::Tuple{text_of(d, "name"), size_of(d, "position"), list_of(d, "elements", node_of), std::move(names),
                        optional_text(d, "type_name")};
    }
    if (kind == "named_tuple") {
        std::optional<std::vector<sql::JsonMember>> members;
        // The same distinction as for a tuple's names: no "members" key leaves the optional empty,
        // while [] gives an engaged empty vector.
        if (item(d, "members") != nullptr) members = list_of(d, "members", member_of);
        return N::NamedTuple{text_of(d, "name"), size_of(d, "position"), optional_text(d, "type_name"),
                             std::move(members), flag(d, "is_free_object")};
    }
    if (kind == "enum") return N::Enum{text_of(d, "name"), size_of(d, "position"), text_of(d, "enum_type")};
    if (kind == "vector_search") {
        return N::VectorSearch{size_of(d, "object_position"), size_of(d, "distance_position"), child(d, "object_node")};
    }
    if (kind == "fts_search") {
        return N::FtsSearch{size_of(d, "object_position"), size_of(d, "rank_position"), child(d, "object_node")};
    }
    if (kind == "group") {
        return N::Group{list_of(d, "key_nodes", node_of), size_of(d, "grouping_position"),
                        size_of(d, "elements_position"), child(d, "element")};
    }
    // Also reached when "kind" is missing, since text_of then gives an empty string.
    py::raise(PyExc_ValueError, "unknown shape kind: " + kind);
}

// Converts one Python value, calling itself for nested ones: (1, [2, 3]) becomes a Composite whose
// second item is an Array of two.
value::DecodedValue row_of(PyObject* v) {
    if (PyTuple_Check(v) || PyList_Check(v)) {
        std::vector<value::DecodedValue> items;
        for (Py_ssize_t i = 0; i < PySequence_Size(v); ++i) {
            // PySequence_GetItem returns a new reference, unlike the borrowed items elsewhere in
            // this file, so it has to be owned by a Ref.
            py::Ref e = py::Ref::checked(PySequence_GetItem(v, i));
            items.push_back(row_of(e.get()));
        }
        if (PyTuple_Check(v)) return value::Composite{std::move(items)};
        return value::Array{std::move(items)};
    }
    if (PyDict_Check(v)) {
        value::Object o;
        // The cursor PyDict_Next advances; it must start at 0. The key and entry it yields are
        // borrowed, and pairs are appended in the dict's insertion order.
        Py_ssize_t pos = 0;
        PyObject *key = nullptr, *entry = nullptr;
        while (PyDict_Next(v, &pos, &key, &entry)) o.pairs.emplace_back(py::text(key), row_of(entry));
        return o;
    }
    // Recognized by the end of the type's name, so no class has to be shared with the tests. An
    // ordinary str has the type name "str" and falls through to the general conversion.
    if (PyUnicode_Check(v) && std::string_view(Py_TYPE(v)->tp_name).ends_with("JsonNumber")) {
        return value::JsonNumber{py::text(v)};
    }
    return py::py_to_cached(v);
}

const py::Signature kCompiled{"compiled(shape)"};

// Fills in the shape and its id alone; the record's other fields keep their defaults, so it is
// meant for reading rows and not for running.
py::Ref compiled(PyObject*, const py::CallArgs& call) {
    auto [shape] = kCompiled.bind(call, py::object);
    auto record = std::make_shared<zorva::query::CompiledQuery>();
    record->shape = node_of(shape.get());
    // Every record made here carries the same id, so the id does not tell two shapes apart.
    record->shape_id = std::make_shared<const std::string>("0000000000000000");
    return py::wrap_compiled_query(std::move(record));
}

const py::Signature kRows{"rows(values)"};

py::Ref rows(PyObject*, const py::CallArgs& call) {
    auto [values] = kRows.bind(call, py::object);
    const py::Ref seq = py::Ref::checked(PySequence_Fast(values.get(), "rows takes a list of row values"));
    std::vector<value::DecodedValue> out;
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq.get()); ++i) {
        // One item makes one row, so [1, (2, 3)] gives two rows: a single value and a Composite.
        out.push_back(row_of(PySequence_Fast_GET_ITEM(seq.get(), i)));
    }
    return py::make_row_set(std::move(out));
}

int exec_module(PyObject* module) {
    // The registration calls report through an int status, so they are checked directly and stop
    // at the first failure. The classes are in place before the functions that return their
    // instances are added.
    if (py::register_compiled_query(module) < 0 || py::register_row_set(module) < 0 ||
        py::register_hydrate(module) < 0) {
        return -1;
    }
    return py::guard_status([&] {
        static const py::Callable functions[] = {
            py::function<&compiled>(kCompiled),
            py::function<&rows>(kRows),
        };
        for (const auto& fn : functions) py::add_function(module, fn);
    });
}

// Names the function that fills the module; the zero entry marks the end of the table.
PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "hydrate_native", "", 0, nullptr, slots, nullptr, nullptr, nullptr,
};

}  // namespace

// Hands the definition to the import system, which creates the module and then runs exec_module
// through the slot.
PyMODINIT_FUNC PyInit_hydrate_native(void) { return PyModuleDef_Init(&module_def); }
