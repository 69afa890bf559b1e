#pragma once
// The process-wide query and cache metrics. Each family is created, with its
// fixed name, help text, labels and buckets, and registered in the default
// registry the first time anything touches it; a family never touched does not
// appear in the registry. The module only records them: nothing reads or
// exports them outside of tests.
#include <chrono>
#include <optional>
#include <span>
#include <string_view>

#include "workers/metrics_registry.hpp"

namespace zorva::workers {

// Label values.
inline constexpr std::string_view stage_compile = "compile";
inline constexpr std::string_view stage_execute = "execute";
inline constexpr std::string_view outcome_success = "success";
inline constexpr std::string_view outcome_error = "error";
inline constexpr std::string_view outcome_hit = "hit";
inline constexpr std::string_view outcome_miss = "miss";
// Error class of a failure that carries no SQLSTATE (pool failures, lost
// connections, codec errors, unknown type OIDs).
inline constexpr std::string_view error_class_connection = "connection";

// Upper bounds of the duration buckets, in seconds (+Inf is implicit).
std::span<const double> query_duration_buckets() noexcept;

// `zorva_queries_total` {stage, outcome}
CounterFamily& queries_total();
// `zorva_query_errors_total` {shape, error_class}
CounterFamily& query_errors_total();
// `zorva_query_duration_seconds` {shape, outcome}
HistogramFamily& query_duration_seconds();
// `zorva_cache_requests_total` {outcome}
CounterFamily& cache_requests_total();
// `zorva_cache_invalidations_total` {outcome}
CounterFamily& cache_invalidations_total();

// One compile-stage outcome: queries_total{"compile", success|error}.
void record_compile_result(bool success);

// One executed query under its shape id. `error_class` is empty for a success;
// for a failure it is the class name of the error's SQLSTATE, or
// error_class_connection when the error has none. Adds to queries_total
// {"execute", outcome}, observes `elapsed` in query_duration_seconds
// {shape, outcome} and, on failure, adds to query_errors_total
// {shape, error_class}.
void record_query_execution(std::string_view shape, std::optional<std::string_view> error_class,
                            std::chrono::nanoseconds elapsed);

// `elapsed` in seconds: whole seconds plus the nanoseconds over 10^9.
double to_seconds(std::chrono::nanoseconds elapsed) noexcept;

}  // namespace zorva::workers
