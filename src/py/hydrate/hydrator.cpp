#include "py/hydrate/hydrator.hpp"

#include <cstring>

#include "py/bind/convert.hpp"
#include "py/values/values.hpp"
#include "value/record_slots.hpp"

namespace zorva::py::hydration {
namespace {

using value::DecodedValue;
using N = sql::ShapeNode;

// The strings and argument tuples every call uses, made once for the process.
struct Constants {
    Ref empty_tuple;
    Ref dict_attr;       // "__dict__"
    Ref zorva_type;      // "__zorva_type__"
    Ref zorva_saved;     // "__zorva_saved__"
    Ref object;          // "object"
    Ref distance;        // "distance"
    Ref score;           // "score"
    Ref key;             // "key"
    Ref grouping;        // "grouping"
    Ref elements;        // "elements"
    Ref pointer_kw;      // ("pointer",)
    Ref unhydrated_kws;  // ("unhydrated", "pointer", "owner")
    // Names looked up in class dicts on every call.
    Ref new_name;         // "__new__"
    Ref init_name;        // "__init__"
    Ref items_slot;       // "_items"
    Ref pointer_slot;     // "_pointer"
    Ref unhydrated_slot;  // "_unhydrated"
    Ref owner_slot;       // "_owner"
};

const Constants& constants() {
    static const Constants* made = [] {
        auto* c = new Constants;  // never freed: Python may hold these past any C++ destructor
        c->empty_tuple = Ref::checked(PyTuple_New(0));
        c->dict_attr = interned("__dict__");
        c->zorva_type = interned("__zorva_type__");
        c->zorva_saved = interned("__zorva_saved__");
        c->object = interned("object");
        c->distance = interned("distance");
        c->score = interned("score");
        c->key = interned("key");
        c->grouping = interned("grouping");
        c->elements = interned("elements");
        c->pointer_kw = Ref::checked(Py_BuildValue("(s)", "pointer"));
        c->unhydrated_kws = Ref::checked(Py_BuildValue("(sss)", "unhydrated", "pointer", "owner"));
        c->new_name = interned("__new__");
        c->init_name = interned("__init__");
        c->items_slot = interned("_items");
        c->pointer_slot = interned("_pointer");
        c->unhydrated_slot = interned("_unhydrated");
        c->owner_slot = interned("_owner");
        return c;
    }();
    return *made;
}

// Hydration reads a JSON array's members by position as a record's, makes an absent list an
// empty set (its class stands in for every multi-link), reads the pointers a broken shape
// would hold rather than refusing them (the keys of a shape, shape_keys.cpp), and takes slot
// 0's text as the type text even when it is empty.
constexpr auto kSlots = value::Slots::OfRecordsAndLists;
constexpr auto kMissingList = value::MissingList::AsEmpty;
constexpr auto kEmptyTypeText = value::EmptyTypeText::AsWritten;

const DecodedValue& null_value() { return value::null_slot(); }

// Item i of a composite or an array; Null when there is none.
const DecodedValue& slot(const DecodedValue& value, std::size_t i) { return value::slot<kSlots>(value, i); }

Ref none() { return Ref::borrow(Py_None); }

Ref str_of(std::string_view text) {
    return Ref::checked(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr));
}

Ref call1(PyObject* callable, PyObject* arg) { return Ref::checked(PyObject_CallOneArg(callable, arg)); }

Ref call_with_fields(PyObject* callable, const Ref& fields) {
    return Ref::checked(PyObject_Call(callable, constants().empty_tuple.get(), fields.get()));
}

Ref new_dict() { return Ref::checked(PyDict_New()); }

void set_item(const Ref& dict, PyObject* key, const Ref& value) { check(PyDict_SetItem(dict.get(), key, value.get())); }

// Whether a value already stored under a name gives way to a later one: None
// does, and so does anything empty but a string. A value whose length cannot
// be taken stays.
bool gives_way(PyObject* existing) {
    if (existing == Py_None) return true;
    if (PyUnicode_Check(existing)) return false;
    const Py_ssize_t n = PyObject_Length(existing);
    if (n < 0) {
        PyErr_Clear();
        return false;
    }
    return n == 0;
}

bool is_json_tuple_itself(const DecodedValue& v) {
    return v.is_null() || v.is<value::Array>() || v.is<value::Object>();
}

// The member descriptor `name` of `cls`'s own dict, or null.
Ref own_member(PyTypeObject* cls, const Ref& name) {
    PyObject* found = PyDict_GetItem(cls->tp_dict, name.get());
    return Ref::borrow(found != nullptr && Py_IS_TYPE(found, &PyMemberDescr_Type) ? found : nullptr);
}

// Whether calling `cls` runs type's own call with these constructor and
// initialiser: no metaclass, nothing overridden on the way.
bool plain_call(PyObject* cls, newfunc tp_new, initproc tp_init) {
    if (!PyType_Check(cls) || !Py_IS_TYPE(cls, &PyType_Type)) return false;
    const auto* type = reinterpret_cast<PyTypeObject*>(cls);
    return type->tp_new == tp_new && (tp_init == nullptr || type->tp_init == tp_init);
}

bool is_set_as_list(PyObject* cls) {
    return plain_call(cls, PyList_Type.tp_new, PyList_Type.tp_init) &&
           PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(cls), &PyList_Type);
}

