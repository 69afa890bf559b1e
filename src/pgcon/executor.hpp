#pragma once
// Where a request runs: the pool (a checkout for its length, one heal of the
// type registry and one retry), an open transaction (its connection, its
// registry snapshot, transaction-local globals, no heal) or a connection held
// by its owner (no heal).
#include <asio/awaitable.hpp>

#include <chrono>
#include <expected>

#include "pgcon/error.hpp"
#include "pgcon/request.hpp"

namespace zorva::pgcon {

// The two clock readings a caller times a statement by: `start` before the
// connection is obtained (inside a transaction: once its connection is
// held), `stop` once the reply is decoded and the connection given back,
// before anything is built from the reply.
struct Timing {
    std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::time_point stop{};
    double seconds() const noexcept { return std::chrono::duration<double>(stop - start).count(); }
};

class Executor {
public:
    virtual ~Executor() = default;
    virtual asio::awaitable<std::expected<Reply, Error>> execute(Request request, Timing* timing = nullptr) const = 0;
};

}  // namespace zorva::pgcon
