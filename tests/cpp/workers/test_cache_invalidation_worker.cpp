// The cache invalidation worker against the real server and a real store:
// eviction by payload, the loss of its connection (ended, or silent), and the
// quoted form of its error line.
#include <gtest/gtest.h>

#include <lmdb.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/post.hpp>

#include <filesystem>
#include <future>

#include <fmt/format.h>

#include "cache/cache.hpp"
#include "core/stdlib/ddl.hpp"
#include "pgcon/listener.hpp"
#include "pgcon/pgcon_support.hpp"
#include "workers/cache_invalidation_worker.hpp"
#include "workers/metrics.hpp"
#include "workers/tcp_forwarder.hpp"

namespace {

using namespace std::chrono_literals;
using namespace zorva;
using workers::CacheInvalidationWorker;
using zorva::testing::eventually;
using zorva::testing::query_scalar;
using zorva::testing::run;

TEST(EvictionFailureLine, ShowsTheTagQuoted) {
    const std::pair<std::string, std::string> cases[] = {
        {"public.person", R"("public.person")"},
        {"a\"b\\", R"("a\"b\\")"},
        {std::string("t\tr\rn\n0\0", 8), R"("t\tr\rn\n0\0")"},
        {"e\xcc\x81", R"("e\u{301}")"},    // a combining mark
        {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},  // é stays
        {"bell\x07", R"("bell\u{7}")"},
        {"", R"("")"},
    };
    for (const auto& [tag, quoted] : cases) {
        EXPECT_EQ(workers::eviction_failure_line(tag, "MDB_MAP_FULL: Environment mapsize limit reached"),
                  "CacheInvalidationWorker: eviction failed for tag " + quoted +
                      ": MDB_MAP_FULL: Environment mapsize limit reached\n");
    }
}

std::uint64_t invalidations(std::string_view outcome) {
    for (const auto& s : workers::cache_invalidations_total().snapshot().samples) {
        if (s.labels == std::vector<std::string>{std::string(outcome)}) return s.value;
    }
    return 0;
}

std::vector<value::DecodedValue> one_row(std::int64_t i) { return {value::I64{i}}; }

// A worker running on the process-wide runtime until stop().
class Running {
public:
    explicit Running(CacheInvalidationWorker worker)
        : strand_(runtime::global().make_strand()),
          done_(asio::co_spawn(strand_, serve(std::move(worker)),
                               asio::bind_cancellation_slot(signal_.slot(), asio::use_future))) {}
    ~Running() { stop(); }

    void stop() {
        if (!done_.valid()) return;
        asio::post(strand_, [this] { signal_.emit(asio::cancellation_type::terminal); });
        ASSERT_EQ(done_.wait_for(10s), std::future_status::ready);
        EXPECT_ANY_THROW(done_.get());  // it ends only by cancellation
    }

private:
    static asio::awaitable<void> serve(CacheInvalidationWorker worker) { co_await worker.run(); }

    runtime::Runtime::Strand strand_;
    asio::cancellation_signal signal_;
    std::future<void> done_;
};

class WorkerServer : public zorva::testing::PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        if (IsSkipped()) return;
        dir_ = std::filesystem::temp_directory_path() / ("zorva-worker-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        auto opened = cache::Cache::open(dir_, 16);
        ASSERT_TRUE(opened);
        cache = std::make_shared<const cache::Cache>(std::move(*opened));
        zorva::testing::exec(dsn(), stdlib::export_stdlib());
        zorva::testing::exec(dsn(), R"(CREATE TABLE person (id int);
            CREATE TRIGGER zorva_cache_invalidate AFTER INSERT OR UPDATE OR DELETE ON person
                FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();)");
    }
    void TearDown() override {
        cache.reset();
        std::filesystem::remove_all(dir_);
        PgTest::TearDown();
    }

    // The worker's connections carry this name, so the test can find them.
    std::string worker_dsn(const std::string& base) const { return base + "?application_name=zorva_test_worker"; }
    std::string worker_pids() const {
        return query_scalar(dsn(),
                            "SELECT coalesce(string_agg(pid::text, ','), '') FROM pg_stat_activity "
                            "WHERE application_name = 'zorva_test_worker' AND datname = current_database()");
    }
    bool cached(std::string_view key) const {
        auto got = cache->get(key);
        return got && got->has_value();
    }
    void put(std::string_view key, std::string tag) { ASSERT_TRUE(cache->put(key, one_row(1), {std::move(tag)})); }

    // Writes to the tagged table evict again after a reconnection. The first
    // write may meet the clear that follows the reconnection; the second is
    // up to the new connection's evictions alone.
    void evicts_again() {
        for (int round = 0; round < 2; ++round) {
            put("again", "public.person");
            zorva::testing::exec(dsn(), "INSERT INTO person VALUES (3)");
            ASSERT_TRUE(eventually([&] { return !cached("again"); }));
        }
    }

