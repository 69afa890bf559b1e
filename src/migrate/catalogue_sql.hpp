#pragma once
// The catalogue queries of live introspection, each sent exactly as written here. Every
// query's column 0 is one value per row: a record, or a plain name. The rows go, as plain
// values, to core/live_state/state_from_catalogue.hpp, which reads them by these shapes.
//
// The object exclusions ($1 of type text[] where a query takes a list) name the schemas
// whose objects a snapshot never holds; the schema list also leaves out public, whose
// objects belong to the module "default". Every such query also leaves out the schemas
// matching the LIKE pattern 'pg_%', in which the underscore matches any one character.
#include <array>
#include <string_view>

namespace zorva::migrate {

inline constexpr std::array<std::string_view, 5> kSchemaListExclusions = {"_zorva", "public", "pg_catalog",
                                                                          "information_schema", "pg_toast"};
inline constexpr std::array<std::string_view, 4> kObjectExclusions = {"_zorva", "pg_catalog", "information_schema",
                                                                      "pg_toast"};

// 1. Schemas; $1 = the schema-list exclusions. Row: a name.
inline constexpr std::string_view kSchemasSql = R"sql(
    SELECT nspname AS result
    FROM pg_namespace
    WHERE nspname NOT LIKE 'pg_%'
      AND nspname <> ALL($1::text[])
    ORDER BY nspname
)sql";

// 2. Enum labels in sort order; $1 = the object exclusions. Row: (schema, type, label).
inline constexpr std::string_view kEnumsSql = R"sql(
    SELECT (n.nspname, t.typname, e.enumlabel) AS result
    FROM pg_type t
    JOIN pg_namespace n ON n.oid = t.typnamespace
    JOIN pg_enum e ON e.enumtypid = t.oid
    WHERE t.typtype = 'e'
      AND n.nspname NOT LIKE 'pg_%'
      AND n.nspname <> ALL($1::text[])
    ORDER BY n.nspname, t.typname, e.enumsortorder
)sql";

// 3. Domains; $1 = the object exclusions. Row: (schema, type).
inline constexpr std::string_view kDomainsSql = R"sql(
    SELECT (n.nspname, t.typname) AS result
    FROM pg_type t
    JOIN pg_namespace n ON n.oid = t.typnamespace
    WHERE t.typtype = 'd'
      AND n.nspname NOT LIKE 'pg_%'
      AND n.nspname <> ALL($1::text[])
    ORDER BY n.nspname, t.typname
)sql";

// 4. Attributes of free-standing composite types; $1 = the object exclusions. Row:
//    (schema, type, attribute, attribute type); a type without attributes gives one row whose
//    last two fields are NULL.
inline constexpr std::string_view kCompositesSql = R"sql(
    SELECT (n.nspname, t.typname, a.attname, format_type(a.atttypid, a.atttypmod)) AS result
    FROM pg_type t
    JOIN pg_namespace n ON n.oid = t.typnamespace
    JOIN pg_class c ON c.oid = t.typrelid
    LEFT JOIN pg_attribute a
        ON a.attrelid = t.typrelid AND a.attnum > 0 AND NOT a.attisdropped
    WHERE t.typtype = 'c'
      AND c.relkind = 'c'
      AND n.nspname NOT LIKE 'pg_%'
      AND n.nspname <> ALL($1::text[])
    ORDER BY n.nspname, t.typname, a.attnum
)sql";

// 5. Check constraints of domains; $1 = the object exclusions. Row: (schema, type, constraint).
inline constexpr std::string_view kDomainChecksSql = R"sql(
    SELECT (n.nspname, t.typname, c.conname) AS result
    FROM pg_constraint c
    JOIN pg_type t ON t.oid = c.contypid
    JOIN pg_namespace n ON n.oid = t.typnamespace
    WHERE c.contype = 'c'
      AND n.nspname NOT LIKE 'pg_%'
      AND n.nspname <> ALL($1::text[])
    ORDER BY n.nspname, t.typname, c.conname
)sql";

// 6. Ordinary and partitioned tables (a partitioned type's); $1 = the object exclusions. Row:
//    (schema, table, partitioning): the column a table is partitioned by range of, the empty
//    text for an ordinary table, the key's definition for any other partitioning. Each table
//    then gets its own queries 8, 9, 10 and the check query.
inline constexpr std::string_view kTablesSql = R"sql(
    SELECT (n.nspname, c.relname, CASE
        WHEN c.relkind = 'r' THEN ''
        WHEN pt.partstrat = 'r' AND pt.partnatts = 1 AND pt.partattrs[0] <> 0 THEN
            (SELECT a.attname::text FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum = pt.partattrs[0])
        ELSE pg_get_partkeydef(c.oid)
    END) AS result
    FROM pg_class c
    JOIN pg_namespace n ON n.oid = c.relnamespace
    LEFT JOIN pg_partitioned_table pt ON pt.partrelid = c.oid
    WHERE c.relkind IN ('r', 'p')
      AND n.nspname NOT LIKE 'pg_%'
      AND n.nspname <> ALL($1::text[])
    ORDER BY n.nspname, c.relname
)sql";

