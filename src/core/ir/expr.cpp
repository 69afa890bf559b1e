#include <algorithm>
#include <vector>

#include "core/ir/expr_spine.hpp"
#include "core/ir/ir.hpp"

namespace zorva::ir {

// The kind numbers are part of the representation's contract.
static_assert(std::variant_size_v<IrExpr::Node> == 39);
static_assert(std::is_same_v<std::variant_alternative_t<3, IrExpr::Node>, Box<IrBinOp>>);
static_assert(std::is_same_v<std::variant_alternative_t<10, IrExpr::Node>, IrExpr::Null>);
static_assert(std::is_same_v<std::variant_alternative_t<22, IrExpr::Node>, IrExpr::NamedTuple>);
static_assert(std::is_same_v<std::variant_alternative_t<28, IrExpr::Node>, IrExpr::Row>);
static_assert(std::is_same_v<std::variant_alternative_t<38, IrExpr::Node>, IrExpr::RawSql>);
static_assert(std::variant_size_v<IrStmt::Node> == 11);
static_assert(std::is_same_v<std::variant_alternative_t<10, IrStmt::Node>, IrStmt::ScalarUnion>);
static_assert(std::variant_size_v<IrShapePointer::Node> == 6);
static_assert(std::variant_size_v<IrArraySource::Node> == 7);
static_assert(std::variant_size_v<IrFreeExpr::Node> == 6);
static_assert(std::variant_size_v<IrPathJoin::Node> == 6);
static_assert(std::variant_size_v<IrMultiLinkValueSource::Node> == 6);

namespace detail {
namespace {

template <class T>
const IrExpr* boxed(const Box<T>& b) noexcept {
    return b.get();
}

struct SpineOf {
    const IrExpr* operator()(const Box<IrBinOp>& b) const noexcept { return b.get() ? &b->left : nullptr; }
    const IrExpr* operator()(const Box<IrUnaryOp>& u) const noexcept { return u.get() ? &u->operand : nullptr; }
    const IrExpr* operator()(const Box<IrTypeCast>& c) const noexcept { return c.get() ? &c->expr : nullptr; }
    const IrExpr* operator()(const IrExpr::SetOp& s) const noexcept { return boxed(s.left); }
    const IrExpr* operator()(const IrExpr::CompositeField& x) const noexcept { return boxed(x.expr); }
    const IrExpr* operator()(const IrExpr::Subscript& x) const noexcept { return boxed(x.expr); }
    const IrExpr* operator()(const IrExpr::JsonbField& x) const noexcept { return boxed(x.expr); }
    const IrExpr* operator()(const IrExpr::JsonbIndex& x) const noexcept { return boxed(x.expr); }
    const IrExpr* operator()(const IrExpr::Slice& x) const noexcept { return boxed(x.expr); }
    template <class T>
    const IrExpr* operator()(const T&) const noexcept {
        return nullptr;
    }
};

}  // namespace

const IrExpr* spine_child(const IrExpr& e) noexcept { return std::visit(SpineOf{}, e.node); }

}  // namespace detail

namespace {

// A copy of a node whose spine child is `child` and whose other children are
// copies of the node's.
struct Rebuild {
    IrExpr& child;

    IrExpr::Node operator()(const Box<IrBinOp>& b) const {
        return Box<IrBinOp>(IrBinOp{std::move(child), b->op, b->right});
    }
    IrExpr::Node operator()(const Box<IrUnaryOp>& u) const {
        return Box<IrUnaryOp>(IrUnaryOp{u->op, std::move(child)});
    }
    IrExpr::Node operator()(const Box<IrTypeCast>& c) const {
        return Box<IrTypeCast>(IrTypeCast{std::move(child), c->pg_type, c->tuple_shape});
    }
    IrExpr::Node operator()(const IrExpr::SetOp& s) const {
        return IrExpr::SetOp{s.op, std::move(child), s.right, s.mode};
    }
    IrExpr::Node operator()(const IrExpr::CompositeField& x) const {
        return IrExpr::CompositeField{std::move(child), x.field, x.pg_type};
    }
    IrExpr::Node operator()(const IrExpr::Subscript& x) const {
        return IrExpr::Subscript{std::move(child), x.index, x.is_array};
    }
    IrExpr::Node operator()(const IrExpr::JsonbField& x) const {
        return IrExpr::JsonbField{std::move(child), x.field};
    }
    IrExpr::Node operator()(const IrExpr::JsonbIndex& x) const {
        return IrExpr::JsonbIndex{std::move(child), x.index};
    }
    IrExpr::Node operator()(const IrExpr::Slice& x) const {
        return IrExpr::Slice{std::move(child), x.lower, x.upper, x.is_array};
    }
    template <class T>
    IrExpr::Node operator()(const T& leaf) const {
        return leaf;  // only reached for kinds without a spine, which copy as they are
    }
};

IrExpr::Node copy_node(const IrExpr& src) {
    std::vector<const IrExpr*> chain;
    const IrExpr* p = &src;
    for (const IrExpr* c; (c = detail::spine_child(*p)) != nullptr; p = c) chain.push_back(p);
    if (chain.empty()) return src.node;
    IrExpr acc(IrExpr::Node(p->node));
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        IrExpr::Node next = std::visit(Rebuild{acc}, (*it)->node);
        acc = IrExpr(std::move(next));
    }
    return std::move(acc.node);
}

}  // namespace

IrExpr::IrExpr() : node(Null{}) {}

IrExpr::IrExpr(const IrExpr& o) : node(copy_node(o)) {}

IrExpr::IrExpr(IrExpr&& o) noexcept = default;

IrExpr& IrExpr::operator=(const IrExpr& o) {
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
    if (child == nullptr || detail::spine_child(*child) == nullptr) return;
    // Detach the spine one node at a time; each released node has lost its spine
    // child, so releasing it recurses only into its other children.
    IrExpr cur(std::move(*child));
    while (IrExpr* next = detail::spine_child(cur)) {
        IrExpr taken(std::move(*next));
        cur = std::move(taken);
    }
}

std::optional<std::vector<IrExpr::FieldRef>> IrExpr::free_object_fields() const {
    const auto* row = get_if<Row>();
    if (row == nullptr || !row->names || !row->is_free_object) return std::nullopt;
    const std::vector<std::string>& names = *row->names;
    const std::size_t n = std::min(names.size(), row->elements.size());
    std::vector<FieldRef> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(names[i], &row->elements[i]);
    return out;
}

}  // namespace zorva::ir
