// The clauses of a select, a path step or a link (filter, order by, offset,
// limit), compiled against the object they refer to with that object's select
// anchor in place; the trailing clauses of a path walk; a relative path read as
// a correlated sub-select; and a shape's computed pointer over a chain of links.
#include <algorithm>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {


parse::Path absolute_path(std::string root, std::span<const parse::PathStep> steps) {
    parse::Path path = parse::Path::absolute(std::move(root));
    path.steps.insert(path.steps.end(), steps.begin(), steps.end());
    return path;
}

}  // namespace

PathModifiers Compiler::compile_path_modifiers(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                               const schema::TypeDescriptor& type,
                                               std::string_view alias) {
    // The anchor stays pushed until the function returns, so it covers all four clauses and is
    // removed on every way out. It carries the same alias as `ctx`; both must name the same row.
    Pushed anchor(anchors, SelectAnchor{.type_name = type.name, .qualified_name = schema::qualified_name(type),
                                        .alias = std::string(alias), .declaring = std::nullopt,
                                        .detached = shape_scope.take_detached()});
    const ExprContext ctx = ExprContext::bound(type, alias, shape_scope);
    PathModifiers out;
    if (select.filter) out.filter = compile_filter(*select.filter, ctx);
    out.order_by = compile_order_by(select.order_by, ctx);
    if (select.offset) out.offset = compile_expr_ctx(*select.offset, ctx);
    if (select.limit) out.limit = compile_expr_ctx(*select.limit, ctx);
    return out;
}

// Adds to compile_path_modifiers what a whole walk needs: the link's property scope, the computed
// elements of the walk's shape, and an order left pending by the caller. When `tail_object` is
// given, its type name and alias replace `type` and `alias` for the select's own clauses.
PathModifiers Compiler::compile_path_modifiers_scoped(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                      const schema::TypeDescriptor& type, std::string_view alias,
                                                      const std::optional<LinkPropScope>& link_scope,
                                                      std::span<const parse::ShapeElement> shape,
                                                      const std::optional<std::pair<std::string, std::string>>& tail_object) {
    // The optional allows the scope to be pushed only when one is given and still last to the end
    // of the function; declared inside the `if`, it would be popped before any clause is compiled.
    std::optional<Pushed<LinkPropScope>> scope;
    if (link_scope) scope.emplace(link_prop_scopes, *link_scope);
    // The clauses may name the walk's computed shape elements (exists .n).
    std::vector<parse::ShapeElement> in_scope(shape_scope.declared_shape.begin(), shape_scope.declared_shape.end());
    for (const auto& e : shape) {
        if (e.compexpr) in_scope.push_back(e);
    }
    const ShapeScope with_shape = shape_scope.with_declared_shape(in_scope);

    // The pending order is taken and the member emptied before anything is compiled, so a walk
    // nested in one of the clauses cannot pick up an order meant for this one.
    const auto order = std::exchange(pending_order_by, {});
    PathModifiers out = [&] {
        if (!tail_object) return compile_path_modifiers(with_shape, select, type, alias);
        return compile_path_modifiers(with_shape, select, resolve_type(tail_object->first), tail_object->second);
    }();
    // A pending order replaces the one compiled from the select. It is resolved against `type` and
    // `alias` even when the other clauses were resolved against `tail_object`.
    if (!order.empty()) {
        parse::SelectStmt extra;
        extra.order_by = order;
        out.order_by = compile_path_modifiers(with_shape, extra, type, alias).order_by;
    }
    return out;
}

ir::IrExpr Compiler::compile_partial_path_as_subquery(const ShapeScope& shape_scope, const parse::Path& path,
                                                      const schema::TypeDescriptor& subject,
                                                      std::string_view alias) {
    std::string root = schema::qualified_name(subject);
    std::span<const parse::PathStep> rest = path.steps;
    bool intersected = false;
    if (!rest.empty()) {
        // Only an intersection at the very start changes the root. `[is T].a.b` gives root T and
        // the steps `a.b`; an intersection further on stays among the steps and is handled by the
        // walk.
        if (const auto* is = std::get_if<parse::PathStep::TypeIntersection>(&rest.front().node)) {
            root = is->type.qualified_name();
            rest = rest.subspan(1);
            intersected = true;
        }
    }
    const schema::TypeDescriptor& root_type = resolve_type(root);
    const bool many = walk_path_types(root_type, rest, 32).many;
    // `[is T].a.b` reads T's own row, by the current row's id.
    const RowWalk walk = intersected ? RowWalk{.path = absolute_path(std::move(root), rest), .column = std::nullopt,
                                               .present = false}
                                     : walk_from_row(shape_scope, subject, alias, rest);
    ir::IrPathSelect select = compile_path_select_with_tail(shape_scope, parse::SelectStmt{}, walk.path, {}, false, 0,
                                                            {});
    // The path was compiled as an absolute one, which by itself is not bound to any particular
    // row. This ties it to the current row, using the same `walk` that supplied the path.
    tie_walk(select, alias, walk);
    // A step the schema does not know (a computed element of the shape, `b :=
    // .friends` read as `.b.name`) may walk a multi-link or a backlink all the
    // same: the values are a set, never one value of a sub-select.
    const bool walks_many = std::ranges::any_of(select.joins, [](const ir::IrPathJoin& join) {
        return join.is<ir::IrPathJoin::Multi>() || join.is<ir::IrPathJoin::BacklinkSingle>() ||
               join.is<ir::IrPathJoin::BacklinkMulti>();
    });
    // The schema walk and the joins actually compiled each can show that there are several values,
    // and either is enough. Only scalar results are gathered into an array here; the others stay a
    // path sub-select.
    if ((many || walks_many) && select.result.is<ir::IrPathResult::Scalar>()) {
        return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(select)});
    }
    return ir::build::path_subquery(std::move(select));
}

ir::IrShapePointer Compiler::compile_chained_link_pointer(const ShapeScope& shape_scope, std::string name,
                                                          const parse::Path& path,
                                                          const schema::TypeDescriptor& owner, std::string_view alias,
                                                          std::span<const parse::ShapeElement> shape,
                                                          const parse::SelectStmt* select, bool many,
                                                          std::size_t tail_steps) {
    const RowWalk walk = walk_from_row(shape_scope, owner, alias, path.steps);
    // Only the four clauses are copied. The select's result is left out because `walk.path`,
    // already rewritten to start from the owner's row, takes its place.
    parse::SelectStmt clauses;
    if (select != nullptr) {
        clauses.filter = select->filter;
        clauses.order_by = select->order_by;
        clauses.offset = select->offset;
        clauses.limit = select->limit;
    }
    // `tail_steps` tells how many steps at the end lie beyond the objects the clauses apply to.
    // With 1 for `(select .friends filter …).best_friend`, the filter tests each friend and not
    // the best friend reached from it; with 0 it tests the objects at the end of the path.
    ir::IrPathSelect target = compile_path_select_with_tail(shape_scope, clauses, walk.path, shape, false, tail_steps,
                                                            {});
    tie_walk(target, alias, walk);
    // The caller has already weighed the walk against a limit of 1, so `many` is taken as it is:
    // an array of objects when true, a sub-select for one object otherwise.
    ir::IrExpr value = many ? ir::build::array_from(ir::IrArraySource::PathSelect{std::move(target)})
                            : ir::build::object_path_subquery(std::move(target));
    return ir::IrComputedPointer{.alias = std::move(name), .expr = std::move(value), .marker_offset = std::nullopt};
}

}  // namespace zorva::compiler
