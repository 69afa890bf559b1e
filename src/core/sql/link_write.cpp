#include "core/sql/link_write.hpp"

#include <algorithm>

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/ir/link_prop_names.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/context.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/joined.hpp"
#include "core/sql/multi_link.hpp"
#include "core/sql/nested_steps.hpp"
#include "core/sql/outbox.hpp"
#include "core/sql/path_select.hpp"
#include "core/sql/poly_write.hpp"
#include "core/sql/source_ref.hpp"
#include "core/sql/step_text.hpp"
#include "core/sql/update.hpp"
#include "core/sql/with_list.hpp"

namespace zorva::sql {
namespace {

// A value's ordering and page choose which objects it names: `(select T order by
// .x limit 1)` links one object, not every one the filter lets through.
void append_page(std::string& sql, const std::vector<ir::IrSort>& order_by, const std::optional<ir::IrExpr>& offset,
                 const std::optional<ir::IrExpr>& limit) {
    append_order_by(sql, order_by);
    append_offset_limit(sql, offset, limit);
}

}  // namespace

bool has_link_changes(const ir::IrUpdate& u) {
    return !u.multi_link_clears.empty() || !u.multi_link_replaces.empty() || !u.multi_link_appends.empty() ||
           !u.multi_link_removals.empty();
}

std::string emit_multilink_values_inner(const ir::IrMultiLinkValues& values, const std::vector<std::string>& names,
                                        bool top, std::string_view row_type) {
    using V = ir::IrMultiLinkValueSource;
    const std::string cols = names.empty() ? std::string() : emit_link_prop_cols(names, values.link_props, row_type);
    const auto& source = values.source;
    switch (source.kind()) {
        case V::kind_of<V::Union>: {
            const auto& u = *source.get_if<V::Union>();
            std::string both = "(" + emit_multilink_values_inner(*u.left, names, false, row_type) + "\nUNION ALL\n" +
                               emit_multilink_values_inner(*u.right, names, false, row_type) + ")";
            if (names.empty() || values.link_props.empty()) return both;
            // `{A, B} { @p := … }`: what the shape sets over the whole set is each
            // target's, in place of what either side gives.
            std::string over = "(SELECT \"_u\".\"id\"";
            for (const auto& name : names) {
                const auto own = std::ranges::find_if(values.link_props, [&](const auto& p) { return p.first == name; });
                over += ", ";
                if (own != values.link_props.end()) {
                    append_expr(over, own->second);
                } else {
                    over += "\"_u\"." + qi(name);
                }
                over += " AS " + qi(name);
            }
            return over + " FROM " + both + " AS \"_u\")";
        }
        case V::kind_of<V::Asserted>: {
            const auto& a = *source.get_if<V::Asserted>();
            std::string message;
            if (a.message) message = ", (" + emit_expr(*a.message) + ")::text";
            return "(SELECT unnest(\"_zorva\"." + qi(a.fn_name) + "(ARRAY(SELECT \"_v\".\"id\" FROM " +
                   emit_multilink_values_inner(*a.inner, {}, false) + " AS \"_v\")" + message + ")) AS \"id\"" + cols +
                   ")";
        }
        case V::kind_of<V::CteRef>: {
            const auto& name = source.get_if<V::CteRef>()->cte;
            // A step run once per iteration of a loop: the rows of the written row's own.
            const bool per_iteration = context::installed_correlation(name) != nullptr;
            if (top && cols.empty() && !per_iteration) return qi(name);
            return "(SELECT \"_s\".\"id\"" + cols + " FROM " + cte_rows(name) + " AS \"_s\")";
        }
        case V::kind_of<V::Select>: {
            const auto& select = *source.get_if<V::Select>()->select;
            const auto* bound =
                select.rows.size() == 1 ? select.rows[0].get_if<ir::IrRowSource::Bound>() : nullptr;
            if (bound == nullptr) error::unreachable("IrMultiLinkValueSource::Select is always schema-bound");
            const std::string a = qi(bound->source.alias);
            std::string sql = "(SELECT " + a + ".\"id\"" + cols + " FROM " + source_ref(bound->source) + " AS " + a;
            append_filter(sql, select.filter);
            append_page(sql, select.order_by, select.offset, select.limit);
            return sql + ")";
        }
        case V::kind_of<V::PathSelect>: {
            const auto& path = *source.get_if<V::PathSelect>()->path;
            const auto* object = path.result.get_if<ir::IrPathResult::Object>();
            const std::string id_alias = qi(object != nullptr ? object->alias : path.root.alias);
            std::string sql = "(SELECT " + id_alias + ".\"id\"" + cols + " FROM " + source_ref(path.root) + " AS " +
                              qi(path.root.alias);
            for (const auto& j : path.joins) sql += emit_path_join_sql(j);
            append_filter(sql, path.filter);
            append_page(sql, path.order_by, path.offset, path.limit);
            return sql + ")";
        }
        default: {
            const auto& f = *source.get_if<V::Function>()->select;
            const std::string a = qi(f.alias);
            std::vector<std::string> args;
            for (const auto& arg : f.fn_args) args.push_back(emit_expr(arg));
            std::string sql = "(SELECT " + a + ".\"id\"" + cols + " FROM " + pg_schema(f.fn_module) + "." +
                              qi(f.fn_name) + "(" + joined(args, ", ") + ") AS " + a;
            append_filter(sql, f.filter);
            append_page(sql, f.order_by, f.offset, f.limit);
            return sql + ")";
        }
    }
}

namespace {

// A select over one table names each of its objects once; a path, a union, a step or a
// function may name one object twice.
bool names_each_once(const ir::IrMultiLinkValues& values) {
    const auto* select = values.source.get_if<ir::IrMultiLinkValueSource::Select>();
    if (select == nullptr || select->select->rows.size() != 1) return false;
    const auto* bound = select->select->rows.front().get_if<ir::IrRowSource::Bound>();
    return bound != nullptr && bound->source.table() != nullptr;
}

}  // namespace

std::string emit_ml_append_cte(const ir::IrMultiLinkMutation& mutation, std::string_view source_name,
                               std::string_view alias, std::string_view cte_name, bool returns_kept,
                               std::string_view joins, std::string_view where) {
    std::vector<std::string> names;
    ir::collect_link_prop_names(mutation.values, names);
    std::string vals =
        emit_multilink_values_inner(mutation.values, names, true, qn(mutation.module, mutation.junction_table));
    const std::string source_col = qi(mutation.source_col);
    const std::string target_col = qi(mutation.target_col);

    std::string conflict;
    auto excluded = [](const std::string& quoted) { return quoted + " = EXCLUDED." + quoted; };
    if (mutation.single) {
        // One junction row per owner: a new target replaces the stored one.
        conflict = "ON CONFLICT (" + source_col + ") DO UPDATE SET " + excluded(target_col);
        for (const auto& n : names) conflict += ", " + excluded(qi(n));
        // A property the value leaves out: the stored one on a kept target, on a new
        // target what the insert gives it (its column default, or none).
        const std::string stored = qi(mutation.junction_table) + ".";
        for (const auto& n : mutation.unset_props) {
            conflict += ", " + qi(n) + " = CASE WHEN " + stored + target_col + " = EXCLUDED." + target_col + " THEN " +
                        stored + qi(n) + " ELSE EXCLUDED." + qi(n) + " END";
        }
    } else if (!names.empty()) {
        // A link given again refreshes its link properties.
        conflict = "ON CONFLICT (" + source_col + ", " + target_col + ") DO UPDATE SET ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) conflict += ", ";
            conflict += excluded(qi(names[i]));
        }
    } else if (mutation.read_back && returns_kept) {
        // A link kept is returned too, unchanged, for the select that reads the
        // links back.
        conflict = "ON CONFLICT (" + source_col + ", " + target_col + ") DO UPDATE SET " + excluded(source_col);
    } else {
        conflict = "ON CONFLICT DO NOTHING";
    }

