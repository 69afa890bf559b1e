#pragma once
// The statements that apply a migration and track it, each sent exactly as written here.
#include <string_view>

namespace zorva::migrate {

// The last completed step of a partly applied migration; $1 the migration ID.
inline constexpr std::string_view kReadProgressSql =
    R"sql(SELECT (step_index) AS result FROM _zorva."Progress" WHERE id = $1)sql";

// $1 the migration ID, $2 the index of the step just completed.
inline constexpr std::string_view kRecordProgressSql = R"sql(INSERT INTO _zorva."Progress" (id, step_index) VALUES ($1, $2)
           ON CONFLICT (id) DO UPDATE SET step_index = $2, updated_at = now())sql";

// $1 the migration ID.
inline constexpr std::string_view kDeleteProgressSql = R"sql(DELETE FROM _zorva."Progress" WHERE id = $1)sql";

// $1 the migration ID, $2 its parent, $3 the file name.
inline constexpr std::string_view kRecordAppliedSql = R"sql(
    INSERT INTO _zorva."Migrations" (id, onto, filename, applied_at)
    VALUES ($1, $2, $3, now())
    ON CONFLICT (id) DO UPDATE
        SET applied_at = now(),
            onto = EXCLUDED.onto,
            filename = EXCLUDED.filename
)sql";

// The parent recorded for an ID, applied or not; $1 the migration ID.
inline constexpr std::string_view kRecordedOntoSql =
    R"sql(SELECT (onto) AS result FROM _zorva."Migrations" WHERE id = $1)sql";

// Whether the migration is recorded as applied; no row when it is not recorded at all; $1 the
// migration ID.
inline constexpr std::string_view kRecordedAppliedSql =
    R"sql(SELECT (applied_at IS NOT NULL) AS result FROM _zorva."Migrations" WHERE id = $1)sql";

// The step lock of a migration, taken for each step on the connection that runs it and held
// until the step's tracking change is committed: one step of a migration at a time, whatever
// runs hold the migration lock; $1 the migration ID. Keys of two integers are apart from the
// migration lock's single one. Asked for outside any transaction and again after a pause while
// another run holds it, never waited for in the server (see advisory_lock.hpp).
inline constexpr std::string_view kTryStepLockSql =
    R"sql(SELECT (pg_try_advisory_lock(7461999, hashtext($1))) AS result)sql";
inline constexpr std::string_view kStepUnlockSql =
    R"sql(SELECT (pg_advisory_unlock(7461999, hashtext($1))) AS result)sql";

// How far the migration is, read under the step lock: -2 applied, -1 nothing recorded, else the
// last completed step; $1 the migration ID.
inline constexpr std::string_view kReachedSql =
    R"sql(SELECT (CASE WHEN EXISTS (SELECT 1 FROM _zorva."Migrations" WHERE id = $1 AND applied_at IS NOT NULL) THEN -2 ELSE coalesce((SELECT step_index FROM _zorva."Progress" WHERE id = $1), -1) END)::int8 AS result)sql";

// An invalid index of that name on that table (a CREATE INDEX CONCURRENTLY that failed), by
// its qualified name; $1 the index name, $2 the table as the statement names it, quoted.
inline constexpr std::string_view kLeftoverIndexSql =
    R"sql(SELECT (format('%I.%I', n.nspname, c.relname)) AS result FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relname = $1 AND i.indrelid = to_regclass($2) AND NOT i.indisvalid)sql";

// An invalid index of that name in the table's schema, on whichever table, by its qualified
// name: after the statement that builds it, there must be none. Parameters as above.
inline constexpr std::string_view kInvalidIndexSql =
    R"sql(SELECT (format('%I.%I', n.nspname, c.relname)) AS result FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relname = $1 AND c.relnamespace = (SELECT t.relnamespace FROM pg_class t WHERE t.oid = to_regclass($2)) AND NOT i.indisvalid)sql";

// The indexes of a table, as an array literal of their OIDs; $1 the table as a statement names it,
// quoted.
inline constexpr std::string_view kTableIndexesSql =
    R"sql(SELECT (coalesce(array_agg(i.indexrelid ORDER BY i.indexrelid)::text, '{}')) AS result FROM pg_index i WHERE i.indrelid = to_regclass($1))sql";

// After a CREATE INDEX CONCURRENTLY without a name: where the table held, before it, invalid
// indexes defined as the one it built (a failed run of the same statement, whose retry got a name
// of its own beside them), the statements that drop them and give the built index the name the
// first of them took, which a run that had not failed would have given it (the server numbers
// the names it chooses: t_c_idx, t_c_idx1, …). Definitions compare as pg_get_indexdef prints
// them, past the index's own name. Nothing unless exactly one index is new. $1 the table as
// above, $2 kTableIndexesSql's array of before the statement.
inline constexpr std::string_view kUnnamedLeftoversSql = R"sql(WITH defs AS (
    SELECT i.indisvalid AS valid, i.indexrelid = ANY ($2::text::oid[]) AS earlier, n.nspname, c.relname,
           substr(pg_get_indexdef(i.indexrelid),
                  length('CREATE ' || CASE WHEN i.indisunique THEN 'UNIQUE ' ELSE '' END || 'INDEX '
                         || quote_ident(c.relname)) + 1) AS body
    FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE i.indrelid = to_regclass($1)
), built AS (
    SELECT * FROM defs WHERE NOT earlier
), leftovers AS (
    SELECT l.nspname, l.relname, row_number() OVER (ORDER BY length(l.relname), l.relname) AS k
    FROM defs l JOIN built b ON b.body = l.body
    WHERE l.earlier AND NOT l.valid AND b.valid AND (SELECT count(*) FROM built) = 1
)
SELECT (todo.sql) AS result FROM (
    SELECT format('DROP INDEX CONCURRENTLY IF EXISTS %I.%I', l.nspname, l.relname) AS sql, l.k FROM leftovers l
    UNION ALL
    SELECT format('ALTER INDEX %I.%I RENAME TO %I', b.nspname, b.relname, l.relname), NULL
    FROM built b JOIN leftovers l ON l.k = 1
) AS todo ORDER BY todo.k NULLS LAST)sql";

// The qualified name as the server quoted it.
inline constexpr std::string_view kDropInvalidIndexTemplate = R"sql(DROP INDEX CONCURRENTLY IF EXISTS {})sql";

// Dev mode's savepoint around each statement, by its quoted name.
inline constexpr std::string_view kDevSavepointName = "zorva_dev";
inline constexpr std::string_view kSavepointTemplate = R"sql(SAVEPOINT {})sql";
inline constexpr std::string_view kReleaseSavepointTemplate = R"sql(RELEASE SAVEPOINT {})sql";
inline constexpr std::string_view kRollbackToSavepointTemplate = R"sql(ROLLBACK TO SAVEPOINT {})sql";

}  // namespace zorva::migrate