// LinkSet's four slots, when the class is the one zorva.datatypes defines and
// its initialiser is still its own; all null otherwise.
Hydrator::LinkSetSlots find_link_set_slots(PyObject* cls) {
    Hydrator::LinkSetSlots none{};
    if (!plain_call(cls, PyBaseObject_Type.tp_new, nullptr)) return none;
    auto* type = reinterpret_cast<PyTypeObject*>(cls);
    if (type->tp_setattro != PyObject_GenericSetAttr) return none;
    const Constants& c = constants();
    PyObject* init = PyDict_GetItem(type->tp_dict, c.init_name.get());
    if (init == nullptr || !PyFunction_Check(init)) return none;
    PyObject* module = PyFunction_GET_MODULE(init);
    const auto* code = reinterpret_cast<PyCodeObject*>(PyFunction_GET_CODE(init));
    if (module == nullptr || !PyUnicode_Check(module) || PyUnicode_CompareWithASCIIString(module, "zorva.datatypes") != 0 ||
        PyUnicode_CompareWithASCIIString(code->co_qualname, "LinkSet.__init__") != 0) {
        return none;
    }
    Hydrator::LinkSetSlots found{own_member(type, c.items_slot), own_member(type, c.pointer_slot),
                                 own_member(type, c.unhydrated_slot), own_member(type, c.owner_slot)};
    if (!found.items || !found.pointer || !found.unhydrated || !found.owner) return none;
    return found;
}

// list(items), as LinkSet's initialiser makes its own copy: a list that
// iterates as a list does (a ZorvaSet) is copied whole, not through its
// iterator, which list() takes for anything but a list itself.
Ref list_of(PyObject* items) {
    if (PyList_Check(items) && Py_TYPE(items)->tp_iter == PyList_Type.tp_iter) {
        return Ref::checked(PyList_GetSlice(items, 0, PyList_GET_SIZE(items)));
    }
    return Ref::checked(PySequence_List(items));
}

void set_member(const Ref& descriptor, PyObject* target, PyObject* value) {
    check(Py_TYPE(descriptor.get())->tp_descr_set(descriptor.get(), target, value));
}

// The slot (member descriptor) named `key` that the instance's class or a base
// defines, or null: also when the name first found along the bases is
// anything else.
PyObject* slot_of(PyTypeObject* type, PyObject* key) {
    PyObject* mro = type->tp_mro;
    for (Py_ssize_t i = 0; mro != nullptr && i < PyTuple_GET_SIZE(mro); ++i) {
        PyObject* dict = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i))->tp_dict;
        if (dict == nullptr) continue;
        PyObject* found = PyDict_GetItemWithError(dict, key);
        if (found != nullptr) return Py_IS_TYPE(found, &PyMemberDescr_Type) ? found : nullptr;
        if (PyErr_Occurred()) throw Raised{};
    }
    return nullptr;
}

// Stores a field of a new instance through its slot, or else in its __dict__;
// false when its class keeps room for it in neither.
bool place(PyObject* instance, PyObject* key, PyObject* value) {
    PyTypeObject* type = Py_TYPE(instance);
    if (PyObject* slot = slot_of(type, key)) {
        check(Py_TYPE(slot)->tp_descr_set(slot, instance, value));
        return true;
    }
    if (type->tp_dictoffset == 0) return false;
    const Ref dict = Ref::checked(PyObject_GenericGetDict(instance, nullptr));
    check(PyDict_SetItem(dict.get(), key, value));
    return true;
}

// The getter of the `__dict__` that `type` gives every class made by a class
// statement, or null when it cannot be found.
getter class_dict_getter() {
    static const getter found = []() -> getter {
        const Ref bases = Ref::checked(PyTuple_New(0));
        const Ref body = new_dict();
        const Ref name = interned("probe");
        PyObject* probe = PyObject_CallFunctionObjArgs(reinterpret_cast<PyObject*>(&PyType_Type), name.get(),
                                                       bases.get(), body.get(), nullptr);
        if (probe == nullptr) {
            PyErr_Clear();
            return nullptr;
        }
        const Ref owned = Ref::steal(probe);
        PyObject* descriptor = PyDict_GetItem(reinterpret_cast<PyTypeObject*>(probe)->tp_dict,
                                              constants().dict_attr.get());
        if (descriptor == nullptr || !Py_IS_TYPE(descriptor, &PyGetSetDescr_Type)) return nullptr;
        return reinterpret_cast<PyGetSetDescrObject*>(descriptor)->d_getset->get;
    }();
    return found;
}

