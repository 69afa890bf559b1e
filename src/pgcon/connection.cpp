#include "pgcon/connection.hpp"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/bind_executor.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>

#include <fmt/format.h>

#include "pgcon/send_gate.hpp"
#include "runtime/runtime.hpp"
#include "runtime/timeout.hpp"

namespace zorva::pgcon {

void ResultFree::operator()(pg_result* r) const noexcept {
    if (r != nullptr) PQclear(r);
}

namespace {

std::string trimmed(const char* text) {
    std::string s = text != nullptr ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// Notices are the server's to say and nobody's to print: libpq's default
// receiver writes them to standard error.
void silent_notice_receiver(void*, const PGresult*) {}
void silent_notice_processor(void*, const char*) {}

std::optional<std::string> field(const PGresult* r, int code) {
    const char* v = PQresultErrorField(r, code);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

Error error_from_result(const PGresult* r) {
    if (const char* sqlstate = PQresultErrorField(r, PG_DIAG_SQLSTATE); sqlstate != nullptr) {
        DbError db;
        db.severity = field(r, PG_DIAG_SEVERITY).value_or("ERROR");
        db.code = sqlstate;
        db.message = field(r, PG_DIAG_MESSAGE_PRIMARY).value_or("");
        db.detail = field(r, PG_DIAG_MESSAGE_DETAIL);
        db.hint = field(r, PG_DIAG_MESSAGE_HINT);
        db.schema = field(r, PG_DIAG_SCHEMA_NAME);
        db.table = field(r, PG_DIAG_TABLE_NAME);
        db.column = field(r, PG_DIAG_COLUMN_NAME);
        db.datatype = field(r, PG_DIAG_DATATYPE_NAME);
        db.constraint = field(r, PG_DIAG_CONSTRAINT_NAME);
        return ClientError::from_db(std::move(db));
    }
    auto text = trimmed(PQresultErrorMessage(r));
    return ClientError(text.empty() ? std::string("the server sent an unexpected response") : std::move(text));
}

// Whether the socket is ready now (level-triggered, unlike the reactor).
bool ready_now(int fd, short events) noexcept {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, 0) > 0;
}

bool is_socket_directory(const std::string& host) { return !host.empty() && (host[0] == '/' || host[0] == '@'); }

bool is_numeric_address(const std::string& host) {
    in6_addr buf{};
    return inet_pton(AF_INET, host.c_str(), &buf) == 1 || inet_pton(AF_INET6, host.c_str(), &buf) == 1;
}

using ResolveResult = std::expected<std::vector<std::string>, std::string>;

// The numeric addresses of a host name, in the resolver's order.
ResolveResult resolve_now(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0) {
        return std::unexpected(fmt::format("could not translate host name \"{}\" to address: {}", host, gai_strerror(rc)));
    }
    std::vector<std::string> out;
    for (auto* a = found; a != nullptr; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0 &&
            std::find(out.begin(), out.end(), text) == out.end()) {
            out.emplace_back(text);
        }
    }
    freeaddrinfo(found);
    if (out.empty()) return std::unexpected(fmt::format("could not translate host name \"{}\" to address", host));
    return out;
}

// Name resolution blocks, so it runs on the blocking pool. The caller may give
// up (its time-out passes): the lookup then finishes on its own and its answer
// is dropped, instead of holding the caller until the resolver returns.
asio::awaitable<ResolveResult> resolve(std::string host) {
    using Channel = asio::experimental::concurrent_channel<void(std::error_code, ResolveResult)>;
    auto executor = co_await asio::this_coro::executor;
    auto channel = std::make_shared<Channel>(executor, 1);
    runtime::global().blocking().submit([channel, host = std::move(host)]() mutable {
        channel->try_send(std::error_code(), resolve_now(host));
    });
    co_return co_await channel->async_receive(asio::use_awaitable);
}

unsigned long socket_inode(int fd) noexcept {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<unsigned long>(st.st_ino) : 0;
}

// A command of the caller's that closed every prepared statement of the
// session, the cached ones among them.
bool closes_all_statements(std::string_view tag) noexcept { return tag == "DEALLOCATE ALL" || tag == "DISCARD ALL"; }

}  // namespace

