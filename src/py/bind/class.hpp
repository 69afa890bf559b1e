#pragma once
// Classes of the module: each instance owns one C++ value (a record of the
// core). Classes are made with PyType_FromSpec; they cannot be subclassed,
// their instances have no __dict__ and no weak references, and their class
// attributes cannot be replaced. Attributes are read-only: each read builds a
// new Python value from the C++ value.
//
//   struct OnDeletePolicyClass {              // the tag names the class
//       using Value = schema::OnDeletePolicy;
//       static constexpr const char* name = "OnDeletePolicy";
//   };
//   using Policy = py::Class<OnDeletePolicyClass>;
//
//   const py::Signature kNew{"OnDeletePolicy(side, action)"};
//   schema::OnDeletePolicy make(const py::CallArgs& call) {
//       auto [side, action] = kNew.bind(call, py::text, py::text);
//       ...
//   }
//   py::ClassSpec spec{
//       .constructor = &kNew,
//       .new_function = py::constructor<OnDeletePolicyClass, &make>(),
//       .attributes = {py::attribute<OnDeletePolicyClass, [](const schema::OnDeletePolicy& v) {
//                          return side_text(v.side); }>("side")},
//   };
//   py::add_class<OnDeletePolicyClass>(module, spec);     // frame/registry.hpp
//
// Elsewhere: Policy::wrap(value) makes a new instance, Policy::value(obj)
// reads one, and the converters py::instance<OnDeletePolicyClass> (a py::Obj
// that keeps the instance alive) and py::value_of<OnDeletePolicyClass> (a
// copy of its value) accept one as an argument.
//
// A tag whose value holds Python references declares
//   static int traverse(const Value&, visitproc, void*);   static void clear(Value&);
// so the cyclic garbage collector sees them.
#include "py/bind/callable.hpp"
#include "py/bind/convert.hpp"
#include "py/bind/guard.hpp"
#include "py/bind/signature.hpp"

#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace zorva::py {

struct ClassSpec {
    // The constructor's signature; the class docstring starts with it.
    const Signature* constructor = nullptr;
    // The docstring after the signature (or the whole docstring without one).
    std::string_view doc;
    // tp_new. Without one, Python code cannot create instances.
    newfunc new_function = nullptr;
    std::vector<PyGetSetDef> attributes;
    std::vector<Callable> methods;
    // Further type slots (Py_tp_repr, Py_mp_subscript, ...), for classes that
    // behave like Python's built-in containers.
    std::vector<PyType_Slot> slots = {};
    // The module part of the qualified name; empty: the class has no module name.
    std::string_view module = "zorva._core";
};

// Lays out the type for Class<Tag>; used by Class<Tag>::ensure.
struct ClassLayout {
    const char* name;
    Py_ssize_t basic_size;
    destructor dealloc;
    traverseproc traverse;
    inquiry clear;  // may be null
};
PyTypeObject* create_class(const ClassLayout& layout, const ClassSpec& spec);

template <class Tag>
class Class {
public:
    using Value = typename Tag::Value;
    // Instances are built in place from a finished value, so a value type
    // whose move could throw would leave a half-built object behind.
    static_assert(std::is_nothrow_move_constructible_v<Value>);

    struct Object {
        PyObject_HEAD
        Value value;
    };

    // The class object, or null before the class has been created.
    static PyTypeObject* type() noexcept { return type_; }

    // Creates the class on first use and returns it (borrowed; kept for the
    // life of the process). Throws Raised if creation fails.
    static PyTypeObject* ensure(const ClassSpec& spec) {
        if (type_ == nullptr) {
            ClassLayout layout{Tag::name, static_cast<Py_ssize_t>(sizeof(Object)), &dealloc, &traverse,
                               has_clear ? &clear : nullptr};
            type_ = create_class(layout, spec);
        }
        return type_;
    }

    static bool check(PyObject* obj) noexcept { return type_ != nullptr && PyObject_TypeCheck(obj, type_); }

