// Object tables and their columns, the foreign keys of links and of junction tables, check
// constraints, and junction tables.
#include <algorithm>

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/diff/create_table.hpp"
#include "core/diff/diff_run.hpp"
#include "core/diff/junction_table.hpp"
#include "core/export/checks.hpp"
#include "core/export/junctions.hpp"
#include "core/export/names.hpp"
#include "core/export/on_delete.hpp"

namespace zorva::diff {
namespace {

bool takes_part(const schema::TypeDescriptor& t) { return !t.abstract_ && !t.junction; }

}  // namespace

void diff_object_tables(DiffRun& run) {
    for (const std::size_t i : run.type_order) {
        const auto& t = run.schema.types[i];
        if (!takes_part(t)) continue;
        if (const DbTable* table = run.current_table(t.module, t.table)) {
            FillSet fills;
            if (const auto found = run.fills.find(NameKey{t.module, t.table}); found != run.fills.end()) fills = found->second;
            std::vector<DiffOp> ops;
            std::vector<RequiredInput> inputs;
            emit_column_diff(t, table->columns, ops, run.migration, fills, run.schema, inputs, run.views, run.compiler);
            run.steps.extend_with_input(OpKey::Table{t.module, t.table}, Verb::Alter, DiffRun::type_description(t),
                                        std::move(ops), std::move(inputs));
            continue;
        }
        run.steps.push(OpKey::Table{t.module, t.table}, Verb::Create, DiffRun::type_description(t),
                       DiffOp{emit_create_table(t, run.schema, run.compiler)});
        run.created_tables.emplace(t.module, t.table);
    }
}

void diff_link_keys(DiffRun& run) {
    for (const std::size_t i : run.type_order) {
        const auto& t = run.schema.types[i];
        if (!takes_part(t)) continue;
        const DbTable* table = run.current_table(t.module, t.table);
        std::vector<DiffOp> ops;
        for (const auto& l : t.links) {
            if (l.through || run.polymorphic.contains(l.target)) continue;
            const std::string constraint = fmt::format("{}_{}_fkey", t.table, l.name);
            if (table != nullptr && std::ranges::any_of(table->foreign_keys, [&](const DbForeignKey& k) {
                    return k.constraint_name == constraint;
                })) {
                continue;
            }
            const auto target = run.tables.find(l.target);
            if (target == run.tables.end()) continue;
            ops.push_back(DiffOp{fmt::format("ALTER TABLE {} ADD CONSTRAINT {} FOREIGN KEY ({}) REFERENCES {}(id){};",
                                             sql::qn(t.module, t.table), sql::qi(constraint),
                                             sql::qi(export_::link_column(l.name)),
                                             sql::qn(target->second.module, target->second.table),
                                             export_::fk_on_delete_suffix(l.on_delete))});
        }
        const Verb verb = run.created_tables.contains(NameKey{t.module, t.table}) ? Verb::Create : Verb::Alter;
        run.steps.extend_with_input(OpKey::ForeignKey{t.module, t.table}, verb, DiffRun::type_description(t),
                                    std::move(ops), {});
    }
}

void diff_junction_keys(DiffRun& run) {
    for (auto& key : export_::junction_fk_constraints(run.schema, run.tables)) {
        const DbTable* table = run.current_table(key.module, key.junction);
        if (table != nullptr && std::ranges::any_of(table->foreign_keys, [&](const DbForeignKey& k) {
                return k.constraint_name == key.constraint;
            })) {
            continue;
        }
        std::string description = fmt::format("link table '{}.{}'", key.module, key.junction);
        run.steps.push(OpKey::ForeignKey{key.module, key.junction}, table != nullptr ? Verb::Alter : Verb::Create,
                       std::move(description), DiffOp{std::move(key.ddl)});
    }
}

SectionResult diff_checks(DiffRun& run) {
    auto checks = export_::check_constraints(run.schema, run.compiler);
    if (!checks) return std::unexpected(checks.error().display());
    for (auto& check : *checks) {
        const DbTable* table = run.current_table(check.module, check.table);
        if (table != nullptr &&
            std::ranges::any_of(table->checks, [&](const DbCheck& c) { return c.constraint_name == check.name; })) {
            continue;
        }
        std::string description = fmt::format("object type '{}::{}'", check.module, check.table);
        run.steps.push(OpKey::ForeignKey{check.module, check.table + "#checks"}, table != nullptr ? Verb::Alter : Verb::Create,
                       std::move(description), DiffOp{std::move(check.ddl)});
    }
    return {};
}

void diff_junction_tables(DiffRun& run) {
    for (const std::size_t i : run.type_order) {
        const auto& t = run.schema.types[i];
        if (!takes_part(t)) continue;
        const Verb verb = run.created_tables.contains(NameKey{t.module, t.table}) ? Verb::Create : Verb::Alter;
        const auto junction = [&](const std::string& link, const std::optional<std::string>& through, bool single) {
            std::string name = export_::junction_name(t.table, link);
            if (run.current_table(t.module, name) != nullptr) return;
            std::vector<DiffOp> ops;
            emit_junction_table(t, link, through, run.schema, single, ops);
            run.steps.extend_with_input(OpKey::Table{t.module, t.table}, verb, DiffRun::type_description(t), std::move(ops), {});
            run.created_tables.emplace(t.module, std::move(name));
        };
        for (const auto& m : t.multilinks) junction(m.name, m.through, false);
        for (const auto& l : t.links) {
            if (l.through) junction(l.name, l.through, true);
        }
    }
}

}  // namespace zorva::diff
