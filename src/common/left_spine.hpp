#pragma once
// A chain of binary operators grouped to the left (a or b or c ...) is as long
// as the text makes it: generated queries write hundreds or thousands of terms.
// A walk of such a tree follows the chain's left operands in a loop and
// recurses only into the right ones, so the chain's length costs no stack.
// For the syntax tree's BinOp and the IR's IrBinOp alike.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <type_traits>
#include <variant>
#include <vector>

namespace zorva {
namespace detail {

template <class BinOp>
using OperandOf = std::remove_cvref_t<decltype(BinOp::left)>;

template <class Alternative, class BinOp>
inline constexpr bool boxes = requires(const Alternative& a) {
    { *a } -> std::same_as<const BinOp&>;
};

// The alternative of an expression's variant that holds an operator node: each
// tree keeps its nodes in a box of its own.
template <class BinOp, class Node>
struct OperatorBox;

template <class BinOp, class... Alternatives>
struct OperatorBox<BinOp, std::variant<Alternatives...>> {
    static constexpr std::size_t index = [] {
        constexpr bool holds[] = {boxes<Alternatives, BinOp>...};
        return static_cast<std::size_t>(std::ranges::find(holds, true) - std::ranges::begin(holds));
    }();
    using type = std::variant_alternative_t<index, std::variant<Alternatives...>>;
};

template <class BinOp>
using OperatorBoxOf = typename OperatorBox<std::remove_const_t<BinOp>, typename OperandOf<BinOp>::Node>::type;

}  // namespace detail

// `top` and the operators down its left operands, outermost first; the last
// one's left operand is the chain's first operand.
template <class BinOp>
std::vector<const BinOp*> left_spine(const BinOp& top) {
    std::vector<const BinOp*> spine{&top};
    while (const auto* left = spine.back()->left.template get_if<detail::OperatorBoxOf<BinOp>>()) {
        spine.push_back(&**left);
    }
    return spine;
}

// The same, for a walk that changes the chain's operands in place.
template <class BinOp>
    requires(!std::is_const_v<BinOp>)
std::vector<BinOp*> left_spine(BinOp& top) {
    std::vector<BinOp*> spine{&top};
    while (auto* left = spine.back()->left.template get_if<detail::OperatorBoxOf<BinOp>>()) spine.push_back(&**left);
    return spine;
}

// The operands of the chain from `top`, left to right, for a walk that reads
// every operator of the chain alike.
template <class BinOp>
std::vector<const detail::OperandOf<BinOp>*> chain_operands(const BinOp& top) {
    const auto spine = left_spine(top);
    std::vector<const detail::OperandOf<BinOp>*> out;
    out.reserve(spine.size() + 1);
    out.push_back(&spine.back()->left);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) out.push_back(&(*it)->right);
    return out;
}

// The chain from `top` again, each operand replaced by `f` of it, left to
// right, for a rewrite of the tree.
template <class BinOp, class F>
detail::OperandOf<BinOp> rebuilt_chain(const BinOp& top, F&& f) {
    using Expr = detail::OperandOf<BinOp>;
    const auto spine = left_spine(top);
    Expr out = f(spine.back()->left);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) out = Expr(BinOp{std::move(out), (*it)->op, f((*it)->right)});
    return out;
}

}  // namespace zorva
