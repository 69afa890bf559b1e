// Round trips and bulk fetches through the pool, side by side with a plain
// synchronous libpq loop on the same server (the floor), reported as a ratio.
//
//   bench_pgcon [DSN]        (default: $ZORVA_TEST_DSN)
//
// BENCH_WORKERS=n runs the runtime with n worker threads instead of one per
// hardware thread.
//
// Round trips: one prepared `SELECT $1::int8` with a binary parameter and
// result, one after another from one task. Fetch: 100 000 rows of one text
// column, decoded into values (the floor copies each into a std::string).
// Eight callers: `SELECT 1` from 8 coroutines on a pool of 8 against 8
// threads with a blocking connection each, all queries of all callers
// together.
#include <libpq-fe.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <endian.h>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "common/handle.hpp"
#include "pgcon/pool.hpp"
#include "runtime/runtime.hpp"

using namespace zorva;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRoundTrips = 5000;
constexpr int kFetchRows = 100000;
constexpr int kRepeats = 5;  // the best of these is reported
// Also the size of the pool that main opens, so every coroutine caller can have a connection at
// once, as every thread of the floor has.
constexpr int kCallers = 8;
constexpr int kCallerQueries = 4000;
// The row count is formatted into the text, so the query and the checks against kFetchRows stay in
// step.
const std::string kFetchSql =
    fmt::format("SELECT 'row number ' || g FROM generate_series(1, {}) g", kFetchRows);

using Conn = CHandle<PGconn, PQfinish>;
using Result = CHandle<PGresult, PQclear>;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bench_pgcon: %s\n", what.c_str());
    std::exit(1);
}

// Runs a task on the runtime and blocks the calling thread until it ends, so call it from outside
// the runtime: a worker that waited here could not run the task. An exception thrown by the task
// comes out of f.get().
template <class T>
T run(asio::awaitable<T> task) {
    // co_spawn needs a default-constructible result to hand over beside an exception, which T may
    // not be; the optional stands in for it. The lambda captures nothing and takes the task as a
    // parameter, so the coroutine frame owns all it uses after this function's locals are gone.
    auto wrapped = [](asio::awaitable<T> t) -> asio::awaitable<std::optional<T>> { co_return co_await std::move(t); };
    auto f = asio::co_spawn(runtime::global().make_strand(), wrapped(std::move(task)), asio::use_future);
    // If get() returns at all, the optional holds a value, since a task that threw has rethrown
    // here.
    return std::move(*f.get());
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// --- the floor: libpq, blocking, one connection -----------------------------

double floor_round_trips(PGconn* c) {
    // Prepared before the clock starts, so the loop times executions only. No parameter type is
    // passed; the cast in the SQL gives the server the type.
    Result prep{PQprepare(c, "rt", "SELECT $1::int8", 1, nullptr)};
    if (PQresultStatus(prep.get()) != PGRES_COMMAND_OK) die(PQerrorMessage(c));
    const auto start = Clock::now();
    std::int64_t sum = 0;
    for (int i = 0; i < kRoundTrips; ++i) {
        // Binary int8 travels in network byte order, most significant byte first: 1 goes out as
        // seven zero bytes and then 01.
        const std::uint64_t be = htobe64(static_cast<std::uint64_t>(i));
        const char* values[] = {reinterpret_cast<const char*>(&be)};
        const int lengths[] = {8};
        const int formats[] = {1};
        Result r{PQexecPrepared(c, "rt", 1, values, lengths, formats, 1)};
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) die(PQerrorMessage(c));
        std::uint64_t v;
        // Copied rather than read through a cast pointer, as the result's bytes carry no promise
        // of alignment for a 64-bit integer.
        std::memcpy(&v, PQgetvalue(r.get(), 0, 0), 8);
        sum += static_cast<std::int64_t>(be64toh(v));
    }
    const auto took = Clock::now() - start;
    // Shows that every value came back: 0 + 1 + ... + 4999 = 5000 * 4999 / 2 = 12,497,500.
    if (sum != std::int64_t{kRoundTrips} * (kRoundTrips - 1) / 2) die("floor round trips: wrong sum");
    // The statement lives as long as the connection, and main calls this function repeatedly on
    // the same one; without this the next PQprepare of "rt" would fail as a duplicate.
    Result dealloc{PQexec(c, "DEALLOCATE rt")};
    return seconds(took);
}

