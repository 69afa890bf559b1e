/*
 * Compares a schema with the recorded state of a database and returns the steps that lead from the
 * state to the schema. The DiffRun constructor indexes both sides by schema and name; diff_inner
 * then passes that one run through the sections in a fixed order, and they share its maps and its
 * step list. A section that reports an error ends the whole run with it. owner_of tells which
 * object type a table's step belongs to, and the trigger maps are built on first use. diff_schema
 * does the same without migration mode and returns bare SQL texts.
 */
#include "core/diff/diff_engine.hpp"

#include <fmt/format.h>

#include <set>

#include "core/diff/diff_run.hpp"
#include "core/diff/pg_object_name.hpp"
#include "core/diff/type_order.hpp"
#include "core/export/junctions.hpp"

namespace zorva::diff {

// Members are initialized in the order the class declares them, not in the order written here, and
// type_order is computed from polymorphic; polymorphic has to stay declared before it.
DiffRun::DiffRun(const schema::SchemaDescriptor& schema_, const DbState& current_, bool migration_,
                 const FillsMap& fills_, const export_::SchemaCompiler& compiler_)
    : schema(schema_),
      current(current_),
      migration(migration_),
      fills(fills_),
      compiler(compiler_),
      tables(export_::table_map(schema_)),
      polymorphic(export_::polymorphic_types(schema_)),
      type_order(topo_sort_types(schema_.types, polymorphic)),
      views(schema_, current_.views) {
    current_schemas.insert(current.schemas.begin(), current.schemas.end());
    // The maps hold pointers into the state's lists, which must therefore not grow or move while
    // the run is in use. Table names pass through pg_identifier here, in current_table and in
    // expected_tables, so that the schema's spelling and the database's meet in one key.
    for (const auto& t : current.tables) current_tables.insert_or_assign(NameKey{t.schema, pg_identifier(t.name)}, &t);
    for (const auto& e : current.enums) current_enums.insert_or_assign(NameKey{e.schema, e.name}, &e);
    for (const auto& d : current.domains) current_domains.emplace(d.schema, d.name);
    for (const auto& c : current.composites) current_composites.insert_or_assign(NameKey{c.schema, c.name}, &c);
    for (const auto& s : current.sequences) current_sequences.emplace(s.schema, s.name);
    for (const auto& v : current.views) current_views.emplace(v.schema, v.name);
    for (const auto& f : current.functions) current_functions.insert_or_assign(NameKey{f.schema, f.name}, &f);

    std::set<std::string> names;
    const auto collect = [&](const auto& items) {
        for (const auto& item : items) names.insert(item.module);
    };
    collect(schema.types);
    collect(schema.enums);
    collect(schema.scalars);
    collect(schema.named_tuples);
    collect(schema.functions);
    collect(schema.globals);
    collect(schema.aliases);
    // The set gives each module once and in name order, whatever order the schema declares its
    // parts in.
    modules.assign(names.begin(), names.end());

    for (const auto& t : schema.types) {
        if (t.abstract_) continue;
        expected_tables.emplace(t.module, pg_identifier(t.table));
        // A junction type has its own table, added above, but its links do not add further ones.
        if (t.junction) continue;
        for (const auto& m : t.multilinks) expected_tables.emplace(t.module, pg_identifier(export_::junction_name(t.table, m.name)));
        for (const auto& l : t.links) {
            if (l.through) expected_tables.emplace(t.module, pg_identifier(export_::junction_name(t.table, l.name)));
        }
    }
}

const DbTable* DiffRun::current_table(const std::string& schema_name, const std::string& table) const {
    const auto found = current_tables.find(NameKey{schema_name, pg_identifier(table)});
    return found == current_tables.end() ? nullptr : found->second;
}

const DbFunction* DiffRun::current_function(const std::string& module, const std::string& name) const {
    const auto found = current_functions.find(NameKey{module, name});
    return found == current_functions.end() ? nullptr : found->second;
}

bool DiffRun::expects_table(const std::string& schema_name, const std::string& table) const {
    return expected_tables.contains(NameKey{schema_name, pg_identifier(table)});
}

std::string DiffRun::type_description(const schema::TypeDescriptor& type) {
    return fmt::format("object type '{}::{}'", type.module, type.name);
}

StepPlace DiffRun::owner_of(const std::string& schema_name, const std::string& table) {
    if (!owners_) {
        owners_.emplace();
        for (const std::size_t i : type_order) {
            const auto& t = schema.types[i];
            if (t.abstract_ || t.junction) continue;
            // try_emplace keeps the first entry, so where two types claim one table the earlier in
            // type_order owns it. The keys are the schema's own names, without pg_identifier, and
            // owner_of has to be asked with the same spelling.
            owners_->try_emplace(NameKey{t.module, t.table}, i);
            for (const auto& m : t.multilinks) owners_->try_emplace(NameKey{t.module, export_::junction_name(t.table, m.name)}, i);
            for (const auto& l : t.links) {
                if (l.through) owners_->try_emplace(NameKey{t.module, export_::junction_name(t.table, l.name)}, i);
            }
        }
    }
    const auto found = owners_->find(NameKey{schema_name, table});
    if (found == owners_->end()) {
        return {OpKey::Table{schema_name, table}, Verb::Alter, fmt::format("object type '{}::{}'", schema_name, table)};
    }
    const auto& owner = schema.types[found->second];
    // created_tables is read at the moment of the call, so the owner's table must already be
    // recorded there for the answer to be Create.
    const Verb verb = created_tables.contains(NameKey{owner.module, owner.table}) ? Verb::Create : Verb::Alter;
    return {OpKey::Table{owner.module, owner.table}, verb, type_description(owner)};
}

const TriggerMap& DiffRun::expected_trigger_map() {
    if (!expected_triggers_) expected_triggers_ = expected_triggers(schema, tables, compiler);
    return *expected_triggers_;
}

const NameMap<std::unordered_set<std::string>>& DiffRun::current_trigger_map() {
    if (!current_triggers_) {
        current_triggers_.emplace();
        for (const auto& t : current.tables) {
            current_triggers_->insert_or_assign(NameKey{t.schema, pg_identifier(t.name)},
                                                std::unordered_set<std::string>(t.triggers.begin(), t.triggers.end()));
        }
    }
    return *current_triggers_;
}

std::expected<std::vector<MigrationStep>, std::string> diff_inner(const schema::SchemaDescriptor& schema,
                                                                  const DbState& current, bool migration,
                                                                  const FillsMap& fills,
                                                                  const export_::SchemaCompiler& compiler) {
    DiffRun run(schema, current, migration, fills, compiler);
    const auto fail = [](SectionResult& r) { return std::unexpected(std::move(r.error())); };

    // Schemas and types go ahead of the tables, as PostgreSQL needs a column's type to exist when
    // the table is created.
    diff_modules(run);
    diff_enums(run);
    diff_sequences(run);
    diff_domains(run);
    diff_domain_checks(run);
    diff_composites(run);
    if (auto r = diff_scalar_functions(run); !r) return fail(r);
    diff_object_tables(run);
    // Link keys wait for the whole table pass, so that a key can point at a table created later in
    // it, as with two types that link to each other.
    diff_link_keys(run);
    // Junction tables before their keys: a type that only gains a multi-link would otherwise get
    // the key of a junction table that does not exist yet.
    diff_junction_tables(run);
    diff_junction_keys(run);
    if (auto r = diff_checks(run); !r) return fail(r);
    diff_invalid_indexes(run);
    diff_vector_indexes(run);
    diff_search_indexes(run);
    diff_plain_indexes(run);
    diff_views(run);
    diff_removed_views(run);
    if (auto r = diff_object_functions(run); !r) return fail(r);
    diff_exclusive_triggers(run);
    if (auto r = diff_named_triggers(run); !r) return fail(r);
    diff_cache_triggers(run);
    diff_removed_triggers(run);
    if (auto r = diff_removed_checks(run); !r) return fail(r);
    diff_polymorphic_keys(run);
    // Removal runs the other way round: tables go before the enums, composites and domains their
    // columns use, because PostgreSQL refuses a plain DROP of a type still in use, and schemas go
    // last, because it refuses one that still holds objects.
    diff_removed_tables(run);
    diff_removed_enums(run);
    diff_removed_composites(run);
    diff_removed_domains(run);
    diff_removed_sequences(run);
    diff_removed_schemas(run);
    return std::move(run.steps).finish();
}

std::expected<std::vector<std::string>, std::string> diff_schema(const schema::SchemaDescriptor& schema,
                                                                 const DbState& current,
                                                                 const export_::SchemaCompiler& compiler) {
    auto steps = diff_inner(schema, current, false, {}, compiler);
    if (!steps) return std::unexpected(std::move(steps.error()));
    std::vector<std::string> out;
    for (auto& op : flatten_ops(std::move(*steps))) out.push_back(std::move(op.sql));
    return out;
}

}  // namespace zorva::diff
