// The pool against the real server: opening, type discovery with heal and
// refresh, the size bound, and what happens to connections users leave dirty.
#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <atomic>
#include <future>

#include "common/handle.hpp"
#include "pgcon/pool.hpp"
#include "pgcon/pgcon_support.hpp"
#include "pgcon/transaction.hpp"
#include "runtime/memory_trim.hpp"
#include "runtime/timeout.hpp"
#include "runtime/timer.hpp"

namespace {

using namespace std::chrono_literals;
using namespace zorva::pgcon;
using namespace zorva::value;
using zorva::testing::debug_rows;
using zorva::testing::eventually;
using zorva::testing::ok;
using zorva::testing::query_scalar;
using zorva::testing::run;
using namespace zorva::testing::requests;

// Each test opens its own pool, while query_scalar looks at the server through a session outside
// that pool. The outside view still works when the pool's connections are all checked out, and it
// shows what other sessions can see.
class PoolServer : public zorva::testing::PgTest {
protected:
    // For tests in which opening must succeed. Those that expect a failure call PgPool::connect
    // through run() and inspect the result.
    PgPool pool(std::size_t size) { return ok(run(PgPool::connect(dsn(), size))); }

    // The DSN with a different authority ("user:pw@host:port").
    std::string with_host_port(const std::string& authority) const {
        const auto start = dsn().find("://") + 3;
        const auto slash = dsn().find('/', dsn().find('@'));
        return dsn().substr(0, start) + authority + dsn().substr(slash);
    }
    // No session of the test database sits inside a transaction.
    bool no_open_transactions() const {
        // The pattern ends in % so that it also matches "idle in transaction (aborted)". The
        // counting session is itself active and does not match.
        return query_scalar(dsn(), "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                   "AND state LIKE 'idle in transaction%'") == "0";
    }
    // Starting at the '@' skips the colon of the scheme and the one between user and password. The
    // DSN has to spell out its port.
    std::string port() const {
        const auto at = dsn().find('@');
        const auto colon = dsn().find(':', at);
        const auto slash = dsn().find('/', colon);
        return dsn().substr(colon + 1, slash - colon - 1);
    }
    std::string count_backends() const {
        return query_scalar(dsn(), "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                   "AND pid <> pg_backend_pid()");
    }
};

// A TCP port that accepts connections (the kernel completes the handshake)
// but never says a word.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which asks the kernel for a free one.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        // The port the kernel chose is known only after bind, so it is read back from the socket.
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    // Closing frees the port, which ConnectFailuresAreThePoolKind uses to get a port that refuses
    // connections.
    ~SilentServer() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_;
    int port_;
};

TEST_F(PoolServer, OpensWithOneIdleConnectionAndRefusesSizeZero) {
    auto p = pool(4);
    EXPECT_EQ(p.label(), "default");
    // Size 4 is an upper bound: opening makes one connection, and the rest come with demand.
    EXPECT_EQ(p.open_connections(), 1u);
    EXPECT_EQ(p.idle_connections(), 1u);
    ASSERT_TRUE(p.types());

    // A size of zero is a mistake in the arguments, so it is reported as Build and not as the Pool
    // kind that a failed connection gets.
    auto zero = run(PgPool::connect(dsn(), 0));
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().kind(), Error::Kind::Build);
}

TEST_F(PoolServer, ConnectFailuresAreThePoolKind) {
    // Nothing listens on a port we just closed.
    int free_port = 0;
    {
        SilentServer s;
        free_port = s.port();
    }
    auto refused = run(PgPool::connect(with_host_port("127.0.0.1:" + std::to_string(free_port)), 2));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), Error::Kind::Pool);
    // No server answered, so there is no SQLSTATE to report.
    EXPECT_FALSE(refused.error().sqlstate());
    const auto text = refused.error().display();
    EXPECT_NE(text.find("Connection refused"), std::string::npos) << text;
    // The first and last occurrence coincide only if the reason appears once, so this catches a
    // message that repeats its cause.
    EXPECT_EQ(text.find("Connection refused"), text.rfind("Connection refused")) << text;

    auto wrong_password = run(PgPool::connect(with_host_port("zorva:wrong@127.0.0.1:" + port()), 2));
    ASSERT_FALSE(wrong_password);
    EXPECT_EQ(wrong_password.error().kind(), Error::Kind::Pool);
    EXPECT_NE(wrong_password.error().display().find("password authentication failed"), std::string::npos)
        << wrong_password.error().display();

    // The top-level domain .invalid is reserved and does not resolve.
    auto unknown_host = run(PgPool::connect(with_host_port("no-such-host.invalid:" + port()), 2));
    ASSERT_FALSE(unknown_host);
    EXPECT_NE(unknown_host.error().display().find("could not translate host name \"no-such-host.invalid\""),
              std::string::npos)
        << unknown_host.error().display();
}

