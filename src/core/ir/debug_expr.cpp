// Debug text of expressions, table-less rows and array sources.
#include <variant>

#include "core/ir/debug_detail.hpp"
#include "core/ir/expr_spine.hpp"

namespace zorva::ir::dbg {
namespace {

using E = IrExpr;

// One overload per alternative of IrExpr's node, picked by std::visit in put_node. An alternative
// that no overload accepts stops the build there. Several members print as a record through rec,
// and a single payload prints in parentheses through tup.
void kind(std::string& out, const E::ColumnRef& v) {
    rec(out, "ColumnRef", "alias", v.alias, "column", v.column, "pg_type", v.pg_type);
}
void kind(std::string& out, const E::Param& v) { rec(out, "Param", "index", v.index); }
void kind(std::string& out, const IrLiteral& v) { tup(out, "Literal", v); }
// The box is transparent, so the text reads `BinOp(IrBinOp { left: ... })`: the outer name is the
// alternative and the inner one the record. A moved-from box leaves `BinOp()`.
void kind(std::string& out, const Box<IrBinOp>& v) { tup(out, "BinOp", v); }
void kind(std::string& out, const Box<IrUnaryOp>& v) { tup(out, "UnaryOp", v); }
void kind(std::string& out, const IrFunctionCall& v) { tup(out, "FunctionCall", v); }
void kind(std::string& out, const Box<IrTypeCast>& v) { tup(out, "TypeCast", v); }
void kind(std::string& out, const Box<IrIfElse>& v) { tup(out, "IfElse", v); }
void kind(std::string& out, const E::Subquery& v) { tup(out, "Subquery", v.select); }
void kind(std::string& out, const E::Array& v) { tup(out, "Array", v.elements); }
// With no members, rec writes the bare name without braces.
void kind(std::string& out, const E::Null&) { rec(out, "Null"); }
void kind(std::string& out, const E::AggOverSet& v) {
    rec(out, "AggOverSet", "fn_name", v.fn_name, "schema", v.schema, "elems", v.elems);
}
void kind(std::string& out, const E::AggOverQuery& v) {
    rec(out, "AggOverQuery", "fn_name", v.fn_name, "inner", v.inner);
}
void kind(std::string& out, const E::AggOverCte& v) {
    rec(out, "AggOverCte", "fn_name", v.fn_name, "cte", v.cte, "column", v.column);
}
void kind(std::string& out, const E::ExistsOverCte& v) { rec(out, "ExistsOverCte", "cte", v.cte, "column", v.column); }
void kind(std::string& out, const E::SetOp& v) {
    rec(out, "SetOp", "op", v.op, "left", v.left, "right", v.right, "mode", v.mode);
}
void kind(std::string& out, const E::CteRef& v) {
    rec(out, "CteRef", "name", v.name, "scalar", v.scalar, "pg_type", v.pg_type);
}
void kind(std::string& out, const E::CteFieldRef& v) {
    rec(out, "CteFieldRef", "name", v.name, "field", v.field, "pg_type", v.pg_type);
}
void kind(std::string& out, const E::ForVar& v) { rec(out, "ForVar", "name", v.name, "pg_type", v.pg_type); }
void kind(std::string& out, const E::ArrayFromSelect& v) { tup(out, "ArrayFromSelect", v.source); }
void kind(std::string& out, const E::ScalarSubquery& v) { tup(out, "ScalarSubquery", v.select); }
void kind(std::string& out, const E::EnumLiteral& v) {
    rec(out, "EnumLiteral", "pg_type", v.pg_type, "variant", v.variant);
}
void kind(std::string& out, const E::NamedTuple& v) {
    rec(out, "NamedTuple", "fields", v.fields, "is_free_object", v.is_free_object);
}
void kind(std::string& out, const E::ObjectPathUnion& v) {
    rec(out, "ObjectPathUnion", "branches", v.branches, "limit", v.limit, "multi", v.multi, "distinct", v.distinct);
}
void kind(std::string& out, const E::ObjectPathSubquery& v) { tup(out, "ObjectPathSubquery", v.path); }
void kind(std::string& out, const E::ObjectSubquery& v) { tup(out, "ObjectSubquery", v.select); }
void kind(std::string& out, const E::Tuple& v) { tup(out, "Tuple", v.elements); }
void kind(std::string& out, const E::CompositeField& v) {
    rec(out, "CompositeField", "expr", v.expr, "field", v.field, "pg_type", v.pg_type);
}
void kind(std::string& out, const E::Row& v) {
    rec(out, "Row", "elements", v.elements, "names", v.names, "is_free_object", v.is_free_object);
}
void kind(std::string& out, const E::GlobalParam& v) {
    rec(out, "GlobalParam", "index", v.index, "pg_type", v.pg_type);
}
void kind(std::string& out, const E::GlobalRef& v) { rec(out, "GlobalRef", "cte_name", v.cte_name); }
void kind(std::string& out, const E::Subscript& v) {
    rec(out, "Subscript", "expr", v.expr, "index", v.index, "is_array", v.is_array);
}
void kind(std::string& out, const E::JsonbField& v) { rec(out, "JsonbField", "expr", v.expr, "field", v.field); }
void kind(std::string& out, const E::JsonbIndex& v) { rec(out, "JsonbIndex", "expr", v.expr, "index", v.index); }
void kind(std::string& out, const E::Slice& v) {
    rec(out, "Slice", "expr", v.expr, "lower", v.lower, "upper", v.upper, "is_array", v.is_array);
}
void kind(std::string& out, const E::FnSubquery& v) { tup(out, "FnSubquery", v.select); }
void kind(std::string& out, const E::PathSubquery& v) { tup(out, "PathSubquery", v.path); }
void kind(std::string& out, const E::FnParam& v) { rec(out, "FnParam", "name", v.name, "pg_type", v.pg_type); }
void kind(std::string& out, const E::RawSql& v) { tup(out, "RawSql", v.sql); }

// Prints one node without looking at the hole itself. Child expressions go back through put, which
// is where the hole is checked. The valueless test comes first because std::visit throws on such a
// variant.
void put_node(std::string& out, const IrExpr& e) {
    if (e.node.valueless_by_exception()) return;
    std::visit([&](const auto& k) { kind(out, k); }, e.node);
}

// While one node of a spine is printed, its spine child is a hole: printing stops
// there and the text is split into what comes before and after the child.
struct Hole {
    // Compared by address, so an equal expression elsewhere in the node is not mistaken for the
    // child.
    const IrExpr* at = nullptr;
    // Offset in the node's own text where the child would start. It stays 0 if the child is not
    // met, and the whole node would then come out after the child, so spine_child must return a
    // child that the node's kind overload really prints.
    std::size_t pos = 0;
};
// The put overloads pass along only the output string, so the current hole reaches them through
// this pointer. It is null when no node is being split, and each thread has its own.
thread_local Hole* t_hole = nullptr;

// Restores the previous hole instead of clearing it, also when an exception passes. While a node
// is split, a child off the spine may have a spine of its own and install holes; once it is done,
// the outer hole must be in force again for the outer child still to be found.
struct HoleScope {
    Hole* saved;
    explicit HoleScope(Hole* h) : saved(t_hole) { t_hole = h; }
    ~HoleScope() { t_hole = saved; }
    HoleScope(const HoleScope&) = delete;
    HoleScope& operator=(const HoleScope&) = delete;
};

}  // namespace

// Walks the spine in a loop, so the call depth does not grow with its length; only children off
// the spine recurse. Each spine node is printed once with its spine child left out, then cut in
// two at that place. For a spine a, b, c the output is a's front, b's front, all of c, b's back,
// a's back. If the child is the operand of a unary operator, the front ends in `operand: ` and the
// back is ` })`.
void put(std::string& out, const IrExpr& e) {
    // Must come before the spine walk, or the child would be printed inside its parent's text and
    // again by the loop below. Here `out` is the parent's temporary text, so its size is the cut
    // position.
    if (t_hole != nullptr && t_hole->at == &e) {
        t_hole->pos = out.size();
        return;
    }
    std::vector<const IrExpr*> chain;
    const IrExpr* p = &e;
    // Collects the nodes that have a spine child, outermost first. On exit p is the end of the
    // spine, which has none and is not in the chain.
    for (const IrExpr* c; (c = detail::spine_child(*p)) != nullptr; p = c) chain.push_back(p);
    // A node without a spine child needs no split and goes straight to the output, with no
    // temporary strings.
    if (chain.empty()) {
        put_node(out, e);
        return;
    }
    std::vector<std::string> suffixes;
    suffixes.reserve(chain.size());
    for (const IrExpr* node : chain) {
        // Asks for the same child the walk followed, so the part left out is exactly the next node
        // of the chain, or p after the last one.
        Hole hole{detail::spine_child(*node), 0};
        std::string text;
        {
            // The hole is in force just for this one node. The block ends before the next node and
            // before the end of the spine are printed, so neither meets a stale hole.
            HoleScope scope(&hole);
            put_node(text, *node);
        }
        // The front can be written at once because fronts appear in walking order; the back has to
        // wait until everything deeper is out.
        out.append(text, 0, hole.pos);
        suffixes.emplace_back(text.substr(hole.pos));
    }
    // Runs with the hole that was set when this call began, which matters when this spine is
    // itself inside a node being split.
    put_node(out, *p);
    // Last in, first out: the innermost node closes first, so brackets and braces pair up.
    for (auto it = suffixes.rbegin(); it != suffixes.rend(); ++it) out += *it;
}

// Names the stored type as well as the value: an integer 5 inside an expression prints as
// `Literal(Int(5))`, and the text "5" keeps its quotes and says Str.
void put(std::string& out, const IrLiteral& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // These are exact type tests after decay, without conversions, so a bool is not taken
            // for an integer. The final else stands for bool and would also catch an alternative
            // added later.
            if constexpr (std::is_same_v<T, std::string>) tup(out, "Str", x);
            else if constexpr (std::is_same_v<T, std::int64_t>) tup(out, "Int", x);
            else if constexpr (std::is_same_v<T, double>) tup(out, "Float", x);
            else tup(out, "Bool", x);
        },
        v.value);
}

