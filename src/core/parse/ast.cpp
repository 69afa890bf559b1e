/*
 * Copies, moves and destroys expression trees without recursing along their deepest direction. For
 * many kinds of node one child, such as the left operand or the base of a postfix form, is the
 * spine child; copying and release follow it in a loop and recurse just into the other children.
 * SpineOf and CopyShell must pick the same child for a kind, because the copy loop advances source
 * and destination side by side. Assignment sets the new contents aside before dropping the old,
 * since either may contain the other.
 */
#include "core/parse/ast.hpp"

#include <vector>

#include "core/parse/ast_spine.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::parse {

std::string ObjectRef::qualified_name() const { return module ? schema::qualified_name(*module, name) : name; }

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

// Picks the child that the loops follow. The plain overloads win over the template at the end, so
// a kind with no overload counts as a leaf and ends the spine. A new kind with a leading operand
// needs an overload here and a matching one in CopyShell.
struct SpineOf {
    const Expr* operator()(const Box<ShapeExpr>& s) const noexcept {
        // A shape may have no subject; the spine then ends at the shape itself.
        return s.get() && s->expr ? &*s->expr : nullptr;
    }
    const Expr* operator()(const Box<BinOp>& b) const noexcept { return b.get() ? &b->left : nullptr; }
    const Expr* operator()(const Box<UnaryOp>& u) const noexcept { return u.get() ? &u->operand : nullptr; }
    const Expr* operator()(const Box<TypeCast>& c) const noexcept { return c.get() ? &c->expr : nullptr; }
    // The value before the condition is the spine; the condition and the else branch are ordinary
    // children, reached by recursion when copying.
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

// The pointer is borrowed from e and is null at the end of a spine or at a moved-from box.
const Expr* spine_child(const Expr& e) noexcept { return std::visit(SpineOf{}, e.node); }

}  // namespace detail

namespace {

// Declared early because CopyShell and copy_into call each other.
void copy_into(Expr& dst, const Expr& src);

// Makes `dst` a copy of one node except for its spine child, which is left
// empty, and returns the slot of that child; kinds without a spine child are
// copied whole and give null. Each node is made in place, so a level of
// recursion into a non-spine child costs only a small frame.
struct CopyShell {
    Expr& dst;

    template <class T>
    T* put() const {
        auto box = Box<T>::make();
        // Stays valid after the box is moved into the variant: moving a box hands over its pointer
        // and leaves the T where it is.
        T* raw = box.get();
        dst.node.template emplace<Box<T>>(std::move(box));
        return raw;
    }
    template <class T>
    T& put_plain(T value) const {
        return dst.node.template emplace<T>(std::move(value));
    }
    // A moved-from box is copied as it is.
    template <class T>
    bool empty(const Box<T>& b) const {
        // Has to run before the visitor reads through the box, since a moved-from box holds null.
        if (b.get() != nullptr) return false;
        dst.node.template emplace<Box<T>>(b);
        return true;
    }