// 7. Sequences; $1 = the object exclusions. Row: (schema, sequence).
inline constexpr std::string_view kSequencesSql = R"sql(
    SELECT (schemaname, sequencename) AS result
    FROM pg_sequences
    WHERE schemaname NOT LIKE 'pg_%'
      AND schemaname <> ALL($1::text[])
    ORDER BY schemaname, sequencename
)sql";

// Set first, in the transaction the queries run in: the names the catalogue prints then leave
// out public and pg_catalog alone, as the export's do, whatever the role's search path; and the
// literals it prints (defaults, checks, predicates) are plain ones whose backslashes stand for
// themselves, as the diff reads them, whatever the session's standard_conforming_strings.
inline constexpr std::string_view kCatalogueSettingsSql =
    R"sql(SELECT set_config('search_path', 'public', true), set_config('standard_conforming_strings', 'on', true))sql";

// 8. Columns of one table in attribute order; $1 schema, $2 table. Row: (name, type,
//    nullable, generated, default or NULL).
inline constexpr std::string_view kColumnsSql = R"sql(
    SELECT (
        a.attname,
        pg_catalog.format_type(a.atttypid, a.atttypmod),
        NOT a.attnotnull,
        a.attgenerated = 's',
        CASE WHEN a.atthasdef AND a.attgenerated = '' THEN
            pg_catalog.pg_get_expr(d.adbin, d.adrelid)
        END
    ) AS result
    FROM pg_attribute a
    JOIN pg_class c ON c.oid = a.attrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace
    LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
    WHERE n.nspname = $1
      AND c.relname = $2
      AND a.attnum > 0
      AND NOT a.attisdropped
    ORDER BY a.attnum
)sql";

// 9. Foreign keys of one table, by their first column; $1 schema, $2 table. Row: (constraint,
//    column, referenced schema, referenced table, deletion type as one letter, deferrable,
//    initially deferred).
inline constexpr std::string_view kForeignKeysSql = R"sql(
    SELECT (con.conname, a.attname, n2.nspname, c2.relname, con.confdeltype::text, con.condeferrable,
            con.condeferred) AS result
    FROM pg_constraint con
    JOIN pg_class c ON c.oid = con.conrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace
    JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = con.conkey[1]
    JOIN pg_class c2 ON c2.oid = con.confrelid
    JOIN pg_namespace n2 ON n2.oid = c2.relnamespace
    WHERE con.contype = 'f'
      AND n.nspname = $1
      AND c.relname = $2
)sql";

// 10. Indexes of one table but the primary key's; $1 schema, $2 table. Row: (name, unique,
//    method, named key columns joined by commas, predicate or NULL, valid, whole definition:
//    what tells an index as the export writes it from one that only shares its name). An invalid index
//    (what a failed or cancelled CREATE INDEX CONCURRENTLY leaves) is not one: read as built, a
//    diff would leave an exclusive pointer's unique index unbuilt for good; left out, nothing
//    would ever drop one whose pointer the schema dropped. The state lists it apart.
inline constexpr std::string_view kIndexesSql = R"sql(
    SELECT (i.relname, ix.indisunique, am.amname, COALESCE((
        SELECT string_agg(a.attname, ',' ORDER BY k.ord)
        FROM unnest(ix.indkey) WITH ORDINALITY AS k(attnum, ord)
        JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum
    ), ''), pg_get_expr(ix.indpred, ix.indrelid), ix.indisvalid, pg_get_indexdef(ix.indexrelid)) AS result
    FROM pg_index ix
    JOIN pg_class i ON i.oid = ix.indexrelid
    JOIN pg_am am ON am.oid = i.relam
    JOIN pg_class t ON t.oid = ix.indrelid
    JOIN pg_namespace n ON n.oid = t.relnamespace
    WHERE ix.indisprimary = false
      AND n.nspname = $1
      AND t.relname = $2
)sql";

// 11. Views; $1 = the object exclusions. Row: (schema, view, definition or NULL).
inline constexpr std::string_view kViewsSql = R"sql(
    SELECT (table_schema, table_name, view_definition) AS result
    FROM information_schema.views
    WHERE table_schema NOT LIKE 'pg_%'
      AND table_schema <> ALL($1::text[])
    ORDER BY table_schema, table_name
)sql";

// 12. Plain functions, overloads apart; $1 = the object exclusions. Row: (schema, function,
//    complete definition).
inline constexpr std::string_view kFunctionsSql = R"sql(
    SELECT (n.nspname, p.proname, pg_get_functiondef(p.oid)) AS result
    FROM pg_proc p
    JOIN pg_namespace n ON n.oid = p.pronamespace
    WHERE p.prokind = 'f'
      AND n.nspname NOT LIKE 'pg_%'
      AND n.nspname <> ALL($1::text[])
    ORDER BY n.nspname, p.proname
)sql";

