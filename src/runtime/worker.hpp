#pragma once
// Which worker an executor's handlers run on. Each worker drives a context of
// its own (see Runtime), so the context's address names the worker; two names
// are only ever compared.
#include <asio/execution/context.hpp>
#include <asio/query.hpp>

namespace zorva::runtime {

using Worker = const void*;

template <class Executor>
Worker worker_of(const Executor& executor) noexcept {
    return &asio::query(executor, asio::execution::context);
}

}  // namespace zorva::runtime