TEST_F(PoolServer, HostNamesAreResolved) {
    auto p = ok(run(PgPool::connect(with_host_port("zorva:zorva@localhost:" + port()), 1)));
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, "SELECT 1", {})))), "[I64(1)]");
}

TEST_F(PoolServer, UnixSocketsNeedNoResolving) {
    // The socket directory is the "sock" subdirectory of the one this variable names.
    const char* state = std::getenv("ZORVA_PG_STATE");
    if (state == nullptr) GTEST_SKIP() << "ZORVA_PG_STATE is not set";
    const auto db = query_scalar(dsn(), "SELECT current_database()");
    auto p = ok(run(PgPool::connect(
        "host=" + std::string(state) + "/sock port=" + port() + " user=zorva dbname=" + db, 1)));
    // inet_server_addr() is null over a Unix-domain socket, which proves that the connection did
    // not go through TCP.
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, "SELECT inet_server_addr() IS NULL", {})))), "[Bool(true)]");
}

TEST_F(PoolServer, PasswordsComeOnlyFromTheDsn) {
    // A password file that would let the connection in is not read.
    // Named per process so that runs side by side do not share it.
    const std::string file = ::testing::TempDir() + "zorva-pgpass-" + std::to_string(getpid());
    // Registered before the file is written, so a failing ASSERT below still removes it. The guard
    // for the variable is created later and so runs first: PGPASSFILE is unset before its file
    // goes.
    zorva::ScopeExit remove_file([&] { std::remove(file.c_str()); });
    {
        FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The four wildcards match any host, port, database and user, so libpq would find this
        // password if the file were consulted.
        std::fprintf(f, "*:*:*:*:zorva\n");
        std::fclose(f);
        // libpq ignores a password file that group or others can read. Without this mode the
        // refusal below would prove nothing.
        chmod(file.c_str(), 0600);
    }
    setenv("PGPASSFILE", file.c_str(), 1);
    zorva::ScopeExit unset([] { unsetenv("PGPASSFILE"); });
    // The authority names a user but no password, so the file is the one place a password could
    // come from.
    auto r = run(PgPool::connect(with_host_port("zorva@127.0.0.1:" + port()), 1));
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().display().find("no password supplied"), std::string::npos) << r.error().display();
    // Naming the file in the DSN is an argument like any other.
    auto named = run(PgPool::connect(with_host_port("zorva@127.0.0.1:" + port()) + "?passfile=" + file, 1));
    EXPECT_TRUE(named) << named.error().display();
}

TEST_F(PoolServer, OpeningIsBoundedByTheCreationTimeout) {
    // The TCP connection succeeds and then nothing arrives, so the attempt can end only through a
    // time limit.
    SilentServer silent;
    const auto started = std::chrono::steady_clock::now();
    auto r = run(PgPool::connect(with_host_port("zorva:zorva@127.0.0.1:" + std::to_string(silent.port())), 1));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), Error::Kind::Pool);
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(r.error().pool_error(), nullptr);
    EXPECT_TRUE(r.error().pool_error()->is_timeout());
    // The lower bound shows that the pool really waited for its limit and did not fail early for
    // another reason. The upper bound leaves room for a slow machine.
    EXPECT_GE(took, 9s);
    EXPECT_LT(took, 15s);
}

TEST_F(PoolServer, TheDsnTimeoutBoundsEachAttempt) {
    SilentServer silent;
    const auto started = std::chrono::steady_clock::now();
    auto r = run(PgPool::connect(
        with_host_port("zorva:zorva@127.0.0.1:" + std::to_string(silent.port())) + "?connect_timeout=2", 1));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(r);
    // The DSN's own limit came first: a failed attempt, not the pool's time-out.
    EXPECT_EQ(r.error().kind(), Error::Kind::Pool);
    EXPECT_NE(r.error().display().find("timeout expired"), std::string::npos) << r.error().display();
    // Well under the 9 s that the pool's own limit takes at the least, so the two limits cannot be
    // confused.
    EXPECT_LT(took, 6s);
}

