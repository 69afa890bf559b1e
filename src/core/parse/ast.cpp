#include "core/parse/ast.hpp"

#include <vector>

#include "core/parse/ast_spine.hpp"

namespace zorva::parse {

std::string ObjectRef::qualified_name() const {
    if (!module) return name;
    std::string out;
    out.reserve(module->size() + 2 + name.size());
    out += *module;
    out += "::";
    out += name;
    return out;
}

Path Path::absolute(std::string name) {
    Path p;
    p.steps.push_back(PathStep{PathStep::Name{std::move(name)}});
    p.partial = false;
    return p;
}

Path Path::relative(std::string name) {
    Path p = absolute(std::move(name));
    p.partial = true;
    return p;
}

namespace detail {
namespace {

template <class T>
const Expr* boxed(const Box<T>& b) noexcept {
    return b.get();
}

struct SpineOf {
    const Expr* operator()(const Box<ShapeExpr>& s) const noexcept {
        return s.get() && s->expr ? &*s->expr : nullptr;
    }
    const Expr* operator()(const Box<BinOp>& b) const noexcept { return b.get() ? &b->left : nullptr; }
    const Expr* operator()(const Box<UnaryOp>& u) const noexcept { return u.get() ? &u->operand : nullptr; }
    const Expr* operator()(const Box<TypeCast>& c) const noexcept { return c.get() ? &c->expr : nullptr; }
    const Expr* operator()(const Box<IfElse>& i) const noexcept { return i.get() ? &i->if_expr : nullptr; }
    const Expr* operator()(const Expr::Union& u) const noexcept { return boxed(u.left); }
    const Expr* operator()(const Expr::Except& u) const noexcept { return boxed(u.left); }
    const Expr* operator()(const Expr::Intersect& u) const noexcept { return boxed(u.left); }
    const Expr* operator()(const Expr::Index& x) const noexcept { return boxed(x.expr); }
    const Expr* operator()(const Expr::Slice& x) const noexcept { return boxed(x.expr); }
    const Expr* operator()(const Expr::FieldAccess& x) const noexcept { return boxed(x.expr); }
    const Expr* operator()(const Expr::PathStepOn& x) const noexcept { return boxed(x.expr); }
    const Expr* operator()(const Expr::TupleIndex& x) const noexcept { return boxed(x.expr); }
    const Expr* operator()(const Expr::Detached& x) const noexcept { return boxed(x.expr); }
    const Expr* operator()(const Expr::TypeIs& x) const noexcept { return boxed(x.expr); }
    template <class T>
    const Expr* operator()(const T&) const noexcept {
        return nullptr;
    }
};

}  // namespace

const Expr* spine_child(const Expr& e) noexcept { return std::visit(SpineOf{}, e.node); }

}  // namespace detail

namespace {

// A copy of node n whose spine child is `child` and whose other children are
// copies of n's.
struct Rebuild {
    Expr& child;

    Expr::Node operator()(const Box<ShapeExpr>& s) const {
        return Box<ShapeExpr>(ShapeExpr{std::move(child), s->elements, s->marker_offset});
    }
    Expr::Node operator()(const Box<BinOp>& b) const { return Box<BinOp>(BinOp{std::move(child), b->op, b->right}); }
    Expr::Node operator()(const Box<UnaryOp>& u) const { return Box<UnaryOp>(UnaryOp{u->op, std::move(child)}); }
    Expr::Node operator()(const Box<TypeCast>& c) const { return Box<TypeCast>(TypeCast{std::move(child), c->ty}); }
    Expr::Node operator()(const Box<IfElse>& i) const {
        return Box<IfElse>(IfElse{std::move(child), i->condition, i->else_expr});
    }
    Expr::Node operator()(const Expr::Union& u) const { return Expr::Union{std::move(child), u.right}; }
    Expr::Node operator()(const Expr::Except& u) const { return Expr::Except{std::move(child), u.right}; }
    Expr::Node operator()(const Expr::Intersect& u) const { return Expr::Intersect{std::move(child), u.right}; }
    Expr::Node operator()(const Expr::Index& x) const { return Expr::Index{std::move(child), x.index}; }
    Expr::Node operator()(const Expr::Slice& x) const { return Expr::Slice{std::move(child), x.lower, x.upper}; }
    Expr::Node operator()(const Expr::FieldAccess& x) const { return Expr::FieldAccess{std::move(child), x.field}; }
    Expr::Node operator()(const Expr::PathStepOn& x) const { return Expr::PathStepOn{std::move(child), x.step}; }
    Expr::Node operator()(const Expr::TupleIndex& x) const { return Expr::TupleIndex{std::move(child), x.index}; }
    Expr::Node operator()(const Expr::Detached&) const { return Expr::Detached{std::move(child)}; }
    Expr::Node operator()(const Expr::TypeIs& x) const { return Expr::TypeIs{std::move(child), x.ty}; }
    template <class T>
    Expr::Node operator()(const T& leaf) const {
        return leaf;  // only reached for kinds without a spine, which copy as they are
    }
};

Expr::Node copy_node(const Expr& src) {
    std::vector<const Expr*> chain;
    const Expr* p = &src;
    for (const Expr* c; (c = detail::spine_child(*p)) != nullptr; p = c) chain.push_back(p);
    if (chain.empty()) return src.node;
    Expr acc(Expr::Node(p->node));
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Expr::Node next = std::visit(Rebuild{acc}, (*it)->node);
        acc = Expr(std::move(next));
    }
    return std::move(acc.node);
}

}  // namespace

Expr::Expr(Node n) noexcept : node(std::move(n)) {}

Expr::Expr(const Expr& o) : node(copy_node(o)) {}

Expr::Expr(Expr&& o) noexcept = default;

Expr& Expr::operator=(const Expr& o) {
    Node copy = copy_node(o);
    node = std::move(copy);
    return *this;
}

Expr& Expr::operator=(Expr&& o) noexcept {
    // Take o's contents before the old contents are released: o may live inside them.
    Node taken(std::move(o.node));
    node = std::move(taken);
    return *this;
}

Expr::~Expr() {
    Expr* child = detail::spine_child(*this);
    if (child == nullptr || detail::spine_child(*child) == nullptr) return;
    // Detach the spine one node at a time; each released node has lost its spine
    // child, so releasing it recurses only into its other children.
    Expr cur(std::move(*child));
    while (Expr* next = detail::spine_child(cur)) {
        Expr taken(std::move(*next));
        cur = std::move(taken);
    }
}

Stmt& Stmt::operator=(const Stmt& o) {
    Node copy(o.node);
    node = std::move(copy);
    return *this;
}

Stmt& Stmt::operator=(Stmt&& o) noexcept {
    Node taken(std::move(o.node));
    node = std::move(taken);
    return *this;
}

}  // namespace zorva::parse
