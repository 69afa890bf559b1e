/*
 * Computes the database state that a schema stands for, in the same DbState form that describes a
 * real database, so that the two can be compared. schema_to_db_state drives the work: it first
 * gathers table names, triggers and checks for the whole schema, then builds one table per
 * concrete type and one per link kept in a junction table. Views, functions and extensions follow.
 * Two last passes over the finished tables set the cache trigger's firing mode and remove foreign
 * keys that cannot exist, so they must stay after the last table is added.
 */
#include "core/diff/implied_state.hpp"

#include <algorithm>

#include <fmt/format.h>

#include <map>
#include <set>
#include <variant>

#include "core/diff/definition_hash.hpp"
#include "core/diff/extensions.hpp"
#include "core/diff/fk_clause.hpp"
#include "core/diff/implied_columns.hpp"
#include "core/diff/index_amendments.hpp"
#include "core/diff/pg_object_name.hpp"
#include "core/diff/pointer_defaults.hpp"
#include "core/export/checks.hpp"
#include "core/export/exclusive_triggers.hpp"
#include "core/export/functions.hpp"
#include "core/export/index_names.hpp"
#include "core/export/interface_views.hpp"
#include "core/export/junctions.hpp"
#include "core/export/names.hpp"
#include "core/export/on_delete.hpp"
#include "core/schema/pg_type_spelling.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::diff {
namespace {

using schema::SchemaDescriptor;
using schema::TypeDescriptor;

using CheckMap = std::map<NameKey, std::vector<DbCheck>>;

// A table without an entry simply has no triggers. Type tables and junction tables are both looked
// up here, by module and table name.
std::vector<std::string> triggers_of(const TriggerMap& triggers, const std::string& module, const std::string& table) {
    const auto found = triggers.find(NameKey{module, table});
    if (found == triggers.end()) return {};
    return {found->second.begin(), found->second.end()};
}

// `predicate` is stored as given, so a caller passes it with its leading " WHERE ".
DbIndex unique_btree(std::string name, std::vector<std::string> columns, std::optional<std::string> predicate = {}) {
    return DbIndex{.name = std::move(name), .is_unique = true, .method = "btree", .columns = std::move(columns),
                   .predicate = std::move(predicate)};
}

// Expects `out` to hold this table's columns only. Properties and links go first, because the
// columns implied by vector and search indexes are added only where no column of that name is
// there yet.
void add_columns(const SchemaDescriptor& schema, const TypeDescriptor& t, const export_::SchemaCompiler& compiler,
                 std::vector<DbColumn>& out) {
    for (const auto& p : t.properties) {
        // The type is put in its canonical spelling, so that two spellings of one type do not show
        // up as a difference.
        out.push_back(DbColumn{.name = p.name, .pg_type = schema::canonical_pg_type(schema::column_ddl_type(p, t.module)),
                               .nullable = p.nullable,
                               .column_default = property_default(p, schema, compiler)});
    }
    for (const auto& l : t.links) {
        if (l.through) continue;
        out.push_back(DbColumn{.name = export_::link_column(l.name), .pg_type = "uuid", .nullable = l.nullable,
                               .column_default = link_default(l, schema, compiler)});
    }
    // Looks at everything added so far, so a property declared under the index's column name wins,
    // and two indexes that share a column name add it once, with the type the first one gives it.
    const auto absent = [&](const std::string& name) {
        return std::ranges::none_of(out, [&](const DbColumn& c) { return c.name == name; });
    };
    for (const auto& v : t.vector_indexes) {
        std::string name = v.column_name();
        if (absent(name)) out.push_back(DbColumn{.name = std::move(name), .pg_type = fmt::format("vector({})", v.dimensions),
                                                 .nullable = true});
    }
    for (const auto& s : t.search_indexes) {
        // A search index of another backend leaves no trace in the table: no column here and no
        // GIN index in add_indexes.
        if (s.backend != schema::SearchBackend::Postgres) continue;
        std::string name = s.column_name();
        if (absent(name)) {
            out.push_back(DbColumn{.name = std::move(name), .pg_type = "tsvector", .nullable = true, .is_generated = true});
        }
    }
}

void add_indexes(const SchemaDescriptor& schema, const TypeDescriptor& t, const export_::SchemaCompiler& compiler,
                 std::vector<DbIndex>& out) {
    // As the export makes them: every exclusive pointer gets its index, one inherited from an
    // interface too (the interface's triggers check across implementors, not within a table),
    // under the name PostgreSQL gives the export's unnamed index.
    for (const auto& p : t.properties) {
        if (p.is_exclusive && !p.is_pk) out.push_back(unique_btree(pg_index_name(t.table, {p.name}), {p.name}));
    }
    for (const auto& l : t.links) {
        // A link through a junction type has no column in this table; build_junction_db_table
        // makes its unique index on "target" instead.
        if (!l.is_exclusive || l.through) continue;
        std::string column = export_::link_column(l.name);
        out.push_back(unique_btree(pg_index_name(t.table, {column}), {column}));
    }
    const std::string type_name = schema::qualified_name(t);
    for (std::size_t n = 0; n < t.constraints.size(); ++n) {
        const auto* ex = std::get_if<schema::TypeConstraint::Exclusive>(&t.constraints[n].value);
        if (ex == nullptr) continue;
        std::vector<std::string> columns;
        // Constraints name pointers, while the index needs columns: a single link `owner` without
        // `through` stands for "owner_id".
        for (const auto& p : ex->pointers) columns.push_back(pointer_column(t, p));
        std::optional<std::string> predicate;
        // Rows that meet the `unless` condition are exempt from uniqueness, hence the negation: a
        // condition compiled to "a IS NULL" gives " WHERE NOT (a IS NULL)".
        if (ex->unless) {
            if (const auto sql = compiler.constraint_expr(*ex->unless, type_name, schema)) {
                predicate = fmt::format(" WHERE NOT ({})", *sql);
            }
        }
        // The name is made in a statement of its own: within the call below, `columns` might be
        // moved from before the name is derived from it.
        std::string name = pg_index_name(t.table, columns);
        out.push_back(unique_btree(std::move(name), std::move(columns), std::move(predicate)));
    }
    for (auto& key : export_::through_pair_keys(schema, t)) {
        std::string name = pg_index_name(t.table, key);
        out.push_back(unique_btree(std::move(name), std::move(key)));
    }
    for (auto& index : indexes::plain_indexes(schema, t, compiler)) {
        // An entry without a definition is skipped, so the state lists no index for it.
        if (!index.definition) continue;
        auto& d = *index.definition;
        // These indexes carry their key as one text in `key` and leave `columns` empty, unlike
        // those from unique_btree. An empty predicate text becomes no predicate, so that "no
        // condition" has one form.
        out.push_back(DbIndex{.name = std::move(index.name), .is_unique = d.unique, .method = "btree",
                              .predicate = d.predicate.empty() ? std::nullopt : std::optional(std::move(d.predicate)),
                              .key = std::move(d.body)});
    }
    for (const auto& v : t.vector_indexes) {
        // Vector and search indexes are described by name and method alone; their columns and
        // options are not part of the state.
        out.push_back(DbIndex{.name = indexes::vector_index_name(t.table, v), .method = "hnsw"});
    }
    for (const auto& s : t.search_indexes) {
        if (s.backend == schema::SearchBackend::Postgres) {
            out.push_back(DbIndex{.name = indexes::search_index_name(t.table, s), .method = "gin"});
        }
    }
}

// Builds the table of one concrete type. `tables`, `triggers` and `checks` cover the whole schema
// and are only read here, so they must be complete before the first call.
DbTable type_table(const SchemaDescriptor& schema, const TypeDescriptor& t, const export_::TableMap& tables,
                   const TriggerMap& triggers, const CheckMap& checks, const export_::SchemaCompiler& compiler) {
    DbTable table{.schema = t.module, .name = t.table};
    add_columns(schema, t, compiler, table.columns);
    for (const auto& l : t.links) {
        if (l.through) continue;
        const auto target = tables.find(l.target);
        // Without a table for the target there is nothing to reference: the link keeps its uuid
        // column but gets no key.
        if (target == tables.end()) continue;
        // The key is named after the link and not its column: link `author` of table "book" gives
        // "book_author_fkey" on "author_id". Keys to polymorphic targets are added here too and
        // taken out at the end of schema_to_db_state.
        table.foreign_keys.push_back(DbForeignKey{fmt::format("{}_{}_fkey", t.table, l.name), export_::link_column(l.name),
                                                  std::string(target->second.module), std::string(target->second.table),
                                                  fk_clause_of_suffix(export_::fk_on_delete_suffix(l.on_delete))});
    }
    add_indexes(schema, t, compiler, table.indexes);
    if (const auto found = checks.find(NameKey{t.module, t.table}); found != checks.end()) {
        table.checks = found->second;
    }
    table.triggers = triggers_of(triggers, t.module, t.table);
    // An unpartitioned table gets an empty text here, as junction tables do.
    table.partition_by = t.partition ? t.partition->pointer : std::string();
    // As the export writes it: the key properties, then the partition pointer.
    auto& key = table.primary_key.emplace();
    for (const auto& p : t.properties) {
        if (p.is_pk) key.push_back(p.name);
    }
    // PostgreSQL demands the partition column in the primary key of a partitioned table. With key
    // `id` and partition pointer `created_at` the key is (id, created_at); a pointer already in
    // the key is not repeated.
    if (t.partition && std::ranges::find(key, t.partition->pointer) == key.end()) key.push_back(t.partition->pointer);
    return table;
}

}  // namespace

