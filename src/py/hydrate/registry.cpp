#include "py/hydrate/registry.hpp"

#include <fmt/format.h>

#include "py/frame/registry.hpp"
#include "py/hydrate/shape_keys.hpp"

namespace zorva::py::hydration {
namespace {

// A dict, as it is (a subclass too); anything else fails the argument.
struct DictConverter {
    Ref operator()(PyObject* obj) const {
        if (!PyDict_Check(obj)) raise_cannot_convert(obj, "dict");
        return Ref::borrow(obj);
    }
};
constexpr DictConverter dict_arg{};

[[noreturn]] void type_error(const std::string& message) { raise(PyExc_TypeError, message); }

Ref attribute(PyObject* obj, const char* name) { return Ref::checked(PyObject_GetAttrString(obj, name)); }

Ref import(const char* module) { return Ref::checked(PyImport_ImportModule(module)); }

std::string utf8(PyObject* text) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text, &size);
    if (data == nullptr) throw Raised{};
    return std::string(data, static_cast<std::size_t>(size));
}

// The dict's items as they are now, so that the user's code that runs while
// the registry is built (attribute reads, items()) cannot change what is read.
Ref items_of(PyObject* dict) { return Ref::checked(PyDict_Items(dict)); }

// The key and the class of one item of `classes` or `enums`.
std::pair<std::string, Ref> class_item(PyObject* item, const char* argument) {
    PyObject* key = PyTuple_GET_ITEM(item, 0);
    PyObject* value = PyTuple_GET_ITEM(item, 1);
    if (!PyUnicode_Check(key)) {
        type_error(fmt::format("HydrationRegistry: the keys of '{}' must be str, not '{}'", argument, type_name(key)));
    }
    std::string text = utf8(key);
    if (!PyType_Check(value)) {
        type_error(fmt::format("HydrationRegistry: {}['{}'] must be a class, not '{}'", argument, text,
                               type_name(value)));
    }
    return {std::move(text), Ref::borrow(value)};
}

// The (name, configuration) pairs of the class's pointers whose kind is
// "multilink". A class without `__zorva_config__.pointers.items()` has none.
std::vector<std::pair<Ref, Ref>> multilinks_of(PyObject* cls, const std::string& key) {
    std::vector<std::pair<Ref, Ref>> out;
    Ref config = Ref::steal(PyObject_GetAttrString(cls, "__zorva_config__"));
    Ref pointers = config ? Ref::steal(PyObject_GetAttrString(config.get(), "pointers")) : Ref();
    Ref items = pointers ? Ref::steal(PyObject_CallMethod(pointers.get(), "items", nullptr)) : Ref();
    if (!items) {
        PyErr_Clear();
        return out;
    }
    Ref iterator = Ref::checked(PyObject_GetIter(items.get()));
    while (PyObject* next = PyIter_Next(iterator.get())) {
        const Ref item = Ref::steal(next);
        if (!PyTuple_Check(item.get()) || PyTuple_GET_SIZE(item.get()) < 2) {
            type_error(fmt::format("HydrationRegistry: the pointers of '{}' must be (name, configuration) tuples, "
                                   "not '{}'",
                                   key, type_name(item.get())));
        }
        PyObject* name = PyTuple_GET_ITEM(item.get(), 0);
        PyObject* configuration = PyTuple_GET_ITEM(item.get(), 1);
        const Ref kind = attribute(configuration, "kind");
        if (!PyUnicode_Check(kind.get())) {
            type_error(fmt::format("HydrationRegistry: the kind of a pointer of '{}' must be a str, not '{}'", key,
                                   type_name(kind.get())));
        }
        if (PyUnicode_CompareWithASCIIString(kind.get(), "multilink") != 0) continue;
        if (!PyUnicode_Check(name)) {
            type_error(fmt::format("HydrationRegistry: the name of a multilink pointer of '{}' must be a str, not '{}'",
                                   key, type_name(name)));
        }
        out.emplace_back(Ref::borrow(name), Ref::borrow(configuration));
    }
    if (PyErr_Occurred()) throw Raised{};
    return out;
}

