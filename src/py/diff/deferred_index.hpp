#pragma once
// The Python class DeferredIndex: a read-only view of an index whose content a worker outside the
// database backfills. Only the diff functions create one.
#include "core/diff/deferred_index.hpp"
#include "py/bind/class.hpp"

namespace zorva::py {

struct DeferredIndexClass {
    using Value = indexes::DeferredIndex;
    static constexpr const char* name = "DeferredIndex";
};
using DeferredIndexType = Class<DeferredIndexClass>;

void add_deferred_index_class(PyObject* module);

}  // namespace zorva::py
