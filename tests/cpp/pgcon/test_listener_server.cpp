// The LISTEN connection against the real server.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include <fmt/format.h>

#include "pgcon/listener.hpp"
#include "pgcon/pgcon_support.hpp"
#include "runtime/timeout.hpp"

namespace {

using namespace std::chrono_literals;
using namespace zorva::pgcon;
using namespace zorva::value;
using zorva::testing::debug_rows;
using zorva::testing::eventually;
using zorva::testing::ok;
using zorva::testing::query_scalar;
using zorva::testing::run;

// Notifications as the handler saw them, shared with the test thread.
struct Inbox {
    // Guards items, which the handler fills while the test thread reads.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Notification> items;

    // The returned function holds a bare pointer to this inbox, so the inbox must outlive it.
    PgListener::Handler handler() {
        return [this](const Notification& n) {
            std::lock_guard lock(mutex);
            items.push_back(n);
            arrived.notify_all();
        };
    }
    // Waits until at least n items have arrived in total, and gives false after ten seconds. The
    // condition is checked before sleeping, so items that came earlier count too.
    bool wait_for_count(std::size_t n) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 10s, [&] { return items.size() >= n; });
    }
    // Returns a copy, so the caller can look at it without the lock while more items arrive.
    std::vector<Notification> snapshot() {
        std::lock_guard lock(mutex);
        return items;
    }
};

class ListenerServer : public zorva::testing::PgTest {
protected:
    // Shared rather than a plain member, so that a listener's handler can keep it alive on its
    // own.
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    PgListener connect() {
        // The handler captures this copy of the pointer and not the fixture, so a late
        // notification still finds a living inbox.
        auto box = inbox;
        return ok(run(PgListener::connect(dsn(), [box](const Notification& n) { box->handler()(n); })));
    }
    // Asks through a session of its own, so it works after the listener is gone. The count comes
    // back as text, "1" or "0".
    std::string backend_count(std::int32_t pid) {
        return query_scalar(dsn(), "SELECT count(*) FROM pg_stat_activity WHERE pid = " + std::to_string(pid));
    }
};

TEST_F(ListenerServer, NotificationsArriveWithPidChannelAndPayload) {
    auto listener = connect();
    // Each of these after the first breaks if the name is put into LISTEN unquoted: the server
    // would fold the capitals, and the quotes and the semicolon would disturb the statement.
    const std::string channels[] = {"events", "MixedCase", "with \"quotes\"", "semi;colon"};
    for (const auto& c : channels) ok(run(listener.listen(c)));
    ok(run(listener.listen("events")));  // listening twice is harmless

    // Another session sends, in order; its pid is the one we must see.
    const auto sender = query_scalar(
        dsn(),
        "SELECT pg_backend_pid() FROM (SELECT pg_notify('events', 'one'), pg_notify('MixedCase', 'two'), "
        "pg_notify('with \"quotes\"', 'three'), pg_notify('semi;colon', ''), pg_notify('mixedcase', 'lost')) s");
    ASSERT_TRUE(inbox->wait_for_count(4));
    // Leaves time for a fifth, unwanted notification to show up; without the pause the size check
    // could pass before it came.
    std::this_thread::sleep_for(100ms);
    const auto got = inbox->snapshot();
    ASSERT_EQ(got.size(), 4u);  // "mixedcase" is another channel, not listened to
    const std::pair<const char*, const char*> expected[] = {
        {"events", "one"}, {"MixedCase", "two"}, {"with \"quotes\"", "three"}, {"semi;colon", ""}};
    // The order of arrival must be the order of sending, and an empty payload arrives as an empty
    // string.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].channel, expected[i].first);
        EXPECT_EQ(got[i].payload, expected[i].second);
        EXPECT_EQ(std::to_string(got[i].pid), sender);
    }
}

