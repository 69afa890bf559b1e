// `update <subject> [filter <cond>] set { … }`. A path subject updates the
// type it reaches, restricted to the rows it reaches; a field access over a
// sub-select first computes the select as a CTE and becomes a path from it.
// The elements become column rows of the updated rows, and clears, replaces,
// appends and removals of junction rows for multi-links and for single links
// kept in a junction table.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/empty_set.hpp"
#include "core/ir/compiler/read/not_a_step.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/assignments.hpp"
#include "core/ir/compiler/stmt/field_chain.hpp"
#include "core/ir/compiler/stmt/link_values.hpp"
#include "core/ir/link_prop_names.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// The same statement over another subject.
parse::UpdateStmt with_subject(const parse::UpdateStmt& stmt, parse::Path subject) {
    return parse::UpdateStmt{.subject = parse::Expr(std::move(subject)), .filter = stmt.filter, .shape = stmt.shape};
}

// The properties of a single link's junction rows that its new value leaves unset.
std::vector<std::string> unset_link_props(const schema::TypeDescriptor* through, const ir::IrMultiLinkValues& values) {
    if (through == nullptr) return {};
    std::vector<std::string> named;
    ir::collect_link_prop_names(values, named);
    std::vector<std::string> out;
    for (const auto& p : through->properties) {
        if (!p.is_pk && std::ranges::find(named, p.name) == named.end()) out.push_back(p.name);
    }
    return out;
}

}  // namespace

std::optional<ir::IrUpdate> Compiler::try_update_over_path(const ShapeScope& shape_scope,
                                                           const parse::UpdateStmt& stmt) {
    const auto* path = stmt.subject.get_if<parse::Path>();
    if (path == nullptr || path->partial || path->steps.size() < 2) return std::nullopt;
    const auto* first = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    if (first == nullptr) return std::nullopt;
    const auto root = unless_failed([&] { return &resolve_path_root(first->name); });
    if (!root) return std::nullopt;
    const schema::TypeDescriptor* reached = walk_path_types(**root, std::span(path->steps).subspan(1), 32).reached;
    if (reached == nullptr) return std::nullopt;

    ir::IrUpdate out = compile_update(shape_scope,
                                      with_subject(stmt, parse::Path::absolute(schema::qualified_name(*reached))));
    ir::IrExpr rows = compile_subject_path_rows(shape_scope, path->steps, out.target.alias);
    out.filter = out.filter ? ir::build::and_(std::move(*out.filter), std::move(rows)) : std::move(rows);
    return out;
}

std::optional<ir::IrUpdate> Compiler::try_update_over_field_access(const ShapeScope& shape_scope,
                                                                   const parse::UpdateStmt& stmt) {
    std::vector<std::string> fields;
    const auto* sub = peel_fields(stmt.subject, fields).get_if<parse::Expr::SubQuery>();
    if (fields.empty() || sub == nullptr || !sub->stmt->is<parse::SelectStmt>()) return std::nullopt;

    ir::IrStmt select = [&] {
        // The select is not part of the update: its guard and hoisted statements
        // wait for the update that follows.
        Scoped aside(output.nested_dml_ctes, std::vector<ir::IrCteDef>{});
        Scoped no_guard(update_guard, std::nullopt);
        return compile_stmt(shape_scope, *sub->stmt);
    }();
    refuse_as_step(select);
    std::string name = fresh_nested_cte_name();
    ir::RowKind type = register_cte(name, name, select);
    output.cte_defs.push_back(ir::IrCteDef{name, std::move(select), std::move(type), std::nullopt});

    parse::Path subject = parse::Path::absolute(std::move(name));
    for (auto& f : fields) subject.steps.push_back(parse::Path::relative(std::move(f)).steps.front());
    return compile_update(shape_scope, with_subject(stmt, std::move(subject)));
}

