/*
 * Exercises the worker runtime with its timers, blocking pool, time-outs and shutdown, mostly by
 * spawning coroutines on strands and waiting for their futures on the test thread. Thread names
 * tell where code ran, a counting destructor tells that a coroutine frame was unwound, and latches
 * hold workers inside tasks at a known point. Upper time limits are set far above the delays under
 * test, so a slow machine does not fail them. The process-wide runtime is checked apart from the
 * rest, in a child process.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>

#include <atomic>
#include <latch>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "runtime/blocking.hpp"
#include "runtime/runtime.hpp"
#include "runtime/timeout.hpp"
#include "runtime/timer.hpp"
#include "runtime/task_runner.hpp"

namespace {

using namespace std::chrono_literals;
using zorva::runtime::Config;
using zorva::runtime::Runtime;
using zorva::testing::run;

// The buffer exceeds the 16 bytes that Linux needs for a thread name with its terminator; with a
// shorter one the call could fail.
std::string thread_name() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// Sets a flag when destroyed: proves a task frame was unwound.
struct Cleanup {
    // Borrowed, so the counter must outlive every frame that holds a Cleanup. It is atomic because
    // frames are unwound on worker threads while the test thread reads it.
    std::atomic<int>* count;
    ~Cleanup() { count->fetch_add(1); }
};

TEST(Runtime, DefaultsToOneWorkerPerHardwareThread) {
    Runtime rt;
    // hardware_concurrency() may return 0 when the number is unknown, and there must still be one
    // worker.
    EXPECT_EQ(rt.worker_threads(), std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(rt.blocking().max_threads(), zorva::runtime::default_max_blocking_threads);
    EXPECT_EQ(rt.blocking().thread_count(), 0u);  // the blocking pool starts empty
}

TEST(Runtime, RunsTasksOnAllWorkerThreadsAtOnce) {
    constexpr std::size_t workers = 4;
    Runtime rt(zorva::testing::with_workers(workers));
    // Each task blocks its thread until all have arrived: only possible when
    // every worker runs one of them at the same time.
    std::latch all_in(workers);
    std::mutex m;
    std::set<std::thread::id> ids;
    std::vector<std::future<std::string>> done;
    for (std::size_t i = 0; i < workers; ++i) {
        done.push_back(asio::co_spawn(
            rt.make_strand(),
            [&]() -> asio::awaitable<std::string> {
                {
                    // The inner block releases this lock before the latch is reached. A task that
                    // kept it while waiting there would stop the others from arriving, and none
                    // would go on.
                    std::lock_guard lock(m);
                    ids.insert(std::this_thread::get_id());
                }
                all_in.arrive_and_wait();
                co_return thread_name();
            },
            asio::use_future));
    }
    for (auto& f : done) EXPECT_EQ(zorva::testing::wait_for(f), zorva::runtime::default_worker_name);
    // Four different ids show that no worker ran two of the tasks.
    EXPECT_EQ(ids.size(), workers);
}

TEST(Runtime, TimerWaitsAtLeastItsDuration) {
    Runtime rt(zorva::testing::with_workers(2));
    // The clock starts before the task is spawned, so the span covers the whole sleep. Only the
    // lower bound is checked, since scheduling may add any amount.
    const auto start = std::chrono::steady_clock::now();
    run(rt, zorva::runtime::sleep_for(50ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(Runtime, CancellingATaskEndsItsWaitAndUnwindsIt) {
    Runtime rt(zorva::testing::with_workers(2));
    std::atomic<int> cleanups{0};
    std::atomic<bool> reached_end{false};
    asio::cancellation_signal signal;
    auto strand = rt.make_strand();
    auto f = asio::co_spawn(
        strand,
        [&]() -> asio::awaitable<void> {
            Cleanup guard{&cleanups};
            co_await zorva::runtime::sleep_for(60s);
            reached_end = true;
        },
        asio::bind_cancellation_slot(signal.slot(), asio::use_future));
    // Gives the task time to reach its sleep, so that the signal meets a pending timer.
    std::this_thread::sleep_for(20ms);
    asio::post(strand, [&] { signal.emit(asio::cancellation_type::terminal); });
    // The limit is far below the 60 s sleep, so only cancellation can end the task in time. If it
    // did not, wait_for would throw a plain runtime_error, which is not a system_error, and the
    // check would fail.
    EXPECT_THROW(zorva::testing::wait_for(f, std::chrono::seconds(5)), std::system_error);
    EXPECT_EQ(cleanups.load(), 1);
    EXPECT_FALSE(reached_end.load());
}

TEST(Runtime, BlockingWorkRunsOffTheWorkersAndReturnsItsResult) {
    Runtime rt(zorva::testing::with_workers(2));
    // The coroutine reads its captures from the lambda object, so the lambda is a named local that
    // outlives the run.
    auto task = [&]() -> asio::awaitable<std::string> {
        // The name is taken on a pool thread, and the one after the slash on the thread where the
        // coroutine resumes, so the joined string checks both moves.
        auto name = co_await zorva::runtime::run_blocking(rt.blocking(), [] { return thread_name(); });
        co_return name + "/" + thread_name();  // resumed on a worker again
    };
    EXPECT_EQ(run(rt, task()), std::string(zorva::runtime::default_blocking_name) + "/" + zorva::runtime::default_worker_name);

    auto failing = [&]() -> asio::awaitable<void> {
        // The exception is thrown on a pool thread, comes out of co_await in the coroutine and
        // reaches the test thread through the future.
        co_await zorva::runtime::run_blocking(rt.blocking(), [] { throw std::runtime_error("disk on fire"); });
    };
    try {
        run(rt, failing());
        FAIL() << "expected the blocking function's exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk on fire");
    }
}

TEST(BlockingPool, GrowsToItsLimitQueuesBeyondItAndShrinksWhenIdle) {
    // At most two threads, each of which ends after 50 ms without work.
    zorva::runtime::BlockingPool pool(2, 50ms, "test-blocking");
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> started{0}, finished{0};
    for (int i = 0; i < 3; ++i) {
        // Each job keeps its thread until open is set, so two jobs fill the pool and the third has
        // to queue.
        pool.submit([&] {
            started.fetch_add(1);
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return open; });
            finished.fetch_add(1);
        });
    }
    // One deadline serves all the polling loops in this test, which share its five seconds.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (started.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    // Leaves a third job time to start if the limit did not hold; checking at once could miss it.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(started.load(), 2);  // the third waits for a free thread
    EXPECT_EQ(pool.thread_count(), 2u);
    {
        // open changes under the mutex, so a job that has just found it false cannot miss the
        // notification before it starts to wait. The third job, which starts later, finds it true
        // and goes straight through.
        std::lock_guard lock(m);
        open = true;
    }
    cv.notify_all();
    while (finished.load() < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(finished.load(), 3);
    while (pool.thread_count() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(pool.thread_count(), 0u);
    // It grows again after shrinking.
    std::atomic<bool> ran{false};
    pool.submit([&] { ran = true; });
    while (!ran.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(ran.load());
}

// The count goes up however the frame ends, by a result, an error or a cancellation, so it tells
// that the operation is gone and not that it succeeded.
asio::awaitable<int> value_after(std::chrono::milliseconds delay, int value, std::atomic<int>* cleanups) {
    Cleanup guard{cleanups};
    co_await zorva::runtime::sleep_for(delay);
    co_return value;
}

// Throws a logic_error, which cannot be confused with the system_error that a cancelled wait
// gives.
asio::awaitable<int> fail_after(std::chrono::milliseconds delay) {
    co_await zorva::runtime::sleep_for(delay);
    throw std::logic_error("broken");
}

TEST(Timeout, ReturnsTheResultFailsFastOrTimesOut) {
    Runtime rt(zorva::testing::with_workers(2));
    std::atomic<int> cleanups{0};
    EXPECT_EQ(run(rt, zorva::runtime::with_timeout(value_after(5ms, 7, &cleanups), 5s)), 7);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(run(rt, zorva::runtime::with_timeout(value_after(60s, 1, &cleanups), 30ms)),
                 zorva::runtime::TimeoutError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // One from the call that returned 7 and one from the call that timed out.
    EXPECT_EQ(cleanups.load(), 2);  // the timed-out operation was unwound before the throw

    // An error of the operation is not held back until the limit.
    const auto fail_start = std::chrono::steady_clock::now();
    // The error comes after about 5 ms; waiting out the limit would take 10 s and break the bound
    // checked next.
    EXPECT_THROW(run(rt, zorva::runtime::with_timeout(fail_after(5ms), 10s)), std::logic_error);
    EXPECT_LT(std::chrono::steady_clock::now() - fail_start, 5s);

    // The same limit applied to an operation with no result to hand back.
    auto void_op = []() -> asio::awaitable<void> { co_await zorva::runtime::sleep_for(60s); };
    EXPECT_THROW(run(rt, zorva::runtime::with_timeout(void_op(), 10ms)), zorva::runtime::TimeoutError);
}

TEST(Timeout, CancellingTheCallerIsNotATimeout) {
    Runtime rt(zorva::testing::with_workers(2));
    std::atomic<int> cleanups{0};
    asio::cancellation_signal signal;
    auto strand = rt.make_strand();
    // The operation and the limit are both 60 s, so within the five seconds allowed below only the
    // signal can end the call.
    auto f = asio::co_spawn(strand, zorva::runtime::with_timeout(value_after(60s, 1, &cleanups), 60s),
                            asio::bind_cancellation_slot(signal.slot(), asio::use_future));
    std::this_thread::sleep_for(20ms);
    asio::post(strand, [&] { signal.emit(asio::cancellation_type::terminal); });
    // TimeoutError is caught first, so that it is told apart from cancellation even if it shares a
    // base class with system_error.
    try {
        zorva::testing::wait_for(f, std::chrono::seconds(5));
        FAIL() << "expected cancellation";
    } catch (const zorva::runtime::TimeoutError&) {
        FAIL() << "cancellation reported as a time-out";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), asio::error::operation_aborted);
    }
    EXPECT_EQ(cleanups.load(), 1);
}

// Counts the threads that finished their thread-exit cleanup, which dawdles so
// that a thread still ending is seen as such.
std::atomic<int> g_threads_ended{0};
struct SlowThreadExit {
    bool used = false;
    ~SlowThreadExit() {
        // The delay widens the gap between a worker leaving its loop and its thread really ending,
        // so a join that returned too early would see a count that is too low.
        std::this_thread::sleep_for(50ms);
        g_threads_ended.fetch_add(1);
    }
};
thread_local SlowThreadExit t_slow_exit;

TEST(Runtime, JoiningStoppedWorkersWaitsForTheirThreadExitCleanup) {
    constexpr int workers = 2;
    Runtime rt(zorva::testing::with_workers(workers));
    // The counter is shared by the whole process, so the test compares with its value at the
    // start.
    const int before = g_threads_ended.load();
    std::latch all_in(workers);  // one task on each worker
    for (int i = 0; i < workers; ++i) {
        asio::post(rt.executor(), [&] {
            // Touching the thread_local makes sure that it exists on this worker, so its slow
            // destructor runs when the thread exits.
            t_slow_exit.used = true;
            // Each task blocks here until the other arrives, so one worker cannot take both and
            // leave the other without the object.
            all_in.arrive_and_wait();
        });
    }
    all_in.wait();
    ASSERT_TRUE(rt.stop(5s));
    // A successful stop does not show that the threads have ended; the count checked next relies
    // on this join waiting for their destructors.
    rt.join_stopped_workers();
    EXPECT_EQ(g_threads_ended.load() - before, workers);
}

TEST(Runtime, JoiningNeverWaitsOnAWorkerInsideATask) {
    Runtime rt(zorva::testing::with_workers(1));
    std::atomic<bool> release{false};
    std::latch inside(1);
    // The only worker stays in this task until release is set, so it cannot stop within the 10 ms
    // given below.
    asio::post(rt.executor(), [&] {
        inside.count_down();
        while (!release.load()) std::this_thread::sleep_for(1ms);
    });
    inside.wait();
    EXPECT_FALSE(rt.stop(10ms));
    rt.join_stopped_workers();  // returns at once; a wait here would never end
    // Ends the loop in the task, which would otherwise keep the worker busy for good.
    release = true;
}

// The process-wide runtime is checked in a child process of its own, since
// any earlier test in this binary may have built it.
TEST(GlobalRuntime, IsBuiltOnFirstUseFromTheInstalledConfig) {
    // This style starts the test binary anew for the child instead of only forking, so the child
    // does not inherit a process whose other threads are gone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Assertion failures in the child would not reach the parent, so each step is folded into ok
    // and reported by the exit code. Installing a config builds nothing; the first global() does,
    // with 3 workers, and the later config asking for 5 must be turned down.
    EXPECT_EXIT(
        {
            namespace rt = zorva::runtime;
            bool ok = !rt::global_built();
            ok = ok && rt::install_config(zorva::testing::with_workers(3));
            ok = ok && !rt::global_built();
            auto& g = rt::global();
            ok = ok && rt::global_built() && g.worker_threads() == 3 && &g == &rt::global();
            ok = ok && !rt::install_config(zorva::testing::with_workers(5));  // too late: no effect
            std::atomic<bool> ran{false};
            asio::post(g.executor(), [&] { ran = true; });
            for (int i = 0; i < 2000 && !ran; ++i) std::this_thread::sleep_for(1ms);
            ok = ok && ran;
            rt::shutdown_global(1000ms);
            ok = ok && g.stopped();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
