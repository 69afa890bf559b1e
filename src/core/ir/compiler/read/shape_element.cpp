// One element of a shape: a name (the type tag, a property, a link, a
// multi-link, a computed pointer), a named value (`n := expr`), or a pointer of
// a subtype (`[is Admin].level`).
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/path/link_target.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/read/conditional.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {


// A missing shape and an empty one look the same to the callers. The span points into `e`, so it
// must not be taken from a temporary element.
std::span<const parse::ShapeElement> nested_of(const parse::ShapeElement& e) {
    if (!e.nested) return {};
    return *e.nested;
}

[[noreturn]] void not_a_simple_name() {
    fail(Compiler::type_err("expected a simple pointer name in shape element"));
}

}  // namespace

ir::IrShapePointer Compiler::compile_shape_element(const ShapeScope& shape_scope, const parse::ShapeElement& element,
                                                   const schema::TypeDescriptor& type, std::string_view alias,
                                                   std::string_view module) {
    const parse::Path& path = element.path;
    // One-name elements are settled here: with a value they are computed under that name, without
    // one the name is looked up on the type. What is left has to start with `[is T]`.
    if (const std::string* name = single_step_name(path)) {
        if (element.compexpr) return compile_shape_value(shape_scope, *name, *element.compexpr, element, type, alias,
                                                         module);
        return compile_shape_name(shape_scope, *name, element, type, alias, module);
    }
    const auto* is = path.steps.empty() ? nullptr
                                        : std::get_if<parse::PathStep::TypeIntersection>(&path.steps[0].node);
    // `[is Admin]` alone names no pointer to put out, and `[is Admin].level := …` would give a
    // value to something that is not a plain name; both are refused, as is a path like `a.b`.
    if (is == nullptr || element.compexpr || path.steps.size() == 1) not_a_simple_name();

    return compile_intersection_element(shape_scope, element, is->type, type, alias, module);
}

ir::IrShapePointer Compiler::compile_intersection_element(const ShapeScope& shape_scope,
                                                          const parse::ShapeElement& element,
                                                          const parse::ObjectRef& intersected,
                                                          const schema::TypeDescriptor& type, std::string_view alias,
                                                          std::string_view module) {
    const parse::Path& path = element.path;
    // Null if the path ends in something other than a name. The error for that waits until the
    // steps have been compiled, so a fault within them is reported first.
    const auto* last = std::get_if<parse::PathStep::Name>(&path.steps.back().node);
    // With a nested shape the path may lead to objects, as in `[is Admin].team { name }`, so it is
    // first tried as a pointer expression that can carry the shape. If that finds nothing, the
    // path is compiled as a value below.
    if (element.nested && !element.nested->empty() && last != nullptr) {
        const parse::Expr as_value{path};
        if (auto pointer = try_compile_pointer_expr(shape_scope, last->name, as_value, type, alias, module,
                                                    element.marker_offset,
                                                    *element.nested)) {
            return std::move(*pointer);
        }
    }
    // The first step is cut off because the intersected type is passed separately: `[is
    // Admin].level` hands over Admin and the single step `level`.
    ir::IrExpr value = compile_type_intersection_expr_steps(intersected, std::span(path.steps).subspan(1), alias);
    if (last == nullptr) fail(type_err("type intersection must end with a pointer name"));
    return ir::IrComputedPointer{.alias = last->name, .expr = std::move(value), .marker_offset = element.marker_offset};
}