TEST_F(ListenerServer, ManyNotificationsAreAllDelivered) {
    auto listener = connect();
    ok(run(listener.listen("bulk")));
    // Far more than one read of the socket holds.
    query_scalar(dsn(), "SELECT count(pg_notify('bulk', repeat('x', 200) || g)) FROM generate_series(1, 3000) g");
    ASSERT_TRUE(inbox->wait_for_count(3000)) << inbox->snapshot().size();
    const auto got = inbox->snapshot();
    // The row number in the payload keeps all 3000 distinct, which matters because PostgreSQL may
    // fold identical notifications of one transaction into one. Finding number 3000 last also
    // shows that order was kept.
    EXPECT_EQ(got.back().payload, std::string(200, 'x') + "3000");
}

TEST_F(ListenerServer, StatementsRunBesideListening) {
    auto listener = connect();
    ok(run(listener.listen("c")));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ok(run(listener.execute_typed_on_raw(
                  "DO $$ BEGIN RAISE NOTICE 'ignored'; PERFORM pg_notify('c', 'own'); END $$", {}))),
              0u);
    // By default libpq prints notices to stderr, so an empty capture shows that the RAISE NOTICE
    // above was kept off it.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(inbox->wait_for_count(1));
    EXPECT_EQ(inbox->snapshot()[0].payload, "own");
    // A session that listens also receives what it sends itself, under its own backend pid.
    EXPECT_EQ(std::to_string(inbox->snapshot()[0].pid), std::to_string(listener.backend_pid()));

    const std::vector<DecodedValue> params{I64{2}, Str{"b"}};
    const auto rows = ok(run(listener.query_typed_named("SELECT $1::int8 AS n, $2::text AS s", params)));
    // Values are compared by their debug text, which makes a failed comparison readable.
    EXPECT_EQ(debug_rows(rows), debug_rows(std::vector<DecodedValue>{Object{{{"n", I64{2}}, {"s", Str{"b"}}}}}));
    // Errors leave it listening.
    EXPECT_FALSE(run(listener.query_typed_named("SELECT nope", {})));
    // An empty name gets as far as the server, which answers with a syntax error, 42601.
    auto empty = run(listener.listen(""));
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().sqlstate(), "42601");
    using namespace std::string_literals;
    // The s suffix keeps the byte after the NUL; a plain literal would end at "a". This failure
    // has a text of its own, not the server's.
    auto nul = run(listener.listen("a\0b"s));
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error().display(), "channel name contains a NUL byte");
    // The earlier LISTEN must have survived all three failures, so this second notification still
    // arrives.
    query_scalar(dsn(), "SELECT pg_notify('c', 'after')");
    ASSERT_TRUE(inbox->wait_for_count(2));
    EXPECT_FALSE(listener.ended());
}

// A notification that wakes the idle connection, then statements one after
// another: each must be answered, however the wake-ups and the reads of the
// socket fell.
TEST_F(ListenerServer, StatementsAfterANotificationWokeTheConnection) {
    auto listener = connect();
    ok(run(listener.listen("w")));
    for (std::size_t round = 1; round <= 30; ++round) {
        query_scalar(dsn(), "SELECT pg_notify('w', 'x')");
        // The inbox is never emptied, so after round k it must hold k items.
        ASSERT_TRUE(inbox->wait_for_count(round));
        for (int i = 0; i < 3; ++i) {
            auto done = run(listener.execute_typed_on_raw("SELECT 1", {}), 5s);
            ASSERT_TRUE(done) << "round " << round << ", statement " << i;
        }
    }
}

