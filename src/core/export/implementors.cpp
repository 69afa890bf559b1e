#include "core/export/implementors.hpp"

#include <algorithm>
#include <set>

#include "core/schema/qualified_name.hpp"

namespace zorva::export_ {
namespace {

using TypeList = std::vector<const schema::TypeDescriptor*>;

// A table holds a type's objects once: a type naming the same type in two lists, or twice in
// one, would be given the same trigger twice, which the server refuses.
void add(TypeList& list, const schema::TypeDescriptor* type) {
    if (std::ranges::find(list, type) == list.end()) list.push_back(type);
}

const schema::TypeDescriptor* find_type(const schema::SchemaDescriptor& schema, std::string_view qualified) {
    for (const auto& t : schema.types) {
        if (schema::is_qualified_name(qualified, t.module, t.name)) return &t;
    }
    return nullptr;
}

}  // namespace

ImplementorsMap interface_implementors(const schema::SchemaDescriptor& schema, bool with_bases) {
    ImplementorsMap out;
    // A query over an abstract type without a view reads every type naming it in `parents` too;
    // the triggers that hold links to it must see the same rows. A view unions `interfaces` alone.
    std::set<std::string, std::less<>> viewless;
    for (const auto& t : schema.types) {
        if (t.abstract_ && !t.materialized) viewless.insert(schema::qualified_name(t));
    }
    for (const auto& t : schema.types) {
        if (t.abstract_) continue;
        for (const auto& name : t.interfaces) add(out[name], &t);
        for (const auto& name : t.parents) {
            if (viewless.contains(name)) add(out[name], &t);
        }
    }
    if (!with_bases) return out;
    // Only a concrete type has a table: an abstract type in `bases`, or one naming a base, holds
    // no rows, and a trigger on its table made the script fail.
    std::set<std::string, std::less<>> extended;
    for (const auto& r : schema.types) {
        for (const auto& base : r.bases) {
            const schema::TypeDescriptor* found = find_type(schema, base);
            if (found == nullptr) continue;
            extended.insert(base);
            auto& list = out[base];
            // The base's own rows come first, even when a type naming it among its interfaces
            // came before: a link to it points at them too.
            if (!found->abstract_ && std::ranges::find(list, found) == list.end()) list.insert(list.begin(), found);
            if (!r.abstract_) add(list, &r);
        }
    }
    // A query over a type that `bases` names reads every type naming it in `parents` as well,
    // and a link to it takes their objects: their tables hold its rows too.
    for (const auto& r : schema.types) {
        if (r.abstract_) continue;
        for (const auto& name : r.parents) {
            if (extended.contains(name)) add(out[name], &r);
        }
    }
    return out;
}

}  // namespace zorva::export_
