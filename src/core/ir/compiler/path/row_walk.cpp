// Where a walk from the current object starts. A walk whose first step is a single
// link kept in a column of the row starts from that link's object, found by the
// column (`"t1"."id" = "t0"."route_id"`), as a comparison through the link does
// (link_chain.cpp); any other walk starts from the row's own type read again and
// tied to the row by its id. A value, a function's argument, a side of `??`, an
// aggregate or an existence test over `.route.base.code` then reads the routes'
// and depots' keys, never a second copy of the current type for each row.
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/path/link_target.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {

RowWalk Compiler::walk_from_row(const ShapeScope& shape_scope, const schema::TypeDescriptor& subject,
                                std::string_view alias, std::span<const parse::PathStep> steps) {
    RowWalk out{.path = parse::Path::absolute(schema::qualified_name(subject)), .column = std::nullopt, .present = false};
    const auto* first = steps.size() >= 2 ? std::get_if<parse::PathStep::Name>(&steps.front().node) : nullptr;
    // A trigger's row and a row a statement wrote hold their links as they are
    // written, which the walk reads from them (correlate_path_select).
    const bool row_as_stored = alias != "NEW" && alias != "OLD" && !written_row_aliases.contains(alias);
    const schema::LinkDescriptor* link = first != nullptr && row_as_stored ? resolve_link(subject, first->name) : nullptr;
    parse::Path named;
    if (first != nullptr) named.steps.assign(steps.begin(), steps.begin() + 1);
    named.partial = true;
    if (link == nullptr || link->through || shadowed_by_shape(shape_scope, named)) {
        out.path.steps.insert(out.path.steps.end(), steps.begin(), steps.end());
        return out;
    }
    const schema::TypeDescriptor& target = resolve_type(link->target);
    // An object read through several tables keeps the join that reads it.
    if (target.abstract_ || poly_fanout_for(schema::qualified_name(target))) {
        out.path.steps.insert(out.path.steps.end(), steps.begin(), steps.end());
        return out;
    }
    out.path = parse::Path::absolute(schema::qualified_name(target));
    out.path.steps.insert(out.path.steps.end(), steps.begin() + 1, steps.end());
    out.column = schema::link_column(link->name);
    // Rows of subtypes hold links of their own declaring.
    out.present = target_row_always_present(schema, *link, target) && !poly_fanout_for(schema::qualified_name(subject));
    return out;
}

void Compiler::tie_walk(ir::IrPathSelect& select, std::string_view alias, const RowWalk& walk) const {
    if (!walk.column) {
        correlate_path_select(select, alias);
        return;
    }
    ir::IrExpr same_object = ir::build::eq(ir::build::col(select.root.alias, "id", "uuid"),
                                           ir::build::col(std::string(alias), *walk.column, "uuid"));
    select.filter = select.filter ? ir::build::and_(std::move(same_object), std::move(*select.filter))
                                  : std::move(same_object);
    select.keyed_row_present = walk.present;
}

}  // namespace zorva::compiler
