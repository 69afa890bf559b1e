// Relative paths to objects combined with `union`, `??` or `if … else`: one
// path select per branch, each rooted at the subject's type and tied to the
// current row, which the SQL joins with UNION ALL. A coalesce branch yields rows
// only when no earlier branch yields any; a conditional's branch only when the
// condition chooses it.
#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/empty_set.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::compiler {
namespace {

// How many computed pointers a walk over the schema may expand.
constexpr std::uint32_t kUnionWalkDepth = 32;

// Null for an absolute path as well as for anything that is not a path, since a branch has to
// start from the subject's row.
const parse::Path* relative_path(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    return path && path->partial ? path : nullptr;
}

using Operands = std::optional<std::pair<const parse::Expr*, const parse::Expr*>>;

// The leaves of a tree of one binary form, left to right, each a relative
// path; false when any leaf is something else. `operands` gives a node's two
// operands, none for a leaf. The left spine is walked in a loop, as long
// chains are.
template <class OperandsOf>
bool collect_branches(const parse::Expr& e, const OperandsOf& operands, Compiler::Branches& out) {
    // For the tree ((.a, .b), .c) the loop stores .c and then .b and stops at .a. Reading `rights`
    // backwards after the leftmost leaf gives .a, .b, .c. The order matters to a coalesce, where
    // an earlier branch takes precedence.
    std::vector<const parse::Expr*> rights;
    const parse::Expr* leftmost = &e;
    for (Operands pair; (pair = operands(*leftmost));) {
        rights.push_back(pair->second);
        leftmost = pair->first;
    }
    const parse::Path* path = relative_path(*leftmost);
    if (!path) return false;
    out.push_back(path);
    for (auto it = rights.rbegin(); it != rights.rend(); ++it) {
        // Recursion is spent on right operands alone, so its depth follows the nesting on the
        // right and not the length of the chain. On false, `out` may already hold some branches,
        // and the callers drop it.
        if (!collect_branches(**it, operands, out)) return false;
    }
    return true;
}

Operands coalesce_operands(const parse::Expr& e) {
    const auto* b = e.get_if<parse::Box<parse::BinOp>>();
    if (!b || (*b)->op != parse::BinOpKind::Coalesce) return std::nullopt;
    return Operands({&(*b)->left, &(*b)->right});
}

}  // namespace

std::optional<Compiler::Branches> Compiler::union_of_relative_paths(const parse::Expr& expr) {
    // Without this test a lone relative path would pass as a union of one branch, because
    // `collect_branches` accepts a single leaf.
    if (!expr.is<parse::Expr::Union>()) return std::nullopt;
    Branches branches;
    const auto operands = [](const parse::Expr& e) -> Operands {
        const auto* u = e.get_if<parse::Expr::Union>();
        return u ? Operands({u->left.get(), u->right.get()}) : std::nullopt;
    };
    if (!collect_branches(expr, operands, branches)) return std::nullopt;
    return branches;
}

std::optional<Compiler::Branches> Compiler::coalesce_of_relative_paths(const parse::Expr& expr) {
    const auto* b = expr.get_if<parse::Box<parse::BinOp>>();
    return b ? coalesce_of_relative_paths(**b) : std::nullopt;
}

std::optional<Compiler::Branches> Compiler::coalesce_of_relative_paths(const parse::BinOp& b) {
    if (b.op != parse::BinOpKind::Coalesce) return std::nullopt;
    Branches branches;
    // The root is a BinOp and not an Expr, so its two sides are collected one after the other,
    // left first to keep the order of precedence.
    if (!collect_branches(b.left, coalesce_operands, branches) ||
        !collect_branches(b.right, coalesce_operands, branches)) {
        return std::nullopt;
    }
    return branches;
}

// Accepts a conditional whose branches are relative paths or empty sets. An empty branch leaves
// its path null, so `.a if .x else {}` has a `then_path` and no `else_path`. Two empty branches
// are refused, as there would be no object to read.
std::optional<Compiler::ConditionalBranches> Compiler::conditional_of_relative_paths(const parse::IfElse& ie) {
    const auto branch = [](const parse::Expr& e, const parse::Path*& out) {
        out = relative_path(e);
        return out != nullptr || is_empty_set_or_cast(e);
    };
    ConditionalBranches out;
    if (!branch(ie.if_expr, out.then_path) || !branch(ie.else_expr, out.else_path)) return std::nullopt;
    if (out.then_path == nullptr && out.else_path == nullptr) return std::nullopt;
    return out;
}

