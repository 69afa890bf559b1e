#include "cache/read_points.hpp"

namespace zorva::cache {

void ReadPoints::Key::pop_front() noexcept {
    ++first;
    // Runs go from the front and come at the back: the vector is compacted once half of it is
    // gone, so each run is moved a bounded number of times.
    if (first == runs.size()) {
        runs.clear();
        first = 0;
    } else if (first * 2 >= runs.size()) {
        runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(first));
        first = 0;
    }
}

void ReadPoints::drop_front(Key& key) {
    outstanding_ -= key.front().outstanding;
    key.pop_front();
}

void ReadPoints::drop_expired(Key& key, Clock::time_point now) {
    while (!key.empty() && now - key.front().last_at >= kKeepFor) drop_front(key);
}

void ReadPoints::forget_oldest() {
    const Miss miss = queue_.front();
    queue_.pop_front();
    Key& key = *miss.key;
    // The runs whose latest miss is this one or older: every miss they hold is as old.
    while (!key.empty() && key.front().last_miss <= miss.number) drop_front(key);
    // The key's last miss in the queue was its latest, which every run it still had ends with.
    if (--key.queued == 0) keys_.erase(keys_.find(*key.name));
}

void ReadPoints::missed(std::string_view name, std::uint64_t generation, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    while (!queue_.empty() && (queue_.size() >= kMaxKept || now - queue_.front().at >= kKeepFor)) forget_oldest();

    auto found = keys_.find(name);
    if (found == keys_.end()) found = keys_.emplace(std::string(name), Key{}).first;
    Key& key = found->second;
    key.name = &found->first;

    const std::uint64_t number = ++misses_;
    ++outstanding_;
    // A miss that read an older generation than the misses before it (its read began first)
    // takes theirs down to its own: they are then checked against the older point, which
    // refuses more, never less.
    if (key.empty()) {
        key.runs.clear();
        key.first = 0;
    }
    std::uint32_t joined = 1;
    while (!key.empty() && key.back().generation > generation) {
        joined += key.back().outstanding;
        key.runs.pop_back();
    }
    if (!key.empty() && key.back().generation == generation) {
        Run& run = key.back();
        run.outstanding += joined;
        run.last_miss = number;
        run.last_at = now;
    } else {
        key.runs.push_back(Run{generation, joined, number, now});
    }
    ++key.queued;
    queue_.push_back(Miss{&key, number, now});
}

std::optional<std::uint64_t> ReadPoints::take(std::string_view name, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto found = keys_.find(name);
    if (found == keys_.end()) return std::nullopt;
    Key& key = found->second;
    drop_expired(key, now);
    if (key.empty()) return std::nullopt;
    const std::uint64_t oldest = key.front().generation;
    Run& newest = key.back();
    --outstanding_;
    if (--newest.outstanding == 0) key.runs.pop_back();
    return oldest;
}

std::size_t ReadPoints::size() const {
    std::lock_guard lock(mutex_);
    return outstanding_;
}

}  // namespace zorva::cache
