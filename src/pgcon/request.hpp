#pragma once
// One statement to run, and what comes back: the single query API of the
// PostgreSQL layer. Every caller (the pool, a transaction, a held connection,
// a listener, an event loop driving a parked connection) describes its
// statement as a Request and gets a Reply; `run` carries it out on a
// connection the caller holds, and an Executor (executor.hpp) adds where the
// connection comes from.
#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "pgcon/connection.hpp"
#include "pgcon/error.hpp"
#include "pgcon/statements.hpp"
#include "pgcon/type_registry.hpp"
#include "runtime/memory_trim.hpp"
#include "value/decoded_value.hpp"

namespace zorva::pgcon {

// What a statement's result becomes.
enum class RowForm {
    Column0,  // one decoded value per row: column 0
    Named,    // one Object per row: (column name, value) pairs in column order
    Count,    // the rows affected, from the command tag; rows are skipped
    Explain,  // EXPLAIN (ANALYZE, FORMAT JSON, VERBOSE) of the statement: the plan text
    Batch,    // the simple query protocol: statements separated by semicolons,
              // no parameters, results discarded
};

enum class Prepare {
    Cached,  // through the connection's statement cache (once per SQL text)
    Fresh,   // the unnamed statement, kept nowhere
};

struct Request {
    std::string sql{};
    std::vector<value::DecodedValue> params{};  // bound to $1..$n
    RowForm form = RowForm::Column0;
    Prepare prepare = Prepare::Cached;
    // Set as `zorva.globals` before the statement: for the session on a
    // pooled or held connection, for the rest of the transaction inside one.
    std::optional<std::string> globals{};

    // Whether the result is decoded through the type registry, and so may
    // meet a type the registry does not know.
    bool decodes() const noexcept { return form == RowForm::Column0 || form == RowForm::Named; }
};

struct Reply {
    // Declared first, so destroyed last: once a large result's rows are gone
    // the allocator gives their pages back.
    runtime::TrimWhenFreed freed{};
    Rows rows;               // Column0, Named
    std::uint64_t count = 0;  // Count
    std::string text;        // Explain
};

// The statement text that is prepared for a request.
std::string statement_text(const Request& request);

// Runs the request's statement on a connection the caller holds (the globals
// are the executor's business: see set_globals).
asio::awaitable<std::expected<Reply, Error>> run(Connection& client, const Request& request,
                                                 const ExtensionOids& types);

// Sets `zorva.globals` for the transaction (`is_local`) or the session; a
// session-level setting is remembered on the connection so the pool can
// clear it before the connection serves a statement without globals.
asio::awaitable<std::expected<void, Error>> set_globals(Connection& client, std::string_view globals, bool is_local);

// The reply of a statement from the results its command produced: the rows
// decoded by the request's form (the first row that fails ends it), the
// count, or the plan text.
std::expected<Reply, Error> shape_reply(const Request& request, const std::vector<ResultPtr>& results,
                                        const ExtensionOids& types);

}  // namespace zorva::pgcon