// 13. Triggers that are not internal; $1 = the object exclusions. Row: (trigger, schema, table,
//    when it fires: its timing, its events in the order INSERT, UPDATE, DELETE, TRUNCATE joined
//    by " OR ", and its level, as in "AFTER INSERT OR DELETE FOR EACH ROW").
inline constexpr std::string_view kTriggersSql = R"sql(
    SELECT (t.tgname, n.nspname, c.relname, concat_ws(' ',
        CASE WHEN t.tgtype & 2 <> 0 THEN 'BEFORE' WHEN t.tgtype & 64 <> 0 THEN 'INSTEAD OF' ELSE 'AFTER' END,
        concat_ws(' OR ', CASE WHEN t.tgtype & 4 <> 0 THEN 'INSERT' END, CASE WHEN t.tgtype & 16 <> 0 THEN 'UPDATE' END,
                  CASE WHEN t.tgtype & 8 <> 0 THEN 'DELETE' END, CASE WHEN t.tgtype & 32 <> 0 THEN 'TRUNCATE' END),
        CASE WHEN t.tgtype & 1 <> 0 THEN 'FOR EACH ROW' ELSE 'FOR EACH STATEMENT' END)) AS result
    FROM pg_trigger t
    JOIN pg_class c ON c.oid = t.tgrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE NOT t.tgisinternal
      AND n.nspname NOT LIKE 'pg_%'
      AND n.nspname <> ALL($1::text[])
    ORDER BY n.nspname, c.relname, t.tgname
)sql";

// 14. Installed extensions. Row: a name.
inline constexpr std::string_view kExtensionsSql = R"sql(
    SELECT extname AS result
    FROM pg_extension
    ORDER BY extname
)sql";

// The check constraints of one table, by name; $1 schema, $2 table, run after query 10.
// Row: (name, condition as the catalogue prints it). Without them, a diff against a live
// database would add every check again; the condition tells a check whose name stayed while
// the SQL compiled for it changed.
inline constexpr std::string_view kTableChecksSql = R"sql(
    SELECT (con.conname, pg_get_expr(con.conbin, con.conrelid)) AS result
    FROM pg_constraint con
    JOIN pg_class c ON c.oid = con.conrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE con.contype = 'c'
      AND n.nspname = $1
      AND c.relname = $2
    ORDER BY con.conname
)sql";

// The primary key's columns of one table in key order; $1 schema, $2 table, run after the check
// query. Row: a column name. A junction table keyed by its source alone holds one target per
// object, as a single link does.
inline constexpr std::string_view kPrimaryKeySql = R"sql(
    SELECT a.attname AS result
    FROM pg_index ix
    JOIN pg_class c ON c.oid = ix.indrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace
    CROSS JOIN LATERAL unnest(ix.indkey) WITH ORDINALITY AS k(attnum, position)
    JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum
    WHERE ix.indisprimary
      AND n.nspname = $1
      AND c.relname = $2
    ORDER BY k.position
)sql";

// What the queries above find but a snapshot must not hold, run last; $1 = the object
// exclusions. Partitions belong to their partitioned table, and what an extension owns
// (its tables, views, functions, types, and schemas it created) comes and goes with the
// extension: a diff must never propose to drop or re-create them. Row: (kind, schema,
// name, definition), the kind one of 'table', 'view', 'type', 'function' and 'schema';
// the definition is set for functions only, whose overloads share their name.
inline constexpr std::string_view kLeftOutSql = R"sql(
    SELECT (o.kind, o.schema_name, o.object_name, o.definition) AS result
    FROM (
        SELECT 'table' AS kind, n.nspname AS schema_name, c.relname AS object_name, NULL::text AS definition
        FROM pg_class c
        JOIN pg_namespace n ON n.oid = c.relnamespace
        WHERE c.relkind IN ('r', 'p') AND c.relispartition
        UNION ALL
        SELECT CASE c.relkind WHEN 'v' THEN 'view' WHEN 'c' THEN 'type' ELSE 'table' END,
               n.nspname, c.relname, NULL
        FROM pg_depend d
        JOIN pg_class c ON c.oid = d.objid
        JOIN pg_namespace n ON n.oid = c.relnamespace
        WHERE d.classid = 'pg_class'::regclass AND d.deptype = 'e' AND c.relkind IN ('r', 'v', 'c')
        UNION ALL
        SELECT 'type', n.nspname, t.typname, NULL
        FROM pg_depend d
        JOIN pg_type t ON t.oid = d.objid
        JOIN pg_namespace n ON n.oid = t.typnamespace
        WHERE d.classid = 'pg_type'::regclass AND d.deptype = 'e'
        UNION ALL
        SELECT 'function', n.nspname, p.proname, pg_get_functiondef(p.oid)
        FROM pg_depend d
        JOIN pg_proc p ON p.oid = d.objid
        JOIN pg_namespace n ON n.oid = p.pronamespace
        WHERE d.classid = 'pg_proc'::regclass AND d.deptype = 'e' AND p.prokind = 'f'
        UNION ALL
        SELECT 'schema', n.nspname, n.nspname, NULL
        FROM pg_depend d
        JOIN pg_namespace n ON n.oid = d.objid
        WHERE d.classid = 'pg_namespace'::regclass AND d.deptype = 'e'
    ) o
    WHERE o.schema_name NOT LIKE 'pg_%'
      AND o.schema_name <> ALL($1::text[])
)sql";

}  // namespace zorva::migrate