TEST_F(PoolServer, DiscoveryFindsTypesCreatedAfterConnecting) {
    auto p = pool(2);
    // A snapshot: healing puts a new registry in the pool and leaves this one alone, so it still
    // answers for the time before the types existed.
    const auto before = p.types();
    query_scalar(dsn(),
                 "CREATE TYPE mood AS ENUM ('sad', 'happy');"
                 "CREATE DOMAIN posint AS int4 CHECK (VALUE > 0);"
                 "CREATE TYPE pair AS (a int4, b text);"
                 "CREATE TABLE item (id int, m mood);"
                 "SELECT 1");
    // The name is resolved on the server in a separate session, so the lookup does not touch the
    // pool or its registry. A table name works too, since a table has a row type of the same name.
    const auto oid = [&](const char* name) {
        return static_cast<std::uint32_t>(std::stoul(query_scalar(dsn(), std::string("SELECT '") + name + "'::regtype::oid")));
    };
    for (const char* name : {"mood", "pair", "item", "posint"}) {
        EXPECT_FALSE(before->is_enum(oid(name)) || before->is_composite(oid(name)) || before->domain_base(oid(name)))
            << name;
    }
    // One statement returning each kind: the first run meets unknown OIDs,
    // the pool heals and the retry decodes them.
    const auto rows = ok(run(query_typed(p,
        "SELECT ROW('happy'::mood, 5::posint, ROW(1, 'x')::pair, ROW(1, 'sad')::item, "
        "ARRAY['sad'::mood], ARRAY[ROW(2, 'y')::pair], ARRAY[ROW(3, 'happy')::item], ARRAY[7::posint])",
        {})));
    // The domain values arrive as plain I64, because a domain decodes as its base type, alone as
    // well as inside an array.
    EXPECT_EQ(debug_rows(rows),
              "[Composite([Str(\"happy\"), I64(5), Composite([I64(1), Str(\"x\")]), Composite([I64(1), "
              "Str(\"sad\")]), Array([Str(\"sad\")]), Array([Composite([I64(2), Str(\"y\")])]), "
              "Array([Composite([I64(3), Str(\"happy\")])]), Array([I64(7)])])]");
    // The heal swapped in another registry object, so the two pointers differ.
    const auto after = p.types();
    EXPECT_NE(after, before);
    EXPECT_TRUE(after->is_enum(oid("mood")));
    EXPECT_TRUE(after->is_composite(oid("pair")));
    EXPECT_TRUE(after->is_composite(oid("item")));
    // 23 is the OID of int4, the type that posint is declared over.
    EXPECT_EQ(after->domain_base(oid("posint")), 23u);
    // PostgreSQL names an array type after its element type with a leading underscore.
    for (const char* name : {"_mood", "_pair", "_item", "_posint"}) EXPECT_TRUE(after->is_array(oid(name))) << name;
    EXPECT_FALSE(after->vector_oid);
}

TEST_F(PoolServer, HealRetriesOnceAndOnlyOnce) {
    // pgvector's halfvec is none of the kinds the registry holds: rediscovery
    // cannot help, and the second UnknownTypeOid is the answer.
    query_scalar(dsn(), "CREATE EXTENSION IF NOT EXISTS vector; SELECT 1");
    // With one connection, the statement lists compared below come from the same session.
    auto p = pool(1);
    const auto before = p.types();
    auto r = run(query_typed(p, "SELECT '[1,2]'::halfvec", {}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), Error::Kind::UnknownTypeOid);
    // The heal found nothing new: registry and statement caches stay.
    EXPECT_EQ(p.types(), before);

    // A heal that finds nothing new keeps the prepared statements.
    const std::string names = "SELECT string_agg(name, ',') FROM pg_prepared_statements";
    // The list of prepared statement names serves as a fingerprint of the connection's cache: it
    // stays equal while the cache is kept and changes once the statements are prepared anew.
    const auto first = debug_rows(ok(run(query_typed(p, names, {}))));
    auto client = ok(run(p.checkout()));
    auto healed = ok(run(p.heal_types(*client)));
    // Assigning an empty client gives the connection back. The pool has just this one, so the next
    // query would wait for it forever.
    client = PooledClient();
    EXPECT_EQ(p.types(), before);
    // Compares contents, while the line above compares pointers: the heal hands out a registry
    // that equals the old one, and the pool keeps its own object.
    EXPECT_EQ(*healed, *before);
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, names, {})))), first);

    // A refresh replaces the registry even when nothing changed, and clears
    // the statement caches.
    ok(run(p.refresh_types()));
    // A new object with the same contents: the pointers differ here and the values match on the
    // next line.
    EXPECT_NE(p.types(), before);
    EXPECT_EQ(*p.types(), *before);
    EXPECT_NE(debug_rows(ok(run(query_typed(p, names, {})))), first);
}

