#include "pgcon/request.hpp"

#include <libpq-fe.h>

#include <span>

#include "pgcon/session_state.hpp"

// g++ 12 takes asio's coroutine frame allocation (awaitable_frame_base's operator new
// and its sized operator delete) for a mismatched pair once both are inlined into some of
// these coroutines (GCC bug 109224).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace zorva::pgcon {

std::string statement_text(const Request& request) {
    if (request.form == RowForm::Explain) return std::string(kExplainPrefix) + request.sql;
    return request.sql;
}

namespace {

// The server's refusals of a prepared statement that a schema change made
// stale: a type it reads was dropped (and perhaps created again under a new
// OID), or a column it returns changed its type; or of one the session no
// longer holds, since a user closed it (DEALLOCATE of its name, or of all,
// inside a function too). All come when the statement is bound, before it
// runs.
enum class Stale { No, Plan, Type, Gone };

Stale stale_kind(const Error& error) {
    const DbError* db = error.db_error();
    if (db == nullptr) return Stale::No;
    if (db->code == "0A000" && db->message == "cached plan must not change result type") return Stale::Plan;
    if (db->code == "XX000" && db->message.starts_with("cache lookup failed for type ")) return Stale::Type;
    if (db->code == "26000" && db->message.starts_with("prepared statement \"zorva_s")) return Stale::Gone;
    // A composite's field changed its type under the same OID (ALTER TYPE …
    // ALTER ATTRIBUTE … TYPE): the layout bound was the cached, older one.
    if (db->code == "42804" && (db->message.starts_with("binary data has type ") ||
                                db->message.starts_with("wrong number of columns: "))) {
        return Stale::Type;
    }
    return Stale::No;
}

void append_rows(const Request& request, const PGresult* r, const ExtensionOids& types, Rows& rows,
                 std::expected<void, Error>& failed) {
    const int n = PQntuples(r);
    for (int i = 0; i < n; ++i) {
        auto v = request.form == RowForm::Column0 ? decode_result_column(r, i, types) : decode_row_named(r, i, types);
        if (!v) {
            failed = std::unexpected(std::move(v.error()));
            return;
        }
        rows.push_back(std::move(*v));
    }
}

// `reached` is set once the statement itself is sent (after its
// preparation): a failure before that ran nothing.
asio::awaitable<Connection::Outcome> submit_once(Connection& client, const Request& request, bool& reached) {
    if (request.form == RowForm::Batch) {
        reached = true;
        client.note_session_state(session_changes(request.sql, client.standard_conforming_strings()));
        client.next_command_is_statement();
        auto results = co_await client.simple_query(request.sql, request.gate);
        if (!results && client.refused_after_stop()) reached = false;
        co_return results;
    }
    if (auto ok = check_param_count(request.params.size()); !ok) co_return std::unexpected(std::move(ok.error()));
    const std::string text = statement_text(request);
    // (Two co_awaits in one conditional expression are miscompiled by g++ 12.)
    std::expected<StatementPtr, Error> st;
    if (request.prepare == Prepare::Cached) {
        st = co_await prepare_cached(client, text);
    } else {
        st = co_await prepare_fresh(client, text);
    }
    if (!st) co_return std::unexpected(std::move(st.error()));
    auto send = bind_statement(**st, request.params, request.param_names.get());
    if (!send && request.prepare == Prepare::Cached && forget_composite_layouts(client, text)) {
        // Nothing was sent: prepared again, the statement reads the
        // composite's fields as they are now.
        st = co_await prepare_cached(client, text);
        if (!st) co_return std::unexpected(std::move(st.error()));
        send = bind_statement(**st, request.params, request.param_names.get());
    }
    if (!send) co_return std::unexpected(std::move(send.error()));
    reached = true;
    client.note_session_state((*st)->changes_session);
    client.next_command_is_statement();
    auto results = co_await client.exchange(std::move(*send), request.gate);
    // Refused before it went out: its caller gave up on an earlier command
    // of the call, which the server was asked to stop.
    if (!results && client.refused_after_stop()) reached = false;
    co_return results;
}

}  // namespace

