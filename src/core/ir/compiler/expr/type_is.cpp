// `x is T`: whether an object is of type T, implements it or derives from it.
// The schema alone decides it unless the rows read are of several concrete
// types; then the `__type__` column each such row carries is compared with the
// concrete types that qualify.
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {


[[noreturn]] void refuse_structural_type() { fail(Compiler::type_err("cannot use IS with a tuple or array type")); }

// Both general routes take their target through here, so a tuple or array type is refused in the
// same words whichever route is used.
const parse::TypeExpr::Named& named_target(const parse::TypeExpr& type) {
    const auto* named = std::get_if<parse::TypeExpr::Named>(&type.node);
    if (!named) refuse_structural_type();
    return *named;
}

// Looks at the last step alone. compile_type_is_inner does not follow such a path as a walk to
// objects.
bool ends_with_type_column(const parse::Path& path) {
    if (path.steps.empty()) return false;
    const auto* last = std::get_if<parse::PathStep::Name>(&path.steps.back().node);
    return last && last->name == "__type__";
}

// `value = 'N1' OR value = 'N2' ...`, from the left; false for no names.
ir::IrExpr type_column_matches(const ir::IrExpr& value, const std::vector<std::string>& names) {
    if (names.empty()) return ir::build::boolean(false);
    // The value is copied into each comparison: names A, B and C give ((v = 'A' OR v = 'B') OR v =
    // 'C').
    ir::IrExpr out = ir::build::eq(value, ir::build::str(names.front()));
    for (std::size_t i = 1; i < names.size(); ++i) {
        out = ir::build::bin(std::move(out), ir::BinOpKind::Or, ir::build::eq(value, ir::build::str(names[i])));
    }
    return out;
}

}  // namespace

// The names alone of the types find_poly_implementors gives; both the schema's answer and the
// column comparison are worked out from these lists.
std::vector<std::string> Compiler::concrete_implementors(std::string_view qualified_name) const {
    std::vector<std::string> out;
    for (auto& implementor : find_poly_implementors(qualified_name)) out.push_back(std::move(implementor.type_name));
    return out;
}

// Tries the semi-join for a link first, then the test bound to a subject, then the test of a path
// in a free select. The last two always answer or fail, so the narrower first route has to come
// before them.
ir::IrExpr Compiler::compile_type_is(const parse::Expr::TypeIs& type_is, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    if (auto held = try_link_type_is(type_is, ctx)) return std::move(*held);
    if (!ctx.is_free()) return compile_type_is_inner(shape_scope, *type_is.expr, type_is.ty, *ctx.subject_type,
                                                     ctx.alias, false);
    // A free select has no subject to fall back on, so only a path gives something to test.
    const auto* path = type_is.expr->get_if<parse::Path>();
    if (!path) fail(type_err("'is' type check is not valid in free SELECT context"));
    return compile_path_type_is(*path, type_is.ty, ctx);
}

// A filter drops the row whose link names no object as it drops the row whose
// object is of another type: the test is whether one of T's tables holds the
// row the link's column names, which PostgreSQL runs as one semi-join, where
// the type column of the object read through every table was read per row.
std::optional<ir::IrExpr> Compiler::try_link_type_is(const parse::Expr::TypeIs& type_is, const ExprContext& ctx) {
    // Each early return hands the test back to the general route. The set of filter tests is keyed
    // by the address of the syntax node, so a copy of the node would not be found in it.
    if (ctx.is_free() || !filter_type_tests.contains(&type_is) || reading_writes()) return std::nullopt;
    const auto* path = type_is.expr->get_if<parse::Path>();
    const auto* step = path && path->partial && path->steps.size() == 1
                           ? std::get_if<parse::PathStep::Name>(&path->steps.front().node)
                           : nullptr;
    // Only a single relative step that names a link is taken: a name the shape redefines, or one
    // that is a property, means something else.
    if (!step || shadowed_by_shape(*ctx.shape, *path) || resolve_property(*ctx.subject_type, step->name)) {
        return std::nullopt;
    }
    const schema::LinkDescriptor* link = resolve_link(*ctx.subject_type, step->name);
    // The key below is read from a column of the subject's own row, so a link with a `through` is
    // left to the general route.
    if (!link || link->through) return std::nullopt;
    const schema::TypeDescriptor& target = resolve_type(link->target);
    // A concrete target without subtypes has a single type of object, so there is no choice of
    // tables to make.
    if (!target.abstract_ && !has_subtypes(target)) return std::nullopt;
    const auto* named = std::get_if<parse::TypeExpr::Named>(&type_is.ty.node);
    // A structural type is not refused here; the general route raises that error.
    if (!named) return std::nullopt;
    const schema::TypeDescriptor& tested =
        resolve_type(schema::qualified_name(named->module.value_or(ctx.subject_type->module), named->name));
    const std::vector<std::string> qualifying = concrete_implementors(schema::qualified_name(tested));
    const ir::IrExpr key = ir::build::uuid_col(std::string(ctx.alias), schema::link_column(link->name));
    std::optional<ir::IrExpr> out;
    for (const auto& implementor : find_poly_implementors(schema::qualified_name(target))) {
        // Only types that the link can reach and that also qualify are searched. If the target
        // covers A, B and C and the tested type covers B, C and D, the result is one EXISTS over B
        // or another over C.
        if (std::ranges::find(qualifying, implementor.type_name) == qualifying.end()) continue;
        const schema::TypeDescriptor& holder = resolve_type(implementor.type_name);
        std::string a = fresh_alias();
        // A null key equals no id, so EXISTS gives false for an empty link, not null.
        ir::IrExpr held = ir::build::unary(
            ir::UnaryOpKind::Exists,
            ir::build::subquery(ir::IrSelect::schema_bound(
                ir::build::source(implementor.type_name, holder.table, a), {},
                ir::build::eq(ir::build::uuid_col(a, "id"), key))));
        out = out ? ir::build::bin(std::move(*out), ir::BinOpKind::Or, std::move(held)) : std::move(held);
    }
    // When no type the link reaches qualifies, no row can pass.
    return out ? std::move(*out) : ir::build::boolean(false);
}

