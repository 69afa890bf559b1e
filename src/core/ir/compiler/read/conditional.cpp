// Conditionals whose branches are sets of objects (`A if C else B`, `A ?? B`)
// have no SQL form of their own: they are rewritten, before they compile, into
// unions of selects that each carry their branch's condition as a filter. A
// branch that writes (an insert, update or delete) cannot be filtered: the
// condition is handed to the statement as its guard instead.
#include "core/ir/compiler/read/conditional.hpp"

#include <algorithm>

#include "common/left_spine.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/empty_set.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// How many computed pointers a walk over the schema may expand.
constexpr std::uint32_t kTypeWalkDepth = 32;

// The kind of a branch that writes: a sub-query, or a shape over one, holding an
// insert, update or delete.
std::optional<parse::StmtKind> writing_kind(const parse::Expr& e) {
    const parse::Expr* base = &e;
    if (const auto* shape = e.get_if<parse::Box<parse::ShapeExpr>>(); shape && (*shape)->expr) base = &*(*shape)->expr;
    const parse::Stmt* s = sub_stmt(*base);
    if (s == nullptr) return std::nullopt;
    if (s->is<parse::InsertStmt>() || s->is<parse::UpdateStmt>() || s->is<parse::DeleteStmt>()) return s->kind();
    return std::nullopt;
}

parse::Expr negated(const parse::Expr& condition) {
    return parse::Expr(parse::UnaryOp{parse::UnaryOpKind::Not, condition});
}

parse::Expr united(parse::Expr left, parse::Expr right) {
    return parse::Expr(parse::Expr::Union{parse::Box<parse::Expr>(std::move(left)),
                                          parse::Box<parse::Expr>(std::move(right))});
}

parse::Expr sub_select(parse::SelectStmt select) {
    return parse::Expr(parse::Expr::SubQuery{parse::Box<parse::Stmt>(parse::Stmt(std::move(select)))});
}


// Whether a condition may read the current object, so that it cannot move into
// a sub-select of its own.
bool reads_relative(const parse::Expr& e) {
    switch (e.kind()) {
        case parse::ExprKind::Path: return e.get_if<parse::Path>()->partial;
        case parse::ExprKind::BinOp: {
            const auto operands = chain_operands(**e.get_if<parse::Box<parse::BinOp>>());
            return std::ranges::any_of(operands, [](const parse::Expr* operand) { return reads_relative(*operand); });
        }
        case parse::ExprKind::UnaryOp: return reads_relative((*e.get_if<parse::Box<parse::UnaryOp>>())->operand);
        case parse::ExprKind::TypeCast: return reads_relative((*e.get_if<parse::Box<parse::TypeCast>>())->expr);
        case parse::ExprKind::IfElse: {
            const auto& ie = **e.get_if<parse::Box<parse::IfElse>>();
            return reads_relative(ie.if_expr) || reads_relative(ie.condition) || reads_relative(ie.else_expr);
        }
        case parse::ExprKind::FunctionCall: {
            const auto& call = *e.get_if<parse::FunctionCall>();
            for (const auto& arg : call.args) {
                if (reads_relative(arg)) return true;
            }
            for (const auto& [name, arg] : call.kwargs) {
                if (reads_relative(arg)) return true;
            }
            return false;
        }
        case parse::ExprKind::Literal:
        case parse::ExprKind::Parameter:
        case parse::ExprKind::Global:
        case parse::ExprKind::GroupKey: return false;
        default: return true;
    }
}

// Whether a condition may read the object around it, a select of another
// subject being read on its own.
bool reads_outer_object(const parse::Expr& e) {
    if (const parse::Stmt* s = sub_stmt(e)) {
        const auto* select = s->get_if<parse::SelectStmt>();
        const parse::Expr* subject = select != nullptr ? &select->result : nullptr;
        if (const auto* shape = subject ? subject->get_if<parse::Box<parse::ShapeExpr>>() : nullptr) {
            subject = (*shape)->expr ? &*(*shape)->expr : nullptr;
        }
        const auto* path = subject != nullptr ? subject->get_if<parse::Path>() : nullptr;
        return path == nullptr || path->partial;
    }
    if (const auto* u = e.get_if<parse::Box<parse::UnaryOp>>()) return reads_outer_object((*u)->operand);
    if (const auto* b = e.get_if<parse::Box<parse::BinOp>>()) {
        const auto operands = chain_operands(**b);
        return std::ranges::any_of(operands, [](const parse::Expr* operand) { return reads_outer_object(*operand); });
    }
    if (const auto* cast = e.get_if<parse::Box<parse::TypeCast>>()) return reads_outer_object((*cast)->expr);
    if (const auto* call = e.get_if<parse::FunctionCall>()) {
        return std::ranges::any_of(call->args, reads_outer_object) ||
               std::ranges::any_of(call->kwargs, [](const auto& named) { return reads_outer_object(named.second); });
    }
    return reads_relative(e);
}

