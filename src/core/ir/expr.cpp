/*
 * Copies, assigns, destroys and inspects expressions whose chains may be too long for recursion.
 * detail::spine_child finds the one child a chain runs through, and rebuilt makes the same node
 * around a new such child, so the two switches must cover the same kinds. Both copy operations go
 * through copy_node, which uses the pair to copy a chain in a loop; the destructor uses
 * spine_child to take one apart. The assertions before them fix the sizes of several variants and
 * some positions at compile time.
 */
#include <algorithm>
#include <vector>

#include "core/ir/expr_spine.hpp"
#include "core/ir/ir.hpp"
#include "core/ir/kinds_detail.hpp"

namespace zorva::ir {

// The kind numbers are part of the representation's contract.
static_assert(std::variant_size_v<IrExpr::Node> == 39);
// These spot checks fail when an alternative is inserted or removed ahead of a listed position.
// Two unlisted neighbours that trade places would pass them.
static_assert(std::is_same_v<std::variant_alternative_t<3, IrExpr::Node>, Box<IrBinOp>>);
static_assert(std::is_same_v<std::variant_alternative_t<10, IrExpr::Node>, IrExpr::Null>);
static_assert(std::is_same_v<std::variant_alternative_t<22, IrExpr::Node>, IrExpr::NamedTuple>);
static_assert(std::is_same_v<std::variant_alternative_t<28, IrExpr::Node>, IrExpr::Row>);
static_assert(std::is_same_v<std::variant_alternative_t<38, IrExpr::Node>, IrExpr::RawSql>);
static_assert(std::variant_size_v<IrStmt::Node> == 11);
static_assert(std::is_same_v<std::variant_alternative_t<10, IrStmt::Node>, IrStmt::ScalarUnion>);
static_assert(std::variant_size_v<IrShapePointer::Node> == 6);
static_assert(std::variant_size_v<IrArraySource::Node> == 8);
static_assert(std::variant_size_v<IrFreeExpr::Node> == 6);
static_assert(std::variant_size_v<IrPathJoin::Node> == 6);
static_assert(std::variant_size_v<IrMultiLinkValueSource::Node> == 6);

namespace {

// Dereferences get_if without a test, so the caller must already have matched the kind, as the
// switches below do.
template <class K>
const K& as(const IrExpr& e) noexcept {
    return *e.get_if<K>();
}

}  // namespace

namespace detail {

// The boxed operators are tested for null because moving from one leaves an empty box. The
// destructor relies on this: a node whose contents were taken away reports no spine child.
const IrExpr* spine_child(const IrExpr& e) noexcept {
    using E = IrExpr;
    switch (e.kind()) {
    case E::kind_of<Box<IrBinOp>>: {
        const IrBinOp* b = as<Box<IrBinOp>>(e).get();
        return b != nullptr ? &b->left : nullptr;
    }
    case E::kind_of<Box<IrUnaryOp>>: {
        const IrUnaryOp* u = as<Box<IrUnaryOp>>(e).get();
        return u != nullptr ? &u->operand : nullptr;
    }
    case E::kind_of<Box<IrTypeCast>>: {
        const IrTypeCast* c = as<Box<IrTypeCast>>(e).get();
        return c != nullptr ? &c->expr : nullptr;
    }
    case E::kind_of<E::SetOp>: return as<E::SetOp>(e).left.get();
    case E::kind_of<E::CompositeField>: return as<E::CompositeField>(e).expr.get();
    case E::kind_of<E::Subscript>: return as<E::Subscript>(e).expr.get();
    case E::kind_of<E::JsonbField>: return as<E::JsonbField>(e).expr.get();
    case E::kind_of<E::JsonbIndex>: return as<E::JsonbIndex>(e).expr.get();
    case E::kind_of<E::Slice>: return as<E::Slice>(e).expr.get();
    default: return nullptr;
    }
}

}  // namespace detail

namespace {

// A copy of `e` whose spine child is `child` and whose other children are copies
// of e's.
IrExpr rebuilt(const IrExpr& e, IrExpr&& child) {
    using E = IrExpr;
    // Needs an `e` that has not been moved from, since the boxes are dereferenced directly.
    // copy_node meets this by passing nodes for which spine_child returned a child.
    switch (e.kind()) {
    case E::kind_of<Box<IrBinOp>>: {
        const IrBinOp& b = *as<Box<IrBinOp>>(e);
        return IrBinOp{std::move(child), b.op, b.right};
    }
    case E::kind_of<Box<IrUnaryOp>>: return IrUnaryOp{as<Box<IrUnaryOp>>(e)->op, std::move(child)};
    case E::kind_of<Box<IrTypeCast>>: {
        const IrTypeCast& c = *as<Box<IrTypeCast>>(e);
        return IrTypeCast{std::move(child), c.pg_type, c.tuple_shape, c.is_enum};
    }
    case E::kind_of<E::SetOp>: {
        const auto& s = as<E::SetOp>(e);
        return E::SetOp{s.op, std::move(child), s.right, s.mode};
    }
    case E::kind_of<E::CompositeField>: {
        const auto& x = as<E::CompositeField>(e);
        return E::CompositeField{std::move(child), x.field, x.pg_type};
    }
    case E::kind_of<E::Subscript>: {
        const auto& x = as<E::Subscript>(e);
        return E::Subscript{std::move(child), x.index, x.is_array};
    }
    case E::kind_of<E::JsonbField>: return E::JsonbField{std::move(child), as<E::JsonbField>(e).field};
    case E::kind_of<E::JsonbIndex>: return E::JsonbIndex{std::move(child), as<E::JsonbIndex>(e).index};
    case E::kind_of<E::Slice>: {
        const auto& x = as<E::Slice>(e);
        return E::Slice{std::move(child), x.lower, x.upper, x.is_array};
    }
    default: return IrExpr(E::Node(e.node));  // a kind without a spine copies as it is
    }
}

IrExpr::Node copy_node(const IrExpr& src) {
    std::vector<const IrExpr*> chain;
    const IrExpr* p = &src;
    // Each node is pushed before `p` moves on, so the chain holds the nodes with a spine child,
    // outermost first, and `p` ends on the innermost one, which has none.
    for (const IrExpr* c; (c = detail::spine_child(*p)) != nullptr; p = c) chain.push_back(p);
    if (chain.empty()) return src.node;
    IrExpr acc(IrExpr::Node(p->node));
    // Builds from the inside out. For (a + b) + c the chain is [outer, inner] and `acc` starts as
    // a copy of a; the inner node makes it a + b, then the outer one adds c.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) acc = rebuilt(**it, std::move(acc));
    return std::move(acc.node);
}

}  // namespace

IrExpr::IrExpr() : node(Null{}) {}

ZORVA_IR_DEFINE_KIND_NODE(IrExpr)

IrExpr::IrExpr(const IrExpr& o) : node(copy_node(o)) {}

IrExpr::IrExpr(IrExpr&& o) noexcept = default;

IrExpr& IrExpr::operator=(const IrExpr& o) {
    // The copy is finished before the old node is released, so `o` may be this expression or a
    // part of it, and a copy that throws leaves the target unchanged.
    Node copy = copy_node(o);
    node = std::move(copy);
    return *this;
}

IrExpr& IrExpr::operator=(IrExpr&& o) noexcept {
    // Take o's contents before the old contents are released: o may live inside them.
    Node taken(std::move(o.node));
    node = std::move(taken);
    return *this;
}

IrExpr::~IrExpr() {
    IrExpr* child = detail::spine_child(*this);
    // With at most one spine step left, ordinary member destruction is shallow enough and nothing
    // has to be detached.
    if (child == nullptr || detail::spine_child(*child) == nullptr) return;
    // Detach the spine one node at a time; each released node has lost its spine
    // child, so releasing it recurses only into its other children.
    IrExpr cur(std::move(*child));
    while (IrExpr* next = detail::spine_child(cur)) {
        // `next` points into `cur`, so its contents are moved out before the assignment releases
        // the old node.
        IrExpr taken(std::move(*next));
        cur = std::move(taken);
    }
}

// Lists name and element pairs for a row that has names and is marked as a free object; other
// expressions give nullopt. The element pointers lead into this expression and last only while its
// row is unchanged.
std::optional<std::vector<IrExpr::FieldRef>> IrExpr::free_object_fields() const {
    const auto* row = get_if<Row>();
    if (row == nullptr || !row->names || !row->is_free_object) return std::nullopt;
    const std::vector<std::string>& names = *row->names;
    // Stops at the shorter list: three names with two elements give two pairs.
    const std::size_t n = std::min(names.size(), row->elements.size());
    std::vector<FieldRef> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(names[i], &row->elements[i]);
    return out;
}

}  // namespace zorva::ir