// The form used where several truth values are wanted: an operand that names another type gives an
// array with one value per object of it, where compile_type_is asks for a single value. The link
// semi-join is not tried.
ir::IrExpr Compiler::compile_type_is_set(const parse::Expr& operand, const parse::TypeExpr& type,
                                         const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    if (!ctx.is_free()) return compile_type_is_inner(shape_scope, operand, type, *ctx.subject_type, ctx.alias, true);
    const auto* path = operand.get_if<parse::Path>();
    if (!path) fail(type_err("'is' type check is not valid in free SELECT context"));
    return compile_path_type_is(*path, type, ctx);
}

ir::IrExpr Compiler::compile_type_is_inner(const ShapeScope& shape_scope, const parse::Expr& operand,
                                           const parse::TypeExpr& type,
                                           const schema::TypeDescriptor& subject, std::string_view alias,
                                           bool as_set) {
    const std::string s = schema::qualified_name(subject);
    // Which object the operand stands for: the subject itself, every object of
    // another type, or the objects (or values) a path reaches.
    const schema::TypeDescriptor* other = nullptr;
    if (const auto* path = operand.get_if<parse::Path>(); path && !ends_with_type_column(*path)) {
        const auto* first = path->steps.empty() ? nullptr : std::get_if<parse::PathStep::Name>(&path->steps[0].node);
        // A relative path or one of several steps reaches objects away from the row, so its own
        // end is tested.
        if (path->partial || path->steps.size() >= 2) {
            return compile_path_type_is(*path, type, ExprContext::bound(subject, alias, shape_scope));
        }
        // A lone name stands for the subject when it is the short or qualified name of its type,
        // or a name the innermost anchor answers to; an empty path does too.
        const bool the_subject =
            !first || first->name == subject.name || first->name == s ||
            (!anchors.empty() && anchors.back().qualified_name == s && anchors.back().answers_to(first->name));
        if (!the_subject) {
            // A type of that name is looked for before any other binding, so the type wins where
            // both exist. A failed lookup only moves on to the next reading.
            other = unless_failed([&] { return &resolve_type(first->name); }).value_or(nullptr);
            if (!other && resolve_name_ref(first->name)) {
                return compile_path_type_is(*path, type, ExprContext::bound(subject, alias, shape_scope));
            }
        }
    }

    const auto& named = named_target(type);
    const std::string t = schema::qualified_name(named.module.value_or(subject.module), named.name);
    // Called for its failure alone: an unknown type is refused even where the answer would not
    // need its descriptor.
    static_cast<void>(resolve_type(t));
    if (!other) return type_check_bool_expr(s, t, subject, alias);

    const std::string row = fresh_alias();
    const schema::TypeDescriptor& o = resolve_type(schema::qualified_name(*other));
    ir::IrExpr condition = type_check_bool_expr(schema::qualified_name(o), t, o, row);
    // An answer the schema decides is the same for every object, so a single value needs no rows
    // read. A set still needs one value per object and goes on.
    if (!as_set && condition.is<ir::IrLiteral>()) return condition;
    const bool polymorphic = o.abstract_ || has_subtypes(o);
    // An abstract type or one with subtypes is read through its implementors, the only case in
    // which the condition reads `__type__`.
    ir::IrArraySource::RawExpr raw{
        .source = ir::build::source(schema::qualified_name(o), o.table, row),
        .poly_implementors = polymorphic ? find_poly_implementors(schema::qualified_name(o)) : std::vector<ir::IrPolyImplementor>{},
        .poly_columns = polymorphic ? poly_dml_columns(o) : std::vector<std::string>{},
        .expr = std::move(condition)};
    ir::IrExpr array = ir::build::array_from(ir::IrArraySource(std::move(raw)));
    if (as_set) return array;
    // How many objects there are is known only when the query runs, so the array goes to a server
    // function together with the message for more than one.
    ir::IrFunctionCall single;
    single.name = "assert_single";
    single.schema = "_zorva";
    single.args.push_back(std::move(array));
    single.args.push_back(ir::build::str(fmt::format(
        "'{0} is {1}' is asked once for every {0} object, so it is not the single value a filter or an 'if' "
        "condition needs — narrow it to one object, or name the type being selected",
        schema::qualified_name(o), t)));
    return ir::IrExpr(std::move(single));
}