// The lookup order is the precedence: the type tag, then the type's properties, links, multi-links
// and computed pointers, and last the computed elements of the declared shape. A declared element
// therefore never hides a pointer of the type.
ir::IrShapePointer Compiler::compile_shape_name(const ShapeScope& shape_scope, const std::string& name,
                                                const parse::ShapeElement& element,
                                                const schema::TypeDescriptor& type, std::string_view alias,
                                                std::string_view module) {
    // Tested ahead of the schema lookups, so the tag is answered even though the type need not
    // list it as a property.
    if (name == "__type__") {
        return ir::IrComputedPointer{.alias = name, .expr = type_name_value(type, alias),
                                     .marker_offset = element.marker_offset};
    }
    if (const auto* p = resolve_property(type, name)) {
        return ir::IrScalarPointer{.alias = name, .column = p->name, .pg_type = p->pg_type,
                                   .tuple_shape = resolve_property_tuple_shape(*p),
                                   .marker_offset = element.marker_offset, .implicit_id = false};
    }
    if (const auto* l = resolve_link(type, name)) return compile_single_link_pointer(shape_scope, name, *l, element,
                                                                                     type, alias);
    if (resolve_multilink(type, name) != nullptr) return compile_multilink_pointer(shape_scope, name, name, type,
                                                                                   element);
    if (const auto computed = resolve_computed(type, name)) {
        return compile_declared_computed(shape_scope, *computed, element, type, alias, module);
    }
    // The first element with the name decides. If it has no value of its own the search stops,
    // since it merely names a pointer the lookups above have already failed to find, and the
    // unknown-name error follows.
    for (const auto& d : shape_scope.declared_shape) {
        const std::string* n = single_step_name(d.path);
        if (n == nullptr || *n != name) continue;
        if (!d.compexpr) break;
        // A computed element of the subject's declared shape, computed on this
        // row. The shape is borrowed from the construct that declared it, which
        // changes it only once this compile is over.
        const parse::Expr& value = *d.compexpr;
        parse::ShapeElement with_nested = element;
        // The reader's shape goes before the declared one. With `pals := .friends { name }`
        // declared, `{ pals }` puts out names and `{ pals { age } }` puts out ages.
        if (!element.nested || element.nested->empty()) with_nested.nested = d.nested;
        // The declared value may mention the type by name; the anchor ties that name to the row
        // behind `alias`. It has to be in place before compile_shape_value runs and stays until
        // that returns.
        Pushed anchor(anchors, SelectAnchor{.type_name = type.name, .qualified_name = schema::qualified_name(type),
                                            .alias = std::string(alias), .declaring = std::nullopt, .detached = false});
        return compile_shape_value(shape_scope, name, value, with_nested, type, alias, module);
    }
    fail(field_err(name, schema::qualified_name(type)));
}

