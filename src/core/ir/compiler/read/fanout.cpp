// Interface fan-out: which types are read as the union of their implementors'
// tables, who those implementors are and which columns every branch gives.
// Pure questions over the schema, answered in schema order from its index.
#include <algorithm>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/schema_index.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

// The comparison is of exact strings, so an entry matches only when it is spelled like the
// qualified name asked for.
bool names(const std::vector<std::string>& list, std::string_view qualified) {
    return std::ranges::find(list, qualified) != list.end();
}

bool is_qualified(const schema::TypeDescriptor& t, std::string_view qualified) {
    return schema::is_qualified_name(qualified, t.module, t.name);
}

// Gives null for a name the index does not hold. The pointer leads into the schema's own type
// list, so it must not outlive that list or a change to it.
const schema::TypeDescriptor* type_by_qualified_name(const schema::SchemaDescriptor& s, std::string_view qualified) {
    const auto at = schema_index(s).find_qualified(qualified);
    return at ? &s.types[*at] : nullptr;
}

}  // namespace

// Only the type's own name and its three lists are compared; nothing climbs from a listed type to
// that type's own lists.
bool Compiler::is_or_implements(const schema::TypeDescriptor& type, std::string_view qualified) {
    return is_qualified(type, qualified) || names(type.interfaces, qualified) || names(type.parents, qualified) ||
           names(type.bases, qualified);
}

// An abstract type answers false even when others extend it, so a caller that wants both cases
// tests `abstract_` as well, as poly_fanout_for does.
bool Compiler::has_subtypes(const schema::TypeDescriptor& type) const {
    if (type.abstract_) return false;
    return schema_index(schema).extended.contains(schema::qualified_name(type));
}

std::vector<ir::IrPolyImplementor> Compiler::find_poly_implementors(std::string_view qualified) const {
    return schema_index(schema).implementors_of(qualified);
}

// Properties come first, then links, each in declared order. A link with `through` adds no column:
// properties `name`, `age` and links `owner`, `tags` (through) give `name`, `age` and the column
// of `owner`.
std::vector<std::string> Compiler::poly_dml_columns(const schema::TypeDescriptor& type) {
    std::vector<std::string> out;
    out.reserve(type.properties.size() + type.links.size());
    for (const auto& p : type.properties) out.push_back(p.name);
    for (const auto& l : type.links) {
        if (!l.through) out.push_back(schema::link_column(l.name));
    }
    return out;
}

ir::IrPolyFanout Compiler::collect_poly_info(std::string_view qualified) const {
    ir::IrPolyFanout out;
    out.implementors = find_poly_implementors(qualified);
    // An unknown name is no failure here: the columns stay empty.
    if (const auto* t = type_by_qualified_name(schema, qualified)) out.columns = poly_dml_columns(*t);
    return out;
}

std::optional<ir::IrPolyFanout> Compiler::poly_fanout_for(std::string_view qualified) const {
    const auto* t = type_by_qualified_name(schema, qualified);
    // The null test has to come first, since the rest reads the type. A concrete type that nothing
    // extends gets no fan-out.
    if (t == nullptr || (!t->abstract_ && !has_subtypes(*t))) return std::nullopt;
    return collect_poly_info(qualified);
}

std::vector<const schema::TypeDescriptor*> Compiler::without_inherited_owners(
    std::vector<const schema::TypeDescriptor*> types) {
    std::vector<const schema::TypeDescriptor*> out;
    out.reserve(types.size());
    for (const auto* t : types) {
        // Owners are sought in the whole input, not among those kept: of A, B based on A and C
        // based on B, only A stays, C falling to B although B is dropped too. Being compared by
        // address, a type never rules itself out.
        const bool inherited = std::ranges::any_of(types, [&](const schema::TypeDescriptor* other) {
            return other != t && std::ranges::any_of(t->bases, [&](const std::string& base) {
                       return is_qualified(*other, base);
                   });
        });
        if (!inherited) out.push_back(t);
    }
    return out;
}

}  // namespace zorva::compiler