// Whether the `__dict__` attribute of an instance of `type` is the dict that
// PyObject_GenericGetDict gives: looked up as every attribute is, it is that
// getter of a class made by a class statement, which hands out just that dict
// unless a base built into Python keeps a dict of its own kind.
bool has_plain_dict(PyTypeObject* type) {
    if (type->tp_getattro != PyObject_GenericGetAttr || type->tp_dictoffset == 0) return false;
    PyObject* descriptor = _PyType_Lookup(type, constants().dict_attr.get());
    if (descriptor == nullptr || !Py_IS_TYPE(descriptor, &PyGetSetDescr_Type)) return false;
    const getter get = reinterpret_cast<PyGetSetDescrObject*>(descriptor)->d_getset->get;
    if (get == nullptr || get != class_dict_getter()) return false;
    for (const PyTypeObject* base = type; base->tp_base != nullptr; base = base->tp_base) {
        if (base->tp_dictoffset != 0 && (base->tp_flags & Py_TPFLAGS_HEAPTYPE) == 0) return false;
    }
    return true;
}

// The id the compiler added to an object's shape on its own: no field the
// query asked for, so a class without room for it goes without.
bool is_implicit_id(const N::Object& node, PyObject* key) {
    return node.has_implicit_id && PyUnicode_CompareWithASCIIString(key, "id") == 0;
}

// Whether one of the node's pointers goes by `key`.
bool selects(const ShapeKeys::ObjectKeys& keys, PyObject* key) {
    for (PyObject* k : keys.keys) {
        if (k != nullptr && (k == key || PyUnicode_Compare(k, key) == 0)) return true;
    }
    return false;
}

}  // namespace

Hydrator::Hydrator(const Registry& registry, ShapeKeys& keys) : r_(registry), keys_(keys) {
    // The type's own entry, not a lookup that could run Python code.
    PyObject* genuine = PyDict_GetItem(PyBaseObject_Type.tp_dict, constants().new_name.get());
    object_new_is_builtin_ = genuine != nullptr && genuine == r_.object_new.get();
    set_is_list_ = is_set_as_list(r_.set_class.get());
    link_set_slots_ = find_link_set_slots(r_.link_set_class.get());
}

std::size_t Hydrator::UuidHash::operator()(const std::array<std::uint8_t, 16>& uuid) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, uuid.data(), 8);
    std::memcpy(&low, uuid.data() + 8, 8);
    return std::hash<std::uint64_t>{}(high ^ (low * 0x9E3779B97F4A7C15ULL));
}

Ref Hydrator::scalar(const DecodedValue& value) {
    if (const auto* uuid = value.get_if<value::Uuid>()) {
        if (PyObject* kept = uuids_.find(uuid->value)) return Ref::borrow(kept);
        Ref made = cached_to_py(value);
        uuids_.add(uuid->value, made);
        return made;
    }
    if (const auto* decimal = value.get_if<value::Decimal>()) {
        if (PyObject* kept = decimals_.find(decimal->value)) return Ref::borrow(kept);
        Ref made = cached_to_py(value);
        decimals_.add(decimal->value, made);
        return made;
    }
    return cached_to_py(value);
}

// ZorvaSet(items), made as type's call makes it: the list's constructor, then
// its initialiser's copy of the items.
Ref Hydrator::make_set(const Ref& items) {
    if (!set_is_list_) return call1(r_.set_class.get(), items.get());
    auto* cls = reinterpret_cast<PyTypeObject*>(r_.set_class.get());
    Ref set = Ref::checked(cls->tp_new(cls, constants().empty_tuple.get(), nullptr));
    check(PyList_SetSlice(set.get(), 0, 0, items.get()));
    return set;
}

