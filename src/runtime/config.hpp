#pragma once
// How the process-wide asynchronous runtime is built. Every field left unset
// takes the runtime's default, which is what the Python module installs.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace zorva::runtime {

inline constexpr std::size_t default_max_blocking_threads = 512;
inline constexpr std::chrono::milliseconds default_blocking_keep_alive{10'000};
inline constexpr const char* default_worker_name = "zorva-worker";
inline constexpr const char* default_blocking_name = "zorva-blocking";

struct Config {
    // Worker threads, each driving a scheduler of its own (I/O, timers, tasks).
    // Unset: one per hardware thread.
    std::optional<std::size_t> worker_threads;
    // Upper bound on threads of the pool for blocking work; the pool starts
    // empty and grows on demand up to this many.
    std::optional<std::size_t> max_blocking_threads;
    // How long an idle blocking thread waits for more work before it exits.
    std::optional<std::chrono::milliseconds> blocking_keep_alive;
    // Names of the scheduler's and the blocking pool's threads (at most 15
    // bytes are kept by the OS).
    std::optional<std::string> worker_name;
    std::optional<std::string> blocking_name;
};

// The hardware thread count, at least 1.
std::size_t default_worker_threads() noexcept;

}  // namespace zorva::runtime
