// any(…), all(…) and the other aggregates over a choice the object makes for
// itself: a conditional whose condition is one value for the object, or `??`,
// one of whose operands reads a walk through a multi-valued step. The object
// chooses first (by the condition, or by whether the left operand has a
// value), and the aggregate reads the chosen operand's values, as the choice
// standing alone gives them: `all(f(W if C else E))` is
// `all(f(W)) if C else all(f(E))`, and `all(f(P ?? d))` is
// `all(f(P)) if <P has a value> else all(f(d))`. Lifted out so, the chosen
// operand's walks are read beside the other walks of `f` by the rules of the
// quantifier's combinations, and never where the other operand is chosen.
// `exists` of such a choice tells whether the chosen operand has a value.
#include <algorithm>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/quantified_walks.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/failure.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// How many computed pointers a walk over the schema may expand.
constexpr std::uint32_t kChoiceWalkDepth = 32;
// How many quantified expressions one quantifier may become once its choices
// are lifted; past that the argument is quantified as written.
constexpr std::size_t kMostChosenReads = 64;

using parse::BinOpKind;

// The operands of `e` read value by value where `e` is: the parts of an
// operator, a cast, a conditional, a call read per value, an array or set
// literal, an index or slice. Not the inside of a sub-select, an aggregate, a
// quantifier, `exists` or a type test, which read their operand whole.
template <class E, class F>
void per_value_operands(E& e, F&& each) {
    if (auto* b = e.template get_if<parse::Box<parse::BinOp>>()) {
        each((*b)->left, false);
        // The set `in` tests against is read whole, but a choice in it is
        // still the object's.
        each((*b)->right, (*b)->op == BinOpKind::In || (*b)->op == BinOpKind::NotIn);
    } else if (auto* u = e.template get_if<parse::Box<parse::UnaryOp>>()) {
        if ((*u)->op == parse::UnaryOpKind::Not || (*u)->op == parse::UnaryOpKind::Minus) each((*u)->operand, false);
    } else if (auto* cast = e.template get_if<parse::Box<parse::TypeCast>>()) {
        each((*cast)->expr, false);
    } else if (auto* ie = e.template get_if<parse::Box<parse::IfElse>>()) {
        each((*ie)->if_expr, false);
        each((*ie)->condition, false);
        each((*ie)->else_expr, false);
    } else if (auto* call = e.template get_if<parse::FunctionCall>()) {
        if (read_whole(*call)) return;
        for (auto& arg : call->args) each(arg, false);
        for (auto& named : call->kwargs) each(named.second, false);
    } else if (auto* array = e.template get_if<parse::Expr::Array>()) {
        for (auto& element : array->elements) each(element, false);
    } else if (auto* set = e.template get_if<parse::Expr::Set>()) {
        for (auto& element : set->elements) each(element, false);
    } else if (auto* index = e.template get_if<parse::Expr::Index>()) {
        each(*index->expr, false);
        each(*index->index, false);
    } else if (auto* slice = e.template get_if<parse::Expr::Slice>()) {
        each(*slice->expr, false);
        if (slice->lower) each(**slice->lower, false);
        if (slice->upper) each(**slice->upper, false);
    }
}

// One step of the lifting: the choice, and the argument with each of its
// operands in its place.
struct Lifted {
    // The conditional's condition, or for `??` its left operand, whose having
    // a value is the condition.
    parse::Expr condition;
    bool has_value = false;
    parse::Expr chosen;
    parse::Expr other;
};

class Choices {
public:
    Choices(Compiler& c, const schema::TypeDescriptor& subject) : c_(c), subject_(subject) {}

    // Whether `e` reads, value by value, a walk through a multi-valued step.
    // (A worklist, not recursion: a chain of `or` a query builder writes
    // costs no stack.)
    bool reads_many(const parse::Expr& e) const {
        std::vector<const parse::Expr*> pending{&e};
        while (!pending.empty()) {
            const parse::Expr& at = *pending.back();
            pending.pop_back();
            if (const auto* path = at.get_if<parse::Path>()) {
                if (path->partial && !path->steps.empty() && unless_failed([&] {
                                                                  return c_.walk_path_types(subject_, path->steps,
                                                                                            kChoiceWalkDepth).many;
                                                              }).value_or(false)) {
                    return true;
                }
                continue;
            }
            per_value_operands(at, [&](const parse::Expr& operand, bool whole) {
                if (!whole) pending.push_back(&operand);
            });
        }
        return false;
    }

