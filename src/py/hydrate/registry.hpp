#pragma once
// HydrationRegistry: the user's model classes and enums, with the Python
// objects hydration builds its results from, gathered once per schema so that
// hydrating a row does no per-class work and looks everything up by text in a
// hash map. Immutable after construction but for the keys it keeps of the
// shapes it hydrated (shape_keys.hpp); Python can neither subclass it nor see
// its contents. It holds the user's classes, which may hold it in turn, so
// it takes part in the cyclic garbage collector.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "py/bind/bind.hpp"

namespace zorva::py::hydration {

// Hash maps keyed by text that are searched with string_views from the shape
// and the rows, without building a key.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

// How an instance of a user class is made.
enum class Build : std::uint8_t {
    Dict,        // object.__new__, then the fields into the instance's __dict__
    Slots,       // object.__new__, then each field through its slot or into the __dict__ beside them
    NamedTuple,  // the class's own constructor, called with the fields it declares
};

struct ClassInfo {
    Ref cls;
    Ref name;  // the class's __name__
    // (pointer name, pointer configuration) of every multi-link of the class.
    std::vector<std::pair<Ref, Ref>> multilinks;
    Build build = Build::Dict;
    Ref tuple_fields;  // a named tuple's `_fields`, as a frozenset
    // A slotted dataclass's fields that have a default, with the default (or
    // its factory): a field the query did not select takes it, as the
    // initialiser would have given it, so that the instance is whole.
    struct Default {
        Ref name;
        Ref value;
        bool factory = false;
    };
    std::vector<Default> defaults;
    // The class's version tag when its instances' `__dict__` attribute was
    // last found to be the dict Python keeps for them (0: not found so).
    // While the class and its bases stay unchanged (which keeps the tag),
    // hydration takes that dict without looking the attribute up.
    mutable unsigned int plain_dict_version = 0;
};

class ShapeMemo;

struct Registry {
    TextMap<ClassInfo> classes;  // object types by bare name, named tuples by full name
    TextMap<Ref> enums;
    Ref link_set_class;     // zorva.datatypes.LinkSet
    Ref set_class;          // zorva.datatypes.ZorvaSet
    Ref named_tuple_class;  // zorva.datatypes.NamedTupleValue
    Ref object_new;         // object.__new__
    Ref object_class;       // zorva.datatypes.Object
    Ref decimal_class;      // decimal.Decimal
    // The keys of the compiled queries' shapes hydrated so far.
    std::shared_ptr<ShapeMemo> shapes;

    // The class registered under `key`, or null.
    const ClassInfo* find_class(std::string_view key) const {
        if (classes.empty()) return nullptr;
        const auto it = classes.find(key);
        return it == classes.end() ? nullptr : &it->second;
    }
    // The enum class of `name`: its full name first, then the part after the
    // last "::"; null when neither is registered.
    PyObject* lookup_enum(std::string_view name) const;
};

struct HydrationRegistryClass {
    // Behind a pointer: a cleared registry (after the collector broke a cycle
    // through it) is a null one, which the functions refuse.
    using Value = std::unique_ptr<Registry>;
    static constexpr const char* name = "HydrationRegistry";

    static int traverse(const Value& registry, visitproc visit, void* arg);
    static void clear(Value& registry);
};
using HydrationRegistryType = Class<HydrationRegistryClass>;

// Adds the class HydrationRegistry. Throws Raised.
void add_registry_class(PyObject* module);

}  // namespace zorva::py::hydration