    CacheInvalidationWorker connect(const std::string& base, workers::WorkerTiming timing = {}) {
        auto worker = run(CacheInvalidationWorker::connect_with_cache(worker_dsn(base), cache, timing));
        if (!worker) throw std::runtime_error(worker.error().display());
        return std::move(*worker);
    }

    std::filesystem::path dir_;
    workers::CachePtr cache;
};

TEST_F(WorkerServer, EvictsByThePayloadAndCountsEachNotification) {
    Running worker(connect(dsn()));
    put("person", "public.person");
    put("other", "public.other");
    put("odd", "a\"b c");
    const auto before = invalidations("success");

    zorva::testing::exec(dsn(), "INSERT INTO person VALUES (1), (2)");
    EXPECT_TRUE(eventually([&] { return !cached("person"); }));
    EXPECT_TRUE(eventually([&] { return invalidations("success") == before + 1; }));
    // The payload is the tag as it is, whatever it holds; one that tags
    // nothing is counted all the same.
    zorva::testing::exec(dsn(), R"(SELECT pg_notify('zorva_cache_invalidate', 'a"b c'),
                                          pg_notify('zorva_cache_invalidate', 'public.nothing'))");
    EXPECT_TRUE(eventually([&] { return !cached("odd") && invalidations("success") == before + 3; }));
    EXPECT_TRUE(cached("other"));
    EXPECT_EQ(invalidations("error"), 0u);
}

// A store filled as far as it takes entries, of short rows with two tags each:
// the eviction the worker makes still evicts, and nothing is reported.
TEST_F(WorkerServer, EvictsFromAFullStore) {
    ::testing::internal::CaptureStderr();
    const auto errors = invalidations("error");
    Running worker(connect(dsn()));
    std::size_t n = 0;
    for (;; ++n) {
        const std::string key = fmt::format("k{}", n);
        std::vector<value::DecodedValue> rows{value::Str{std::string(300, 'x')}};
        std::vector<std::string> tags{n % 2 == 0 ? "public.person" : "public.other", "all"};
        if (!cache->put(key, std::move(rows), std::move(tags)) || !cached(key)) break;
    }
    ASSERT_GT(n, 1000u);
    zorva::testing::exec(dsn(), "INSERT INTO person VALUES (1)");
    EXPECT_TRUE(eventually([&] {
        for (std::size_t i = 0; i < n; i += 2) {
            if (cached(fmt::format("k{}", i))) return false;
        }
        return true;
    }));
    worker.stop();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(invalidations("error"), errors);
}

// Entries put while no worker listened may hold rows of writes nobody heard of: once the worker
// has started they are gone, also when another listener of the channel was there all along.
TEST_F(WorkerServer, AnEntryPutBeforeTheWorkerListensIsNotServed) {
    auto other = run(pgcon::PgListener::connect(dsn(), [](const pgcon::Notification&) {}));
    ASSERT_TRUE(other);
    ASSERT_TRUE(run(other->listen(std::string(workers::kCacheInvalidationChannel))));
    put("before", "public.person");
    put("untagged", "public.other");
    Running worker(connect(dsn()));
    EXPECT_FALSE(cached("before"));
    EXPECT_FALSE(cached("untagged"));
    // What is put from then on is evicted by the next write.
    put("after", "public.person");
    zorva::testing::exec(dsn(), "INSERT INTO person VALUES (1)");
    EXPECT_TRUE(eventually([&] { return !cached("after"); }));
}

// A readiness check looks for the worker's LISTEN in pg_stat_activity: its probes of the
// connection keep showing it, however late the check comes.
TEST_F(WorkerServer, ItsConnectionShowsItsListenAfterItsProbes) {
    Running worker(connect(dsn(), {.probe_interval = 20ms}));
    const auto shown = [&] {
        return query_scalar(dsn(),
                            "SELECT coalesce(string_agg(query, ','), '') FROM pg_stat_activity "
                            "WHERE application_name = 'zorva_test_worker' AND datname = current_database()");
    };
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(shown(), "LISTEN \"zorva_cache_invalidate\"");
}

TEST_F(WorkerServer, AFailedStartLeavesNothingHoldingTheStore) {
    auto refused = run(CacheInvalidationWorker::connect_with_cache(
        "postgresql://zorva@127.0.0.1:1/none?connect_timeout=5", cache));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), workers::WorkerError::Kind::Database);
    EXPECT_EQ(cache.use_count(), 1);
}

TEST_F(WorkerServer, ATerminatedBackendIsReplacedAndTheStoreCleared) {
    ::testing::internal::CaptureStderr();
    Running worker(connect(dsn(), {.backoff_first = 50ms}));
    const auto first = worker_pids();
    ASSERT_NE(first, "");
    put("person", "public.person");
    put("other", "public.other");
    const auto evictions = invalidations("success");

    zorva::testing::exec(dsn(), "SELECT pg_terminate_backend(" + first + ")");
    // Back on a new backend, with everything cached before the loss gone:
    // notifications sent meanwhile were never heard.
    ASSERT_TRUE(eventually([&] {
        const auto now = worker_pids();
        return now != "" && now != first && !cached("other") && !cached("person");
    }));
    evicts_again();
    worker.stop();
    const auto err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "CacheInvalidationWorker: lost the connection (the connection ended); clearing the cache and "
              "reconnecting\n");
    // One count for each of the two writes that came after the clears, or
    // only for the second; the clears themselves are not evictions.
    const auto counted = invalidations("success") - evictions;
    EXPECT_TRUE(counted == 1 || counted == 2) << counted;
}

