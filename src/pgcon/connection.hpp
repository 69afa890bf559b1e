#pragma once
// One PostgreSQL connection: libpq in non-blocking mode, driven by readiness
// of its socket on the Asio runtime. It runs one command at a time; the
// caller guarantees that only one task uses it at once (a pooled connection is
// checked out by one task, a listener's is used only by its driving task).
//
// A connection remembers whether it is safe to hand to another user: a
// command that never finished (its task was cancelled, or the socket failed)
// leaves it "in command", and the pool closes such a connection instead of
// reusing it.
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "pgcon/command_stop.hpp"
#include "pgcon/conninfo.hpp"
#include "pgcon/error.hpp"
#include "pgcon/pg_type.hpp"
#include "pgcon/session_state.hpp"
#include "runtime/worker.hpp"

struct pg_conn;
struct pg_result;

namespace zorva::pgcon {

class SendGate;

struct ResultFree {
    void operator()(pg_result* r) const noexcept;
};
using ResultPtr = std::unique_ptr<pg_result, ResultFree>;

// What a command on a connection the server has ended fails with: the next
// statement, and a COMMIT, say so rather than report a command in progress.
inline constexpr std::string_view kConnectionLost = "the connection to the server was lost";

// A NOTIFY as the server sent it.
struct Notification {
    std::int32_t pid = 0;
    std::string channel;
    std::string payload;
};

// A statement prepared on one connection, with the types the server inferred
// for its parameters.
struct Statement {
    std::string name;  // empty: the unnamed statement, valid until the next prepare
    std::vector<PgTypePtr> param_types;
    // What running it may change in the session for the connection's next
    // user (session_state.hpp).
    SessionChanges changes_session = 0;
    // Bytes its last result took to arrive on an event loop (0: not known),
    // for the loop's choice to stream the next one. A statement belongs to
    // one connection, which serves one caller at a time.
    mutable std::size_t last_loop_bytes = 0;
    // The rows of that result.
    mutable std::size_t last_loop_rows = 0;
    // Microseconds from sending it on an event loop to the first of its
    // answer there, last time (0: not known).
    mutable std::uint32_t last_loop_wait_us = 0;
    // When the connection's cache last handed it out, by the cache's own
    // count: the least recently used goes first when the cache is full.
    mutable std::uint64_t last_used = 0;
};
using StatementPtr = std::shared_ptr<const Statement>;

class Connection {
public:
    // Opens a connection to the first target that accepts one. Host names are
    // resolved on the blocking pool; each address tried is bounded by the
    // DSN's own connect_timeout (none when it has none). The caller bounds the
    // whole opening with its own time-out if it wants one.
    static asio::awaitable<std::expected<std::unique_ptr<Connection>, Error>> open(const SessionConfig& config);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one command: `send` hands it to libpq (PQsend...) and returns its
    // status; the results are collected until the command is complete. An
    // error result becomes the error, once the rest has been read, so the
    // connection is idle again afterwards. With a caller's `gate`, the
    // command is not sent when the caller gave up first, and the gate learns
    // what became of it (send_gate.hpp).
    using Sender = std::move_only_function<int(pg_conn*)>;
    using Outcome = std::expected<std::vector<ResultPtr>, Error>;
    asio::awaitable<Outcome> exchange(Sender send, std::shared_ptr<SendGate> gate = nullptr);

    // The command's life as a state machine that never waits, shared by the
    // two drivers: the coroutine above (on the runtime) and a caller's event
    // loop, which calls advance() when the socket is ready. begin() hands the
    // command to libpq; advance() flushes, reads what has arrived (when
    // `readable`), and collects results, then says what it waits for next.
    // Once it says Done, finish() gives the outcome and the connection is
    // idle again. A driver may stop between two steps and another one go on
    // (a large result moves from the loop to the runtime that way).
    enum class Progress { Done, Read, Write };
    std::expected<void, Error> begin(Sender& send, const std::shared_ptr<SendGate>& gate = nullptr);
    // Right after begin(): the rows of the command's results go to `sink`
    // one at a time, as they arrive, instead of being kept (libpq's single-row
    // mode); finish() then gives only what ends each result. A driver that
    // streams stays with the command to its end. False when libpq refuses.
    struct RowSink {
        // One row, as a result of its own; the sink may take it over (a row
        // it cannot decode yet is kept to be decoded later).
        virtual void row(ResultPtr& row) = 0;