TEST_F(PoolServer, NeverMoreConnectionsThanItsSize) {
    constexpr std::size_t kSize = 5;
    auto p = pool(kSize);
    // The coroutines run on several runtime threads at once, hence the atomics. They hold these by
    // reference, which is sound because the test waits for all the futures before it leaves.
    std::atomic<std::size_t> most_open{0};
    std::atomic<std::int64_t> most_backends{0};
    std::atomic<int> failures{0};
    std::vector<std::future<void>> done;
    // 200 queries for 5 connections keep the queue of waiting checkouts long. The short pg_sleep
    // in the statement makes them overlap.
    for (int i = 0; i < 200; ++i) {
        done.push_back(asio::co_spawn(
            zorva::runtime::global().make_strand(),
            [&, p]() -> asio::awaitable<void> {
                auto rows = co_await query_typed(p,
                    "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                    "AND backend_type = 'client backend' AND pg_sleep(0.002) IS NOT NULL",
                    {});
                const auto open = p.open_connections();
                // An atomic maximum. A failed exchange reloads seen, and the loop ends once the
                // stored value is no smaller: with open 4 and seen 3, another thread storing 5
                // turns seen into 5 and stops it.
                for (auto seen = most_open.load(); open > seen && !most_open.compare_exchange_weak(seen, open);) {
                }
                if (!rows || rows->size() != 1) {
                    ++failures;
                    co_return;
                }
                const auto n = (*rows)[0].get<I64>().value;
                // The same maximum, but over what the server counts, so the bound does not rest on
                // the pool's own bookkeeping alone.
                for (auto seen = most_backends.load(); n > seen && !most_backends.compare_exchange_weak(seen, n);) {
                }
            },
            asio::use_future));
    }
    for (auto& f : done) zorva::testing::wait_for(f, 60s);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(most_open.load(), kSize);
    EXPECT_EQ(p.open_connections(), kSize);  // the load opened them all, and all came back
    EXPECT_EQ(p.idle_connections(), kSize);
    EXPECT_LE(most_backends.load(), static_cast<std::int64_t>(kSize));
}

TEST_F(PoolServer, ACheckoutWaitsForAReturn) {
    auto p = pool(1);
    auto held = ok(run(p.checkout()));
    // Started while the one connection is held, so it has to queue for it.
    auto waiting = asio::co_spawn(zorva::runtime::global().make_strand(), query_typed(p, "SELECT 5", {}),
                                  asio::use_future);
    // Still pending after 300 ms: the query neither failed nor opened a second connection.
    EXPECT_EQ(waiting.wait_for(300ms), std::future_status::timeout);
    // Returning the connection is what wakes the waiting query.
    held = PooledClient();
    auto rows = ok(zorva::testing::wait_for(waiting));
    EXPECT_EQ(debug_rows(rows), "[I64(5)]");

    // A waiting checkout that is given up leaves the queue.
    held = ok(run(p.checkout()));
    // The closure is a temporary that holds the captured p. It lives to the end of this statement,
    // and run() does not return before the coroutine is done.
    auto gave_up = run([p]() -> asio::awaitable<bool> {
        try {
            (void)co_await zorva::runtime::with_timeout(p.checkout(), 100ms);
        } catch (const zorva::runtime::TimeoutError&) {
            co_return true;
        }
        co_return false;
    }());
    EXPECT_TRUE(gave_up);
    held = PooledClient();
    // Had the abandoned checkout stayed in the queue, the returned connection could have gone to
    // it and this query would hang.
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, "SELECT 6", {})))), "[I64(6)]");
    EXPECT_EQ(p.open_connections(), 1u);
}

TEST_F(PoolServer, ADroppedTransactionIsRolledBack) {
    auto p = pool(1);
    ok(run(batch_execute(p, "CREATE TABLE t (id int PRIMARY KEY, v int); INSERT INTO t VALUES (1, 0)")));
    {
        auto tx = ok(run(p.begin("read_committed")));
        ok(run(execute_typed(tx, "INSERT INTO t VALUES (2, 0)", {})));
        // FOR UPDATE locks row 1 until the transaction ends, which the UPDATE from another session
        // probes below. Its lock_timeout of 3 s turns a lock still held into a failure instead of
        // a hang.
        ok(run(query_typed(tx, "SELECT v FROM t WHERE id = 1 FOR UPDATE", {})));
        // Dropped without commit or rollback.
    }
    // Another session can take the row lock at once: the rollback happened
    // when the connection came back, not when someone next needed it.
    EXPECT_EQ(query_scalar(dsn(), "SET lock_timeout = '3s'; UPDATE t SET v = 1 WHERE id = 1 RETURNING v"), "1");
    // One row is left because the insert of row 2 was undone.
    EXPECT_EQ(query_scalar(dsn(), "SELECT count(*) FROM t"), "1");
    EXPECT_TRUE(no_open_transactions());
    auto client = ok(run(p.checkout()));
    // The status as libpq tracks it on the client, next to the server's view checked above.
    EXPECT_EQ(client->transaction_status(), PQTRANS_IDLE);
    EXPECT_EQ(p.open_connections(), 1u);
}

TEST_F(PoolServer, ACancelledQueryIsCancelledOnTheServerToo) {
    auto p = pool(1);
    // The backend's pid identifies the connection, here and on the server, after the client side
    // is gone.
    const auto pid_rows = ok(run(query_typed(p, "SELECT pg_backend_pid()", {})));
    const auto pid = pid_rows[0].get<I64>().value;
    // The time-out strikes while the statement is running, so the connection is given up with an
    // answer still owed.
    auto timed_out = run([p]() -> asio::awaitable<bool> {
        try {
            (void)co_await zorva::runtime::with_timeout(query_typed(p, "SELECT pg_sleep(60)", {}), 300ms);
        } catch (const zorva::runtime::TimeoutError&) {
            co_return true;
        }
        co_return false;
    }());
    EXPECT_TRUE(timed_out);
    // The busy connection was closed, never handed out again...
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, "SELECT pg_backend_pid() <> " + std::to_string(pid), {})))),
              "[Bool(true)]");
    // The replacement took over the slot of the closed connection, so the count did not grow past
    // the size.
    EXPECT_EQ(p.open_connections(), 1u);
    // ...and the sleep stopped on the server.
    EXPECT_TRUE(eventually([&] {
        return query_scalar(dsn(), "SELECT count(*) FROM pg_stat_activity WHERE pid = " + std::to_string(pid)) == "0";
    }));
}