TEST_F(WorkerServer, AnEndWhileAProbeIsOnItsWayIsReportedAsTheEnd) {
    ::testing::internal::CaptureStderr();
    // Probes back to back: the connection ends with one on its way, every time.
    Running worker(connect(dsn(), {.probe_interval = 0ms, .backoff_first = 10ms}));
    constexpr int kRounds = 10;
    // The backend that listens: it has sent its probes since (a backend
    // still being connected is not ended, which would fail the reconnection).
    const auto listening = [&] {
        return query_scalar(dsn(),
                            "SELECT coalesce(string_agg(pid::text, ','), '') FROM pg_stat_activity "
                            "WHERE application_name = 'zorva_test_worker' AND datname = current_database() "
                            "AND query = 'LISTEN \"zorva_cache_invalidate\"'");
    };
    std::string ended;
    for (int round = 0; round < kRounds; ++round) {
        std::string pid;
        ASSERT_TRUE(eventually([&] {
            pid = listening();
            return !pid.empty() && pid != ended && pid.find(',') == std::string::npos;
        }));
        zorva::testing::exec(dsn(), "SELECT pg_terminate_backend(" + pid + ")");
        ended = pid;
    }
    ASSERT_TRUE(eventually([&] {
        const auto now = listening();
        return !now.empty() && now != ended;
    }));
    worker.stop();
    std::string expected;
    for (int round = 0; round < kRounds; ++round) {
        expected += "CacheInvalidationWorker: lost the connection (the connection ended); clearing the cache and "
                    "reconnecting\n";
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
}

TEST_F(WorkerServer, ALinkThatStopsAnsweringCountsAsLost) {
    zorva::testing::TcpForwarder link(dsn());
    ::testing::internal::CaptureStderr();
    Running worker(connect(link.dsn(), {.probe_interval = 100ms, .probe_bound = 300ms, .backoff_first = 50ms}));
    const auto first = worker_pids();
    ASSERT_NE(first, "");
    put("other", "public.other");

    // The connection stays open, so only the unanswered probe can tell.
    link.stall();
    ASSERT_TRUE(eventually([&] {
        const auto now = worker_pids();
        return now.find(',') != std::string::npos || (now != "" && now != first);
    }));
    EXPECT_TRUE(eventually([&] { return !cached("other"); }));
    // Only the new connection evicts: the old one hears nothing any more.
    evicts_again();
    worker.stop();
    link.stop();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "CacheInvalidationWorker: lost the connection (the server did not answer a probe within 300 ms); "
              "clearing the cache and reconnecting\n");
}

// Holds the store's write lock from another process (the lock spans
// processes) until it is told to let go.
class WriterElsewhere {
public:
    explicit WriterElsewhere(const std::filesystem::path& dir) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            MDB_env* env = nullptr;
            MDB_txn* txn = nullptr;
            char byte = 0;
            const bool held = mdb_env_create(&env) == 0 && mdb_env_set_maxdbs(env, 3) == 0 &&
                              mdb_env_open(env, dir.c_str(), MDB_NOSYNC, 0600) == 0 &&
                              mdb_txn_begin(env, nullptr, 0, &txn) == 0;
            if (::write(ready[1], &byte, 1) != 1 || !held) ::_exit(1);
            if (::read(release[0], &byte, 1) != 1) ::_exit(1);
            mdb_txn_abort(txn);
            mdb_env_close(env);
            ::_exit(0);
        }
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1) throw std::runtime_error("writer did not start");
        release_ = release[1];
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(release[0]);
    }
    ~WriterElsewhere() { let_go(); }
    void let_go() {
        if (pid_ <= 0) return;
        const char byte = 0;
        EXPECT_EQ(::write(release_, &byte, 1), 1);
        ::close(release_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

TEST_F(WorkerServer, AProbeBehindASlowEvictionIsNotTimedWhileItWaits) {
    ::testing::internal::CaptureStderr();
    Running worker(connect(dsn(), {.probe_interval = 100ms, .probe_bound = 300ms}));
    const auto first = worker_pids();
    put("person", "public.person");
    {
        WriterElsewhere writer(dir_);
        // The eviction waits for the other writer far longer than a probe may
        // take; the probes queued behind it are sent only once it is done.
        zorva::testing::exec(dsn(), "INSERT INTO person VALUES (5)");
        std::this_thread::sleep_for(1500ms);
        EXPECT_TRUE(cached("person"));
    }
    EXPECT_TRUE(eventually([&] { return !cached("person"); }));
    std::this_thread::sleep_for(500ms);  // a few more probes
    EXPECT_EQ(worker_pids(), first);
    worker.stop();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
