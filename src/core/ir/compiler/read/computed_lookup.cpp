// A schema computed pointer of a type, by name: the type's own first, then those
// of the interfaces it lists (one level; parents and bases are not searched).
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

const schema::ComputedDescriptor* own_computed(const schema::TypeDescriptor& type, std::string_view name) {
    for (const auto& c : type.computed) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

}  // namespace

std::optional<schema::ComputedDescriptor> Compiler::resolve_computed(const schema::TypeDescriptor& type,
                                                                     std::string_view name) {
    if (const auto* c = own_computed(type, name)) return *c;
    for (const auto& interface : type.interfaces) {
        const auto resolved = unless_failed([&] { return &resolve_type(interface); });
        if (!resolved) continue;
        if (const auto* c = own_computed(**resolved, name)) return *c;
    }
    return std::nullopt;
}

}  // namespace zorva::compiler
