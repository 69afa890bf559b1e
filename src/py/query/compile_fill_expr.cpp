/*
 * Compiles one Vexl expression, read in the context of a named type of a schema, to a bare SQL
 * expression that Python receives as text. The function binds its arguments, hands them to the
 * query core and turns a failed result into a raised exception.
 */
#include <string>
#include <utility>

#include "core/query/compile.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/frame/vexl_err.hpp"
#include "py/schema/classes.hpp"
#include "py/steps.hpp"

namespace zorva::py {
namespace {

const Signature kFill{"compile_fill_expr(type_name, expr_str, schema)"};

std::string compile_fill_expr(PyObject*, const CallArgs& call) {
    auto [type_name, expr_str, schema] =
        kFill.bind(call, text, text, instance<schema_classes::SchemaDescriptorClass>);
    auto sql = query::compile_fill_expr(type_name, expr_str, schema->schema);
    // The error path leaves by exception, so the dereference below is reached only when `sql`
    // holds a value; keep that order.
    if (!sql) raise_vexl_error(std::move(sql.error()), expr_str);
    return std::move(*sql);
}

}  // namespace

int register_compile_fill_expr(PyObject* module) {
    return guard_status([&] {
        static const Callable fn = function<&compile_fill_expr>(
            kFill,
            "Compile a Vexl fill expression to a bare SQL expression for use in an UPDATE SET clause.\n"
            "`type_name` is the qualified type name (e.g. `\"blog::Post\"`).\n"
            "`expr_str`  is the Vexl expression (e.g. `\"'No content'\"`, `\".title\"`, `\"0\"`).\n"
            "Raises `VexlError` on syntax, type, or resolution failures.\n"
            "Raises `VexlSyntaxError` if the expression contains query parameters ($name).");
        add_function(module, fn);
    });
}

}  // namespace zorva::py
