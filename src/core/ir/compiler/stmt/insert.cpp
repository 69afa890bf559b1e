// `insert Type { pointer := value, ... }`: the new row's columns, the junction
// rows of its links, the defaults the statement writes itself, the index jobs
// it queues and the guard an enclosing conditional hands it.
#include <fmt/format.h>

#include <set>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/empty_set.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/assignments.hpp"
#include "core/ir/compiler/stmt/conflict.hpp"
#include "core/ir/compiler/stmt/link_values.hpp"
#include "core/ir/compiler/stmt/search_enqueue.hpp"
#include "core/ir/compiler/stmt/subject_default.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// Builds the same element the parser would give for a written `pointer := value`, so that values
// the compiler supplies itself go through the same checks and loops as those of the statement.
parse::ShapeElement assignment(std::string pointer, parse::Expr value) {
    parse::ShapeElement element;
    element.path = parse::Path::relative(std::move(pointer));
    element.compexpr = std::move(value);
    element.op = parse::ShapeOp::Assign;
    return element;
}

// Tells whether a pointer is already spoken for, so that a default or a rewrite does not add a
// second value. The operator is not looked at, and elements with no assigned pointer name are
// passed over.
bool names_pointer(const std::vector<parse::ShapeElement>& elements, std::string_view pointer) {
    for (const auto& e : elements) {
        const std::string* name = assigned_pointer_name(e);
        if (name != nullptr && *name == pointer) return true;
    }
    return false;
}

}  // namespace

// The defaults no column DEFAULT can hold, which the insert writes itself:
// properties first, then single links kept in a column, each in declaration order.
std::vector<std::pair<std::string, std::string>> inlined_pointer_defaults(const schema::SchemaDescriptor& schema,
                                                                          const schema::TypeDescriptor& type) {
    std::vector<std::pair<std::string, std::string>> out;
    const auto keep = [&](const std::string& pointer, const std::string& text) {
        // A default that a column DEFAULT can hold is left to the server; only the others are
        // listed, as pairs of pointer name and unparsed text.
        if (!is_column_default(text, schema)) out.emplace_back(pointer, text);
    };
    for (const auto& p : type.properties) {
        if (!p.is_pk && p.default_vexl) keep(p.name, *p.default_vexl);
    }
    for (const auto& l : type.links) {
        // A link with `through` lives in a junction table and has no column in the row, so it is
        // not listed. The insert relies on this when it counts the inlined defaults as row values.
        if (!l.through && l.default_vexl) keep(l.name, *l.default_vexl);
    }
    return out;
}

namespace {

// The CTEs the appended junction rows read their targets from.
std::vector<std::string> cte_refs(const std::vector<ir::IrMultiLinkMutation>& mutations) {
    std::vector<std::string> out;
    for (const auto& m : mutations) {
        // Values with any other kind of source name no CTE, so there is nothing to follow for
        // them.
        if (const auto* ref = m.values.source.get_if<ir::IrMultiLinkValueSource::CteRef>()) out.push_back(ref->cte);
    }
    return out;
}

// Hands the guard on to the inserts a statement reaches: those it nests and
// those its junction rows read; an insert keeps a guard of its own.
void carry_guard(ir::IrStmt& stmt, const ir::IrExpr& guard, std::vector<std::string>& refs) {
    ir::IrStmt* s = &stmt;
    // A loop is opened first: the CTEs of its body are visited, then the body itself takes the
    // place of the statement.
    if (auto* loop = s->get_if<ir::IrFor>()) {
        for (auto& cte : loop->body_ctes) carry_guard(cte.stmt, guard, refs);
        s = &*loop->body;
    }
    auto* insert = s->get_if<ir::IrInsert>();
    if (insert == nullptr) return;
    if (!insert->guard) insert->guard = guard;
    // The names are only collected here, because the CTEs they point at are kept in the compiler's
    // output and not in this statement. The caller looks them up.
    for (auto& name : cte_refs(insert->multi_link_appends)) refs.push_back(std::move(name));
    for (auto& cte : insert->nested_ctes) carry_guard(cte.stmt, guard, refs);
}

}  // namespace

