// The standard library for Python: the catalogue as plain dictionaries, and the DDL
// script that installs the internal schema and the helper functions.
#include <string>
#include <vector>

#include "core/schema/qualified_name.hpp"
#include "core/stdlib/ddl.hpp"
#include "core/stdlib/registry.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/steps.hpp"

namespace zorva::py {
namespace {

using stdlib::FnDescriptor;
using stdlib::Param;

// Gives Python two views of the standard library: the installable DDL as one string, and the
// function registry as a list of plain dicts. For the second, stdlib_registry filters the
// overloads by namespace and calls overload_dict for each match, which in turn calls param_dict
// for each parameter. Each Python call that can fail is checked on the spot, so a half-built dict
// is never returned. register_stdlib adds both functions to the module.
void set_item(PyObject* dict, const char* key, const Ref& value) {
    check(PyDict_SetItemString(dict, key, value.get()));
}

// named_only and required both come from default_. No default gives False and False, an ordinary
// default gives True and False, and RequiredNamed gives True and True. So required=False does not
// mean that a positional parameter may be left out.
Ref param_dict(const Param& p) {
    Ref d = Ref::checked(PyDict_New());
    set_item(d.get(), "name", to_python(p.name));
    set_item(d.get(), "type", to_python(p.type.vexl_name()));
    set_item(d.get(), "variadic", to_python(p.variadic));
    set_item(d.get(), "named_only", to_python(p.default_.has_value()));
    // The has_value test must come first, because dereferencing an empty optional is undefined; &&
    // stops before that.
    set_item(d.get(), "required",
             to_python(p.default_.has_value() && std::holds_alternative<stdlib::RequiredNamed>(*p.default_)));
    set_item(d.get(), "keyword", to_python(p.call_name()));
    return d;
}

Ref overload_dict(const FnDescriptor& fn) {
    // The parameters first, then the overload with its keys in their documented order.
    Ref params = list_of(fn.params, param_dict);
    Ref d = Ref::checked(PyDict_New());
    set_item(d.get(), "namespace", to_python(fn.namespace_));
    set_item(d.get(), "name", to_python(fn.name));
    set_item(d.get(), "qualified_name", to_python(schema::qualified_name(fn.namespace_, fn.name)));
    set_item(d.get(), "params", params);
    set_item(d.get(), "return_type", to_python(fn.return_type.vexl_name()));
    set_item(d.get(), "volatility", to_python(stdlib::volatility_text(fn.volatility)));
    set_item(d.get(), "cast_target", to_python(fn.cast_target));
    set_item(d.get(), "aggregate", to_python(fn.is_aggregate()));
    set_item(d.get(), "returns_set", to_python(fn.return_type.kind() == stdlib::ZorvaType::Kind::Set));
    set_item(d.get(), "intrinsic", to_python(fn.implementation.kind == stdlib::FnImpl::Kind::TranspilerIntrinsic));
    set_item(d.get(), "variadic", to_python(fn.is_variadic()));
    return d;
}

const Signature kExportStdlib{"export_stdlib()"};
constexpr const char* kExportStdlibDoc =
    "The DDL script of the internal schema _zorva: its tables and the helper functions that\n"
    "the generated SQL calls. It runs again on a database that holds the schema already, bringing\n"
    "an older one up to date.";

// The script is built from C++ data alone, so the GIL can be released; the string is returned once
// the GIL is held again.
std::string export_stdlib(PyObject*, const CallArgs& call) {
    kExportStdlib.bind(call);
    return without_gil([] { return stdlib::export_stdlib(); });
}

const Signature kStdlibRegistry{"stdlib_registry(namespaces=None)"};

constexpr const char* kStdlibRegistryDoc =
    "Machine-readable view of the stdlib registry, one entry per overload.\n"
    "\n"
    "`export_stdlib()` above emits installable DDL; this emits the *metadata*\n"
    "the Python `std`/`math`/`cal` namespaces need to validate calls before a\n"
    "query ever reaches the compiler (see `zorva.stdlib`).\n"
    "\n"
    "`namespaces` filters the result \u2014 the extension-backed namespaces\n"
    "(`postgis` alone is several thousand overloads) are opt-in so the common\n"
    "case doesn't pay to materialize them.";

// None and an empty list differ: None selects the four default namespaces, while an empty list
// selects nothing and returns []. An unknown namespace matches no overload and raises no error.
Ref stdlib_registry(PyObject*, const CallArgs& call) {
    auto [given] = kStdlibRegistry.bind(call, opt(seq(text)));
    // Without a choice, the namespaces every query may call; the extension-backed ones
    // and enc only when named.
    const std::vector<std::string> namespaces = given ? std::move(*given)
                                                      : std::vector<std::string>{"std", "math", "cal", "sys"};
    Ref out = Ref::checked(PyList_New(0));
    for (const FnDescriptor& fn : stdlib::registry()) {
        bool wanted = false;
        // The flag only records that some name matched, so a namespace listed twice still yields
        // each overload once. Entries come out in registry order, not in the order of the
        // argument.
        for (const auto& ns : namespaces) wanted = wanted || fn.namespace_ == ns;
        if (!wanted) continue;
        Ref entry = overload_dict(fn);
        // PyList_Append takes its own reference, so entry may release its own at the end of each
        // pass.
        check(PyList_Append(out.get(), entry.get()));
    }
    return out;
}

}  // namespace

int register_stdlib(PyObject* module) {
    return guard_status([&] {
        // Static, so the table outlives this call and is built only once.
        static const Callable functions[] = {
            function<&export_stdlib>(kExportStdlib, kExportStdlibDoc),
            function<&stdlib_registry>(kStdlibRegistry, kStdlibRegistryDoc),
        };
        for (const auto& fn : functions) add_function(module, fn);
    });
}

}  // namespace zorva::py
