#pragma once
// Applying one migration with resumable progress, and recording migrations as applied.
//
// Each transactional step runs in its own transaction together with its tracking change;
// each non-transactional step runs statement by statement outside any transaction and
// its tracking change follows. A step completed is recorded in _zorva."Progress" (while
// a migration of several steps is partly applied), and the last step that runs anything
// records the migration in _zorva."Migrations" instead; a later run resumes after the
// last completed step. A step transaction that fails, or whose task is dropped, never
// commits: it is rolled back (or its connection closed) before anyone else gets it.
//
// The caller holds the migration lock. Each step besides runs on a connection that holds the
// migration's own step lock and finds the migration where this run left it, or fails with
// MovedOn and runs nothing: a run whose migration lock was lost and one that took it never
// both run a step, and the one that comes second always ends so.
#include <asio/awaitable.hpp>

#include <expected>
#include <string>
#include <vector>

#include "common/migration_run.hpp"
#include "migrate/migrate_error.hpp"
#include "pgcon/pool.hpp"
#include "value/decoded_value.hpp"

namespace zorva::migrate {

// Applies the migration (its ID already checked against its content), resuming after the
// recorded progress. A migration recorded as applied already is refused (AlreadyApplied)
// before anything runs, in dev mode too. In dev mode each statement of a transactional step runs under a
// savepoint, and one that fails only because its object already exists is skipped.
// A migration in which no step runs anything is recorded as applied all the same. Ends
// by rediscovering the database's types.
asio::awaitable<std::expected<void, MigrateError>> apply_one(pgcon::PgPool pool, MigrationRun run, bool dev_mode);

// Fails with IdCollision when the ID is recorded (applied or not) with another parent.
asio::awaitable<std::expected<void, MigrateError>> check_no_id_collision(const pgcon::PgPool& pool, std::string id,
                                                                         std::string onto);

// Records the migration as applied without running it, after the ID collision check; an
// existing row of the ID gets the new parent, file name and time.
asio::awaitable<std::expected<void, MigrateError>> record_applied(const pgcon::PgPool& pool, std::string id,
                                                                  std::string onto, std::string filename);

// The applied-row upsert's parameters: the three texts in that order.
std::vector<value::DecodedValue> record_applied_params(std::string id, std::string onto, std::string filename);

// Errors that dev mode skips: an object that already exists (SQLSTATE 42701, 42P04,
// 42P06, 42P07, 42710). Not a duplicate function, prepared statement, cursor or alias.
bool is_duplicate_object_error(const pgcon::Error& error);

}  // namespace zorva::migrate