    protected:
        ~RowSink() = default;
    };
    bool stream_rows(RowSink& sink) noexcept;
    Progress advance(bool readable);
    Outcome finish();
    // Finishes a command that begin() started, on the runtime.
    asio::awaitable<Outcome> complete(bool readable);
    // The socket libpq reads and writes (-1 when closed).
    int socket() const noexcept;
    // Takes the socket out of the runtime's reactor while another driver
    // (an event loop) waits on it, so that the runtime is not woken by its
    // traffic; the runtime takes it back at its next wait.
    void detach_from_runtime() noexcept;

    // The simple query protocol: statements separated by semicolons, no
    // parameters, text results.
    asio::awaitable<std::expected<std::vector<ResultPtr>, Error>> simple_query(std::string_view sql,
                                                                               std::shared_ptr<SendGate> gate = nullptr);

    // Whether the connection can take another command.
    bool usable() const noexcept;
    // The worker whose reactor the socket is waited on: the pool hands a task
    // the connections of its own worker first.
    runtime::Worker worker() noexcept;
    // A command was started and never finished (a connection that failed
    // half-way has none in progress).
    bool in_command() const noexcept { return in_command_; }
    // The server ended the session, or the socket failed: nothing more can
    // be sent on this connection.
    bool lost() const noexcept;
    // Never hand this connection out again.
    void mark_broken() noexcept { broken_ = true; }
    // A caller's stop reached a command of this connection (which may still
    // run): it begins no other until settle_stop() says it may.
    bool stop_reached() const noexcept { return stop_ && stop_->stopped(); }
    // The command a stop reached has ended, and the connection is otherwise
    // sound: settle_stop() may make it usable again.
    bool awaits_stop() const noexcept;
    // Waits until the cancel request of a stop that reached a command (now
    // ended) can stop nothing more, then takes commands again. Whether the
    // connection takes commands; when it does not (a stop that cannot settle,
    // a command left unfinished, a lost connection), it is broken for good.
    asio::awaitable<bool> settle_stop();
    // A connection whose commands are never stopped from elsewhere (a
    // listener's, which carries notifications besides): a caller's gate is
    // given no stop.
    void forbid_stop() noexcept { stoppable_ = false; }
    // The last command was refused, never sent, because a stop had been
    // asked for an earlier one.
    bool refused_after_stop() const noexcept { return refused_after_stop_; }
    // The next command is a caller's statement, not a step of running one
    // (a preparation, a type lookup, the globals): when the connection is lost
    // while that statement runs outside a transaction block, whose end would
    // have committed it, its failure says that whether it was committed is
    // unknown.
    void next_command_is_statement() noexcept { statement_next_ = true; }
    // libpq's PQtransactionStatus.
    int transaction_status() const noexcept;
    std::int32_t backend_pid() const noexcept;
    // The session's standard_conforming_strings, as the server last reported
    // it: off, a plain '…' literal reads backslash escapes.
    bool standard_conforming_strings() const noexcept;

    // For an idle connection: reads whatever the server sent since the last
    // command (a termination notice, the end of the stream) without waiting,
    // and reports whether the connection is still open.
    bool check_alive();

    // Between commands: waits until the server sends something (or the
    // socket fails), then reads it. read_input reports whether the connection
    // is still open.
    asio::awaitable<void> wait_readable();
    bool read_input();

    // Notifications received so far, oldest first. Pooled connections drop
    // theirs after each command; a listener keeps them for its handler.
    std::vector<Notification> take_notifications();
    void keep_notifications(bool keep) noexcept { keep_notifications_ = keep; }

