/*
 * Checks mutual exclusion, queue order, cancellation and tickets of AsyncMutex with coroutines on
 * separate strands of a Runtime with several workers. The test thread waits on their futures and
 * watches waiters(). Where order matters, it first holds the lock or the first ticket, starts one
 * task at a time and polls until that task is counted as waiting, and only then starts the next or
 * lets go. The lambdas capture the test's locals by reference, so the futures are collected before
 * the outcome is checked.
 */
#include <gtest/gtest.h>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/post.hpp>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/async_mutex.hpp"
#include "runtime/runtime.hpp"
#include "runtime/task_runner.hpp"
#include "runtime/timer.hpp"

namespace {

using namespace std::chrono_literals;
using zorva::runtime::AsyncMutex;
using zorva::runtime::Config;
using zorva::runtime::Runtime;

// Polls each millisecond for about five seconds and returns as soon as the condition holds; false
// means that time ran out. A spawned task joins the queue on a worker at a moment the test thread
// cannot know, so a single check would be a race.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(AsyncMutex, OneHolderAtATimeAcrossSuspensions) {
    Runtime rt(zorva::testing::with_workers(4));
    AsyncMutex mutex;
    std::atomic<int> inside{0}, most{0}, done{0};
    std::vector<std::future<void>> tasks;
    for (int i = 0; i < 40; ++i) {
        tasks.push_back(asio::co_spawn(
            rt.make_strand(),
            [&]() -> asio::awaitable<void> {
                auto guard = co_await mutex.lock();
                const int now = inside.fetch_add(1) + 1;
                int seen = most.load();
                // Raises most to now unless a larger value is already there. A failed
                // compare_exchange_weak loads the current value into seen, so the empty body is
                // enough.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                // The suspension frees the worker for other tasks while the guard is held. If a
                // second one got in, inside would reach 2 and most would record it.
                co_await zorva::runtime::sleep_for(1ms);  // held across a suspension
                // The count goes down before the guard is released at the end of the coroutine;
                // otherwise the next holder could enter and count 2.
                inside.fetch_sub(1);
                done.fetch_add(1);
            },
            asio::use_future));
    }
    for (auto& t : tasks) zorva::testing::wait_for(t);
    EXPECT_EQ(done.load(), 40);
    EXPECT_EQ(most.load(), 1);
    EXPECT_FALSE(mutex.is_locked());
}

TEST(AsyncMutex, ServesWaitersInArrivalOrder) {
    Runtime rt(zorva::testing::with_workers(4));
    AsyncMutex mutex;
    // The test thread holds the lock, so every task below has to queue.
    auto first = mutex.try_lock();
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(mutex.try_lock().has_value());

    std::mutex m;
    std::vector<int> order;
    std::vector<std::future<void>> tasks;
    for (int i = 0; i < 5; ++i) {
        tasks.push_back(asio::co_spawn(
            rt.make_strand(),
            [&, i]() -> asio::awaitable<void> {
                auto guard = co_await mutex.lock();
                // The vector has a mutex of its own, so that writing to it does not depend on the
                // mutex under test.
                std::lock_guard lock(m);
                order.push_back(i);
            },
            asio::use_future));
        // Task i must be in the queue before task i + 1 is spawned, as tasks on different strands
        // could otherwise arrive in any order.
        ASSERT_TRUE(eventually([&] { return mutex.waiters() == static_cast<std::size_t>(i + 1); }));
    }
    first->unlock();
    for (auto& t : tasks) zorva::testing::wait_for(t);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(mutex.try_lock().has_value());
}

TEST(AsyncMutex, ACancelledWaiterLeavesTheQueue) {
    Runtime rt(zorva::testing::with_workers(2));
    AsyncMutex mutex;
    auto held = mutex.try_lock();
    ASSERT_TRUE(held.has_value());

    asio::cancellation_signal signal;
    auto strand = rt.make_strand();
    std::atomic<bool> cancelled_got_lock{false};
    auto cancelled = asio::co_spawn(
        strand,
        [&]() -> asio::awaitable<void> {
            auto guard = co_await mutex.lock();
            cancelled_got_lock = true;
        },
        asio::bind_cancellation_slot(signal.slot(), asio::use_future));
    ASSERT_TRUE(eventually([&] { return mutex.waiters() == 1; }));
    // This task queues behind the one to be cancelled, which shows that removing the head keeps
    // those behind it. Its guard is a temporary, so the lock is free again once the task has
    // finished.
    auto patient = asio::co_spawn(
        rt.make_strand(), [&]() -> asio::awaitable<bool> { co_return (co_await mutex.lock()).owns_lock(); },
        asio::use_future);
    ASSERT_TRUE(eventually([&] { return mutex.waiters() == 2; }));

    // A cancellation signal is not thread-safe, so it is emitted on the strand that runs the task.
    asio::post(strand, [&] { signal.emit(asio::cancellation_type::terminal); });
    try {
        zorva::testing::wait_for(cancelled);
        FAIL() << "a cancelled waiter must not get the lock";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), asio::error::operation_aborted);
    }
    EXPECT_FALSE(cancelled_got_lock.load());
    // The count drops from 2 to 1: only the patient task still waits.
    EXPECT_EQ(mutex.waiters(), 1u);

    held->unlock();
    EXPECT_TRUE(zorva::testing::wait_for(patient));
    EXPECT_FALSE(mutex.is_locked());
}

TEST(AsyncMutex, TicketsAreServedInTheOrderTakenWhateverOrderTheirTasksCome) {
    Runtime rt(zorva::testing::with_workers(4));
    AsyncMutex mutex;
    // Held in an optional so that reset() can give up the place before the test ends.
    std::optional<AsyncMutex::Ticket> first(mutex.ticket());
    std::vector<AsyncMutex::Ticket> places;
    places.reserve(5);
    for (int i = 1; i <= 5; ++i) places.push_back(mutex.ticket());
    // A place taken and dropped is passed over, not waited for.
    { auto dropped = mutex.ticket(); }
    auto last = mutex.ticket();
    // Nobody holds the lock yet, but the tickets already taken come before any newcomer.
    EXPECT_FALSE(mutex.try_lock().has_value());  // places are held

    std::mutex m;
    std::vector<int> order;
    std::vector<std::future<void>> tasks;
    auto run = [&](int i, AsyncMutex::Ticket place) {
        tasks.push_back(asio::co_spawn(
            rt.make_strand(),
            [&, i, place = std::move(place)]() mutable -> asio::awaitable<void> {
                auto guard = co_await mutex.lock(std::move(place));
                std::lock_guard lock(m);
                order.push_back(i);
            },
            asio::use_future));
    };
    // The tasks come last first: each waits for the places before its own.
    run(6, std::move(last));
    // Task 6 already waits, so after starting task i the queue holds 7 - i: two for i = 5, and six
    // for i = 1.
    for (int i = 5; i >= 1; --i) {
        run(i, std::move(places[static_cast<std::size_t>(i - 1)]));
        ASSERT_TRUE(eventually([&] { return mutex.waiters() == static_cast<std::size_t>(7 - i); }));
    }
    // All six wait although the lock is free, because the first ticket still stands ahead of them.
    EXPECT_TRUE(order.empty());
    // The first place is given up without a task: the others go on in order.
    first.reset();
    for (auto& t : tasks) zorva::testing::wait_for(t);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(mutex.try_lock().has_value());
}

}  // namespace
