// A select statement: one outer `distinct` or `detached` is taken off the
// result, the statement is classified (stmt/classify_select.cpp) and its form
// compiles it. A form that can tell only by compiling may decline; the forms
// after it are then classified in the same order.
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/read/flatten_shape.hpp"
#include "core/ir/compiler/stmt/select_form.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// A form's compile, in a frame of its own: the value it gives is made there, so
// the switch over the forms holds no statement of every case at once (which,
// unoptimised, it would: each case's result takes its own slot).
template <class Compile>
[[gnu::noinline]] std::optional<ir::IrStmt> in_own_frame(Compile&& compile) {
    return std::optional<ir::IrStmt>(compile());
}

// The statements a shape over a shaped subject is rewritten to. Each is built on
// the heap by a frame of its own: the frame that compiles it is on the recursion
// path of shapes over shapes, and holds only the pointer.
[[gnu::noinline]] std::unique_ptr<parse::Stmt> shape_moved_inside(const parse::SelectStmt& select,
                                                                  const parse::Expr& inner_result,
                                                                  std::span<const parse::ShapeElement> elements,
                                                                  bool distinct) {
    return std::make_unique<parse::Stmt>(
        with_result(select, shape_over(inner_result, {elements.begin(), elements.end()}), distinct));
}

[[gnu::noinline]] std::unique_ptr<parse::Stmt> shapes_flattened(const parse::SelectStmt& select,
                                                                const parse::ShapeExpr& over,
                                                                std::span<const parse::ShapeElement> elements,
                                                                bool distinct) {
    return std::make_unique<parse::Stmt>(
        with_result(select, shape_over(over.expr, flatten_shape_subject(elements, over.elements)), distinct));
}

ir::IrStmt free_scalar_select(ir::IrExpr value, bool distinct) {
    ir::IrSelect out;
    out.rows.emplace_back(ir::IrFreeExpr(ir::IrFreeExpr::Scalar{std::move(value)}));
    out.distinct = distinct;
    return out;
}

// A shape over a cast to an object type of the schema: the object of that type
// with that id, read with the shape and the clauses of the select.
[[gnu::noinline]] ir::IrStmt schema_cast_shape_select(Compiler& c, const ShapeScope& shape_scope,
                                                      const parse::SelectStmt& select, const parse::ShapeExpr& shape,
                                                      bool distinct) {
    const auto& cast = **shape.expr->get_if<parse::Box<parse::TypeCast>>();
    const parse::TypeExpr::Named& named = *schema_cast_target(cast);
    parse::SelectStmt built = with_result(
        select, shape_over(parse::Path::absolute(schema::qualified_name(*named.module, named.name)), shape.elements),
        false);
    parse::Expr condition(parse::BinOp{parse::Path::relative("id"), parse::BinOpKind::Eq, cast.expr});
    if (select.filter) condition = parse::Expr(parse::BinOp{std::move(condition), parse::BinOpKind::And, *select.filter});
    built.filter = std::move(condition);
    return c.compile_select(shape_scope, built, built.result, distinct);
}

// A cast to a type of the schema, or to a named tuple written as a tuple type.
[[gnu::noinline]] ir::IrStmt cast_select(Compiler& c, const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                         const parse::TypeCast& cast, bool distinct) {
    const auto* named = std::get_if<parse::TypeExpr::Named>(&cast.ty.node);
    if (named == nullptr) return c.scalar_cast_free_select(shape_scope, cast, "jsonb", distinct);
    const std::string name = qualified_text(*named);
    // Quoted by the one identifier rule: a name holding a double quote must not
    // end the identifier early.
    if (const auto* e = c.resolve_enum(name)) {
        return c.scalar_cast_free_select(shape_scope, cast, sql::qn(e->module, e->name), distinct);
    }
    if (c.resolve_named_tuple(name) != nullptr) return c.scalar_cast_free_select(shape_scope, cast, "jsonb", distinct);
    if (const auto* s = c.resolve_scalar(name)) {
        return c.scalar_cast_free_select(shape_scope, cast, sql::qn(s->module, s->name), distinct);
    }
    return c.compile_schema_cast_select(shape_scope, select, cast);
}