double floor_fetch(PGconn* c) {
    const auto start = Clock::now();
    // PQexecParams is used without parameters because, unlike PQexec, it can ask for a binary
    // result (the last argument).
    Result r{PQexecParams(c, kFetchSql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1)};
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) die(PQerrorMessage(c));
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(PQntuples(r.get())));
    for (int i = 0, n = PQntuples(r.get()); i < n; ++i) {
        rows.emplace_back(PQgetvalue(r.get(), i, 0), static_cast<std::size_t>(PQgetlength(r.get(), i, 0)));
    }
    // Taken before the rows and the result are freed, so the figure covers the query and the
    // copies but not the clean-up.
    const auto took = Clock::now() - start;
    if (rows.size() != kFetchRows) die("floor fetch: wrong row count");
    return seconds(took);
}

// Each thread connects and prepares first and then times its own loop, so connection set-up is not
// in the figure.
double floor_callers(const std::string& dsn) {
    std::vector<std::thread> threads;
    // Sized up front: each thread writes only its own slot, which needs no lock, and the joins
    // make the writes visible to this thread.
    std::vector<double> took(kCallers);
    for (int t = 0; t < kCallers; ++t) {
        // The index is captured by value because the loop goes on changing it; the references stay
        // valid since all threads are joined before the function returns.
        threads.emplace_back([&, t] {
            Conn c{PQconnectdb(dsn.c_str())};
            if (PQstatus(c.get()) != CONNECTION_OK) die(PQerrorMessage(c.get()));
            Result prep{PQprepare(c.get(), "one", "SELECT 1", 0, nullptr)};
            if (PQresultStatus(prep.get()) != PGRES_COMMAND_OK) die(PQerrorMessage(c.get()));
            const auto start = Clock::now();
            for (int i = 0; i < kCallerQueries; ++i) {
                Result r{PQexecPrepared(c.get(), "one", 0, nullptr, nullptr, nullptr, 1)};
                if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) die(PQerrorMessage(c.get()));
            }
            took[static_cast<std::size_t>(t)] = seconds(Clock::now() - start);
        });
    }
    for (auto& t : threads) t.join();
    // The slowest thread decides, as the callers are done only when the last one is.
    return *std::max_element(took.begin(), took.end());
}

// --- the pool ----------------------------------------------------------------

asio::awaitable<void> pool_caller(pgcon::PgPool pool) {
    for (int i = 0; i < kCallerQueries; ++i) {
        pgcon::Request request{.sql = "SELECT 1"};
        auto rows = co_await pool.execute(std::move(request));
        // Two failures share this line: an error from the pool, whose text is shown, and a result
        // without exactly one row.
        if (!rows || rows->rows.size() != 1) die(rows ? "wrong rows" : rows.error().display());
    }
}

double pool_callers(const pgcon::PgPool& pool) {
    std::vector<std::future<void>> running;
    const auto start = Clock::now();
    for (int t = 0; t < kCallers; ++t) {
        // A strand of its own for each caller lets the callers run in parallel on different
        // workers. The pool is a by-value parameter, so it lives in the coroutine's frame.
        running.push_back(asio::co_spawn(runtime::global().make_strand(), pool_caller(pool), asio::use_future));
    }
    // Waiting in order is enough: the loop ends once the slowest caller has finished, whichever
    // that is.
    for (auto& f : running) f.get();
    return seconds(Clock::now() - start);
}