    if (conflict != "ON CONFLICT DO NOTHING" && !names_each_once(mutation.values)) {
        // An update on conflict may touch a junction row once per statement: an object the
        // values name twice with the same link properties is one link. Properties are compared
        // by their text, which every type has; two different ones for one object stay, and the
        // server refuses them.
        std::string keys = "\"id\"";
        for (const auto& n : names) keys += ", (" + qi(n) + ")::text";
        vals = "(SELECT DISTINCT ON (" + keys + ") * FROM " + vals + " AS \"_d\")";
    }

    const std::string qa = qi(alias);
    std::string prop_cols;
    std::string prop_vals;
    for (const auto& n : names) {
        prop_cols += ", " + qi(n);
        prop_vals += ", \"_v\"." + qi(n);
    }
    const char* lateral = !vals.empty() && vals.front() == '(' ? "LATERAL " : "";
    const std::string body = "INSERT INTO " + qn(mutation.module, mutation.junction_table) + " (" + source_col + ", " +
                             target_col + prop_cols + ")\nSELECT " + qa + ".\"id\", \"_v\".\"id\"" + prop_vals +
                             " FROM " + qi(source_name) + " AS " + qa + std::string(joins) + " CROSS JOIN " + lateral + vals +
                             " AS \"_v\"" + std::string(where) + "\n" + conflict + "\nRETURNING " +
                             (mutation.read_back ? std::string("*") : source_col + ", " + target_col);
    return step(cte_name, body);
}

