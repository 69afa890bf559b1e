// `insert … unless conflict [on <target>] [else (…)]`: an insert that, when the
// new row collides with an existing one, does nothing, updates the existing
// row, or reads it back unchanged. The `else` branch addresses the existing row
// by its table's own name, as PostgreSQL's ON CONFLICT DO UPDATE does.
#include <fmt/format.h>

#include <algorithm>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/stmt/assignments.hpp"
#include "core/ir/compiler/stmt/conflict.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// A filter, an offset or a limit: what keeps rows out (an ordering alone keeps all).
bool filters_or_pages(const parse::SelectStmt& s) { return s.filter || s.offset || s.limit; }

[[noreturn]] void not_an_update() {
    fail(Compiler::type_err("UNLESS CONFLICT ELSE must be an UPDATE that changes the conflicting row, or a SELECT of "
                            "its type to read it back unchanged"));
}

bool same_set(std::vector<std::string> a, std::vector<std::string> b) {
    std::ranges::sort(a);
    std::ranges::sort(b);
    return a == b;
}

// Whether a unique index of the type's table holds exactly these pointers (in
// any order), as PostgreSQL needs of an ON CONFLICT target: an exclusive or key
// pointer alone, or the pointers of an exclusive constraint or a unique index.
bool detects_conflicts_on(const schema::TypeDescriptor& type, const std::vector<std::string>& pointers) {
    if (pointers.size() == 1) {
        const std::string& name = pointers.front();
        const bool own = std::ranges::any_of(type.properties, [&](const auto& p) {
                             return p.name == name && (p.is_exclusive || p.is_pk);
                         }) ||
                         std::ranges::any_of(type.links, [&](const auto& l) { return l.name == name && l.is_exclusive; });
        if (own) return true;
    }
    for (const auto& c : type.constraints) {
        const auto* exclusive = std::get_if<schema::TypeConstraint::Exclusive>(&c.value);
        if (exclusive != nullptr && same_set(exclusive->pointers, pointers)) return true;
    }
    return std::ranges::any_of(type.indexes, [&](const schema::IndexDescriptor& index) {
        return index.unique && !index.expression && same_set(index.pointers, pointers);
    });
}

// A target of plain pointers that no unique index holds matches no conflict:
// PostgreSQL refuses the statement. Targets of other expressions are left to it.
void refuse_undetectable_target(const parse::Expr& on, const schema::TypeDescriptor& type) {
    std::vector<std::string> pointers;
    if (const auto* tuple = on.get_if<parse::Expr::Tuple>()) {
        for (const auto& element : tuple->elements) {
            const std::string* name = relative_name(element);
            if (name == nullptr) return;
            pointers.push_back(*name);
        }
    } else if (const std::string* name = relative_name(on)) {
        pointers.push_back(*name);
    }
    if (pointers.empty() || detects_conflicts_on(type, pointers)) return;
    const std::string qualified = schema::qualified_name(type);
    if (pointers.size() == 1) {
        fail(Compiler::type_err(fmt::format(
            "unless conflict on .{0}: '{0}' of '{1}' is not exclusive, so no conflict on it can arise; name an "
            "exclusive pointer, or the pointers of an exclusive constraint",
            pointers.front(), qualified)));
    }
    std::string written;
    for (const auto& p : pointers) written += (written.empty() ? "." : ", .") + p;
    fail(Compiler::type_err(fmt::format(
        "unless conflict on ({}): no exclusive constraint of '{}' holds exactly these pointers, so no conflict on "
        "them can arise; name an exclusive pointer, or the pointers of an exclusive constraint",
        written, qualified)));
}

}  // namespace

void links_beside_conflict_else(const parse::InsertStmt& insert, std::string_view link, ir::IrMultiLinkMutation& write,
                                bool in_loop) {
    if (!insert.unless_conflict || !insert.unless_conflict->else_) return;
    // A loop's steps link every row its inserts return, and after DO UPDATE that
    // is the existing row: the new row's links would be added to it.
    if (in_loop) {
        fail(Compiler::type_err(fmt::format("cannot link '{}' in an insert with UNLESS CONFLICT ELSE in a `for` loop; "
                                            "its rows would also be linked to the existing row when the insert "
                                            "conflicts",
                                            link)));
    }
    write.rows = ir::IrMultiLinkMutation::Rows::Inserted;
}

ir::IrConflict Compiler::compile_unless_conflict(const ShapeScope& shape_scope, const parse::UnlessConflict& clause,
                                                 const schema::TypeDescriptor& type, std::string_view insert_alias,
                                                 std::vector<ir::IrMultiLinkMutation>& appends) {
    ir::IrConflict out;
    // The target's columns carry no table qualifier: ON CONFLICT names them bare.
    if (clause.on) {
        out.on = compile_expr_ctx(*clause.on, ExprContext::bound(type, "", shape_scope));
        refuse_undetectable_target(*clause.on, type);
    }
    if (clause.else_) {
        const std::size_t appends_before = appends.size();
        auto [updates, where] = compile_conflict_else(shape_scope, *clause.else_, type, insert_alias, appends);
        // Links added to the existing row need it returned: it is written with
        // its own key.
        if (updates.empty() && appends.size() > appends_before) {
            const auto key = std::ranges::find_if(type.properties, [](const auto& p) { return p.is_pk; });
            if (key != type.properties.end()) {
                updates.emplace_back(key->name,
                                     ir::IrExpr(ir::IrExpr::ColumnRef{type.table, key->name, key->pg_type}));
            }
        }
        // PostgreSQL updates the existing row only on a named conflict.
        if (!out.on && !updates.empty()) {
            fail(type_err("UNLESS CONFLICT ELSE needs the conflict it answers: write `unless conflict on .<property> "
                          "else (…)`"));
        }
        // An update that writes nothing leaves the conflict ignored.
        if (!updates.empty()) {
            out.do_update = std::move(updates);
            out.do_update_where = std::move(where);
        }
    }
    return out;
}

