/*
 * Checks the process-wide query and cache metrics by recording events and reading them back
 * through family snapshots. The two lookup helpers pick one labelled child out of a snapshot.
 * Because the tests in a process share one registry and its counts carry over, the recording tests
 * take a baseline first and compare differences. The check that needs an untouched registry runs
 * in a child process instead.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "workers/metrics.hpp"

namespace {

using namespace std::chrono_literals;
namespace w = zorva::workers;

// The counter value of one labelled child, 0 when it does not exist yet.
std::uint64_t counter(w::CounterFamily& family, std::vector<std::string> labels) {
    for (const auto& s : family.snapshot().samples) {
        if (s.labels == labels) return s.value;
    }
    return 0;
}

// Returns a copy of the whole sample, so histogram buckets and sum can be read as well as the
// value. Labels must match in the family's declared order. Unlike counter(), an absent child stays
// distinguishable from one whose value is zero.
std::optional<w::Sample> child(const w::FamilySnapshot& snap, std::vector<std::string> labels) {
    for (const auto& s : snap.samples) {
        if (s.labels == labels) return s;
    }
    return std::nullopt;
}

TEST(Metrics, NoFamilyExistsBeforeItsFirstUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: other tests record
    // The body runs in the child process, where a failed expectation would not reach the parent,
    // so the checks are folded into ok and reported as the exit code. A successful execution adds
    // the duration family but not the error family, hence two families at the end.
    EXPECT_EXIT(
        {
            auto& reg = w::default_registry();
            bool ok = reg.collect().empty();
            w::record_compile_result(true);
            auto names = reg.collect();
            ok = ok && names.size() == 1 && names[0].name == "zorva_queries_total";
            w::record_query_execution("00000000000000aa", std::nullopt, 1ms);
            ok = ok && reg.collect().size() == 2 && !reg.find("zorva_query_errors_total");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Metrics, FamiliesCarryTheirNamesHelpLabelsAndBuckets) {
    struct Case {
        w::FamilySnapshot snap;
        const char* name;
        const char* help;
        std::vector<std::string> labels;
        w::MetricKind kind;
    };
    // Calling each accessor while building this table also creates its family, which the registry
    // lookup in the loop below depends on.
    const Case cases[] = {
        {w::queries_total().snapshot(), "zorva_queries_total",
         "Vexl queries, by pipeline stage (compile/execute) and outcome \xE2\x80\x94 a compile failure (bad Vexl, "
         "unknown type/field) never reaches the execute stage",
         {"stage", "outcome"}, w::MetricKind::counter},
        {w::query_errors_total().snapshot(), "zorva_query_errors_total",
         "Failed queries, by query shape and coarse error class", {"shape", "error_class"}, w::MetricKind::counter},
        {w::query_duration_seconds().snapshot(), "zorva_query_duration_seconds",
         "Vexl compile + execute time, by query shape and outcome", {"shape", "outcome"}, w::MetricKind::histogram},
        {w::cache_requests_total().snapshot(), "zorva_cache_requests_total", "Read-through cache lookups, by outcome",
         {"outcome"}, w::MetricKind::counter},
        {w::cache_invalidations_total().snapshot(), "zorva_cache_invalidations_total",
         "Cache entries evicted by tag, by outcome", {"outcome"}, w::MetricKind::counter},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.snap.name, c.name);
        EXPECT_EQ(c.snap.help, c.help) << c.name;
        EXPECT_EQ(c.snap.label_names, c.labels) << c.name;
        EXPECT_EQ(c.snap.kind, c.kind) << c.name;
        EXPECT_TRUE(w::default_registry().find(c.name).has_value()) << c.name;
    }
    // Index 2 is the duration histogram, so reordering the table breaks this check. These 13
    // finite bounds plus +Inf give the 14 cumulative buckets that the execution test expects.
    EXPECT_EQ(cases[2].snap.bounds, (std::vector<double>{0.0005, 0.001, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1,
                                                         2.5, 5, 10}));
}

TEST(Metrics, CompileResultsCountUnderTheCompileStage) {
    // Baselines, since other tests in the same process may already have raised these counters.
    const auto ok0 = counter(w::queries_total(), {"compile", "success"});
    const auto err0 = counter(w::queries_total(), {"compile", "error"});
    w::record_compile_result(false);
    w::record_compile_result(false);
    w::record_compile_result(true);
    EXPECT_EQ(counter(w::queries_total(), {"compile", "error"}) - err0, 2u);
    EXPECT_EQ(counter(w::queries_total(), {"compile", "success"}) - ok0, 1u);
}

TEST(Metrics, ExecutionCountsTimesAndClassifiesFailures) {
    struct Case {
        const char* shape;
        std::optional<std::string_view> error_class;
        std::chrono::nanoseconds elapsed;
        std::size_t bucket;  // index of the first cumulative bucket that counts it; 13 is +Inf
    };
    const Case cases[] = {
        {"1000000000000001", std::nullopt, 700us, 1},  // 0.0007 s falls in the 0.001 bucket
        {"1000000000000002", "constraint_violation", 1ms, 1},  // a bound is inclusive
        {"1000000000000003", "contention", 12s, 13},  // only +Inf
        {"1000000000000004", "connection", 0ns, 0},
        {"1000000000000005", "timeout", 10s, 12},
    };
    // Before a shape's first recording its child does not exist, so a sample with 14 zero buckets
    // takes its place and the later subtraction still works.
    const auto histogram = [](const std::string& shape, const std::string& outcome) {
        auto h = child(w::query_duration_seconds().snapshot(), {shape, outcome});
        if (!h) {
            h.emplace();
            h->cumulative.assign(14, 0);
        }
        return *h;
    };
    const auto errors_of = [](const std::string& shape, std::string_view cls) {
        const auto e = child(w::query_errors_total().snapshot(), {shape, std::string(cls)});
        return e ? e->value : 0;
    };
    for (const auto& c : cases) {
        const std::string outcome = c.error_class ? "error" : "success";
        const auto before = counter(w::queries_total(), {"execute", outcome});
        const auto hist_before = histogram(c.shape, outcome);
        const auto errors_before = c.error_class ? errors_of(c.shape, *c.error_class) : 0;

        w::record_query_execution(c.shape, c.error_class, c.elapsed);

        EXPECT_EQ(counter(w::queries_total(), {"execute", outcome}) - before, 1u) << c.shape;
        const auto hist = histogram(c.shape, outcome);
        // Must stop the test on a mismatch, because the loop below indexes all 14 buckets.
        ASSERT_EQ(hist.cumulative.size(), 14u);
        // Buckets are cumulative, so one observation raises its own bucket and every later one.
        // The 1ms case leaves index 0 unchanged and adds one to indexes 1 to 13, while 12s adds
        // one to index 13 alone.
        for (std::size_t i = 0; i < 14; ++i) {
            EXPECT_EQ(hist.cumulative[i] - hist_before.cumulative[i], i >= c.bucket ? 1u : 0u) << c.shape << " " << i;
        }
        // The sum is a double that grows with every recording in this process, so
        // its difference is exact only up to rounding: within a nanosecond.
        EXPECT_NEAR(hist.sum - hist_before.sum, w::to_seconds(c.elapsed), 1e-9) << c.shape;
        if (c.error_class) {
            EXPECT_EQ(errors_of(c.shape, *c.error_class) - errors_before, 1u) << c.shape;
        } else {
            // Looks for the shape under any error class, which works only while the successful
            // shape is never also recorded with an error in this process.
            for (const auto& s : w::query_errors_total().snapshot().samples) {
                EXPECT_NE(s.labels[0], c.shape) << "a success counted as an error";
            }
        }
    }
}

TEST(Metrics, SecondsAreWholeSecondsPlusNanoseconds) {
    EXPECT_DOUBLE_EQ(w::to_seconds(1500ms), 1.5);
    EXPECT_DOUBLE_EQ(w::to_seconds(700us), 0.0007);
    // At this size neighbouring doubles lie about 2e-15 apart, so a dropped nanosecond would fail
    // the comparison.
    EXPECT_DOUBLE_EQ(w::to_seconds(12s + 1ns), 12.000000001);
}

TEST(Metrics, ConcurrentRecordingLosesNothing) {
    constexpr int threads = 8, each = 5000;
    const auto before = counter(w::queries_total(), {"compile", "success"});
    const auto hist_before = child(w::query_duration_seconds().snapshot(), {"2000000000000000", "success"});
    // One baseline serves both the observation count and bucket 2, because this shape is only ever
    // recorded with 2ms.
    const std::uint64_t base = hist_before ? hist_before->value : 0;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([] {
            for (int i = 0; i < each; ++i) {
                w::record_compile_result(true);
                w::record_query_execution("2000000000000000", std::nullopt, 2ms);
            }
        });
    }
    // All threads must finish before the counts are read. The expected growth is 8 * 5000 = 40000
    // for the counter and the histogram alike.
    for (auto& t : pool) t.join();
    EXPECT_EQ(counter(w::queries_total(), {"compile", "success"}) - before, std::uint64_t(threads * each));
    const auto hist = child(w::query_duration_seconds().snapshot(), {"2000000000000000", "success"});
    ASSERT_TRUE(hist.has_value());
    EXPECT_EQ(hist->value - base, std::uint64_t(threads * each));
    // 2ms lies above the 0.001 bound and below 0.005, so index 1 stays at zero and index 2 is the
    // first to count it.
    EXPECT_EQ(hist->cumulative[1], 0u);
    EXPECT_EQ(hist->cumulative[2] - base, std::uint64_t(threads * each));
}

TEST(Metrics, LabelCountMustMatch) {
    // The family declares the single label "outcome", so two values are rejected with an
    // exception.
    EXPECT_THROW(w::cache_requests_total().with({"hit", "extra"}), std::invalid_argument);
    w::cache_requests_total().with({"hit"}).inc();
    w::cache_invalidations_total().with({"error"}).inc();
    EXPECT_GE(counter(w::cache_requests_total(), {"hit"}), 1u);
}

}  // namespace
