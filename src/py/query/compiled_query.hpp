#pragma once
// The Python class CompiledQuery: an opaque handle on one shared compiled-query
// record. Only compile and compile_script make instances; two instances may share
// one record. The database API's bindings read the record through
// compiled_query_record, never through the Python properties.
#include "core/query/compiled_query.hpp"
#include "py/bind/class.hpp"

namespace zorva::py {

struct CompiledQueryClass {
    using Value = query::CompiledQueryRef;
    static constexpr const char* name = "CompiledQuery";
};
using CompiledQueryType = Class<CompiledQueryClass>;

// A new CompiledQuery object holding one more reference to `record`. Throws Raised.
Ref wrap_compiled_query(query::CompiledQueryRef record);

// The record behind `obj`, or null when `obj` is not a CompiledQuery.
const query::CompiledQueryRef* compiled_query_record(PyObject* obj) noexcept;

}  // namespace zorva::py