// Statements prepared afresh with more parameters than libpq takes in one
// parameter description; each is closed again before the next statement.
TEST_F(ListenerServer, StatementsWithManyParameters) {
    auto listener = connect();
    for (const std::size_t n : {7499u, 20000u}) {
        std::string sql = "SELECT sum(v)::int8 AS total FROM (VALUES ($1::int8)";
        std::vector<DecodedValue> params{I64{1}};
        // The text already contains $1 and the list its value, so the loop starts at 2 to keep the
        // placeholders and values in step.
        for (std::size_t i = 2; i <= n; ++i) {
            sql += fmt::format(", (${})", i);
            params.emplace_back(I64{static_cast<std::int64_t>(i)});
        }
        sql += ") t(v)";
        // The values are 1 to n, so the sum is n(n+1)/2: 28121250 for 7499. A lost or misplaced
        // parameter would change it.
        const auto total = static_cast<std::int64_t>(n * (n + 1) / 2);
        EXPECT_EQ(debug_rows(ok(run(listener.query_typed_named(sql, params)))),
                  debug_rows(std::vector<DecodedValue>{Object{{{"total", I64{total}}}}}));
        // The count for a SELECT is the number of rows it returned, here the single sum.
        EXPECT_EQ(ok(run(listener.execute_typed_on_raw(sql, params))), 1u);
    }
    // pg_prepared_statements shows only the asking session's statements, so the question has to go
    // through the listener itself.
    const auto left = ok(run(listener.query_typed_named("SELECT count(*) AS n FROM pg_prepared_statements", {})));
    EXPECT_EQ(debug_rows(left), debug_rows(std::vector<DecodedValue>{Object{{{"n", I64{0}}}}}));
}

// Statements prepared afresh whose parameters have types the catalogue must
// describe: looking them up must not replace the statement being run.
TEST_F(ListenerServer, ParametersOfTheDatabasesOwnTypes) {
    auto listener = connect();
    // The closing SELECT 1 gives query_scalar a value to return, as the CREATE statements yield no
    // rows.
    query_scalar(dsn(),
                 "CREATE TYPE shade AS ENUM ('dark', 'light'); CREATE DOMAIN posint AS int8 CHECK (VALUE > 0); "
                 "CREATE TABLE spot (s shade, n posint); SELECT 1");
    for (int round = 0; round < 2; ++round) {  // the second time the types are known
        const std::vector<DecodedValue> params{Str{"dark"}, I64{5}};
        const auto rows =
            ok(run(listener.query_typed_named("SELECT $1::shade::text AS s, $2::posint + 1 AS n", params)));
        EXPECT_EQ(debug_rows(rows), debug_rows(std::vector<DecodedValue>{Object{{{"s", Str{"dark"}}, {"n", I64{6}}}}}));
        EXPECT_EQ(ok(run(listener.execute_typed_on_raw("INSERT INTO spot VALUES ($1, $2)", params))), 1u);
    }
    // Each of the two rounds inserted one row. Counting from another session also shows that the
    // inserts were committed.
    EXPECT_EQ(query_scalar(dsn(), "SELECT count(*) FROM spot WHERE s = 'dark' AND n = 5"), "2");
}

TEST_F(ListenerServer, TypesCreatedLaterHealOnTheListener) {
    auto listener = connect();
    // Keeps the type registry as it was before the new type, to compare with later.
    const auto before = listener.types();
    query_scalar(dsn(), "CREATE TYPE tone AS ENUM ('low', 'high'); SELECT 1");
    const auto rows = ok(run(listener.query_typed_named("SELECT 'high'::tone AS t", {})));
    EXPECT_EQ(debug_rows(rows), debug_rows(std::vector<DecodedValue>{Object{{{"t", Str{"high"}}}}}));
    // Compares pointers, not contents: meeting an unknown type must have put a new registry in
    // place.
    EXPECT_NE(listener.types(), before);
    // The listener installs what it finds, equal or not.
    const auto healed = listener.types();
    ok(run(listener.heal_types()));
    EXPECT_NE(listener.types(), healed);
    // The pointer changed but the contents did not, since no type was created between the two.
    EXPECT_EQ(*listener.types(), *healed);
}

TEST_F(ListenerServer, DroppingTheListenerClosesItsBackend) {
    std::int32_t pid = 0;
    {
        // The listener lives only in this inner block, and its destructor is what closes the
        // connection.
        auto listener = connect();
        pid = listener.backend_pid();
        EXPECT_EQ(backend_count(pid), "1");
    }
    // The server ends the backend some time after the client has closed, so the count is polled.
    EXPECT_TRUE(eventually([&] { return backend_count(pid) == "0"; }));
}

