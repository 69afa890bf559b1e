// An expression that reads walks from the object, one at least through a
// multi-valued step, read per combination of the elements the walks pass, the
// reads of one step sharing its element: `any(…)` and `all(…)` of a condition
// (`all(.friends.name > .friends.friends.name)`, `any(.friends.age != 42)`: each
// value compared as it is, `!=` too) and an aggregate of any expression
// (`count(.friends.age > 5)` counts each friend's answer). Each multi-valued step
// is one level of nested selects over the step's elements; the expression
// stands in the innermost, every walk's value read there off its own level's
// row. `any` holds when some combination passes, `all` when none fails: true
// with none; an aggregate reads each combination's value, none where it has none.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/left_spine.hpp"
#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/aggregate_sql.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/quantified_walks.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/stdlib/registry.hpp"

namespace zorva::compiler {
namespace {

// How many computed pointers a walk over the schema may expand.
constexpr std::uint32_t kCombinedWalkDepth = 32;

std::string walk_value_name(std::size_t k) { return fmt::format("<walk {}>", k); }
std::string walk_present_name(std::size_t k) { return fmt::format("<walk {} reached>", k); }

// Whether an operand is a relative path, under casts or not.
bool reads_relative_path(const parse::Expr& e) {
    const parse::Expr* at = &e;
    while (const auto* cast = at->get_if<parse::Box<parse::TypeCast>>()) at = &(*cast)->expr;
    const auto* path = at->get_if<parse::Path>();
    return path != nullptr && path->partial;
}

bool reads_link_property(const parse::Path& path) {
    return std::ranges::any_of(path.steps, [](const parse::PathStep& s) {
        return std::holds_alternative<parse::PathStep::LinkProp>(s.node);
    });
}

// The condition with every walk it reads per combination replaced by the name
// of that walk's value, `<walk k>`; the walks, in the order met. A set tested
// against (the right side of `in`), the operand of `exists` or `distinct`, and
// whatever a call reads whole stay as written: they are read from the object.
class WalkNames {
public:
    explicit WalkNames(Compiler& c, const schema::TypeDescriptor& subject) : c_(c), subject_(subject) {}

    std::vector<const parse::Path*> walks;
    // Whether a type test reads a walk's objects.
    bool tests_objects = false;
    // Whether each walk passes a multi-valued step.
    std::vector<bool> many;

    parse::Expr expr(const parse::Expr& e) {
        if (const auto* path = e.get_if<parse::Path>()) {
            if (!path->partial || path->steps.empty() || reads_link_property(*path)) return e;
            walks.push_back(path);
            many.push_back(c_.walk_path_types(subject_, path->steps, kCombinedWalkDepth).many);
            return parse::Path::absolute(walk_value_name(walks.size() - 1));
        }
        if (const auto* b = e.get_if<parse::Box<parse::BinOp>>()) return chain(**b);
        if (const auto* u = e.get_if<parse::Box<parse::UnaryOp>>()) {
            if ((*u)->op != parse::UnaryOpKind::Not && (*u)->op != parse::UnaryOpKind::Minus) return e;
            return parse::Expr(parse::UnaryOp{(*u)->op, expr((*u)->operand)});
        }
        if (const auto* cast = e.get_if<parse::Box<parse::TypeCast>>()) {
            parse::TypeCast out = **cast;
            out.expr = expr((*cast)->expr);
            return parse::Expr(std::move(out));
        }
        // A type test reads the objects of its operand, not a value: the
        // walk's elements are tested as a set of objects elsewhere.
        if (const auto* is = e.get_if<parse::Expr::TypeIs>()) {
            if (reads_relative_path(*is->expr)) tests_objects = true;
            return e;
        }
        if (const auto* ie = e.get_if<parse::Box<parse::IfElse>>()) {
            parse::Expr if_expr = expr((*ie)->if_expr);
            parse::Expr condition = expr((*ie)->condition);
            return parse::Expr(parse::IfElse{std::move(if_expr), std::move(condition), expr((*ie)->else_expr)});
        }
        if (const auto* call = e.get_if<parse::FunctionCall>(); call != nullptr && !read_whole(*call)) {
            // Read from the call as written: the walks met are kept by address.
            parse::FunctionCall out{.module = call->module, .name = call->name, .args = {}, .kwargs = {}};
            for (const auto& arg : call->args) out.args.push_back(expr(arg));
            for (const auto& [name, value] : call->kwargs) out.kwargs.emplace_back(name, expr(value));
            return parse::Expr(std::move(out));
        }
        return e;
    }

private:
    // A left-deep chain is rewritten in a loop: its length costs no stack.
    parse::Expr chain(const parse::BinOp& top) {
        const auto spine = left_spine(top);
        parse::Expr out = expr(spine.back()->left);
        for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
            const parse::BinOp& b = **it;
            const bool tested_set = b.op == parse::BinOpKind::In || b.op == parse::BinOpKind::NotIn;
            out = parse::Expr(parse::BinOp{std::move(out), b.op, tested_set ? b.right : expr(b.right)});
            if (b.op == parse::BinOpKind::CoalesceEq || b.op == parse::BinOpKind::CoalesceNe) out = reached_only(std::move(out));
        }
        return out;
    }

