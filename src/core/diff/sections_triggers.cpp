// Triggers, compared with the database's by name: exclusive-constraint, deletion-policy, signal,
// user and rewrite triggers and the cache-invalidation trigger are added where missing, and
// triggers the schema no longer implies are dropped. The cache trigger, whose name says nothing of
// its definition, is compared by when it fires too.
#include <fmt/format.h>

#include <limits>
#include <map>
#include <set>

#include "common/sql_quote.hpp"
#include "core/diff/definition_hash.hpp"
#include "core/diff/diff_run.hpp"
#include "core/diff/pg_object_name.hpp"
#include "core/export/deletion_triggers.hpp"
#include "core/export/exclusive_triggers.hpp"
#include "core/export/junctions.hpp"
#include "core/export/signal_triggers.hpp"
#include "core/export/user_triggers.hpp"

namespace zorva::diff {
namespace {

const std::unordered_set<std::string>* current_triggers(DiffRun& run, const std::string& schema_name,
                                                        const std::string& table) {
    const auto& map = run.current_trigger_map();
    const auto found = map.find(NameKey{schema_name, pg_identifier(table)});
    return found == map.end() ? nullptr : &found->second;
}

struct PendingExclTrigger {
    StepPlace place;
    export_::ExclTriggerInfo info;
    bool insert_missing;
    bool update_missing;
};

// The names the export gives the check functions of interfaces' exclusive pointers.
constexpr std::string_view kExclusiveCheckPrefix = "_excl_";

void record(DiffRun& run, StepPlace place, std::vector<DiffOp> ops) {
    run.steps.extend_with_input(std::move(place.key), place.verb, std::move(place.description), std::move(ops), {});
}

}  // namespace

void diff_exclusive_triggers(DiffRun& run) {
    std::vector<PendingExclTrigger> pending;
    // A check function whose triggers are all there is written again where the state holds it
    // with another body: it reads the tables of the implementors it was written for, and one of
    // them dropped since made every write to the others fail.
    std::vector<std::pair<OpKey, export_::ExclTriggerInfo>> stale_checks;
    std::set<NameKey> checked;
    for (const auto& info : export_::interface_exclusive_trigger_infos(run.schema)) {
        if (!checked.emplace(info.module, info.function).second) continue;
        const DefinitionHashes hashes = function_hashes(info.function_ddl);
        bool held = false;
        bool same = false;
        for (const auto& f : run.current.functions) {
            if (f.schema != info.module || f.name != info.function) continue;
            held = true;
            same = same || holds_definition(f.body_hash, f.definition_hash, hashes);
        }
        if (held && !same) stale_checks.emplace_back(OpKey::Function{info.module, info.function}, info);
    }
    for (auto& info : export_::interface_exclusive_trigger_infos(run.schema)) {
        bool insert_missing = true;
        bool update_missing = true;
        if (const auto* present = current_triggers(run, info.table_module, info.table)) {
            insert_missing = !present->contains(info.insert_trigger);
            update_missing = !present->contains(info.update_trigger);
        }
        if (!insert_missing && !update_missing) continue;
        StepPlace place = run.owner_of(info.table_module, info.table);
        pending.push_back({std::move(place), std::move(info), insert_missing, update_missing});
    }

    // Implementor tables share one check function: it goes with the step that runs first.
    constexpr std::size_t kUnrecorded = std::numeric_limits<std::size_t>::max();
    std::map<std::string, std::pair<std::size_t, std::size_t>, std::less<>> carrier;  // function: (record, position)
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const std::size_t position = run.steps.position(pending[i].place.key).value_or(kUnrecorded);
        const auto [it, inserted] = carrier.try_emplace(pending[i].info.function, i, position);
        if (!inserted && position < it->second.second) it->second = {i, position};
    }

    // The triggers hold the rows written from now on; those a table that exists brings into the
    // check (it lacked the insert trigger) hold already are tested once, in a step of the check's
    // own after every table and view it reads has been created, so that a migration over
    // duplicates fails as a unique index's build does.
    std::vector<std::pair<std::string, std::string>> checks;  // (module, function) in first order
    std::map<std::string, std::string, std::less<>> existing_checks;
    for (auto& p : pending) {
        if (!p.insert_missing || run.current_table(p.info.table_module, p.info.table) == nullptr) continue;
        if (existing_checks.try_emplace(p.info.function, std::move(p.info.existing_rows_check)).second) {
            checks.emplace_back(p.info.module, p.info.function);
        }
    }

    for (auto& [key, info] : stale_checks) {
        if (carrier.contains(info.function)) continue;  // written with a missing trigger below
        run.steps.push(std::move(key), Verb::Alter, fmt::format("function '{}::{}'", info.module, info.function),
                       DiffOp{std::move(info.function_ddl)});
    }

