#pragma once
// Runs coroutines to completion from a test thread.
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include <chrono>
#include <future>
#include <stdexcept>

#include "runtime/runtime.hpp"

namespace zorva::testing {

inline runtime::Config with_workers(std::size_t n) {
    runtime::Config config;
    config.worker_threads = n;
    return config;
}

template <class T>
T wait_for(std::future<T>& f, std::chrono::seconds limit = std::chrono::seconds(20)) {
    if (f.wait_for(limit) != std::future_status::ready) throw std::runtime_error("task did not finish in time");
    return f.get();
}

// Runs `task` on a fresh strand of `rt` and waits for its result.
template <class T>
T run(runtime::Runtime& rt, asio::awaitable<T> task) {
    auto f = asio::co_spawn(rt.make_strand(), std::move(task), asio::use_future);
    return wait_for(f);
}

}  // namespace zorva::testing
