#pragma once
// The Python class Guidance: the renames the user rejected during one interactive migration run,
// read by the rename detection so that a re-diff does not propose them again. The only diff
// class Python code constructs; it grows through ban_type_rename and ban_col_rename.
#include "core/diff/rename_detection.hpp"
#include "py/bind/class.hpp"

namespace zorva::py {

struct GuidanceClass {
    using Value = diff::Guidance;
    static constexpr const char* name = "Guidance";
};
using GuidanceType = Class<GuidanceClass>;

void add_guidance_class(PyObject* module);

// Keeps other threads from changing a Guidance while it is read or written. The interpreter lock
// does that on builds that have one; without it, the object's own critical section.
class GuidanceLock {
public:
    explicit GuidanceLock(PyObject* guidance) noexcept;
    ~GuidanceLock();
    GuidanceLock(const GuidanceLock&) = delete;
    GuidanceLock& operator=(const GuidanceLock&) = delete;

private:
#ifdef Py_GIL_DISABLED
    PyCriticalSection section_;
#endif
};

}  // namespace zorva::py
