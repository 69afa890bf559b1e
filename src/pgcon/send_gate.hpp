#pragma once
// The race between a caller who gives up on a call and the call's statement
// going out, decided once, whichever comes first:
//   - given up first: the statement is never sent (the call ends without
//     having written anything);
//   - sent first: giving up is refused, since the statement may already
//     have done its work; the server is asked to stop it, and what became
//     of it (fate) is what the caller learns once the call has ended.
// The gate is passed by the connection itself as it begins one of the
// call's commands (Connection::begin), so a stop is only ever asked of a
// command of this call, while it runs.
#include <cstdint>
#include <memory>
#include <mutex>

#include "pgcon/command_stop.hpp"

namespace zorva::pgcon {

class SendGate {
public:
    // What became of the last of the call's commands that the gate met.
    enum class Fate {
        NotSent,    // never sent (the caller gave up first, or it was refused before it went out)
        Sent,       // out, no outcome yet
        Completed,  // the server finished it
        Refused,    // the server answered it with an error: it did nothing
        Cut,        // the connection failed before its outcome came
    };

    // On the connection's thread, as command `serial` of `stop` (none for a
    // connection whose commands are never stopped) begins: false when the
    // caller gave up first, or gave up once an earlier command of the call
    // was out; the command is not sent then.
    bool pass(std::shared_ptr<CommandStop> stop, std::uint64_t serial);
    // On the connection's thread: how the command ended, or that it was not
    // sent after all.
    void ended(Fate fate);
    // The caller gives up: true when nothing went out and nothing will;
    // false when a command is out (the server is asked to stop it).
    bool withdraw();
    // Whether the caller gave up after a command went out: the call then
    // ends cancelled, saying what became of its statement.
    bool stop_asked();
    Fate fate();
    // For a call inside a transaction block, told by whoever ran its
    // commands before the call's outcome is delivered: whether the block
    // takes further statements once they ended (no stop reached one of them,
    // and the block has neither failed nor lost its connection). Until told,
    // it does not.
    void left_transaction_open(bool open);
    bool transaction_open();

private:
    enum class State { Open, Passed, Withdrawn };
    std::mutex mutex_;
    State state_ = State::Open;
    Fate fate_ = Fate::NotSent;
    std::shared_ptr<CommandStop> stop_;  // the connection of the last command sent
    std::uint64_t serial_ = 0;           // and that command's number
    bool stop_asked_ = false;
    bool transaction_open_ = false;
};

using SendGatePtr = std::shared_ptr<SendGate>;

}  // namespace zorva::pgcon