    // `?=` and `?!=` take a missing value as one; a walk through a multi-valued
    // step reaches only values that are there, so an element that leads to
    // none adds no answer: the comparison has a value only where the walks
    // among its operands reached one.
    parse::Expr reached_only(parse::Expr comparison) {
        const auto& b = **comparison.get_if<parse::Box<parse::BinOp>>();
        std::optional<parse::Expr> reached;
        for (const parse::Expr* operand : {&b.left, &b.right}) {
            const parse::Expr* at = operand;
            while (const auto* cast = at->get_if<parse::Box<parse::TypeCast>>()) at = &(*cast)->expr;
            const auto* path = at->get_if<parse::Path>();
            if (path == nullptr || path->partial || path->steps.size() != 1) continue;
            const auto* name = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
            for (std::size_t k = 0; name != nullptr && k < walks.size(); ++k) {
                if (!many[k] || name->name != walk_value_name(k)) continue;
                parse::Expr present = parse::Path::absolute(walk_present_name(k));
                reached = reached ? parse::Expr(parse::BinOp{std::move(*reached), parse::BinOpKind::And,
                                                             std::move(present)})
                                  : std::move(present);
            }
        }
        if (!reached) return comparison;
        return parse::Expr(parse::IfElse{std::move(comparison), std::move(*reached), parse::Expr(parse::Expr::Set{})});
    }

    Compiler& c_;
    const schema::TypeDescriptor& subject_;
};

// The steps of a walk up to and with its first multi-valued step (and the type
// intersection that narrows it), from `owner`; empty when it has none.
std::size_t first_many_prefix(Compiler& c, const schema::TypeDescriptor& owner, std::span<const parse::PathStep> steps) {
    for (std::size_t n = 1; n <= steps.size(); ++n) {
        if (!c.walk_path_types(owner, steps.first(n), kCombinedWalkDepth).many) continue;
        if (n < steps.size() && std::holds_alternative<parse::PathStep::TypeIntersection>(steps[n].node)) ++n;
        return n;
    }
    return 0;
}

}  // namespace

bool read_whole(const parse::FunctionCall& call) {
    if (aggregate_sql_name(effective_namespace(call.module), call.name)) return true;
    if (is_std_call(call) && call.name.starts_with("assert")) return true;
    return std::ranges::any_of(stdlib::lookup(effective_namespace(call.module), call.name), [](const auto* fn) {
        return fn->return_type.kind() == stdlib::ZorvaType::Kind::Set;
    });
}

