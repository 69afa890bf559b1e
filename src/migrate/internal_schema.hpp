#pragma once
// The internal schema _zorva as the migration tool looks after it: the version it carries,
// installing or refreshing it, and the schema snapshot stored in it. Each statement runs
// on a pooled connection of its own.
#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "migrate/migrate_error.hpp"
#include "pgcon/pool.hpp"

namespace zorva::migrate {

inline constexpr std::string_view kInternalSchemaVersionSql =
    R"sql(SELECT (version) AS result FROM _zorva."Internal" WHERE singleton)sql";
inline constexpr std::string_view kReadSchemaSnapshotSql =
    R"sql(SELECT (snapshot::text) AS result FROM _zorva."Schema" WHERE singleton)sql";
inline constexpr std::string_view kWriteSchemaSnapshotSql = R"sql(INSERT INTO _zorva."Schema" (singleton, snapshot, updated_at) VALUES (true, $1::jsonb, now())
           ON CONFLICT (singleton) DO UPDATE SET snapshot = $1::jsonb, updated_at = now())sql";

// The stored version; none when the database has no "Internal" table (SQLSTATE 42P01) or
// no row with an integer version.
asio::awaitable<std::expected<std::optional<std::int32_t>, MigrateError>> read_internal_schema_version(
    pgcon::PgPool pool);

// Runs the internal schema's whole DDL script as one simple-query batch, which the server
// runs as one implicit transaction: a failing statement leaves nothing of it behind.
asio::awaitable<std::expected<void, MigrateError>> ensure_internal_schema(pgcon::PgPool pool, std::string script);

// The stored snapshot as jsonb renders it; none without a row. A missing table is an error.
asio::awaitable<std::expected<std::optional<std::string>, MigrateError>> read_schema_snapshot(pgcon::PgPool pool);

// Replaces the stored snapshot; the server, not the runner, checks that the text is JSON.
asio::awaitable<std::expected<void, MigrateError>> write_schema_snapshot(pgcon::PgPool pool, std::string snapshot_json);

}  // namespace zorva::migrate