void put(std::string& out, const SetOpMode& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // The two modes without data print as bare names. The else branch reads fn_name, so a
            // new alternative lacking that member fails to compile here.
            if constexpr (std::is_same_v<T, SetOpMode::Array>) rec(out, "Array");
            else if constexpr (std::is_same_v<T, SetOpMode::Exists>) rec(out, "Exists");
            else tup(out, "Aggregate", x.fn_name);
        },
        v.node);
}

// Writes the record's own name; inside an expression the kind overload puts `FunctionCall(` around
// it.
void put(std::string& out, const IrFunctionCall& v) {
    rec(out, "IrFunctionCall", "return_pg_type", v.return_pg_type, "schema", v.schema, "name", v.name, "args", v.args,
        "sql_template", v.sql_template, "may_give_none", v.may_give_none, "template_selects", v.template_selects,
        "gives_rows", v.gives_rows, "index_probe", v.index_probe);
}

// The operator stands between its operands, so the text reads in infix order.
void put(std::string& out, const IrBinOp& v) {
    rec(out, "IrBinOp", "left", v.left, "op", v.op, "right", v.right);
}

void put(std::string& out, const IrUnaryOp& v) { rec(out, "IrUnaryOp", "op", v.op, "operand", v.operand); }

void put(std::string& out, const IrIfElse& v) {
    rec(out, "IrIfElse", "condition", v.condition, "if_", v.if_, "else_", v.else_);
}

