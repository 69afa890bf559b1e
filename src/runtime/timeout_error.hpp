#pragma once
#include <stdexcept>

namespace zorva::runtime {

// What with_timeout throws when its limit passes before the operation ends.
class TimeoutError : public std::runtime_error {
public:
    TimeoutError() : std::runtime_error("operation timed out") {}
};

}  // namespace zorva::runtime
