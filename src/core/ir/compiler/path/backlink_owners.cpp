// Who owns a backlink: the schema declares none, so every type whose link or
// multi-link of that name targets the current type (or an interface it lists)
// is a source. A narrowed backlink .<link[is T] reads the one type under T that
// declares it.
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {


std::string joined_names(const std::vector<const schema::TypeDescriptor*>& types) {
    std::string out;
    for (const auto* t : types) {
        if (!out.empty()) out += ", ";
        out += schema::qualified_name(*t);
    }
    return out;
}

}  // namespace

// Equal names answer without resolving anything. Otherwise a link to an interface counts when the
// current type lists it: a link to Named reaches a Post whose interfaces include Named. A current
// type that does not resolve gives false instead of an error.
bool Compiler::link_targets(std::string_view target, std::string_view current) {
    if (target == current) return true;
    const auto type = unless_failed([&] { return &resolve_type(current); });
    return type && std::ranges::find((*type)->interfaces, target) != (*type)->interfaces.end();
}

const schema::LinkDescriptor* Compiler::backlink_link(const schema::TypeDescriptor& type, std::string_view link,
                                                      std::string_view current) {
    for (const auto& l : type.links) {
        // The name alone is not enough: a link of the same name to an unrelated type is passed
        // over. The result points into `type`, so it lives no longer than the descriptor.
        if (l.name == link && link_targets(l.target, current)) return &l;
    }
    return nullptr;
}

const schema::MultiLinkDescriptor* Compiler::backlink_multilink(const schema::TypeDescriptor& type,
                                                                std::string_view link, std::string_view current) {
    for (const auto& m : type.multilinks) {
        if (m.name == link && link_targets(m.target, current)) return &m;
    }
    return nullptr;
}

bool Compiler::declares_backlink(const schema::TypeDescriptor& type, std::string_view link,
                                 std::string_view current) {
    return backlink_link(type, link, current) != nullptr || backlink_multilink(type, link, current) != nullptr;
}

std::vector<const schema::TypeDescriptor*> Compiler::backlink_candidate_owners(std::string_view link,
                                                                               std::string_view current,
                                                                               std::optional<std::string_view> filter) {
    std::vector<const schema::TypeDescriptor*> out;
    for (const auto& t : schema.types) {
        // Abstract types are left out as sources, and a filter keeps the named type and those that
        // implement it. The pointers collected refer to elements of `schema.types`.
        if (t.abstract_ || (filter && !is_or_implements(t, *filter))) continue;
        if (declares_backlink(t, link, current)) out.push_back(&t);
    }
    return without_inherited_owners(std::move(out));
}

// Finds the one type a narrowed backlink reads: the narrowed type if it declares the link, else
// the only candidate under it. Two or more candidates are an error that lists them.
const schema::TypeDescriptor& Compiler::backlink_owner(const schema::TypeDescriptor& narrowed, std::string_view link,
                                                       std::string_view current) {
    if (declares_backlink(narrowed, link, current)) return narrowed;
    const auto owners = backlink_candidate_owners(link, current, schema::qualified_name(narrowed));
    // With no candidate the narrowed type comes back although it declares nothing, so a caller
    // must still look the link up on the result.
    if (owners.empty()) return narrowed;
    if (owners.size() == 1) return *owners.front();
    fail(type_err(fmt::format("'{}' pointing to {} is declared by {} types under {} ({}), so a backlink narrowed to it "
                              "has no single source to read — narrow to one of them instead",
                              link, current, owners.size(), schema::qualified_name(narrowed), joined_names(owners))));
}

// An exclusive link lets at most one owner point at a given row, so its backlink yields one value
// at most. An ambiguous owner, which backlink_owner refuses, counts as not single here and raises
// no error.
bool Compiler::backlink_is_single(const schema::TypeDescriptor& narrowed, std::string_view link,
                                  std::string_view current) {
    const auto owner = unless_failed([&] { return &backlink_owner(narrowed, link, current); });
    if (!owner) return false;
    // The link is looked up on the owner found, not on `narrowed`, which may only be an interface
    // above it.
    if (const auto* l = backlink_link(**owner, link, current)) return l->is_exclusive;
    if (const auto* m = backlink_multilink(**owner, link, current)) return m->is_exclusive;
    return false;
}

}  // namespace zorva::compiler