// Builds the table behind a multi-link or a single link with `through`. It does not set the
// primary key, because that depends on which of the two it is; schema_to_db_state sets it after
// the call.
DbTable build_junction_db_table(const SchemaDescriptor& schema, const export_::TableMap& tables,
                                const TypeDescriptor& owner, std::string_view link, std::string_view target,
                                const std::optional<std::string>& through, bool is_exclusive,
                                const std::vector<schema::OnDeletePolicy>& on_delete, const TriggerMap& triggers,
                                const export_::SchemaCompiler& compiler) {
    DbTable table{.schema = owner.module, .name = export_::junction_name(owner.table, link)};
    table.columns.push_back(DbColumn{.name = "source", .pg_type = "uuid"});
    table.columns.push_back(DbColumn{.name = "target", .pg_type = "uuid"});
    if (through) {
        for (const auto& j : schema.types) {
            // Only a junction type with the matching qualified name supplies extra columns. If
            // there is none, the table has just "source" and "target".
            if (!j.junction || !schema::is_qualified_name(*through, j.module, j.name)) continue;
            // Without defaults: the junction table the export writes has none.
            for (const auto& p : j.properties) {
                // The junction type's `id` gets no column, since a row is identified by its source
                // and target.
                if (p.name == "id") continue;
                table.columns.push_back(DbColumn{.name = p.name,
                                                 .pg_type = schema::canonical_pg_type(schema::column_ddl_type(p, j.module)),
                                                 .nullable = p.nullable});
            }
            break;
        }
    }
    // Deleting the owner's row always removes its link rows; the link's own `on_delete` policies
    // apply to the target key only. Both keys are named from the owner's table and the link, as in
    // "book_tags_source_fkey".
    table.foreign_keys.push_back(
        DbForeignKey{fmt::format("{}_{}_source_fkey", owner.table, link), "source", owner.module, owner.table, "CASCADE"});
    if (const auto found = tables.find(std::string(target)); found != tables.end()) {
        table.foreign_keys.push_back(DbForeignKey{fmt::format("{}_{}_target_fkey", owner.table, link), "target",
                                                  std::string(found->second.module), std::string(found->second.table),
                                                  fk_clause_of_suffix(export_::junction_fk_on_delete_suffix(on_delete))});
    }
    // Unique on "target" alone, so within this table a target row can be linked from one source at
    // most.
    if (is_exclusive) table.indexes.push_back(unique_btree(pg_object_name(table.name, "target", "key"), {"target"}));
    for (auto& index : export_::junction_indexes(schema, table.name, through, is_exclusive, compiler)) {
        if (!index.body) continue;
        // An index on the target is described by its column, as a plain non-unique one; the others
        // below keep their key as text.
        if (index.on_target) {
            table.indexes.push_back(DbIndex{.name = std::move(index.name), .method = "btree", .columns = {"target"}});
            continue;
        }
        auto& body = *index.body;
        table.indexes.push_back(DbIndex{
            .name = std::move(index.name), .is_unique = index.unique, .method = "btree",
            .predicate = body.predicate.empty() ? std::nullopt : std::optional(std::move(body.predicate)),
            .key = std::move(body.body)});
    }
    table.triggers = triggers_of(triggers, owner.module, table.name);
    table.partition_by = std::string();
    return table;
}

