#pragma once
// Reading a live database's catalogue for a snapshot: the queries of catalogue_sql.hpp run
// one after another through the pool, each on whatever pooled connection it gets, without
// a transaction, so a database that changes meanwhile may give a picture no single moment
// had. The first query that fails ends it.
#include <asio/awaitable.hpp>

#include <expected>

#include "common/catalogue_rows.hpp"
#include "pgcon/error.hpp"
#include "pgcon/pool.hpp"
#include "value/decoded_value.hpp"

namespace zorva::migrate {

// 12 statements, and 4 more for every ordinary table.
asio::awaitable<std::expected<live_state::CatalogueRows, pgcon::Error>> read_catalogue(pgcon::PgPool pool);

// A row value as the snapshot reads it: text and booleans kept, every other value (NULL
// included) reduced to nothing; a record's fields likewise, one level deep.
live_state::Row catalogue_row(const value::DecodedValue& v);

}  // namespace zorva::migrate
