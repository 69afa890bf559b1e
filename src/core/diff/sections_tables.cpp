// Object tables and their columns, the foreign keys of links and of junction tables, check
// constraints, and junction tables.
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/sql_quote.hpp"
#include "core/diff/create_table.hpp"
#include "core/diff/diff_run.hpp"
#include "core/diff/expression_form.hpp"
#include "core/diff/pg_object_name.hpp"
#include "core/diff/fk_clause.hpp"
#include "core/diff/junction_table.hpp"
#include "core/export/checks.hpp"
#include "core/export/junctions.hpp"
#include "core/export/names.hpp"
#include "core/export/on_delete.hpp"
#include "core/export/partman.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::diff {
namespace {

bool takes_part(const schema::TypeDescriptor& t) { return !t.abstract_ && !t.junction; }

// The key of `table` named `constraint`, else the one named as PostgreSQL keeps that name (a
// long one cut, which two names may share in a snapshot that holds them whole), or null.
const DbForeignKey* key_named(const DbTable* table, std::string_view constraint) {
    if (table == nullptr) return nullptr;
    auto found = std::ranges::find(table->foreign_keys, constraint, &DbForeignKey::constraint_name);
    if (found != table->foreign_keys.end()) return &*found;
    const std::string held = pg_identifier(constraint);
    found = std::ranges::find_if(table->foreign_keys, [&](const DbForeignKey& k) { return k.constraint_name == held; });
    return found == table->foreign_keys.end() ? nullptr : &*found;
}

// Whether a key that exists deletes otherwise than one written with `suffix` would; a key
// whose deletion clause the snapshot does not know is taken as it is.
bool deletes_otherwise(const DbForeignKey& key, std::string_view suffix) {
    const auto wanted = fk_clause_of_suffix(suffix);
    return key.on_delete && wanted && *key.on_delete != *wanted;
}

// Whether a key that exists refers to another table than `target`, as a link whose target
// changed leaves it.
bool refers_elsewhere(const DbForeignKey& key, const export_::TableRef& target) {
    return key.ref_schema != target.module || key.ref_table != target.table;
}

std::string drop_key(std::string_view table, std::string_view constraint) {
    return fmt::format("ALTER TABLE {} DROP CONSTRAINT IF EXISTS {};", table, sql::qi(constraint));
}

// The link properties of a junction table that exists: its columns are brought in line with the
// junction type's properties as an object table's are with its type (added, retyped, made
// optional or required, dropped), the table seen as a type of "source", "target" and those
// properties but "id". They carry no defaults, as the table the export writes has none.
void link_property_columns(DiffRun& run, const schema::TypeDescriptor& owner, const std::string& name,
                           const std::optional<std::string>& through, const DbTable& table) {
    schema::TypeDescriptor as_type{.name = name, .module = owner.module, .table = name};
    as_type.properties.push_back(schema::PropertyDescriptor{.name = "source", .pg_type = "uuid"});
    as_type.properties.push_back(schema::PropertyDescriptor{.name = "target", .pg_type = "uuid"});
    if (const auto* junction = find_junction_type(run.schema, through)) {
        for (const auto& p : junction->properties) {
            if (p.name == "id") continue;
            auto column = p;
            column.column_type = schema::column_ddl_type(p, junction->module);
            column.tuple_members.reset();
            column.default_sql.reset();
            column.default_vexl.reset();
            as_type.properties.push_back(std::move(column));
        }
    }
    FillSet fills;
    if (const auto found = run.fills.find(NameKey{owner.module, name}); found != run.fills.end()) fills = found->second;
    std::vector<DiffOp> ops;
    std::vector<RequiredInput> inputs;
    emit_column_diff(as_type, table.columns, ops, run.migration, fills, run.schema, inputs, run.views, run.compiler);
    run.steps.extend_with_input(OpKey::Table{owner.module, owner.table}, Verb::Alter, DiffRun::type_description(owner),
                                std::move(ops), std::move(inputs));
}

const DbColumn* column_of(const DbTable& table, std::string_view name) {
    const std::string held = pg_identifier(name);
    const auto found = std::ranges::find_if(table.columns, [&](const DbColumn& c) { return pg_identifier(c.name) == held; });
    return found == table.columns.end() ? nullptr : &*found;
}

bool has_single_link(const schema::TypeDescriptor& t, std::string_view name) {
    return std::ranges::any_of(t.links, [&](const schema::LinkDescriptor& l) { return l.name == name && !l.through; });
}

bool has_multi_link(const schema::TypeDescriptor& t, std::string_view name) {
    return std::ranges::any_of(t.multilinks, [&](const schema::MultiLinkDescriptor& m) { return m.name == name; });
}

// A single link become a multi-link of the same name, or a single link given link properties
// (kept in a junction table through its junction type): the junction table is created here,
// before the column diff drops the link's column, and takes the column's targets, which the drop
// would lose.
void single_links_into_junctions(DiffRun& run, const schema::TypeDescriptor& t, const DbTable& table,
                                 std::vector<DiffOp>& ops) {
    const auto carry = [&](const std::string& link, const std::optional<std::string>& through, bool single) {
        const std::string column = export_::link_column(link);
        const std::string junction = export_::junction_name(t.table, link);
        // A link's column holds ids; another column of that name is no link's.
        const DbColumn* held = column_of(table, column);
        if (held == nullptr || held->pg_type != "uuid" || run.current_table(t.module, junction) != nullptr) return;
        const auto fills = run.fills.find(NameKey{t.module, junction});
        emit_junction_table(t, link, through, run.schema, single, ops, fills == run.fills.end() ? FillSet{} : fills->second);
        ops.push_back(DiffOp{fmt::format("INSERT INTO {} (source, target) SELECT id, {} FROM {} WHERE {} IS NOT NULL;",
                                         sql::qn(t.module, junction), sql::qi(column), sql::qn(t.module, t.table),
                                         sql::qi(column))});
        run.created_tables.emplace(t.module, junction);
    };
    for (const auto& m : t.multilinks) {
        if (!has_single_link(t, m.name)) carry(m.name, m.through, false);
    }
    for (const auto& l : t.links) {
        if (l.through) carry(l.name, l.through, true);
    }
}

// Refuses the migration where an object holds several targets in the junction table `junction`
// of a link that becomes single.
DiffOp refuse_several_targets(const schema::TypeDescriptor& t, std::string_view link, std::string_view junction) {
    const std::string message = fmt::format("link {} of {} holds several targets for one object, of which a single "
                                            "link keeps one",
                                            link, schema::qualified_name(t));
    return DiffOp{fmt::format("DO {};", sql::dollar_quote(fmt::format(" BEGIN IF EXISTS (SELECT 1 FROM {} GROUP BY source "
                                                                      "HAVING count(*) > 1) THEN RAISE EXCEPTION '%', {}; "
                                                                      "END IF; END ",
                                                                      junction, sql::sql_str(message))))};
}

// A multi-link become a single link of the same name: after the column diff added the link's
// column, it takes each object's target from the junction table that the removals drop; an object
// with several targets refuses the migration rather than keep one of them.
void junctions_into_single_links(DiffRun& run, const schema::TypeDescriptor& t, const DbTable& table,
                                 std::vector<DiffOp>& ops) {
    for (const auto& l : t.links) {
        const std::string column = export_::link_column(l.name);
        const std::string junction = export_::junction_name(t.table, l.name);
        if (l.through || has_multi_link(t, l.name) || column_of(table, column) != nullptr ||
            run.current_table(t.module, junction) == nullptr) {
            continue;
        }
        const std::string from = sql::qn(t.module, junction);
        ops.push_back(refuse_several_targets(t, l.name, from));
        ops.push_back(DiffOp{fmt::format("UPDATE {} AS o SET {} = j.target FROM {} AS j WHERE j.source = o.id;",
                                         sql::qn(t.module, t.table), sql::qi(column), from)});
    }
}

// A link whose junction table stays when it becomes a single link or a multi-link (one kept
// through a junction type either way): the table's primary key says whether an object holds one
// target or several. Made single, an object holding several refuses the migration.
void rekey_junction(DiffRun& run, const schema::TypeDescriptor& t, std::string_view link, bool single,
                    const DbTable& table) {
    const std::vector<std::string> wanted = single ? std::vector<std::string>{"source"}
                                                   : std::vector<std::string>{"source", "target"};
    if (!table.primary_key || *table.primary_key == wanted) return;
    const std::string junction = sql::qn(t.module, table.name);
    std::vector<DiffOp> ops;
    if (single) ops.push_back(refuse_several_targets(t, link, junction));
    ops.push_back(DiffOp{fmt::format("ALTER TABLE {} DROP CONSTRAINT IF EXISTS {}, ADD PRIMARY KEY ({});", junction,
                                     sql::qi(pg_object_name(table.name, std::nullopt, "pkey")), fmt::join(wanted, ", "))});
    run.steps.extend_with_input(OpKey::Table{t.module, t.table}, Verb::Alter, DiffRun::type_description(t), std::move(ops), {});
}

// How a table is partitioned, in words: `partition_by` as a state holds it.
std::string partitioning_words(std::string_view partition_by) {
    if (partition_by.empty()) return "not partitioned";
    for (const std::string_view strategy : {"RANGE (", "LIST (", "HASH ("}) {
        if (partition_by.starts_with(strategy) && partition_by.ends_with(')')) return fmt::format("partitioned by {}", partition_by);
    }
    return fmt::format("partitioned by range of {}", partition_by);
}

// A table partitioned otherwise than its type is rebuilt with its rows only, which no migration
// does: a statement that refuses the migration, first in the table's step, says so where the
// reviewer reads the step, and stands where the statements that rebuild the table go.
void refuse_other_partitioning(const schema::TypeDescriptor& t, const DbTable& table, std::vector<DiffOp>& ops) {
    const std::string wanted = t.partition ? t.partition->pointer : std::string();
    if (!table.partition_by || *table.partition_by == wanted) return;
    const std::string message = fmt::format(
        "object type {} is {}, but its table is {}: a migration does not rebuild a table; rebuild it with its rows as "
        "the export creates it, in place of this statement",
        schema::qualified_name(t), partitioning_words(wanted), partitioning_words(*table.partition_by));
    ops.push_back(DiffOp{fmt::format(
        "DO {};", sql::dollar_quote(fmt::format(" BEGIN RAISE EXCEPTION USING ERRCODE = 'feature_not_supported', MESSAGE = {}; END ",
                                                sql::sql_str(message))))});
}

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
            refuse_other_partitioning(t, *table, ops);
            single_links_into_junctions(run, t, *table, ops);
            emit_column_diff(t, table->columns, ops, run.migration, fills, run.schema, inputs, run.views, run.compiler);
            junctions_into_single_links(run, t, *table, ops);
            // A retyped column (each asks for its conversion) may be read by a check the schema
            // drops, which PostgreSQL would apply to the new type: it goes first.
            if (!inputs.empty()) {
                auto drops = drop_removed_checks(run, *table);
                ops.insert(ops.begin(), std::make_move_iterator(drops.begin()), std::make_move_iterator(drops.end()));
            }
            run.steps.extend_with_input(OpKey::Table{t.module, t.table}, Verb::Alter, DiffRun::type_description(t),
                                        std::move(ops), std::move(inputs));
            continue;
        }
        run.steps.push(OpKey::Table{t.module, t.table}, Verb::Create, DiffRun::type_description(t),
                       DiffOp{emit_create_table(t, run.schema, run.compiler)});
        if (t.partition) {
            run.steps.push(OpKey::Table{t.module, t.table}, Verb::Create, DiffRun::type_description(t),
                           DiffOp{export_::partman_block(t)});
        }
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
            const std::string_view suffix = export_::fk_on_delete_suffix(l.on_delete);
            const DbForeignKey* existing = key_named(table, constraint);
            const auto target = run.tables.find(l.target);
            if (target == run.tables.end()) continue;
            if (existing != nullptr && !deletes_otherwise(*existing, suffix) && !refers_elsewhere(*existing, target->second)) {
                continue;
            }
            // A key's deletion clause and table cannot be altered: it is written again.
            if (existing != nullptr) ops.push_back(DiffOp{drop_key(sql::qn(t.module, t.table), constraint)});
            ops.push_back(DiffOp{fmt::format("ALTER TABLE {} ADD CONSTRAINT {} FOREIGN KEY ({}) REFERENCES {}(id){};",
                                             sql::qn(t.module, t.table), sql::qi(constraint),
                                             sql::qi(export_::link_column(l.name)),
                                             sql::qn(target->second.module, target->second.table), suffix)});
        }
        const Verb verb = run.created_tables.contains(NameKey{t.module, t.table}) ? Verb::Create : Verb::Alter;
        run.steps.extend_with_input(OpKey::ForeignKey{t.module, t.table}, verb, DiffRun::type_description(t),
                                    std::move(ops), {});
    }
}