[[gnu::noinline]] std::optional<ir::IrStmt> function_objects_select(Compiler& c, const ShapeScope& shape_scope,
                                                                    const parse::SelectStmt& select,
                                                                    const parse::Expr& result, bool distinct) {
    const auto call = Compiler::object_call_with_shape(result, {});
    auto rows = c.try_compile_fn_object_select(shape_scope, *call->call, call->elements, select, distinct);
    if (!rows) error::unreachable("a call classified as one of a function that yields objects declined");
    return ir::IrStmt(std::move(*rows));
}

[[gnu::noinline]] std::optional<ir::IrStmt> search_select(Compiler& c, const ShapeScope& shape_scope,
                                                          const parse::SelectStmt& select, const parse::Expr& result) {
    const parse::Expr* called = &result;
    std::span<const parse::ShapeElement> shape;
    if (const auto* s = result.get_if<parse::Box<parse::ShapeExpr>>()) {
        called = &*(*s)->expr;
        shape = (*s)->elements;
    }
    const auto& call = *called->get_if<parse::FunctionCall>();
    if (auto vector = c.try_compile_vector_search(shape_scope, call, shape, select)) return vector;
    return c.try_compile_fts_search(shape_scope, call, shape, select);
}

// Fields of a bound free object: none when the name binds none, or not those
// fields.
[[gnu::noinline]] std::optional<ir::IrStmt> bound_field_select(Compiler& c, const ShapeScope& shape_scope,
                                                               const parse::SelectStmt& select, const parse::Path& path,
                                                               bool distinct) {
    auto value = c.resolve_cte_path(path);
    if (!value) return std::nullopt;
    // A set (`v.n` of a binding of several tuples) is the statement's rows.
    if (yields_array(*value)) value = unnest_set(std::move(*value));
    ir::IrStmt out = free_scalar_select(std::move(*value), distinct);
    // The statement's own clauses, which the field does not answer for.
    auto& rows = *out.get_if<ir::IrSelect>();
    const ExprContext free = ExprContext::free(shape_scope);
    if (select.filter) rows.filter = c.compile_free_filter(shape_scope, *select.filter);
    rows.order_by = c.compile_order_by(select.order_by, free);
    if (select.offset) rows.offset = c.compile_expr_ctx(*select.offset, free);
    if (select.limit) rows.limit = c.compile_expr_ctx(*select.limit, free);
    return out;
}

// A standard aggregate over an array parameter: none when the aggregate is no
// standard one, or the array's walk yields no values, or clauses range over an
// array that is no walk.
[[gnu::noinline]] std::optional<ir::IrStmt> unpacked_aggregate_select(Compiler& c, const ShapeScope& shape_scope,
                                                                      const parse::SelectStmt& select,
                                                                      const parse::Expr& result, bool distinct) {
    auto value = c.aggregate_over_unpacked(shape_scope, select, result, distinct);
    if (!value) return std::nullopt;
    return free_scalar_select(std::move(*value), distinct);
}

// A field of a shape: none when it names no computed element of the shape, or
// the shape's subject is no path of a type.
[[gnu::noinline]] std::optional<ir::IrStmt> shape_field_select(Compiler& c, const ShapeScope& shape_scope,
                                                               const parse::Expr& result) {
    auto read = c.compile_shape_field_select(result, ExprContext::free(shape_scope));
    if (!read) return std::nullopt;
    return ir::IrStmt(std::move(*read));
}

}  // namespace

