// The statements the runner sends, each compared byte for byte (line breaks and runs of
// spaces included) with its text written out another way.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "migrate/advisory_lock.hpp"
#include "migrate/apply_sql.hpp"
#include "migrate/catalogue_sql.hpp"
#include "migrate/internal_schema.hpp"
#include "migrate/tracking.hpp"

namespace {

using namespace zorva::migrate;
using Texts = std::vector<std::pair<std::string_view, std::string_view>>;

// Each pair holds the constant first and the expected text second. Both are views, so what they
// point to must outlive the call, as string literals do. EXPECT_EQ carries on after a mismatch, so
// one run reports each text that differs, by its position in the caller's list counted from 0.
void expect_texts(const Texts& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i].first, texts[i].second) << "text " << i;
}

// The two writes here are upserts on id: a second write for the same migration overwrites its row
// instead of failing on the conflict. Progress reuses $2 for the new step index, while the applied
// record takes onto and filename from EXCLUDED, the row the insert proposed. Parameter numbers are
// part of each text, so reordering them means changing the code that binds them too.
TEST(MigrationStatements, ApplyingAndTracking) {
    // The two index queries differ in how they tie the index to the table named by $2.
    // kLeftoverIndexSql wants an invalid index built on that very table; kInvalidIndexSql accepts
    // one on another table of the same schema, since index names are unique per schema and not per
    // table. In both, $1 is compared with the stored name and so must be unquoted, while
    // to_regclass parses $2 as an identifier and needs quotes where the name has upper case. A
    // table that does not exist gives null there, hence no rows rather than an error.
    expect_texts({
        {kReadProgressSql, "SELECT (step_index) AS result FROM _zorva.\"Progress\" WHERE id = $1"},
        {kRecordProgressSql,
         "INSERT INTO _zorva.\"Progress\" (id, step_index) VALUES ($1, $2)\n"
         "           ON CONFLICT (id) DO UPDATE SET step_index = $2, updated_at = now()"},
        {kDeleteProgressSql, "DELETE FROM _zorva.\"Progress\" WHERE id = $1"},
        {kRecordAppliedSql,
         "\n"
         "    INSERT INTO _zorva.\"Migrations\" (id, onto, filename, applied_at)\n"
         "    VALUES ($1, $2, $3, now())\n"
         "    ON CONFLICT (id) DO UPDATE\n"
         "        SET applied_at = now(),\n"
         "            onto = EXCLUDED.onto,\n"
         "            filename = EXCLUDED.filename\n"},
        {kRecordedOntoSql, "SELECT (onto) AS result FROM _zorva.\"Migrations\" WHERE id = $1"},
        {kRecordedAppliedSql, "SELECT (applied_at IS NOT NULL) AS result FROM _zorva.\"Migrations\" WHERE id = $1"},
        {kLeftoverIndexSql,
         "SELECT (format('%I.%I', n.nspname, c.relname)) AS result FROM pg_index i JOIN pg_class c ON c.oid = "
         "i.indexrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relname = $1 AND i.indrelid = "
         "to_regclass($2) AND NOT i.indisvalid"},
        {kInvalidIndexSql,
         "SELECT (format('%I.%I', n.nspname, c.relname)) AS result FROM pg_index i JOIN pg_class c ON c.oid = "
         "i.indexrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relname = $1 AND c.relnamespace = "
         "(SELECT t.relnamespace FROM pg_class t WHERE t.oid = to_regclass($2)) AND NOT i.indisvalid"},
        {kReadTrackingSql,
         "SELECT (id, onto, (db_state::text), (schema_state::text), (applied_at IS NOT NULL)) AS result FROM "
         "_zorva.\"Migrations\""},
    });
    // The template adds no quotes, so the name must arrive quoted and qualified, in the form that
    // format('%I.%I') gives in the index queries above. IF EXISTS lets the drop pass when the
    // index is already gone. PostgreSQL refuses DROP INDEX CONCURRENTLY inside a transaction
    // block, so this has to be sent outside one.
    EXPECT_EQ(fmt::format(fmt::runtime(kDropInvalidIndexTemplate), "s.\"I1\""), "DROP INDEX CONCURRENTLY IF EXISTS s.\"I1\"");
}

