#include "pgcon/command_stop.hpp"

#include <libpq-fe.h>

#include "runtime/runtime.hpp"

namespace zorva::pgcon {

CommandStop::CommandStop(pg_conn* conn) noexcept : cancel_(conn != nullptr ? PQgetCancel(conn) : nullptr) {}

CommandStop::~CommandStop() {
    if (cancel_ != nullptr) PQfreeCancel(cancel_);
}

bool CommandStop::begin() noexcept {
    auto word = word_.load();
    for (;;) {
        if ((word & 1U) != 0) return false;
        if (word_.compare_exchange_weak(word, word + 2)) return true;
    }
}

void CommandStop::stop(std::uint64_t serial) {
    auto expected = serial << 1;
    if (!word_.compare_exchange_strong(expected, expected | 1U)) return;
    if (cancel_ == nullptr) return;
    // PQcancel opens a connection of its own and waits for the server.
    runtime::global().blocking().submit([self = shared_from_this()] {
        char buf[256];
        (void)PQcancel(self->cancel_, buf, sizeof buf);
    });
}

}  // namespace zorva::pgcon