// LinkSet(items, pointer=configuration), or LinkSet(unhydrated=True,
// pointer=configuration, owner=owner) when `items` is null: what its
// initialiser stores, stored without running it.
Ref Hydrator::make_link_set(PyObject* items, PyObject* configuration, PyObject* owner) {
    const Constants& c = constants();
    const LinkSetSlots& slots = link_set_slots_;
    if (!slots.items) {
        if (items != nullptr) {
            PyObject* args[] = {items, configuration};
            return Ref::checked(PyObject_Vectorcall(r_.link_set_class.get(), args, 1, c.pointer_kw.get()));
        }
        PyObject* args[] = {Py_True, configuration, owner};
        return Ref::checked(PyObject_Vectorcall(r_.link_set_class.get(), args, 0, c.unhydrated_kws.get()));
    }
    if (items != nullptr) return link_set_owning(list_of(items), configuration);
    auto* cls = reinterpret_cast<PyTypeObject*>(r_.link_set_class.get());
    Ref link_set = Ref::checked(cls->tp_new(cls, c.empty_tuple.get(), nullptr));
    const Ref list = Ref::checked(PyList_New(0));
    set_member(slots.items, link_set.get(), list.get());
    set_member(slots.pointer, link_set.get(), configuration);
    set_member(slots.unhydrated, link_set.get(), Py_True);
    set_member(slots.owner, link_set.get(), owner);
    return link_set;
}

Ref Hydrator::link_set_owning(Ref list, PyObject* configuration) {
    const LinkSetSlots& slots = link_set_slots_;
    auto* cls = reinterpret_cast<PyTypeObject*>(r_.link_set_class.get());
    Ref link_set = Ref::checked(cls->tp_new(cls, constants().empty_tuple.get(), nullptr));
    set_member(slots.items, link_set.get(), list.get());
    set_member(slots.pointer, link_set.get(), configuration);
    set_member(slots.unhydrated, link_set.get(), Py_False);
    set_member(slots.owner, link_set.get(), Py_None);
    return link_set;
}

Ref Hydrator::decode_row(const DecodedValue& row, const N& node) {
    if (const auto* o = node.get_if<N::Object>()) return decode_object(row, *o);
    if (const auto* t = node.get_if<N::Tuple>()) return decode_tuple(row, *t);
    return decode(row, node);
}

Ref Hydrator::decode_at_root(const DecodedValue& value, const N& node) {
    switch (node.kind()) {
        case N::kind_of<N::Object>: return decode_object(value, *node.get_if<N::Object>());
        case N::kind_of<N::Tuple>: return decode_tuple(value, *node.get_if<N::Tuple>());
        case N::kind_of<N::NamedTuple>: {
            const auto& t = *node.get_if<N::NamedTuple>();
            const auto* c = value.get_if<value::Composite>();
            const DecodedValue& v = is_json_tuple_itself(value)       ? value
                                    : c != nullptr && !c->items.empty() ? c->items.front()
                                                                        : null_value();
            return decode_json_tuple(v, t.type_name, t.members ? &*t.members : nullptr);
        }
        case N::kind_of<N::Enum>:
            if (value.is_null()) return none();
            if (value.is<value::Composite>()) return decode(value, node);
            return enum_value(value, node.get_if<N::Enum>()->enum_type);
        default: return decode(value, node);
    }
}

Ref Hydrator::decode(const DecodedValue& value, const N& node) {
    switch (node.kind()) {
        case N::kind_of<N::Scalar>: return scalar(slot(value, node.get_if<N::Scalar>()->position));
        case N::kind_of<N::RawScalar>:
        case N::kind_of<N::JsonScalar>: return cached_to_py(value);
        case N::kind_of<N::Object>: {
            const auto& o = *node.get_if<N::Object>();
            return decode_object(slot(value, o.position), o);
        }
        case N::kind_of<N::Tuple>: {
            const auto& t = *node.get_if<N::Tuple>();
            return decode_tuple(slot(value, t.position), t);
        }
        case N::kind_of<N::Array>: return decode_array(value, *node.get_if<N::Array>());
        case N::kind_of<N::NamedTuple>: {
            const auto& t = *node.get_if<N::NamedTuple>();
            const DecodedValue& v = is_json_tuple_itself(value)          ? value
                                    : value.is<value::Composite>() ? slot(value, t.position)
                                                                   : null_value();
            return decode_json_tuple(v, t.type_name, t.members ? &*t.members : nullptr);
        }
        case N::kind_of<N::Enum>: {
            const auto& e = *node.get_if<N::Enum>();
            const DecodedValue& v = slot(value, e.position);
            if (v.is_null()) return none();
            return enum_value(v, e.enum_type);
        }
        case N::kind_of<N::VectorSearch>: {
            const auto& s = *node.get_if<N::VectorSearch>();
            return decode_search(value, *s.object_node, s.object_position, constants().distance.get(),
                                 s.distance_position);
        }
        case N::kind_of<N::FtsSearch>: {
            const auto& s = *node.get_if<N::FtsSearch>();
            return decode_search(value, *s.object_node, s.object_position, constants().score.get(), s.rank_position);
        }
        case N::kind_of<N::Group>: return decode_group(value, *node.get_if<N::Group>());
    }
    return none();
}