std::pair<std::vector<ir::NamedIrExpr>, std::optional<ir::IrExpr>> Compiler::compile_conflict_else(
    const ShapeScope& shape_scope, const parse::Expr& else_, const schema::TypeDescriptor& inserted,
    std::string_view insert_alias, std::vector<ir::IrMultiLinkMutation>& appends) {
    // The conflicting row is a row of the inserted type's table, which ON CONFLICT
    // names: a branch of that type, or of one it extends, reads and writes it there.
    const auto conflicting_row = [&](const schema::TypeDescriptor& named) {
        if (is_or_implements(inserted, schema::qualified_name(named))) return;
        fail(type_err(fmt::format("UNLESS CONFLICT ELSE names '{}', but the conflicting row is a '{}': name the "
                                  "inserted type, or a type it extends",
                                  schema::qualified_name(named), schema::qualified_name(inserted))));
    };
    const auto* sub = else_.get_if<parse::Expr::SubQuery>();
    if (sub == nullptr) fail(type_err("UNLESS CONFLICT ELSE must be an UPDATE expression, e.g. ELSE (UPDATE …)"));

    if (const auto* select = sub->stmt->get_if<parse::SelectStmt>()) {
        if (filters_or_pages(*select)) not_an_update();
        // The read-back form: the conflicting row is written with its own key,
        // so it comes back unchanged.
        std::string name;
        const auto type = unless_failed([&] {
            name = expr_as_type_name(select->result);
            return &resolve_type(name);
        });
        if (!type) not_an_update();
        const auto& properties = (*type)->properties;
        const auto key = std::ranges::find_if(properties, [](const auto& p) { return p.is_pk; });
        if (key == properties.end()) fail(type_err(fmt::format("type '{}' has no primary key to read back", name)));
        conflicting_row(**type);
        std::vector<ir::NamedIrExpr> pairs;
        pairs.emplace_back(key->name, ir::IrExpr(ir::IrExpr::ColumnRef{inserted.table, key->name, key->pg_type}));
        return {std::move(pairs), std::nullopt};
    }

    const auto* update = sub->stmt->get_if<parse::UpdateStmt>();
    if (update == nullptr) not_an_update();
    const schema::TypeDescriptor& type = resolve_type(expr_as_type_name(update->subject));
    conflicting_row(type);
    const std::string alias = inserted.table;
    // A statement nested in the branch would be a step of the statement's WITH
    // list, run whether or not the insert conflicts.
    const std::size_t nested_before = output.nested_dml_ctes.size() + output.cte_defs.size();
    const auto refuse_nested_writes = [&] {
        if (output.nested_dml_ctes.size() + output.cte_defs.size() == nested_before) return;
        fail(type_err("cannot write a nested insert, update or delete inside an UNLESS CONFLICT ELSE clause; it "
                      "would also run when nothing conflicts — bind it with `with` first to run it in either case"));
    };
    std::optional<ir::IrExpr> where;
    if (update->filter) where = compile_filter(*update->filter, ExprContext::bound(type, alias, shape_scope));
    std::vector<parse::ShapeElement> kept;
    for (const auto& element : update->shape) {
        const std::string* name = assigned_pointer_name(element);
        if (name == nullptr) fail(type_err("expected a simple pointer name in shape element"));
        if (resolve_multilink(type, *name) == nullptr) {
            kept.push_back(element);
            continue;
        }
        if (element.op == parse::ShapeOp::Remove) {
            fail(type_err(fmt::format("cannot use `-=` for multi-link '{}' inside an UNLESS CONFLICT ELSE clause; the "
                                      "rows to remove are not known until the conflict resolves",
                                      *name)));
        }
        if (!element.compexpr) continue;
        // A loop's steps link every row its inserts return: these rows would be
        // added to a new row as well, when nothing conflicts.
        if (!loop_ctes.empty()) {
            fail(type_err(fmt::format("cannot change multi-link '{}' inside an UNLESS CONFLICT ELSE clause in a `for` "
                                      "loop; its rows would also be linked to the new row when nothing conflicts",
                                      *name)));
        }
        // The existing row's links stay; `:=` would have them replaced.
        if (element.op == parse::ShapeOp::Assign) {
            fail(type_err(fmt::format("cannot use `:=` for multi-link '{}' inside an UNLESS CONFLICT ELSE clause; add "
                                      "to the existing row's links with `+=`",
                                      *name)));
        }
        const auto* link = resolve_multilink(inserted, *name);
        if (link == nullptr) fail(field_err(*name, schema::qualified_name(inserted)));
        appends.push_back(junction_write(shape_scope, inserted, link->name, link->target, link->through,
                                         *element.compexpr, insert_alias, false));
        appends.back().rows = ir::IrMultiLinkMutation::Rows::Existing;
    }
    std::vector<ir::NamedIrExpr> updates = compile_assignments_for_update(shape_scope, kept, type, alias);
    refuse_nested_writes();
    return {std::move(updates), std::move(where)};
}

std::vector<ir::NamedIrExpr> Compiler::compile_assignments_for_update(const ShapeScope& shape_scope,
                                                                      std::span<const parse::ShapeElement> elements,
                                                                      const schema::TypeDescriptor& owner,
                                                                      std::string_view alias) {
    const ShapeScope in_values = shape_scope.without_implicit_id();
    auto rows = compile_assignments_rows(in_values, elements, owner, true, alias);
    check_assigned_types(elements, rows, owner);
    return rows;
}

}  // namespace zorva::compiler
