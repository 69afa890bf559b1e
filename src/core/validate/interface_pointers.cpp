/*
 * Compares the pointer names a type declares with those of each interface it lists, and words one
 * message for each interface with gaps. Only names are compared, so a link satisfies an interface
 * property of the same name. The name lists are views into the descriptors' own strings, so the
 * schema must stay unchanged during the call; the messages returned own their text.
 */
#include "core/validate/interface_pointers.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::validate {
namespace {

const schema::TypeDescriptor* find_type(const schema::SchemaDescriptor& schema, std::string_view qualified) {
    const auto it = std::ranges::find_if(schema.types, [&](const schema::TypeDescriptor& t) {
        return schema::is_qualified_name(qualified, t.module, t.name);
    });
    // The address points into schema.types, which lets the caller compare it with the address of
    // the type under check.
    return it == schema.types.end() ? nullptr : &*it;
}

// The stored pointers of a type (properties, links, multi-links), in that order.
std::vector<std::string_view> pointer_names(const schema::TypeDescriptor& type) {
    std::vector<std::string_view> out;
    for (const auto& p : type.properties) out.emplace_back(p.name);
    for (const auto& l : type.links) out.emplace_back(l.name);
    for (const auto& m : type.multilinks) out.emplace_back(m.name);
    return out;
}

}  // namespace

std::vector<std::string> missing_interface_pointers(const schema::TypeDescriptor& type,
                                                      const schema::SchemaDescriptor& schema) {
    const std::vector<std::string_view> own = pointer_names(type);
    std::vector<std::string> out;
    for (const auto& listed : type.interfaces) {
        const schema::TypeDescriptor* interface = find_type(schema, listed);
        // An unresolved name and a type that lists itself are both skipped, since neither gives
        // another declaration to compare with.
        if (interface == nullptr || interface == &type) continue;
        std::vector<std::string_view> missing;
        for (const std::string_view name : pointer_names(*interface)) {
            if (std::ranges::find(own, name) == own.end()) missing.push_back(name);
        }
        if (missing.empty()) continue;
        std::string names;
        // The separator depends on what is already joined: missing a and b become 'a', 'b' with no
        // leading comma.
        for (const std::string_view name : missing) names += fmt::format("{}'{}'", names.empty() ? "" : ", ", name);
        out.push_back(fmt::format("type '{0}' lists the interface '{1}' but not its {2} {3} — declare {4} on '{0}' "
                                  "too: an implementor declares each pointer of its interfaces itself",
                                  schema::qualified_name(type), schema::qualified_name(*interface),
                                  missing.size() == 1 ? "pointer" : "pointers", names,
                                  missing.size() == 1 ? "it" : "them"));
    }
    return out;
}

}  // namespace zorva::validate