Ref Hydrator::array_items(const DecodedValue& value, const N::Array& node) {
    // An absent array of values is None; an absent multi-link, or a missing
    // slot, is an empty set.
    const value::ListSlot items = value::list_slot<kSlots, kMissingList>(value, node.position, *node.element);
    if (items.null) return Ref();
    const std::size_t n = items.items != nullptr ? items.items->size() : 0;
    Ref list = Ref::checked(PyList_New(static_cast<Py_ssize_t>(n)));
    for (std::size_t i = 0; i < n; ++i) {
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i),
                        decode_at_root((*items.items)[i], *node.element).release());
    }
    return list;
}

Ref Hydrator::decode_array(const DecodedValue& value, const N::Array& node) {
    Ref list = array_items(value, node);
    if (!list) return none();
    return make_set(list);
}

Ref Hydrator::decode_search(const DecodedValue& value, const N& object_node, std::size_t object_position,
                            PyObject* score_key, std::size_t score_position) {
    Ref dict = new_dict();
    set_item(dict, constants().object.get(), decode_at_root(slot(value, object_position), object_node));
    set_item(dict, score_key, cached_to_py(slot(value, score_position)));
    return dict;
}

Ref Hydrator::decode_group(const DecodedValue& value, const N::Group& node) {
    Ref key = new_dict();
    for (const N& key_node : node.key_nodes) {
        // A key of a kind without a name goes under the empty one.
        const std::string* key_name = sql::pointer_name(key_node);
        PyObject* name = key_name != nullptr ? keys_.name(*key_name) : empty_name();
        set_item(key, name, decode(value, key_node));
    }
    Ref grouping = Ref::checked(PyList_New(0));
    if (const auto* g = slot(value, node.grouping_position).get_if<value::Array>()) {
        for (const DecodedValue& item : g->items) check(PyList_Append(grouping.get(), cached_to_py(item).get()));
    }
    Ref elements = Ref::checked(PyList_New(0));
    if (const auto* e = slot(value, node.elements_position).get_if<value::Array>()) {
        for (const DecodedValue& item : e->items) {
            check(PyList_Append(elements.get(), decode_at_root(item, *node.element).get()));
        }
    }
    Ref dict = new_dict();
    set_item(dict, constants().key.get(), key);
    set_item(dict, constants().grouping.get(), grouping);
    set_item(dict, constants().elements.get(), elements);
    return dict;
}

void Hydrator::decode_fields(const DecodedValue& record, const N::Object& node, const Ref& fields) {
    decode_fields(record, node, keys_.object(node), nullptr, fields);
}

void Hydrator::decode_fields(const DecodedValue& record, const N::Object& node, const ShapeKeys::ObjectKeys& object_keys,
                             const ShapeKeys::LinkPlan* plan, const Ref& fields) {
    // Decoding a pointer may add the keys of other nodes, which leaves these
    // where they are.
    const std::vector<PyObject*>& keys = object_keys.keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        PyObject* key = keys[i];
        if (key == nullptr) continue;
        const N& pointer = node.pointers[i];
        if (plan != nullptr && plan->link_of[i] >= 0) {
            // LinkSet(v) of the set v this would decode to, or of () for None.
            Ref items = array_items(record, *pointer.get_if<N::Array>());
            if (!items) items = Ref::checked(PyList_New(0));
            PyObject* configuration = plan->info->multilinks[static_cast<std::size_t>(plan->link_of[i])].second.get();
            set_item(fields, key, link_set_owning(std::move(items), configuration));
            continue;
        }
        Ref decoded = decode(record, pointer);
        // One lookup when the name is new, as it nearly always is.
        PyObject* existing = PyDict_SetDefault(fields.get(), key, decoded.get());
        if (existing == nullptr) throw Raised{};
        if (existing != decoded.get() && gives_way(existing)) set_item(fields, key, decoded);
    }
}

Ref Hydrator::decode_object(const DecodedValue& record, const N::Object& node) {
    if (record.is_null()) return none();
    if (!node.type_name) {
        Ref fields = new_dict();
        decode_fields(record, node, fields);
        return call_with_fields(r_.object_class.get(), fields);
    }
    const std::string_view text = value::type_text<kSlots, kEmptyTypeText>(record, *node.type_name);
    // The rows of one node nearly always carry one type text: its class is
    // looked up again only when the text changes. The memo is the registry's
    // and other calls' too: it is read into locals, and written whole once
    // the Python string is made.
    ShapeKeys::ObjectKeys& p = keys_.object(node);
    const ClassInfo* info = p.last_info;
    PyObject* type = p.last_type;
    const ShapeKeys::LinkPlan* plan = p.last_plan;
    if (!p.seen_text || p.last_text != text) {
        const std::size_t sep = text.rfind("::");
        info = r_.find_class(sep == std::string_view::npos ? text : text.substr(sep + 2));
        type = info != nullptr ? keys_.type_text(text) : nullptr;
        // Only where the set and the link set are the package's own, whose
        // making runs no code that could tell.
        plan = set_is_list_ && link_set_slots_.items ? ShapeKeys::link_plan(p, node, info) : nullptr;
        p.last_text.assign(text);
        p.last_info = info;
        p.last_type = type;
        p.last_plan = plan;
        p.seen_text = true;
    }
    if (info != nullptr) return instance_of(*info, type, record, node, p, plan);
    Ref fields = new_dict();
    decode_fields(record, node, p, nullptr, fields);
    return fields;
}

