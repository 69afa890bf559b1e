/*
 * Turns syntax-tree nodes into one line of text by appending to a single string that is passed by
 * reference through the calls. The append_debug overloads for records choose labels and field
 * order and hand the values to item, which picks a form by type and calls back into append_debug
 * for tree types; this mutual recursion walks the tree. Expressions take a different route: a loop
 * goes down the spine, writing what precedes each spine child and collecting the nodes, and a
 * second loop closes them from the innermost outwards. Open and Close therefore hold two halves of
 * one layout and must agree for each node kind.
 */
#include "core/parse/ast_debug.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "common/text/float_text.hpp"
#include "common/text/integer.hpp"
#include "common/text/quote.hpp"
#include "core/parse/ast_spine.hpp"

namespace zorva::parse {
namespace {

// Appends out of line: the growth path of a string would otherwise be inlined
// into every frame of the printer, and deep trees recurse through those frames.
[[gnu::noinline]] void put(std::string& out, std::string_view text) { out.append(text); }
[[gnu::noinline]] void put(std::string& out, char c) { out.push_back(c); }

// Every value kind the tree holds; all declared before use so that the
// container templates find each other.
void item(std::string& out, const std::string& v);
void item(std::string& out, bool v);
void item(std::string& out, std::uint64_t v);
void item(std::string& out, const NamedExpr& v);
// The container templates call item unqualified. For an element such as std::string or bool,
// argument-dependent lookup does not search this namespace, so only overloads declared above the
// template's definition are found.
template <class T>
void item(std::string& out, const std::vector<T>& v);
template <class T>
void item(std::string& out, const std::optional<T>& v);
template <class T>
void item(std::string& out, const Box<T>& v);
// Bridges to the public overloads: a type with an append_debug overload needs no item of its own
// to be used as a field, list element or optional. The constraint keeps this template out of the
// choice for other types.
template <class T>
    requires requires(std::string& s, const T& x) { append_debug(s, x); }
[[gnu::noinline]] void item(std::string& out, const T& v) {
    append_debug(out, v);
}

void item(std::string& out, const std::string& v) { text::append_quoted(out, v); }

void item(std::string& out, bool v) { put(out, v ? "true" : "false"); }

// A template, so that signed literals and unsigned offsets each keep their own type on the way to
// the text library.
template <class Int>
[[gnu::noinline]] void append_int(std::string& out, Int v) {
    text::append_int(out, v);
}

void item(std::string& out, std::uint64_t v) { append_int(out, v); }

// Gives a pair the form `(first, second)`, so a list of them reads `[(n, e), (n, e)]`.
void item(std::string& out, const NamedExpr& v) {
    put(out, '(');
    item(out, v.first);
    put(out, ", ");
    append_debug(out, v.second);
    put(out, ')');
}

template <class T>
[[gnu::noinline]] void item(std::string& out, const std::vector<T>& v) {
    put(out, '[');
    // The separator goes before each element except the first: no elements give `[]`, one gives
    // `[a]`, three give `[a, b, c]`.
    bool first = true;
    for (const auto& e : v) {
        if (!first) put(out, ", ");
        first = false;
        item(out, e);
    }
    put(out, ']');
}

template <class T>
[[gnu::noinline]] void item(std::string& out, const std::optional<T>& v) {
    if (!v) {
        put(out, "None");
        return;
    }
    put(out, "Some(");
    item(out, *v);
    put(out, ')');
}

// A box leaves no trace in the text: the value appears as if it were held directly. A null box
// writes nothing, so an optional holding one gives `Some()`, not `None`.
template <class T>
void item(std::string& out, const Box<T>& v) {
    if (v.get() != nullptr) item(out, *v);
}

// Writes `Name { a: x, b: y }` field by field.
class Record {
public:
    // Writes the opening at once and keeps a reference to the string, which must outlive the
    // record. Fields appear in the order of the calls, and nothing closes the record by itself:
    // the chain has to finish with end().
    Record(std::string& out, std::string_view name) : out_(out) {
        put(out_, name);
        put(out_, " { ");
    }
    template <class T>
    [[gnu::noinline]] Record& field(std::string_view name, const T& v) {
        label(name);
        item(out_, v);
        return *this;
    }
    // Writes only the label, for a value the caller writes itself.
    Record& label(std::string_view name) {
        // Written ahead of every label but the first, so end() never has a trailing comma to
        // remove.
        if (!first_) put(out_, ", ");
        first_ = false;
        put(out_, name);
        put(out_, ": ");
        return *this;
    }
    void end() { put(out_, " }"); }

private:
    std::string& out_;
    bool first_ = true;
};

// Writes `Variant(a, b)`.
template <class... T>
[[gnu::noinline]] void positional(std::string& out, std::string_view name, const T&... values) {
    put(out, name);
    put(out, '(');
    // The fold over the comma operator runs strictly left to right, so values keep their argument
    // order and the flag is cleared before the second separator is chosen. Values a and b give
    // `Name(a, b)`; no values give `Name()`.
    bool first = true;
    ((put(out, first ? "" : ", "), first = false, item(out, values)), ...);
    put(out, ')');
}

// The debug text of an expression is written as an opening part, the spine
// child, and a closing part; `open` and `close` write the parts around the
// spine child (for kinds without one, `open` writes everything).
struct Open {
    std::string& out;

