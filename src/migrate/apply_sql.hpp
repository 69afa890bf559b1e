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

// Whether an index of that name is invalid (a CREATE INDEX CONCURRENTLY that failed); $1
// the index name.
inline constexpr std::string_view kInvalidIndexSql =
    R"sql(SELECT (1) AS result FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid WHERE c.relname = $1 AND NOT i.indisvalid)sql";

// The index name goes between the quotes as it is: concurrent_index_name gives only
// letters, digits and underscores.
inline constexpr std::string_view kDropInvalidIndexTemplate = R"sql(DROP INDEX CONCURRENTLY IF EXISTS "{}")sql";

// Dev mode's savepoint around each statement, by its quoted name.
inline constexpr std::string_view kDevSavepointName = "zorva_dev";
inline constexpr std::string_view kSavepointTemplate = R"sql(SAVEPOINT {})sql";
inline constexpr std::string_view kReleaseSavepointTemplate = R"sql(RELEASE SAVEPOINT {})sql";
inline constexpr std::string_view kRollbackToSavepointTemplate = R"sql(ROLLBACK TO SAVEPOINT {})sql";

}  // namespace zorva::migrate