ir::IrStmt Compiler::compile_select_stmt(const ShapeScope& shape_scope, const parse::SelectStmt& select) {
    const parse::Expr* result = &select.result;
    bool distinct = false;
    if (const auto* unary = result->get_if<parse::Box<parse::UnaryOp>>();
        unary && (*unary)->op == parse::UnaryOpKind::Distinct) {
        distinct = true;
        result = &(*unary)->operand;
    }
    // The mark is taken by the next select anchor, this statement's own. One
    // that no anchor took (`select detached 5`) ends with the statement, so that
    // the next select compiled elsewhere does not read its rows apart.
    bool mark = false;
    ShapeScope marked;
    const ShapeScope* scope = &shape_scope;
    if (const auto* d = result->get_if<parse::Expr::Detached>()) {
        mark = true;
        marked = shape_scope.marked_detached(mark);
        scope = &marked;
        result = d->expr.get();
    }

    // `<T>e { E }` with T an object type of the schema is the shape over the
    // cast, as the parser's shape over `e` alone could never be cast to T; so is
    // `<T><uuid>e { E }`, where the shape sits under the inner cast.
    std::optional<parse::Expr> shaped_cast;
    if (const auto* cast = result->get_if<parse::Box<parse::TypeCast>>(); cast && schema_cast_target(**cast)) {
        std::vector<const parse::TypeCast*> casts{&**cast};
        while (const auto* inner = casts.back()->expr.get_if<parse::Box<parse::TypeCast>>()) casts.push_back(&**inner);
        if (const auto* shape = casts.back()->expr.get_if<parse::Box<parse::ShapeExpr>>(); shape && (*shape)->expr) {
            parse::Expr over = *(*shape)->expr;
            for (auto c = casts.rbegin(); c != casts.rend(); ++c) {
                over = parse::Expr(parse::TypeCast{.expr = std::move(over), .ty = (*c)->ty});
            }
            shaped_cast = parse::Expr(parse::ShapeExpr{.expr = std::move(over),
                                                       .elements = (*shape)->elements,
                                                       .marker_offset = (*shape)->marker_offset});
            result = &*shaped_cast;
        }
    }
    SelectForm form = classify_select(select, *result, distinct, SelectForm{});
    for (;;) {
        if (auto compiled = compile_select_form(*scope, form, select, *result, distinct)) return std::move(*compiled);
        form = classify_select(select, *result, distinct, SelectForm(std::to_underlying(form) + 1));
    }
}