TEST_F(PoolServer, AKilledBackendIsReplaced) {
    auto p = pool(1);
    const auto pid = ok(run(query_typed(p, "SELECT pg_backend_pid()", {})))[0].get<I64>().value;
    // With a timeout argument the function waits up to 5000 ms for the backend to exit and returns
    // true once it has. The next query is then certain to meet a dead connection.
    EXPECT_EQ(query_scalar(dsn(), "SELECT pg_terminate_backend(" + std::to_string(pid) + ", 5000)"), "t");
    // The caller sees no error: the dead idle connection is replaced before the query runs.
    const auto rows = ok(run(query_typed(p, "SELECT pg_backend_pid()", {})));
    EXPECT_NE(rows[0].get<I64>().value, pid);
    EXPECT_EQ(p.open_connections(), 1u);

    // Killed while checked out: the user sees the error, the pool recovers.
    auto client = ok(run(p.checkout()));
    const auto pid2 = client->backend_pid();
    EXPECT_EQ(query_scalar(dsn(), "SELECT pg_terminate_backend(" + std::to_string(pid2) + ", 5000)"), "t");
    // Runs on this very client and not through the pool, so there is no replacement and the error
    // reaches the caller.
    auto failed = run(query_typed_on(*client, *p.types(), "SELECT 1", {}));
    ASSERT_FALSE(failed);
    EXPECT_FALSE(client->usable());
    // The unusable connection must go back before the next query, since it occupies the only slot.
    client = PooledClient();
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, "SELECT 2", {})))), "[I64(2)]");
    EXPECT_EQ(p.open_connections(), 1u);
}

// libpq closes the socket of a connection the server ended as soon as it
// reads the end, while the connection object lives on. A new connection then
// gets that socket's number; the dead one going afterwards must not take the
// new socket out of the reactor, or its answers are never heard.
TEST_F(PoolServer, TheSocketNumberOfADeadConnectionTakenAgainIsStillHeard) {
    auto p = pool(2);
    const std::string admin = dsn();
    // The pool and the DSN are passed as parameters and not captured, so the coroutine does not
    // depend on the closure staying alive.
    const auto outcome = run([](PgPool& p, std::string admin) -> asio::awaitable<std::string> {
        auto dead = ok(co_await p.checkout());
        // Noted before the kill, because socket() turns negative once libpq has closed it.
        const int number = dead->socket();
        query_scalar(admin, "SELECT pg_terminate_backend(" + std::to_string(dead->backend_pid()) + ", 5000)");
        if (co_await query_typed_on(*dead, *p.types(), "SELECT 1", {})) co_return "the ended connection answered";
        if (dead->socket() >= 0) co_return "libpq kept the ended connection's socket";
        // A new descriptor gets the lowest free number, normally the one libpq has just given up.
        // The dead client is still held at this point.
        auto fresh = ok(co_await p.checkout());
        const bool reused = fresh->socket() == number;
        // The order matters: the dead connection goes only after the new one has registered the
        // same number, which is the case under test.
        dead = PooledClient();
        try {
            // A socket dropped from the reactor would leave this waiting for good, so the limit
            // turns that into a reported outcome.
            auto rows = co_await zorva::runtime::with_timeout(query_typed_on(*fresh, *p.types(), "SELECT 2", {}), 5s);
            // The prefix makes the comparison below fail if the number was not reused, so the test
            // cannot pass without having met its case.
            co_return (reused ? "" : "(number not reused) ") + debug_rows(ok(std::move(rows)));
        } catch (const zorva::runtime::TimeoutError&) {
            co_return "no answer within 5 s";
        }
    }(p, admin));
    EXPECT_EQ(outcome, "[I64(2)]");
}

