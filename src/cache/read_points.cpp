#include "cache/read_points.hpp"

#include <algorithm>

namespace zorva::cache {

void ReadPoints::missed(std::string_view key, std::uint64_t generation, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (points_.size() >= kSweepAbove) {
        std::erase_if(points_, [&](const auto& p) { return now - p.second.touched > kForgetAfter; });
    }
    const auto found = points_.find(key);
    if (found == points_.end()) {
        points_.emplace(std::string(key), Point{generation, 1, now});
        return;
    }
    Point& point = found->second;
    if (now - point.touched > kForgetAfter) {
        point = Point{generation, 1, now};
        return;
    }
    point.oldest = std::min(point.oldest, generation);
    ++point.outstanding;
    point.touched = now;
}

std::optional<std::uint64_t> ReadPoints::take(std::string_view key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto found = points_.find(key);
    if (found == points_.end()) return std::nullopt;
    const std::uint64_t oldest = found->second.oldest;
    if (--found->second.outstanding == 0) {
        points_.erase(found);
    } else {
        found->second.touched = now;
    }
    return oldest;
}

std::size_t ReadPoints::size() const {
    std::lock_guard lock(mutex_);
    return points_.size();
}

}  // namespace zorva::cache
