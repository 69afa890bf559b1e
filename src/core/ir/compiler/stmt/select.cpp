// A select statement: one outer `distinct` or `detached` is taken off the
// result, a shape over a shaped subject is flattened, then the alternatives are
// tried in their fixed order and the first that applies compiles the statement.
// Alternatives whose constructs come later decline for now, so that the order
// of attempts stays the same when they arrive.
#include <memory>
#include <span>

#include "common/sql_quote.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/read/flatten_shape.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

bool has_modifiers(const parse::SelectStmt& s) {
    return s.filter || !s.order_by.empty() || s.offset || s.limit;
}

const parse::SelectStmt* inner_select(const parse::Expr& e) {
    const auto* sub = e.get_if<parse::Expr::SubQuery>();
    return sub ? sub->stmt->get_if<parse::SelectStmt>() : nullptr;
}

// An absolute path of at least two steps.
const parse::Path* walk_path(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    return path != nullptr && !path->partial && path->steps.size() >= 2 ? path : nullptr;
}

// `assert_exists(f(…))` or `assert_distinct(f(…))`: one call as the only
// argument written by position.
bool asserts_over_call(const parse::FunctionCall& call) {
    return is_std_call(call) && (call.name == "assert_exists" || call.name == "assert_distinct") &&
           call.args.size() == 1 && call.args.front().is<parse::FunctionCall>();
}

// A cast to a type written with a module of the schema, not of the standard
// library: the object of that type with that id.
const parse::TypeExpr::Named* schema_cast_target(const parse::TypeCast& cast) {
    const auto* named = std::get_if<parse::TypeExpr::Named>(&cast.ty.node);
    return named != nullptr && named->module && !is_stdlib_namespace(*named->module) ? named : nullptr;
}

// The same select over another result expression, keeping every clause.
parse::SelectStmt with_result(const parse::SelectStmt& select, parse::Expr result, bool distinct) {
    parse::SelectStmt out;
    out.result = distinct ? parse::Expr(parse::UnaryOp{parse::UnaryOpKind::Distinct, std::move(result)})
                          : std::move(result);
    out.filter = select.filter;
    out.order_by = select.order_by;
    out.offset = select.offset;
    out.limit = select.limit;
    out.lock = select.lock;
    return out;
}

parse::Expr shape_over(std::optional<parse::Expr> subject, std::vector<parse::ShapeElement> elements) {
    return parse::Expr(
        parse::ShapeExpr{.expr = std::move(subject), .elements = std::move(elements), .marker_offset = std::nullopt});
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

}  // namespace

ir::IrStmt Compiler::compile_select_stmt(const parse::SelectStmt& select) {
    const parse::Expr* result = &select.result;
    bool distinct = false;
    if (const auto* unary = result->get_if<parse::Box<parse::UnaryOp>>();
        unary && (*unary)->op == parse::UnaryOpKind::Distinct) {
        distinct = true;
        result = &(*unary)->operand;
    }
    if (const auto* d = result->get_if<parse::Expr::Detached>()) {
        detached = true;  // taken by the next select anchor
        result = d->expr.get();
    }

    if (auto rewritten = try_rewrite_shape_subject(select, *result, distinct)) return std::move(*rewritten);
    // `A ?? B` or `A if C else B` over sets of values: the values of one of them.
    if (is_value_set_conditional(*result)) return compile_free_select(select, *result, distinct);
    if (auto compiled = try_compile_select_alternative(select, *result, distinct)) return std::move(*compiled);

    check_union_type_compat(*result);
    // `A ?? B` over sets of objects is read as a select of their union.
    const auto* coalesce = result->get_if<parse::Box<parse::BinOp>>();
    const bool objects_coalesced = coalesce != nullptr && (*coalesce)->op == parse::BinOpKind::Coalesce &&
                                   is_object_branch((*coalesce)->left) && is_object_branch((*coalesce)->right);
    if (is_free_result(*result) && !objects_coalesced) return compile_free_select(select, *result, distinct);
    return compile_select(select, *result, distinct);
}

std::optional<ir::IrStmt> Compiler::try_rewrite_shape_subject(const parse::SelectStmt& select,
                                                              const parse::Expr& result, bool distinct) {
    if (const auto* shape = result.get_if<parse::Box<parse::ShapeExpr>>(); shape && (*shape)->expr) {
        const parse::Expr& subject = *(*shape)->expr;
        const auto& elements = (*shape)->elements;
        if (const auto* assertion = subject.get_if<parse::FunctionCall>();
            assertion && asserts_over_call(*assertion)) {
            // Its own frame: this one is on the recursion path of shapes over shapes.
            auto compiled = try_compile_asserted_fn_select(*assertion, elements, select, distinct);
            if (compiled) return compiled;
        }
        if (const auto* inner = inner_select(subject); inner && !has_modifiers(*inner) && !inner->lock &&
                                                       (inner->result.is<parse::Box<parse::ShapeExpr>>() ||
                                                        inner->result.is<parse::Box<parse::IfElse>>() ||
                                                        inner->result.is<parse::Expr::Union>())) {
            return compile_stmt(*shape_moved_inside(select, inner->result, elements, distinct));
        }
        if (const auto* over = subject.get_if<parse::Box<parse::ShapeExpr>>()) {
            return compile_stmt(*shapes_flattened(select, **over, elements, distinct));
        }
        if (const auto* sub = subject.get_if<parse::Expr::SubQuery>()) {
            if (const auto* group = sub->stmt->get_if<parse::GroupStmt>()) {
                return compile_group_projection(select, *group, elements);
            }
        }
    }
    return std::nullopt;
}

