// DbState, the first of the diff classes; the others follow it in register_diff_classes.
#include "py/diff/db_state.hpp"

#include <string_view>
#include <utility>

#include "py/diff/deferred_index.hpp"
#include "py/diff/guidance.hpp"
#include "py/diff/migration_step.hpp"
#include "py/frame/registry.hpp"
#include "py/steps.hpp"

namespace zorva::py {
namespace {

constexpr std::string_view kDbStateDoc =
    "Mutable snapshot of live PostgreSQL structure, built from pg_catalog queries.\n"
    "Pass to `diff_schema()` to compute the DDL needed to reach the target schema.";

}  // namespace

// Takes the snapshot by value and moves it into the new object, so a caller that passes std::move
// avoids a copy.
Ref wrap_db_state(diff::DbState state) { return DbStateType::wrap(std::move(state)); }

// The classes are added one after another in one guarded body, so a throw in one leaves the later
// ones unregistered.
int register_diff_classes(PyObject* module) {
    return guard_status([&] {
        // Static storage keeps the spec alive after this call returns.
        static const ClassSpec spec{
            .doc = kDbStateDoc,
            .new_function = nullptr,
            .attributes = {},
            .methods = {},
        };
        add_class<DbStateClass>(module, spec);
        add_guidance_class(module);
        add_migration_step_class(module);
        add_deferred_index_class(module);
    });
}

}  // namespace zorva::py
