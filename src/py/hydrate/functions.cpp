// HydrationRegistry, hydrate and rows_to_json: the rows of a RowSet, read in
// place, turned into model instances or JSON documents along the compiled
// query's shape. Both functions run on the calling thread and keep the
// interpreter lock.
#include <string>

#include "client/result_json.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/hydrate/hydrator.hpp"
#include "py/hydrate/registry.hpp"
#include "py/query/compiled_query.hpp"
#include "py/rows/row_set.hpp"
#include "py/steps.hpp"

namespace zorva::py {
namespace {

using hydration::HydrationRegistryClass;

// A RowSet, whose rows are borrowed for the call.
struct RowSetConverter {
    PyObject* operator()(PyObject* obj) const {
        if (!is_row_set(obj)) raise_cannot_convert(obj, "RowSet");
        return obj;
    }
};
constexpr RowSetConverter row_set{};

struct CompiledConverter {
    query::CompiledQueryRef operator()(PyObject* obj) const {
        const query::CompiledQueryRef* record = compiled_query_record(obj);
        if (record == nullptr) raise_cannot_convert(obj, "CompiledQuery");
        return *record;
    }
};
constexpr CompiledConverter compiled_query{};

const Signature kHydrate{"hydrate(rows, compiled, registry)"};
constexpr std::string_view kHydrateDoc =
    "Decodes every row of `rows` against the compiled query's shape into model\n"
    "instances (from `registry`), link sets, sets, named tuples, free objects, enum\n"
    "members and plain values, and returns them as a list, one per row. The first\n"
    "row that fails ends the call with its exception.";

Ref hydrate(PyObject*, const CallArgs& call) {
    auto [rows, compiled, registry] = kHydrate.bind(call, row_set, compiled_query, instance<HydrationRegistryClass>);
    if (!*registry) raise(PyExc_ValueError, "this HydrationRegistry was cleared by the garbage collector");
    const auto& values = row_set_rows(rows);
    // A result holds many objects, all reachable until the call returns: the
    // dozens of collections their allocations would start find next to nothing
    // to free, and each counts towards the collections of the older
    // generations, which walk every object of the interpreter. One collection
    // after the call sees the same objects once.
    const struct GcPause {
        int was_enabled = PyGC_Disable();
        ~GcPause() {
            if (was_enabled != 0) PyGC_Enable();
        }
    } paused;
    // Shared with the registry's memo, which may drop it meanwhile.
    const std::shared_ptr<hydration::ShapeKeys> keys = (*registry)->shapes->keys_of(compiled);
    hydration::Hydrator hydrator(**registry, *keys);
    Ref list = Ref::checked(PyList_New(static_cast<Py_ssize_t>(values.size())));
    for (std::size_t i = 0; i < values.size(); ++i) {
        Ref item = hydrator.decode_row(values[i], compiled->shape);
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item.release());
    }
    return list;
}

const Signature kRowsToJson{"rows_to_json(rows, compiled)"};
constexpr std::string_view kRowsToJsonDoc =
    "Renders every row of `rows` as a JSON document, from the same shape that\n"
    "`hydrate` reads, so that the query runs once and objects keep their pointers'\n"
    "names. Returns a list of str, one per row.";

Ref rows_to_json(PyObject*, const CallArgs& call) {
    auto [rows, compiled] = kRowsToJson.bind(call, row_set, compiled_query);
    const auto& values = row_set_rows(rows);
    Ref list = Ref::checked(PyList_New(static_cast<Py_ssize_t>(values.size())));
    client::RowWriter writer(compiled->shape);
    std::string text;  // one buffer for every row, grown to the longest
    for (std::size_t i = 0; i < values.size(); ++i) {
        text.clear();
        writer.write(values[i], text);
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), to_python(text).release());
    }
    return list;
}

}  // namespace

int register_hydrate(PyObject* module) {
    return guard_status([&] {
        hydration::add_registry_class(module);
        add_function(module, function<&hydrate>(kHydrate, kHydrateDoc));
        add_function(module, function<&rows_to_json>(kRowsToJson, kRowsToJsonDoc));
    });
}

}  // namespace zorva::py