std::string emit_ml_remove_cte(const ir::IrMultiLinkMutation& mutation, std::string_view source_name,
                               std::string_view alias, std::string_view cte_name) {
    const std::string vals = emit_multilink_values_inner(mutation.values, {}, true);
    const std::string qa = qi(alias);
    const std::string source_col = qi(mutation.source_col);
    const std::string target_col = qi(mutation.target_col);
    const std::string body = "DELETE FROM " + qn(mutation.module, mutation.junction_table) + " AS \"_jn\"\nUSING " +
                             qi(source_name) + " AS " + qa + "\nWHERE \"_jn\"." + source_col + " = " + qa +
                             ".\"id\"\n  AND \"_jn\"." + target_col + " IN (SELECT \"id\" FROM " + vals +
                             ")\nRETURNING \"_jn\"." + source_col + ", \"_jn\"." + target_col;
    return step(cte_name, body);
}

// The links an assignment keeps: those of each owner row whose target its new
// value holds again. The value may read the owner's row (`(select .friends)`),
// so it is computed for each owner row, as the insert of the new links does.
std::string ml_clear_exclusion(const ir::IrMultiLinkMutation* replace, std::string_view ids, std::string_view alias) {
    if (replace == nullptr) return {};
    const std::string vals = emit_multilink_values_inner(replace->values, {}, true);
    const char* lateral = !vals.empty() && vals.front() == '(' ? "LATERAL " : "";
    const std::string qa = qi(alias);
    return " AND NOT EXISTS (SELECT 1 FROM " + qi(ids) + " AS " + qa + " CROSS JOIN " + lateral + vals +
           " AS \"_v\" WHERE " + qa + ".\"id\" = \"_jn\"." + qi(replace->source_col) + " AND \"_v\".\"id\" = \"_jn\"." +
           qi(replace->target_col) + ")";
}