// `(select branch filter condition)`. A branch that is a select itself takes the
// condition into its own filter when the condition reads no object, so that it
// stays one select rather than a select over a statement.
parse::Expr guarded_select(const parse::Expr& branch, parse::Expr condition) {
    const parse::Stmt* s = sub_stmt(branch);
    const auto* inner = s != nullptr ? s->get_if<parse::SelectStmt>() : nullptr;
    if (inner != nullptr && !inner->lock && !writing_kind(inner->result) && !reads_outer_object(condition)) {
        parse::SelectStmt narrowed = *inner;
        narrowed.filter = narrowed.filter ? parse::Expr(parse::BinOp{*narrowed.filter, parse::BinOpKind::And,
                                                                     std::move(condition)})
                                          : std::move(condition);
        return sub_select(std::move(narrowed));
    }
    parse::SelectStmt select;
    select.result = branch;
    select.filter = std::move(condition);
    return sub_select(std::move(select));
}

// Whether a branch writes, or a branch of a conditional or `??` it is, at any depth.
bool writes_within(const parse::Expr& e) {
    if (const auto* ie = e.get_if<parse::Box<parse::IfElse>>()) {
        return writes_within((*ie)->if_expr) || writes_within((*ie)->else_expr);
    }
    if (const auto* b = e.get_if<parse::Box<parse::BinOp>>(); b && (*b)->op == parse::BinOpKind::Coalesce) {
        return writes_within((*b)->left) || writes_within((*b)->right);
    }
    return writing_kind(e).has_value();
}

// Each select of a union guarded by `condition` too, or the one select.
parse::Expr guarded_selects(const parse::Expr& objects, const parse::Expr& condition) {
    if (const auto* u = objects.get_if<parse::Expr::Union>()) {
        return united(guarded_selects(*u->left, condition), guarded_selects(*u->right, condition));
    }
    return guarded_select(objects, condition);
}

}  // namespace

std::optional<parse::Expr> coalesce_as_if_else(const parse::BinOp& binop) {
    if (binop.op != parse::BinOpKind::Coalesce) return std::nullopt;
    // A left side that is a choice itself is not tested whole: `(A if C else B) ?? R`
    // is `(A ?? R) if C else (B ?? R)`, and `(A ?? B) ?? R` is `A ?? (B ?? R)`, so
    // that each test reads one set. Only where nothing writes, as R is then read twice.
    if (!writes_within(binop.left) && !writes_within(binop.right)) {
        const auto coalesced = [&](const parse::Expr& left, const parse::Expr& right) {
            return parse::Expr(parse::BinOp{left, parse::BinOpKind::Coalesce, right});
        };
        if (const auto* ie = binop.left.get_if<parse::Box<parse::IfElse>>()) {
            return parse::Expr(parse::IfElse{coalesced((*ie)->if_expr, binop.right), (*ie)->condition,
                                             coalesced((*ie)->else_expr, binop.right)});
        }
        if (const auto* inner = binop.left.get_if<parse::Box<parse::BinOp>>();
            inner && (*inner)->op == parse::BinOpKind::Coalesce) {
            return coalesce_as_if_else(parse::BinOp{(*inner)->left, parse::BinOpKind::Coalesce,
                                                    coalesced((*inner)->right, binop.right)});
        }
    }
    // A bare type or binding name, tested inside a branch's filter, would be read
    // as that branch's own object: its rows are tested through a select of them.
    // A walk (`Post.tags`) is every object's, not the branch's own object's: a
    // select of it, as a branch and as tested.
    const auto walk = [](const parse::Expr& e) {
        const auto* path = e.get_if<parse::Path>();
        return path != nullptr && !path->partial && path->steps.size() >= 2;
    };
    const auto selected = [](const parse::Expr& e) {
        parse::SelectStmt rows;
        rows.result = e;
        return sub_select(std::move(rows));
    };
    const parse::Expr left = walk(binop.left) ? selected(binop.left) : binop.left;
    const parse::Expr right = walk(binop.right) ? selected(binop.right) : binop.right;
    parse::Expr tested = one_plain_name(left) != nullptr ? selected(left) : left;
    return parse::Expr(
        parse::IfElse{left, parse::Expr(parse::UnaryOp{parse::UnaryOpKind::Exists, std::move(tested)}), right});
}

