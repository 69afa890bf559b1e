// Shape outputs that are objects reached through links: a multi-link with its
// nested shape and clauses, a computed element that walks links, a backlink.
// Each becomes a per-row sub-select of the target rows, tied to the owner's row
// by how the link is stored.
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {


// Only an integer literal equal to 1 counts. A null select, a missing limit or a limit written as
// any other kind of expression gives false, so the callers keep treating the result as a set
// unless the text itself proves there is at most one row.
bool limit_is_one(const parse::SelectStmt* select) {
    if (select == nullptr || !select->limit) return false;
    const auto* lit = select->limit->get_if<parse::Literal>();
    const auto* i = lit ? std::get_if<std::int64_t>(&lit->value) : nullptr;
    return i != nullptr && *i == 1;
}

// Searches the type's own list by exact name. The result points into that list, so it is valid
// only as long as the descriptor is; null means the list has no such name.
const schema::MultiLinkDescriptor* own_multilink(const schema::TypeDescriptor& type, std::string_view name) {
    for (const auto& m : type.multilinks) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

// The first link of a through type that targets `target`, and, when `other`
// is given, differs from it by name.
const schema::LinkDescriptor* through_link(const schema::TypeDescriptor& through, std::string_view target,
                                           const schema::LinkDescriptor* other = nullptr) {
    for (const auto& l : through.links) {
        if (l.target == target && (other == nullptr || l.name != other->name)) return &l;
    }
    return nullptr;
}

// Puts the compiled clauses around the target rows. The filter goes in when the select is made and
// the other three are set afterwards; a clause that was not written stays unset. All the arguments
// are moved from, so callers must finish using the source's alias and the shape before this call.
ir::IrSelect target_select(ir::IrSource source, std::vector<ir::IrShapePointer> shape, PathModifiers clauses) {
    ir::IrSelect out = ir::IrSelect::schema_bound(std::move(source), std::move(shape), std::move(clauses.filter));
    out.order_by = std::move(clauses.order_by);
    out.offset = std::move(clauses.offset);
    out.limit = std::move(clauses.limit);
    return out;
}

}  // namespace

// Tries the written forms one after another, and the first that fits decides how the value is
// compiled. An empty result means the value is not one of these link forms, or that it reaches a
// single object without a shape, and the caller must compile it some other way.
std::optional<ir::IrShapePointer> Compiler::try_compile_pointer_expr(const ShapeScope& shape_scope,
                                                                     std::string_view name, const parse::Expr& value,
                                                                     const schema::TypeDescriptor& owner,
                                                                     std::string_view alias, std::string_view module,
                                                                     std::optional<std::uint64_t> marker,
                                                                     std::span<const parse::ShapeElement> nested) {
    // `(select .best_friend).friends { name }`: the shape is that of the
    // objects the names reach.
    if (const auto* shape = value.get_if<parse::Box<parse::ShapeExpr>>();
        shape != nullptr && nested.empty() && (*shape)->expr && field_access_over_select(*(*shape)->expr)) {
        // Peels the shape off and starts again on the expression inside it, handing the elements
        // over as `nested`. The outer test for an empty `nested` keeps a shape the caller already
        // gave from being replaced. Each turn goes one expression deeper, so the recursion ends.
        return try_compile_pointer_expr(shape_scope, name, *(*shape)->expr, owner, alias, module, marker,
                                        (*shape)->elements);
    }
    // `(select .friends filter …).best_friend`: the select's clauses apply to the
    // objects its own path reaches, the names walk on from each of them.
    if (const auto over = field_access_over_select(value)) {
        const auto& [select, names] = *over;
        // The dereference relies on field_access_over_select accepting only a select whose result
        // is a path.
        const parse::Path& path = *select.result.get_if<parse::Path>();
        const auto steps = std::span(path.steps);
        // The path holds the select's own steps followed by the names read from it, and `names`
        // counts the latter. For `(select .friends filter …).best_friend` there are two steps and
        // `names` is 1: the head walks `.friends` from the owner, and the tail walks
        // `.best_friend` from the type the head reached.
        const PathWalk head = walk_path_types(owner, steps.first(steps.size() - names), 32);
        const PathWalk tail = head.reached != nullptr
                                  ? walk_path_types(*head.reached, steps.last(names), 32)
                                  : PathWalk{};
        if (tail.reached == nullptr) return std::nullopt;
        // A limit of 1 cuts down the select's own objects, so it cancels the head's multiplicity
        // but not the tail's. `(select .friends limit 1).best_friend` is one object, while
        // `(select .best_friend limit 1).friends` is still a set.
        const bool many = tail.many || (head.many && !limit_is_one(&select));
        if (!many && nested.empty()) return std::nullopt;
        return compile_chained_link_pointer(shape_scope, std::string(name), path, owner, alias, nested, &select, many,
                                            names);
    }
    const auto subject = pointer_subject(value);
    // Only a relative path with at least one step can be tied to the owner's row. This test also
    // makes the front() below valid.
    if (!subject || !subject->path->partial || subject->path->steps.empty()) return std::nullopt;
    const parse::Path& path = *subject->path;
    const parse::SelectStmt* select = subject->select;
    // A shape handed in by the caller takes precedence over the one found with the subject.
    const std::span<const parse::ShapeElement> elements = nested.empty() ? subject->elements : nested;
    const parse::PathStep& first = path.steps.front();

    // A path that is just one multi-link is rewritten as the shape element it is equal to, so `x
    // := (select .friends {name} limit 5)` takes the same route as a `friends` element with that
    // shape and limit. Longer paths that start with a multi-link fall through to the chained walk
    // below.
    if (const auto* m = std::get_if<parse::PathStep::Name>(&first.node);
        m != nullptr && path.steps.size() == 1 && resolve_multilink(owner, m->name) != nullptr) {
        parse::ShapeElement element;
        element.path = path;
        element.nested.emplace(elements.begin(), elements.end());
        if (select != nullptr) {
            element.filter = select->filter;
            element.order_by = select->order_by;
            element.offset = select->offset;
            element.limit = select->limit;
        }
        element.marker_offset = marker;
        // `name` is the key in the output and `m->name` the link to read; they differ when the
        // computed element renames the link.
        ir::IrShapePointer out = compile_multilink_pointer(shape_scope, name, m->name, owner, element);
        // compile_multilink_pointer leaves `single` false, so the flag has to be set here, where
        // the select is known. The dereference holds because that method returns no other kind of
        // pointer.
        out.get_if<ir::IrMultiLinkPointer>()->single = limit_is_one(select);
        return out;
    }
    if (std::holds_alternative<parse::PathStep::Backlink>(first.node)) {
        // A backlink is taken with a type intersection right after it, or alone. The lone form is
        // passed on so that compile_backlink_pointer can raise the error that asks for the
        // intersection; anything longer is left to the caller.
        const bool narrowed = path.steps.size() == 2 &&
                              std::holds_alternative<parse::PathStep::TypeIntersection>(path.steps[1].node);
        if (path.steps.size() != 1 && !narrowed) return std::nullopt;
        return compile_backlink_pointer(shape_scope, name, path, owner, elements, select, marker);
    }
    if (std::holds_alternative<parse::PathStep::LinkProp>(first.node)) return std::nullopt;
    const PathWalk walk = walk_path_types(owner, path.steps, 32);
    // A walk to one object with no shape is not compiled here, but a walk to many is, even without
    // a shape.
    if (walk.reached == nullptr || (!walk.many && elements.empty())) return std::nullopt;
    // The trailing 0 says that no names follow the select, so its clauses apply to the objects at
    // the end of the whole path. A limit of 1 then makes the result one object even when the walk
    // itself reaches many.
    return compile_chained_link_pointer(shape_scope, std::string(name), path, owner, alias, elements, select,
                                        walk.many && !limit_is_one(select), 0);
}

ir::IrShapePointer Compiler::compile_multilink_pointer(const ShapeScope& shape_scope, std::string_view name,
                                                       std::string_view link,
                                                       const schema::TypeDescriptor& owner,
                                                       const parse::ShapeElement& element) {
    // Nested shapes recurse through here: only what the nested shape needs stays
    // on this frame; the rest is built after it, out of line.
    const schema::MultiLinkDescriptor& m = *own_multilink(owner, link);
    const schema::TypeDescriptor& target = resolve_type(m.target);
    // The alias must exist before the nested shape is compiled, because the shape's expressions
    // refer to the target row by it. The same string is then moved on to become the alias of the
    // sub-select's source; a different one there would leave those references unbound.
    std::string x = fresh_alias();
    LinkElements parts = split_link_elements(element, m);
    std::vector<ir::IrShapePointer> shape = compile_shape(shape_scope, parts.shape, target, x, target.module);
    return finish_multilink_pointer(shape_scope, name, owner, element, m, target, std::move(x),
                                    std::move(parts.link_props),
                                    std::move(shape));
}

// Sorts the nested elements by the row they are read from: `@name` elements go to the link's
// properties and the rest stay in the target's shape. For `friends: {name, @since}` the shape
// keeps `name` and link_props gets `since`. Written order is kept within each list.
Compiler::LinkElements Compiler::split_link_elements(const parse::ShapeElement& element,
                                                     const schema::MultiLinkDescriptor& m) {
    LinkElements out;
    if (!element.nested) return out;
    const auto& nested = *element.nested;
    for (const auto& e : nested) {
        const auto* prop = e.path.steps.size() == 1 ? std::get_if<parse::PathStep::LinkProp>(&e.path.steps[0].node)
                                                    : nullptr;
        if (prop != nullptr) {
            out.link_props.push_back(ir::IrLinkProp{prop->name});
        } else {
            out.shape.push_back(e);
        }
    }
    // Looks for a splat over the target itself. One that starts with a type intersection, such as
    // `[is T].*`, is passed over, so it does not bring in the link's properties.
    const auto splat = std::ranges::find_if(nested, [](const parse::ShapeElement& e) {
        return e.splat && (e.path.steps.empty() ||
                           !std::holds_alternative<parse::PathStep::TypeIntersection>(e.path.steps[0].node));
    });
    if (splat != nested.end() && m.through) {
        const schema::TypeDescriptor& through = resolve_type(*m.through);
        if (through.junction) {
            for (auto& p : splat_link_properties(through)) {
                // A property written out by hand is not added a second time by the splat:
                // `{@since, *}` yields `since` once, at the place where it was written.
                const bool listed =
                    std::ranges::any_of(out.link_props, [&](const ir::IrLinkProp& l) { return l.name == p.name; });
                if (!listed) out.link_props.push_back(std::move(p));
            }
        }
    }
    return out;
}

ir::IrShapePointer Compiler::finish_multilink_pointer(const ShapeScope& shape_scope, std::string_view name,
                                                      const schema::TypeDescriptor& owner,
                                                      const parse::ShapeElement& element,
                                                      const schema::MultiLinkDescriptor& m,
                                                      const schema::TypeDescriptor& target, std::string alias,
                                                      std::vector<ir::IrLinkProp> link_props,
                                                      std::vector<ir::IrShapePointer> shape) {
    ir::IrSource source{.row_kind = ir::RowKind::objects_of(schema::qualified_name(target)), .from = table_of(target),
                        .alias = std::move(alias), .poly = poly_fanout_for(schema::qualified_name(target))};
    // How the link is stored picks the join. With no through type, or with one marked as a
    // junction, the rows come from the owner's junction; a through type with its own table is
    // joined by two of its link columns. The join is built first because it needs `source`, which
    // is moved into the select further down.
    ir::IrMultiLinkJoin join = [&]() -> ir::IrMultiLinkJoin {
        if (!m.through) {
            return ir::IrMultiLinkJoin::Standard{junction_as_read(owner_junction(owner, m.name, nullptr), &source)};
        }
        const schema::TypeDescriptor& through = resolve_type(*m.through);
        if (through.junction) {
            return ir::IrMultiLinkJoin::Standard{junction_as_read(owner_junction(owner, m.name, &through), &source)};
        }
        const auto* owner_link = through_link(through, schema::qualified_name(owner));
        if (owner_link == nullptr) {
            fail(type_err(fmt::format("through type {} has no link to source type {}", *m.through, schema::qualified_name(owner))));
        }
        // The owner's link is excluded by name so that a link between objects of one type gets two
        // different columns. If a through type has `from` and `to`, both targeting User, the owner
        // side takes `from` and this search skips it and finds `to`.
        const auto* target_link = through_link(through, m.target, owner_link);
        if (target_link == nullptr) target_link = through_link(through, m.target);
        if (target_link == nullptr) {
            fail(type_err(fmt::format("through type {} has no link to target type {}", *m.through, m.target)));
        }
        // A through type with a table of its own keeps the ids in its links'
        // columns.
        return ir::IrMultiLinkJoin::Through{junction_as_read(ir::IrSource::Table{through.module, through.table}, &source),
                                            schema::link_column(owner_link->name),
                                            schema::link_column(target_link->name)};
    }();

    // The inner block limits how long the link property scope is pushed: it covers the four
    // clauses and is gone before the pointer is built. The nested shape was compiled earlier, so
    // it does not see this scope.
    PathModifiers clauses;
    {
        // The writer names a link's junction row "jt".
        Pushed scope(link_prop_scopes, m.through ? LinkPropScope{std::pair{*m.through, std::string("jt")}}
                                                 : LinkPropScope{});
        const ExprContext ctx = ExprContext::bound(target, source.alias, shape_scope);
        if (element.filter) clauses.filter = any_true(compile_expr_ctx(*element.filter, ctx));
        clauses.order_by = compile_order_by(element.order_by, ctx);
        if (element.offset) clauses.offset = compile_expr_ctx(*element.offset, ctx);
        if (element.limit) clauses.limit = compile_expr_ctx(*element.limit, ctx);
    }

    return ir::IrMultiLinkPointer{.alias = std::string(name), .join = std::move(join),
                                  .subquery = target_select(std::move(source), std::move(shape), std::move(clauses)),
                                  .link_properties = std::move(link_props), .marker_offset = element.marker_offset,
                                  .single = false};
}

ir::IrShapePointer Compiler::compile_backlink_pointer(const ShapeScope& shape_scope, std::string_view name,
                                                      const parse::Path& path,
                                                      const schema::TypeDescriptor& owner,
                                                      std::span<const parse::ShapeElement> elements,
                                                      const parse::SelectStmt* select,
                                                      std::optional<std::uint64_t> marker) {
    const std::string& link = std::get<parse::PathStep::Backlink>(path.steps[0].node).name;
    const std::string current = schema::qualified_name(owner);
    // Without an intersection nothing says which type's link is meant, so there is no table to
    // read from. Failing here also makes the access to the second step below valid.
    if (path.steps.size() == 1) {
        fail(type_err(fmt::format("backlink '.< {}' requires a type intersection, e.g.: .< {}[is SomeType]", link, link)));
    }
    const auto& narrowed = std::get<parse::PathStep::TypeIntersection>(path.steps[1].node);
    const schema::TypeDescriptor& t = resolve_type(narrowed.type.qualified_name());
    // The join, the rows and the shape all use source_type, which can differ from `t`, the type
    // written in the brackets. Only the question whether the backlink is single is asked of `t`.
    const schema::TypeDescriptor& source_type = backlink_owner(t, link, current);

    ir::IrMultiLinkJoin join = [&]() -> ir::IrMultiLinkJoin {
        // A single link is tried before a multi-link. For `.<author[is Post]` with `author` kept
        // in a column, the posts wanted are those whose column holds the current object's id. With
        // a through type, or for a multi-link, the pairs are in a junction, described from the
        // side of the type that has the link: the current object is therefore on its target
        // column.
        if (const auto* l = backlink_link(source_type, link, current)) {
            if (!l->through) return ir::IrMultiLinkJoin::BacklinkFk{schema::link_column(l->name)};
            JunctionInfo info = junction_info_for(source_type, l->name, l->target, l->through);
            return ir::IrMultiLinkJoin::BacklinkJunction{std::move(info.rows), std::move(info.source_col),
                                                         std::move(info.target_col)};
        }
        if (const auto* m = backlink_multilink(source_type, link, current)) {
            JunctionInfo info = junction_info_for(source_type, m->name, m->target, m->through);
            return ir::IrMultiLinkJoin::BacklinkJunction{std::move(info.rows), std::move(info.source_col),
                                                         std::move(info.target_col)};
        }
        fail(type_err(fmt::format("type {} has no link or multi-link '{}' pointing to {}", schema::qualified_name(source_type), link,
                                  current)));
    }();

    // The shape and the clauses both refer to the rows by this alias, so it is made first and
    // moved into the source only after they are compiled.
    std::string x = fresh_alias();
    std::vector<ir::IrShapePointer> shape = compile_shape(shape_scope, elements, source_type, x, source_type.module);
    PathModifiers clauses;
    if (select != nullptr) clauses = compile_path_modifiers(shape_scope, *select, source_type, x);
    ir::IrSource source{.row_kind = ir::RowKind::objects_of(schema::qualified_name(source_type)),
                        .from = table_of(source_type),
                        .alias = std::move(x),
                        .poly = poly_fanout_for(schema::qualified_name(source_type))};
    return ir::IrMultiLinkPointer{.alias = std::string(name), .join = std::move(join),
                                  .subquery = target_select(std::move(source), std::move(shape), std::move(clauses)),
                                  .link_properties = {}, .marker_offset = marker,
                                  .single = backlink_is_single(t, link, current) || limit_is_one(select)};
}

// Turns the junction's properties into link properties. `id` is left out because it identifies the
// junction row and says nothing about the link.
std::vector<ir::IrLinkProp> Compiler::splat_link_properties(const schema::TypeDescriptor& type) {
    std::vector<ir::IrLinkProp> out;
    for (const auto& p : type.properties) {
        if (p.name != "id") out.push_back(ir::IrLinkProp{p.name});
    }
    return out;
}

}  // namespace zorva::compiler