void diff_junction_keys(DiffRun& run) {
    // The suffix and the target table of each junction's target key, by (module, junction table).
    struct Wanted {
        std::string_view suffix;
        const export_::TableRef* target;
    };
    NameMap<Wanted> wanted;
    export_::for_each_junction_link(run.schema, [&](const export_::JunctionLink& link) {
        const auto target = run.tables.find(std::string(link.target));
        wanted.try_emplace(NameKey{link.owner->module, export_::junction_name(link.owner->table, link.name)},
                           Wanted{export_::junction_fk_on_delete_suffix(*link.on_delete),
                                  target == run.tables.end() ? nullptr : &target->second});
    });
    for (auto& key : export_::junction_fk_constraints(run.schema, run.tables)) {
        const DbTable* table = run.current_table(key.module, key.junction);
        const DbForeignKey* existing = key_named(table, key.constraint);
        if (existing != nullptr) {
            const auto found = wanted.find(NameKey{key.module, key.junction});
            if (found == wanted.end()) continue;
            const Wanted& w = found->second;
            if (!deletes_otherwise(*existing, w.suffix) && (w.target == nullptr || !refers_elsewhere(*existing, *w.target))) {
                continue;
            }
        }
        std::string description = fmt::format("link table '{}.{}'", key.module, key.junction);
        const OpKey op_key = OpKey::ForeignKey{key.module, key.junction};
        const Verb verb = table != nullptr ? Verb::Alter : Verb::Create;
        if (existing != nullptr) {
            run.steps.push(op_key, verb, description, DiffOp{drop_key(sql::qn(key.module, key.junction), key.constraint)});
        }
        run.steps.push(op_key, verb, std::move(description), DiffOp{std::move(key.ddl)});
    }
}

