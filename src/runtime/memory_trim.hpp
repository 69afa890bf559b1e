#pragma once
// Giving the memory of large results back to the system.
//
// glibc keeps a heap arena per thread that allocates, and frees into the
// arena a block came from without returning the pages: a large result built
// on one runtime thread and freed on another leaves its pages behind, and
// with a dozen runtime threads that adds up to many times the largest
// result. Once a large result has been freed, malloc_trim releases the free
// pages of every arena; it runs on the blocking pool (it walks every arena)
// and several requests made while one is pending are served by that one.
#include <cstddef>
#include <utility>

namespace zorva::runtime {

// Results at least this large are trimmed after when freed.
inline constexpr std::size_t kTrimAfterBytes = 16u << 20;

// Fixes the allocator's thresholds once, before the runtime's threads start:
// blocks from kMmapBytes up are mapped on their own and unmapped when freed,
// and an arena keeps at most kKeepTopBytes free at its end. glibc would
// otherwise raise both after the first large block is freed (up to 32 MB and
// 64 MB), and malloc_trim does not cut the end of a thread's arena, so every
// runtime thread would keep tens of megabytes after a large result.
inline constexpr std::size_t kMmapBytes = 4u << 20;
inline constexpr std::size_t kKeepTopBytes = 4u << 20;
void bound_allocator_caches() noexcept;

// Asks for the free pages of every arena to go back to the system soon.
void trim_memory_soon() noexcept;

// How many trims have run (for tests).
std::size_t memory_trims() noexcept;

// Held by a large result: when the result is destroyed (this is declared
// first, so it goes last), a trim is asked for.
class TrimWhenFreed {
public:
    TrimWhenFreed() = default;
    explicit TrimWhenFreed(std::size_t bytes) noexcept : bytes_(bytes) {}
    TrimWhenFreed(TrimWhenFreed&& other) noexcept : bytes_(std::exchange(other.bytes_, 0)) {}
    TrimWhenFreed& operator=(TrimWhenFreed&& other) noexcept {
        std::swap(bytes_, other.bytes_);
        return *this;
    }
    ~TrimWhenFreed() {
        if (bytes_ >= kTrimAfterBytes) trim_memory_soon();
    }
    void note(std::size_t bytes) noexcept { bytes_ = bytes; }

private:
    std::size_t bytes_ = 0;
};

}  // namespace zorva::runtime
