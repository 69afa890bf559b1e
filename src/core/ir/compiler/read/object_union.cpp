// `select (A union B) { … }`: the rows of several object sets read as one result
// of their common type. Each operand becomes a name first (a sub-select or a
// link path is hoisted into a CTE), then one row source per operand, all under
// one alias; the shape and the clauses compile once against the common type.
// An object-valued `if … else` or `??` arrives here rewritten as such a union.
#include <fmt/format.h>

#include <algorithm>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/read/conditional.hpp"
#include "core/ir/compiler/read/not_a_step.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/ir/compiler/stmt/written_reads.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// The leaves of a union, left to right; the left spine is walked in a loop, as
// long chains are left-deep.
std::vector<const parse::Expr*> union_leaves(const parse::Expr& e) {
    std::vector<const parse::Expr*> out;
    std::vector<const parse::Expr*> pending{&e};
    while (!pending.empty()) {
        const parse::Expr* next = pending.back();
        pending.pop_back();
        // Each right operand is set aside on the way down the left side, so the stack gives them
        // back in written order: for `(A union B) union C` it takes C, then B, and A goes out
        // first, then B, then C. A right operand that is itself a union is unrolled when it is
        // popped.
        while (const auto* u = next->get_if<parse::Expr::Union>()) {
            pending.push_back(u->right.get());
            next = u->left.get();
        }
        out.push_back(next);
    }
    return out;
}

// Builds the left-deep form that `union_leaves` takes apart again in the same order: A, B, C
// become `(A union B) union C`. The list must hold at least one leaf, as `front()` is read
// unchecked.
parse::Expr united(std::vector<parse::Expr> leaves) {
    parse::Expr out = std::move(leaves.front());
    for (std::size_t i = 1; i < leaves.size(); ++i) {
        out = parse::Expr(parse::Expr::Union{parse::Box<parse::Expr>(std::move(out)),
                                             parse::Box<parse::Expr>(std::move(leaves[i]))});
    }
    return out;
}

// The result points into `schema.types`, and is null when no type has that qualified name.
const schema::TypeDescriptor* schema_type(const schema::SchemaDescriptor& schema, std::string_view qualified) {
    const auto it = std::ranges::find_if(
        schema.types, [&](const schema::TypeDescriptor& t) { return schema::qualified_name(t) == qualified; });
    return it == schema.types.end() ? nullptr : &*it;
}

}  // namespace

// Gives nullopt when no operand was replaced, and the caller then goes on with the expression as
// written. Otherwise the whole union is rebuilt, operands that needed no name being copied in at
// their own place.
std::optional<parse::Expr> Compiler::name_union_operands(const ShapeScope& shape_scope, const parse::Expr& union_expr) {
    bool replaced = false;
    std::vector<parse::Expr> named;
    for (const parse::Expr* leaf : union_leaves(union_expr)) {
        // The hoisted rows under their CTE's name, when their type is known.
        auto as_name = [&](const std::string& cte, const std::string& type) -> std::optional<parse::Expr> {
            // A type that does not resolve gives no name rather than an error, and the operand
            // stays as written.
            const auto resolved = unless_failed([&] { return &resolve_type(type); });
            if (!resolved) return std::nullopt;
            // Bound under its own name, so that `object_union_branches` finds the binding through
            // the one-step path returned here.
            bind_cte(cte, cte, ir::RowKind::objects_of(schema::qualified_name(**resolved)));
            replaced = true;
            return parse::Path::absolute(cte);
        };
        std::optional<parse::Expr> name;
        if (const auto* sub = leaf->get_if<parse::Expr::SubQuery>()) {
            // The two calls below read the hoisted statement as `cte_defs.back()`, so nothing may
            // add another CTE before them. A search or a grouped result can only be refused after
            // hoisting, since the check looks at the compiled statement.
            auto [cte, type] = hoist_dml_as_cte(shape_scope, *sub->stmt);
            refuse_as_step(output.cte_defs.back().stmt);
            note_written_binding(cte, output.cte_defs.back().stmt);
            name = as_name(cte, type);
        } else if (const auto* path = leaf->get_if<parse::Path>(); path && !path->partial && path->steps.size() >= 2) {
            // Hoisting takes a statement, so a path such as `A.link` is wrapped as `select
            // A.link`. A path of one step is a name already and is left alone.
            parse::SelectStmt select;
            select.result = *leaf;
            const parse::Stmt stmt(std::move(select));
            // Unlike a sub-select, whose failure ends the compilation, a path that cannot be
            // hoisted keeps its written form.
            if (auto hoisted = unless_failed([&] { return hoist_dml_as_cte(shape_scope, stmt); })) {
                name = as_name(hoisted->first, hoisted->second);
            }
        }
        named.push_back(name ? std::move(*name) : *leaf);
    }
    if (!replaced) return std::nullopt;
    return united(std::move(named));
}