TEST(MigrationStatements, DevModeSavepoints) {
    // The constant is the bare name and the templates insert their argument as it is, so quoting
    // is a separate step, done here by hand. All three statements must name the same savepoint.
    // RELEASE gives it up and keeps the work done since, while ROLLBACK TO undoes that work and
    // leaves the savepoint in place for another use.
    const std::string name = "\"zorva_dev\"";
    EXPECT_EQ(kDevSavepointName, "zorva_dev");
    EXPECT_EQ(fmt::format(fmt::runtime(kSavepointTemplate), name), "SAVEPOINT \"zorva_dev\"");
    EXPECT_EQ(fmt::format(fmt::runtime(kReleaseSavepointTemplate), name), "RELEASE SAVEPOINT \"zorva_dev\"");
    EXPECT_EQ(fmt::format(fmt::runtime(kRollbackToSavepointTemplate), name), "ROLLBACK TO SAVEPOINT \"zorva_dev\"");
}

TEST(MigrationStatements, LockAlwaysOnTheOneKey) {
    // Advisory locks exclude each other only by number: two builds with different keys would not
    // see each other's lock and could migrate the same database at once.
    EXPECT_EQ(kMigrationLockKey, 7461999);
    // pg_try_advisory_lock does not wait but returns true or false at once, so the caller has to
    // read result to know whether it holds the lock. The lock belongs to the session, not to a
    // transaction: it outlives commit and rollback, and the unlock has to go over the same
    // connection with the same key.
    EXPECT_EQ(fmt::format(fmt::runtime(kTryAdvisoryLockTemplate), kMigrationLockKey),
              "SELECT (pg_try_advisory_lock(7461999)) AS result");
    EXPECT_EQ(fmt::format(fmt::runtime(kAdvisoryUnlockTemplate), kMigrationLockKey),
              "SELECT pg_advisory_unlock(7461999)");
}

TEST(MigrationStatements, InternalSchemaAndSnapshot) {
    // The boolean column singleton is the key of a one-row table: the write gives it as true each
    // time, so a second write meets the conflict and updates the row. The snapshot is cast to
    // jsonb on the way in and to text on the way out. Since jsonb does not keep spacing or key
    // order, the text read back can differ from the text written and should be compared as JSON,
    // not as a string.
    expect_texts({
        {kInternalSchemaVersionSql, "SELECT (version) AS result FROM _zorva.\"Internal\" WHERE singleton"},
        {kReadSchemaSnapshotSql, "SELECT (snapshot::text) AS result FROM _zorva.\"Schema\" WHERE singleton"},
        {kWriteSchemaSnapshotSql,
         "INSERT INTO _zorva.\"Schema\" (singleton, snapshot, updated_at) VALUES (true, $1::jsonb, now())\n"
         "           ON CONFLICT (singleton) DO UPDATE SET snapshot = $1::jsonb, updated_at = now()"},
    });
}

