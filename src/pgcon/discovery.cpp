/*
 * Runs the discovery query on the caller's connection and builds a type registry from its rows.
 * The statement is prepared, run and checked for its column count, then each cell is decoded into
 * plain rows that are classified together at the end. The first failure ends the coroutine through
 * as_postgres, so no partial registry comes back.
 */
#include "pgcon/discovery.hpp"

#include <libpq-fe.h>

#include "pgcon/codec.hpp"
#include "pgcon/statements.hpp"

namespace zorva::pgcon {
namespace {

// Discovery failures all read as the client's own: a row the statement
// cannot have produced is a protocol fault, not a codec one.
Error as_postgres(Error e) {
    // Already the right kind, so it passes through without a second wrapping.
    if (e.kind() == Error::Kind::Postgres) return e;
    return ClientError("could not read the type discovery rows", std::make_shared<const Error>(std::move(e)));
}

}  // namespace

asio::awaitable<std::expected<ExtensionOids, Error>> discover_types(Connection& client) {
    auto st = co_await prepare_fresh(client, kDiscoverTypesSql);
    if (!st) co_return std::unexpected(as_postgres(std::move(st.error())));
    auto result = co_await run_statement(client, **st, {});
    if (!result) co_return std::unexpected(as_postgres(std::move(result.error())));
    const PGresult* r = result->get();
    // The loop reads columns 0 to 3 by position, so another count must stop here.
    if (PQnfields(r) != 4) co_return std::unexpected(as_postgres(Error::message("unexpected discovery columns")));
    std::vector<DiscoveryRow> rows;
    rows.reserve(static_cast<std::size_t>(PQntuples(r)));
    // Cells are decoded against an empty registry, since the real one is still being built.
    const ExtensionOids none;
    for (int i = 0, n = PQntuples(r); i < n; ++i) {
        value::DecodedValue cols[4];
        for (int c = 0; c < 4; ++c) {
            if (PQgetisnull(r, i, c)) continue;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(PQgetvalue(r, i, c));
            auto v = decode_value(PQftype(r, c), WireBytes(bytes, static_cast<std::size_t>(PQgetlength(r, i, c))),
                                  none);
            if (!v) co_return std::unexpected(as_postgres(std::move(v.error())));
            cols[c] = std::move(*v);
        }
        DiscoveryRow row;
        // A cell of another kind leaves its field as DiscoveryRow initialised it.
        if (const auto* x = cols[0].get_if<value::I64>()) row.oid = x->value;
        if (const auto* x = cols[1].get_if<value::Str>()) row.typtype = x->value;
        if (const auto* x = cols[2].get_if<value::I64>()) row.base_oid = x->value;
        if (const auto* x = cols[3].get_if<value::Str>()) row.typname = x->value;
        rows.push_back(std::move(row));
    }
    co_return ExtensionOids::from_discovery_rows(rows);
}

}  // namespace zorva::pgcon