std::optional<WalkCombinations> Compiler::walk_combinations(const parse::Expr& expr, const ExprContext& ctx,
                                                            std::size_t least_walks, bool condition) {
    if (ctx.is_free()) return std::nullopt;
    const schema::TypeDescriptor& subject = *ctx.subject_type;
    const ShapeScope& shape_scope = *ctx.shape;
    WalkNames names(*this, subject);
    const parse::Expr per_combination = names.expr(expr);
    // An expression over no multi-valued step is one value.
    if (names.tests_objects || names.walks.size() < least_walks ||
        std::ranges::none_of(names.many, [](bool m) { return m; })) {
        return std::nullopt;
    }
    // Each multi-valued step must reach objects, whose rows the next steps read
    // (a computed pointer's set of values is read as it stands).
    for (const parse::Path* walk : names.walks) {
        const schema::TypeDescriptor* owner = &subject;
        std::span<const parse::PathStep> rest = walk->steps;
        while (const std::size_t n = first_many_prefix(*this, *owner, rest)) {
            owner = walk_path_types(*owner, rest.first(n), kCombinedWalkDepth).reached;
            if (owner == nullptr) return std::nullopt;
            rest = rest.subspan(n);
        }
    }

    // Whose row each walk's remaining steps are read from: -1 the object, else
    // a level, one per multi-valued step the walks pass, the steps that share
    // it sharing the level.
    struct Level {
        int owner = -1;
        std::vector<parse::PathStep> steps;
        ir::IrPathSelect elements;
        const schema::TypeDescriptor* type = nullptr;
        std::string alias;
    };
    std::deque<Level> levels;
    struct Read {
        int owner = -1;
        std::span<const parse::PathStep> rest;
    };
    std::vector<Read> reads;
    const auto owner_type = [&](int owner) -> const schema::TypeDescriptor& {
        return owner < 0 ? subject : *levels[static_cast<std::size_t>(owner)].type;
    };
    const auto owner_alias = [&](int owner) -> std::string_view {
        return owner < 0 ? ctx.alias : std::string_view(levels[static_cast<std::size_t>(owner)].alias);
    };
    for (const parse::Path* walk : names.walks) {
        Read read{.owner = -1, .rest = walk->steps};
        while (const std::size_t n = first_many_prefix(*this, owner_type(read.owner), read.rest)) {
            const auto prefix = read.rest.first(n);
            const auto same = std::ranges::find_if(levels, [&](const Level& l) {
                return l.owner == read.owner && std::ranges::equal(l.steps, prefix);
            });
            if (same != levels.end()) {
                read.owner = static_cast<int>(same - levels.begin());
            } else {
                const RowWalk walk = walk_from_row(shape_scope, owner_type(read.owner), owner_alias(read.owner), prefix);
                ir::IrPathSelect elements = compile_path_select_with_tail(shape_scope, parse::SelectStmt{}, walk.path,
                                                                          {}, false, 0, {});
                tie_walk(elements, owner_alias(read.owner), walk);
                const auto* object = elements.result.get_if<ir::IrPathResult::Object>();
                if (object == nullptr) error::unreachable("a multi-valued step reaches objects");
                Level level{.owner = read.owner, .steps = {prefix.begin(), prefix.end()}, .elements = {},
                            .type = &resolve_type(object->type_name), .alias = object->alias};
                level.elements = std::move(elements);
                levels.push_back(std::move(level));
                read.owner = static_cast<int>(levels.size()) - 1;
            }
            read.rest = read.rest.subspan(n);
        }
        reads.push_back(read);
    }

    ir::IrExpr value = [&] {
        // The expression over one combination: one value, whatever the
        // object's own context reads sets as.
        ExprContext one = ctx.clause();
        Scoped quantified(any_or_all_depth, any_or_all_depth + 1);
        auto scope = open_scope();
        for (std::size_t k = 0; k < reads.size(); ++k) {
            const Read& read = reads[k];
            ir::IrExpr walk_value = [&] {
                // An element itself is its id.
                if (read.rest.empty()) return ir::build::col(std::string(owner_alias(read.owner)), "id", "uuid");
                parse::Path rest;
                rest.partial = true;
                rest.steps.assign(read.rest.begin(), read.rest.end());
                return compile_expr_ctx(parse::Expr(std::move(rest)),
                                        ExprContext::bound(owner_type(read.owner), owner_alias(read.owner),
                                                           shape_scope));
            }();
            if (names.many[k]) scopes.bind(walk_present_name(k), Binding::Value{ir_is_not_null(walk_value)});
            scopes.bind(walk_value_name(k), Binding::Value{std::move(walk_value)});
        }
        ir::IrExpr each = compile_expr_ctx(per_combination, one);
        return condition ? any_true(std::move(each)) : std::move(each);
    }();
    WalkCombinations out{.levels = {}, .value = std::move(value), .reads_objects = std::ranges::any_of(reads, [](const Read& r) {
                             return r.rest.empty();
                         })};
    for (Level& level : levels) out.levels.push_back(std::move(level.elements));
    return out;
}