std::string emit_correlated_ml_append_cte(const ir::IrMultiLinkMutation& mutation, std::string_view rows_name,
                                          std::string_view target_name, std::string_view cte_name,
                                          std::string_view ids_name, std::string_view alias) {
    // The loop rows carry their iteration value in "_outer", the correlated step in
    // "_outer__{its name}": each row is linked to its own iteration's rows. The
    // link properties read the written row (under `alias`) and that iteration's
    // loop value.
    std::vector<std::string> names;
    ir::collect_link_prop_names(mutation.values, names);
    const std::string source_col = qi(mutation.source_col);
    const std::string target_col = qi(mutation.target_col);
    std::string prop_cols;
    std::string prop_vals;
    std::string from = qi(rows_name) + " AS \"_src\"";
    if (!names.empty()) {
        const context::CarriedLoopScope carried("", "\"_src\".\"_outer\"");
        prop_vals = emit_link_prop_cols(names, mutation.values.link_props);
        for (const auto& n : names) prop_cols += ", " + qi(n);
        from += " JOIN " + qi(ids_name) + " AS " + qi(alias) + " ON " + qi(alias) + ".\"id\" = \"_src\".\"id\"";
    }
    std::string conflict = "ON CONFLICT DO NOTHING";
    if (!names.empty()) {
        conflict = "ON CONFLICT (" + source_col + ", " + target_col + ") DO UPDATE SET ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) conflict += ", ";
            conflict += qi(names[i]) + " = EXCLUDED." + qi(names[i]);
        }
    }
    const std::string body = "INSERT INTO " + qn(mutation.module, mutation.junction_table) + " (" + source_col + ", " +
                             target_col + prop_cols + ")\nSELECT \"_src\".\"id\", \"_tgt\".\"id\"" + prop_vals +
                             " FROM " + from + " JOIN " + qi(target_name) + " AS \"_tgt\" ON \"_tgt\"." +
                             qi("_outer__" + std::string(target_name)) + " = \"_src\".\"_outer\"\n" + conflict +
                             "\nRETURNING " + (mutation.read_back ? std::string("*") : source_col + ", " + target_col);
    return step(cte_name, body);
}

std::vector<std::size_t> correlated_append_indices(const std::vector<ir::IrMultiLinkMutation>& mutations,
                                                   const std::vector<const std::vector<ir::IrCteDef>*>& ctes) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < mutations.size(); ++i) {
        const auto* ref = mutations[i].values.source.get_if<ir::IrMultiLinkValueSource::CteRef>();
        if (ref == nullptr) continue;
        bool correlated = false;
        for (const auto* list : ctes) {
            for (const auto& cte : *list) correlated = correlated || (cte.name == ref->cte && cte.correlated_to);
        }
        if (correlated) out.push_back(i);
    }
    return out;
}