    // The value of an instance; `obj` must be one (see check).
    static const Value& value(PyObject* obj) noexcept { return reinterpret_cast<Object*>(obj)->value; }

    // A new instance of `cls` (this class) owning `value`.
    static Ref make(PyTypeObject* cls, Value value) {
        PyObject* self = cls->tp_alloc(cls, 0);
        if (self == nullptr) throw Raised{};
        new (&reinterpret_cast<Object*>(self)->value) Value(std::move(value));
        return Ref::steal(self);
    }

    // A new instance owning `value`; the class must have been created.
    static Ref wrap(Value value) {
        if (type_ == nullptr) raise_internal(std::string("internal error: class used before creation: ") + Tag::name);
        return make(type_, std::move(value));
    }

private:
    static constexpr bool has_clear = requires(Value& v) { Tag::clear(v); };

    static void dealloc(PyObject* self) {
        PyTypeObject* tp = Py_TYPE(self);
        PyObject_GC_UnTrack(self);
        // A class whose value lends resources out (the pool's connections
        // parked on event loops) asks for them back as its object goes.
        if constexpr (requires(Value& v) { Tag::object_gone(v); }) Tag::object_gone(reinterpret_cast<Object*>(self)->value);
        reinterpret_cast<Object*>(self)->value.~Value();
        tp->tp_free(self);
        Py_DECREF(tp);
    }
    static int traverse(PyObject* self, visitproc visit, void* arg) {
        Py_VISIT(Py_TYPE(self));
        if constexpr (requires(const Value& v) { Tag::traverse(v, visit, arg); }) {
            return Tag::traverse(value(self), visit, arg);
        }
        return 0;
    }
    static int clear(PyObject* self) {
        if constexpr (has_clear) Tag::clear(reinterpret_cast<Object*>(self)->value);
        return 0;
    }

    static inline PyTypeObject* type_ = nullptr;
};

// A strong reference to an instance of Class<Tag>, with access to its value.
template <class Tag>
class Obj {
public:
    explicit Obj(Ref ref) noexcept : ref_(std::move(ref)) {}
    const typename Tag::Value& operator*() const noexcept { return Class<Tag>::value(ref_.get()); }
    const typename Tag::Value* operator->() const noexcept { return &**this; }
    const Ref& ref() const noexcept { return ref_; }

private:
    Ref ref_;
};

// Converter: an instance of Class<Tag> (anything else raises TypeError).
template <class Tag>
struct InstanceConverter {
    Obj<Tag> operator()(PyObject* obj) const {
        if (!Class<Tag>::check(obj)) raise_cannot_convert(obj, Tag::name);
        return Obj<Tag>(Ref::borrow(obj));
    }
};
template <class Tag>
inline constexpr InstanceConverter<Tag> instance{};

// Converter: a copy of the value of an instance of Class<Tag>, for
// constructors that copy the records of the instances they are given.
template <class Tag>
struct ValueConverter {
    typename Tag::Value operator()(PyObject* obj) const {
        if (!Class<Tag>::check(obj)) raise_cannot_convert(obj, Tag::name);
        return Class<Tag>::value(obj);
    }
};
template <class Tag>
inline constexpr ValueConverter<Tag> value_of{};

// tp_new from F(const CallArgs&) -> Value.
template <class Tag, auto F>
PyObject* constructor_thunk(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
    return guard([&] { return Class<Tag>::make(cls, F(CallArgs::from_tuple(args, kwargs))); });
}
template <class Tag, auto F>
constexpr newfunc constructor() {
    return &constructor_thunk<Tag, F>;
}

// A read-only attribute computed by F(const Value&), converted with to_python
// (or returning a Ref).
template <class Tag, auto F>
PyObject* attribute_thunk(PyObject* self, void*) {
    return guard([&] { return to_python(F(Class<Tag>::value(self))); });
}
template <class Tag, auto F>
PyGetSetDef attribute(const char* name, const char* doc = nullptr) {
    return PyGetSetDef{name, &attribute_thunk<Tag, F>, nullptr, doc, nullptr};
}

}  // namespace zorva::py
