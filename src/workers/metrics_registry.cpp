/*
 * Stores metric values and copies them out as snapshots. Recording goes through a family, which
 * finds or creates the child for a set of label values, and then updates that child's relaxed
 * atomics without a lock. Reading goes through the registry, which holds its own mutex while each
 * family takes its shared lock; recording never takes the registry's mutex, so the two cannot
 * deadlock.
 */
#include "workers/metrics_registry.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace zorva::workers {

// The bounds are borrowed, not copied, so their storage must outlive the histogram; the extra
// bucket is +Inf.
Histogram::Histogram(std::span<const double> bounds)
    : bounds_(bounds), buckets_(std::make_unique<std::atomic<std::uint64_t>[]>(bounds.size() + 1)) {}

void Histogram::observe(double v) noexcept {
    // With bounds 0.1, 0.25 and 0.5, a value of 0.25 goes to index 1, and 0.7 to index 3, the +Inf
    // bucket.
    const auto it = std::lower_bound(bounds_.begin(), bounds_.end(), v);  // first bound >= v
    buckets_[static_cast<std::size_t>(it - bounds_.begin())].fetch_add(1, std::memory_order_relaxed);
    sum_.fetch_add(v, std::memory_order_relaxed);
    count_.fetch_add(1, std::memory_order_relaxed);
}

std::vector<std::uint64_t> Histogram::cumulative() const {
    std::vector<std::uint64_t> out(bounds_.size() + 1);
    std::uint64_t running = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Bucket counts 2, 0, 3 come out as 2, 2, 5.
        running += buckets_[i].load(std::memory_order_relaxed);
        out[i] = running;
    }
    return out;
}

template <class M>
std::unique_ptr<M> Family<M>::make() const {
    if constexpr (std::is_same_v<M, Histogram>) {
        return std::make_unique<M>(std::span<const double>(bounds_));
    } else {
        return std::make_unique<M>();
    }
}

template <class M>
M& Family<M>::with(std::span<const std::string_view> values) {
    // Checked here because the map would accept a key of any length as a new child.
    if (values.size() != label_names_.size()) {
        throw std::invalid_argument("metric " + name_ + " takes " + std::to_string(label_names_.size()) +
                                    " label values, got " + std::to_string(values.size()));
    }
    {
        std::shared_lock lock(mutex_);
        if (auto it = children_.find(values); it != children_.end()) return *it->second;
    }
    std::unique_lock lock(mutex_);
    // Another thread may have created the child between the two locks, so look again before
    // inserting.
    if (auto it = children_.find(values); it != children_.end()) return *it->second;
    std::vector<std::string> key(values.begin(), values.end());
    auto [it, inserted] = children_.emplace(std::move(key), make());
    return *it->second;
}

template <class M>
FamilySnapshot Family<M>::snapshot() const {
    FamilySnapshot snap{name_, help_, std::is_same_v<M, Histogram> ? MetricKind::histogram : MetricKind::counter,
                        label_names_, bounds_, {}};
    std::shared_lock lock(mutex_);
    for (const auto& [labels, child] : children_) {
        Sample s;
        s.labels = labels;
        if constexpr (std::is_same_v<M, Histogram>) {
            s.cumulative = child->cumulative();
            // Taken from the same bucket reads rather than count(), so the total matches the
            // buckets even while other threads observe.
            s.value = s.cumulative.back();
            s.sum = child->sum();
        } else {
            s.value = child->value();
        }
        snap.samples.push_back(std::move(s));
    }
    return snap;
}

// The member templates are defined only in this source file, so another metric type needs its own
// instantiation here.
template class Family<Counter>;
template class Family<Histogram>;

void Registry::add(FamilyBase& family) {
    std::lock_guard lock(mutex_);
    families_.push_back(&family);
}

std::vector<FamilySnapshot> Registry::collect() const {
    std::lock_guard lock(mutex_);
    std::vector<FamilySnapshot> out;
    out.reserve(families_.size());
    for (const auto* f : families_) out.push_back(f->snapshot());
    return out;
}

std::optional<FamilySnapshot> Registry::find(std::string_view name) const {
    std::lock_guard lock(mutex_);
    // Names are not checked for uniqueness on add; the earliest registered match wins.
    for (const auto* f : families_) {
        if (f->name() == name) return f->snapshot();
    }
    return std::nullopt;
}

Registry& default_registry() {
    static auto* registry = new Registry;
    return *registry;
}

}  // namespace zorva::workers