Connection::Connection(asio::any_io_executor executor, pg_conn* conn) : descriptor_(std::move(executor)), conn_(conn) {
    if (conn_ != nullptr) {
        PQsetNoticeReceiver(conn_, silent_notice_receiver, nullptr);
        PQsetNoticeProcessor(conn_, silent_notice_processor, nullptr);
    }
}

Connection::~Connection() {
    PGcancel* cancel = nullptr;
    // A command that never finished may still be running on the server;
    // closing our end does not stop it, a cancel request does.
    if (in_command_ && !broken_ && conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) cancel = PQgetCancel(conn_);
    // The descriptor is libpq's: Asio lets go of it before libpq closes it.
    release_descriptor();
    if (conn_ != nullptr) PQfinish(conn_);
    if (cancel != nullptr) {
        runtime::global().blocking().submit([cancel] {
            char buf[256];
            PQcancel(cancel, buf, sizeof buf);
            PQfreeCancel(cancel);
        });
    }
}

void Connection::release_descriptor() noexcept {
    if (descriptor_.is_open()) {
        // Our own duplicate: the reactor forgets it, then it is closed.
        std::error_code ignored;
        descriptor_.close(ignored);
    }
    fd_ = -1;
    fd_inode_ = 0;
}

void Connection::rewrap() {
    const int fd = PQsocket(conn_);
    if (fd < 0) {
        release_descriptor();
        return;
    }
    // libpq closes and reopens its socket when it moves on to another address
    // or retries; a new socket may reuse the old number, so the inode tells.
    const auto inode = socket_inode(fd);
    if (fd == fd_ && inode == fd_inode_ && descriptor_.is_open()) return;
    release_descriptor();
    // The reactor watches a duplicate of libpq's socket, never libpq's own
    // number. libpq closes its socket by itself (when it reads the server's
    // end of the connection); another connection may then get that number,
    // and letting go of it here would take the other's socket out of the
    // reactor, whose answers would never be heard. The duplicate's number
    // stays ours until we close it.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return;
    std::error_code ec;
    descriptor_.assign(own, ec);
    if (ec) {
        ::close(own);
        return;
    }
    fd_ = fd;
    fd_inode_ = inode;
}

int Connection::watched() noexcept { return descriptor_.is_open() ? descriptor_.native_handle() : -1; }

bool Connection::usable() const noexcept {
    return conn_ != nullptr && !broken_ && !in_command_ && PQstatus(conn_) == CONNECTION_OK &&
           !(stop_ && stop_->stopped());
}

bool Connection::lost() const noexcept {
    return conn_ == nullptr || broken_ || PQstatus(conn_) != CONNECTION_OK || (stop_ && stop_->stopped());
}

bool Connection::awaits_stop() const noexcept {
    return stop_reached() && conn_ != nullptr && !broken_ && !in_command_ && PQstatus(conn_) == CONNECTION_OK;
}

asio::awaitable<bool> Connection::settle_stop() {
    bool settled = false;
    // (A co_await inside a condition's || is miscompiled by g++ 12.)
    if (awaits_stop()) {
        settled = co_await stop_->settle();
    } else {
        settled = usable();
    }
    if (!settled) broken_ = true;
    co_return settled;
}

std::shared_ptr<CommandStop> Connection::command_stop() {
    if (!stop_ && conn_ != nullptr && stoppable_) stop_ = std::make_shared<CommandStop>(conn_);
    return stop_;
}

int Connection::transaction_status() const noexcept { return conn_ != nullptr ? PQtransactionStatus(conn_) : PQTRANS_UNKNOWN; }

std::int32_t Connection::backend_pid() const noexcept { return conn_ != nullptr ? PQbackendPID(conn_) : 0; }

bool Connection::standard_conforming_strings() const noexcept {
    // libpq keeps the value of every ParameterStatus message the server sent; the server sends
    // one for this setting at the start and whenever it changes.
    const char* value = conn_ != nullptr ? PQparameterStatus(conn_, "standard_conforming_strings") : nullptr;
    return value == nullptr || std::string_view(value) != "off";
}

Error Connection::connection_error(std::string_view fallback) {
    auto text = trimmed(PQerrorMessage(conn_));
    return ClientError(text.empty() ? std::string(fallback) : std::move(text));
}

