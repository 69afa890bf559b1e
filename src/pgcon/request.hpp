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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/not_null_column.hpp"
#include "pgcon/connection.hpp"
#include "pgcon/error.hpp"
#include "pgcon/send_gate.hpp"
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
    // The parameters' names ($1's first), for a compiled query: a refused
    // value is named by them.
    std::shared_ptr<const std::vector<std::string>> param_names{};
    // For a compiled statement that writes: what a null the server refuses in
    // one of these columns means, which its error then says.
    std::shared_ptr<const std::vector<sql::NotNullColumn>> not_null_columns{};
    // The caller's say on giving up: when it gave up before the statement
    // went out, the statement is not sent; the gate learns what became of
    // it (send_gate.hpp).
    SendGatePtr gate{};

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

// A null the server refused in a column whose meaning the request carries
// (`not_null_columns`) is told in those words, its other fields kept; any other
// error stays as it is.
void name_refused_null(const Request& request, Error& error);

// Where a statement that failed may run again: nowhere; here, on the same
// connection; or on another connection, since it never ran and its own
// connection is gone.
enum class Rerun { No, Here, Elsewhere };

// Prepares the request's statement, binds its parameters and runs it on a
// connection the caller holds; the results its command produced, not yet
// decoded (the globals are the executor's business: see set_globals).
//
// A statement cached before a schema change (a type dropped and created
// again, a column retyped) is refused by the server before it runs; it is
// dropped from the connection's cache, and outside a transaction block,
// when `retry_stale` allows it, prepared again and run once more. Inside a
// transaction the refusal has aborted the transaction: it is the result.
// When the connection died before the statement ran (at the refusal, or
// before it could be sent) the failure is the lost connection, and
// `rerun`, when given, is set to Elsewhere: only the caller can find
// another connection.
asio::awaitable<Connection::Outcome> submit(Connection& client, const Request& request, bool retry_stale = true,
                                            Rerun* rerun = nullptr);

// After the request's statement failed with `error` on `client`: when the
// server refused it as a cached statement that a schema change made stale,
// drops it from the connection's caches (the parameter types too when the
// failure names a type) and says where it may run again: here outside a
// transaction block (the server ran nothing), nowhere inside one. When the
// connection died at that moment, `error` becomes the lost connection, and
// the statement, which never ran, may run elsewhere.
Rerun forget_stale_statement(Connection& client, const Request& request, Error& error);

// Runs the request: submit, then the reply shaped with `types`.
asio::awaitable<std::expected<Reply, Error>> run(Connection& client, const Request& request,
                                                 const ExtensionOids& types);

// Sets `zorva.globals` for the transaction (`is_local`) or the session; a
// session-level setting is remembered on the connection so the pool can
// clear it before the connection serves a statement without globals. Behind
// the caller's `gate` when given: not sent once the caller gave up.
asio::awaitable<std::expected<void, Error>> set_globals(Connection& client, std::string_view globals, bool is_local,
                                                       SendGatePtr gate = nullptr);

// The reply of a statement from the results its command produced: the rows
// decoded by the request's form (the first row that fails ends it), the
// count, or the plan text. Rows may come as one result, or streamed as one
// result per row followed by the result that ends them. The results stay
// the caller's: a reply that meets a type the registry does not know is
// shaped again from them once the registry is healed, without running the
// statement a second time.
std::expected<Reply, Error> shape_reply(const Request& request, const std::vector<ResultPtr>& results,
                                        const ExtensionOids& types);

}  // namespace zorva::pgcon