    // The first choice the object makes in `e`, read value by value, the
    // outermost and leftmost first; none where there is none.
    parse::Expr* find(parse::Expr& e) const {
        std::vector<parse::Expr*> pending{&e};
        while (!pending.empty()) {
            parse::Expr* at = pending.back();
            pending.pop_back();
            if (is_choice(*at)) return at;
            const std::size_t first = pending.size();
            per_value_operands(*at, [&](parse::Expr& operand, bool) { pending.push_back(&operand); });
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
        }
        return nullptr;
    }

    // `arg` with its first choice lifted; none where it holds none.
    std::optional<Lifted> lift(const parse::Expr& arg) const {
        parse::Expr copy = arg;
        parse::Expr* at = find(copy);
        if (at == nullptr) return std::nullopt;
        parse::Expr choice = std::move(*at);
        Lifted out;
        const auto with = [&](const parse::Expr& operand) {
            *at = operand;
            return copy;
        };
        if (auto* ie = choice.get_if<parse::Box<parse::IfElse>>()) {
            out.condition = std::move((*ie)->condition);
            out.chosen = with((*ie)->if_expr);
            out.other = with((*ie)->else_expr);
        } else {
            auto& b = **choice.get_if<parse::Box<parse::BinOp>>();
            // `(a ?? b) ?? c` is `a ?? (b ?? c)`: the chain chooses its first
            // operand that has a value, one test after the other, where the
            // left-deep form would test the chain before it at every step.
            while (auto* inner = b.left.get_if<parse::Box<parse::BinOp>>()) {
                if ((*inner)->op != BinOpKind::Coalesce) break;
                parse::Expr first = std::move((*inner)->left);
                parse::Expr rest(parse::BinOp{std::move((*inner)->right), BinOpKind::Coalesce, std::move(b.right)});
                b.left = std::move(first);
                b.right = std::move(rest);
            }
            out.has_value = true;
            out.chosen = with(b.left);
            out.other = with(b.right);
            out.condition = std::move(b.left);
        }
        return out;
    }

private:
    bool is_choice(const parse::Expr& e) const {
        if (const auto* ie = e.get_if<parse::Box<parse::IfElse>>()) {
            return !reads_many((*ie)->condition) && (reads_many((*ie)->if_expr) || reads_many((*ie)->else_expr));
        }
        const auto* b = e.get_if<parse::Box<parse::BinOp>>();
        if (b == nullptr || (*b)->op != BinOpKind::Coalesce) return false;
        if (!reads_many((*b)->left) && !reads_many((*b)->right)) return false;
        // `??` of walks to objects reads the objects of the first that reaches
        // any, and a field off them, in forms of their own.
        const auto branches = Compiler::coalesce_of_relative_paths(**b);
        return !branches || !c_.coalesce_reads_objects(subject_, *branches);
    }

    Compiler& c_;
    const schema::TypeDescriptor& subject_;
};

// The choices of an expression, lifted one after the other into a tree whose
// leaves are expressions without a choice.
struct ChoiceTree {
    struct Node {
        parse::Expr condition;
        bool has_value = false;
        std::unique_ptr<ChoiceTree> chosen;
        std::unique_ptr<ChoiceTree> other;
        // For `??`: whether its left operand has a value, itself lifted.
        std::unique_ptr<ChoiceTree> present;
    };
    std::variant<parse::Expr, Node> node;
};

// The tree of `e`'s choices; none where it would read more than `budget`
// leaves (counted down as they are made).
std::unique_ptr<ChoiceTree> lift_all(const Choices& choices, const parse::Expr& e, std::size_t& budget) {
    auto lifted = choices.lift(e);
    if (!lifted) {
        if (budget == 0) return nullptr;
        --budget;
        return std::make_unique<ChoiceTree>(ChoiceTree{e});
    }
    ChoiceTree::Node node;
    if (lifted->has_value) {
        node.present = lift_all(choices, lifted->condition, budget);
        if (!node.present) return nullptr;
    }
    node.chosen = lift_all(choices, lifted->chosen, budget);
    if (!node.chosen) return nullptr;
    node.other = lift_all(choices, lifted->other, budget);
    if (!node.other) return nullptr;
    node.condition = std::move(lifted->condition);
    node.has_value = lifted->has_value;
    return std::make_unique<ChoiceTree>(ChoiceTree{std::move(node)});
}

