#pragma once
// The median time of one call, for the C++ benchmarks.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace zorva::bench {

// The median time of one call, in microseconds, over batches of about 200
// microseconds timed one by one for `seconds`.
template <class F>
double median_us(F&& call, double seconds) {
    using Clock = std::chrono::steady_clock;
    std::size_t batch = 1;
    for (;;) {
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < batch; ++i) call();
        if (std::chrono::duration<double>(Clock::now() - t0).count() > 200e-6 || batch > (1u << 20)) break;
        batch *= 2;
    }
    std::vector<double> samples;
    const auto start = Clock::now();
    do {
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < batch; ++i) call();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / batch);
    } while (std::chrono::duration<double>(Clock::now() - start).count() < seconds);
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

}  // namespace zorva::bench
