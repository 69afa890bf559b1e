#include "py/cache/slot.hpp"

#include "cache/error.hpp"
#include "py/bind/convert.hpp"
#include "py/frame/exceptions.hpp"

namespace zorva::py {

CacheSlot& cache_slot() {
    // Never destroyed: a worker's task may still hold a store while the
    // process exits.
    static CacheSlot* slot = new CacheSlot();
    return *slot;
}

void cache_err(const cache::Error& error) { raise_cache_error(error.display()); }

std::string CachePathConverter::operator()(PyObject* obj) const {
    std::string path = text(obj);
    if (path.find('\0') != std::string::npos) raise(PyExc_ValueError, "embedded null character in path");
    return path;
}

}  // namespace zorva::py