// Whether an operand the tree chooses is a test of a multi-valued walk.
bool chooses_test(const Choices& choices, const ChoiceTree& tree) {
    if (const auto* leaf = std::get_if<parse::Expr>(&tree.node)) {
        return is_truth_test(*leaf) && choices.reads_many(*leaf);
    }
    const auto& node = std::get<ChoiceTree::Node>(tree.node);
    return chooses_test(choices, *node.chosen) || chooses_test(choices, *node.other);
}

// The tree compiled: each leaf by `leaf`, each choice the conditional over the
// object's condition, as a conditional standing alone reads it (a missing
// condition chooses the other operand), or over whether the left operand of
// `??` has a value.
using Leaf = std::function<ir::IrExpr(const parse::Expr&)>;

ir::IrExpr compile_choices(Compiler& c, const ChoiceTree& tree, const ExprContext& ctx, const Leaf& leaf) {
    if (const auto* expr = std::get_if<parse::Expr>(&tree.node)) return leaf(*expr);
    const auto& node = std::get<ChoiceTree::Node>(tree.node);
    // A written truth value chooses once, for every object.
    if (const auto* lit = node.condition.get_if<parse::Literal>(); lit != nullptr && !node.has_value) {
        if (const auto* truth = std::get_if<bool>(&lit->value)) {
            return compile_choices(c, *truth ? *node.chosen : *node.other, ctx, leaf);
        }
    }
    ir::IrExpr condition = [&] {
        if (node.has_value) {
            const Leaf present = [&](const parse::Expr& e) { return c.walk_values_exist(e, ctx); };
            return compile_choices(c, *node.present, ctx, present);
        }
        ExprContext one = ctx.clause();
        return any_true(c.compile_expr_ctx(node.condition, one));
    }();
    ir::IrExpr chosen = compile_choices(c, *node.chosen, ctx, leaf);
    return ir::build::if_else(std::move(condition), std::move(chosen), compile_choices(c, *node.other, ctx, leaf));
}

}  // namespace

std::optional<ir::IrExpr> Compiler::try_aggregate_over_choice(const parse::FunctionCall& call, const ExprContext& ctx) {
    if (ctx.is_free()) return std::nullopt;
    const Choices choices(*this, *ctx.subject_type);
    std::size_t budget = kMostChosenReads;
    const std::unique_ptr<ChoiceTree> tree = lift_all(choices, call.args.front(), budget);
    if (tree == nullptr || std::holds_alternative<parse::Expr>(tree->node)) return std::nullopt;
    // Another aggregate reads the choice as it stands, a set of values, but
    // where an operand is a test of a walk, which alone would be one answer
    // for the object: the aggregate of that test reads one answer per value.
    const bool quantifier = is_std_call(call) && (call.name == "any" || call.name == "all");
    if (!quantifier && !chooses_test(choices, *tree)) return std::nullopt;
    const Leaf aggregated = [&](const parse::Expr& chosen) {
        parse::FunctionCall read{.module = call.module, .name = call.name, .args = {chosen}, .kwargs = {}};
        return compile_expr_ctx(parse::Expr(std::move(read)), ctx);
    };
    return compile_choices(*this, *tree, ctx, aggregated);
}

std::optional<ir::IrExpr> Compiler::try_values_exist(const parse::Expr& operand, const ExprContext& ctx) {
    if (ctx.is_free()) return std::nullopt;
    const Choices choices(*this, *ctx.subject_type);
    std::size_t budget = kMostChosenReads;
    const std::unique_ptr<ChoiceTree> tree = lift_all(choices, operand, budget);
    // A choice of sets of values is a set whose existence the choice itself
    // tells; one of a test of a walk is lifted.
    if (tree != nullptr && std::holds_alternative<ChoiceTree::Node>(tree->node) && chooses_test(choices, *tree)) {
        const Leaf present = [&](const parse::Expr& e) { return walk_values_exist(e, ctx); };
        return compile_choices(*this, *tree, ctx, present);
    }
    // A test of a walk: whether it answers for some value, not the one answer
    // for the object it is standing alone, which is always there.
    if (!is_truth_test(operand)) return std::nullopt;
    auto combinations = walk_combinations(operand, ctx, 1, false);
    if (!combinations) return std::nullopt;
    return combinations_have_value(std::move(*combinations));
}

}  // namespace zorva::compiler
