#include "pgcon/command_stop.hpp"

#include <libpq-fe.h>

#include "runtime/runtime.hpp"

namespace zorva::pgcon {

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

void CommandStop::stop(std::uint64_t serial) {
    auto expected = (serial << kShift) | kRunning;
    if (serial == 0 || !word_.compare_exchange_strong(expected, expected | kStopped)) return;
    if (cancel_ == nullptr) return;
    // PQcancel opens a connection of its own and waits for the server.
    runtime::global().blocking().submit([self = shared_from_this()] {
        char buf[256];
        (void)PQcancel(self->cancel_, buf, sizeof buf);
    });
}

}  // namespace zorva::pgcon
