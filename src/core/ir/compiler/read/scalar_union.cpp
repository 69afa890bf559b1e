// Unions of values that are not objects: each operand a statement of its own,
// the writer joining their rows; and the checks that keep values and objects
// from being mixed in one union.
#include <fmt/format.h>

#include <algorithm>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/read/search_call.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// The leaves of a union, left to right.
void union_leaves(const parse::Expr& e, std::vector<const parse::Expr*>& out) {
    // Going left before right keeps the written order, and a union on either side is flattened
    // into the same list.
    if (const auto* u = e.get_if<parse::Expr::Union>()) {
        union_leaves(*u->left, out);
        union_leaves(*u->right, out);
    } else {
        out.push_back(&e);
    }
}

// The object name is tried first, so `pg_type()` is asked only of rows that have no object type.
std::string display_type(const ir::RowKind& type) {
    if (const std::string* objects = type.object_type()) return *objects;
    return std::string(pg_type_to_vexl(type.pg_type()));
}

[[noreturn]] void union_error(std::string_view left, std::string_view right) {
    fail(Compiler::type_err(
        fmt::format("operator 'UNION' cannot be applied to operands of type '{}' and '{}'", left, right)));
}

// A search's rows are results that carry their object and its distance or
// score: no set of values or objects that a union could take in.
void refuse_search_operand(const parse::Expr& operand) {
    // A shape is looked through, so `vector::search(…) { … }` is refused like the bare call. A
    // search inside a sub-select is not seen here.
    const parse::Expr* e = &operand;
    if (const auto* shape = e->get_if<parse::Box<parse::ShapeExpr>>(); shape && (*shape)->expr) e = &*(*shape)->expr;
    const auto* call = e->get_if<parse::FunctionCall>();
    if (call == nullptr) return;
    for (const std::string_view ns : {"vector", "fts"}) {
        if (is_call_of(*call, ns, "search")) {
            fail(Compiler::type_err(fmt::format(
                "{}::search cannot be an operand of 'union': its rows are search results, not values or objects; "
                "bind it with `with` and unite the objects read from it",
                ns)));
        }
    }
}

}  // namespace

// Each operand becomes a statement, a bare value being wrapped as `select <value>`, and `types`
// keeps their row kinds in the same order for the check below.
ir::IrStmt Compiler::compile_scalar_union(const ShapeScope& shape_scope, const parse::Expr& union_expr) {
    std::vector<const parse::Expr*> leaves;
    union_leaves(union_expr, leaves);
    ir::IrStmt::ScalarUnion out;
    std::vector<ir::RowKind> types;
    for (const parse::Expr* leaf : leaves) {
        if (const auto* sub = leaf->get_if<parse::Expr::SubQuery>()) {
            out.operands.push_back(compile_stmt(shape_scope, *sub->stmt));
        } else {
            parse::SelectStmt select;
            select.result = *leaf;
            out.operands.push_back(compile_stmt(shape_scope, parse::Stmt(std::move(select))));
        }
        types.push_back(stmt_row_kind(out.operands.back()));
    }
    // The first operand with a known kind is the reference, and the others are compared with it,
    // not with each other. For kinds none, X, Y, the first is passed over and Y must be compatible
    // with X. If no operand has a kind, nothing is checked.
    const auto reference = std::ranges::find_if(types, [](const ir::RowKind& t) { return !t.is_none(); });
    if (reference != types.end()) {
        // An untyped literal takes the type of the values it meets. Objects
        // are no operand: the first one met is refused.
        for (const auto& t : types) {
            // The object test comes first: an objects reference is refused on its own turn, before
            // a later operand would ask it for a `pg_type()`.
            if (t.rows_by_id() || (t.is_values() && !types_compatible(t.pg_type(), reference->pg_type()))) {
                union_error(display_type(*reference), display_type(t));
            }
        }
    }
    return out;
}

// Looks only at the two direct operands of the outermost union, and does nothing for any other
// expression.
void Compiler::check_union_type_compat(const parse::Expr& expr) {
    const auto* u = expr.get_if<parse::Expr::Union>();
    if (u == nullptr) return;
    refuse_search_operand(*u->left);
    refuse_search_operand(*u->right);
    if (is_free_result(*u->left) != is_free_result(*u->right)) {
        union_error(union_operand_type_display(*u->left), union_operand_type_display(*u->right));
    }
}