    for (std::size_t i = 0; i < pending.size(); ++i) {
        auto& p = pending[i];
        std::vector<DiffOp> ops;
        if (carrier.at(p.info.function).first == i) ops.push_back(DiffOp{std::move(p.info.function_ddl)});
        if (p.insert_missing) ops.push_back(DiffOp{std::move(p.info.insert_ddl)});
        if (p.update_missing) ops.push_back(DiffOp{std::move(p.info.update_ddl)});
        record(run, std::move(p.place), std::move(ops));
    }
    for (auto& [module, function] : checks) {
        run.steps.push(OpKey::ForeignKey{module, function}, Verb::Alter,
                       fmt::format("exclusive check '{}::{}'", module, function),
                       DiffOp{std::move(existing_checks.at(function))});
    }
}

SectionResult diff_named_triggers(DiffRun& run) {
    const auto add = [&](std::vector<export_::DeletionTriggerInfo> infos) {
        for (auto& info : infos) {
            const auto* present = current_triggers(run, info.module, info.table);
            if (present != nullptr && present->contains(info.name)) continue;
            std::vector<DiffOp> ops;
            ops.push_back(DiffOp{std::move(info.ddl)});
            record(run, run.owner_of(info.module, info.table), std::move(ops));
        }
    };
    add(export_::deletion_policy_trigger_infos(run.schema, run.tables));
    add(export_::signal_trigger_infos(run.schema));
    auto user = export_::user_trigger_infos(run.schema, run.compiler);
    if (!user) return std::unexpected(user.error().display());
    add(std::move(*user));
    return {};
}

void diff_cache_triggers(DiffRun& run) {
    for (const auto& [module, table] : cache_trigger_tables(run.schema)) {
        // The trigger keeps its name whatever its events: one the state says fires on fewer (made
        // before it fired on TRUNCATE too) is written again. One the state does not say anything of
        // is taken as there, as every trigger is by its name: a state written by hand, or stored
        // before states said so, would otherwise get one statement per table in every diff.
        const auto* present = current_triggers(run, module, table);
        const DbTable* current = run.current_table(module, table);
        if (present != nullptr && present->contains(std::string(export_::kCacheTriggerName)) && current != nullptr) {
            const auto& firing = current->cache_trigger_firing;
            if (!firing || *firing == export_::kCacheTriggerFiring) continue;
        }
        std::vector<DiffOp> ops;
        ops.push_back(DiffOp{export_::cache_trigger_ddl(sql::qn(module, table))});
        record(run, run.owner_of(module, table), std::move(ops));
    }
}

void diff_removed_triggers(DiffRun& run) {
    // By the names PostgreSQL keeps of the tables: a table held under a cut name would otherwise
    // expect no trigger, and lose the ones just written.
    NameMap<const std::set<std::string>*> expected;
    for (const auto& [key, names] : run.expected_trigger_map()) {
        expected.try_emplace(NameKey{key.first, pg_identifier(key.second)}, &names);
    }
    static const std::set<std::string> kNone;
    for (const auto& table : run.current.tables) {
        if (!run.expects_table(table.schema, table.name)) continue;
        const auto found = expected.find(NameKey{table.schema, pg_identifier(table.name)});
        const auto& names = found == expected.end() ? kNone : *found->second;
        std::vector<DiffOp> ops;
        for (const auto& trigger : table.triggers) {
            if (names.contains(trigger)) continue;
            // A generated trigger's function has the trigger's name and lives in the table's schema,
            // or, for a link's trigger on an implementor's table, in the link owner's: one of that
            // name the state holds in another schema goes too.
            ops.push_back(DiffOp{fmt::format("DROP TRIGGER IF EXISTS {} ON {};", sql::qi(trigger), sql::qn(table.schema, table.name))});
            ops.push_back(DiffOp{fmt::format("DROP FUNCTION IF EXISTS {}();", sql::qn(table.schema, trigger))});
            std::set<std::string> elsewhere;
            for (const auto& f : run.current.functions) {
                if (f.name == trigger && f.schema != table.schema && elsewhere.insert(f.schema).second) {
                    ops.push_back(DiffOp{fmt::format("DROP FUNCTION IF EXISTS {}();", sql::qn(f.schema, trigger))});
                }
            }
        }
        if (!ops.empty()) record(run, run.owner_of(table.schema, table.name), std::move(ops));
    }
    // An interface's exclusive check is one function that its implementors' triggers share, not
    // named after any of them: once no trigger the schema implies calls it, it goes too.
    std::set<NameKey> checks_in_use;
    for (const auto& info : export_::interface_exclusive_trigger_infos(run.schema)) checks_in_use.emplace(info.module, info.function);
    std::set<NameKey> dropped;
    for (const auto& f : run.current.functions) {
        if (!f.name.starts_with(kExclusiveCheckPrefix) || checks_in_use.contains(NameKey{f.schema, f.name})) continue;
        if (!dropped.emplace(f.schema, f.name).second) continue;
        run.steps.push(OpKey::Function{f.schema, f.name}, Verb::Drop, fmt::format("function '{}::{}'", f.schema, f.name),
                       DiffOp{fmt::format("DROP FUNCTION IF EXISTS {}();", sql::qn(f.schema, f.name))});
    }
}

}  // namespace zorva::diff