asio::awaitable<double> pool_round_trips(pgcon::PgPool pool) {
    const auto start = Clock::now();
    std::int64_t sum = 0;
    for (int i = 0; i < kRoundTrips; ++i) {
        std::vector<value::DecodedValue> params{value::I64{i}};
        pgcon::Request request{.sql = "SELECT $1::int8", .params = std::move(params)};
        auto rows = co_await pool.execute(std::move(request));
        if (!rows || rows->rows.size() != 1) die(rows ? "wrong rows" : rows.error().display());
        sum += rows->rows[0].get<value::I64>().value;
    }
    // The same sum check as the floor's follows, again outside the timed part.
    const auto took = Clock::now() - start;
    if (sum != std::int64_t{kRoundTrips} * (kRoundTrips - 1) / 2) die("pool round trips: wrong sum");
    co_return seconds(took);
}

asio::awaitable<double> pool_fetch(pgcon::PgPool pool) {
    const auto start = Clock::now();
    pgcon::Request request{.sql = kFetchSql};
    auto rows = co_await pool.execute(std::move(request));
    const auto took = Clock::now() - start;
    if (!rows) die(rows.error().display());
    if (rows->rows.size() != kFetchRows) die("pool fetch: wrong row count");
    co_return seconds(took);
}

// Both times come in seconds and `per` turns them into the unit shown: for round trips it is 1e6 /
// 5000 = 200, so 0.25 s prints as 50.0 us/query. The ratio does not depend on it.
void report(const char* what, double floor, double ours, double per, const char* unit) {
    std::printf("%-12s floor %8.1f %s   pool %8.1f %s   ratio %.2f\n", what, floor * per, unit, ours * per, unit,
                ours / floor);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dsn = argc > 1 ? argv[1] : "";
    if (dsn.empty()) {
        const char* env = std::getenv("ZORVA_TEST_DSN");
        if (env == nullptr) die("give a DSN or set ZORVA_TEST_DSN");
        dsn = env;
    }
    // Must stay ahead of the first run(), which is where this program first asks for
    // runtime::global().
    if (const char* threads = std::getenv("BENCH_WORKERS")) {
        runtime::Config config;
        config.worker_threads = static_cast<std::size_t>(std::atoi(threads));
        runtime::install_config(config);
    }
    Conn c{PQconnectdb(dsn.c_str())};
    if (PQstatus(c.get()) != CONNECTION_OK) die(PQerrorMessage(c.get()));
    auto pool = run(pgcon::PgPool::connect(dsn, kCallers));
    if (!pool) die(pool.error().display());

    // Warm both sides up (plans, caches, the pool's statement cache).
    floor_fetch(c.get());
    floor_round_trips(c.get());
    run(pool_fetch(*pool));
    run(pool_round_trips(*pool));
    // floor_callers has no warm-up here, since it opens and prepares new connections on every
    // call.
    pool_callers(*pool);

    // Start values in seconds, far above any real run, so the first repeat replaces them.
    double f_rt = 1e9, p_rt = 1e9, f_fetch = 1e9, p_fetch = 1e9, f_callers = 1e9, p_callers = 1e9;
    // Floor and pool take turns within a repeat, so a slow drift in the machine's load touches
    // both.
    for (int i = 0; i < kRepeats; ++i) {
        f_rt = std::min(f_rt, floor_round_trips(c.get()));
        p_rt = std::min(p_rt, run(pool_round_trips(*pool)));
        f_fetch = std::min(f_fetch, floor_fetch(c.get()));
        p_fetch = std::min(p_fetch, run(pool_fetch(*pool)));
        f_callers = std::min(f_callers, floor_callers(dsn));
        p_callers = std::min(p_callers, pool_callers(*pool));
    }
    std::printf("best of %d runs; ratio = pool / floor (1.00 is the floor)\n", kRepeats);
    report("round trip", f_rt, p_rt, 1e6 / kRoundTrips, "us/query");
    report("fetch 100k", f_fetch, p_fetch, 1e3, "ms      ");
    // Divided by the 8 * 4000 = 32,000 queries of all callers, so 2 s prints as 62.5 us/query.
    // That is time per query overall; one caller waits about eight times as long for each of its
    // own.
    report("8 callers", f_callers, p_callers, 1e6 / (kCallers * kCallerQueries), "us/query");
    std::printf("runtime worker threads: %zu\n", runtime::global().worker_threads());
    return 0;
}