    // The overloads that use positional write a complete, balanced text. Their kinds have no
    // overload of their own in Close and end up in its empty fallback.
    void operator()(const Path& p) const { positional(out, "Path", p); }
    void operator()(const Box<ShapeExpr>& s) const {
        put(out, "Shape(ShapeExpr { expr: ");
        // Opens the optional by hand because its content is the spine child, written later by the
        // loop in open_spine. Close tests the same member to decide whether a bracket is due, so
        // the two conditions must stay the same.
        if (s.get() != nullptr) put(out, s->expr ? "Some(" : "None");
    }
    void operator()(const Box<BinOp>&) const { put(out, "BinOp(BinOp { left: "); }
    void operator()(const Box<UnaryOp>& u) const {
        put(out, "UnaryOp(UnaryOp { op: ");
        // The operator precedes the operand in this layout, so it belongs to the opening part;
        // Close has only the brackets left to write.
        if (u.get() != nullptr) put(out, debug_name(u->op));
        put(out, ", operand: ");
    }
    void operator()(const FunctionCall& f) const { positional(out, "FunctionCall", f); }
    void operator()(const Box<TypeCast>&) const { put(out, "TypeCast(TypeCast { expr: "); }
    void operator()(const Box<IfElse>&) const { put(out, "IfElse(IfElse { if_expr: "); }
    void operator()(const Literal& l) const { positional(out, "Literal", l); }
    void operator()(const Expr::Parameter& p) const { positional(out, "Parameter", p.name); }
    void operator()(const Expr::Tuple& t) const { positional(out, "Tuple", t.elements); }
    void operator()(const Expr::NamedTuple& t) const { positional(out, "NamedTuple", t.elements); }
    void operator()(const Expr::Array& a) const { positional(out, "Array", a.elements); }
    void operator()(const Expr::Set& s) const { positional(out, "Set", s.elements); }
    void operator()(const Expr::SubQuery& s) const { positional(out, "SubQuery", s.stmt); }
    // The three set operations print as `Union(left, right)`: the left side is the spine child,
    // and Close adds the comma and the right side.
    void operator()(const Expr::Union&) const { put(out, "Union("); }
    void operator()(const Expr::Except&) const { put(out, "Except("); }
    void operator()(const Expr::Intersect&) const { put(out, "Intersect("); }
    void operator()(const Expr::Global& g) const { positional(out, "Global", g.name); }
    // From here on, several kinds are variants with named fields. Their braces and labels are
    // spelled by hand, since Record cannot pause between a label and a value that is written
    // elsewhere; the spacing has to match what Record produces.
    void operator()(const Expr::Index&) const { put(out, "Index { expr: "); }
    void operator()(const Expr::Slice&) const { put(out, "Slice { expr: "); }
    void operator()(const Expr::FieldAccess&) const { put(out, "FieldAccess { expr: "); }
    void operator()(const Expr::PathStepOn&) const { put(out, "PathStepOn { expr: "); }
    void operator()(const Expr::TupleIndex&) const { put(out, "TupleIndex { expr: "); }
    void operator()(const Expr::Detached&) const { put(out, "Detached("); }
    void operator()(const Expr::TypeIs&) const { put(out, "TypeIs { expr: "); }
    void operator()(const Expr::GroupKey& k) const { positional(out, "GroupKey", k.name); }
};

// Writes what follows the spine child, starting with the comma before the next field. Each
// overload has to end exactly the brackets and braces that Open left open for the same kind.
struct Close {
    std::string& out;