runtime::Worker Connection::worker() noexcept { return runtime::worker_of(descriptor_.get_executor()); }

void Connection::follow(const asio::any_io_executor& executor) {
    if (runtime::worker_of(executor) == worker()) return;
    release_descriptor();
    descriptor_ = asio::posix::stream_descriptor(executor);
    rewrap();
}

asio::awaitable<std::error_code> Connection::wait_ready(Wait wait) {
    const short events = wait == Wait::Read ? POLLIN : POLLOUT;
    // Each worker has a reactor of its own: a socket waited on in another
    // worker's would have every reply cross threads to reach this task.
    follow(co_await asio::this_coro::executor);
    if (fd_ < 0) co_return std::make_error_code(std::errc::bad_file_descriptor);
    // A fast server has often answered already: then the reactor is not
    // asked at all (it would cost a re-arm and a turn). Every so often the
    // wait still goes through the reactor, so that a long stream of ready
    // input lets the worker's other tasks run in between.
    if (++unqueued_waits_ < kUnqueuedWaits && ready_now(watched(), events)) co_return std::error_code();
    unqueued_waits_ = 0;
    // The reactor reports edges: readiness that arose before the wait was
    // queued might not be reported. So the socket is polled again once the
    // wait is queued; when it is ready by then, the wait is cut short.
    struct Outcome {
        bool woke = false;
        std::error_code error;
    };
    auto outcome = std::make_shared<Outcome>();
    // Lambdas are named before a co_await: g++ 12 destroys a lambda temporary
    // inside a co_await expression twice.
    auto initiate = [this, wait, events, outcome](auto handler) {
        auto executor = asio::get_associated_executor(handler, descriptor_.get_executor());
        auto slot = asio::get_associated_cancellation_slot(handler);
        descriptor_.async_wait(
            wait == Wait::Read ? asio::posix::descriptor_base::wait_read
                               : asio::posix::descriptor_base::wait_write,
            asio::bind_cancellation_slot(
                slot, asio::bind_executor(executor, [h = std::move(handler), outcome](std::error_code ec) mutable {
                    // A cancellation of our own making means "ready"; one
                    // from the task's owner propagates as such; any other
                    // failure is the caller's to judge.
                    if (outcome->woke) ec = {};
                    if (ec && ec != asio::error::operation_aborted) {
                        outcome->error = ec;
                        ec = {};
                    }
                    std::move(h)(ec);
                })));
        if (ready_now(watched(), events)) {
            outcome->woke = true;
            std::error_code ignored;
            descriptor_.cancel(ignored);
        }
    };
    co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::error_code)>(std::move(initiate),
                                                                                         asio::use_awaitable);
    co_return outcome->error;
}

void Connection::discard_notifications() {
    while (PGnotify* n = PQnotifies(conn_)) PQfreemem(n);
}

std::vector<Notification> Connection::take_notifications() {
    std::vector<Notification> out;
    if (conn_ == nullptr) return out;
    while (PGnotify* n = PQnotifies(conn_)) {
        out.push_back(Notification{n->be_pid, n->relname != nullptr ? n->relname : "",
                                   n->extra != nullptr ? n->extra : ""});
        PQfreemem(n);
    }
    return out;
}

int Connection::socket() const noexcept { return conn_ != nullptr ? PQsocket(conn_) : -1; }

Connection::Progress Connection::fail(Error e) {
    broken_ = true;
    // Nothing is in progress any more: the next command is told the
    // connection was lost, not that one is still running.
    in_command_ = false;
    if (!command_.fatal) command_.fatal = std::move(e);
    command_.done = true;
    return Progress::Done;
}

// A connection whose command a caller asked the server to stop takes no
// other: the cancel request may still be on its way.
constexpr std::string_view kStopped = "a statement on this connection was cancelled: the connection takes no more";

