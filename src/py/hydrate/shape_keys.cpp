/*
 * Makes the Python strings that the rows of a compiled query are read with, and remembers them for
 * later calls. ShapeMemo::keys_of picks the ShapeKeys of a query; object_slow then fills the keys
 * of a node on its first use, and link_plan matches those keys with the multi-links of a class.
 * Nodes and names are looked up by their address in the shape, so an entry means something only
 * while that query lives. The key lists hold bare pointers, whose references names_ and
 * empty_name() own.
 */
#include "py/hydrate/shape_keys.hpp"

#include <algorithm>

#include "core/query/compiled_query.hpp"

namespace zorva::py::hydration {
namespace {

using N = sql::ShapeNode;

// Hydration reads the pointers a broken shape would hold rather than refusing them.
constexpr auto kOddPointers = sql::OddPointers::Read;

}  // namespace

// Text that is not valid UTF-8 raises, as the null error handler means strict. Interning may swap
// `s` for an equal string made earlier, so the reference is taken over only afterwards.
Ref interned(std::string_view text) {
    PyObject* s = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
    if (s == nullptr) throw Raised{};
    PyUnicode_InternInPlace(&s);
    return Ref::steal(s);
}

// If making the string throws, the static stays uninitialised and the next call tries again.
PyObject* empty_name() {
    static PyObject* made = interned("").release();  // kept for the process
    return made;
}

// Reached when the small cache in object() misses. The returned reference may be cached there
// because an unordered_map does not move its elements when it grows.
ShapeKeys::ObjectKeys& ShapeKeys::object_slow(const N::Object& node) {
    if (const auto it = objects_.find(&node); it != objects_.end()) return it->second;
    ObjectKeys made;
    made.keys.reserve(node.pointers.size());
    for (const N& pointer : node.pointers) {
        const std::string* pointer_name = sql::pointer_name(pointer);
        // Slot 0 carries the type text; the pointer only marks it. A pointer
        // of a kind without a name goes under the empty one.
        if (sql::pointer_role(pointer, pointer_name, kOddPointers) == sql::PointerRole::TypeMarker) {
            made.keys.push_back(nullptr);
        } else {
            made.keys.push_back(pointer_name != nullptr ? name(*pointer_name) : empty_name());
        }
    }
    // Keys are interned, so comparing pointers is enough. With keys {id, null, id} the search for
    // the third stops at index 0, not at itself, and distinct_keys becomes false. Two pointers
    // without a name share the empty key and count as a repeat too.
    for (auto key = made.keys.begin(); key != made.keys.end() && made.distinct_keys; ++key) {
        made.distinct_keys = *key == nullptr || std::find(made.keys.begin(), key, *key) == key;
    }
    // If another thread added the node while the keys were being made, try_emplace keeps that
    // entry and `made` is dropped.
    return objects_.try_emplace(&node, std::move(made)).first->second;
}

const ShapeKeys::LinkPlan* ShapeKeys::link_plan(ObjectKeys& keys, const N::Object& node, const ClassInfo* info) {
    if (info == nullptr || info->multilinks.empty() || !keys.distinct_keys) return nullptr;
    for (const auto& plan : keys.plans) {
        if (plan->info == info) return plan.get();
    }
    auto plan = std::make_unique<LinkPlan>();
    plan->info = info;
    // For pointers {id, posts, title} with posts an array, and multi-links {tags, posts}, the plan
    // ends as link_of {-1, 1, -1} and direct {false, true}.
    plan->link_of.assign(keys.keys.size(), -1);
    plan->direct.assign(info->multilinks.size(), false);
    for (std::size_t i = 0; i < keys.keys.size(); ++i) {
        if (keys.keys[i] == nullptr || !node.pointers[i].is<N::Array>()) continue;
        for (std::size_t l = 0; l < info->multilinks.size(); ++l) {
            // The registry's names need not be interned, as the keys are:
            // compared by value, and only names that hash as a str does.
            if (!PyUnicode_CheckExact(info->multilinks[l].first.get())) continue;
            // -1 means either "sorts before" or "failed", and only the pending exception tells
            // them apart.
            const int same = PyUnicode_Compare(keys.keys[i], info->multilinks[l].first.get());
            if (same == -1 && PyErr_Occurred()) throw Raised{};
            if (same == 0) {
                plan->link_of[i] = static_cast<int>(l);
                plan->direct[l] = true;
                break;
            }
        }
    }
    // Stored only once complete, so a throw above leaves no partial plan behind. The vector may
    // grow, but the plan itself stays at its address.
    keys.plans.push_back(std::move(plan));
    return keys.plans.back().get();
}

// Looked up by the address of `text`, not its content: equal names at two addresses take two
// entries that share one interned string.
PyObject* ShapeKeys::name(const std::string& text) {
    if (const auto it = names_.find(&text); it != names_.end()) return it->second.get();
    Ref made = interned(text);
    return names_.try_emplace(&text, std::move(made)).first->second.get();
}

// Looked up by content, with a copy of the text as the map's key, since a view into a row does not
// outlast the row.
PyObject* ShapeKeys::type_text(std::string_view text) {
    if (const auto it = type_texts_.find(text); it != type_texts_.end()) return it->second.get();
    Ref made = interned(text);
    return type_texts_.try_emplace(std::string(text), std::move(made)).first->second.get();
}

std::shared_ptr<ShapeKeys> ShapeMemo::keys_of(const std::shared_ptr<const query::CompiledQuery>& record) {
    const auto it = entries_.find(record.get());
    if (it != entries_.end()) {
        // An equal address is not proof of the same query: the weak reference must still lead to
        // `record` itself.
        if (it->second.record.lock() == record) return it->second.keys;
        entries_.erase(it);  // another query, made where a freed one was
    }
    // Trimming runs only when a new entry is due. Callers share ownership of their ShapeKeys, so
    // clearing the map does not take the keys from a hydration that still holds them.
    if (entries_.size() >= kKeptQueries) {
        std::erase_if(entries_, [](const auto& entry) { return entry.second.record.expired(); });
        if (entries_.size() >= kKeptQueries) entries_.clear();
    }
    auto keys = std::make_shared<ShapeKeys>();
    entries_.try_emplace(record.get(), Entry{record, keys});
    return keys;
}

}  // namespace zorva::py::hydration
