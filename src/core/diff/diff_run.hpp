#pragma once
// One run of the schema diff: its inputs, the lookups built from them, and the step collector
// every section records into. Only the diff's sections see this.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/diff/db_state.hpp"
#include "core/diff/diff_engine.hpp"
#include "core/diff/expected_triggers.hpp"
#include "core/diff/name_key.hpp"
#include "core/diff/step_builder.hpp"
#include "core/diff/target_views.hpp"
#include "core/export/link_targets.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::diff {

// A section's outcome: the message of the generator that failed ends the diff.
using SectionResult = std::expected<void, std::string>;

// Key, verb and description under which a table's statements join its owner's step.
struct StepPlace {
    OpKey key;
    Verb verb;
    std::string description;
};

struct DiffRun {
    DiffRun(const schema::SchemaDescriptor& schema, const DbState& current, bool migration, const FillsMap& fills,
            const export_::SchemaCompiler& compiler);

    const schema::SchemaDescriptor& schema;
    const DbState& current;
    const bool migration;
    const FillsMap& fills;
    const export_::SchemaCompiler& compiler;
    StepBuilder steps;

    // The current state; of two records with the same name the later one counts.
    std::unordered_set<std::string> current_schemas;
    NameMap<const DbTable*> current_tables;
    NameMap<const DbEnum*> current_enums;
    NameSet current_domains;
    NameMap<const DbComposite*> current_composites;
    NameSet current_sequences;
    NameSet current_views;
    NameMap<const DbFunction*> current_functions;

    // The target schema.
    export_::TableMap tables;             // every type by module::Name
    export_::PolymorphicSet polymorphic;  // module::Name
    std::vector<std::string> modules;     // ascending
    std::vector<std::size_t> type_order;
    TargetViews views;

    // Every table and junction table the schema implies (junction types' own names included),
    // under the names PostgreSQL keeps (see pg_identifier); ask expects_table.
    NameSet expected_tables;

    // Filled as the sections go.
    NameSet created_tables;
    // (table, check) of the generated checks dropped already, before a column they read was
    // retyped.
    NameSet dropped_checks;
    // (reference, composite) of the composites the schema needs, in dependency order.
    std::vector<std::pair<std::string, schema::TupleType>> composites;

    // Tables are found by the name PostgreSQL keeps of theirs: a name of 64 bytes or more is
    // held cut, in a database read back and in a snapshot alike.
    const DbTable* current_table(const std::string& schema_name, const std::string& table) const;
    // The current state's function of that name (the later of two), or null.
    const DbFunction* current_function(const std::string& module, const std::string& name) const;
    bool expects_table(const std::string& schema_name, const std::string& table) const;

    // "object type '{module}::{Name}'".
    static std::string type_description(const schema::TypeDescriptor& type);

    // Where the statements about a table go: the step of the first type in creation order that
    // owns it (its own table or one of its junction tables), else a step of the table itself.
    StepPlace owner_of(const std::string& schema_name, const std::string& table);

    // Built on first use.
    const TriggerMap& expected_trigger_map();
    const NameMap<std::unordered_set<std::string>>& current_trigger_map();

private:
    std::optional<TriggerMap> expected_triggers_;
    std::optional<NameMap<std::unordered_set<std::string>>> current_triggers_;
    std::optional<NameMap<std::size_t>> owners_;
};

// Sections 1 to 5 and 8: schemas, enums, sequences, domains, domain checks, scalar functions.
void diff_modules(DiffRun& run);
void diff_enums(DiffRun& run);
void diff_sequences(DiffRun& run);
void diff_domains(DiffRun& run);
void diff_domain_checks(DiffRun& run);
SectionResult diff_scalar_functions(DiffRun& run);

// Sections 6 and 7: new and rebuilt composite types.
void diff_composites(DiffRun& run);

// Sections 9 to 13: object tables, keys of links and of junction tables, checks, junction tables.
void diff_object_tables(DiffRun& run);
void diff_link_keys(DiffRun& run);
void diff_junction_keys(DiffRun& run);
SectionResult diff_checks(DiffRun& run);
void diff_junction_tables(DiffRun& run);

// Sections 14 to 16: vector, search and plain indexes, after the drop of the indexes a failed
// concurrent build left invalid.
void diff_invalid_indexes(DiffRun& run);
void diff_vector_indexes(DiffRun& run);
void diff_search_indexes(DiffRun& run);
void diff_plain_indexes(DiffRun& run);

// Sections 17 to 20: interface views, views no longer implied, object-returning functions.
void diff_views(DiffRun& run);
void diff_removed_views(DiffRun& run);
SectionResult diff_object_functions(DiffRun& run);

// Sections 21 to 26: exclusive-constraint, deletion-policy, signal, user and cache triggers, and
// triggers no longer expected.
void diff_exclusive_triggers(DiffRun& run);
SectionResult diff_named_triggers(DiffRun& run);
void diff_cache_triggers(DiffRun& run);
void diff_removed_triggers(DiffRun& run);

// Sections 27 to 34: removals.
// The statements that drop the generated checks of `table` the schema no longer implies (none
// when the schema's checks do not compile: the section reports that), and which of them were
// dropped so, for the section to pass over.
std::vector<DiffOp> drop_removed_checks(DiffRun& run, const DbTable& table);
SectionResult diff_removed_checks(DiffRun& run);
void diff_polymorphic_keys(DiffRun& run);
void diff_removed_tables(DiffRun& run);
void diff_removed_enums(DiffRun& run);
void diff_removed_composites(DiffRun& run);
void diff_removed_domains(DiffRun& run);
void diff_removed_sequences(DiffRun& run);
void diff_removed_schemas(DiffRun& run);

}  // namespace zorva::diff