// Names an operand for an error message, so what it cannot name becomes "unknown" instead of a
// second failure.
std::string Compiler::union_operand_type_display(const parse::Expr& expr) {
    if (const auto* lit = expr.get_if<parse::Literal>()) {
        // Indexed by the alternative the literal holds, so the names must stay in the order of the
        // literal's variant: index 1 gives `std::int64`. A new alternative needs its name at the
        // same position.
        static constexpr std::string_view kNames[] = {"std::str", "std::int64", "std::float64", "std::bool"};
        return std::string(kNames[lit->value.index()]);
    }
    const auto* path = expr.get_if<parse::Path>();
    const auto* n = path && !path->partial && path->steps.size() == 1
                        ? std::get_if<parse::PathStep::Name>(&path->steps[0].node)
                        : nullptr;
    if (n != nullptr) {
        // A binding is tried before a schema type, the order in which object unions resolve names
        // too.
        if (const ir::RowKind* type = cte_binding_type(n->name)) return display_type(*type);
        if (const auto type = unless_failed([&] { return &resolve_type(n->name); })) {
            return schema::qualified_name(**type);
        }
    }
    return "unknown";
}

// Flattens nested sets and unions into one list in written order: `{1, {2, 3}} union 4` adds four
// items. An empty set adds none, and repeated values are kept.
void Compiler::collect_union_items(const ShapeScope& shape_scope, const parse::Expr& expr,
                                   std::vector<ir::IrFreeExpr>& items) {
    if (const auto* set = expr.get_if<parse::Expr::Set>()) {
        for (const auto& e : set->elements) collect_union_items(shape_scope, e, items);
    } else if (const auto* u = expr.get_if<parse::Expr::Union>()) {
        collect_union_items(shape_scope, *u->left, items);
        collect_union_items(shape_scope, *u->right, items);
    } else if (const auto* sub = expr.get_if<parse::Expr::SubQuery>();
               sub && (sub->stmt->is<parse::InsertStmt>() || sub->stmt->is<parse::UpdateStmt>() ||
                       sub->stmt->is<parse::DeleteStmt>())) {
        // Only sub-selects that insert, update or delete come this way; other sub-selects are
        // compiled as expressions below.
        items.emplace_back(ir::IrFreeExpr::Scalar{dml_as_value(shape_scope, *sub->stmt)});
    } else {
        ir::IrExpr value = compile_expr_ctx(expr, ExprContext::free(shape_scope));
        // A set of values held as an array is one item per value, not one array.
        if (yields_array(value)) {
            // PostgreSQL's `unnest` gives one row per element, so an array of three values yields
            // three rows and an empty one yields none.
            ir::IrFunctionCall unnest;
            unnest.name = "unnest";
            unnest.args.push_back(std::move(value));
            value = ir::IrExpr(std::move(unnest));
        }
        items.emplace_back(ir::IrFreeExpr::Scalar{std::move(value)});
    }
}

// Gives the operands as separate expressions, or nullopt for `{}` and for what is neither a set
// nor a union. Elements of a set are returned as written, so a set nested in a set stays one
// operand.
std::optional<std::vector<parse::Expr>> Compiler::set_operands(const parse::Expr& expr) {
    if (const auto* set = expr.get_if<parse::Expr::Set>()) {
        if (set->elements.empty()) return std::nullopt;
        return set->elements;
    }
    const auto* u = expr.get_if<parse::Expr::Union>();
    if (u == nullptr) return std::nullopt;
    std::vector<parse::Expr> out;
    for (const parse::Expr* side : {u->left.get(), u->right.get()}) {
        // A side that cannot be split is kept whole: `{1, 2} union 3` gives 1, 2, 3, while `{}
        // union 3` gives `{}` and 3.
        if (auto operands = set_operands(*side)) {
            for (auto& o : *operands) out.push_back(std::move(o));
        } else {
            out.push_back(*side);
        }
    }
    return out;
}

}  // namespace zorva::compiler