// One pair of qualified type and row source per operand, in written order. A single operand that
// is not a plain name of a binding or type makes the whole answer nullopt: this is then no union
// of object sets.
std::optional<std::vector<std::pair<std::string, ir::IrSource::From>>> Compiler::object_union_branches(
    const parse::Expr& union_expr) {
    std::vector<std::pair<std::string, ir::IrSource::From>> out;
    for (const parse::Expr* leaf : union_leaves(union_expr)) {
        const std::string* name = one_plain_name(*leaf);
        if (name == nullptr) return std::nullopt;
        // Bindings are looked up before schema types, so a `with` name hides a type of the same
        // name.
        if (auto type = cte_object_type(*name)) {
            out.emplace_back(std::move(*type), cte_rows(cte_sql_name(*name)));
            continue;
        }
        const auto type = unless_failed([&] { return &resolve_type(*name); });
        if (!type) return std::nullopt;
        out.emplace_back(schema::qualified_name(**type), table_of(**type));
    }
    return out;
}

// Looks for a type that covers each branch: first among the branches' own types, then the first
// branch's interfaces, then its parents. With branches Dog and Animal, where Dog implements
// Animal, Dog fails on the second branch and Animal is the answer.
std::optional<std::string> Compiler::common_union_type(
    const std::vector<std::pair<std::string, ir::IrSource::From>>& branches) {
    if (branches.empty()) return std::nullopt;
    auto covers = [&](std::string_view candidate) {
        return std::ranges::all_of(branches, [&](const auto& branch) {
            // Equal names match before the schema is asked, so a branch covers itself even if
            // `schema_type` does not find it.
            if (branch.first == candidate) return true;
            const schema::TypeDescriptor* type = schema_type(schema, branch.first);
            return type != nullptr && is_or_implements(*type, candidate);
        });
    };
    for (const auto& branch : branches) {
        if (covers(branch.first)) return branch.first;
    }
    // A common type has to cover the first branch as well, so that branch's interfaces and parents
    // supply the candidates; the first in list order that covers the rest wins.
    const auto first = unless_failed([&] { return &resolve_type(branches.front().first); });
    if (!first) return std::nullopt;
    for (const auto& candidate : (*first)->interfaces) {
        if (covers(candidate)) return candidate;
    }
    for (const auto& candidate : (*first)->parents) {
        if (covers(candidate)) return candidate;
    }
    return std::nullopt;
}

