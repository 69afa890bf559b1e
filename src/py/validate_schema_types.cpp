// Schema type validation for Python: every problem in one SchemaError.
#include <cstddef>
#include <string>
#include <utility>

#include "core/validate/validate.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/frame/vexl_err.hpp"
#include "py/schema/classes.hpp"
#include "py/steps.hpp"

namespace zorva::py {
namespace {

// Used both to bind each call's arguments and to register the function, so the two cannot disagree
// about the parameters.
const Signature kValidate{"validate_schema_types(schema)"};

void validate_schema_types(PyObject*, const CallArgs& call) {
    auto [schema] = kValidate.bind(call, instance<schema_classes::SchemaDescriptorClass>);
    // The argument keeps the instance, and so the schema, alive while the lock is released.
    const zorva::schema::SchemaDescriptor& record = schema->schema;
    // The lambda reads C++ data only: nothing in it may touch a Python object while the lock is
    // released. The problems come back as C++ values, and the exception is raised below, once the
    // lock is held again.
    auto problems = without_gil([&] { return validate::validate_schema_types(record); });
    // An empty optional means the schema passed, and the call returns without raising.
    if (!problems) return;
    std::string joined;
    // The newline goes before each message but the first, so the messages "a" and "b" give "a\nb"
    // with no newline at the end.
    for (std::size_t i = 0; i < problems->size(); ++i) {
        if (i > 0) joined += '\n';
        joined += (*problems)[i].message();
    }
    raise_vexl_error(error::VexlError::schema(std::move(joined), "schema"), std::nullopt);
}

}  // namespace

int register_validate_schema_types(PyObject* module) {
    return guard_status([&] {
        static const Callable fn = function<&validate_schema_types>(
            kValidate,
            "Compiles every user function body, computed-pointer expression, and\n"
            "property/link default and checks each one's declared type against what\n"
            "its body actually produces — see `zorva_core::validate` for the details\n"
            "and its best-effort scope. Every mismatch found is collected and reported\n"
            "together, joined by newline, as a single `SchemaError`.");
        add_function(module, fn);
    });
}

}  // namespace zorva::py