std::expected<void, Error> Connection::begin(Sender& send, const std::shared_ptr<SendGate>& gate) {
    const bool statement = std::exchange(statement_next_, false);
    // Refused before anything went out: the caller's statement did nothing.
    const auto refuse = [&gate](Error e) -> std::expected<void, Error> {
        if (gate) gate->ended(SendGate::Fate::NotSent);
        return std::unexpected(std::move(e));
    };
    refused_after_stop_ = stop_ && stop_->stopped();
    if (refused_after_stop_) return refuse(ClientError(std::string(kStopped)));
    if (!usable()) {
        if (conn_ == nullptr) return refuse(ClientError("connection closed"));
        if (lost()) return refuse(ClientError(std::string(kConnectionLost)));
        return refuse(ClientError("connection is busy with an unfinished command"));
    }
    if (gate) (void)command_stop();
    std::uint64_t serial = 0;
    if (stop_) {
        serial = stop_->begin();
        if (serial == 0) {
            refused_after_stop_ = true;
            return refuse(ClientError(std::string(kStopped)));
        }
    }
    if (gate && !gate->pass(stop_, serial)) {
        if (stop_) stop_->end();
        return std::unexpected(Error(ClientError("the call was cancelled before its statement was sent")));
    }
    command_ = Command{};
    command_.statement = statement;
    command_.outside_transaction = PQtransactionStatus(conn_) == PQTRANS_IDLE;
    command_.gate = gate;
    in_command_ = true;
    if (send(conn_) == 0) {
        // Whatever libpq queued before failing cannot be trusted, nor can
        // what it may have sent of it.
        broken_ = true;
        in_command_ = false;
        command_ = Command{};
        if (stop_) stop_->end();
        if (gate) gate->ended(SendGate::Fate::Cut);
        return std::unexpected(connection_error("could not send the command"));
    }
    command_.flushing = true;
    return {};
}

bool Connection::stream_rows(RowSink& sink) noexcept {
    if (!in_command_ || command_.done || PQsetSingleRowMode(conn_) == 0) return false;
    command_.sink = &sink;
    return true;
}

Connection::Progress Connection::advance(bool readable) {
    auto& c = command_;
    if (c.done) return Progress::Done;
    for (;;) {
        if (c.flushing) {
            const int rc = PQflush(conn_);
            if (rc < 0) return fail(connection_error("could not send data to the server"));
            if (rc == 1) {
                // The send buffer is full. Whatever the server sends meanwhile
                // is read, so that neither side waits on the other.
                if (ready_now(fd_ >= 0 ? watched() : PQsocket(conn_), POLLIN) && PQconsumeInput(conn_) == 0) {
                    return fail(connection_error());
                }
                return Progress::Write;
            }
            c.flushing = false;
        }
        if (c.copy_in) {
            // Nothing here feeds COPY FROM STDIN: ending it with an error
            // makes the server abandon the statement and report that error.
            const int rc = PQputCopyEnd(conn_, "COPY FROM STDIN is not supported on this connection");
            if (rc < 0) return fail(connection_error());
            if (rc == 0) return Progress::Write;
            c.copy_in = false;
            c.flushing = true;
            continue;
        }
        if (readable) {
            readable = false;
            if (PQconsumeInput(conn_) == 0) return fail(connection_error());
        }
        if (c.copy_out) {
            char* buf = nullptr;
            const int n = PQgetCopyData(conn_, &buf, 1);
            if (n > 0) {
                PQfreemem(buf);
                continue;
            }
            if (n == 0) return Progress::Read;
            if (n == -2) return fail(connection_error());
            c.copy_out = false;
            continue;
        }
        if (PQisBusy(conn_) != 0) return Progress::Read;
        ResultPtr r{PQgetResult(conn_)};
        if (!r) {
            c.done = true;
            in_command_ = false;
            if (PQstatus(conn_) != CONNECTION_OK) broken_ = true;
            if (!keep_notifications_) discard_notifications();
            return Progress::Done;
        }
        switch (PQresultStatus(r.get())) {
            case PGRES_COMMAND_OK:
                if (closes_all_statements(PQcmdStatus(r.get()))) {
                    caches.statements.clear();
                    caches.stale.clear();
                }
                c.results.push_back(std::move(r));
                break;
            case PGRES_TUPLES_OK:
            case PGRES_EMPTY_QUERY: c.results.push_back(std::move(r)); break;
            case PGRES_SINGLE_TUPLE:
                if (c.sink != nullptr) {
                    c.sink->row(r);
                } else {
                    c.results.push_back(std::move(r));
                }
                break;
            case PGRES_COPY_IN: c.copy_in = true; break;
            case PGRES_COPY_OUT:
                c.copy_out = true;
                if (!c.first_error) c.first_error = Error(ClientError("COPY TO STDOUT is not supported on this connection"));
                break;
            case PGRES_COPY_BOTH: return fail(ClientError("COPY BOTH is not supported on this connection"));
            default:
                if (!c.first_error) c.first_error = error_from_result(r.get());
                break;
        }
    }
}

