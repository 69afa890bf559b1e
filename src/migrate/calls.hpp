#pragma once
// Every call the migration runner makes into the PostgreSQL layer, in one place. The pool
// calls check first that a checkout can succeed at all (held_locks.hpp).
#include <asio/awaitable.hpp>

#include <expected>
#include <string>
#include <vector>

#include "pgcon/error.hpp"
#include "pgcon/pool.hpp"
#include "pgcon/transaction.hpp"
#include "value/decoded_value.hpp"

namespace zorva::migrate::calls {

using pgcon::Error;
using pgcon::Rows;
using Params = std::vector<value::DecodedValue>;

// A prepared statement with binary results on a pooled connection, column 0 of every row
// decoded with the pool's current registry (healed and retried once on an unknown type).
asio::awaitable<std::expected<Rows, Error>> query(const pgcon::PgPool& pool, std::string sql, Params params = {});
// A prepared statement on a pooled connection; the rows it affected are not wanted.
asio::awaitable<std::expected<void, Error>> execute(const pgcon::PgPool& pool, std::string sql, Params params);
// A simple-query batch on a pooled connection, outside any transaction block.
asio::awaitable<std::expected<void, Error>> batch(const pgcon::PgPool& pool, std::string sql);
asio::awaitable<std::expected<void, Error>> refresh_types(const pgcon::PgPool& pool);

// A connection checked out and kept until the caller drops it.
asio::awaitable<std::expected<pgcon::PgConnection, Error>> connection(const pgcon::PgPool& pool);
asio::awaitable<std::expected<void, Error>> batch(pgcon::PgConnection& connection, std::string sql);
// Decoded with the connection's registry snapshot, never retried.
asio::awaitable<std::expected<Rows, Error>> query(pgcon::PgConnection& connection, std::string sql,
                                                  Params params = {});
asio::awaitable<std::expected<void, Error>> execute(pgcon::PgConnection& connection, std::string sql, Params params);

// A transaction at the server's default isolation level, on a connection of the pool, or on
// one the caller holds already (which it then holds until it ends).
asio::awaitable<std::expected<pgcon::PgTransaction, Error>> begin(const pgcon::PgPool& pool);
asio::awaitable<std::expected<pgcon::PgTransaction, Error>> begin(const pgcon::PgPool& pool,
                                                                  pgcon::PgConnection connection);
asio::awaitable<std::expected<Rows, Error>> query(pgcon::PgTransaction& tx, std::string sql, Params params);
asio::awaitable<std::expected<void, Error>> execute(pgcon::PgTransaction& tx, std::string sql, Params params);
asio::awaitable<std::expected<void, Error>> batch(pgcon::PgTransaction& tx, std::string sql);
asio::awaitable<std::expected<void, Error>> commit(pgcon::PgTransaction tx);
// Ends the transaction; its own failure is of no interest to a caller that is already
// failing (the pool would roll the connection back, or close it, anyway).
asio::awaitable<void> rollback(pgcon::PgTransaction tx);

}  // namespace zorva::migrate::calls