std::expected<Reply, Error> shape_reply(const Request& request, const std::vector<ResultPtr>& results,
                                        const ExtensionOids& types) {
    Reply reply;
    if (request.form == RowForm::Batch) return reply;
    if (request.decodes()) {
        if (results.empty()) return std::unexpected(Error(ClientError("unexpected results for a statement")));
        std::size_t bytes = 0;
        for (const auto& r : results) bytes += PQresultMemorySize(r.get());
        // The decoded rows take about as much as libpq's copy of them.
        reply.freed.note(bytes);
        if (results.size() == 1) reply.rows.reserve(static_cast<std::size_t>(PQntuples(results.front().get())));
        std::expected<void, Error> failed;
        for (const auto& r : results) {
            append_rows(request, r.get(), types, reply.rows, failed);
            if (!failed) return std::unexpected(std::move(failed.error()));
        }
        return reply;
    }
    if (results.size() != 1) return std::unexpected(Error(ClientError("unexpected results for a statement")));
    const PGresult* r = results.front().get();
    switch (request.form) {
        case RowForm::Count: reply.count = rows_from_command_tag(PQcmdStatus(const_cast<PGresult*>(r))); break;
        case RowForm::Explain: {
            if (PQntuples(r) < 1) return std::unexpected(Error::message("EXPLAIN produced no output row"));
            if (PQnfields(r) < 1 || PQgetisnull(r, 0, 0)) {
                return std::unexpected(Error(ClientError("the EXPLAIN output row has no plan")));
            }
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(PQgetvalue(r, 0, 0));
            reply.text = utf8_lossy(std::span(bytes, static_cast<std::size_t>(PQgetlength(r, 0, 0))));
            break;
        }
        case RowForm::Column0:
        case RowForm::Named:
        case RowForm::Batch: break;
    }
    return reply;
}

Rerun forget_stale_statement(Connection& client, const Request& request, Error& error) {
    if (request.form == RowForm::Batch || request.prepare != Prepare::Cached) return Rerun::No;
    const Stale stale = stale_kind(error);
    if (stale == Stale::No) return Rerun::No;
    auto& caches = client.caches;
    if (stale == Stale::Gone) {
        // What closed one statement may have closed the others: none is
        // trusted again, and none is closed by name, which could fail.
        caches.statements.clear();
        caches.stale.clear();
    } else if (const auto it = caches.statements.find(statement_text(request)); it != caches.statements.end()) {
        caches.stale.push_back(it->second->name);
        caches.statements.erase(it);
    }
    // The parameter types are looked up again when the statement is prepared.
    if (stale == Stale::Type) caches.types.clear();
    // A refusal that the end of the session followed is the lost connection:
    // the caller cannot run anything on it, whatever the refusal said.
    if (client.lost() || !client.check_alive()) {
        error = Error(ClientError(std::string(kConnectionLost)));
        return Rerun::Elsewhere;
    }
    // Outside a transaction block the failed statement ended its own implicit
    // transaction; inside one, the block has failed and only a rollback helps.
    return client.transaction_status() == PQTRANS_IDLE ? Rerun::Here : Rerun::No;
}

void name_refused_null(const Request& request, Error& error) {
    const DbError* db = error.db_error();
    if (!request.not_null_columns || db == nullptr || db->code != "23502" || !db->schema || !db->table || !db->column) {
        return;
    }
    for (const auto& c : *request.not_null_columns) {
        if (c.schema != *db->schema || c.table != *db->table || c.column != *db->column) continue;
        DbError named = *db;
        named.message = c.message;
        error = Error(ClientError::from_db(std::move(named)));
        return;
    }
}

asio::awaitable<Connection::Outcome> submit(Connection& client, const Request& request, bool retry_stale,
                                            Rerun* rerun) {
    bool reached = false;
    auto results = co_await submit_once(client, request, reached);
    if (results) co_return results;
    Rerun again = forget_stale_statement(client, request, results.error());
    if (again == Rerun::Here && retry_stale) {
        reached = false;
        results = co_await submit_once(client, request, reached);
        if (results) co_return results;
        again = forget_stale_statement(client, request, results.error());
        if (again == Rerun::Here) again = Rerun::No;
    }
    // The connection died while the statement was being prepared: it never
    // ran.
    if (again == Rerun::No && !reached && client.lost()) again = Rerun::Elsewhere;
    if (rerun != nullptr) *rerun = again;
    name_refused_null(request, results.error());
    co_return results;
}

asio::awaitable<std::expected<Reply, Error>> run(Connection& client, const Request& request,
                                                 const ExtensionOids& types) {
    auto results = co_await submit(client, request);
    if (!results) co_return std::unexpected(std::move(results.error()));
    co_return shape_reply(request, *results, types);
}

asio::awaitable<std::expected<void, Error>> set_globals(Connection& client, std::string_view globals, bool is_local,
                                                       SendGatePtr gate) {
    Request set{.sql = std::string(is_local ? kSetGlobalsLocalSql : kSetGlobalsSessionSql),
                .params = {value::DecodedValue(value::Str{std::string(globals)})},
                .form = RowForm::Count,
                .gate = std::move(gate)};
    static const ExtensionOids nothing_decoded;
    auto done = co_await run(client, set, nothing_decoded);
    if (!done) co_return std::unexpected(std::move(done.error()));
    if (!is_local) client.note_session_globals();
    co_return std::expected<void, Error>();
}

}  // namespace zorva::pgcon
