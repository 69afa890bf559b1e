#pragma once
// The read points of this process's cache misses: for each key whose lookup missed, the store's
// eviction generation at that moment. A caller that missed reads the database and then puts
// what it read; should a write evict one of the entry's tags in between, what it read may be
// older than that write, and the put must not store it (the eviction that would have removed
// it has come and gone). The store refuses such a put by comparing the generation of the
// tags' last eviction with the read point.
//
// Callers cannot be told apart by key, so a put is checked against the oldest read point of
// its key's outstanding misses, and takes away the newest: of several callers that missed one
// key, none stores rows read before an eviction, whichever puts first. A miss that no put
// follows (its read failed) would hold its key's puts back for ever; a read is long over after
// `kKeepFor`, so a miss is forgotten then, and a put after that is checked against the misses
// of its key that are left, or against nothing.
//
// The misses kept are bounded: beyond `kMaxKept` the oldest are forgotten first. Misses leave
// in the order they came, a few at each later miss, so that no miss sweeps them all.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorva::cache {

class ReadPoints {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kKeepFor{30};
    static constexpr std::size_t kMaxKept = 65536;

    // A lookup of `key` missed when the store's generation was `generation`.
    void missed(std::string_view key, std::uint64_t generation, Clock::time_point now = Clock::now());
    // The read point a put of `key` is checked against, one miss's worth consumed; none when no
    // miss of the key is outstanding.
    std::optional<std::uint64_t> take(std::string_view key, Clock::time_point now = Clock::now());
    // The misses waiting for their put.
    std::size_t size() const;

private:
    // Consecutive misses of one key at one generation. A key's runs are ordered by the order of
    // their misses, and their generations never decrease, so the first holds the oldest point.
    struct Run {
        std::uint64_t generation;
        std::uint32_t outstanding;
        std::uint64_t last_miss;  // the number of the run's latest miss
        Clock::time_point last_at;
    };
    struct Key {
        const std::string* name = nullptr;
        std::vector<Run> runs;
        std::size_t first = 0;  // runs before it are gone
        std::size_t queued = 0;  // its misses in the age queue

        bool empty() const noexcept { return first == runs.size(); }
        Run& front() noexcept { return runs[first]; }
        Run& back() noexcept { return runs.back(); }
        void pop_front() noexcept;
    };
    struct Miss {
        Key* key;
        std::uint64_t number;
        Clock::time_point at;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    // Forgets the oldest miss in the age queue.
    void forget_oldest();
    void drop_front(Key& key);
    void drop_expired(Key& key, Clock::time_point now);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Key, Hash, std::equal_to<>> keys_;
    std::deque<Miss> queue_;  // every miss kept, oldest first
    std::uint64_t misses_ = 0;
    std::size_t outstanding_ = 0;
};

}  // namespace zorva::cache