    void operator()(const Box<ShapeExpr>& s) const {
        if (s.get() == nullptr) return;
        if (s->expr) put(out, ')');
        put(out, ", elements: ");
        item(out, s->elements);
        put(out, ", marker_offset: ");
        item(out, s->marker_offset);
        put(out, " })");
    }
    void operator()(const Box<BinOp>& b) const {
        if (b.get() == nullptr) return;
        put(out, ", op: ");
        put(out, debug_name(b->op));
        put(out, ", right: ");
        // The right operand is not on the spine, so it is printed by a nested call that walks a
        // spine of its own. Stack use thus grows with nesting to the right, not with the length of
        // a left-leaning chain.
        append_debug(out, b->right);
        put(out, " })");
    }
    void operator()(const Box<UnaryOp>&) const { put(out, " })"); }
    void operator()(const Box<TypeCast>& c) const {
        if (c.get() == nullptr) return;
        put(out, ", ty: ");
        append_debug(out, c->ty);
        put(out, " })");
    }
    void operator()(const Box<IfElse>& i) const {
        if (i.get() == nullptr) return;
        put(out, ", condition: ");
        append_debug(out, i->condition);
        put(out, ", else_expr: ");
        append_debug(out, i->else_expr);
        put(out, " })");
    }
    // The fallback below matches these three types equally well; the constraint makes this
    // template the more specialised one, so it is chosen.
    template <class SetOp>
        requires(std::is_same_v<SetOp, Expr::Union> || std::is_same_v<SetOp, Expr::Except> ||
                 std::is_same_v<SetOp, Expr::Intersect>)
    void operator()(const SetOp& s) const {
        put(out, ", ");
        item(out, s.right);
        put(out, ')');
    }
    void operator()(const Expr::Index& x) const {
        put(out, ", index: ");
        item(out, x.index);
        put(out, " }");
    }
    void operator()(const Expr::Slice& x) const {
        put(out, ", lower: ");
        item(out, x.lower);
        put(out, ", upper: ");
        item(out, x.upper);
        put(out, " }");
    }
    void operator()(const Expr::FieldAccess& x) const {
        put(out, ", field: ");
        item(out, x.field);
        put(out, " }");
    }
    void operator()(const Expr::PathStepOn& x) const {
        put(out, ", step: ");
        item(out, x.step);
        put(out, " }");
    }
    void operator()(const Expr::TupleIndex& x) const {
        put(out, ", index: ");
        item(out, x.index);
        put(out, " }");
    }
    void operator()(const Expr::Detached&) const { put(out, ')'); }
    void operator()(const Expr::TypeIs& x) const {
        put(out, ", ty: ");
        append_debug(out, x.ty);
        put(out, " }");
    }
    // Fallback for kinds that Open has already written in full. It also accepts a newly added kind
    // without any complaint from the compiler, so a new kind with a spine child needs its own
    // overload here or its text stays unclosed. Open has no such fallback.
    template <class T>
    void operator()(const T&) const {}
};

// There is no default case, so a compiler's switch warning can point out an enumerator added
// without a name. The return after the switch covers values outside the enumeration and yields an
// empty name.
std::string_view name_of(LockStrength v) {
    switch (v) {
        case LockStrength::Update: return "Update";
        case LockStrength::NoKeyUpdate: return "NoKeyUpdate";
        case LockStrength::Share: return "Share";
        case LockStrength::KeyShare: return "KeyShare";
    }
    return "";
}

std::string_view name_of(LockWait v) {
    switch (v) {
        case LockWait::Block: return "Block";
        case LockWait::NoWait: return "NoWait";
        case LockWait::SkipLocked: return "SkipLocked";
    }
    return "";
}

// Out of line, so that the frame of append_debug(Expr), through which deep
// trees recurse, stays small.
[[gnu::noinline]] void open_node(std::string& out, const Expr& e) { std::visit(Open{out}, e.node); }
[[gnu::noinline]] void close_node(std::string& out, const Expr& e) { std::visit(Close{out}, e.node); }

// Writes the opening parts down the spine of e and returns the spine, e first.
[[gnu::noinline]] std::vector<const Expr*> open_spine(std::string& out, const Expr& e) {
    // Borrowed pointers into the caller's tree, valid only while that tree stays alive and
    // unchanged. The chain holds at least e itself.
    std::vector<const Expr*> chain;
    for (const Expr* p = &e; p != nullptr; p = detail::spine_child(*p)) {
        chain.push_back(p);
        open_node(out, *p);
    }
    return chain;
}

}  // namespace

// For a left-nested `(a + b) + c` the chain is outer, inner, a. The first loop writes `BinOp(BinOp
// { left: ` twice and then all of a; the second closes a with nothing, then adds the operator and
// b for inner, then the operator and c for outer.
void append_debug(std::string& out, const Expr& v) {
    const std::vector<const Expr*> chain = open_spine(out, v);
    // The test compares before it decrements, so a chain of three visits 2, 1, 0 and the unsigned
    // index is never used after wrapping.
    for (std::size_t i = chain.size(); i-- > 0;) close_node(out, *chain[i]);
}

void append_debug(std::string& out, const Stmt& v) {
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            // Each statement gets its variant name around its record, as in `Select(SelectStmt {
            // ... })`. The last branch takes whatever type is left and prints its stmt member, so
            // a new alternative that has such a member would come out as `Analyze` unless it is
            // tested for earlier.
            if constexpr (std::is_same_v<T, SelectStmt>) positional(out, "Select", s);
            else if constexpr (std::is_same_v<T, InsertStmt>) positional(out, "Insert", s);
            else if constexpr (std::is_same_v<T, UpdateStmt>) positional(out, "Update", s);
            else if constexpr (std::is_same_v<T, DeleteStmt>) positional(out, "Delete", s);
            else if constexpr (std::is_same_v<T, GroupStmt>) positional(out, "Group", s);
            else if constexpr (std::is_same_v<T, WithStmt>) positional(out, "With", s);
            else if constexpr (std::is_same_v<T, ForStmt>) positional(out, "For", s);
            else positional(out, "Analyze", s.stmt);
        },
        v.node);
}

