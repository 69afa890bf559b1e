#pragma once
// The last resort of an eviction that cannot be written. Every LMDB commit needs free pages,
// deleting included, and a map that has none (a reader that does not end holds every page
// freed since it began) refuses them all; the entries would then be served although evicted.
// A wipe needs no page: it counts, in a small file of its own beside the environment, that
// every entry committed so far is gone, and every process that opens the directory reads it
// there before it serves anything. The store is emptied for real later, by whichever write
// finds room for it, which then records the wipes it has cleared.
//
// The file holds two counters, shared through a memory map: the wipes made, and the wipes
// the store has been emptied of since. The store is wiped while the first is ahead.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <system_error>

namespace zorva::cache {

class Wipes {
public:
    static constexpr const char* kFileName = "wipes";

    // Opens (or creates) the file in the store's directory.
    static std::expected<Wipes, std::error_code> open(const std::filesystem::path& dir);

    Wipes(Wipes&& other) noexcept;
    Wipes& operator=(Wipes&& other) noexcept;
    Wipes(const Wipes&) = delete;
    Wipes& operator=(const Wipes&) = delete;
    ~Wipes();

    // Whether every entry committed before the latest wipe still counts as gone. Read before a
    // read transaction begins: a store emptied since began no such transaction before it was
    // marked cleared, so the transaction sees it empty.
    bool pending() const noexcept;
    // The wipes made so far; read inside the write transaction that empties the store.
    std::uint64_t made() const noexcept;
    // Counts every entry committed so far as gone, and flushes the count to disk.
    void wipe() const noexcept;
    // Records that the store was emptied after `made` wipes had been made, once that emptying
    // has reached the disk.
    void cleared(std::uint64_t made) const noexcept;

private:
    explicit Wipes(std::uint64_t* counters) noexcept : counters_(counters) {}
    std::atomic_ref<std::uint64_t> made_ref() const noexcept { return std::atomic_ref(counters_[0]); }
    std::atomic_ref<std::uint64_t> cleared_ref() const noexcept { return std::atomic_ref(counters_[1]); }
    void flush() const noexcept;

    std::uint64_t* counters_ = nullptr;  // mapped from the file, shared with every process
};

}  // namespace zorva::cache