std::optional<ir::IrStmt> Compiler::try_compile_select_alternative(const parse::SelectStmt& select,
                                                                   const parse::Expr& result, bool distinct) {
    const auto* shape = result.get_if<parse::Box<parse::ShapeExpr>>();
    const parse::Expr* subject = shape && (*shape)->expr ? &*(*shape)->expr : nullptr;
    // One slot for every alternative still to come: this frame is on the
    // recursion path of nested selects.
    std::optional<ir::IrStmt> pending;

    // Names of aliases and globals, fields of parenthesised statements,
    // functions that yield objects, searches.
    if ((pending = try_select_of_alias(select, result, distinct))) return pending;
    if ((pending = try_select_of_global(select, result, distinct))) return pending;
    if ((pending = try_select_of_statement_field(select, result, distinct))) return pending;
    if ((pending = try_select_of_function(select, result, distinct))) return pending;
    if ((pending = try_select_of_search(select, result, distinct))) return pending;

    // Casts: to an object type of the schema, with or without a shape; to an
    // enum, a named tuple or a scalar of the schema.
    if (const auto* cast = subject ? subject->get_if<parse::Box<parse::TypeCast>>() : nullptr) {
        if (const auto* named = schema_cast_target(**cast)) {
            parse::SelectStmt built = with_result(
                select, shape_over(parse::Path::absolute(schema::qualified_name(*named->module, named->name)), (*shape)->elements),
                false);
            parse::Expr condition(parse::BinOp{parse::Path::relative("id"), parse::BinOpKind::Eq, (*cast)->expr});
            if (select.filter) condition = parse::Expr(parse::BinOp{std::move(condition), parse::BinOpKind::And,
                                                                    *select.filter});
            built.filter = std::move(condition);
            return compile_select(built, built.result, distinct);
        }
    }
    if (const auto* cast = result.get_if<parse::Box<parse::TypeCast>>()) {
        if (auto compiled = try_compile_cast_select(select, **cast, distinct)) return compiled;
    }

    // Paths: an enum member, fields of a bound free object, a walk of two or
    // more steps with or without a shape.
    if (const auto* path = result.get_if<parse::Path>()) {
        const auto* first = path->steps.empty() ? nullptr : std::get_if<parse::PathStep::Name>(&path->steps[0].node);
        const auto* member = path->steps.size() == 2 ? std::get_if<parse::PathStep::Name>(&path->steps[1].node)
                                                     : nullptr;
        if (!path->partial && first != nullptr && member != nullptr && resolve_enum(first->name) != nullptr) {
            return free_scalar_select(compile_enum_access(first->name, member->name), distinct);
        }
        if (auto value = resolve_cte_path(*path)) return free_scalar_select(std::move(*value), distinct);
        if (walk_path(result) != nullptr) {
            return compile_path_select_with_tail(select, *path, {}, distinct, 0, {});
        }
    }
    if (const parse::Path* path = subject ? walk_path(*subject) : nullptr) {
        return compile_path_select_with_tail(select, *path, (*shape)->elements, distinct, 0, {});
    }

    // Assertions over statements, aggregates over array parameters, `in` over
    // a set of objects, expressions over a path, type tests of a type's rows.
    if ((pending = try_select_of_statement_assertion(select, result, distinct))) return pending;
    if ((pending = try_select_of_unpacked_aggregate(select, result, distinct))) return pending;
    if ((pending = try_select_of_object_set_membership(select, result, distinct))) return pending;
    if ((pending = try_select_of_expression_over_path(select, result, distinct))) return pending;
    if ((pending = try_select_of_type_test(select, result, distinct))) return pending;

    if (const auto* u = result.get_if<parse::Expr::Union>();
        u && !distinct && !has_modifiers(select) &&
        (is_scalar_walk(*u->left) || is_scalar_walk(*u->right) || is_value_subselect(*u->left) ||
         is_value_subselect(*u->right))) {
        return compile_scalar_union(result);
    }

    // Fields of shapes, shapes over data-modifying statements and over selects
    // whose subject type has no name.
    if (!distinct && !has_modifiers(select)) {
        if ((pending = try_select_of_shape_field(select, result, distinct))) return pending;
    }
    if ((pending = try_select_over_statement_subject(select, result, distinct))) return pending;

    if (const auto* sub = result.get_if<parse::Expr::SubQuery>();
        sub && sub->stmt->is<parse::ForStmt>() && !distinct && !has_modifiers(select)) {
        return compile_stmt(*sub->stmt);
    }
    return std::nullopt;
}

std::optional<ir::IrStmt> Compiler::try_compile_cast_select(const parse::SelectStmt& select,
                                                            const parse::TypeCast& cast, bool distinct) {
    if (std::holds_alternative<parse::TypeExpr::Tuple>(cast.ty.node)) return scalar_cast_free_select(cast, "jsonb", distinct);
    const auto* named = std::get_if<parse::TypeExpr::Named>(&cast.ty.node);
    if (named == nullptr) return std::nullopt;  // an array type: an expression like any other
    const std::string name = qualified_text(*named);
    // Quoted by the one identifier rule: a name holding a double quote must not
    // end the identifier early.
    if (const auto* e = resolve_enum(name)) return scalar_cast_free_select(cast, sql::qn(e->module, e->name), distinct);
    if (resolve_named_tuple(name) != nullptr) return scalar_cast_free_select(cast, "jsonb", distinct);
    if (const auto* s = resolve_scalar(name)) return scalar_cast_free_select(cast, sql::qn(s->module, s->name), distinct);
    if (schema_cast_target(cast) != nullptr) return compile_schema_cast_select(select, cast);
    return std::nullopt;
}

}  // namespace zorva::compiler