// Fields are written even when they hold nothing: an absent optional shows as `None` and an empty
// list as `[]`, so the set of labels is the same for every statement of this kind.
void append_debug(std::string& out, const SelectStmt& v) {
    Record(out, "SelectStmt")
        .field("result", v.result)
        .field("filter", v.filter)
        .field("order_by", v.order_by)
        .field("offset", v.offset)
        .field("limit", v.limit)
        .field("lock", v.lock)
        .end();
}

void append_debug(std::string& out, const InsertStmt& v) {
    Record(out, "InsertStmt")
        .field("subject", v.subject)
        .field("shape", v.shape)
        .field("unless_conflict", v.unless_conflict)
        .end();
}

void append_debug(std::string& out, const UpdateStmt& v) {
    Record(out, "UpdateStmt").field("subject", v.subject).field("filter", v.filter).field("shape", v.shape).end();
}

void append_debug(std::string& out, const DeleteStmt& v) {
    Record(out, "DeleteStmt").field("subject", v.subject).field("filter", v.filter).end();
}

// The label is `using` while the member is using_, because the plain word is a C++ keyword. Labels
// are literal text and do not follow a renamed member.
void append_debug(std::string& out, const GroupStmt& v) {
    Record(out, "GroupStmt")
        .field("subject", v.subject)
        .field("shape", v.shape)
        .field("using", v.using_)
        .field("by", v.by)
        .field("filter", v.filter)
        .field("order_by", v.order_by)
        .field("offset", v.offset)
        .field("limit", v.limit)
        .end();
}