// Settles the test from the schema where it can and reads the type column only when the rows may
// differ. The order matters: the cheap tests on the type itself come before the lists of concrete
// types are compared.
ir::IrExpr Compiler::type_check_bool_expr(std::string_view name, std::string_view target,
                                          const schema::TypeDescriptor& type, std::string_view alias) const {
    if (name == target || is_or_implements(type, target)) return ir::build::boolean(true);
    // Rows of a concrete type without subtypes have exactly that type, which was just found not to
    // qualify.
    if (!type.abstract_ && !has_subtypes(type)) return ir::build::boolean(false);
    const std::vector<std::string> read = concrete_implementors(name);
    std::vector<std::string> matching;
    for (auto& candidate : concrete_implementors(target)) {
        // Types outside those being read are left out, as no row here can have them. Reading A, B
        // and C against a target of B, C and D leaves B and C, and the result is `__type__` = 'B'
        // OR `__type__` = 'C'.
        if (std::ranges::find(read, candidate) != read.end()) matching.push_back(std::move(candidate));
    }
    if (matching.empty()) return ir::build::boolean(false);
    // All types read may qualify although the type itself does not implement the target: reading A
    // and B against a target of A, B and C is true for each row.
    if (matching.size() == read.size()) return ir::build::boolean(true);
    return type_column_matches(ir::build::col(std::string(alias), "__type__", "text"), matching);
}

// Tests what a path reaches by adding a `__type__` step to a copy of it, compiling that as an
// ordinary path and comparing the value it gives with the qualifying names.
ir::IrExpr Compiler::compile_path_type_is(const parse::Path& path, const parse::TypeExpr& type,
                                          const ExprContext& ctx) {
    const auto& named = named_target(type);
    // An unqualified name takes the subject's module; a free select has no subject, so there the
    // name goes to resolve_type as written.
    std::string name = named.module ? schema::qualified_name(*named.module, named.name)
                       : ctx.is_free()  ? named.name
                                        : schema::qualified_name(ctx.subject_type->module, named.name);
    const std::vector<std::string> names = concrete_implementors(schema::qualified_name(resolve_type(name)));

    parse::Path type_column = path;
    const parse::Path last = parse::Path::absolute("__type__");
    type_column.steps.insert(type_column.steps.end(), last.steps.begin(), last.steps.end());
    ir::IrExpr value = compile_expr_ctx(parse::Expr(std::move(type_column)), ctx);

    // A path that reaches several objects compiles to an array. The comparison goes inside the
    // walk, giving one truth value per object, since the array as a whole cannot be compared with
    // a name.
    if (auto* array = value.get_if<ir::IrExpr::ArrayFromSelect>()) {
        if (auto* walk = array->source->get_if<ir::IrArraySource::PathSelect>()) {
            auto* scalar = walk->path->result.get_if<ir::IrPathResult::Scalar>();
            if (!scalar) fail(type_err("'__type__' is read as a value"));
            // `scalar` points into `value`, so this assignment changes the expression that is
            // returned next.
            scalar->value = type_column_matches(scalar->value, names);
            return value;
        }
    }
    return type_column_matches(value, names);
}

}  // namespace zorva::compiler