// Builds a correlated sub-select of the one target. The nested shape is split into what belongs to
// the link and what belongs to the target, the link's clauses become conditions on the target, and
// the correlation says how the target is tied to the row behind `alias`.
ir::IrShapePointer Compiler::compile_single_link_pointer(const ShapeScope& shape_scope, const std::string& name,
                                                         const schema::LinkDescriptor& link,
                                                         const parse::ShapeElement& element,
                                                         const schema::TypeDescriptor& type, std::string_view alias) {
    const schema::TypeDescriptor& target = resolve_type(link.target);
    // The target gets an alias of its own, without which a link from a type to itself, such as a
    // user's best friend, could not tell the two rows apart.
    std::string b = fresh_alias();
    std::vector<ir::IrLinkProp> link_props;
    std::vector<parse::ShapeElement> target_elements;
    for (const auto& e : nested_of(element)) {
        // Link properties are recognised just for a link with a junction (`link.through`), where
        // there is a row to hold them. For a plain foreign key the element stays among the
        // target's and is compiled as one of those.
        const auto* prop = link.through && e.path.steps.size() == 1
                               ? std::get_if<parse::PathStep::LinkProp>(&e.path.steps[0].node)
                               : nullptr;
        if (prop != nullptr) {
            link_props.push_back(ir::IrLinkProp{prop->name});
        } else {
            target_elements.push_back(e);
        }
    }
    // If the nested shape held nothing but link properties, target_elements is empty and the
    // target still puts out its key.
    std::vector<ir::IrShapePointer> shape = compile_shape(shape_scope, target_elements, target, b, target.module);
    // `b` is moved from here, having served the shape above; from now on the alias is read from
    // source.alias.
    ir::IrSource source = ir::build::source(schema::qualified_name(target), target.table, std::move(b));
    // Must come before `source` is moved into the sub-select: the junction join is given its
    // address. Without a junction, the link's own column on the row is matched to the target's
    // `id`.
    ir::IrSingleLinkCorrelation correlation =
        link.through ? ir::IrSingleLinkCorrelation(ir::IrSingleLinkCorrelation::Junction{
                         build_multilink_join(type, link.name, link.target, link.through, &source), "id"})
                   : ir::IrSingleLinkCorrelation(ir::IrSingleLinkCorrelation::Fk{schema::link_column(link.name), "id"});
    if (!link.through) link_target_as_read(alias, schema::link_column(link.name), source);
    // The element's own clauses narrow the one target, as they do a multi-link's.
    // Of at most one object, an order changes nothing and is not read; the page
    // keeps the target where it keeps the one row of a select of one row, which
    // takes a missing offset or limit as none and refuses a negative one, as the
    // page of a multi-link does.
    std::vector<ir::IrExpr> narrowed;
    {
        // Bound to the target and not to the row that holds the link, so in `best_friend { name }
        // filter .age > 42` the age is the friend's.
        const ExprContext ctx = ExprContext::bound(target, source.alias, shape_scope);
        if (element.filter) narrowed.push_back(any_true(compile_expr_ctx(*element.filter, ctx)));
        // The order is compiled for its errors alone, and the parameters it names
        // stay the statement's (the writer reads each one its SQL leaves out).
        for (const auto& item : element.order_by) compile_expr_ctx(item.expr, ctx);
        std::vector<ir::IrExpr> page;
        // Builds a test on a select of one constant row. With both clauses it reads `EXISTS
        // (SELECT 1 OFFSET ($1) LIMIT ($2))`, with a limit alone `EXISTS (SELECT 1 LIMIT ($1))`.
        // Offset 0 and limit 1 keep the target; offset 1 or limit 0 leave no row and drop it.
        std::string one_row = "EXISTS (SELECT 1";
        for (const auto& [clause, value] : {std::pair{" OFFSET ", &element.offset}, std::pair{" LIMIT ", &element.limit}}) {
            if (!*value) continue;
            // Pushed before the text is extended, because the placeholder number is the new size
            // of the list: the first clause present gets $1, whichever it is.
            page.push_back(compile_expr_ctx(**value, ctx));
            one_row += fmt::format("{}(${})", clause, page.size());
        }
        // Skipped when neither clause is written, so a link without a page carries no needless
        // test.
        if (!page.empty()) narrowed.push_back(ir::build::template_call(one_row + ")", std::move(page)));
    }
    ir::IrSelect subquery = link_target_select(target, std::move(source), std::move(shape));
    // Filter and page end up in one condition, so a target that fails either one is not returned.
    // `source` and `shape` were moved into the sub-select above and must not be read from here on.
    subquery.filter = and_conditions(std::move(narrowed));
    // Rows of subtypes hold links of their own declaring.
    subquery.keyed_row_present = target_row_always_present(schema, link, target) &&
                                 !poly_fanout_for(schema::qualified_name(type)) &&
                                 !poly_fanout_for(schema::qualified_name(target));
    return ir::IrSingleLinkPointer{.alias = name, .correlation = std::move(correlation),
                                   .subquery = std::move(subquery), .link_properties = std::move(link_props),
                                   .marker_offset = element.marker_offset};
}