void append_debug(std::string& out, const WithStmt& v) {
    Record(out, "WithStmt").field("aliases", v.aliases).field("stmt", v.stmt).end();
}

void append_debug(std::string& out, const CteDef& v) {
    Record(out, "CteDef").field("name", v.name).field("expr", v.expr).end();
}

void append_debug(std::string& out, const ForStmt& v) {
    Record(out, "ForStmt")
        .field("var", v.var)
        .field("optional", v.optional)
        .field("iterator", v.iterator)
        .field("body", v.body)
        .end();
}

// Here the label does keep the member's trailing underscore, unlike `using` in GroupStmt. As the
// layout is fixed, both spellings have to stay.
void append_debug(std::string& out, const UnlessConflict& v) {
    Record(out, "UnlessConflict").field("on", v.on).field("else_", v.else_).end();
}

void append_debug(std::string& out, const LockClause& v) {
    Record(out, "LockClause").field("strength", v.strength).field("wait", v.wait).end();
}

// Enumerators print as bare names without quotes, so LockStrength::Share gives `Share`.
void append_debug(std::string& out, LockStrength v) { put(out, name_of(v)); }

void append_debug(std::string& out, LockWait v) { put(out, name_of(v)); }

// Inside an expression the name appears twice, `Path(Path { steps: ... })`: the outer one is the
// variant written by Open, the inner one this record.
void append_debug(std::string& out, const Path& v) {
    Record(out, "Path").field("steps", v.steps).field("partial", v.partial).end();
}

// Three alternatives are recognised by type and the remaining one prints as `Backlink`. A further
// alternative with a name member would compile and take that label too.
void append_debug(std::string& out, const PathStep& v) {
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, PathStep::Name>) positional(out, "Name", s.name);
            else if constexpr (std::is_same_v<T, PathStep::TypeIntersection>) positional(out, "TypeIntersection", s.type);
            else if constexpr (std::is_same_v<T, PathStep::LinkProp>) positional(out, "LinkProp", s.name);
            else positional(out, "Backlink", s.name);
        },
        v.node);
}

void append_debug(std::string& out, const ObjectRef& v) {
    Record(out, "ObjectRef").field("module", v.module).field("name", v.name).end();
}

// Serves a BinOp printed on its own. Inside an expression the same record text is spelled by Open
// and Close instead, so a change of label or order must be made in both places. The same holds for
// UnaryOp, IfElse, TypeCast and ShapeExpr.
void append_debug(std::string& out, const BinOp& v) {
    Record(out, "BinOp").field("left", v.left).field("op", v.op).field("right", v.right).end();
}

void append_debug(std::string& out, BinOpKind v) { put(out, debug_name(v)); }

void append_debug(std::string& out, const UnaryOp& v) {
    Record(out, "UnaryOp").field("op", v.op).field("operand", v.operand).end();
}

void append_debug(std::string& out, UnaryOpKind v) { put(out, debug_name(v)); }

