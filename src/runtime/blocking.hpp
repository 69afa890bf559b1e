#pragma once
// Runs a blocking function on the runtime's pool for blocking work and resumes
// the calling task on its own executor with the function's result (or its
// exception). The function itself cannot be interrupted: a task cancelled
// meanwhile resumes when the function returns, and the cancellation takes
// effect at the task's next suspension.
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "runtime/blocking_pool.hpp"

namespace zorva::runtime {

template <class F>
asio::awaitable<std::invoke_result_t<F&>> run_blocking(BlockingPool& pool, F fn) {
    using R = std::invoke_result_t<F&>;
    auto initiate = [&pool](auto handler, F f) {
        auto work = asio::make_work_guard(asio::get_associated_executor(handler));
        pool.submit([handler = std::move(handler), work = std::move(work), f = std::move(f)]() mutable {
            std::exception_ptr error;
            auto executor = work.get_executor();
            if constexpr (std::is_void_v<R>) {
                try {
                    f();
                } catch (...) {
                    error = std::current_exception();
                }
                asio::post(executor, [handler = std::move(handler), error]() mutable { std::move(handler)(error); });
            } else {
                std::optional<R> value;
                try {
                    value.emplace(f());
                } catch (...) {
                    error = std::current_exception();
                }
                asio::post(executor, [handler = std::move(handler), error, value = std::move(value)]() mutable {
                    std::move(handler)(error, std::move(value));
                });
            }
            work.reset();
        });
    };
    if constexpr (std::is_void_v<R>) {
        co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr)>(
            std::move(initiate), asio::use_awaitable, std::move(fn));
    } else {
        auto value = co_await asio::async_initiate<const asio::use_awaitable_t<>&,
                                                   void(std::exception_ptr, std::optional<R>)>(
            std::move(initiate), asio::use_awaitable, std::move(fn));
        co_return std::move(*value);
    }
}

}  // namespace zorva::runtime