TEST_F(PoolServer, SessionGlobalsDoNotReachTheNextQuery) {
    auto p = pool(1);
    // The second argument keeps current_setting from raising an error when the setting was never
    // defined, and COALESCE covers the null it returns then.
    const std::string read = "SELECT COALESCE(current_setting('zorva.globals', true), '')";
    EXPECT_EQ(debug_rows(ok(run(query_typed_with_globals(p, read, {}, "{\"user\":7}")))),
              "[Str(\"{\\\"user\\\":7}\")]");
    // Same connection (size 1), a query without globals: the value is gone.
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, read, {})))), "[Str(\"\")]");
    // A SELECT through execute reports the number of rows selected, so "SELECT 1" counts 1.
    EXPECT_EQ(ok(run(execute_typed_with_globals(p, "SELECT 1", {}, "{\"user\":8}"))), 1u);
    EXPECT_EQ(debug_rows(ok(run(query_typed_with_globals(p, read, {}, "{\"user\":9}")))),
              "[Str(\"{\\\"user\\\":9}\")]");
    // The transaction gets the same connection, and the globals of the query before it must not
    // show inside it either.
    auto tx = ok(run(p.begin_default()));
    EXPECT_EQ(debug_rows(ok(run(query_typed(tx, read, {})))), "[Str(\"\")]");
    ok(run(PgTransaction::rollback(std::move(tx))));
}

// Streamed rows reach the sink one at a time; the command's own result then
// holds none. A statement failing half-way still ends in its error, with the
// rows before it streamed, and leaves the connection ready for the next.
TEST_F(PoolServer, StreamedRowsReachTheSinkOneByOne) {
    auto p = pool(1);
    auto conn = ok(run(p.connection()));
    struct Sink final : zorva::pgcon::Connection::RowSink {
        std::vector<std::string> rows;
        void row(zorva::pgcon::ResultPtr& r) override {
            // Each result handed over must carry exactly one row.
            EXPECT_EQ(PQntuples(r.get()), 1);
            // PQgetvalue points into the result, so the text is copied out before the result can
            // go.
            rows.emplace_back(PQgetvalue(r.get(), 0, 0));
        }
    };
    // The order is fixed: begin() sends the command, stream_rows() attaches the sink while it is
    // under way, and complete() reads to the end. The sink must outlive that, as it is passed by
    // reference.
    auto streamed = [&](const char* sql, Sink& sink) {
        return run([&]() -> asio::awaitable<zorva::pgcon::Connection::Outcome> {
            zorva::pgcon::Connection::Sender send = [sql](pg_conn* c) { return PQsendQuery(c, sql); };
            if (auto begun = conn.client->begin(send); !begun) co_return std::unexpected(begun.error());
            EXPECT_TRUE(conn.client->stream_rows(sink));
            co_return co_await conn.client->complete(false);
        }());
    };

    Sink sink;
    auto results = ok(streamed("SELECT g::text FROM generate_series(1, 3000) g", sink));
    ASSERT_EQ(sink.rows.size(), 3000u);
    EXPECT_EQ(sink.rows.front(), "1");
    EXPECT_EQ(sink.rows.back(), "3000");
    ASSERT_EQ(results.size(), 1u);
    // libpq closes a row-by-row result with an empty one of status PGRES_TUPLES_OK, so the status
    // still tells success although the rows are gone.
    EXPECT_EQ(PQresultStatus(results.front().get()), PGRES_TUPLES_OK);
    EXPECT_EQ(PQntuples(results.front().get()), 0);

    Sink failing;
    auto failed = streamed("SELECT (10 / (g - 2500))::text FROM generate_series(1, 3000) g", failing);
    ASSERT_FALSE(failed);
    // 22012 is division_by_zero, raised when g reaches 2500.
    EXPECT_EQ(failed.error().sqlstate(), "22012");
    EXPECT_GT(failing.rows.size(), 0u);
    // Rows 1 to 2499 come before the failing one, so 2500 can never be reached. How many of them
    // must arrive is left open.
    EXPECT_LT(failing.rows.size(), 2500u);

    // Not after the command is over, nor outside one.
    EXPECT_FALSE(conn.client->stream_rows(sink));
    EXPECT_EQ(debug_rows(ok(run(query_typed(conn, "SELECT 7", {})))), "[I64(7)]");
}

TEST_F(PoolServer, ASessionLockIsReleasedWithTheConnection) {
    auto p = pool(1);
    {
        auto conn = ok(run(p.connection()));
        // An advisory lock taken by pg_advisory_lock belongs to the session, so no commit or
        // rollback frees it. This note tells the client that it holds one.
        conn.client->note_session_lock();
        ok(run(batch_execute(conn, "SELECT pg_advisory_lock(7461999)")));
    }
    // pg_try_advisory_lock answers at once instead of waiting, so the attempt is repeated until
    // the first session has let go.
    EXPECT_TRUE(eventually([&] { return query_scalar(dsn(), "SELECT pg_try_advisory_lock(7461999)") == "t"; }));
    EXPECT_EQ(p.open_connections(), 1u);
}

