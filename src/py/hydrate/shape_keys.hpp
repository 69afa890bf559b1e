#pragma once
// The Python strings hydration reads one compiled query's shape with: the key
// of every pointer of its object nodes, the names of its tuples and JSON
// members, the type texts its rows carry, and the class each type text names.
// The first call that hydrates the query's rows against a registry makes
// them; the registry keeps them for the later calls, which then make no key
// and look no class up again (a read of one object would otherwise spend most
// of its hydration there).
//
// Used under the interpreter lock only. A Python object is made before the
// map that keeps it is touched, so that Python code the allocation may run
// (another thread's, with the lock dropped) never finds a half-made entry;
// references to entries stay valid while others are added.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result_shape.hpp"
#include "py/bind/ref.hpp"
#include "py/hydrate/registry.hpp"

namespace zorva::query {
struct CompiledQuery;
}

namespace zorva::py::hydration {

// An interned Python string of `text`: dict keys made of it compare by
// identity. Throws Raised.
Ref interned(std::string_view text);
// The interned empty string, the key of what has no name of its own; made
// once and kept for the process.
PyObject* empty_name();

class ShapeKeys {
public:
    // Which pointers of an object node are multi-links of one class: those
    // are decoded straight into the link set the instance keeps, without the
    // set the decoded value would be and the copy the link set makes of it.
    struct LinkPlan {
        const ClassInfo* info = nullptr;
        // One per pointer: the index of its multi-link in info->multilinks,
        // or -1.
        std::vector<int> link_of;
        // One per multi-link of the class: whether a pointer is decoded
        // straight into it.
        std::vector<bool> direct;
    };

    struct ObjectKeys {
        // One per pointer: its key, or null for the type marker in slot 0,
        // which is skipped.
        std::vector<PyObject*> keys;
        // No two pointers share a key, so that no value of a name gives way
        // to a later one (Hydrator::decode_fields).
        bool distinct_keys = true;
        // The type text last read for the node, which nearly every row
        // repeats, with its Python string and the class it names (none: a
        // type of no registered class).
        std::string last_text;
        PyObject* last_type = nullptr;
        const ClassInfo* last_info = nullptr;
        const LinkPlan* last_plan = nullptr;
        bool seen_text = false;
        // The plans made for the classes the node's rows named; kept while
        // the keys are, so that a plan read into a local stays valid.
        std::vector<std::unique_ptr<LinkPlan>> plans;
    };

    // The keys of an object node of the shape.
    ObjectKeys& object(const sql::ShapeNode::Object& node) {
        Recent& r = recent_[(reinterpret_cast<std::uintptr_t>(&node) >> 4) % recent_.size()];
        if (r.node == &node) return *r.keys;
        ObjectKeys& found = object_slow(node);
        r = Recent{&node, &found};
        return found;
    }
    // The link plan of `info` for the node whose keys are `keys`; null when
    // the class has no multi-link or the node's keys repeat.
    static const LinkPlan* link_plan(ObjectKeys& keys, const sql::ShapeNode::Object& node, const ClassInfo* info);
    // An interned Python string for a text of the shape (dict keys then
    // compare by identity).
    PyObject* name(const std::string& text);
    // The same for a type text read from the rows.
    PyObject* type_text(std::string_view text);

private:
    ObjectKeys& object_slow(const sql::ShapeNode::Object& node);

    std::unordered_map<const sql::ShapeNode::Object*, ObjectKeys> objects_;
    // The entries last found, by a few bits of the node's address: the map's
    // lookup, a division and a chase, ran once for every object of a result.
    struct Recent {
        const sql::ShapeNode::Object* node = nullptr;
        ObjectKeys* keys = nullptr;
    };
    std::array<Recent, 16> recent_{};
    std::unordered_map<const std::string*, Ref> names_;
    TextMap<Ref> type_texts_;
};

// The shape keys of the compiled queries one registry has hydrated. An entry
// lives as long as its query (a record freed and another made at its address
// gets keys of its own); beyond kKeptQueries the entries of freed queries go,
// and then all of them.
class ShapeMemo {
public:
    static constexpr std::size_t kKeptQueries = 256;

    std::shared_ptr<ShapeKeys> keys_of(const std::shared_ptr<const query::CompiledQuery>& record);

private:
    struct Entry {
        std::weak_ptr<const query::CompiledQuery> record;
        std::shared_ptr<ShapeKeys> keys;
    };
    std::unordered_map<const query::CompiledQuery*, Entry> entries_;
};

}  // namespace zorva::py::hydration
