#pragma once
// A small metrics library: integer counters and histograms, grouped into
// families that share a name, a help text and label names, and a registry
// that families join when they are created. Recording is lock-free once a
// label combination exists; the first use of a combination takes the
// family's write lock to create it.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::workers {

class Counter {
public:
    void inc(std::uint64_t n = 1) noexcept { value_.fetch_add(n, std::memory_order_relaxed); }
    std::uint64_t value() const noexcept { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> value_{0};
};

class Histogram {
public:
    explicit Histogram(std::span<const double> bounds);
    // Counts `v` in the first bucket whose upper bound is >= v (the +Inf
    // bucket when none is).
    void observe(double v) noexcept;
    // Cumulative counts per bound, then the +Inf bucket (== count()).
    std::vector<std::uint64_t> cumulative() const;
    std::uint64_t count() const noexcept { return count_.load(std::memory_order_relaxed); }
    double sum() const noexcept { return sum_.load(std::memory_order_relaxed); }

private:
    std::span<const double> bounds_;
    std::unique_ptr<std::atomic<std::uint64_t>[]> buckets_;  // bounds_.size() + 1
    std::atomic<std::uint64_t> count_{0};
    std::atomic<double> sum_{0.0};
};

enum class MetricKind { counter, histogram };

// A snapshot of one labelled child, for tests and diagnostics.
struct Sample {
    std::vector<std::string> labels;  // values, in the family's label order
    std::uint64_t value = 0;          // counter value, or histogram count
    std::vector<std::uint64_t> cumulative;  // histograms only
    double sum = 0.0;                       // histograms only
};

struct FamilySnapshot {
    std::string name;
    std::string help;
    MetricKind kind;
    std::vector<std::string> label_names;
    std::vector<double> bounds;  // histograms only
    std::vector<Sample> samples;
};

class FamilyBase {
public:
    virtual ~FamilyBase() = default;
    virtual FamilySnapshot snapshot() const = 0;
    const std::string& name() const noexcept { return name_; }

protected:
    FamilyBase(std::string name, std::string help, std::vector<std::string> label_names)
        : name_(std::move(name)), help_(std::move(help)), label_names_(std::move(label_names)) {}
    std::string name_;
    std::string help_;
    std::vector<std::string> label_names_;
};

namespace detail {
// Orders label tuples; accepts borrowed views for lookups without copying.
struct LabelsLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](std::string_view x, std::string_view y) { return x < y; });
    }
};
}  // namespace detail

// A family of metrics of type M (Counter or Histogram) keyed by label values.
// Children live as long as the family; references to them stay valid.
template <class M>
class Family final : public FamilyBase {
public:
    Family(std::string name, std::string help, std::vector<std::string> label_names,
           std::vector<double> bounds = {})
        : FamilyBase(std::move(name), std::move(help), std::move(label_names)), bounds_(std::move(bounds)) {}

    // The child for these label values (as many as the family has labels),
    // created on first use.
    M& with(std::span<const std::string_view> values);
    M& with(std::initializer_list<std::string_view> values) { return with(std::span(values.begin(), values.size())); }

    FamilySnapshot snapshot() const override;

private:
    std::unique_ptr<M> make() const;

    std::vector<double> bounds_;
    mutable std::shared_mutex mutex_;
    std::map<std::vector<std::string>, std::unique_ptr<M>, detail::LabelsLess> children_;
};

using CounterFamily = Family<Counter>;
using HistogramFamily = Family<Histogram>;

// The families created so far, in creation order. Families are never removed.
class Registry {
public:
    void add(FamilyBase& family);
    std::vector<FamilySnapshot> collect() const;
    // The snapshot of the family of that name, or nothing if it was never created.
    std::optional<FamilySnapshot> find(std::string_view name) const;

private:
    mutable std::mutex mutex_;
    std::vector<FamilyBase*> families_;
};

// The process-wide registry; never destroyed, so recording stays safe on any
// thread until the process is gone.
Registry& default_registry();

extern template class Family<Counter>;
extern template class Family<Histogram>;

}  // namespace zorva::workers