Connection::Outcome Connection::finish() {
    Command c = std::exchange(command_, Command{});
    // From here a stop asked for this command comes too late to reach it.
    if (stop_) stop_->end();
    // A connection that failed mid-command reports the server's error when
    // it had sent one (the reason it ended), else the failure itself.
    std::optional<Error> failed;
    if (c.fatal) {
        failed = c.first_error ? std::move(*c.first_error) : std::move(*c.fatal);
    } else if (c.first_error) {
        failed = std::move(*c.first_error);
    }
    if (!failed) {
        if (c.gate) c.gate->ended(SendGate::Fate::Completed);
        return Outcome(std::move(c.results));
    }
    // A statement outside a transaction commits as it ends; a connection
    // lost without a word from the server (which rolls back what it ends,
    // and says so) may have been lost after that.
    const bool cut = c.fatal || conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK;
    if (c.gate) c.gate->ended(cut && !failed->sqlstate() ? SendGate::Fate::Cut : SendGate::Fate::Refused);
    if (c.statement && c.outside_transaction && cut && !failed->sqlstate()) {
        failed = Error(ClientError(
            fmt::format("{} while the statement ran outside a transaction: whether it was committed is unknown",
                        kConnectionLost),
            std::make_shared<const Error>(std::move(*failed))));
    }
    return std::unexpected(std::move(*failed));
}

asio::awaitable<Connection::Outcome> Connection::complete(bool readable) {
    for (;;) {
        const auto next = advance(readable);
        if (next == Progress::Done) break;
        if (!descriptor_.is_open()) rewrap();  // back from another driver
        if (auto ec = co_await wait_ready(next == Progress::Read ? Wait::Read : Wait::Write); ec) {
            fail(ClientError("waiting for the server's socket failed: " + ec.message()));
            break;
        }
        readable = next == Progress::Read;
    }
    co_return finish();
}

asio::awaitable<Connection::Outcome> Connection::exchange(Sender send, std::shared_ptr<SendGate> gate) {
    if (auto begun = begin(send, gate); !begun) co_return std::unexpected(std::move(begun.error()));
    co_return co_await complete(false);
}

asio::awaitable<std::expected<std::vector<ResultPtr>, Error>> Connection::simple_query(std::string_view sql,
                                                                                       std::shared_ptr<SendGate> gate) {
    if (auto ok = refuse_nul(sql, "SQL text"); !ok) {
        statement_next_ = false;
        if (gate) gate->ended(SendGate::Fate::NotSent);
        co_return std::unexpected(std::move(ok.error()));
    }
    Sender send = [text = std::string(sql)](pg_conn* c) { return PQsendQuery(c, text.c_str()); };
    co_return co_await exchange(std::move(send), std::move(gate));
}

void Connection::detach_from_runtime() noexcept { release_descriptor(); }

asio::awaitable<void> Connection::wait_readable() {
    if (!descriptor_.is_open()) rewrap();
    // A socket that cannot be waited on cannot be read either.
    if (auto ec = co_await wait_ready(Wait::Read); ec) broken_ = true;
}

bool Connection::read_input() {
    if (!usable()) return false;
    if (PQconsumeInput(conn_) == 0) {
        broken_ = true;
        return false;
    }
    // With no command running, whatever arrived is the server's own message:
    // a notification (kept for take_notifications), a notice, or the error
    // that precedes the end of the session.
    if (PQisBusy(conn_) == 0) {
        while (PGresult* r = PQgetResult(conn_)) PQclear(r);
    }
    if (PQstatus(conn_) != CONNECTION_OK) broken_ = true;
    return !broken_;
}

