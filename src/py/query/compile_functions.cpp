// compile and compile_script: the compile runs with the interpreter lock
// released, so other Python threads go on while a long script compiles.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/query/compile.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/frame/vexl_err.hpp"
#include "py/query/compiled_query.hpp"
#include "py/schema/classes.hpp"
#include "py/steps.hpp"

namespace zorva::py {
namespace {

using SchemaClass = schema_classes::SchemaDescriptorClass;

// Names after the `*` can be given by keyword only. The converters passed to bind follow the order
// of the names here, so a new parameter needs its converter at the same place in the call.
const Signature kCompile{"compile(query, schema, *, allow_user_specified_id=False)"};
const Signature kCompileScript{"compile_script(query, schema, *, allow_user_specified_id=False)"};

constexpr std::string_view kCompileDoc =
    "Compiles the Vexl statement `query` against `schema` into a CompiledQuery: one PostgreSQL\n"
    "statement with its parameters, result shape and cache tags. Compiled queries are cached by\n"
    "the text, the flag and the schema; `allow_user_specified_id` lets an insert give the `id`.\n"
    "An error in the query raises the zorva.exceptions class of its kind. A syntax error\n"
    "carries its position in `query` (`line`, `col`); the others (an unknown type, pointer,\n"
    "parameter or enum member, a type error) carry none.";

constexpr std::string_view kCompileScriptDoc =
    "Every statement of a script, compiled in the order written — one element\n"
    "for an ordinary single-statement query.";

Ref compile(PyObject*, const CallArgs& call) {
    // The converter is written py::text because the binding called `text` already hides the plain
    // name within its own initializer.
    auto [text, schema, allow_user_specified_id] = kCompile.bind(call, py::text, instance<SchemaClass>, boolean);
    // The argument keeps the instance, and so the schema, alive while the lock is released.
    const zorva::schema::SchemaDescriptor& record = schema->schema;
    // The lambda must touch no Python object, since other threads may run Python code meanwhile.
    // Raising the error and wrapping the result both need the lock, so they stay outside it.
    auto compiled = without_gil([&] { return query::compile_with_config(text, record, allow_user_specified_id); });
    if (!compiled) raise_vexl_error(std::move(compiled.error()), text);
    return wrap_compiled_query(std::move(*compiled));
}

Ref compile_script(PyObject*, const CallArgs& call) {
    auto [text, schema, allow_user_specified_id] = kCompileScript.bind(call, py::text, instance<SchemaClass>, boolean);
    const zorva::schema::SchemaDescriptor& record = schema->schema;
    // One result covers the whole script: an error in one statement raises, and no list of the
    // others is returned.
    auto compiled = without_gil([&] { return query::compile_script(text, record, allow_user_specified_id); });
    if (!compiled) raise_vexl_error(std::move(compiled.error()), text);
    // The lambda passes the record handle by copy, so each wrapper shares the record that
    // `compiled` still refers to until this function returns.
    return list_of(*compiled, [](const query::CompiledQueryRef& r) { return wrap_compiled_query(r); });
}

}  // namespace

// The two Callables are function-local statics: built on the first registration, kept for the rest
// of the process and reused if registration runs again.
int register_compile_functions(PyObject* module) {
    return guard_status([&] {
        static const Callable compile_fn = function<&compile>(kCompile, kCompileDoc);
        static const Callable script_fn = function<&compile_script>(kCompileScript, kCompileScriptDoc);
        add_function(module, compile_fn);
        add_function(module, script_fn);
    });
}

}  // namespace zorva::py