// A tuple class with `_fields`, a tuple of names (collections.namedtuple and
// typing.NamedTuple make such classes): its fields as a frozenset, else null.
Ref named_tuple_fields(PyObject* cls) {
    if (!PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(cls), &PyTuple_Type)) return Ref();
    const Ref fields = Ref::steal(PyObject_GetAttrString(cls, "_fields"));
    if (!fields || !PyTuple_Check(fields.get())) {
        PyErr_Clear();
        return Ref();
    }
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(fields.get()); ++i) {
        if (!PyUnicode_Check(PyTuple_GET_ITEM(fields.get(), i))) return Ref();
    }
    return Ref::checked(PyFrozenSet_New(fields.get()));
}

// Whether the instances of a class have no __dict__ at all, or the class or
// one of its bases declares slots (an empty `__slots__`, as typing.Generic's,
// declares none).
bool has_slots(PyObject* cls) {
    const auto* type = reinterpret_cast<PyTypeObject*>(cls);
    if (type->tp_dictoffset == 0) return true;
    PyObject* mro = type->tp_mro;
    for (Py_ssize_t i = 0; mro != nullptr && i < PyTuple_GET_SIZE(mro); ++i) {
        PyObject* dict = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i))->tp_dict;
        PyObject* slots = dict != nullptr ? PyDict_GetItemString(dict, "__slots__") : nullptr;
        if (slots == nullptr) continue;
        const Py_ssize_t count = PyUnicode_Check(slots) ? 1 : PyObject_Length(slots);
        if (count < 0) PyErr_Clear();
        if (count != 0) return true;
    }
    return false;
}

// The fields of a dataclass that have a default or a default factory, as
// dataclasses.fields() lists them (class variables and init-only variables
// left out); none for a class that is no dataclass. The bookkeeping fields a
// model may declare are filled by hydration itself.
std::vector<ClassInfo::Default> dataclass_defaults(PyObject* cls) {
    std::vector<ClassInfo::Default> out;
    const Ref declared = Ref::steal(PyObject_GetAttrString(cls, "__dataclass_fields__"));
    if (!declared) {
        PyErr_Clear();
        return out;
    }
    const Ref dataclasses = import("dataclasses");
    const Ref missing = attribute(dataclasses.get(), "MISSING");
    const Ref fields = Ref::checked(PyObject_CallMethod(dataclasses.get(), "fields", "O", cls));
    const Ref sequence = Ref::checked(PySequence_Fast(fields.get(), "dataclasses.fields() gave no sequence"));
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(sequence.get()); ++i) {
        PyObject* field = PySequence_Fast_GET_ITEM(sequence.get(), i);
        Ref name = attribute(field, "name");
        if (!PyUnicode_Check(name.get())) continue;
        if (PyUnicode_CompareWithASCIIString(name.get(), "__zorva_type__") == 0 ||
            PyUnicode_CompareWithASCIIString(name.get(), "__zorva_saved__") == 0) {
            continue;
        }
        Ref value = attribute(field, "default");
        bool factory = false;
        if (value.get() == missing.get()) {
            value = attribute(field, "default_factory");
            factory = true;
        }
        if (value.get() == missing.get()) continue;
        out.push_back({std::move(name), std::move(value), factory});
    }
    return out;
}

ClassInfo class_info(Ref cls, const std::string& key) {
    ClassInfo info;
    info.multilinks = multilinks_of(cls.get(), key);
    info.tuple_fields = named_tuple_fields(cls.get());
    info.build = info.tuple_fields ? Build::NamedTuple : has_slots(cls.get()) ? Build::Slots : Build::Dict;
    if (info.build == Build::Slots) info.defaults = dataclass_defaults(cls.get());
    info.name = attribute(cls.get(), "__name__");
    if (!PyUnicode_Check(info.name.get())) {
        type_error(fmt::format("HydrationRegistry: the __name__ of '{}' must be a str, not '{}'", key,
                               type_name(info.name.get())));
    }
    info.cls = std::move(cls);
    return info;
}

const Signature kNew{"HydrationRegistry(classes, enums)"};
constexpr std::string_view kDoc =
    "The registry of user classes that hydration decodes into, together with the\n"
    "Python objects hydration needs: built once per schema and reused across\n"
    "queries.\n\n"
    "`classes` maps an object type's bare name (the part after the last \"::\") or a\n"
    "named tuple type's full name to its class; `enums` maps enum type names, full\n"
    "or bare, to their classes.";