// Most of these queries take $1 as an array of schema names to leave out; with an empty array, <>
// ALL holds for each row and excludes nothing. Columns, foreign keys and indexes take a schema in
// $1 and a table in $2 instead, and extensions take no parameter. Several fields come back as one
// row value called result, so their order is a contract with the code that decodes them. Foreign
// keys and indexes have no ORDER BY, so their order is not fixed.
TEST(MigrationStatements, CatalogueQueries) {
    // The composite query's LEFT JOIN keeps a type without attributes, with null fields, and
    // relkind 'c' keeps out the row types of tables. A table's third field is empty when it is not
    // partitioned, the column name for a range on one plain column, and otherwise the whole key,
    // as partattrs holds 0 for an expression. Column defaults skip generated columns, whose
    // expression is also in pg_attrdef. Trigger text is built from the bits of tgtype: 23 is 16 +
    // 4 + 2 + 1, giving BEFORE INSERT OR UPDATE FOR EACH ROW, with concat_ws passing over the
    // nulls of unset bits.
    expect_texts({
    {kSchemasSql,
        "\n"
        "    SELECT nspname AS result\n"
        "    FROM pg_namespace\n"
        "    WHERE nspname NOT LIKE 'pg_%'\n"
        "      AND nspname <> ALL($1::text[])\n"
        "    ORDER BY nspname\n"},
    {kEnumsSql,
        "\n"
        "    SELECT (n.nspname, t.typname, e.enumlabel) AS result\n"
        "    FROM pg_type t\n"
        "    JOIN pg_namespace n ON n.oid = t.typnamespace\n"
        "    JOIN pg_enum e ON e.enumtypid = t.oid\n"
        "    WHERE t.typtype = 'e'\n"
        "      AND n.nspname NOT LIKE 'pg_%'\n"
        "      AND n.nspname <> ALL($1::text[])\n"
        "    ORDER BY n.nspname, t.typname, e.enumsortorder\n"},
    {kDomainsSql,
        "\n"
        "    SELECT (n.nspname, t.typname) AS result\n"
        "    FROM pg_type t\n"
        "    JOIN pg_namespace n ON n.oid = t.typnamespace\n"
        "    WHERE t.typtype = 'd'\n"
        "      AND n.nspname NOT LIKE 'pg_%'\n"
        "      AND n.nspname <> ALL($1::text[])\n"
        "    ORDER BY n.nspname, t.typname\n"},
    {kCompositesSql,
        "\n"
        "    SELECT (n.nspname, t.typname, a.attname, format_type(a.atttypid, a.atttypmod)) AS result\n"
        "    FROM pg_type t\n"
        "    JOIN pg_namespace n ON n.oid = t.typnamespace\n"
        "    JOIN pg_class c ON c.oid = t.typrelid\n"
        "    LEFT JOIN pg_attribute a\n"
        "        ON a.attrelid = t.typrelid AND a.attnum > 0 AND NOT a.attisdropped\n"
        "    WHERE t.typtype = 'c'\n"
        "      AND c.relkind = 'c'\n"
        "      AND n.nspname NOT LIKE 'pg_%'\n"
        "      AND n.nspname <> ALL($1::text[])\n"
        "    ORDER BY n.nspname, t.typname, a.attnum\n"},
    {kDomainChecksSql,
        "\n"
        "    SELECT (n.nspname, t.typname, c.conname) AS result\n"
        "    FROM pg_constraint c\n"
        "    JOIN pg_type t ON t.oid = c.contypid\n"
        "    JOIN pg_namespace n ON n.oid = t.typnamespace\n"
        "    WHERE c.contype = 'c'\n"
        "      AND n.nspname NOT LIKE 'pg_%'\n"
        "      AND n.nspname <> ALL($1::text[])\n"
        "    ORDER BY n.nspname, t.typname, c.conname\n"},
    {kTablesSql,
        "\n"
        "    SELECT (n.nspname, c.relname, CASE\n"
        "        WHEN c.relkind = 'r' THEN ''\n"
        "        WHEN pt.partstrat = 'r' AND pt.partnatts = 1 AND pt.partattrs[0] <> 0 THEN\n"
        "            (SELECT a.attname::text FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum = pt.partattrs[0])\n"
        "        ELSE pg_get_partkeydef(c.oid)\n"
        "    END) AS result\n"
        "    FROM pg_class c\n"
        "    JOIN pg_namespace n ON n.oid = c.relnamespace\n"
        "    LEFT JOIN pg_partitioned_table pt ON pt.partrelid = c.oid\n"
        "    WHERE c.relkind IN ('r', 'p')\n"  // a partitioned type's table too
        "      AND n.nspname NOT LIKE 'pg_%'\n"
        "      AND n.nspname <> ALL($1::text[])\n"
        "    ORDER BY n.nspname, c.relname\n"},
    {kSequencesSql,
        "\n"
        "    SELECT (schemaname, sequencename) AS result\n"
        "    FROM pg_sequences\n"
        "    WHERE schemaname NOT LIKE 'pg_%'\n"
        "      AND schemaname <> ALL($1::text[])\n"
        "    ORDER BY schemaname, sequencename\n"},
    {kColumnsSql,
        "\n"
        "    SELECT (\n"
        "        a.attname,\n"
        "        pg_catalog.format_type(a.atttypid, a.atttypmod),\n"
        "        NOT a.attnotnull,\n"
        "        a.attgenerated = 's',\n"
        "        CASE WHEN a.atthasdef AND a.attgenerated = '' THEN\n"
        "            pg_catalog.pg_get_expr(d.adbin, d.adrelid)\n"
        "        END\n"
        "    ) AS result\n"
        "    FROM pg_attribute a\n"
        "    JOIN pg_class c ON c.oid = a.attrelid\n"
        "    JOIN pg_namespace n ON n.oid = c.relnamespace\n"
        "    LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum\n"
        "    WHERE n.nspname = $1\n"
        "      AND c.relname = $2\n"
        "      AND a.attnum > 0\n"
        "      AND NOT a.attisdropped\n"
        "    ORDER BY a.attnum\n"},
    {kForeignKeysSql,
        "\n"
        "    SELECT (con.conname, a.attname, n2.nspname, c2.relname, con.confdeltype::text, con.condeferrable,\n"
        "            con.condeferred) AS result\n"
        "    FROM pg_constraint con\n"
        "    JOIN pg_class c ON c.oid = con.conrelid\n"
        "    JOIN pg_namespace n ON n.oid = c.relnamespace\n"
        "    JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = con.conkey[1]\n"
        "    JOIN pg_class c2 ON c2.oid = con.confrelid\n"
        "    JOIN pg_namespace n2 ON n2.oid = c2.relnamespace\n"
        "    WHERE con.contype = 'f'\n"
        "      AND n.nspname = $1\n"
        "      AND c.relname = $2\n"},
    {kIndexesSql,
        "\n"
        "    SELECT (i.relname, ix.indisunique, am.amname, COALESCE((\n"
        "        SELECT string_agg(a.attname, ',' ORDER BY k.ord)\n"
        "        FROM unnest(ix.indkey) WITH ORDINALITY AS k(attnum, ord)\n"
        "        JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum\n"
        "    ), ''), pg_get_expr(ix.indpred, ix.indrelid), ix.indisvalid, pg_get_indexdef(ix.indexrelid)) AS result\n"
        "    FROM pg_index ix\n"
        "    JOIN pg_class i ON i.oid = ix.indexrelid\n"
        "    JOIN pg_am am ON am.oid = i.relam\n"
        "    JOIN pg_class t ON t.oid = ix.indrelid\n"
        "    JOIN pg_namespace n ON n.oid = t.relnamespace\n"
        "    WHERE ix.indisprimary = false\n"
        "      AND n.nspname = $1\n"
        "      AND t.relname = $2\n"},
    {kViewsSql,
        "\n"
        "    SELECT (table_schema, table_name, view_definition) AS result\n"
        "    FROM information_schema.views\n"
        "    WHERE table_schema NOT LIKE 'pg_%'\n"
        "      AND table_schema <> ALL($1::text[])\n"
        "    ORDER BY table_schema, table_name\n"},
    {kFunctionsSql,
        "\n"
        "    SELECT (n.nspname, p.proname, pg_get_functiondef(p.oid)) AS result\n"
        "    FROM pg_proc p\n"
        "    JOIN pg_namespace n ON n.oid = p.pronamespace\n"
        "    WHERE p.prokind = 'f'\n"
        "      AND n.nspname NOT LIKE 'pg_%'\n"
        "      AND n.nspname <> ALL($1::text[])\n"
        "    ORDER BY n.nspname, p.proname\n"},
    {kTriggersSql,
        "\n"
        "    SELECT (t.tgname, n.nspname, c.relname, concat_ws(' ',\n"
        "        CASE WHEN t.tgtype & 2 <> 0 THEN 'BEFORE' WHEN t.tgtype & 64 <> 0 THEN 'INSTEAD OF' ELSE 'AFTER' END,\n"
        "        concat_ws(' OR ', CASE WHEN t.tgtype & 4 <> 0 THEN 'INSERT' END, CASE WHEN t.tgtype & 16 <> 0 THEN 'UPDATE' END,\n"
        "                  CASE WHEN t.tgtype & 8 <> 0 THEN 'DELETE' END, CASE WHEN t.tgtype & 32 <> 0 THEN 'TRUNCATE' END),\n"
        "        CASE WHEN t.tgtype & 1 <> 0 THEN 'FOR EACH ROW' ELSE 'FOR EACH STATEMENT' END)) AS result\n"
        "    FROM pg_trigger t\n"
        "    JOIN pg_class c ON c.oid = t.tgrelid\n"
        "    JOIN pg_namespace n ON n.oid = c.relnamespace\n"
        "    WHERE NOT t.tgisinternal\n"
        "      AND n.nspname NOT LIKE 'pg_%'\n"
        "      AND n.nspname <> ALL($1::text[])\n"
        "    ORDER BY n.nspname, c.relname, t.tgname\n"},
    {kExtensionsSql,
        "\n"
        "    SELECT extname AS result\n"
        "    FROM pg_extension\n"
        "    ORDER BY extname\n"},    });
    // Order counts in this comparison as well as content. The outer parentheses keep the macro
    // from splitting the braced list at its commas.
    EXPECT_EQ(std::vector<std::string_view>(kSchemaListExclusions.begin(), kSchemaListExclusions.end()),
              (std::vector<std::string_view>{"_zorva", "public", "pg_catalog", "information_schema", "pg_toast"}));
    // The one difference from the list above is public, which is missing here: objects in public
    // are not excluded, though the schema itself is left out of the schema list.
    EXPECT_EQ(std::vector<std::string_view>(kObjectExclusions.begin(), kObjectExclusions.end()),
              (std::vector<std::string_view>{"_zorva", "pg_catalog", "information_schema", "pg_toast"}));
}

}  // namespace