// One case per form: this frame is on the recursion path of nested selects.
std::optional<ir::IrStmt> Compiler::compile_select_form(const ShapeScope& shape_scope, SelectForm form,
                                                        const parse::SelectStmt& select,
                                                        const parse::Expr& result, bool distinct) {
    const auto* shape = result.get_if<parse::Box<parse::ShapeExpr>>();
    const parse::Expr* subject = shape && (*shape)->expr ? &*(*shape)->expr : nullptr;
    // Each case compiles in a frame of its own (in_own_frame), so this one stays small.
    switch (form) {
    case SelectForm::AssertedFunctionShape:
        return in_own_frame([&] {
            return try_compile_asserted_fn_select(shape_scope, *subject->get_if<parse::FunctionCall>(),
                                                  (*shape)->elements, select,
                                                  distinct);
        });
    case SelectForm::ShapeMovedInside:
        return in_own_frame([&] {
            return compile_stmt(
                shape_scope, *shape_moved_inside(select, inner_select(*subject)->result, (*shape)->elements, distinct));
        });
    case SelectForm::ShapesFlattened:
        return in_own_frame([&] {
            const parse::ShapeExpr& over = **subject->get_if<parse::Box<parse::ShapeExpr>>();
            ir::IrStmt read = compile_stmt(shape_scope, *shapes_flattened(select, over, (*shape)->elements, distinct));
            // The inner elements the outer shape does not name are no part of it.
            if (over.expr) compile_unread_shape(*over.expr, over.elements, ExprContext::free(shape_scope));
            return read;
        });
    case SelectForm::GroupProjection:
        return in_own_frame([&] {
            return compile_group_projection(
                shape_scope, select, *subject->get_if<parse::Expr::SubQuery>()->stmt->get_if<parse::GroupStmt>(),
                (*shape)->elements);
        });
    case SelectForm::ValueSetConditional:
        return in_own_frame([&] { return compile_free_select(shape_scope, select, result, distinct); });
    case SelectForm::Alias: return in_own_frame([&] { return compile_alias_select(shape_scope, select, result,
                                                                                  distinct); });
    case SelectForm::QueryGlobal:
        return in_own_frame([&] { return try_compile_global_select(shape_scope, select, result, distinct); });
    case SelectForm::StatementField:
        return in_own_frame([&] { return try_compile_statement_field_select(shape_scope, select, result, distinct); });
    case SelectForm::FunctionObjects:
        return in_own_frame([&] { return function_objects_select(*this, shape_scope, select, result, distinct); });
    case SelectForm::Search: return in_own_frame([&] { return search_select(*this, shape_scope, select, result); });
    case SelectForm::SchemaCastShape:
        return in_own_frame([&] { return schema_cast_shape_select(*this, shape_scope, select, **shape, distinct); });
    case SelectForm::Cast:
        return in_own_frame(
            [&] { return cast_select(*this, shape_scope, select, **result.get_if<parse::Box<parse::TypeCast>>(),
                                     distinct); });
    case SelectForm::EnumMember:
        return in_own_frame([&] {
            const auto& steps = result.get_if<parse::Path>()->steps;
            return free_scalar_select(compile_enum_access(std::get<parse::PathStep::Name>(steps[0].node).name,
                                                          std::get<parse::PathStep::Name>(steps[1].node).name),
                                      distinct);
        });
    case SelectForm::BoundFieldPath:
        return in_own_frame(
            [&] { return bound_field_select(*this, shape_scope, select, *result.get_if<parse::Path>(), distinct); });
    case SelectForm::Walk:
        return in_own_frame([&] {
            return compile_path_select_with_tail(shape_scope, select, *result.get_if<parse::Path>(), {}, distinct, 0,
                                                 {});
        });
    case SelectForm::ShapedWalk:
        return in_own_frame([&] {
            return compile_path_select_with_tail(shape_scope, select, *walk_path(*subject), (*shape)->elements,
                                                 distinct, 0, {});
        });
    case SelectForm::StatementAssertion:
        return in_own_frame([&] { return compile_statement_assertion_select(shape_scope, select, result, distinct); });
    case SelectForm::UnpackedAggregate:
        return in_own_frame([&] { return unpacked_aggregate_select(*this, shape_scope, select, result, distinct); });
    case SelectForm::ObjectSetMembership:
        return in_own_frame([&] { return compile_object_set_membership_select(shape_scope, select, result,
                                                                              distinct); });
    case SelectForm::ExpressionOverPath:
        return in_own_frame([&] { return compile_expression_over_path_select(shape_scope, select, result, distinct); });
    case SelectForm::TypeTest:
        return in_own_frame([&] { return compile_type_test_select(shape_scope, select, result, distinct); });
    case SelectForm::ScalarUnion: return in_own_frame([&] { return compile_scalar_union(shape_scope, result); });
    case SelectForm::ShapeField: return in_own_frame([&] { return shape_field_select(*this, shape_scope, result); });
    case SelectForm::StatementSubject:
        return in_own_frame([&] { return compile_statement_subject_select(shape_scope, select, result, distinct); });
    case SelectForm::Loop:
        return in_own_frame([&] { return compile_stmt(shape_scope, *result.get_if<parse::Expr::SubQuery>()->stmt); });
    case SelectForm::BindingValues:
        return in_own_frame([&] { return compile_binding_values_select(shape_scope, select, result, distinct); });
    case SelectForm::FreeRows: return in_own_frame([&] { return compile_free_select(shape_scope, select, result,
                                                                                    distinct); });
    case SelectForm::ObjectRows: return in_own_frame([&] { return compile_select(shape_scope, select, result,
                                                                                 distinct); });
    }
    error::unreachable("a select form without a compile");
}

}  // namespace zorva::compiler