std::optional<parse::Expr> guarded_object_branch(const parse::Expr& expr) {
    const parse::Expr* e = &expr;
    std::vector<parse::ShapeElement> elements;
    if (const auto* shape = e->get_if<parse::Box<parse::ShapeExpr>>(); shape && (*shape)->expr) {
        elements = (*shape)->elements;
        e = &*(*shape)->expr;
    }
    const auto* ie = e->get_if<parse::Box<parse::IfElse>>();
    if (ie == nullptr || reads_relative((*ie)->condition)) return std::nullopt;
    const bool then_empty = is_empty_set_or_cast((*ie)->if_expr);
    const bool else_empty = is_empty_set_or_cast((*ie)->else_expr);
    if (then_empty == else_empty) return std::nullopt;
    const parse::Expr* kept = else_empty ? &(*ie)->if_expr : &(*ie)->else_expr;
    parse::Expr guard = else_empty ? (*ie)->condition : negated((*ie)->condition);
    if (const auto* shape = kept->get_if<parse::Box<parse::ShapeExpr>>(); shape && (*shape)->expr) {
        elements = (*shape)->elements;
        kept = &*(*shape)->expr;
    }

    parse::Expr out;
    if (const parse::Stmt* s = sub_stmt(*kept)) {
        const auto* select = s->get_if<parse::SelectStmt>();
        const auto* path = select ? select->result.get_if<parse::Path>() : nullptr;
        if (path == nullptr || !path->partial) return std::nullopt;
        parse::SelectStmt narrowed = *select;
        narrowed.filter = narrowed.filter ? parse::Expr(parse::BinOp{*narrowed.filter, parse::BinOpKind::And,
                                                                     std::move(guard)})
                                          : std::move(guard);
        out = sub_select(std::move(narrowed));
    } else if (const auto* path = kept->get_if<parse::Path>(); path != nullptr && path->partial) {
        out = guarded_select(*kept, std::move(guard));
    } else {
        return std::nullopt;
    }
    if (elements.empty()) return out;
    return parse::Expr(
        parse::ShapeExpr{.expr = std::move(out), .elements = std::move(elements), .marker_offset = std::nullopt});
}

bool Compiler::is_object_branch(const parse::Expr& expr) {
    auto names_objects = [&](const std::string& name) {
        return cte_object_type(name).has_value() || unless_failed([&] { return &resolve_type(name); }).has_value();
    };
    auto yields_objects = [&](const parse::Stmt& stmt) {
        return unless_failed([&] { return &resolve_type(dml_subject_type(stmt)); }).has_value();
    };
    if (const std::string* name = one_plain_name(expr)) return names_objects(*name);
    // A walk from a type's or a binding's objects to objects (`Post.tags`).
    if (const auto* path = expr.get_if<parse::Path>(); path != nullptr && !path->partial && path->steps.size() >= 2) {
        const auto* first = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
        const auto root = first != nullptr ? unless_failed([&] { return &resolve_path_root(first->name); }) : std::nullopt;
        return root && walk_path_types(**root, std::span(path->steps).subspan(1), kTypeWalkDepth).reached != nullptr;
    }
    if (const auto* shape = expr.get_if<parse::Box<parse::ShapeExpr>>()) {
        if (!(*shape)->expr) return false;
        if (const std::string* name = one_plain_name(*(*shape)->expr)) return names_objects(*name);
        const parse::Stmt* s = sub_stmt(*(*shape)->expr);
        return s != nullptr && yields_objects(*s);
    }
    const parse::Stmt* s = sub_stmt(expr);
    if (s == nullptr) return false;
    while (const auto* with = s->get_if<parse::WithStmt>()) s = with->stmt.get();
    if (const auto* select = s->get_if<parse::SelectStmt>()) {
        const auto* path = select->result.get_if<parse::Path>();
        const auto* first = path != nullptr && !path->partial && path->steps.size() >= 2
                                ? std::get_if<parse::PathStep::Name>(&path->steps[0].node)
                                : nullptr;
        if (first != nullptr) {
            const auto root = unless_failed([&] { return &resolve_path_root(first->name); });
            if (!root) return false;
            return walk_path_types(**root, std::span(path->steps).subspan(1), kTypeWalkDepth).reached != nullptr;
        }
        return yields_objects(*s);
    }
    if (s->is<parse::InsertStmt>() || s->is<parse::UpdateStmt>() || s->is<parse::DeleteStmt>()) return yields_objects(*s);
    return false;
}