// Gives nullopt when the result cannot be read as a union of object sets, and fails when it can
// but its types or clauses do not allow it.
std::optional<ir::IrSelect> Compiler::try_compile_object_union_select(const ShapeScope& shape_scope,
                                                                      const parse::SelectStmt& select,
                                                                      const parse::Expr& result, bool distinct) {
    const parse::ShapeExpr* shape = nullptr;
    const parse::Expr* r = &result;
    if (const auto* s = result.get_if<parse::Box<parse::ShapeExpr>>()) {
        if (!(*s)->expr) return std::nullopt;
        shape = s->get();
        r = &*shape->expr;
    }
    // Declared out here because `r` points into it after a rewrite, until the operands have been
    // read.
    std::optional<parse::Expr> rewritten;
    std::string_view written = "UNION";
    if (!r->is<parse::Expr::Union>()) {
        if (r->is<parse::Box<parse::IfElse>>()) {
            rewritten = object_if_else_as_union(*r);
        } else if (const auto* binop = r->get_if<parse::Box<parse::BinOp>>()) {
            if (auto conditional = coalesce_as_if_else(**binop)) {
                rewritten = object_if_else_as_union(*conditional);
                written = "??";
            }
        }
        if (!rewritten) return std::nullopt;
        // The rewrite may leave something other than a union. It is then compiled as an ordinary
        // select, with the shape put back around it and the clauses still taken from `select`.
        if (!rewritten->is<parse::Expr::Union>()) {
            const parse::Expr subject = shape ? shape_over(std::move(*rewritten), shape->elements) : std::move(*rewritten);
            return compile_select(shape_scope, select, subject, distinct);
        }
        r = &*rewritten;
    }

    // Naming comes first because `object_union_branches` accepts nothing but plain names.
    std::optional<parse::Expr> named = name_union_operands(shape_scope, *r);
    const auto branches = object_union_branches(named ? *named : *r);
    if (!branches) return std::nullopt;
    const auto common = common_union_type(*branches);
    // `A ?? B` of objects of no type in common, read for nothing but each row's
    // own type and id: the chosen branch's objects.
    const bool apart = !common && written == "??" && shape == nullptr && !select.filter && select.order_by.empty() &&
                       !select.offset && !select.limit;
    if (!common && !apart) {
        // Reports the first type that differs: branches A, A, B give A and B. Branches all of one
        // type would have had a common type, so the fallback only guards against reading `end()`.
        const auto other = std::ranges::find_if(*branches, [&](const auto& b) { return b.first != branches->front().first; });
        const std::string& second = other != branches->end() ? other->first : branches->front().first;
        fail(type_err(fmt::format("operator '{}' cannot be applied to operands of type '{}' and '{}'", written,
                                  branches->front().first, second)));
    }
    if (select.lock) {
        fail(type_err("FOR UPDATE/SHARE cannot be used on a UNION — its rows come from more than one source, which a "
                      "single locking clause can't target"));
    }

    // With no common type, the first branch's type stands in. That works only because `apart`
    // rules out a shape and the clauses that would read its fields.
    const schema::TypeDescriptor& type = resolve_type(common ? *common : branches->front().first);
    const std::string qualified = schema::qualified_name(type);
    const std::string alias = fresh_alias();
    ir::IrSelect out;
    std::vector<ir::IrShapePointer> pointers;
    {
        // The operands that are statements' rows: reads of them see what those
        // statements wrote.
        std::vector<ReadingWrites::Written> written;
        // In this block `written` is the list of statements and hides the operator's name above.
        // `std::get` throws on a source that is not a CTE, so `written_statement` must answer for
        // CTE rows alone.
        for (const auto& [branch_type, rows] : *branches) {
            if (ir::IrStmt* stmt = written_statement(rows)) written.emplace_back(std::get<ir::IrSource::Cte>(rows).name, stmt);
        }
        // `reading` and `anchor` hold only to the end of this block, so the shape and the clauses
        // have to be compiled inside it. The last argument is true only if each operand is a
        // written statement's rows: two of two, not one of two.
        const ReadingWrites reading(*this, ir::build::source(qualified, type.table, alias), written,
                                    written.size() == branches->size());
        Pushed anchor(anchors, SelectAnchor{.type_name = type.name, .qualified_name = qualified, .alias = alias,
                                            .declaring = std::nullopt, .detached = shape_scope.take_detached()});
        const ExprContext ctx = ExprContext::bound(type, alias, shape_scope);
        pointers = compile_shape(shape_scope, shape ? std::span<const parse::ShapeElement>(shape->elements)
                                       : std::span<const parse::ShapeElement>(),
                                 type, alias, type.module);
        // The clauses are kept on `out`, not on a branch, so they belong to the rows of the union
        // as a whole.
        if (select.filter) out.filter = compile_filter(*select.filter, ctx);
        out.order_by = compile_order_by(select.order_by, ctx);
        if (select.offset) out.offset = compile_expr_ctx(*select.offset, ctx);
        if (select.limit) out.limit = compile_expr_ctx(*select.limit, ctx);
    }

    // A branch whose rows carry each its own type: a type with subtypes (read as
    // the union of their tables) or a binding whose rows hold "__type__".
    auto typed = [&](const std::pair<std::string, ir::IrSource::From>& branch) {
        if (const auto* cte = std::get_if<ir::IrSource::Cte>(&branch.second)) return cte_rows_carry_type(cte->name);
        return poly_fanout_for(branch.first).has_value();
    };
    // Branches of other types than the common one, or of several types, read each
    // their own columns and give each row's own type.
    const bool mixed = std::ranges::any_of(*branches, [&](const auto& b) { return b.first != qualified || typed(b); });
    for (const auto& branch : *branches) {
        const auto& [branch_type, rows] = branch;
        std::optional<ir::IrPolyFanout> poly;
        // A binding's rows are already computed, so they get type information only if they carry
        // it; a table gets whatever fan-out its type has, which may be none.
        if (mixed && std::holds_alternative<ir::IrSource::Cte>(rows)) {
            if (typed(branch)) poly = collect_poly_info(branch_type);
        } else if (mixed) {
            poly = poly_fanout_for(branch_type);
        }
        ir::IrSource source{.row_kind = ir::RowKind::objects_of(branch_type), .from = rows, .alias = alias,
                            .poly = std::move(poly)};
        // `pointers` is copied, not moved, because the next branch needs the same compiled shape.
        out.rows.emplace_back(ir::IrRowSource::Bound{std::move(source), pointers});
    }
    // Branches with no common type share no column list to take from the schema, so `id` alone is
    // read.
    if (mixed) out.poly_columns = common ? collect_poly_info(*common).columns : std::vector<std::string>{"id"};
    out.distinct = distinct;
    return out;
}

}  // namespace zorva::compiler
