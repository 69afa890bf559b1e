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
// key, none stores rows read before an eviction, whichever puts first.
//
// The guard covers a read that lasts up to `kKeepFor`, whatever the number of other misses:
// a miss is kept that long, and is forgotten only after it. The misses kept are bounded: beyond
// `kMaxKept` the oldest are forced out first, and the read point of one still outstanding moves
// into a floor kept per second of its age, against which every put is checked until that miss
// is `kKeepFor` old (its caller's put cannot be told from any other put once its miss is gone,
// and another caller's newer miss of the key must not stand for it). So a put is checked against
// the older of its key's oldest miss and the floor. A miss that no put follows (its read
// failed) cannot be told from a read still under way: it holds back its key's puts for as long,
// where one of their tags was evicted since.
//
// Misses leave in the order they came, a few at each later miss, so that no miss sweeps them
// all.
#include <array>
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
    static constexpr std::chrono::seconds kKeepFor{300};
    static constexpr std::size_t kMaxKept = 65536;

    // A lookup of `key` missed when the store's generation was `generation`.
    void missed(std::string_view key, std::uint64_t generation, Clock::time_point now = Clock::now());
    // The read point a put of `key` is checked against, one miss's worth of the key consumed;
    // none when no miss of the key is outstanding and the floor is empty.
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

    // A second of the floor: the oldest read point of the misses forced out whose latest miss
    // fell in that second.
    struct Second {
        std::int64_t second = INT64_MIN;
        std::uint64_t generation = 0;
    };
    // Enough seconds for every one a miss can have been forced out in and still count.
    static constexpr std::size_t kFloorSeconds = static_cast<std::size_t>(kKeepFor.count()) + 2;

    // Forgets the oldest miss in the age queue; `forced` when the count bound forces it out.
    void forget_oldest(bool forced);
    void into_floor(std::uint64_t generation, Clock::time_point at);
    std::optional<std::uint64_t> floor(Clock::time_point now) const;
    void drop_front(Key& key);
    void drop_expired(Key& key, Clock::time_point now);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Key, Hash, std::equal_to<>> keys_;
    std::deque<Miss> queue_;  // every miss kept, oldest first
    std::uint64_t misses_ = 0;
    std::size_t outstanding_ = 0;
    std::array<Second, kFloorSeconds> floor_{};
    Clock::time_point floor_until_{};  // the floor is empty from then on
};

}  // namespace zorva::cache