// Whether one branch taken by itself may reach several objects. The number of branches does not
// count: two single links give false.
bool Compiler::relative_paths_reach_many(const schema::TypeDescriptor& subject, const Branches& branches) {
    for (const parse::Path* branch : branches) {
        std::span<const parse::PathStep> steps = branch->steps;
        const schema::TypeDescriptor* start = &subject;
        if (!steps.empty()) {
            // A leading type intersection is resolved here instead of in the walk, because an
            // unknown type must count as many, while `walk_path_types` would report a single
            // object for it. For `[is Admin].friends` the walk then starts at Admin with friends
            // alone.
            if (const auto* is = std::get_if<parse::PathStep::TypeIntersection>(&steps.front().node)) {
                start = unless_failed([&] { return &resolve_type(is->type.qualified_name()); }).value_or(nullptr);
                if (!start) return true;
                steps = steps.subspan(1);
            }
        }
        if (walk_path_types(*start, steps, kUnionWalkDepth).many) return true;
    }
    return false;
}

// The branch read as the objects it reaches from the subject's row.
ir::IrPathSelect Compiler::relative_branch_select(const ShapeScope& shape_scope, const schema::TypeDescriptor& subject,
                                                  std::string_view alias,
                                                  const parse::Path& branch,
                                                  std::span<const parse::ShapeElement> elements) {
    // The relative steps are first turned into a path that can be compiled like a written one. The
    // tail carries a result and no clauses, so the select has no order or limit of its own, and
    // `tie_walk` then binds it to the row under `alias`.
    const RowWalk walk = walk_from_row(shape_scope, subject, alias, branch.steps);
    parse::SelectStmt tail;
    tail.result = parse::Expr(walk.path);
    ir::IrPathSelect out = compile_path_select_with_tail(shape_scope, tail, walk.path, elements, false, 0, {});
    tie_walk(out, alias, walk);
    return out;
}

// One select per branch, in order of precedence. Several of them can stand side by side in a UNION
// ALL because the filters let at most one yield rows for a given subject row.
std::vector<ir::IrPathSelect> Compiler::coalesce_path_branches(const ShapeScope& shape_scope,
                                                               const schema::TypeDescriptor& subject,
                                                               std::string_view alias,
                                                               const Branches& branches,
                                                               std::span<const parse::ShapeElement> elements) {
    std::vector<ir::IrPathSelect> out;
    for (const parse::Path* branch : branches) {
        ir::IrPathSelect select = relative_branch_select(shape_scope, subject, alias, *branch, elements);
        if (!out.empty()) {
            std::vector<ir::IrExpr> conditions;
            if (select.filter) conditions.push_back(std::move(*select.filter));
            for (const auto& earlier : out) {
                conditions.push_back(
                    ir::build::not_(ir::build::unary(ir::UnaryOpKind::Exists, ir::build::path_subquery(earlier))));
            }
            select.filter = and_conditions(std::move(conditions));
        }
        out.push_back(std::move(select));
    }
    return out;
}

// An empty result means that the conditional is not of this form, and the caller has to compile it
// another way. The test for a free context comes first because the subject type and the shape are
// dereferenced below.
std::optional<ir::IrExpr> Compiler::try_conditional_objects(const parse::IfElse& ie,
                                                            std::span<const parse::ShapeElement> elements,
                                                            const ExprContext& ctx) {
    if (ctx.is_free()) return std::nullopt;
    const auto branches = conditional_of_relative_paths(ie);
    if (!branches) return std::nullopt;
    Branches paths{branches->then_path, branches->else_path};
    // An empty-set branch has a null path, which must go before the list is passed on:
    // `relative_paths_reach_many` dereferences its entries.
    std::erase(paths, nullptr);
    if (!relative_paths_read_objects(*ctx.subject_type, paths)) return std::nullopt;
    // A branch that may reach several objects makes the value the list of the
    // chosen branch's objects; otherwise it is one object or none.
    const bool multi = relative_paths_reach_many(*ctx.subject_type, paths);
    return ir::IrExpr(ir::IrExpr::ObjectPathUnion{
        .branches = conditional_path_branches(*ctx.shape, ie.condition, *branches, elements, ctx),
        .limit = std::nullopt, .multi = multi});
}

// The same conversion, restricted to conditionals whose value is a list. One that reaches a single
// object gives nothing here, and a caller that wants it uses `try_conditional_objects` directly.
std::optional<ir::IrExpr> Compiler::try_many_conditional_objects(const parse::IfElse& ie, const ExprContext& ctx) {
    if (ctx.is_free()) return std::nullopt;
    const auto branches = conditional_of_relative_paths(ie);
    if (!branches) return std::nullopt;
    Branches paths{branches->then_path, branches->else_path};
    std::erase(paths, nullptr);
    if (!relative_paths_read_objects(*ctx.subject_type, paths) || !relative_paths_reach_many(*ctx.subject_type, paths)) {
        return std::nullopt;
    }
    return try_conditional_objects(ie, {}, ctx);
}

