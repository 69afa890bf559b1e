#pragma once
// The Python class MigrationStep: a read-only view of one step of a migration diff. Only the diff
// functions create one.
#include "core/diff/migration_step.hpp"
#include "py/bind/class.hpp"

namespace zorva::py {

struct MigrationStepClass {
    using Value = diff::MigrationStep;
    static constexpr const char* name = "MigrationStep";
};
using MigrationStepType = Class<MigrationStepClass>;

void add_migration_step_class(PyObject* module);

}  // namespace zorva::py
