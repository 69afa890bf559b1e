#pragma once
// The read points of this process's cache misses: for each key whose lookup missed, the store's
// eviction generation at that moment. A caller that missed reads the database and then puts
// what it read; should a write evict one of the entry's tags in between, what it read may be
// older than that write, and the put must not store it (the eviction that would have removed
// it has come and gone). The store refuses such a put by comparing the generation of the
// tags' last eviction with the read point.
//
// Callers cannot be told apart by key, so a key missed by several callers keeps the oldest of
// their read points until all of them have put (a put then refuses more than it must, never
// less). A miss that is never followed by a put is forgotten once it is `kForgetAfter` old and
// the key misses again, or when many keys are kept: a put that long after its miss is checked
// against nothing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zorva::cache {

class ReadPoints {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes kForgetAfter{10};
    static constexpr std::size_t kSweepAbove = 65536;

    // A lookup of `key` missed when the store's generation was `generation`.
    void missed(std::string_view key, std::uint64_t generation, Clock::time_point now = Clock::now());
    // The read point a put of `key` is checked against, one miss's worth consumed; none when no
    // miss of the key is outstanding.
    std::optional<std::uint64_t> take(std::string_view key, Clock::time_point now = Clock::now());
    std::size_t size() const;

private:
    struct Point {
        std::uint64_t oldest;
        std::uint32_t outstanding;
        Clock::time_point touched;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Point, Hash, std::equal_to<>> points_;
};

}  // namespace zorva::cache