std::unique_ptr<Registry> make(const CallArgs& call) {
    auto [classes, enums] = kNew.bind(call, dict_arg, dict_arg);
    const Ref datatypes = import("zorva.datatypes");
    auto registry = std::make_unique<Registry>();

    const Ref class_items = items_of(classes.get());
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(class_items.get()); ++i) {
        auto [key, cls] = class_item(PyList_GET_ITEM(class_items.get(), i), "classes");
        ClassInfo info = class_info(std::move(cls), key);
        registry->classes.insert_or_assign(std::move(key), std::move(info));
    }
    const Ref enum_items = items_of(enums.get());
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(enum_items.get()); ++i) {
        auto [key, cls] = class_item(PyList_GET_ITEM(enum_items.get(), i), "enums");
        registry->enums.insert_or_assign(std::move(key), std::move(cls));
    }

    registry->link_set_class = attribute(datatypes.get(), "LinkSet");
    registry->set_class = attribute(datatypes.get(), "ZorvaSet");
    registry->named_tuple_class = attribute(datatypes.get(), "NamedTupleValue");
    const Ref builtins = import("builtins");
    const Ref object = attribute(builtins.get(), "object");
    registry->object_new = attribute(object.get(), "__new__");
    registry->object_class = attribute(datatypes.get(), "Object");
    const Ref decimal = import("decimal");
    registry->decimal_class = attribute(decimal.get(), "Decimal");
    registry->shapes = std::make_shared<ShapeMemo>();
    return registry;
}

// Calls `f` on every reference the registry holds; stops at the first
// non-zero result and returns it. Allocates nothing: it runs inside the
// garbage collector.
template <class F>
int visit_refs(const Registry& r, F&& f) {
    for (const Ref* ref : {&r.link_set_class, &r.set_class, &r.named_tuple_class, &r.object_new, &r.object_class,
                           &r.decimal_class}) {
        if (const int rc = f(*ref)) return rc;
    }
    for (const auto& [key, info] : r.classes) {
        if (const int rc = f(info.cls)) return rc;
        if (const int rc = f(info.name)) return rc;
        if (info.tuple_fields) {
            if (const int rc = f(info.tuple_fields)) return rc;
        }
        for (const auto& d : info.defaults) {
            if (const int rc = f(d.name)) return rc;
            if (const int rc = f(d.value)) return rc;
        }
        for (const auto& [name, configuration] : info.multilinks) {
            if (const int rc = f(name)) return rc;
            if (const int rc = f(configuration)) return rc;
        }
    }
    for (const auto& [key, cls] : r.enums) {
        if (const int rc = f(cls)) return rc;
    }
    return 0;
}

const ClassSpec& spec() {
    static const ClassSpec spec{
        .constructor = &kNew,
        .doc = kDoc,
        .new_function = constructor<HydrationRegistryClass, &make>(),
        .attributes = {},
        .methods = {},
    };
    return spec;
}

}  // namespace

PyObject* Registry::lookup_enum(std::string_view name) const {
    if (enums.empty()) return nullptr;
    const auto find = [&](std::string_view n) -> PyObject* {
        if (const auto it = enums.find(n); it != enums.end()) return it->second.get();
        const std::size_t sep = n.rfind("::");
        if (sep == std::string_view::npos) return nullptr;
        const auto it = enums.find(n.substr(sep + 2));
        return it == enums.end() ? nullptr : it->second.get();
    };
    if (PyObject* found = find(name)) return found;
    // A name read off a quoted type reference keeps its double quotes doubled
    // (`my ""mod""::Mo""od`), where the enum is registered by its name as declared.
    if (name.find("\"\"") == std::string_view::npos) return nullptr;
    std::string declared;
    declared.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        declared += name[i];
        if (name[i] == '"' && i + 1 < name.size() && name[i + 1] == '"') ++i;
    }
    return find(declared);
}

int HydrationRegistryClass::traverse(const Value& registry, visitproc visit, void* arg) {
    if (!registry) return 0;
    return visit_refs(*registry, [&](const Ref& ref) -> int {
        Py_VISIT(ref.get());
        return 0;
    });
}

void HydrationRegistryClass::clear(Value& registry) {
    // Released after the registry is gone from the object: a release may run
    // Python code that finds the object again.
    const std::unique_ptr<Registry> gone = std::move(registry);
}

void add_registry_class(PyObject* module) { add_class<HydrationRegistryClass>(module, spec()); }

}  // namespace zorva::py::hydration