DbState schema_to_db_state(const SchemaDescriptor& schema, const export_::SchemaCompiler& compiler) {
    const export_::TableMap tables = export_::table_map(schema);
    DbState out;

    // The set yields each module once and in sorted order. Modules that hold nothing but enums,
    // scalars, named tuples or abstract types count too.
    std::set<std::string> modules;
    for (const auto& t : schema.types) modules.insert(t.module);
    for (const auto& e : schema.enums) modules.insert(e.module);
    for (const auto& s : schema.scalars) modules.insert(s.module);
    for (const auto& n : schema.named_tuples) modules.insert(n.module);
    out.schemas.assign(modules.begin(), modules.end());

    for (const auto& e : schema.enums) out.enums.push_back(DbEnum{e.module, e.name, e.members});

    if (auto composites = schema::tuple_type::collect(schema)) {
        for (auto& c : *composites) {
            DbComposite composite{.schema = std::move(c.module), .name = std::move(c.name)};
            for (auto& a : c.attributes) {
                composite.attributes.push_back(DbCompositeAttr{std::move(a.name), schema::canonical_pg_type(a.pg_type)});
            }
            out.composites.push_back(std::move(composite));
        }
    }

    const auto scalar_checks = export_::scalar_check_constraints(schema);
    for (const auto& s : schema.scalars) {
        DbDomain domain{.schema = s.module, .name = s.name};
        for (const auto& c : scalar_checks) {
            // Matched by module as well as name, so scalars of the same name in two modules do not
            // get each other's checks.
            if (c.module == s.module && c.scalar == s.name) domain.checks.push_back(c.name);
        }
        out.domains.push_back(std::move(domain));
    }
    for (const auto& s : schema.scalars) {
        // A sequence scalar is listed twice on purpose: as a domain above and as a sequence here,
        // `order_no` giving "order_no_seq".
        if (s.is_sequence) out.sequences.push_back(DbSequence{s.module, s.name + "_seq"});
    }

    const TriggerMap triggers = expected_triggers(schema, tables, compiler);
    CheckMap checks;
    if (auto all = export_::check_constraints(schema, compiler)) {
        // Grouped by table so that type_table finds its checks with one lookup. Junction tables
        // are built without this map and list no checks.
        for (auto& c : *all) {
            checks[NameKey{std::move(c.module), std::move(c.table)}].push_back(DbCheck{std::move(c.name), std::move(c.compiled)});
        }
    }

    for (const auto& t : schema.types) {
        // Neither kind has a table of its own. The properties of a junction type appear instead as
        // columns in the table of each link that goes through it.
        if (t.abstract_ || t.junction) continue;
        out.tables.push_back(type_table(schema, t, tables, triggers, checks, compiler));
        for (const auto& m : t.multilinks) {
            out.tables.push_back(
                build_junction_db_table(schema, tables, t, m.name, m.target, m.through, m.is_exclusive, m.on_delete, triggers,
                                        compiler));
            // A source may have many targets, but each pair only once. This must directly follow
            // the push_back, as it changes the last table.
            out.tables.back().primary_key = std::vector<std::string>{"source", "target"};
        }
        for (const auto& l : t.links) {
            if (!l.through) continue;
            out.tables.push_back(
                build_junction_db_table(schema, tables, t, l.name, l.target, l.through, l.is_exclusive, l.on_delete, triggers,
                                        compiler));
            // A single link has at most one target, so the source alone is the key and a second
            // row for it is refused.
            out.tables.back().primary_key = std::vector<std::string>{"source"};
        }
    }

    const auto add_views = [&](std::vector<export_::ViewDdl> views) {
        for (auto& v : views) {
            // The state holds the pair that view_hashes derives from the DDL, not the text;
            // functions are treated the same way below.
            auto [body, normal] = view_hashes(v.ddl);
            out.views.push_back(DbView{std::move(v.module), std::move(v.name), std::move(body), std::move(normal)});
        }
    };
    // `ddl` is only read during the call, so it may point into the same entry whose names the
    // caller moves out.
    const auto add_function = [&](std::string module, std::string name, std::string_view ddl) {
        auto [body, normal] = function_hashes(ddl);
        out.functions.push_back(DbFunction{std::move(module), std::move(name), std::move(body), std::move(normal)});
    };
    add_views(export_::interface_view_ddl_with_names(schema));
    add_views(export_::interface_junction_view_ddl_with_names(schema));
    if (auto functions = export_::function_ddl_with_names(schema, compiler)) {
        for (auto& f : *functions) add_function(std::move(f.module), std::move(f.name), f.ddl);
    }
    // The check functions of interfaces' exclusive pointers, once each, as the database holds
    // them: a diff drops the one no trigger calls any longer.
    NameSet exclusive_checks;
    for (auto& info : export_::interface_exclusive_trigger_infos(schema)) {
        // Several infos can name the same function, and only the first is added. The names are not
        // moved here because the next statement still needs them.
        if (!exclusive_checks.emplace(info.module, info.function).second) continue;
        add_function(std::move(info.module), std::move(info.function), info.function_ddl);
    }
    out.extensions = required_extensions(schema);

    // Runs over the finished list and so reaches junction tables as well. A table without the
    // cache trigger keeps the field's default.
    for (auto& table : out.tables) {
        if (std::ranges::find(table.triggers, export_::kCacheTriggerName) != table.triggers.end()) {
            table.cache_trigger_firing = std::string(export_::kCacheTriggerFiring);
        }
    }

    // Rows of a polymorphic type sit in several tables, so no key can point at one of them. A
    // junction's "source" key is written with the junction table and stays whatever its owner.
    NameSet polymorphic_tables;
    for (const auto& name : export_::polymorphic_types(schema)) {
        // The foreign keys hold table names, not type names, so each polymorphic type is
        // translated first; one without an entry in `tables` is passed over.
        if (const auto found = tables.find(name); found != tables.end()) {
            polymorphic_tables.emplace(std::string(found->second.module), std::string(found->second.table));
        }
    }
    // Only the key goes, the column stays: a link `owner` to a polymorphic type keeps "owner_id"
    // without a reference. The "source" test spares junction keys alone, since keys of type tables
    // sit on "{link}_id" columns.
    for (auto& table : out.tables) {
        std::erase_if(table.foreign_keys, [&](const DbForeignKey& key) {
            return key.local_column != "source" && polymorphic_tables.contains(NameKey{key.ref_schema, key.ref_table});
        });
    }
    return out;
}

}  // namespace zorva::diff