// The user's class without its initialiser: the fields go straight into the
// instance, with the type text, the saved state the model compares against,
// and a link set for every multi-link.
Ref Hydrator::instance_of(const ClassInfo& info, PyObject* type_text_value, const DecodedValue& record,
                          const N::Object& node, const ShapeKeys::ObjectKeys& keys, const ShapeKeys::LinkPlan* plan) {
    if (info.build == Build::NamedTuple) return named_tuple_instance(info, type_text_value, record, node);
    if (info.build == Build::Slots) return slotted_instance(info, type_text_value, record, node);
    const Constants& c = constants();
    Ref instance = new_instance(info);
    const Ref dict = instance_dict(info, instance.get());
    if (!PyDict_Check(dict.get())) {
        raise(PyExc_TypeError, "hydration: the __dict__ of a " + std::string(Py_TYPE(instance.get())->tp_name) +
                                   " instance is a '" + type_name(dict.get()) + "', not a dict");
    }
    // A fresh instance's dict is empty, and the fields are decoded straight
    // into it: the same dict as an update from a dict of their own, one dict
    // fewer for every object of a result.
    Ref saved;
    if (PyDict_GET_SIZE(dict.get()) == 0) {
        decode_fields(record, node, keys, plan, dict);
        saved = Ref::checked(PyDict_Copy(dict.get()));
    } else {
        const Ref fields = new_dict();
        decode_fields(record, node, keys, plan, fields);
        check(PyDict_Update(dict.get(), fields.get()));
        saved = Ref::checked(PyDict_Copy(fields.get()));
    }
    check(PyDict_SetItem(dict.get(), c.zorva_type.get(), type_text_value));
    check(PyDict_SetItem(dict.get(), c.zorva_saved.get(), saved.get()));
    for (std::size_t l = 0; l < info.multilinks.size(); ++l) {
        const auto& [link_name, configuration] = info.multilinks[l];
        if (plan != nullptr && plan->direct[l]) {
            // Already its link set, in the fields and in their copy.
            check(PyDict_DelItem(saved.get(), link_name.get()));
            continue;
        }
        // `saved` holds the decoded fields until the link's name leaves it.
        PyObject* decoded = PyDict_GetItemWithError(saved.get(), link_name.get());
        if (decoded == nullptr && PyErr_Occurred()) throw Raised{};
        Ref link_set;
        if (decoded != nullptr) {
            PyObject* items = decoded == Py_None ? c.empty_tuple.get() : decoded;
            link_set = make_link_set(items, configuration.get(), nullptr);
            check(PyDict_DelItem(saved.get(), link_name.get()));
        } else {
            link_set = make_link_set(nullptr, configuration.get(), info.name.get());
        }
        check(PyDict_SetItem(dict.get(), link_name.get(), link_set.get()));
    }
    return instance;
}

Ref Hydrator::new_instance(const ClassInfo& info) {
    // object.__new__(cls) of a class that keeps object's own constructor is
    // that constructor: called directly, without the builtin's call and checks.
    auto* cls = reinterpret_cast<PyTypeObject*>(info.cls.get());
    if (object_new_is_builtin_ && cls->tp_new == PyBaseObject_Type.tp_new) {
        return Ref::checked(cls->tp_new(cls, constants().empty_tuple.get(), nullptr));
    }
    PyObject* made = PyObject_CallOneArg(r_.object_new.get(), info.cls.get());
    if (made != nullptr) return Ref::steal(made);
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw Raised{};
    const Ref refused = fetch_error();
    const Ref reason = Ref::steal(PyObject_Str(refused.get()));
    if (!reason) PyErr_Clear();
    const char* why = reason ? PyUnicode_AsUTF8(reason.get()) : nullptr;
    if (why == nullptr) PyErr_Clear();
    raise(PyExc_TypeError, "hydration: cannot make an instance of " + text(info.name.get()) +
                               ", which is neither made by object.__new__ nor a named tuple: " +
                               (why != nullptr ? why : "object.__new__ refused it"));
}