void append_debug(std::string& out, const FunctionCall& v) {
    Record(out, "FunctionCall")
        .field("module", v.module)
        .field("name", v.name)
        .field("args", v.args)
        .field("kwargs", v.kwargs)
        .end();
}

void append_debug(std::string& out, const IfElse& v) {
    Record(out, "IfElse")
        .field("if_expr", v.if_expr)
        .field("condition", v.condition)
        .field("else_expr", v.else_expr)
        .end();
}

void append_debug(std::string& out, const TypeCast& v) {
    Record(out, "TypeCast").field("expr", v.expr).field("ty", v.ty).end();
}

// Adds the value's type as an inner variant, so an integer 5 inside an expression reads
// `Literal(Int(5))`.
void append_debug(std::string& out, const Literal& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>) {
                positional(out, "Str", x);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // The integer and the float are bracketed by hand because item has no overload for
                // signed or floating numbers, which positional would need.
                put(out, "Int(");
                append_int(out, x);
                put(out, ')');
            } else if constexpr (std::is_same_v<T, double>) {
                put(out, "Float(");
                text::append_float(out, x, text::FloatLayout::Debug);
                put(out, ')');
            } else {
                positional(out, "Bool", x);
            }
        },
        v.value);
}

// Prints the variant directly as a record, such as `Named { module: ..., name: ... }`, with no
// outer wrapper as statements have. Nested types are not flattened into a loop like expression
// spines; they recurse level by level.
void append_debug(std::string& out, const TypeExpr& v) {
    std::visit(
        [&](const auto& t) {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, TypeExpr::Named>)
                Record(out, "Named").field("module", t.module).field("name", t.name).end();
            else if constexpr (std::is_same_v<T, TypeExpr::Tuple>)
                Record(out, "Tuple").field("elements", t.elements).end();
            else
                Record(out, "Array").field("element", t.element).end();
        },
        v.node);
}

void append_debug(std::string& out, const TupleTypeElement& v) {
    Record(out, "TupleTypeElement").field("name", v.name).field("ty", v.ty).end();
}

void append_debug(std::string& out, const ShapeExpr& v) {
    Record(out, "ShapeExpr")
        .field("expr", v.expr)
        .field("elements", v.elements)
        .field("marker_offset", v.marker_offset)
        .end();
}

void append_debug(std::string& out, const ShapeElement& v) {
    Record(out, "ShapeElement")
        .field("path", v.path)
        .field("splat", v.splat)
        .field("nested", v.nested)
        .field("compexpr", v.compexpr)
        .field("op", v.op)
        .field("filter", v.filter)
        .field("order_by", v.order_by)
        .field("offset", v.offset)
        .field("limit", v.limit)
        .field("marker_offset", v.marker_offset)
        .end();
}

// A two-way test: any value other than Shallow prints as `Deep`.
void append_debug(std::string& out, Splat v) { put(out, v == Splat::Shallow ? "Shallow" : "Deep"); }

// A value outside the three enumerators writes nothing, which leaves the label with no text after
// it.
void append_debug(std::string& out, ShapeOp v) {
    switch (v) {
        case ShapeOp::Assign: put(out, "Assign"); return;
        case ShapeOp::Append: put(out, "Append"); return;
        case ShapeOp::Remove: put(out, "Remove"); return;
    }
}

void append_debug(std::string& out, const SortExpr& v) {
    Record(out, "SortExpr").field("expr", v.expr).field("direction", v.direction).field("nones", v.nones).end();
}

// Like Splat above, this and the next overload name one enumerator and treat the rest as the
// other, so a third enumerator would print as `Desc` or `Last` until it gets its own case.
void append_debug(std::string& out, SortDirection v) { put(out, v == SortDirection::Asc ? "Asc" : "Desc"); }

void append_debug(std::string& out, NonesOrder v) { put(out, v == NonesOrder::First ? "First" : "Last"); }

}  // namespace zorva::parse
