// Creation of the module's classes and function objects.
#include "py/bind/class.hpp"

#include <cstring>
#include <memory>

namespace zorva::py {

const char* keep_text(std::string text) {
    // Deliberately never freed: interpreter objects point at these texts, and
    // they may outlive any C++ destructor that could run at exit.
    auto* kept = new std::string(std::move(text));
    return kept->c_str();
}

PyMethodDef* Callable::definition() const {
    if (definition_ == nullptr) {
        signature->prepare();
        auto* def = new PyMethodDef{};
        def->ml_name = keep_text(std::string(signature->name()));
        // The interpreter calls METH_FASTCALL|METH_KEYWORDS functions with the
        // four-argument shape; PyMethodDef stores them as PyCFunction.
        def->ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
        def->ml_flags = METH_FASTCALL | METH_KEYWORDS | extra_flags;
        def->ml_doc = keep_text(signature->doc(doc));
        definition_ = def;
    }
    return definition_;
}

Ref make_function(const Callable& callable, PyObject* module) {
    Ref module_name = Ref::checked(PyModule_GetNameObject(module));
    return Ref::checked(PyCMethod_New(callable.definition(), module, module_name.get(), nullptr));
}

PyTypeObject* create_class(const ClassLayout& layout, const ClassSpec& spec) {
    std::vector<PyType_Slot> slots;
    slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(layout.dealloc)});
    slots.push_back({Py_tp_traverse, reinterpret_cast<void*>(layout.traverse)});
    if (layout.clear != nullptr) slots.push_back({Py_tp_clear, reinterpret_cast<void*>(layout.clear)});

    std::string doc;
    if (spec.constructor != nullptr) {
        spec.constructor->prepare();
        if (spec.constructor->name() != layout.name) {
            raise_internal(std::string("internal error: the constructor signature of ") + layout.name +
                           " names another class");
        }
        doc = spec.constructor->doc(spec.doc);
    } else {
        doc = std::string(spec.doc);
    }
    // The interpreter copies the class docstring.
    if (!doc.empty()) slots.push_back({Py_tp_doc, const_cast<char*>(doc.c_str())});
    if (spec.new_function != nullptr) slots.push_back({Py_tp_new, reinterpret_cast<void*>(spec.new_function)});

    // The interpreter keeps pointers into these tables: they live as long as the process.
    if (!spec.attributes.empty()) {
        auto* table = new PyGetSetDef[spec.attributes.size() + 1]{};
        std::copy(spec.attributes.begin(), spec.attributes.end(), table);
        slots.push_back({Py_tp_getset, table});
    }
    if (!spec.methods.empty()) {
        auto* table = new PyMethodDef[spec.methods.size() + 1]{};
        for (std::size_t i = 0; i < spec.methods.size(); ++i) table[i] = *spec.methods[i].definition();
        slots.push_back({Py_tp_methods, table});
    }
    slots.insert(slots.end(), spec.slots.begin(), spec.slots.end());
    slots.push_back({0, nullptr});

    std::string qualified = spec.module.empty() ? std::string(layout.name)
                                                : std::string(spec.module) + "." + layout.name;
    PyType_Spec type_spec{};
    type_spec.name = keep_text(std::move(qualified));  // Python 3.11 keeps this pointer as tp_name
    type_spec.basicsize = static_cast<int>(layout.basic_size);
    // No Py_TPFLAGS_BASETYPE: the classes cannot be subclassed. No dict or
    // weak-reference offsets: instances carry neither.
    type_spec.flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_IMMUTABLETYPE;
    if (spec.new_function == nullptr) type_spec.flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
    type_spec.slots = slots.data();
    PyObject* type = PyType_FromSpec(&type_spec);
    if (type == nullptr) throw Raised{};
    return reinterpret_cast<PyTypeObject*>(type);
}

}  // namespace zorva::py