Ref Hydrator::instance_dict(const ClassInfo& info, PyObject* instance) {
    // The attribute's lookup and its getter's dispatch cost as much as making
    // the dict itself, for every object of a result.
    auto* type = Py_TYPE(instance);
    if (reinterpret_cast<PyObject*>(type) == info.cls.get() && type->tp_getattro == PyObject_GenericGetAttr) {
        const bool tagged = (type->tp_flags & Py_TPFLAGS_VALID_VERSION_TAG) != 0;
        if (tagged && type->tp_version_tag == info.plain_dict_version) {
            return Ref::checked(PyObject_GenericGetDict(instance, nullptr));
        }
        if (has_plain_dict(type)) {
            // The lookup has given the class a tag, unless it could not.
            if ((type->tp_flags & Py_TPFLAGS_VALID_VERSION_TAG) != 0) info.plain_dict_version = type->tp_version_tag;
            return Ref::checked(PyObject_GenericGetDict(instance, nullptr));
        }
    }
    return Ref::checked(PyObject_GetAttr(instance, constants().dict_attr.get()));
}

std::pair<Ref, Ref> Hydrator::fields_and_saved(const ClassInfo& info, const DecodedValue& record,
                                               const N::Object& node) {
    const Constants& c = constants();
    Ref fields = new_dict();
    decode_fields(record, node, fields);
    Ref saved = Ref::checked(PyDict_Copy(fields.get()));
    for (const auto& [link_name, configuration] : info.multilinks) {
        PyObject* decoded = PyDict_GetItemWithError(saved.get(), link_name.get());
        if (decoded == nullptr && PyErr_Occurred()) throw Raised{};
        Ref link_set;
        if (decoded != nullptr) {
            link_set = make_link_set(decoded == Py_None ? c.empty_tuple.get() : decoded, configuration.get(), nullptr);
            check(PyDict_DelItem(saved.get(), link_name.get()));
        } else {
            link_set = make_link_set(nullptr, configuration.get(), info.name.get());
        }
        set_item(fields, link_name.get(), link_set);
    }
    return {std::move(fields), std::move(saved)};
}

Ref Hydrator::slotted_instance(const ClassInfo& info, PyObject* type_text_value, const DecodedValue& record,
                               const N::Object& node) {
    const Constants& c = constants();
    Ref instance = new_instance(info);
    auto [fields, saved] = fields_and_saved(info, record, node);
    Py_ssize_t at = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(fields.get(), &at, &key, &value)) {
        if (place(instance.get(), key, value)) continue;
        // What the query did not ask for needs no room: the id the compiler
        // added, the unhydrated link set of a multi-link it left out.
        if (is_implicit_id(node, key) || !selects(keys_.object(node), key)) continue;
        raise(PyExc_TypeError, "hydration: " + text(info.name.get()) + " has no slot for '" + text(key) +
                                   "' and its instances have no __dict__: add '__dict__' to its __slots__, "
                                   "or drop slots=True");
    }
    // A field the query did not select takes its default, never recorded in
    // the saved state: a save writes only what was read.
    for (const auto& d : info.defaults) {
        const int selected = PyDict_Contains(fields.get(), d.name.get());
        if (selected < 0) throw Raised{};
        if (selected != 0) continue;
        const Ref value = d.factory ? Ref::checked(PyObject_CallNoArgs(d.value.get())) : d.value;
        place(instance.get(), d.name.get(), value.get());
    }
    // The bookkeeping goes where the class keeps room for it.
    place(instance.get(), c.zorva_type.get(), type_text_value);
    place(instance.get(), c.zorva_saved.get(), saved.get());
    return instance;
}

Ref Hydrator::named_tuple_instance(const ClassInfo& info, PyObject* type_text_value, const DecodedValue& record,
                                   const N::Object& node) {
    const Constants& c = constants();
    auto [fields, saved] = fields_and_saved(info, record, node);
    const bool has_dict = reinterpret_cast<PyTypeObject*>(info.cls.get())->tp_dictoffset != 0;
    const Ref arguments = new_dict();
    const Ref rest = new_dict();
    Py_ssize_t at = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(fields.get(), &at, &key, &value)) {
        const int declared = PySet_Contains(info.tuple_fields.get(), key);
        if (declared < 0) throw Raised{};
        if (declared != 0) {
            check(PyDict_SetItem(arguments.get(), key, value));
        } else if (has_dict) {
            check(PyDict_SetItem(rest.get(), key, value));
        } else if (!is_implicit_id(node, key)) {
            raise(PyExc_TypeError, "hydration: the named tuple " + text(info.name.get()) + " has no field '" +
                                       text(key) + "'");
        }
    }
    Ref instance = call_with_fields(info.cls.get(), arguments);
    if (has_dict) {
        Py_ssize_t i = 0;
        while (PyDict_Next(rest.get(), &i, &key, &value)) place(instance.get(), key, value);
        place(instance.get(), c.zorva_type.get(), type_text_value);
        place(instance.get(), c.zorva_saved.get(), saved.get());
    }
    return instance;
}