TEST_F(PoolServer, TransactionsAtNamedLevels) {
    auto p = pool(2);
    // Levels go by names such as read_committed. The SQL spelling is refused.
    auto bad = run(p.begin("READ COMMITTED"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), Error::Kind::Other);
    EXPECT_EQ(bad.error().display(), "unknown isolation level: \"READ COMMITTED\"");
    auto quoted = run(p.begin("a\"b\\"));
    ASSERT_FALSE(quoted);
    EXPECT_EQ(quoted.error().display(), "unknown isolation level: \"a\\\"b\\\\\"");

    const std::pair<const char*, const char*> levels[] = {{"read_uncommitted", "read uncommitted"},
                                                          {"read_committed", "read committed"},
                                                          {"repeatable_read", "repeatable read"},
                                                          {"serializable", "serializable"}};
    for (const auto& [name, shown] : levels) {
        auto tx = ok(run(p.begin(name)));
        // The server is asked for the level in force, so a name mapped to the wrong level would
        // show.
        EXPECT_EQ(debug_rows(ok(run(query_typed(tx, "SELECT current_setting('transaction_isolation')", {})))),
                  std::string("[Str(\"") + shown + "\")]");
        ok(run(PgTransaction::commit(std::move(tx))));
    }
    EXPECT_LE(p.open_connections(), 2u);
}

TEST_F(PoolServer, TransactionGlobalsAndCommit) {
    auto p = pool(1);
    ok(run(batch_execute(p, "CREATE TABLE t (n int)")));
    const std::string read = "SELECT COALESCE(current_setting('zorva.globals', true), '')";
    auto tx = ok(run(p.begin("read_committed")));
    // Inside a transaction the globals stay for the statements that follow: the next query passes
    // none and still reads them.
    EXPECT_EQ(ok(run(execute_typed_with_globals(tx, "INSERT INTO t VALUES (1)", {}, "{\"g\":1}"))), 1u);
    EXPECT_EQ(debug_rows(ok(run(query_typed(tx, read, {})))), "[Str(\"{\\\"g\\\":1}\")]");
    ok(run(PgTransaction::commit(std::move(tx))));
    EXPECT_EQ(query_scalar(dsn(), "SELECT count(*) FROM t"), "1");
    // The pool has one connection, so this is the session that just held the globals, and the
    // commit must have ended them.
    auto next = ok(run(p.begin_default()));
    EXPECT_EQ(debug_rows(ok(run(query_typed(next, read, {})))), "[Str(\"\")]");
    ok(run(batch_execute(next, "INSERT INTO t VALUES (2); INSERT INTO t VALUES (3)")));
    ok(run(PgTransaction::rollback(std::move(next))));
    // Rows 2 and 3 were rolled back, which leaves the committed one.
    EXPECT_EQ(query_scalar(dsn(), "SELECT count(*) FROM t"), "1");
}

TEST_F(PoolServer, ACommitThatFailsLeavesACleanConnection) {
    auto p = pool(1);
    ok(run(batch_execute(p, "CREATE TABLE t (id int PRIMARY KEY, n int); INSERT INTO t VALUES (1, 0), (2, 0)")));
    // Two serializable transactions that each read what the other writes.
    auto a = ok(run(p.begin("serializable")));
    // The read comes before the other session's update, so this transaction has not seen the new
    // value. Its own write to row 1 then closes the circle between the two.
    ok(run(query_typed(a, "SELECT sum(n) FROM t", {})));
    query_scalar(dsn(),
                 "BEGIN ISOLATION LEVEL SERIALIZABLE; SELECT sum(n) FROM t; UPDATE t SET n = n + 1 WHERE id = 2; "
                 "COMMIT; SELECT 1");
    auto write = run(execute_typed(a, "UPDATE t SET n = n + 1 WHERE id = 1", {}));
    // The conflict may surface at the write or only at COMMIT, so both paths store their outcome
    // here. A default-constructed expected<void> means success, so each branch has to assign it.
    std::expected<void, Error> committed;
    if (write) {
        committed = run(PgTransaction::commit(std::move(a)));
    } else {
        committed = std::unexpected(write.error());
        // A failed statement leaves the transaction open, so it still has to be rolled back to
        // free the connection.
        ok(run(PgTransaction::rollback(std::move(a))));
    }
    ASSERT_FALSE(committed);
    // 40001 is serialization_failure.
    EXPECT_EQ(committed.error().sqlstate(), "40001");
    EXPECT_TRUE(no_open_transactions());
    {
        auto client = ok(run(p.checkout()));
        EXPECT_EQ(client->transaction_status(), PQTRANS_IDLE);
    }

    // A transaction that already failed is rolled back by COMMIT: that is
    // reported, not passed off as a success.
    auto b = ok(run(p.begin("read_committed")));
    ok(run(execute_typed(b, "INSERT INTO t VALUES (3, 0)", {})));
    // The division by zero aborts the transaction on the server, and the insert before it is lost
    // with it.
    EXPECT_FALSE(run(query_typed(b, "SELECT 1/0", {})));
    auto c = run(PgTransaction::commit(std::move(b)));
    ASSERT_FALSE(c);
    // 25P02 is in_failed_sql_transaction. PostgreSQL itself answers such a COMMIT with a plain
    // ROLLBACK and no error, so the failure has to be noticed on the client side.
    EXPECT_EQ(c.error().sqlstate(), "25P02");
    EXPECT_EQ(query_scalar(dsn(), "SELECT count(*) FROM t"), "2");
}

