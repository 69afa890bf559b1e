// Structural equality of the syntax tree. Records compare field by field; the
// only hand-written rule is Expr's, which follows left-deep chains in a loop.
#include "core/parse/ast.hpp"
#include "core/parse/ast_spine.hpp"

namespace zorva::parse {

// A defaulted comparison goes through the members in declaration order, so a field added to one of
// these records is compared without an edit here. The hand-written functions further down list
// their fields and have to be extended by hand.
bool operator==(const ObjectRef&, const ObjectRef&) = default;
bool operator==(const PathStep::Name&, const PathStep::Name&) = default;
bool operator==(const PathStep::TypeIntersection&, const PathStep::TypeIntersection&) = default;
bool operator==(const PathStep::LinkProp&, const PathStep::LinkProp&) = default;
bool operator==(const PathStep::Backlink&, const PathStep::Backlink&) = default;
bool operator==(const PathStep&, const PathStep&) = default;
bool operator==(const Path&, const Path&) = default;
// A variant compares the alternative first, so Int never equals Float, and
// doubles compare by IEEE equality.
bool operator==(const Literal&, const Literal&) = default;
bool operator==(const TypeExpr::Named&, const TypeExpr::Named&) = default;
bool operator==(const TypeExpr::Tuple&, const TypeExpr::Tuple&) = default;
bool operator==(const TypeExpr::Array&, const TypeExpr::Array&) = default;
bool operator==(const TypeExpr&, const TypeExpr&) = default;
bool operator==(const TupleTypeElement&, const TupleTypeElement&) = default;
bool operator==(const FunctionCall&, const FunctionCall&) = default;
bool operator==(const Expr::Parameter&, const Expr::Parameter&) = default;
bool operator==(const Expr::Tuple&, const Expr::Tuple&) = default;
bool operator==(const Expr::NamedTuple&, const Expr::NamedTuple&) = default;
bool operator==(const Expr::Array&, const Expr::Array&) = default;
bool operator==(const Expr::Set&, const Expr::Set&) = default;
bool operator==(const Expr::SubQuery&, const Expr::SubQuery&) = default;
bool operator==(const Expr::Union&, const Expr::Union&) = default;
bool operator==(const Expr::Except&, const Expr::Except&) = default;
bool operator==(const Expr::Intersect&, const Expr::Intersect&) = default;
bool operator==(const Expr::Global&, const Expr::Global&) = default;
bool operator==(const Expr::Index&, const Expr::Index&) = default;
bool operator==(const Expr::Slice&, const Expr::Slice&) = default;
bool operator==(const Expr::FieldAccess&, const Expr::FieldAccess&) = default;
bool operator==(const Expr::PathStepOn&, const Expr::PathStepOn&) = default;
bool operator==(const Expr::TupleIndex&, const Expr::TupleIndex&) = default;
bool operator==(const Expr::Detached&, const Expr::Detached&) = default;
bool operator==(const Expr::TypeIs&, const Expr::TypeIs&) = default;
bool operator==(const Expr::GroupKey&, const Expr::GroupKey&) = default;
// Compares both operands, the left one included. The loop for Expr does not come through here for
// a boxed BinOp: it uses the EqualExceptSpine rule, which leaves the left operand to the next
// turn.
bool operator==(const BinOp&, const BinOp&) = default;
bool operator==(const UnaryOp&, const UnaryOp&) = default;
bool operator==(const IfElse&, const IfElse&) = default;
bool operator==(const TypeCast&, const TypeCast&) = default;
bool operator==(const SortExpr&, const SortExpr&) = default;
// Written out: clang 19 crashes instantiating the defaulted form, whose
// comparison of `nested` (an optional list of the type being compared) recurses
// into its own constraint check.
bool operator==(const ShapeElement& a, const ShapeElement& b) {
    // Keeps an absent list distinct from a present but empty one, and makes the dereference of
    // b.nested below valid once a.nested is known to be set.
    if (a.nested.has_value() != b.nested.has_value()) return false;
    if (a.nested) {
        const auto& x = *a.nested;
        const auto& y = *b.nested;
        // Sizes must match before the loop, which indexes y with positions taken from x.
        if (x.size() != y.size()) return false;
        // Each element comparison calls this same operator, so nested shapes recurse one level per
        // nesting depth.
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!(x[i] == y[i])) return false;
    }
    // A new field of ShapeElement must be added to this list, or elements that differ only in it
    // would compare equal. marker_offset counts too, so two otherwise identical elements with
    // different offsets are unequal.
    return a.path == b.path && a.splat == b.splat && a.compexpr == b.compexpr && a.op == b.op &&
           a.filter == b.filter && a.order_by == b.order_by && a.offset == b.offset && a.limit == b.limit &&
           a.marker_offset == b.marker_offset;
}
bool operator==(const ShapeExpr&, const ShapeExpr&) = default;
bool operator==(const LockClause&, const LockClause&) = default;
bool operator==(const UnlessConflict&, const UnlessConflict&) = default;
bool operator==(const CteDef&, const CteDef&) = default;
bool operator==(const SelectStmt&, const SelectStmt&) = default;
bool operator==(const InsertStmt&, const InsertStmt&) = default;
bool operator==(const UpdateStmt&, const UpdateStmt&) = default;
bool operator==(const DeleteStmt&, const DeleteStmt&) = default;
bool operator==(const GroupStmt&, const GroupStmt&) = default;
bool operator==(const WithStmt&, const WithStmt&) = default;
bool operator==(const ForStmt&, const ForStmt&) = default;
bool operator==(const Stmt::Analyze&, const Stmt::Analyze&) = default;
// The node alone: the kind accessors' base has no equality to default to.
bool operator==(const Stmt& a, const Stmt& b) { return a.node == b.node; }

