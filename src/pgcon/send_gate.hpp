#pragma once
// The race between a caller who gives up on a call and the call's statement
// going out, decided once, whichever comes first:
//   - given up first: the statement is never sent (the call ends without
//     having written anything);
//   - sent first: giving up is refused, since the statement may already
//     have done its work; the server is asked to stop it, and the call's
//     own outcome (its result, or the server's cancellation error) is what
//     the caller gets.
#include <cstdint>
#include <memory>
#include <mutex>

#include "pgcon/command_stop.hpp"

namespace zorva::pgcon {

class Connection;

class SendGate {
public:
    // Right before the call's statement goes out on `client`, on the
    // connection's thread: false when the caller gave up first.
    bool pass(Connection& client);
    // The caller gives up: true when nothing went out and nothing will;
    // false when a statement is out (it is then asked to stop).
    bool withdraw();
    // Whether the caller gave up after the statement went out, so that the
    // server was asked to stop it: a statement the server then reports
    // cancelled did nothing, and the call counts as given up after all.
    bool stop_asked();

private:
    enum class State { Open, Passed, Withdrawn };
    std::mutex mutex_;
    State state_ = State::Open;
    std::shared_ptr<CommandStop> stop_;  // the connection of the last statement sent
    std::uint64_t serial_ = 0;            // and that statement's command
    bool stop_asked_ = false;
};

using SendGatePtr = std::shared_ptr<SendGate>;

}  // namespace zorva::pgcon
