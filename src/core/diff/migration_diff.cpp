#include "core/diff/migration_diff.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "common/sql_quote.hpp"
#include "core/diff/diff_engine.hpp"
#include "core/diff/name_key.hpp"

namespace zorva::diff {
namespace {

FillsMap fills_map(const std::vector<Fill>& fills) {
    FillsMap out;
    for (const auto& f : fills) out[NameKey{f.module, f.table}].insert(f.column);
    return out;
}

std::vector<DiffOp> fill_ops(const Fill& f) {
    const std::string table = sql::qn(f.module, f.table);
    const std::string column = sql::qi(f.column);
    return {DiffOp{fmt::format("UPDATE {} SET {} = {} WHERE {} IS NULL;", table, column, f.sql_expr, column)},
            DiffOp{fmt::format("ALTER TABLE {} ALTER COLUMN {} SET NOT NULL;", table, column)}};
}

// PostgreSQL refuses to rename a table to its own name, so a table that only changes module is
// only moved.
void rename_table_ops(const TypeRename& r, std::vector<DiffOp>& out, bool if_exists = false) {
    const std::string_view alter = if_exists ? "ALTER TABLE IF EXISTS" : "ALTER TABLE";
    if (r.old_module != r.new_module) {
        out.push_back(DiffOp{fmt::format("{} {} SET SCHEMA {};", alter, sql::qn(r.old_module, r.old_table),
                                         sql::pg_schema(r.new_module))});
    }
    if (r.old_table != r.new_table) {
        out.push_back(DiffOp{fmt::format("{} {} RENAME TO {};", alter, sql::qn(r.new_module, r.old_table),
                                         sql::qi(r.new_table))});
    }
}

}  // namespace

std::expected<std::vector<DiffOp>, std::string> diff_schema_ops_with_renames_and_fills(
    const schema::SchemaDescriptor& target, const DbState& current, const std::vector<TypeRename>& type_renames,
    const std::vector<ColRename>& col_renames, const std::vector<Fill>& fills, const export_::SchemaCompiler& compiler) {
    DbState renamed = current;
    std::vector<DiffOp> ops;
    for (const auto& r : type_renames) {
        // SET SCHEMA into a schema that does not exist fails, and the diff creates new schemas only
        // after these statements.
        if (r.old_module != r.new_module && r.new_module != "default" &&
            std::ranges::find(renamed.schemas, r.new_module) == renamed.schemas.end()) {
            ops.push_back(DiffOp{fmt::format("CREATE SCHEMA IF NOT EXISTS {};", sql::pg_schema(r.new_module))});
            renamed.schemas.push_back(r.new_module);
        }
        rename_table_ops(r, ops);
        for (const auto& j : junction_renames(target, renamed.tables, r)) rename_table_ops(j, ops);
        const std::vector<DbTable> before = renamed.tables;
        apply_renames(renamed.tables, {r}, {}, target);
        for (auto& op : rename_table_objects(renamed.tables, before, {r}, target)) ops.push_back(std::move(op));
    }
    for (const auto& r : col_renames) {
        ops.push_back(DiffOp{fmt::format("ALTER TABLE {} RENAME COLUMN {} TO {};", sql::qn(r.module, r.table),
                                         sql::qi(r.old_col), sql::qi(r.new_col))});
    }
    apply_renames(renamed.tables, {}, col_renames, target);
    for (auto& op : rename_column_objects(renamed.tables, col_renames, target)) ops.push_back(std::move(op));

    auto steps = diff_inner(target, renamed, true, fills_map(fills), compiler);
    if (!steps) return std::unexpected(std::move(steps.error()));
    for (auto& op : flatten_ops(std::move(*steps))) ops.push_back(std::move(op));
    for (const auto& f : fills) {
        for (auto& op : fill_ops(f)) ops.push_back(std::move(op));
    }
    return ops;
}

std::expected<std::vector<MigrationStep>, std::string> diff_schema_steps_with_renames_and_fills(
    const schema::SchemaDescriptor& target, const DbState& current, const std::vector<TypeRename>& type_renames,
    const std::vector<ColRename>& col_renames, const std::vector<Fill>& fills, const export_::SchemaCompiler& compiler) {
    DbState renamed = current;
    // Per renamed table, the statements that rename its keys and indexes after it, then those
    // that follow its renamed columns.
    std::vector<std::pair<NameKey, std::vector<DiffOp>>> follow_ups;
    const auto follow = [&](const std::string& module, const std::string& table, std::vector<DiffOp> ops) {
        if (ops.empty()) return;
        NameKey key{module, table};
        const auto found = std::ranges::find(follow_ups, key, &std::pair<NameKey, std::vector<DiffOp>>::first);
        if (found == follow_ups.end()) {
            follow_ups.emplace_back(std::move(key), std::move(ops));
        } else {
            found->second.insert(found->second.end(), ops.begin(), ops.end());
        }
    };
    // The caller renames the tables it confirmed; their junction tables, which it need not know
    // of, move with them here. IF EXISTS: a caller that moved them already loses nothing.
    for (const auto& r : type_renames) {
        std::vector<DiffOp> ops;
        for (const auto& j : junction_renames(target, renamed.tables, r)) rename_table_ops(j, ops, true);
        follow(r.new_module, r.new_table, std::move(ops));
    }
    apply_renames(renamed.tables, type_renames, {}, target);
    for (const auto& r : type_renames) {
        auto ops = rename_table_objects(renamed.tables, current.tables, {r}, target);
        // A renamed link's junction table is its owner's, as the diff's steps have it.
        if (const auto link = junction_link(target, r.new_module, r.new_table)) {
            follow(link->owner->module, link->owner->table, std::move(ops));
        } else {
            follow(r.new_module, r.new_table, std::move(ops));
        }
    }
    apply_renames(renamed.tables, {}, col_renames, target);
    // A table's column renames together: an index over several of them is renamed once.
    for (const auto& r : col_renames) {
        std::vector<ColRename> of_table;
        for (const auto& c : col_renames) {
            if (c.module == r.module && c.table == r.table) of_table.push_back(c);
        }
        if (of_table.front() != r) continue;  // done with the table's first rename
        follow(r.module, r.table, rename_column_objects(renamed.tables, of_table, target));
    }
    auto steps = diff_inner(target, renamed, true, fills_map(fills), compiler);
    if (!steps) return steps;
    // They join the front of the table's step, or come first in a step of their own: the caller
    // has renamed the tables before any step runs.
    for (auto it = follow_ups.rbegin(); it != follow_ups.rend(); ++it) {
        auto& [table, ops] = *it;
        const OpKey key = OpKey::Table{table.first, table.second};
        if (const auto step = std::ranges::find(*steps, key, &MigrationStep::key); step != steps->end()) {
            step->ops.insert(step->ops.begin(), ops.begin(), ops.end());
            continue;
        }
        const auto type = std::ranges::find_if(target.types, [&](const schema::TypeDescriptor& t) {
            return t.module == table.first && t.table == table.second;
        });
        std::string desc = fmt::format("object type '{}::{}'", table.first,
                                       type == target.types.end() ? table.second : type->name);
        std::string prompt = fmt::format("did you {} {}?", verb_text(Verb::Alter), desc);
        steps->insert(steps->begin(), MigrationStep{key, std::move(prompt), std::move(desc), std::move(ops), {}, Verb::Alter});
    }
    for (const auto& f : fills) {
        const OpKey key = OpKey::Table{f.module, f.table};
        auto ops = fill_ops(f);
        const auto step = std::ranges::find(*steps, key, &MigrationStep::key);
        if (step != steps->end()) {
            step->ops.insert(step->ops.end(), ops.begin(), ops.end());
            continue;
        }
        std::string desc = fmt::format("object type '{}::{}'", f.module, f.table);
        std::string prompt = fmt::format("did you {} {}?", verb_text(Verb::Alter), desc);
        steps->push_back(MigrationStep{key, std::move(prompt), std::move(desc), std::move(ops), {}, Verb::Alter});
    }
    return steps;
}

}  // namespace zorva::diff
