#include "core/export/implementors.hpp"

#include <algorithm>
#include <set>

#include "core/schema/qualified_name.hpp"

namespace zorva::export_ {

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
        for (const auto& name : t.interfaces) out[name].push_back(&t);
        for (const auto& name : t.parents) {
            if (viewless.contains(name) && std::ranges::find(t.interfaces, name) == t.interfaces.end()) {
                out[name].push_back(&t);
            }
        }
    }
    if (!with_bases) return out;
    for (const auto& r : schema.types) {
        for (const auto& base : r.bases) {
            const schema::TypeDescriptor* found = nullptr;
            for (const auto& t : schema.types) {
                if (schema::is_qualified_name(base, t.module, t.name)) {
                    found = &t;
                    break;
                }
            }
            if (found == nullptr) continue;
            auto& list = out[base];
            if (list.empty()) list.push_back(found);
            list.push_back(&r);
        }
    }
    return out;
}

}  // namespace zorva::export_