    // Session state a user leaves behind, which the pool clears before
    // another user gets the connection: globals set for the session, session
    // advisory locks (the migration lock) that may still be held, and what a
    // statement may have changed in the session (see session_state.hpp).
    void note_session_globals() noexcept { session_globals_set_ = true; }
    void note_session_lock() noexcept { may_hold_session_lock_ = true; }
    void note_session_state(SessionChanges changes) noexcept { session_changes_ |= changes; }
    bool session_state_changed() const noexcept { return session_changes_ != 0; }

    // The prepared-statement cache (keyed by SQL text) and the parameter type
    // cache (keyed by OID). The pool empties them all at once by bumping the
    // shared epoch; a connection notices at its next prepare. The statements
    // are bounded (kMaxCachedStatements, statements.hpp): every one holds memory in its
    // server session, and SQL texts that differ by a literal would otherwise
    // pile up without end.
    struct Caches {
        std::unordered_map<std::string, StatementPtr> statements;
        std::unordered_map<std::uint32_t, PgTypePtr> types;
        std::vector<std::string> stale;  // server-side statements still to close
        std::uint64_t epoch = 0;
        std::uint64_t next_statement = 0;
        std::uint64_t uses = 0;  // the count that stamps last_used
    };
    Caches caches;
    std::shared_ptr<const std::atomic<std::uint64_t>> cache_epoch;

    pg_conn* raw() noexcept { return conn_; }

    enum class Wait { Read, Write };

private:
    friend class PoolCore;  // reads and clears the session flags
    Connection(asio::any_io_executor executor, pg_conn* conn);

    static asio::awaitable<std::expected<std::unique_ptr<Connection>, Error>> attempt(
        const SessionConfig& config, const ConnectTarget& target, const std::string& hostaddr);

    // Points the descriptor at (a duplicate of) libpq's current socket, which
    // may change while connecting.
    void rewrap();
    void release_descriptor() noexcept;
    // The number the reactor watches, -1 when none.
    int watched() noexcept;
    // Moves the socket to the reactor of `executor`'s context, unless it is there.
    void follow(const asio::any_io_executor& executor);
    // Waits until the socket is ready; an error other than cancellation is
    // returned (cancellation throws).
    asio::awaitable<std::error_code> wait_ready(Wait wait);
    Error connection_error(std::string_view fallback = "connection failure");
    void discard_notifications();

    // The command in progress (see begin/advance/finish).
    struct Command {
        std::vector<ResultPtr> results;
        std::optional<Error> first_error;  // an error result; the rest is still read
        std::optional<Error> fatal;        // the connection failed: nothing more to read
        bool flushing = false;
        bool copy_in = false;
        bool copy_out = false;
        bool done = false;
        bool statement = false;            // a caller's statement (next_command_is_statement)
        bool outside_transaction = false;  // begun outside any transaction block
        RowSink* sink = nullptr;
        std::shared_ptr<SendGate> gate;    // the caller's, told the command's fate
    };
    Command command_;
    Progress fail(Error e);
    // What stops this connection's commands from another thread (made on
    // first use, on the connection's thread).
    std::shared_ptr<CommandStop> command_stop();

    asio::posix::stream_descriptor descriptor_;
    // Socket waits in a row that found the socket ready without the reactor.
    static constexpr unsigned kUnqueuedWaits = 16;
    unsigned unqueued_waits_ = 0;
    int fd_ = -1;
    unsigned long fd_inode_ = 0;
    pg_conn* conn_;
    bool in_command_ = false;
    bool broken_ = false;
    bool session_globals_set_ = false;
    bool may_hold_session_lock_ = false;
    SessionChanges session_changes_ = 0;
    bool keep_notifications_ = false;
    std::shared_ptr<CommandStop> stop_;
    bool refused_after_stop_ = false;
    bool stoppable_ = true;
    bool statement_next_ = false;
};

}  // namespace zorva::pgcon
