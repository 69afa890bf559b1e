#pragma once
// Discovery of the types a database defines itself: one catalogue query on a
// connection the caller holds, classified into a fresh registry.
#include <asio/awaitable.hpp>

#include <expected>

#include "pgcon/connection.hpp"
#include "pgcon/error.hpp"
#include "pgcon/type_registry.hpp"

namespace zorva::pgcon {

// Runs the discovery statement (prepared afresh, never cached) on `client`.
// Any failure is the Postgres kind carrying the client's error.
asio::awaitable<std::expected<ExtensionOids, Error>> discover_types(Connection& client);

}  // namespace zorva::pgcon