std::optional<ir::IrExpr> Compiler::try_quantifier_over_walks(bool any, const parse::Expr& condition,
                                                              const ExprContext& ctx) {
    auto combinations = walk_combinations(condition, ctx, 1, true);
    if (!combinations) return std::nullopt;
    // Innermost level first: each level's elements hold the levels inside it.
    ir::IrExpr inner = any ? std::move(combinations->value) : ir::build::not_(std::move(combinations->value));
    for (auto it = combinations->levels.rbegin(); it != combinations->levels.rend(); ++it) {
        ir::IrPathSelect& elements = *it;
        elements.filter = elements.filter ? ir::build::and_(std::move(*elements.filter), std::move(inner))
                                          : std::move(inner);
        elements.result = ir::IrPathResult(ir::IrPathResult::Scalar{.value = ir::build::int64(1), .tuple_shape = {}});
        inner = ir::build::unary(ir::UnaryOpKind::Exists, ir::build::path_subquery(std::move(elements)));
    }
    return any ? std::move(inner) : ir::build::not_(std::move(inner));
}

ir::IrExpr Compiler::walk_values_exist(const parse::Expr& expr, const ExprContext& ctx) {
    auto combinations = walk_combinations(expr, ctx, 1, false);
    if (!combinations) return compile_exists_ctx(expr, ctx);
    return combinations_have_value(std::move(*combinations));
}

ir::IrExpr Compiler::combinations_have_value(WalkCombinations combinations) {
    // Innermost level first: some combination gives a value.
    ir::IrExpr inner = value_exists(std::move(combinations.value));
    for (auto it = combinations.levels.rbegin(); it != combinations.levels.rend(); ++it) {
        ir::IrPathSelect& elements = *it;
        elements.filter = elements.filter ? ir::build::and_(std::move(*elements.filter), std::move(inner))
                                          : std::move(inner);
        elements.result = ir::IrPathResult(ir::IrPathResult::Scalar{.value = ir::build::int64(1), .tuple_shape = {}});
        inner = ir::build::unary(ir::UnaryOpKind::Exists, ir::build::path_subquery(std::move(elements)));
    }
    return inner;
}

bool is_truth_test(const parse::Expr& e) {
    if (const auto* b = e.get_if<parse::Box<parse::BinOp>>()) {
        return compares_values((*b)->op) || (*b)->op == parse::BinOpKind::And || (*b)->op == parse::BinOpKind::Or;
    }
    const auto* u = e.get_if<parse::Box<parse::UnaryOp>>();
    return u != nullptr && (*u)->op == parse::UnaryOpKind::Not;
}

ir::IrExpr combination_values(WalkCombinations combinations) {
    // Innermost level first: a combination without a value gives no row, and
    // each outer level's rows are those of the levels inside it.
    std::optional<ir::IrExpr> rows;
    for (auto it = combinations.levels.rbegin(); it != combinations.levels.rend(); ++it) {
        ir::IrPathSelect& elements = *it;
        ir::IrExpr value = [&] {
            if (rows) return unnest_set(std::move(*rows));
            if (yields_array(combinations.value)) return unnest_set(std::move(combinations.value));
            ir::IrExpr present = ir_is_not_null(combinations.value);
            elements.filter = elements.filter ? ir::build::and_(std::move(*elements.filter), std::move(present))
                                              : std::move(present);
            return std::move(combinations.value);
        }();
        elements.result = ir::IrPathResult(ir::IrPathResult::Scalar{.value = std::move(value), .tuple_shape = {}});
        rows = ir::build::array_from(ir::IrArraySource::PathSelect{std::move(elements)});
    }
    if (!rows) error::unreachable("combinations of walks pass a multi-valued step");
    return std::move(*rows);
}

}  // namespace zorva::compiler
