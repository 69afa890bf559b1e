// Shapes: the output columns of one row source, in output order, with the key
// property in front unless the shape names it; and the split of a select
// subject into its type, its shape and what it reads.
#include <algorithm>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/nesting.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// The output name of a pointer, looking through assertions to what they wrap.
const std::string& output_name(const ir::IrShapePointer& p) {
    // Assertions can wrap one another, so the loop walks down to the innermost pointer. The name
    // returned is a reference into `p` and lives no longer than it.
    const ir::IrShapePointer* inner = &p;
    while (const auto* asserted = inner->get_if<ir::Box<ir::IrAssertedPointer>>()) inner = &(*asserted)->inner;
    if (const auto* s = inner->get_if<ir::IrScalarPointer>()) return s->alias;
    if (const auto* s = inner->get_if<ir::IrSingleLinkPointer>()) return s->alias;
    if (const auto* s = inner->get_if<ir::IrMultiLinkPointer>()) return s->alias;
    if (const auto* s = inner->get_if<ir::IrComputedPointer>()) return s->alias;
    // The last kind is dereferenced without a test, so a new kind of pointer needs its own line
    // above this one.
    return inner->get_if<ir::IrScalarSetPointer>()->alias;
}

// `implicit` marks a key the shape did not ask for; compile_shape sets it for the one it puts in
// front, and pk_returning leaves it off.
ir::IrShapePointer key_pointer(const schema::PropertyDescriptor& p, bool implicit) {
    return ir::IrScalarPointer{.alias = p.name, .column = p.name, .pg_type = p.pg_type, .tuple_shape = std::nullopt,
                               .marker_offset = std::nullopt, .implicit_id = implicit};
}

}  // namespace

std::vector<ir::IrShapePointer> Compiler::pk_returning(const std::vector<schema::PropertyDescriptor>& properties) {
    std::vector<ir::IrShapePointer> out;
    for (const auto& p : properties) {
        // A key of several properties gives one column for each, in the order of the descriptor; a
        // type without a key gives an empty list.
        if (p.is_pk) out.push_back(key_pointer(p, false));
    }
    return out;
}

std::vector<ir::IrShapePointer> Compiler::compile_shape(const ShapeScope& shape_scope,
                                                        std::span<const parse::ShapeElement> elements,
                                                        const schema::TypeDescriptor& type, std::string_view alias,
                                                        std::string_view module) {
    // Decided before anything else, so an empty shape yields the key columns whatever
    // shape_scope.implicit_id says, and they are not marked implicit.
    if (elements.empty()) return pk_returning(type.properties);
    // Nested shapes recurse through links without passing an expression or a
    // statement: they count towards the same bound.
    NestingGuard level(nesting_depth);
    std::vector<ir::IrShapePointer> out;
    // The extra place is for the key that may go in front. A splat can add more than one pointer,
    // so this is a hint and not a bound.
    out.reserve(elements.size() + 1);
    for (const auto& e : elements) {
        if (!e.splat) {
            out.push_back(compile_shape_element(shape_scope, e, type, alias, module));
        } else if (e.path.steps.empty() ||
                   !std::holds_alternative<parse::PathStep::TypeIntersection>(e.path.steps[0].node)) {
            for (auto& p : compile_splat(shape_scope, *e.splat, type, alias, module)) out.push_back(std::move(p));
        } else {
            for (auto& p : compile_intersection_splat(shape_scope, e, type, alias)) out.push_back(std::move(p));
        }
    }
    // Has to wait until the elements are compiled, because it compares output names, splats
    // included. With key `id`, a shape `{ id := .name }` already puts out an `id`, so no second
    // one is added; `{ name }` becomes `id`, `name`.
    if (shape_scope.implicit_id) {
        const auto key = std::ranges::find_if(type.properties, &schema::PropertyDescriptor::is_pk);
        if (key != type.properties.end() &&
            std::ranges::none_of(out, [&](const ir::IrShapePointer& p) { return output_name(p) == key->name; })) {
            // Inserted at the front, as the order of the pointers is the order of the output
            // columns.
            out.insert(out.begin(), key_pointer(*key, true));
        }
    }
    return out;
}

std::vector<ir::IrShapePointer> Compiler::compile_shape_anchored(const ShapeScope& shape_scope,
                                                                 std::span<const parse::ShapeElement> elements,
                                                                 const schema::TypeDescriptor& type,
                                                                 std::string_view alias, std::string_view module) {
    // compile_shape pushes no anchor of its own. This variant does so for the length of the call,
    // so that the type's name inside the shape can be read as the row behind `alias`.
    Pushed anchor(anchors, SelectAnchor{.type_name = type.name, .qualified_name = schema::qualified_name(type),
                                        .alias = std::string(alias), .declaring = std::nullopt, .detached = false});
    return compile_shape(shape_scope, elements, type, alias, module);
}

ir::IrSelect Compiler::link_target_select(const schema::TypeDescriptor& target, ir::IrSource source,
                                          std::vector<ir::IrShapePointer> shape) const {
    // Objects a statement made are read from its CTE alone.
    if (source.table() != nullptr) source.poly = poly_fanout_for(schema::qualified_name(target));
    // The filter is left empty here; compile_single_link_pointer fills it in on the returned
    // select.
    return ir::IrSelect::schema_bound(std::move(source), std::move(shape), std::nullopt);
}

// Splits a subject without compiling it. A type name is set on each path that returns; `binding`
// is set for a with-binding, `dml` for a sub-query and `elements` for a shape, and compile_select
// branches on which of them are there.
SubjectParts Compiler::extract_type_and_shape(const parse::Expr& subject) {
    // A one-name path: a loop variable, a with-binding of objects, or a type.
    auto named = [&](const parse::Expr& e) -> std::optional<SubjectParts> {
        const auto* path = e.get_if<parse::Path>();
        if (path == nullptr || path->partial || path->steps.size() != 1) return std::nullopt;
        const auto* n = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
        if (n == nullptr) return std::nullopt;
        SubjectParts parts;
        // The order is the scoping rule: a loop variable hides a binding of the same name, and
        // either hides a type.
        if (const std::string* type = loop_object_type(n->name)) {
            parts.type_name = *type;
        } else if (auto object_type = cte_object_type(n->name)) {
            parts.type_name = std::move(*object_type);
            parts.binding = n->name;
        } else {
            parts.type_name = expr_as_type_name(e);
        }
        return parts;
    };
    auto of_expression = [&](const parse::Expr& e) -> SubjectParts {
        if (auto parts = named(e)) return std::move(*parts);
        SubjectParts parts;
        if (const auto* sub = e.get_if<parse::Expr::SubQuery>()) {
            parts.type_name = dml_subject_type(*sub->stmt);
            // Borrowed from the subject's tree, so the parts are usable only while that tree is
            // alive.
            parts.dml = sub->stmt.get();
        } else {
            parts.type_name = expr_as_type_name(e);
        }
        return parts;
    };

    const auto* shape = subject.get_if<parse::Box<parse::ShapeExpr>>();
    // Without a shape `elements` stays empty, which compile_shape answers with the key columns
    // alone.
    if (shape == nullptr) return of_expression(subject);
    if (!(*shape)->expr) fail(type_err("shape without subject expression"));
    SubjectParts parts = of_expression(*(*shape)->expr);
    parts.elements = (*shape)->elements;
    return parts;
}

}  // namespace zorva::compiler
