#include "core/export/implementors.hpp"

#include "core/schema/qualified_name.hpp"

namespace zorva::export_ {

ImplementorsMap interface_implementors(const schema::SchemaDescriptor& schema, bool with_bases) {
    ImplementorsMap out;
    for (const auto& t : schema.types) {
        if (t.abstract_) continue;
        for (const auto& name : t.interfaces) out[name].push_back(&t);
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
