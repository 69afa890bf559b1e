/*
 * Gives Python a function that empties the query core's cache of compiled queries. The call is
 * bound against an empty signature before the cache is touched, so a refused call leaves the cache
 * as it was.
 */
#include "core/query/compile.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/steps.hpp"

namespace zorva::py {
namespace {

const Signature kClear{"clear_query_cache()"};

void clear_query_cache(PyObject*, const CallArgs& call) {
    kClear.bind(call);
    query::clear_query_cache();
}

}  // namespace

int register_clear_query_cache(PyObject* module) {
    return guard_status([&] {
        static const Callable fn = function<&clear_query_cache>(
            kClear,
            "Discard all cached compiled queries. Must be called after a schema reload\n"
            "so stale compiled SQL is not reused against the new schema.");
        add_function(module, fn);
    });
}

}  // namespace zorva::py
