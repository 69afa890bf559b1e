// The schema as one DDL script, for Python.
#include <optional>
#include <string>
#include <string_view>

#include "core/export/export_schema.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/frame/vexl_err.hpp"
#include "py/schema/classes.hpp"
#include "py/steps.hpp"

namespace zorva::py {
namespace {

const Signature kExportSchema{"export_schema(schema)"};
constexpr std::string_view kExportSchemaDoc =
    "The whole schema as one DDL script: its schemas, types, tables, keys, indexes, views,\n"
    "functions and triggers. The script creates them once, in a database that holds the internal\n"
    "schema (export_stdlib()'s script) and none of them yet.";

std::string export_schema(PyObject*, const CallArgs& call) {
    auto [schema] = kExportSchema.bind(call, instance<schema_classes::SchemaDescriptorClass>);
    // The argument keeps the instance, and so the schema, alive while the lock is released.
    const zorva::schema::SchemaDescriptor& record = schema->schema;
    auto script = without_gil([&] { return export_::export_schema(record); });
    if (!script) raise_vexl_error(std::move(script.error()), std::nullopt);
    return std::move(*script);
}

}  // namespace

int register_export_schema(PyObject* module) {
    return guard_status([&] {
        static const Callable fn = function<&export_schema>(kExportSchema, kExportSchemaDoc);
        add_function(module, fn);
    });
}

}  // namespace zorva::py
