/*
 * Gives named counters and a duration histogram to record into, plus helpers that turn one compile
 * or execute outcome into the matching increments. Each accessor holds a function-local static
 * reference, so its first call builds and registers the family and later calls return the same
 * object. Label values are passed by position, so their order must match the label names given
 * where the family is built.
 */
#include "workers/metrics.hpp"

#include <array>

namespace zorva::workers {

namespace {

// Must stay ascending, because observing a value binary-searches these bounds.
constexpr std::array<double, 13> duration_bounds = {0.0005, 0.001, 0.005, 0.01, 0.025, 0.05, 0.1,
                                                    0.25,   0.5,   1.0,   2.5,  5.0,   10.0};

// Builds a family once (concurrent first users wait for the one builder) and
// registers it; never destroyed, like the registry.
template <class F, class... Args>
F& registered(Args&&... args) {
    auto* family = new F(std::forward<Args>(args)...);
    // The registry keeps only this address, so the family has to be fully built before it is
    // added.
    default_registry().add(*family);
    return *family;
}

}  // namespace

std::span<const double> query_duration_buckets() noexcept { return duration_bounds; }

CounterFamily& queries_total() {
    static CounterFamily& f = registered<CounterFamily>(
        "zorva_queries_total",
        "Vexl queries, by pipeline stage (compile/execute) and outcome \u2014 a compile failure (bad Vexl, unknown "
        "type/field) never reaches the execute stage",
        std::vector<std::string>{"stage", "outcome"});
    return f;
}

CounterFamily& query_errors_total() {
    static CounterFamily& f = registered<CounterFamily>("zorva_query_errors_total",
                                                        "Failed queries, by query shape and coarse error class",
                                                        std::vector<std::string>{"shape", "error_class"});
    return f;
}

HistogramFamily& query_duration_seconds() {
    static HistogramFamily& f = registered<HistogramFamily>(
        "zorva_query_duration_seconds", "Vexl compile + execute time, by query shape and outcome",
        std::vector<std::string>{"shape", "outcome"}, std::vector<double>(duration_bounds.begin(), duration_bounds.end()));
    return f;
}

CounterFamily& cache_requests_total() {
    static CounterFamily& f = registered<CounterFamily>(
        "zorva_cache_requests_total", "Read-through cache lookups, by outcome", std::vector<std::string>{"outcome"});
    return f;
}

CounterFamily& cache_invalidations_total() {
    static CounterFamily& f = registered<CounterFamily>(
        "zorva_cache_invalidations_total", "Cache entries evicted by tag, by outcome", std::vector<std::string>{"outcome"});
    return f;
}

void record_compile_result(bool success) {
    queries_total().with({stage_compile, success ? outcome_success : outcome_error}).inc();
}

double to_seconds(std::chrono::nanoseconds elapsed) noexcept {
    // Splitting keeps the fractional part below one second, so it converts to double exactly
    // before the division: 2,500,000,000 ns gives 2 + 0.5 = 2.5.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const auto rest = elapsed - whole;
    return static_cast<double>(whole.count()) + static_cast<double>(rest.count()) / 1e9;
}

void record_query_execution(std::string_view shape, std::optional<std::string_view> error_class,
                            std::chrono::nanoseconds elapsed) {
    const std::string_view outcome = error_class ? outcome_error : outcome_success;
    queries_total().with({stage_execute, outcome}).inc();
    query_duration_seconds().with({shape, outcome}).observe(to_seconds(elapsed));
    if (error_class) query_errors_total().with({shape, *error_class}).inc();
}

}  // namespace zorva::workers