bool Connection::check_alive() {
    if (!usable()) return false;
    // A server that ended the session (pg_terminate_backend, a restart) has
    // sent its notice and closed the stream; both are read here, without
    // waiting, until nothing more is pending.
    const int fd = PQsocket(conn_);
    for (int round = 0; round < 64 && fd >= 0 && ready_now(fd, POLLIN); ++round) {
        if (PQconsumeInput(conn_) == 0) {
            broken_ = true;
            return false;
        }
        if (PQisBusy(conn_) == 0) {
            // Nothing was asked: any result here is the server's own error.
            while (PGresult* r = PQgetResult(conn_)) PQclear(r);
        }
    }
    if (!keep_notifications_) discard_notifications();
    if (PQstatus(conn_) != CONNECTION_OK) broken_ = true;
    return !broken_;
}

asio::awaitable<std::expected<std::unique_ptr<Connection>, Error>> Connection::attempt(const SessionConfig& config,
                                                                                       const ConnectTarget& target,
                                                                                       const std::string& hostaddr) {
    using Out = std::expected<std::unique_ptr<Connection>, Error>;
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [k, v] : config.keywords) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    if (!target.host.empty()) {
        keys.push_back("host");
        values.push_back(target.host.c_str());
    }
    if (!hostaddr.empty()) {
        keys.push_back("hostaddr");
        values.push_back(hostaddr.c_str());
    }
    keys.push_back("port");
    values.push_back(target.port.c_str());
    keys.push_back(nullptr);
    values.push_back(nullptr);

    auto executor = co_await asio::this_coro::executor;
    std::unique_ptr<Connection> conn(new Connection(executor, PQconnectStartParams(keys.data(), values.data(), 0)));
    if (conn->conn_ == nullptr) co_return std::unexpected(Error(ClientError("out of memory")));
    if (PQstatus(conn->conn_) == CONNECTION_BAD) co_return std::unexpected(conn->connection_error());

    auto status = PGRES_POLLING_WRITING;
    for (;;) {
        conn->rewrap();
        if (status == PGRES_POLLING_OK) break;
        if (status == PGRES_POLLING_FAILED || conn->fd_ < 0) {
            conn->broken_ = true;
            co_return std::unexpected(conn->connection_error());
        }
        // A failed wait leaves the verdict to libpq, which sees the socket's error.
        (void)co_await conn->wait_ready(status == PGRES_POLLING_READING ? Wait::Read : Wait::Write);
        status = PQconnectPoll(conn->conn_);
    }
    if (PQsetnonblocking(conn->conn_, 1) != 0) co_return std::unexpected(conn->connection_error());
    co_return Out(std::move(conn));
}

asio::awaitable<std::expected<std::unique_ptr<Connection>, Error>> Connection::open(const SessionConfig& config) {
    using Out = std::expected<std::unique_ptr<Connection>, Error>;
    std::string failures;
    const auto note = [&failures](std::string text) {
        if (!failures.empty()) failures += '\n';
        failures += text;
    };
    for (const auto& target : config.targets) {
        std::vector<std::string> addresses;
        if (!target.hostaddr.empty()) {
            addresses.push_back(target.hostaddr);
        } else if (is_socket_directory(target.host)) {
            addresses.emplace_back();
        } else if (is_numeric_address(target.host)) {
            addresses.push_back(target.host);
        } else {
            auto found = co_await resolve(target.host);
            if (!found) {
                note(std::move(found.error()));
                continue;
            }
            addresses = std::move(*found);
        }
        for (const auto& address : addresses) {
            Out result = std::unexpected(Error(ClientError("timeout expired")));
            if (config.connect_timeout) {
                try {
                    result = co_await runtime::with_timeout(attempt(config, target, address), *config.connect_timeout);
                } catch (const runtime::TimeoutError&) {
                    const auto& shown = address.empty() ? target.host : address;
                    result = std::unexpected(Error(ClientError(
                        fmt::format("connection to server at \"{}\", port {} failed: timeout expired", shown, target.port))));
                }
            } else {
                result = co_await attempt(config, target, address);
            }
            if (result) co_return result;
            note(result.error().display());
        }
    }
    co_return std::unexpected(Error(ClientError(failures.empty() ? std::string("no host to connect to") : failures)));
}

}  // namespace zorva::pgcon
