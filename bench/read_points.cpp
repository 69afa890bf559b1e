// Cache-miss bookkeeping: the time of one miss (ReadPoints::missed) while many earlier misses
// wait for a put that never comes, as when the database is down and every read after a miss
// fails. Usage: bench_read_points
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cache/read_points.hpp"

using zorva::cache::ReadPoints;
using Clock = ReadPoints::Clock;

namespace {

// Keys as the store's are: 64 hex digits.
std::string key_of(std::size_t i) { return fmt::format("{:064x}", i * 0x9e3779b97f4a7c15ULL); }

}  // namespace

int main() {
    constexpr std::size_t kTimed = 20000;
    for (const std::size_t outstanding : {std::size_t{10000}, std::size_t{200000}}) {
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < outstanding + kTimed; ++i) keys.push_back(key_of(i));
        ReadPoints points;
        const auto now = Clock::now();
        for (std::size_t i = 0; i < outstanding; ++i) points.missed(keys[i], 1, now);
        const auto t0 = Clock::now();
        for (std::size_t i = outstanding; i < outstanding + kTimed; ++i) points.missed(keys[i], 1, now);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kTimed;
        std::printf("miss with %zu misses outstanding: %.3f us (%zu kept)\n", outstanding, us, points.size());
    }
    return 0;
}
