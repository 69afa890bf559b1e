/*
 * Answers from the schema alone whether the id a link holds is sure to name a row of its target's
 * table, and whether the link's column leads an index. Single links and multi-links share one test
 * of the target type and the delete policy. The single-link check adds that the id is in the
 * owner's own column, and the strictest check also requires the link to be non-nullable.
 */
#include "core/ir/compiler/path/link_target.hpp"

#include "core/ir/compiler/path/leading_index.hpp"
#include "core/ir/compiler/schema_index.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {

bool target_row_always_present(const schema::SchemaDescriptor& schema, const schema::LinkDescriptor& link,
                               const schema::TypeDescriptor& target) {
    return !link.nullable && link_names_target_rows(schema, link, target);
}

namespace {

bool names_target_rows(const schema::SchemaDescriptor& schema, const std::vector<schema::OnDeletePolicy>& on_delete,
                       const schema::TypeDescriptor& target) {
    if (target.abstract_) return false;
    if (schema_index(schema).extended.contains(schema::qualified_name(target))) return false;
    const schema::EffectiveDeletePolicy policy = schema::effective_delete_policy(on_delete);
    // A target action of DeferredRestrict counts as deferred even when the policy's own flag is
    // unset, so both must be tested.
    return !policy.deferred && policy.target_action != schema::DeleteAction::DeferredRestrict;
}

}  // namespace

bool link_names_target_rows(const schema::SchemaDescriptor& schema, const schema::LinkDescriptor& link,
                            const schema::TypeDescriptor& target) {
    return !link.through && names_target_rows(schema, link.on_delete, target);
}

bool multilink_names_target_rows(const schema::SchemaDescriptor& schema, const schema::MultiLinkDescriptor& link,
                                 const schema::TypeDescriptor& target) {
    return names_target_rows(schema, link.on_delete, target);
}

bool link_column_indexed(const schema::TypeDescriptor& owner, const schema::LinkDescriptor& link) {
    // A link with a through type has no column in the owner's table, so no index there can serve
    // it.
    if (link.through) return false;
    return link.is_exclusive || leads_declared_index(owner, link.name);
}

}  // namespace zorva::compiler