    Expr* operator()(const Box<ShapeExpr>& s) const {
        if (empty(s)) return nullptr;
        ShapeExpr* n = put<ShapeExpr>();
        // Expressions inside the elements are copied by Expr's copy constructor, so each starts a
        // spine loop of its own.
        n->elements = s->elements;
        n->marker_offset = s->marker_offset;
        // The optional is filled only if the source has a subject, which keeps the copy equal to
        // it; the loop then writes into the new empty Expr.
        return s->expr ? &n->expr.emplace() : nullptr;
    }
    Expr* operator()(const Box<BinOp>& b) const {
        if (empty(b)) return nullptr;
        BinOp* n = put<BinOp>();
        n->op = b->op;
        // The right operand is finished here by recursion, while the left slot goes back to the
        // loop. A long chain in the right operand is in turn walked by that call's own loop.
        copy_into(n->right, b->right);
        return &n->left;
    }
    Expr* operator()(const Box<UnaryOp>& u) const {
        if (empty(u)) return nullptr;
        UnaryOp* n = put<UnaryOp>();
        n->op = u->op;
        return &n->operand;
    }
    Expr* operator()(const Box<TypeCast>& c) const {
        if (empty(c)) return nullptr;
        TypeCast* n = put<TypeCast>();
        n->ty = c->ty;
        return &n->expr;
    }
    Expr* operator()(const Box<IfElse>& i) const {
        if (empty(i)) return nullptr;
        IfElse* n = put<IfElse>();
        copy_into(n->condition, i->condition);
        copy_into(n->else_expr, i->else_expr);
        return &n->if_expr;
    }
    Expr* operator()(const Expr::Union& x) const {
        // The left box starts with an empty Expr as the slot to fill; copying x.right copies that
        // whole subtree at once.
        auto& n = put_plain(Expr::Union{Box<Expr>::make(), x.right});
        return n.left.get();
    }
    Expr* operator()(const Expr::Except& x) const {
        auto& n = put_plain(Expr::Except{Box<Expr>::make(), x.right});
        return n.left.get();
    }
    Expr* operator()(const Expr::Intersect& x) const {
        auto& n = put_plain(Expr::Intersect{Box<Expr>::make(), x.right});
        return n.left.get();
    }
    Expr* operator()(const Expr::Index& x) const {
        auto& n = put_plain(Expr::Index{Box<Expr>::make(), x.index});
        return n.expr.get();
    }
    Expr* operator()(const Expr::Slice& x) const {
        auto& n = put_plain(Expr::Slice{Box<Expr>::make(), x.lower, x.upper});
        return n.expr.get();
    }
    Expr* operator()(const Expr::FieldAccess& x) const {
        auto& n = put_plain(Expr::FieldAccess{Box<Expr>::make(), x.field});
        return n.expr.get();
    }
    Expr* operator()(const Expr::PathStepOn& x) const {
        auto& n = put_plain(Expr::PathStepOn{Box<Expr>::make(), x.step});
        return n.expr.get();
    }
    Expr* operator()(const Expr::TupleIndex& x) const {
        auto& n = put_plain(Expr::TupleIndex{Box<Expr>::make(), x.index});
        return n.expr.get();
    }
    Expr* operator()(const Expr::Detached&) const { return put_plain(Expr::Detached{Box<Expr>::make()}).expr.get(); }
    Expr* operator()(const Expr::TypeIs& x) const {
        auto& n = put_plain(Expr::TypeIs{Box<Expr>::make(), x.ty});
        return n.expr.get();
    }
    template <class T>
    Expr* operator()(const T& leaf) const {
        // Lists of expressions inside a leaf, such as call arguments, are copied element by
        // element, each through Expr's copy constructor.
        dst.node.template emplace<T>(leaf);
        return nullptr;
    }
};

// Copies down the spine in a loop, recursing only into the other children.
void copy_into(Expr& dst, const Expr& src) {
    // dst must not contain src, because its node is overwritten while src is still being read.
    Expr* d = &dst;
    for (const Expr* s = &src; s != nullptr; s = detail::spine_child(*s)) {
        // For a + b + c, stored as (a + b) + c, the first turn copies the outer node and c, the
        // second the inner node and b, and the third copies a and returns null.
        d = std::visit(CopyShell{*d}, s->node);
        if (d == nullptr) return;
    }
}

// Releases a spine of two or more nodes one node at a time; each released
// node has lost its spine child, so releasing it recurses only into its other
// children.
[[gnu::noinline]] void release_spine(Expr& child) {
    // The parent keeps a moved-from child, whose destructor finds no chain left to follow.
    Expr cur(std::move(child));
    while (Expr* next = detail::spine_child(cur)) {
        // next points into cur, so its contents are taken out before the assignment frees cur's
        // old node. That node then goes without its chain, which keeps the destructor from nesting
        // once per level.
        Expr taken(std::move(*next));
        cur = std::move(taken);
    }
}

}  // namespace

// The kind enums must follow the variants' order.
template <class V, auto Kind, class T>
constexpr bool kind_is = std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind), V>, T>;
// The size check catches a kind added to just one of the two lists. The positions are sampled, so
// kinds not named here must be kept in order by hand.
static_assert(kind_is<Expr::Node, ExprKind::Path, Path> && kind_is<Expr::Node, ExprKind::Shape, Box<ShapeExpr>> &&
              kind_is<Expr::Node, ExprKind::TypeCast, Box<TypeCast>> && kind_is<Expr::Node, ExprKind::Literal, Literal> &&
              kind_is<Expr::Node, ExprKind::SubQuery, Expr::SubQuery> &&
              kind_is<Expr::Node, ExprKind::Global, Expr::Global> && kind_is<Expr::Node, ExprKind::TypeIs, Expr::TypeIs> &&
              kind_is<Expr::Node, ExprKind::GroupKey, Expr::GroupKey> &&
              std::variant_size_v<Expr::Node> == static_cast<std::size_t>(ExprKind::GroupKey) + 1);
static_assert(kind_is<Stmt::Node, StmtKind::Select, SelectStmt> && kind_is<Stmt::Node, StmtKind::With, WithStmt> &&
              kind_is<Stmt::Node, StmtKind::Analyze, Stmt::Analyze> &&
              std::variant_size_v<Stmt::Node> == static_cast<std::size_t>(StmtKind::Analyze) + 1);

Expr::Expr(Node n) noexcept : node(std::move(n)) {}

// node starts as an empty Path, giving copy_into a fresh target that shares nothing with o.
Expr::Expr(const Expr& o) { copy_into(*this, o); }

Expr::Expr(Expr&& o) noexcept = default;

Expr& Expr::operator=(const Expr& o) {
    // Saves a full copy; the result would be the same without it.
    if (this != &o) {
        // Copied first: o may live inside the old contents.
        Expr copy(o);
        node = std::move(copy.node);
    }
    return *this;
}

Expr& Expr::operator=(Expr&& o) noexcept {
    // Take o's contents before the old contents are released: o may live inside them.
    Node taken(std::move(o.node));
    // Needs no self-assignment test: the contents move out and back in. The old payload is freed
    // here, and long chains in it are unwound by the destructors of its child expressions.
    node = std::move(taken);
    return *this;
}

Expr::~Expr() {
    Expr* child = detail::spine_child(*this);
    // The loop is used only if there are at least two nodes below this one. The temporaries in
    // release_spine run this destructor too; having lost their chain they fail the test, so the
    // recursion ends.
    if (child != nullptr && detail::spine_child(*child) != nullptr) release_spine(*child);
}

Stmt& Stmt::operator=(const Stmt& o) {
    // Statements have no spine loop: each nested Box<Stmt> costs a level of recursion, while the
    // expressions inside are copied by Expr's loop.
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