TEST_F(PoolServer, ATransactionReadsTheTypesItDoesNotKnow) {
    auto p = pool(1);
    auto tx = ok(run(p.begin("read_committed")));
    // The type is created inside the open transaction, so until the commit it exists for this
    // connection alone.
    ok(run(batch_execute(tx, "CREATE TYPE shade AS ENUM ('dark'); CREATE TABLE s (v shade)")));
    // The rows received are decoded again with the types read on the
    // transaction's connection: the insert ran once.
    EXPECT_EQ(debug_rows(ok(run(query_typed(tx, "INSERT INTO s VALUES ('dark') RETURNING v", {})))),
              "[Str(\"dark\")]");
    // Another session does not see the type yet, so the decoding above can only have learned it on
    // the transaction's own connection.
    EXPECT_EQ(query_scalar(dsn(), "SELECT count(*) FROM pg_type WHERE typname = 'shade'"), "0");
    // The OID is cast to int8 so that it arrives as an I64.
    EXPECT_TRUE(tx.types()->is_enum(static_cast<std::uint32_t>(
        ok(run(query_typed(tx, "SELECT 'shade'::regtype::oid::int8", {})))[0].get<I64>().value)));
    ok(run(PgTransaction::commit(std::move(tx))));
    // One row: the insert was not repeated in order to decode its result.
    EXPECT_EQ(query_scalar(dsn(), "SELECT count(*) FROM s"), "1");
    EXPECT_EQ(debug_rows(ok(run(query_typed(p, "SELECT 'dark'::shade", {})))), "[Str(\"dark\")]");

    // A type of a kind the registry does not hold is not blamed on a stale
    // registry once the types were read again.
    auto again = ok(run(p.begin_default()));
    ok(run(batch_execute(again, "CREATE EXTENSION IF NOT EXISTS vector")));
    auto r = run(query_typed(again, "SELECT '[1,2]'::halfvec", {}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), Error::Kind::UnknownTypeOid);
    // The types were read again just before, so the message must not advise the user that the type
    // is newer than the registry.
    EXPECT_EQ(r.error().display().find("created after the connection opened"), std::string::npos)
        << r.error().display();
    ok(run(PgTransaction::rollback(std::move(again))));
}

}  // namespace

namespace {

// The second field of statm is the number of resident pages, so it is multiplied by the page size.
// If the file cannot be opened or parsed the result is 0.
std::size_t resident_bytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

TEST_F(PoolServer, LargeResultsGiveTheirMemoryBackOnceFreed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine on purpose";
#endif
    // Results built on many runtime threads and freed elsewhere: without
    // giving the pages back, each thread's arena would keep a result's worth.
    auto p = pool(6);
    const std::string big = "SELECT i::int8 FROM generate_series(1, 600000) AS i";
    // Run once before measuring, so that these one-time costs count as part of the base.
    ok(run(query_typed(p, big, {})));  // every statement prepared, the arenas warm
    const auto trims_before = zorva::runtime::memory_trims();
    const auto base = resident_bytes();
    std::size_t live = 0;
    {
        const auto rows = ok(run(query_typed(p, big, {})));
        ASSERT_EQ(rows.size(), 600000u);
        // Measured while rows is still alive. The comparison guards the unsigned subtraction,
        // which would wrap round if the resident size had dropped below the base.
        live = resident_bytes() > base ? resident_bytes() - base : 0;
    }
    // Four rounds of six queries at a time fill all six connections and spread the results over
    // the runtime's threads.
    for (int round = 0; round < 4; ++round) {
        std::vector<std::future<std::size_t>> batch;
        for (int i = 0; i < 6; ++i) {
            batch.push_back(asio::co_spawn(
                zorva::runtime::global().make_strand(),
                [p, big]() -> asio::awaitable<std::size_t> {
                    auto rows = co_await query_typed(p, big, {});
                    // An error counts as 0 rows and so fails the comparison with 600000.
                    co_return rows ? rows->size() : 0;
                },
                asio::use_future));
        }
        for (auto& f : batch) EXPECT_EQ(zorva::testing::wait_for(f, 60s), 600000u);
    }
    // Shows that memory was really trimmed during the rounds, so the bound below is not met by
    // chance.
    EXPECT_TRUE(zorva::testing::eventually([&] { return zorva::runtime::memory_trims() > trims_before; }));
    // Six results are alive at a time, so memory kept per thread could reach about six times live.
    // If one result took 50 MB, up to 100 MB above the base would pass and 300 MB would not. The
    // check is repeated because the pages may go back a little later.
    EXPECT_TRUE(zorva::testing::eventually([&] { return resident_bytes() <= base + 2 * live; }))
        << "resident " << resident_bytes() << " base " << base << " one live result " << live;
}