std::vector<ir::IrPathSelect> Compiler::conditional_path_branches(const ShapeScope& shape_scope,
                                                                  const parse::Expr& condition,
                                                                  const ConditionalBranches& branches,
                                                                  std::span<const parse::ShapeElement> elements,
                                                                  const ExprContext& ctx) {
    // The condition reads the current row, which each branch's select is tied to.
    ExprContext in_condition = ctx;
    // These flags concern how the conditional's own value is read. They are cleared on a copy, so
    // the branches below are still compiled from the unchanged `ctx`.
    in_condition.in_shape_expr = false;
    in_condition.each_value = false;
    // Compiled once and used in both branches, as it stands for `then` and negated for `else`, so
    // the two filters cannot both hold for a row.
    const ir::IrExpr chosen = any_true(compile_expr_ctx(condition, in_condition));
    std::vector<ir::IrPathSelect> out;
    for (const auto& [path, holds] : {std::pair{branches.then_path, true}, std::pair{branches.else_path, false}}) {
        // An empty-set branch adds no select. When the condition chooses it, the filter on the
        // other branch fails and the result has no rows, which is what the empty set means.
        if (path == nullptr) continue;
        ir::IrPathSelect select = relative_branch_select(shape_scope, *ctx.subject_type, ctx.alias, *path, elements);
        std::vector<ir::IrExpr> conditions;
        if (select.filter) conditions.push_back(std::move(*select.filter));
        // A condition with no value chooses neither branch: NOT of a null holds
        // no more than the null does.
        conditions.push_back(holds ? chosen : ir::build::not_(chosen));
        select.filter = and_conditions(std::move(conditions));
        out.push_back(std::move(select));
    }
    return out;
}

// Replaces a union of objects, in place, by the ids of those objects: a single uuid, or an array
// when the union is marked multi. An expression of another kind, a union with a limit and one
// without branches are left as they are.
void Compiler::object_branches_by_id(ir::IrExpr& expr) {
    auto* u = expr.get_if<ir::IrExpr::ObjectPathUnion>();
    if (u == nullptr || u->limit || u->branches.empty()) return;
    std::optional<ir::IrExpr> ids;
    // All branches are checked before the next loop moves from them. Returning halfway through
    // that loop would leave `expr` with emptied branches.
    for (ir::IrPathSelect& branch : u->branches) {
        const auto* object = branch.result.get_if<ir::IrPathResult::Object>();
        if (object == nullptr) return;
    }
    for (ir::IrPathSelect& branch : u->branches) {
        // `object` refers into `branch.result`, so its alias is read while the new result is being
        // built and must not be used after the assignment.
        const auto& object = std::get<ir::IrPathResult::Object>(branch.result.node);
        branch.result = ir::IrPathResult(
            ir::IrPathResult::Scalar{.value = ir::build::col(object.alias, "id", "uuid"), .tuple_shape = std::nullopt});
        ir::IrExpr these = ir::build::array_from(ir::IrArraySource::PathSelect{std::move(branch)});
        // The arrays are joined in branch order and nothing is removed, so an id reached through
        // two branches of a union appears twice.
        ids = ids ? ir::build::bin(std::move(*ids), parse::BinOpKind::Concat, std::move(these)) : std::move(these);
    }
    const bool multi = u->multi;
    if (!multi) {
        std::vector<ir::IrExpr> args;
        args.push_back(std::move(*ids));
        // A branch without rows adds an empty array, so the first element is the id from the first
        // branch that has one. If no branch has a row, subscripting the empty array gives null.
        // The assignment also destroys the union that `u` points into.
        expr = ir::build::cast(ir::build::template_call("($1)[1]", std::move(args)), "uuid");
        return;
    }
    ir::IrArraySource::Unnested unnested;
    std::string element = fresh_alias();
    // The column is built before `element` is moved into the list of arrays below, as both need
    // the same alias.
    unnested.value = ir::build::col(element, "v", "uuid");
    unnested.arrays.emplace_back(std::move(element), std::move(*ids));
    expr = ir::build::array_from(ir::IrArraySource(std::move(unnested)));
}

// Looks at the written form alone, without resolving types or fields. It takes the same forms as
// `try_field_of_object_branches`, and the two tests have to change together. True does not promise
// that the field can be read, which is decided there.
bool Compiler::reads_object_branches(const parse::Expr& e, const ExprContext& ctx) {
    const auto* access = e.get_if<parse::Expr::FieldAccess>();
    if (ctx.is_free() || access == nullptr) return false;
    const parse::Expr& over = *access->expr;
    if (const auto* ie = over.get_if<parse::Box<parse::IfElse>>()) return conditional_of_relative_paths(**ie).has_value();
    return coalesce_of_relative_paths(over) || union_of_relative_paths(over);
}