Ref Hydrator::decode_tuple(const DecodedValue& value, const N::Tuple& node) {
    if (value.is_null()) return none();
    const auto n = static_cast<Py_ssize_t>(node.elements.size());
    Ref items = Ref::checked(PyTuple_New(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        const N& element = node.elements[static_cast<std::size_t>(i)];
        Ref decoded = element.is<N::Object>() ? decode_object(slot(value, element.get_if<N::Object>()->position),
                                                              *element.get_if<N::Object>())
                                              : decode(value, element);
        PyTuple_SET_ITEM(items.get(), i, decoded.release());
    }
    if (!node.names) return items;
    Ref fields = new_dict();
    const std::size_t count = std::min(node.names->size(), node.elements.size());
    for (std::size_t i = 0; i < count; ++i) {
        check(PyDict_SetItem(fields.get(), keys_.name((*node.names)[i]), PyTuple_GET_ITEM(items.get(), i)));
    }
    const ClassInfo* info = node.type_name ? r_.find_class(*node.type_name) : nullptr;
    return call_with_fields(info != nullptr ? info->cls.get() : r_.named_tuple_class.get(), fields);
}

Ref Hydrator::decode_json_tuple(const DecodedValue& value, const std::optional<std::string>& type_name,
                                const std::vector<sql::JsonMember>* members) {
    if (value.is_null()) return none();
    const ClassInfo* info = type_name ? r_.find_class(*type_name) : nullptr;
    if (members == nullptr) {
        if (info == nullptr || !value.is<value::Object>()) return cached_to_py(value);
        Ref converted = cached_to_py(value);
        if (!PyDict_Check(converted.get())) {
            raise(PyExc_TypeError, "hydration: the value of " + *type_name + " did not convert to a dict");
        }
        return call_with_fields(info->cls.get(), converted);
    }
    bool keyed = false;
    for (const sql::JsonMember& m : *members) keyed = keyed || m.key.has_value();
    if (keyed) {
        const auto* object = value.get_if<value::Object>();
        Ref fields = new_dict();
        for (const sql::JsonMember& m : *members) {
            // A member without a key goes by the empty one.
            const std::string_view member_key = m.key ? std::string_view(*m.key) : std::string_view();
            const DecodedValue* v = &null_value();
            if (object != nullptr) {
                for (const auto& [key, item] : object->pairs) {
                    if (key == member_key) {
                        v = &item;
                        break;
                    }
                }
            }
            set_item(fields, m.key ? keys_.name(*m.key) : empty_name(), decode_json_member(*v, m));
        }
        return call_with_fields(info != nullptr ? info->cls.get() : r_.named_tuple_class.get(), fields);
    }
    const auto n = static_cast<Py_ssize_t>(members->size());
    Ref items = Ref::checked(PyTuple_New(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        const auto index = static_cast<std::size_t>(i);
        PyTuple_SET_ITEM(items.get(), i, decode_json_member(slot(value, index), (*members)[index]).release());
    }
    return items;
}

Ref Hydrator::decode_json_member(const DecodedValue& value, const sql::JsonMember& member) {
    const auto& kind = member.kind.node;
    if (std::holds_alternative<sql::JsonMemberKind::Decimal>(kind)) {
        if (value.is_null()) return none();
        if (const auto* s = value.get_if<value::Str>()) return call1(r_.decimal_class.get(), str_of(s->value).get());
        if (const auto* j = value.get_if<value::JsonNumber>()) {
            return call1(r_.decimal_class.get(), str_of(j->value).get());
        }
        const Ref text = Ref::checked(PyObject_Str(cached_to_py(value).get()));
        return call1(r_.decimal_class.get(), text.get());
    }
    if (const auto* e = std::get_if<sql::JsonMemberKind::Enum>(&kind)) {
        if (value.is_null()) return none();
        return enum_value(value, e->enum_type);
    }
    if (const auto* t = std::get_if<sql::JsonMemberKind::Tuple>(&kind)) {
        return decode_json_tuple(value, t->type_name, &t->members);
    }
    return cached_to_py(value);
}

Ref Hydrator::enum_value(const DecodedValue& value, const std::string& enum_type) {
    Ref converted = cached_to_py(value);
    PyObject* cls = r_.lookup_enum(enum_type);
    return cls != nullptr ? call1(cls, converted.get()) : converted;
}

}  // namespace zorva::py::hydration