std::vector<std::string> update_multilink_steps(const ir::IrUpdate& update, std::string_view prefix,
                                                const LoopRow* loop) {
    const std::string p(prefix);
    const std::string ids = p + "_ids";
    const std::string qa = qi(update.target.alias);
    std::vector<std::string> steps;

    std::string body;
    std::optional<context::CarriedLoopScope> carried;
    if (loop != nullptr) {
        // Once per row of the loop step: each row written carries the value of the
        // loop row it was written for, which the link steps read in place of the
        // loop's (its variable, and the statements nested in the values, run once
        // per iteration).
        const std::string qs = qi(loop->source);
        const std::string outer = qs + ".\"v\" AS " + qi(loop->carried);
        const auto sets = update_set_fragments(update.assignments, update.rewrites, "");
        if (sets.empty()) {
            body = "SELECT " + qa + ".*, " + outer + " FROM " + target_ref(update.target) + " AS " + qa + ", " + qs;
            append_filter(body, update.filter);
        } else {
            body = emit_loop_update(update, target_ref(update.target), sets, qs, qa + ".*, " + outer);
        }
        carried.emplace("", qa + "." + qi(loop->carried));
    } else if (!update.assignments.empty() || !update.rewrites.empty()) {
        body = "UPDATE " + target_ref(update.target) + " AS " + qa + "\nSET " +
               joined(update_set_fragments(update.assignments, update.rewrites, ""), ", ") +
               nested_cte_from(update.nested_ctes, value_refs(update.assignments, update.rewrites), "\n");
        append_filter(body, update.filter);
        body += "\nRETURNING " + qa + ".*";
    } else {
        body = "SELECT " + qa + ".* FROM " + target_ref(update.target) + " AS " + qa;
        append_filter(body, update.filter);
    }
    steps.push_back(step(ids, body));

    for (std::size_t i = 0; i < update.multi_link_clears.size(); ++i) {
        const auto& clear = update.multi_link_clears[i];
        // The assignment's new value, when it has one: `:= {}` clears a link and writes
        // none, so the two lists need not run in step. A link cleared beside the
        // value that keeps some of its rows would lose them: the insert of a kept row
        // meets the row still there and writes nothing, while the clear removes it.
        const ir::IrMultiLinkMutation* replace = nullptr;
        for (const auto& r : update.multi_link_replaces) {
            if (r.junction_table == clear.junction_table && r.module == clear.module &&
                r.source_col == clear.source_col) {
                replace = &r;
                break;
            }
        }
        steps.push_back(step(numbered(p, "_clr_", i),
                             "DELETE FROM " + qn(clear.module, clear.junction_table) +
                                 (replace != nullptr ? " AS \"_jn\"" : "") + " WHERE " + qi(clear.source_col) +
                                 " IN (SELECT id FROM " + qi(ids) + ")" +
                                 ml_clear_exclusion(replace, ids, update.target.alias)));
    }
    for (std::size_t i = 0; i < update.multi_link_appends.size(); ++i) {
        steps.push_back(emit_ml_append_cte(update.multi_link_appends[i], ids, update.target.alias,
                                           numbered(p, "_ml_add_", i)));
    }
    for (std::size_t i = 0; i < update.multi_link_removals.size(); ++i) {
        steps.push_back(emit_ml_remove_cte(update.multi_link_removals[i], ids, update.target.alias,
                                           numbered(p, "_ml_rm_", i)));
    }
    for (std::size_t i = 0; i < update.multi_link_replaces.size(); ++i) {
        steps.push_back(emit_ml_append_cte(update.multi_link_replaces[i], ids, update.target.alias,
                                           numbered(p, "_ml_rep_", i), true));
    }
    return steps;
}

std::vector<std::string> emit_update_multilink_cte_parts(const ir::IrUpdate& update, std::string_view name,
                                                         bool with_nested, const std::optional<std::string>& loop) {
    std::vector<std::string> steps;
    if (with_nested) steps = emit_user_cte_parts(update.nested_ctes);
    const LoopRow row{.source = loop.value_or(""), .carried = "_outer__" + std::string(name)};
    for (auto& s : update_multilink_steps(update, std::string(name) + "_", loop ? &row : nullptr)) {
        steps.push_back(std::move(s));
    }
    steps.push_back(step(name, "    SELECT * FROM " + qi(std::string(name) + "__ids")));
    return steps;
}

std::vector<std::string> emit_poly_update_multilink_ctes(const ir::IrUpdate& update, std::string_view name) {
    std::vector<std::string> quoted_cols;
    for (const auto& c : update.poly_columns) quoted_cols.push_back(qi(c));
    const std::string cols = joined(quoted_cols, ", ");
    auto steps = emit_user_cte_parts(update.nested_ctes);
    std::vector<std::string> arms;
    for (std::size_t i = 0; i < update.poly_implementors.size(); ++i) {
        const auto& implementor = update.poly_implementors[i];
        const context::ConcreteTypeScope concrete(update.target.alias, implementor.type_name);
        const std::string sub = numbered(name, "__u", i);
        for (auto& s : emit_update_multilink_cte_parts(concrete_poly_update(update, implementor), sub, false)) {
            steps.push_back(std::move(s));
        }
        for (auto& s : poly_enqueue_vector_ctes(update.enqueue_vector, implementor, sub)) steps.push_back(std::move(s));
        for (auto& s : poly_enqueue_search_ctes(update.enqueue_search, implementor, sub)) steps.push_back(std::move(s));
        arms.push_back("SELECT " + sql_str(implementor.type_name) + "::text AS \"__type__\", " + cols + " FROM " +
                       qi(sub));
    }
    steps.push_back(step(name, joined(arms, "\nUNION ALL\n")));
    return steps;
}

}  // namespace zorva::sql
