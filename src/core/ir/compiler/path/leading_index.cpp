/*
 * Scans a type's descriptor for an index or key that starts with the given column and covers the
 * whole table, stopping at the first match.
 */
#include "core/ir/compiler/path/leading_index.hpp"

#include <variant>

namespace zorva::compiler {

bool leads_declared_index(const schema::TypeDescriptor& owner, std::string_view pointer) {
    for (const auto& index : owner.indexes) {
        // For pointers (a, b), `a` passes and `b` does not; the empty check must come before
        // front().
        if (!index.expression && !index.unless && !index.pointers.empty() && index.pointers.front() == pointer) {
            return true;
        }
    }
    return false;
}

bool property_leads_index(const schema::TypeDescriptor& owner, const schema::PropertyDescriptor& property) {
    if (property.is_pk || property.is_exclusive || leads_declared_index(owner, property.name)) return true;
    for (const auto& constraint : owner.constraints) {
        // Null for a constraint of another kind, which is then passed over.
        const auto* exclusive = std::get_if<schema::TypeConstraint::Exclusive>(&constraint.value);
        if (exclusive != nullptr && !exclusive->unless && !exclusive->pointers.empty() &&
            exclusive->pointers.front() == property.name) {
            return true;
        }
    }
    return false;
}

}  // namespace zorva::compiler