// Tries the readings of a value from the most specific to the most general, and the first that
// fits returns. The rewrites near the top call this method again with a simpler value; the object
// readings come next, and a plain value is what remains. Moving a step changes which reading wins.
ir::IrShapePointer Compiler::compile_shape_value(const ShapeScope& shape_scope, const std::string& name,
                                                 const parse::Expr& value,
                                                 const parse::ShapeElement& element,
                                                 const schema::TypeDescriptor& type, std::string_view alias,
                                                 std::string_view module) {
    if (auto asserted = try_asserted_shape_value(shape_scope, value, element, type, alias,
                                                 module)) return std::move(*asserted);
    // `T.p` with T the shape's own type is this object's `.p`, as `T.name` reads
    // this object's name: a link there is read as the link, not as one value.
    {
        const auto* shaped = value.get_if<parse::Box<parse::ShapeExpr>>();
        // Looks beneath a shape, so `User.friends { name }` is treated like `User.friends`.
        const parse::Expr* walked = shaped != nullptr && (*shaped)->expr ? &*(*shaped)->expr : &value;
        const auto* p = walked->get_if<parse::Path>();
        // At least two steps are needed, since the first is about to be dropped and a lone `User`
        // would leave an empty path.
        const auto* root = p != nullptr && !p->partial && p->steps.size() >= 2
                               ? std::get_if<parse::PathStep::Name>(&p->steps.front().node)
                               : nullptr;
        // The type's name means this row only if nothing nearer claims it: a with-binding, a loop
        // variable or an enclosing select of that name keeps the path as it was written.
        if (root != nullptr && (root->name == type.name || root->name == schema::qualified_name(type)) &&
            !cte_object_type(root->name) && loop_object_type(root->name) == nullptr &&
            !enclosing_anchor(root->name)) {
            parse::Path own;
            // Being partial is also what ends the recursion: `User.friends` becomes `.friends`,
            // which fails the `!p->partial` test on the second pass.
            own.partial = true;
            own.steps.assign(p->steps.begin() + 1, p->steps.end());
            // A copy of the whole element, so its nested shape, filter, order and page go along
            // with the rewritten value.
            parse::ShapeElement rewritten = element;
            if (shaped != nullptr) {
                // The shape is wrapped again around the shortened path with its elements and
                // marker offset, as dropping it would lose what the query asked of the objects.
                rewritten.compexpr = parse::Expr(parse::ShapeExpr{.expr = parse::Expr(std::move(own)),
                                                                  .elements = (*shaped)->elements,
                                                                  .marker_offset = (*shaped)->marker_offset});
            } else {
                rewritten.compexpr = parse::Expr(std::move(own));
            }
            return compile_shape_value(shape_scope, name, *rewritten.compexpr, rewritten, type, alias, module);
        }
    }
    // `.link if <condition> else {}`: the link's rows filtered on the condition.
    if (auto guarded = guarded_object_branch(value)) {
        parse::ShapeElement rewritten = element;
        rewritten.compexpr = std::move(*guarded);
        // `rewritten` is a local that lives until the recursive call returns, which it must, since
        // the call borrows the new value from it.
        return compile_shape_value(shape_scope, name, *rewritten.compexpr, rewritten, type, alias, module);
    }
    // The elements a value walks from may name each other's computed values.
    {
        // Owns the elements that in_scope.declared_shape merely points at, so it is declared first
        // and has to outlive the compile below.
        std::vector<parse::ShapeElement> scope;
        ShapeScope in_scope = shape_scope;
        const auto* shape = value.get_if<parse::Box<parse::ShapeExpr>>();
        const auto subject = shape != nullptr && !(*shape)->elements.empty() && (*shape)->expr
                                 ? pointer_subject(*(*shape)->expr)
                                 : std::nullopt;
        if (subject && std::ranges::any_of(subject->elements, [](const auto& e) { return e.compexpr.has_value(); })) {
            // The enclosing declarations are kept and the subject's are added after them. As
            // compile_shape_name takes the first match, an enclosing element goes before one of
            // the same name in the subject.
            scope.assign(shape_scope.declared_shape.begin(), shape_scope.declared_shape.end());
            for (const auto& e : subject->elements) {
                if (e.compexpr) scope.push_back(e);
            }
            in_scope.declared_shape = scope;
        }
        // A value that walks to a pointer is settled here and keeps the nested shape. An empty
        // answer means it is no such walk, and the readings below get their turn.
        if (auto pointer = try_compile_pointer_expr(in_scope, name, value, type, alias, module,
                                                    element.marker_offset,
                                                    nested_of(element))) {
            return std::move(*pointer);
        }
    }
    if (const auto call = object_call_with_shape(value, nested_of(element))) {
        // An empty source is no error: the call then goes on to the readings below and may be
        // compiled as a plain value.
        if (auto source = compile_fn_object_source(shape_scope, *call->call, call->elements)) {
            return ir::IrComputedPointer{
                .alias = name,
                .expr = ir::build::array_from(ir::IrArraySource::ObjectFunction{std::move(*source)}),
                .marker_offset = element.marker_offset};
        }
    }
    // `.best_friend if .active else .friends`: the chosen branch's objects.
    if (const auto* ie = value.get_if<parse::Box<parse::IfElse>>()) {
        ExprContext in_value = ExprContext::bound(type, alias, shape_scope);
        // If the branches cannot be read as objects, the same conditional is compiled as an
        // ordinary value further down.
        if (auto objects = try_conditional_objects(**ie, nested_of(element), in_value)) {
            return ir::IrComputedPointer{.alias = name, .expr = std::move(*objects),
                                         .marker_offset = element.marker_offset};
        }
    }
    // Everything past this point is a plain value. A type test is returned straight from its own
    // compile, while any other expression goes through the key listing, the tuple check and the
    // final wrapping in turn.
    ir::IrExpr x = [&] {
        if (const auto* is = value.get_if<parse::Expr::TypeIs>()) {
            return compile_type_is_set(*is->expr, is->ty, ExprContext::bound(type, alias, shape_scope));
        }
        ExprContext in_value = ExprContext::bound(type, alias, shape_scope);
        // Set on this context alone; the contexts of the type test and of the conditional above do
        // not carry it.
        in_value.in_shape_expr = true;
        ir::IrExpr compiled = keys_listed_if_many(value, compile_expr_ctx(value, in_value));
        // One tuple per value of an element that is a set is a set of tuples,
        // which a field does not hold yet: never the set inside one tuple.
        if (tuple_holds_set(compiled)) {
            // Refused instead of compiled, because the alternative would put the whole set inside
            // a single tuple and change the number of tuples the query asked for.
            fail(type_err(fmt::format("the tuple of '{}' has an element that is a set of values, which a shape's "
                                      "field does not take; select the tuples in a `for` loop",
                                      name)));
        }
        return present_when_complete(std::move(compiled));
    }();
    // A value that came down to a bare column of this row, like `spot := .place`, can be put out
    // as a property if its type is a tuple, which keeps the tuple's shape. The alias must match,
    // as `type` describes this row and a column of another row may share the name.
    if (const auto* col = x.get_if<ir::IrExpr::ColumnRef>(); col != nullptr && col->alias == alias) {
        const auto* p = resolve_property(type, col->column);
        if (p != nullptr) {
            // A property without a tuple shape is not returned here and becomes a computed pointer
            // at the end, still under the element's name.
            if (auto tuple_shape = resolve_property_tuple_shape(*p)) {
                return ir::IrScalarPointer{.alias = name, .column = col->column, .pg_type = col->pg_type,
                                           .tuple_shape = std::move(tuple_shape),
                                           .marker_offset = element.marker_offset, .implicit_id = false};
            }
        }
    }
    // An array built from a raw select is taken apart into a scalar set pointer, which holds the
    // source and the expression directly. Its parts are moved out of `x`, which is fine because
    // the method returns at once.
    if (auto* array = x.get_if<ir::IrExpr::ArrayFromSelect>()) {
        if (auto* raw = array->source->get_if<ir::IrArraySource::RawExpr>()) {
            return ir::IrScalarSetPointer{.alias = name, .source = std::move(raw->source),
                                          .poly_implementors = std::move(raw->poly_implementors),
                                          .poly_columns = std::move(raw->poly_columns), .bool_expr = std::move(raw->expr)};
        }
    }
    // Reached with `x` still whole, since the branches above that move from it also return.
    return ir::IrComputedPointer{.alias = name, .expr = std::move(x), .marker_offset = element.marker_offset};
}

}  // namespace zorva::compiler
