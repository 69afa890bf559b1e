/*
 * Writes the plpgsql functions and triggers that carry out link deletion policies, as DDL text in
 * DeletionTriggerInfo records. Each link's policy list is first reduced to one source action and
 * one target action; these choose the function body, and the body is then wrapped in an AFTER or a
 * BEFORE DELETE trigger. Column-held links put their source-side trigger on the owner's table,
 * junction-held links on the junction, and links to polymorphic types add target-side triggers on
 * each implementor's table. The body is an input to each trigger's name, so it has to be final
 * before the name is made.
 */
#include "core/export/deletion_triggers.hpp"

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/export/junctions.hpp"
#include "core/export/names.hpp"

namespace zorva::export_ {
namespace {

using schema::DeleteAction;

bool deletes_target(DeleteAction action) {
    return action == DeleteAction::DeleteTarget || action == DeleteAction::DeleteTargetIfOrphan;
}

// Any action but DeleteTarget comes out as "del_orphan", so callers test deletes_target first.
std::string_view target_kind(DeleteAction action) {
    return action == DeleteAction::DeleteTarget ? "del_target" : "del_orphan";
}

// A function and its trigger that runs after each deleted row; the row is gone already.
std::string after_delete_ddl(std::string_view function, std::string_view trigger, std::string_view table,
                             std::string_view body, bool constraint) {
    // PostgreSQL ignores what an AFTER row trigger returns, hence RETURN NULL. With `constraint`
    // set, the trigger is a deferred constraint trigger and waits until commit, unless the
    // transaction sets it to immediate. The function is replaced if it exists, but the trigger is
    // created plainly, so one of that name must not be on the table already.
    return fmt::format(
        "CREATE OR REPLACE FUNCTION {0}()\nRETURNS trigger LANGUAGE plpgsql AS {1};\n\n"
        "CREATE {2}TRIGGER {3}\nAFTER DELETE ON {4}\n{5}FOR EACH ROW EXECUTE FUNCTION {0}();\n\n",
        function, sql::dollar_quote(fmt::format("\nBEGIN\n{}\n    RETURN NULL;\nEND;\n", body)),
        constraint ? "CONSTRAINT " : "", trigger, table,
        constraint ? "DEFERRABLE INITIALLY DEFERRED\n" : "");
}

}  // namespace

void emit_before_delete_trigger(std::string_view function, std::string_view trigger, std::string_view table,
                                std::string_view body, std::string& out) {
    // RETURN OLD lets the deletion go ahead; a BEFORE row trigger that returned NULL would
    // silently skip the row.
    out += fmt::format(
        "CREATE OR REPLACE FUNCTION {0}()\nRETURNS trigger LANGUAGE plpgsql AS {1};\n\n"
        "CREATE TRIGGER {2}\nBEFORE DELETE ON {3}\nFOR EACH ROW EXECUTE FUNCTION {0}();\n\n",
        function, sql::dollar_quote(fmt::format("\nBEGIN\n{}\n    RETURN OLD;\nEND;\n", body)), trigger, table);
}

std::vector<DeletionTriggerInfo> link_source_trigger_infos(const schema::SchemaDescriptor& schema,
                                                           const TableMap& tables) {
    const PolymorphicSet polymorphic = polymorphic_types(schema);
    const ImplementorsMap implementors = interface_implementors(schema);
    std::vector<DeletionTriggerInfo> out;
    for (const auto& t : schema.types) {
        if (t.abstract_ || t.junction) continue;
        for (const auto& l : t.links) {
            // A link with `through` has no column in the owner's table; its triggers come from the
            // junction functions below.
            if (l.through) continue;
            const DeleteAction action = schema::effective_delete_policy(l.on_delete).source_action;
            if (!deletes_target(action)) continue;
            const auto targets = target_table_qnames(l.target, tables, polymorphic, implementors);
            if (!targets) continue;
            const std::string owner = sql::qn(t.module, t.table);
            const std::string col = sql::qi(link_column(l.name));
            // The DELETE lines stand directly in the function body for DeleteTarget, and one level
            // deeper, inside an IF, for the orphan case.
            const std::string_view indent = action == DeleteAction::DeleteTarget ? "    " : "        ";
            std::string lines;
            for (const auto& target : *targets) {
                if (!lines.empty()) lines += '\n';
                // A row whose link was NULL deletes nothing, since a comparison with NULL matches
                // no row.
                lines += fmt::format("{}DELETE FROM {} WHERE id = OLD.{};", indent, target, col);
            }
            // The orphan test looks for another owner row with the same target. If rows 1 and 2
            // both point at target 9, deleting row 1 finds row 2 and keeps 9; deleting row 2 later
            // finds none and deletes 9. When one statement deletes both, the triggers run after
            // both have gone, so 9 goes too.
            const std::string body =
                action == DeleteAction::DeleteTarget
                    ? lines
                    : fmt::format("    IF NOT EXISTS (\n        SELECT 1 FROM {} WHERE {} = OLD.{} AND id != OLD.id\n"
                                  "    ) THEN\n{}\n    END IF;",
                                  owner, col, col, lines);
            // After the row has gone, not before: deleting the target sets off the link's own
            // target-side action (a foreign key's SET NULL or CASCADE) on the rows still pointing
            // at it, and PostgreSQL refuses to delete a row that such an action changed in the
            // same command. The word "after" enters only the digest, so that a diff replaces the
            // trigger written before the row went.
            const std::string kind = fmt::format("{} after", target_kind(action));
            const TriggerName name = trigger_names(t.module, t.table, l.name, kind, body);
            out.push_back({t.module, t.table, name.name, after_delete_ddl(name.qualified, sql::qi(name.name), owner, body, false)});
        }
    }
    return out;
}

// The source-side and target-side halves are independent, so a link can yield no trigger, one or
// two. Both kinds sit on the junction table and are recorded under it, while their functions live
// in the owner's module.
void push_junction_deletion_triggers(const schema::TypeDescriptor& owner, std::string_view link,
                                     std::string_view target, const std::vector<schema::OnDeletePolicy>& on_delete,
                                     const TableMap& tables, const PolymorphicSet& polymorphic,
                                     const ImplementorsMap& implementors, std::vector<DeletionTriggerInfo>& out) {
    const schema::EffectiveDeletePolicy policy = schema::effective_delete_policy(on_delete);
    const std::string owner_table = sql::qn(owner.module, owner.table);
    const std::string junction_table = junction_name(owner.table, link);
    const std::string junction = sql::qn(owner.module, junction_table);

    if (deletes_target(policy.source_action)) {
        if (const auto targets = target_table_qnames(target, tables, polymorphic, implementors)) {
            // On the junction, after each of its rows goes, when its source has gone too (the
            // source's foreign key cascades to its rows once the source row is deleted): a
            // trigger on the source that deleted the targets before the source went sets off
            // their own deletion's actions on the source row itself, a target-side DeleteSource
            // deleting it again, which PostgreSQL refuses. A row removed from a source that
            // stays is a link written away, not a deletion, and leaves the target alone.
            const bool orphans = policy.source_action == DeleteAction::DeleteTargetIfOrphan;
            std::string lines;
            for (const auto& t : *targets) {
                if (!lines.empty()) lines += '\n';
                lines += fmt::format("        DELETE FROM {} WHERE id = OLD.target", t);
                // The test covers the junction rows of all sources. With rows (1, 8), (1, 9) and
                // (2, 9), deleting source 1 removes the first two; target 8 is then unreferenced
                // and goes, while 9 stays because of (2, 9).
                if (orphans) {
                    lines += fmt::format("\n          AND NOT EXISTS (SELECT 1 FROM {} WHERE target = OLD.target)", junction);
                }
                lines += ';';
            }
            const std::string body = fmt::format(
                "    IF NOT EXISTS (SELECT 1 FROM {} WHERE id = OLD.source) THEN\n{}\n    END IF;", owner_table, lines);
            const std::string_view kind = target_kind(policy.source_action);
            // `kind` and `body` are both hashed, so a changed policy or target list gives the
            // trigger and its function a new name.
            const std::string name =
                fmt::format("{}_{}_{}_{}", owner.table, link, kind, short_hash({owner.table, link, kind, body}, 8));
            out.push_back({owner.module, junction_table, name,
                           after_delete_ddl(sql::qn(owner.module, name), sql::qi(name), junction, body, false)});
        }
    }

    // When the target is polymorphic, no foreign key removes the junction row; the
    // "ifl_del_source" trigger on the implementor does that, and this trigger then deletes the
    // source.
    if (policy.target_action == DeleteAction::DeleteSource) {
        const std::string body = fmt::format("    DELETE FROM {} WHERE id = OLD.source;", owner_table);
        const TriggerName name = trigger_names(owner.module, owner.table, link, "del_source", body);
        out.push_back({owner.module, junction_table, name.name,
                       after_delete_ddl(name.qualified, sql::qi(name.name), junction, body, false)});
    }
}

std::vector<DeletionTriggerInfo> multilink_deletion_trigger_infos(const schema::SchemaDescriptor& schema,
                                                                  const TableMap& tables) {
    // Both lookups are built once here and shared by every link of the schema.
    const PolymorphicSet polymorphic = polymorphic_types(schema);
    const ImplementorsMap implementors = interface_implementors(schema);
    std::vector<DeletionTriggerInfo> out;
    for_each_junction_link(schema, [&](const JunctionLink& link) {
        push_junction_deletion_triggers(*link.owner, link.name, link.target, *link.on_delete, tables, polymorphic,
                                        implementors, out);
    });
    return out;
}

// The body depends only on the link and its policy, so it is built once; the loop at the end then
// installs it on each implementor's table under a name of its own. These triggers stand in for the
// ON DELETE action that a foreign key would have.
void push_interface_link_triggers(std::string_view owner_module, std::string_view holder_table,
                                  std::string_view holder_column, std::string_view link, std::string_view owner_table,
                                  bool junction, const std::vector<schema::OnDeletePolicy>& on_delete,
                                  const std::vector<const schema::TypeDescriptor*>& implementors,
                                  std::vector<DeletionTriggerInfo>& out) {
    const schema::EffectiveDeletePolicy policy = schema::effective_delete_policy(on_delete);
    std::string body;
    std::string_view kind;
    switch (policy.target_action) {
        case DeleteAction::Allow:
            kind = "ifl_allow";
            // Letting go of the target means removing the row in a junction, but only clearing the
            // column in an owner's table, where the row is the source itself.
            body = junction ? fmt::format("    DELETE FROM {} WHERE {} = OLD.id;", holder_table, holder_column)
                            : fmt::format("    UPDATE {0} SET {1} = NULL WHERE {1} = OLD.id;", holder_table, holder_column);
            break;
        case DeleteAction::DeleteSource:
            kind = "ifl_del_source";
            // For a column-held link the holder row is the source, so this deletes it directly.
            // For a junction it removes only the junction row, and the "del_source" trigger there
            // deletes the source.
            body = fmt::format("    DELETE FROM {} WHERE {} = OLD.id;", holder_table, holder_column);
            break;
        // Every remaining action refuses the deletion while a reference exists, under the same
        // condition name as a real foreign key. TG_TABLE_NAME is filled in at run time, so the one
        // body names the right implementor in its message.
        default:
            kind = "ifl_restrict";
            // The owner's table name sits inside a string literal, and inside format()'s template.
            body = fmt::format(
                "    IF EXISTS (SELECT 1 FROM {} WHERE {} = OLD.id) THEN\n"
                "        RAISE foreign_key_violation\n"
                "          USING MESSAGE = 'update or delete on table \"' || TG_TABLE_NAME || {},\n"
                "                DETAIL = format({}, OLD.id);\n"
                "    END IF;",
                holder_table, holder_column,
                sql::sql_str(fmt::format("\" violates foreign key constraint on table {}", owner_table)),
                sql::sql_str(fmt::format("Key (id)=(%s) is still referenced from table \"{}\".",
                                         in_format_template(owner_table))));
            break;
    }
    // A deferred check normally runs at commit, so a transaction may delete the target first and
    // remove the references afterwards. Otherwise the body runs before the row goes, and a
    // restrict stops the deletion at once.
    const bool deferred = policy.target_action == DeleteAction::DeferredRestrict || policy.deferred;
    for (const auto* impl : implementors) {
        // The implementor's table enters only the hash: two implementors with different tables get
        // names that share the prefix "_ifl_{owner}_{link}_" and differ in the digits. The
        // function goes into the owner's module, while the record names the implementor's module
        // and table, where the trigger sits.
        const std::string name = fmt::format("_ifl_{}_{}_{}", owner_table, link,
                                             short_hash({impl->table, owner_table, link, kind, body}, 8));
        const std::string function = sql::qn(owner_module, name);
        const std::string table = sql::qn(impl->module, impl->table);
        DeletionTriggerInfo info{impl->module, impl->table, name, {}};
        if (deferred) {
            info.ddl = after_delete_ddl(function, sql::qi(name), table, body, true);
        } else {
            emit_before_delete_trigger(function, sql::qi(name), table, body, info.ddl);
        }
        out.push_back(std::move(info));
    }
}

std::vector<DeletionTriggerInfo> interface_link_trigger_infos(const schema::SchemaDescriptor& schema) {
    const PolymorphicSet polymorphic = polymorphic_types(schema);
    const ImplementorsMap implementors = interface_implementors(schema);
    std::vector<DeletionTriggerInfo> out;
    const auto push = [&](const schema::TypeDescriptor& owner, const std::string& link, const std::string& target,
                          bool through, const std::vector<schema::OnDeletePolicy>& on_delete) {
        // Links to other types are left out here, and a polymorphic type that has no entry among
        // the implementors has no table to put a trigger on.
        if (!polymorphic.contains(target)) return;
        const auto impls = implementors.find(target);
        if (impls == implementors.end()) return;
        if (through) {
            // In a junction the reference to look for is the "target" column; in the branch below
            // it is the link's own column in the owner's table.
            push_interface_link_triggers(owner.module, sql::qn(owner.module, junction_name(owner.table, link)),
                                         sql::qi("target"), link, owner.table, true, on_delete, impls->second, out);
        } else {
            push_interface_link_triggers(owner.module, sql::qn(owner.module, owner.table), sql::qi(link_column(link)),
                                         link, owner.table, false, on_delete, impls->second, out);
        }
    };
    for (const auto& t : schema.types) {
        if (t.abstract_ || t.junction) continue;
        // A single link with `through` is junction-held, just as every multilink is.
        for (const auto& l : t.links) push(t, l.name, l.target, l.through.has_value(), l.on_delete);
        for (const auto& m : t.multilinks) push(t, m.name, m.target, true, m.on_delete);
    }
    return out;
}

std::vector<DeletionTriggerInfo> deletion_policy_trigger_infos(const schema::SchemaDescriptor& schema,
                                                               const TableMap& tables) {
    std::vector<DeletionTriggerInfo> out = link_source_trigger_infos(schema, tables);
    for (auto& info : multilink_deletion_trigger_infos(schema, tables)) out.push_back(std::move(info));
    // A junction-held link to a polymorphic type can appear both here and in the list before:
    // there with triggers on the junction, here with triggers on the implementors' tables.
    for (auto& info : interface_link_trigger_infos(schema)) out.push_back(std::move(info));
    return out;
}

}  // namespace zorva::export_
