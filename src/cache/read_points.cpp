#include "cache/read_points.hpp"

#include <algorithm>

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

void ReadPoints::into_floor(std::uint64_t generation, Clock::time_point at) {
    const std::int64_t second = std::chrono::floor<std::chrono::seconds>(at.time_since_epoch()).count();
    Second& slot = floor_[static_cast<std::size_t>(second % static_cast<std::int64_t>(kFloorSeconds) +
                                                   static_cast<std::int64_t>(kFloorSeconds)) %
                          kFloorSeconds];
    if (slot.second < second) {
        // What the slot held is older than the floor keeps.
        slot = Second{second, generation};
    } else {
        slot.generation = std::min(slot.generation, generation);
    }
    floor_until_ = std::max(floor_until_, Clock::time_point(std::chrono::seconds(slot.second + 1)) + kKeepFor);
}

std::optional<std::uint64_t> ReadPoints::floor(Clock::time_point now) const {
    if (now >= floor_until_) return std::nullopt;
    std::optional<std::uint64_t> lowest;
    for (const Second& slot : floor_) {
        // Counts while a miss of the slot's second may still be within its read's time.
        if (slot.second == INT64_MIN || Clock::time_point(std::chrono::seconds(slot.second + 1)) + kKeepFor <= now) {
            continue;
        }
        if (!lowest || slot.generation < *lowest) lowest = slot.generation;
    }
    return lowest;
}

void ReadPoints::forget_oldest(bool forced) {
    const Miss miss = queue_.front();
    queue_.pop_front();
    Key& key = *miss.key;
    // The runs whose latest miss is this one or older: every miss they hold is as old. Forced
    // out early, their reads may still be under way.
    while (!key.empty() && key.front().last_miss <= miss.number) {
        if (forced) into_floor(key.front().generation, key.front().last_at);
        drop_front(key);
    }
    // The key's last miss in the queue was its latest, which every run it still had ends with.
    if (--key.queued == 0) keys_.erase(keys_.find(*key.name));
}

void ReadPoints::missed(std::string_view name, std::uint64_t generation, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    while (!queue_.empty()) {
        if (now - queue_.front().at >= kKeepFor) {
            forget_oldest(false);
        } else if (queue_.size() >= kMaxKept) {
            forget_oldest(true);
        } else {
            break;
        }
    }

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
    std::optional<std::uint64_t> point = floor(now);
    const auto found = keys_.find(name);
    if (found == keys_.end()) return point;
    Key& key = found->second;
    drop_expired(key, now);
    if (key.empty()) return point;
    const std::uint64_t oldest = key.front().generation;
    Run& newest = key.back();
    --outstanding_;
    if (--newest.outstanding == 0) key.runs.pop_back();
    return point ? std::min(*point, oldest) : oldest;
}

std::size_t ReadPoints::size() const {
    std::lock_guard lock(mutex_);
    return outstanding_;
}

}  // namespace zorva::cache