std::optional<ir::IrExpr> Compiler::try_field_of_object_branches(const parse::Expr::FieldAccess& access,
                                                                 const ExprContext& ctx) {
    if (ctx.is_free()) return std::nullopt;
    const parse::Expr& over = *access.expr;
    const auto* ie = over.get_if<parse::Box<parse::IfElse>>();
    const bool branches = ie != nullptr ? conditional_of_relative_paths(**ie).has_value()
                                        : coalesce_of_relative_paths(over) || union_of_relative_paths(over);
    if (!branches) return std::nullopt;
    std::optional<ir::IrExpr> objects;
    if (ie != nullptr) {
        objects = try_conditional_objects(**ie, {}, ctx);
    } else {
        // An empty shape is put around the paths so that the general compiler reads them as
        // objects. What comes back is checked below, as it need not be a union of path selects.
        objects = compile_expr_ctx(
            parse::Expr(parse::ShapeExpr{.expr = over, .elements = {}, .marker_offset = std::nullopt}), ctx);
    }
    auto* u = objects ? objects->get_if<ir::IrExpr::ObjectPathUnion>() : nullptr;
    // A limit applies to the union as a whole. The branches are turned into separate arrays below,
    // where it would be lost, so such a union is declined.
    if (u == nullptr || u->limit || u->branches.empty()) return std::nullopt;
    // The field of the objects each branch reaches, a stored scalar property of
    // every branch's type alike.
    std::optional<std::string> type;
    std::optional<ir::IrExpr> values;
    // The loop moves from the branches as it goes. Leaving early is harmless, unlike in
    // `object_branches_by_id`, because `objects` is local to this call.
    for (ir::IrPathSelect& branch : u->branches) {
        const auto* object = branch.result.get_if<ir::IrPathResult::Object>();
        if (object == nullptr) return std::nullopt;
        const schema::TypeDescriptor& owner = resolve_type(object->type_name);
        const schema::PropertyDescriptor* p = resolve_property(owner, access.field);
        // A name the type does not have at all gets the unknown-field error. A link or computed
        // pointer of that name exists but cannot be read here, and gets the more specific message
        // below.
        if (p == nullptr && !resolve_link(owner, access.field) && !resolve_multilink(owner, access.field) &&
            !resolve_computed(owner, access.field)) {
            fail(field_err(access.field, object->type_name));
        }
        // Anything else read off these objects would be read as JSON off their
        // records, which the server refuses.
        if (p == nullptr || p->tuple_members || p->pg_type.starts_with(schema::tuple_type::kNamedTuplePrefix) ||
            p->pg_type.ends_with("[]") || (type && *type != p->pg_type)) {
            fail(type_err(fmt::format("'{}' cannot be read off the objects of a coalesce, union or conditional of "
                                      "paths: only a stored scalar property of one type in every branch can; read "
                                      "it off each path instead",
                                      access.field)));
        }
        // The first branch sets the type and the later ones must match it, since their arrays are
        // concatenated and the result is cast to or read as that one type.
        type = p->pg_type;
        ir::IrExpr field = ir::build::col(object->alias, p->name, p->pg_type);
        // An object whose field is null contributes no value, so nulls stay out of the arrays. The
        // test is built before `field` is moved into the result.
        ir::IrExpr present = ir_is_not_null(field);
        branch.filter = branch.filter ? ir::build::and_(std::move(*branch.filter), std::move(present)) : std::move(present);
        // This replaces the object that `object` points to, so its alias and type name must have
        // been read by now.
        branch.result = ir::IrPathResult(ir::IrPathResult::Scalar{.value = std::move(field), .tuple_shape = std::nullopt});
        ir::IrExpr these = ir::build::array_from(ir::IrArraySource::PathSelect{std::move(branch)});
        values = values ? ir::build::bin(std::move(*values), parse::BinOpKind::Concat, std::move(these)) : std::move(these);
    }
    if (!values || !type) return std::nullopt;
    // The values are one set, which a shape element gives as its list and a
    // comparison, `in`, `exists` or an aggregate reads value by value.
    if (u->multi) {
        ir::IrArraySource::Unnested unnested;
        std::string element = fresh_alias();
        unnested.value = ir::build::col(element, "v", *type);
        unnested.arrays.emplace_back(std::move(element), std::move(*values));
        return ir::build::array_from(ir::IrArraySource(std::move(unnested)));
    }
    std::vector<ir::IrExpr> args;
    args.push_back(std::move(*values));
    // Suppose .best is missing and .boss has age 41: the arrays are {} and {41}, their
    // concatenation is {41}, and its first element is 41. When neither object exists the array is
    // empty and the value is null.
    return ir::build::cast(ir::build::template_call("($1)[1]", std::move(args)), *type);
}

}  // namespace zorva::compiler
