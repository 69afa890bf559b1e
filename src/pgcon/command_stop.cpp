#include "pgcon/command_stop.hpp"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>

#include "runtime/runtime.hpp"
#include "runtime/timer.hpp"

namespace zorva::pgcon {
namespace {

// How long a connection waits for the server to take a cancel request before
// it is given up: a server that takes none this long has other troubles.
constexpr std::chrono::seconds kSettleWait{10};

}  // namespace

CommandStop::CommandStop(pg_conn* conn) noexcept : cancel_(conn != nullptr ? PQgetCancel(conn) : nullptr) {}

CommandStop::~CommandStop() {
    if (cancel_ != nullptr) PQfreeCancel(cancel_);
}

std::uint64_t CommandStop::begin() noexcept {
    auto word = word_.load();
    for (;;) {
        if ((word & kStopped) != 0) return 0;
        const std::uint64_t serial = (word >> kShift) + 1;
        if (word_.compare_exchange_weak(word, (serial << kShift) | kRunning)) return serial;
    }
}

void CommandStop::end() noexcept { word_.fetch_and(~kRunning); }

bool CommandStop::stop(std::uint64_t serial) {
    auto expected = (serial << kShift) | kRunning;
    // With no key, no request goes out: none can land later either.
    const std::uint64_t request = cancel_ != nullptr ? kRequestOut : 0;
    if (serial == 0 || !word_.compare_exchange_strong(expected, expected | kStopped | request)) return false;
    if (cancel_ == nullptr) return true;
    // PQcancel opens a connection of its own and waits until the server has
    // taken the request and closed it; it says false when it could not send
    // the request whole.
    runtime::global().blocking().submit([self = shared_from_this()] {
        char buf[256];
        const bool sent = PQcancel(self->cancel_, buf, sizeof buf) != 0;
        if (sent) {
            self->word_.fetch_and(~kRequestOut);
        } else {
            self->word_.fetch_or(kRequestFailed);
        }
    });
    return true;
}

asio::awaitable<bool> CommandStop::settle() {
    auto wait = std::chrono::microseconds(200);
    const auto deadline = std::chrono::steady_clock::now() + kSettleWait;
    for (;;) {
        auto word = word_.load();
        if ((word & kStopped) == 0) co_return true;
        if ((word & (kRunning | kRequestFailed)) != 0) co_return false;
        if ((word & kRequestOut) == 0) {
            word_.fetch_and(~kStopped);
            co_return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) co_return false;
        // The request takes a round trip to the server or two.
        co_await runtime::sleep_for(wait);
        wait = std::min<std::chrono::microseconds>(wait * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace zorva::pgcon