void put(std::string& out, const IrTypeCast& v) {
    rec(out, "IrTypeCast", "expr", v.expr, "pg_type", v.pg_type, "tuple_shape", v.tuple_shape);
}

void put(std::string& out, const IrFreeExpr& v) {
    using F = IrFreeExpr;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // In this generic lambda the branches not taken are discarded for each type, which
            // lets every branch name members that only its own alternative has. The last else is
            // CtePassthrough, so a new alternative needs its own branch before it.
            if constexpr (std::is_same_v<T, F::Scalar>) tup(out, "Scalar", x.value);
            else if constexpr (std::is_same_v<T, F::FreeObject>) tup(out, "FreeObject", x.fields);
            else if constexpr (std::is_same_v<T, F::NamedTupleRow>) tup(out, "NamedTupleRow", x.fields);
            else if constexpr (std::is_same_v<T, F::Tuple>) tup(out, "Tuple", x.elements);
            else if constexpr (std::is_same_v<T, F::AssertSet>)
                rec(out, "AssertSet", "fn_name", x.fn_name, "inner", x.inner, "message", x.message);
            else tup(out, "CtePassthrough", x.cte);
        },
        v.node);
}

void put(std::string& out, const IrArraySource& v) {
    using A = IrArraySource;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Alternatives with one payload use tup, and those with several members use rec so
            // that each value is labelled. Payloads such as a select or a statement go to their
            // own put overloads, which makes this a point where expression text passes into
            // statement text. Unnested is the fallback, and a type without `arrays` and `value`
            // does not compile there.
            if constexpr (std::is_same_v<T, A::Select>) tup(out, "Select", x.select);
            else if constexpr (std::is_same_v<T, A::ObjectFunction>) tup(out, "ObjectFunction", x.select);
            else if constexpr (std::is_same_v<T, A::ObjectSelect>) tup(out, "ObjectSelect", x.select);
            else if constexpr (std::is_same_v<T, A::PathSelect>) tup(out, "PathSelect", x.path);
            else if constexpr (std::is_same_v<T, A::Group>) tup(out, "Group", x.group);
            else if constexpr (std::is_same_v<T, A::StmtColumn>)
                rec(out, "StmtColumn", "stmt", x.stmt, "column", x.column);
            else if constexpr (std::is_same_v<T, A::RawExpr>)
                rec(out, "RawExpr", "source", x.source, "poly_implementors", x.poly_implementors, "poly_columns",
                    x.poly_columns, "expr", x.expr);
            else
                rec(out, "Unnested", "arrays", x.arrays, "value", x.value);
        },
        v.node);
}

}  // namespace zorva::ir::dbg
