/*
 * Settles under one mutex whether a command goes out or the caller's withdrawal stands, whichever
 * takes the lock first. The connection reports through pass and ended, the caller through
 * withdraw. A withdrawal that comes too late sets stop_asked_, which makes later passes fail.
 */
#include "pgcon/send_gate.hpp"

namespace zorva::pgcon {

bool SendGate::pass(std::shared_ptr<CommandStop> stop, std::uint64_t serial) {
    std::lock_guard lock(mutex_);
    if (state_ == State::Withdrawn || stop_asked_) {
        fate_ = Fate::NotSent;
        return false;
    }
    state_ = State::Passed;
    fate_ = Fate::Sent;
    stop_ = std::move(stop);
    serial_ = serial;
    return true;
}

void SendGate::ended(Fate fate) {
    std::lock_guard lock(mutex_);
    fate_ = fate;
}

bool SendGate::withdraw() {
    std::shared_ptr<CommandStop> stop;
    std::uint64_t serial = 0;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Passed) {
            state_ = State::Withdrawn;
            return true;
        }
        stop = stop_;
        serial = serial_;
        stop_asked_ = true;
    }
    // Runs on copies with the mutex released, so pass and ended need not wait however long the
    // stop takes.
    if (stop) (void)stop->stop(serial);
    return false;
}

bool SendGate::stop_asked() {
    std::lock_guard lock(mutex_);
    return stop_asked_;
}

SendGate::Fate SendGate::fate() {
    std::lock_guard lock(mutex_);
    return fate_;
}

void SendGate::left_transaction_open(bool open) {
    std::lock_guard lock(mutex_);
    transaction_open_ = open;
}

bool SendGate::transaction_open() {
    std::lock_guard lock(mutex_);
    return transaction_open_;
}

}  // namespace zorva::pgcon