TEST_F(ListenerServer, AnEndedConnectionFailsLaterCalls) {
    auto listener = connect();
    ok(run(listener.listen("x")));
    const auto pid = listener.backend_pid();
    // With a timeout of 5000 ms, pg_terminate_backend waits for the backend to be gone and returns
    // true only if it is.
    EXPECT_EQ(query_scalar(dsn(), "SELECT pg_terminate_backend(" + std::to_string(pid) + ", 5000)"), "t");
    // The client learns of the end on its own time, even though the server side is already over.
    EXPECT_TRUE(eventually([&] { return listener.ended(); }));
    auto r = run(listener.listen("y"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), Error::Kind::Postgres);
    query_scalar(dsn(), "SELECT pg_notify('x', 'late')");
    std::this_thread::sleep_for(100ms);
    // The channel was listened to before the end, yet nothing sent afterwards may reach the
    // handler.
    EXPECT_TRUE(inbox->snapshot().empty());
}

// Runs a task without a result on the global runtime, the one named explicitly here.
void run_void(asio::awaitable<void> task) { zorva::testing::run(zorva::runtime::global(), std::move(task)); }

TEST_F(ListenerServer, TheEndOfTheConnectionCanBeAwaited) {
    auto listener = connect();
    ok(run(listener.listen("x")));
    // A wait given up on leaves the listener as it was.
    EXPECT_THROW(run_void(zorva::runtime::with_timeout(listener.wait_ended(), 50ms)), zorva::runtime::TimeoutError);
    ok(run(listener.listen("y")));

    // Waits on a second thread, so that this one is free to end the backend meanwhile.
    auto waited = std::async(std::launch::async, [&] {
        run_void(listener.wait_ended());
        return listener.ended();
    });
    // Gives the wait time to begin, so that the end arrives during it and not before.
    std::this_thread::sleep_for(50ms);
    query_scalar(dsn(), "SELECT pg_terminate_backend(" + std::to_string(listener.backend_pid()) + ", 5000)");
    ASSERT_EQ(waited.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(waited.get());
    run_void(listener.wait_ended());  // over already: at once
}

TEST_F(ListenerServer, ConnectFailuresAreThePostgresKind) {
    auto bad = run(PgListener::connect("host=127.0.0.1 port=1 user=x", [](const Notification&) {}));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind(), Error::Kind::Postgres);
    auto malformed = run(PgListener::connect("host=", [](const Notification&) {}));
    ASSERT_FALSE(malformed);
    EXPECT_EQ(malformed.error().kind(), Error::Kind::Postgres);
}

// The server's own DSN with one more setting.
std::string with_setting(const std::string& dsn, const std::string& setting) {
    if (!dsn.starts_with("postgres")) return dsn + " " + setting;
    return dsn + (dsn.find('?') == std::string::npos ? "?" : "&") + setting;
}

TEST_F(ListenerServer, UnknownSslModesAreRefusedBeforeConnecting) {
    // "requir" is a near miss of a real mode, so a match by prefix would be caught.
    for (const char* mode : {"bogus", "requir"}) {
        auto r = run(
            PgListener::connect(with_setting(dsn(), std::string("sslmode=") + mode), [](const Notification&) {}));
        ASSERT_FALSE(r) << mode;
        EXPECT_EQ(r.error().kind(), Error::Kind::Postgres);
        EXPECT_EQ(r.error().display(), fmt::format("invalid sslmode value: \"{}\"", mode));
        // No SQLSTATE, as the refusal does not come from the server.
        EXPECT_FALSE(r.error().sqlstate());
    }
    // Each of these modes can end in an unencrypted connection, so they work whether or not the
    // test server offers TLS.
    for (const char* mode : {"disable", "allow", "prefer"}) {
        auto listener = run(PgListener::connect(with_setting(dsn(), std::string("sslmode=") + mode),
                                                [](const Notification&) {}));
        EXPECT_TRUE(listener) << mode << ": " << listener.error().display();
    }
}

}  // namespace