void Compiler::compile_update_junctions(const ShapeScope& shape_scope, const parse::UpdateStmt& stmt,
                                        const schema::TypeDescriptor& type,
                                        std::string_view alias, ir::IrUpdate& out,
                                        std::vector<parse::ShapeElement>& remaining) {
    auto mutation = [&](const JunctionInfo& info, const parse::Expr& value, bool single) {
        return ir::IrMultiLinkMutation{info.table, info.module, info.source_col, info.target_col,
                                       compile_multilink_values_inner(shape_scope, value, type, alias,
                                                                      info.through), single};
    };
    // What `-=` names is only looked for among the links: any object may be.
    auto written = [&](ir::IrMultiLinkMutation m, const std::string& link, std::string_view target) {
        check_link_values(m.values, type, link, target);
        return m;
    };
    // Each link a multi-link's value adds is a row of its own, which takes every
    // required link property from the value.
    auto added = [&](ir::IrMultiLinkMutation m, const JunctionInfo& info, const std::string& link,
                     std::string_view target) {
        refuse_missing_link_props(m.values, info.through, type, link, target);
        return written(std::move(m), link, target);
    };
    auto clear = [](const JunctionInfo& info) { return ir::IrMultiLinkClear{info.table, info.module, info.source_col}; };
    // The junction steps of one statement do not see one another's rows: a second
    // change of the same link would be lost, or undo the first, without a word.
    std::vector<std::string> written_links;
    auto once = [&](const std::string& link) {
        if (std::ranges::find(written_links, link) != written_links.end()) {
            fail(type_err(fmt::format("link '{}' is changed more than once in one update; write its value once", link)));
        }
        written_links.push_back(link);
    };
    for (const auto& e : stmt.shape) {
        const std::string* name = assigned_pointer_name(e);
        if (name == nullptr) {
            remaining.push_back(e);
            continue;
        }
        if (const auto* m = resolve_multilink(type, *name)) {
            const JunctionInfo info = own_junction_info_for(type, *name, m->target, m->through);
            if (!e.compexpr) continue;
            once(*name);
            if (e.op == parse::ShapeOp::Assign) {
                out.multi_link_clears.push_back(clear(info));
                if (!is_empty_set(*e.compexpr)) {
                    out.multi_link_replaces.push_back(added(mutation(info, *e.compexpr, false), info, *name, m->target));
                }
            } else if (e.op == parse::ShapeOp::Append) {
                out.multi_link_appends.push_back(added(mutation(info, *e.compexpr, false), info, *name, m->target));
            } else {
                ir::IrMultiLinkMutation removal = mutation(info, *e.compexpr, false);
                if (has_any_link_props(removal.values)) {
                    fail(type_err("link properties (`@prop := value`) cannot be assigned when removing a link (`-=`)"));
                }
                out.multi_link_removals.push_back(std::move(removal));
            }
            continue;
        }
        const auto* link = resolve_link(type, *name);
        if (link == nullptr || !link->through) {
            remaining.push_back(e);
            continue;
        }
        if (e.op != parse::ShapeOp::Assign) {
            fail(type_err(fmt::format("'{}' is a single link; only `:=` is supported, not `+=`/`-=`", *name)));
        }
        const JunctionInfo info = own_junction_info_for(type, *name, link->target, link->through);
        if (!e.compexpr) continue;
        once(*name);
        out.multi_link_clears.push_back(clear(info));
        if (!is_empty_set_or_cast(*e.compexpr)) {
            ir::IrMultiLinkMutation m = written(mutation(info, *e.compexpr, true), *name, link->target);
            m.unset_props = unset_link_props(info.through, m.values);
            out.multi_link_replaces.push_back(std::move(m));
        }
    }
}

ir::IrUpdate Compiler::compile_update(const ShapeScope& shape_scope, const parse::UpdateStmt& stmt) {
    if (auto via_path = try_update_over_path(shape_scope, stmt)) return std::move(*via_path);
    if (auto via_select = try_update_over_field_access(shape_scope, stmt)) return std::move(*via_select);

    Scoped aside(output.nested_dml_ctes, std::vector<ir::IrCteDef>{});
    std::optional<parse::Expr> guard = std::exchange(update_guard, std::nullopt);
    DmlRows rows = compile_dml_rows(shape_scope, stmt.subject, stmt.filter, std::move(guard));
    const schema::TypeDescriptor& type = *rows.type;

    ir::IrUpdate out;
    out.target = std::move(rows.target);
    out.filter = std::move(rows.filter);
    std::vector<parse::ShapeElement> remaining;
    {
        const ShapeScope in_values = shape_scope.without_implicit_id();
        compile_update_junctions(in_values, stmt, type, out.target.alias, out, remaining);
        out.assignments = compile_assignments_rows(in_values, remaining, type, true, out.target.alias);
        check_assigned_types(remaining, out.assignments, type);
    }
    out.returning = pk_returning(type.properties);
    if (type.abstract_ || has_subtypes(type)) {
        out.poly_implementors = find_poly_implementors(out.target.row_kind.object_type_name());
        out.poly_columns = poly_dml_columns(type);
    }
    // An object is queued under its own type, for the indexes its own type declares: over an
    // interface or a type with subtypes, each implementor's.
    auto queue_vectors = [&](const schema::TypeDescriptor& owner, const std::string& type_name) {
        for (const auto& index : owner.vector_indexes) {
            const bool assigned = std::ranges::any_of(out.assignments, [&](const ir::NamedIrExpr& row) {
                return std::ranges::find(index.pointers, row.first) != index.pointers.end();
            });
            if (assigned) out.enqueue_vector.push_back(ir::VectorEnqueueInfo{type_name, index.index_name});
        }
    };
    if (out.poly_implementors.empty()) queue_vectors(type, std::string(out.target.row_kind.object_type_name()));
    for (const auto& implementor : out.poly_implementors) {
        queue_vectors(resolve_type(implementor.type_name), implementor.type_name);
    }
    out.enqueue_search = dml_search_jobs(type, out.poly_implementors, "index");
    out.nested_ctes = std::exchange(output.nested_dml_ctes, {});
    return out;
}

}  // namespace zorva::compiler
