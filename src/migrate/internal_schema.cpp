/*
 * Reads and installs the internal schema and loads and stores its snapshot, each through one call
 * on the pool it is given. Database errors come back wrapped as MigrateError, while a value that
 * is simply not there comes back as an empty optional inside a successful result. Callers
 * therefore have to check both layers.
 */
#include "migrate/internal_schema.hpp"

#include <utility>

#include "migrate/calls.hpp"

namespace zorva::migrate {

asio::awaitable<std::expected<std::optional<std::int32_t>, MigrateError>> read_internal_schema_version(
    pgcon::PgPool pool) {
    auto rows = co_await calls::query(pool, std::string(kInternalSchemaVersionSql));
    if (!rows) {
        // Only an undefined table counts as "no version yet"; PostgreSQL gives this same code when
        // the whole schema is absent. Any other failure must stay an error, or a lost connection
        // would look like a database without the internal schema.
        if (rows.error().sqlstate() == "42P01") co_return std::optional<std::int32_t>();
        co_return std::unexpected(MigrateError(std::move(rows.error())));
    }
    if (rows->empty()) co_return std::optional<std::int32_t>();
    const auto* version = rows->front().get_if<value::I64>();
    // A NULL or a value that is not an integer reads as no version, like a missing row.
    if (version == nullptr) co_return std::optional<std::int32_t>();
    co_return std::optional<std::int32_t>(static_cast<std::int32_t>(version->value));
}

asio::awaitable<std::expected<void, MigrateError>> ensure_internal_schema(pgcon::PgPool pool, std::string script) {
    auto done = co_await calls::batch(pool, std::move(script));
    if (!done) co_return std::unexpected(MigrateError(std::move(done.error())));
    co_return std::expected<void, MigrateError>();
}

asio::awaitable<std::expected<std::optional<std::string>, MigrateError>> read_schema_snapshot(pgcon::PgPool pool) {
    auto rows = co_await calls::query(pool, std::string(kReadSchemaSnapshotSql));
    if (!rows) co_return std::unexpected(MigrateError(std::move(rows.error())));
    if (rows->empty()) co_return std::optional<std::string>();
    // The query casts the jsonb to text, so a stored snapshot arrives as a string; anything else,
    // NULL included, gives none.
    const auto* text = rows->front().get_if<value::Str>();
    if (text == nullptr) co_return std::optional<std::string>();
    co_return std::optional<std::string>(text->value);
}

asio::awaitable<std::expected<void, MigrateError>> write_schema_snapshot(pgcon::PgPool pool, std::string snapshot_json) {
    std::vector<value::DecodedValue> params;
    // The JSON travels as a bound parameter, so it needs no SQL quoting; the statement uses $1 for
    // both the insert and the update.
    params.emplace_back(value::Str{std::move(snapshot_json)});
    auto done = co_await calls::execute(pool, std::string(kWriteSchemaSnapshotSql), std::move(params));
    if (!done) co_return std::unexpected(MigrateError(std::move(done.error())));
    co_return std::expected<void, MigrateError>();
}

}  // namespace zorva::migrate