SectionResult diff_checks(DiffRun& run) {
    auto checks = export_::check_constraints(run.schema, run.compiler);
    if (!checks) return std::unexpected(checks.error().display());
    for (auto& check : *checks) {
        const DbTable* table = run.current_table(check.module, check.table);
        const DbCheck* current = nullptr;
        if (table != nullptr) {
            const auto found = std::ranges::find_if(table->checks, [&](const DbCheck& c) {
                return pg_identifier(c.constraint_name) == pg_identifier(check.name);
            });
            if (found != table->checks.end()) current = &*found;
        }
        std::string ddl = std::move(check.ddl);
        if (current != nullptr) {
            // A name hashes the query-language text alone: the SQL compiled for it may have
            // changed under it. The drop and the add are one statement, so a rule the stored
            // rows break fails with the server's message and leaves the old rule in place.
            if (!check.compiled || !current->definition || same_expression(*check.compiled, *current->definition, table->columns)) {
                continue;
            }
            const std::string name = sql::qi(check.name);
            ddl = fmt::format("ALTER TABLE {} DROP CONSTRAINT IF EXISTS {}, ADD CONSTRAINT {} CHECK ({});",
                              sql::qn(check.module, check.table), name, name, *check.compiled);
        }
        std::string description = fmt::format("object type '{}::{}'", check.module, check.table);
        run.steps.push(OpKey::ForeignKey{check.module, check.table + "#checks"}, table != nullptr ? Verb::Alter : Verb::Create,
                       std::move(description), DiffOp{std::move(ddl)});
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
            if (run.created_tables.contains(NameKey{t.module, name})) return;
            if (const DbTable* table = run.current_table(t.module, name)) {
                link_property_columns(run, t, name, through, *table);
                rekey_junction(run, t, link, single, *table);
                return;
            }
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