std::optional<parse::Expr> Compiler::object_if_else_as_union(const parse::Expr& expr) {
    const auto* ie = expr.get_if<parse::Box<parse::IfElse>>();
    if (ie == nullptr) return std::nullopt;
    // A branch that is a conditional or a `??` of objects itself, writing
    // nothing, is the union of selects it becomes, each then guarded by this
    // condition as well.
    const auto nested = [&](const parse::Expr& branch) -> std::optional<parse::Expr> {
        if (writes_within(branch)) return std::nullopt;
        if (branch.is<parse::Box<parse::IfElse>>()) return object_if_else_as_union(branch);
        const auto* binop = branch.get_if<parse::Box<parse::BinOp>>();
        const auto conditional = binop != nullptr ? coalesce_as_if_else(**binop) : std::nullopt;
        return conditional ? object_if_else_as_union(*conditional) : std::nullopt;
    };
    const std::optional<parse::Expr> nested_a = nested((*ie)->if_expr);
    const std::optional<parse::Expr> nested_b = nested((*ie)->else_expr);
    const parse::Expr& a = nested_a ? *nested_a : (*ie)->if_expr;
    const parse::Expr& c = (*ie)->condition;
    const parse::Expr& b = nested_b ? *nested_b : (*ie)->else_expr;
    const auto objects = [&](const parse::Expr& branch, bool was_nested) { return was_nested || is_object_branch(branch); };
    const auto a_writes = writing_kind(a);
    const auto b_writes = writing_kind(b);
    const bool a_empty = is_empty_set(a);
    const bool b_empty = is_empty_set(b);
    // A guard runs in the nested statement's own CTE, once for the whole
    // statement, where no object of the statement around it is in reach.
    if ((a_writes || b_writes) && reads_outer_object(c)) {
        fail(type_err("the condition of a conditional over an insert, update or delete cannot read the object being "
                      "written or selected: the nested statement runs once for the whole query; test a parameter, a "
                      "global or a with-binding instead"));
    }

    if (a_writes && b_empty) {
        set_mutation_guard(a, c);
        return a;
    }
    if (b_writes && a_empty) {
        set_mutation_guard(b, negated(c));
        return b;
    }
    if (a_writes && b_writes && *a_writes != *b_writes) {
        set_mutation_guard(a, c);
        set_mutation_guard(b, negated(c));
        return united(a, b);
    }
    if (a_writes && !b_writes && objects(b, nested_b.has_value())) {
        set_mutation_guard(a, c);
        return united(a, guarded_selects(b, negated(c)));
    }
    if (b_writes && !a_writes && objects(a, nested_a.has_value())) {
        set_mutation_guard(b, negated(c));
        return united(guarded_selects(a, c), b);
    }
    // Two writes of one kind would share one guard slot.
    if (a_writes || b_writes) return std::nullopt;
    if (a_empty) {
        if (!b_empty && objects(b, nested_b.has_value())) return guarded_selects(b, negated(c));
        return std::nullopt;
    }
    if (!objects(a, nested_a.has_value())) return std::nullopt;
    if (b_empty) return guarded_selects(a, c);
    if (objects(b, nested_b.has_value())) return united(guarded_selects(a, c), guarded_selects(b, negated(c)));
    return std::nullopt;
}

}  // namespace zorva::compiler
