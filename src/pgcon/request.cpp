#include "pgcon/request.hpp"

#include <libpq-fe.h>

#include <span>

namespace zorva::pgcon {

std::string statement_text(const Request& request) {
    if (request.form == RowForm::Explain) return std::string(kExplainPrefix) + request.sql;
    return request.sql;
}

std::expected<Reply, Error> shape_reply(const Request& request, const std::vector<ResultPtr>& results,
                                        const ExtensionOids& types) {
    Reply reply;
    if (request.form == RowForm::Batch) return reply;
    if (results.size() != 1) return std::unexpected(Error(ClientError("unexpected results for a statement")));
    const PGresult* r = results.front().get();
    // The decoded rows take about as much as libpq's copy of them.
    reply.freed.note(PQresultMemorySize(r));
    switch (request.form) {
        case RowForm::Column0:
        case RowForm::Named: {
            const int n = PQntuples(r);
            reply.rows.reserve(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                auto v = request.form == RowForm::Column0 ? decode_result_column(r, i, types)
                                                          : decode_row_named(r, i, types);
                if (!v) return std::unexpected(std::move(v.error()));
                reply.rows.push_back(std::move(*v));
            }
            break;
        }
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
        case RowForm::Batch: break;
    }
    return reply;
}

asio::awaitable<std::expected<Reply, Error>> run(Connection& client, const Request& request,
                                                 const ExtensionOids& types) {
    if (request.form == RowForm::Batch) {
        auto done = co_await client.simple_query(request.sql);
        if (!done) co_return std::unexpected(std::move(done.error()));
        co_return Reply{};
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
    auto send = bind_statement(**st, request.params);
    if (!send) co_return std::unexpected(std::move(send.error()));
    auto results = co_await client.exchange(std::move(*send));
    if (!results) co_return std::unexpected(std::move(results.error()));
    co_return shape_reply(request, *results, types);
}

asio::awaitable<std::expected<void, Error>> set_globals(Connection& client, std::string_view globals, bool is_local) {
    Request set{.sql = std::string(is_local ? kSetGlobalsLocalSql : kSetGlobalsSessionSql),
                .params = {value::DecodedValue(value::Str{std::string(globals)})},
                .form = RowForm::Count};
    static const ExtensionOids nothing_decoded;
    auto done = co_await run(client, set, nothing_decoded);
    if (!done) co_return std::unexpected(std::move(done.error()));
    if (!is_local) client.note_session_globals();
    co_return std::expected<void, Error>();
}

}  // namespace zorva::pgcon