// Compiles the value of a junction link into the rows to write. The values are compiled and
// checked while `info` is still whole; its table and column names are moved out only in the
// return.
ir::IrMultiLinkMutation Compiler::junction_write(const ShapeScope& shape_scope, const schema::TypeDescriptor& owner,
                                                 std::string_view link,
                                                 std::string_view target, const std::optional<std::string>& through,
                                                 const parse::Expr& value, std::string_view alias, bool single) {
    JunctionInfo info = own_junction_info_for(owner, link, target, through);
    ir::IrMultiLinkValues values = compile_multilink_values_inner(shape_scope, value, owner, alias, info.through);
    check_link_values(values, owner, link, target);
    refuse_missing_link_props(values, info.through, owner, link, target);
    return ir::IrMultiLinkMutation{.junction_table = std::move(info.table),
                                   .module = std::move(info.module),
                                   .source_col = std::move(info.source_col),
                                   .target_col = std::move(info.target_col),
                                   .values = std::move(values),
                                   .single = single};
}

ir::IrInsert Compiler::compile_insert(const ShapeScope& shape_scope, const parse::InsertStmt& stmt) {
    const schema::TypeDescriptor& type = resolve_type(stmt.subject.qualified_name());
    const std::string qualified = schema::qualified_name(type);
    // An abstract type has no rows of its own: no table, or a view over its implementors'.
    if (type.abstract_) {
        fail(type_err(fmt::format("cannot insert into interface type '{}'; insert into a concrete type instead",
                                  qualified)));
    }
    if (type.junction) refuse_junction_rows(type);

    // An empty list stands in for the enclosing statement's while this insert compiles, so what is
    // collected below belongs to this insert alone.
    Scoped set_aside(output.nested_dml_ctes, std::vector<ir::IrCteDef>{});
    // The guard is taken out before any value compiles. Left in place, an insert nested in a value
    // would find it and take it as its own; nested inserts get it at the end, through carry_guard.
    std::optional<parse::Expr> guard = std::exchange(insert_guard, std::nullopt);
    ir::IrInsert insert;
    insert.target = ir::build::source(qualified, type.table, fresh_alias());
    // A reference into `insert`, used down to the guard, so `insert.target` must not be replaced
    // or moved from in between.
    const std::string& alias = insert.target.alias;
    // A copy, to which rewrites and defaults are added; the parsed statement stays as written.
    std::vector<parse::ShapeElement> working = stmt.shape;

    for (const auto& link : type.links) {
        if (names_pointer(stmt.shape, link.name)) continue;
        for (const auto& rewrite : link.rewrites) {
            // `on` is a set of flags, and only the rewrites that include inserts apply here.
            if ((rewrite.on & schema::kOnInsert) == 0) continue;
            if (auto value = subject_default_insert(rewrite.handler, link.name)) {
                working.push_back(assignment(link.name, std::move(*value)));
            }
        }
    }

    // Counts the defaults appended last. None of them is a junction link, so they are still the
    // tail of `remaining` after the split below.
    std::size_t inlined = 0;
    for (auto& [pointer, text] : inlined_pointer_defaults(schema, type)) {
        // Looks in `working` and not in the written shape, so a value given by a rewrite wins over
        // the default.
        if (names_pointer(working, pointer)) continue;
        auto parsed = parse::parse_pointer_expr(text);
        if (!parsed) fail(error::VexlError::syntax(std::move(parsed.error())));
        working.push_back(assignment(pointer, std::move(*parsed)));
        ++inlined;
    }

    // A required link the insert gives no value would reach the server as a
    // null in a column the schema does not name.
    for (const auto& link : type.links) {
        // Runs after rewrites and defaults are added, so a value from either counts. A link with a
        // default not inlined above gets its value from the column DEFAULT.
        if (link.nullable || link.through || link.default_vexl || names_pointer(working, link.name)) continue;
        fail(type_err(fmt::format("missing value for required link '{}' of '{}': the insert gives it none", link.name,
                                  qualified)));
    }

    std::vector<parse::ShapeElement> remaining;
    // Splits the elements: links kept in a junction table become rows of their own, and the rest
    // stay as values of the new row. `name` points into the element, which is moved only once the
    // name is no longer needed.
    for (auto& element : working) {
        const std::string* name = assigned_pointer_name(element);
        if (name != nullptr) {
            if (const auto* multilink = resolve_multilink(type, *name)) {
                if (element.op == parse::ShapeOp::Remove) {
                    fail(type_err(fmt::format(
                        "cannot use `-=` for multi-link '{}' in an insert; there is nothing to remove from yet",
                        *name)));
                }
                if (!element.compexpr) continue;
                insert.multi_link_appends.push_back(
                    junction_write(shape_scope, type, multilink->name, multilink->target, multilink->through,
                                   *element.compexpr,
                                   alias, false));
                links_beside_conflict_else(stmt, *name, insert.multi_link_appends.back(), !loop_ctes.empty());
                continue;
            }
            const auto* link = resolve_link(type, *name);
            if (link != nullptr && link->through) {
                if (element.op == parse::ShapeOp::Remove) {
                    fail(type_err(fmt::format(
                        "cannot use `-=` for link '{}' in an insert; there is nothing to remove from yet", *name)));
                }
                // An empty value for a single link means no junction row at all, so nothing is
                // appended.
                if (!element.compexpr || is_empty_set_or_cast(*element.compexpr)) continue;
                insert.multi_link_appends.push_back(
                    junction_write(shape_scope, type, link->name, link->target, link->through, *element.compexpr, alias,
                                   true));
                links_beside_conflict_else(stmt, *name, insert.multi_link_appends.back(), !loop_ctes.empty());
                continue;
            }
        }
        remaining.push_back(std::move(element));
    }

    {
        const ShapeScope in_values = shape_scope.without_implicit_id();
        const std::span<const parse::ShapeElement> all(remaining);
        {
            // The row is made from its columns' values, so none of them can read it (the
            // values of its links, written after it, can).
            Scoped unreadable(inserting_alias, std::string(alias));
            // With three written elements, one of them a multi-link, and two inlined defaults,
            // `remaining` holds four: the first two are compiled here and the last two below.
            const auto own = all.first(all.size() - inlined);
            insert.assignments = compile_assignments_rows(in_values, own, type, false, alias);
            check_assigned_types(own, insert.assignments, type);
        }
        std::vector<AssignedValue> assigned;
        for (const auto& element : all.last(inlined)) {
            // Rebuilt for each default, since the push_back below may move the rows and leave the
            // old pointers dangling. It also lets a default read one inlined before it: with two
            // written rows, the first default sees two values and the second sees three.
            assigned.clear();
            for (std::size_t i = 0; i < insert.assignments.size(); ++i) {
                // Pairs names with rows by index, so there must be one row for each element, in
                // the same order, and each of these elements must name a pointer.
                assigned.push_back(AssignedValue{*assigned_pointer_name(remaining[i]), &insert.assignments[i].second});
            }
            auto row = compile_inlined_default_row(in_values, element, assigned, type, alias);
            insert.assignments.push_back(std::move(row));
        }
    }

    if (stmt.unless_conflict) {
        // Comes after the split because it is handed the finished junction rows.
        insert.unless_conflict =
            compile_unless_conflict(shape_scope, *stmt.unless_conflict, type, alias, insert.multi_link_appends);
    }

    insert.returning = pk_returning(type.properties);
    for (const auto& index : type.vector_indexes) {
        insert.enqueue_vector.push_back(ir::VectorEnqueueInfo{.type_name = qualified, .index_name = index.index_name});
    }
    insert.enqueue_search = collect_search_enqueue(type, qualified, "index");
    // Taken once the values, junction rows and conflict clause are compiled, and before the guard
    // is handed to the nested statements, which are reached through this list.
    insert.nested_ctes = std::move(output.nested_dml_ctes);

    if (guard) {
        // A guard holds as a filter does: a condition over a set of values
        // holds when one of them is true.
        insert.guard = compile_filter(*guard, ExprContext::bound(type, alias, shape_scope));
        // A worklist of CTE names. If a junction row reads `a`, and the insert in `a` has a
        // junction row reading `b`, the list goes from `a` to `b` to empty, and both inserts get
        // the guard.
        std::vector<std::string> refs = cte_refs(insert.multi_link_appends);
        for (auto& cte : insert.nested_ctes) carry_guard(cte.stmt, *insert.guard, refs);
        std::set<std::string> seen;
        while (!refs.empty()) {
            std::string name = std::move(refs.back());
            refs.pop_back();
            // Two links may read the same CTE; each name is followed once, which also makes the
            // loop end.
            if (!seen.insert(name).second) continue;
            for (auto& cte : output.cte_defs) {
                if (cte.name != name) continue;
                carry_guard(cte.stmt, *insert.guard, refs);
                break;
            }
        }
    }

    for (const auto& p : type.properties) {
        if (p.name == "id") {
            // Without a default of its own, `id` falls back to `uuidv7()`. A type with no property
            // named `id` leaves the field untouched.
            insert.id_default_sql = p.default_sql.value_or("uuidv7()");
            break;
        }
    }
    return insert;
}

}  // namespace zorva::compiler
