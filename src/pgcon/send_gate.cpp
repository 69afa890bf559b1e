#include "pgcon/send_gate.hpp"

#include "pgcon/connection.hpp"

namespace zorva::pgcon {

bool SendGate::pass(Connection& client) {
    auto stop = client.command_stop();
    std::lock_guard lock(mutex_);
    if (state_ == State::Withdrawn) return false;
    state_ = State::Passed;
    stop_ = std::move(stop);
    serial_ = stop_ ? stop_->next() : 0;
    return true;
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
    if (stop) stop->stop(serial);
    return false;
}

bool SendGate::stop_asked() {
    std::lock_guard lock(mutex_);
    return stop_asked_;
}

}  // namespace zorva::pgcon