namespace {

// Guards the dereferences in the visitor below. When it returns false, callers compare the raw
// pointers instead: two nulls are equal, and one null against a node is not.
template <class T>
bool both_present(const Box<T>& a, const Box<T>& b) {
    return a.get() != nullptr && b.get() != nullptr;
}

// Compares every field of two nodes of the same variant except the spine child;
// for kinds without a spine that is the whole node.
struct EqualExceptSpine {
    const Expr::Node& other;

    // The argument only serves to deduce T. std::get throws if the other node holds a different
    // alternative, so the variant indexes must have been found equal before the visit.
    template <class T>
    const T& same(const T&) const {
        return std::get<T>(other);
    }

    // Checks only whether a subject is present on both sides; the subject itself is the spine
    // child and is compared on the loop's next turn.
    bool operator()(const Box<ShapeExpr>& a) const {
        const auto& b = same(a);
        if (!both_present(a, b)) return a.get() == b.get();
        return a->expr.has_value() == b->expr.has_value() && a->elements == b->elements &&
               a->marker_offset == b->marker_offset;
    }
    // For "a + b + c" against "a + b + d" the operators match, c and d differ, and the answer is
    // false before either "a + b" is looked at.
    bool operator()(const Box<BinOp>& a) const {
        const auto& b = same(a);
        if (!both_present(a, b)) return a.get() == b.get();
        return a->op == b->op && a->right == b->right;
    }
    bool operator()(const Box<UnaryOp>& a) const {
        const auto& b = same(a);
        if (!both_present(a, b)) return a.get() == b.get();
        return a->op == b->op;
    }
    bool operator()(const Box<TypeCast>& a) const {
        const auto& b = same(a);
        if (!both_present(a, b)) return a.get() == b.get();
        return a->ty == b->ty;
    }
    // The condition and the else branch are compared here by recursion; the remaining child is the
    // spine and is left to the loop.
    bool operator()(const Box<IfElse>& a) const {
        const auto& b = same(a);
        if (!both_present(a, b)) return a.get() == b.get();
        return a->condition == b->condition && a->else_expr == b->else_expr;
    }
    bool operator()(const Expr::Union& a) const { return a.right == same(a).right; }
    bool operator()(const Expr::Except& a) const { return a.right == same(a).right; }
    bool operator()(const Expr::Intersect& a) const { return a.right == same(a).right; }
    bool operator()(const Expr::Index& a) const { return a.index == same(a).index; }
    bool operator()(const Expr::Slice& a) const {
        const auto& b = same(a);
        return a.lower == b.lower && a.upper == b.upper;
    }
    bool operator()(const Expr::FieldAccess& a) const { return a.field == same(a).field; }
    bool operator()(const Expr::PathStepOn& a) const { return a.step == same(a).step; }
    bool operator()(const Expr::TupleIndex& a) const { return a.index == same(a).index; }
    // Nothing is left to compare besides the spine child, as the equal variant indexes already
    // show that both are Detached.
    bool operator()(const Expr::Detached&) const { return true; }
    bool operator()(const Expr::TypeIs& a) const { return a.ty == same(a).ty; }
    // Overload resolution prefers the exact overloads above, so this takes the remaining kinds and
    // compares them whole. A new kind with a spine child needs its own overload, otherwise its
    // chain would be compared by recursion here.
    template <class T>
    bool operator()(const T& a) const {
        return a == same(a);
    }
};

}  // namespace

bool operator==(const Expr& a, const Expr& b) {
    const Expr* x = &a;
    const Expr* y = &b;
    for (;;) {
        // Must come before the visit, because the visitor fetches the other node's alternative by
        // the type of this one.
        if (x->node.index() != y->node.index()) return false;
        if (!std::visit(EqualExceptSpine{y->node}, x->node)) return false;
        const Expr* cx = detail::spine_child(*x);
        const Expr* cy = detail::spine_child(*y);
        // Pointer equality holds here only if both are null, meaning both chains ended together.
        // If just one ended, the chains differ in length and the trees are unequal.
        if (cx == nullptr || cy == nullptr) return cx == cy;
        // Stepping down instead of calling this operator again keeps a chain of 10,000 left-nested
        // additions on one stack frame.
        x = cx;
        y = cy;
    }
}

}  // namespace zorva::parse
