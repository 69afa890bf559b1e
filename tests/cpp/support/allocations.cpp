/*
 * Replaces the global operator new and delete so that each allocation made through the replaced
 * forms adds one to a counter of the calling thread. Under AddressSanitizer the replacements are
 * left out, and the counter stays at zero.
 */
#include "support/allocations.hpp"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZORVA_COUNT_ALLOCATIONS 0
#else
#define ZORVA_COUNT_ALLOCATIONS 1
#endif

namespace zorva::testing {
namespace {

// One counter for each thread, so counting needs no synchronisation and other threads do not
// disturb a measurement.
thread_local std::size_t allocation_count = 0;

}  // namespace

bool counts_allocations() noexcept { return ZORVA_COUNT_ALLOCATIONS != 0; }

// Nothing resets the counter, so a caller takes the difference between two readings.
std::size_t allocations() noexcept { return allocation_count; }

#if ZORVA_COUNT_ALLOCATIONS
void* allocate(std::size_t size) {
    ++allocation_count;
    // malloc(0) may return null, which would look like a failure here, so a zero-size request asks
    // for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
#endif

}  // namespace zorva::testing

#if ZORVA_COUNT_ALLOCATIONS
void* operator new(std::size_t size) { return zorva::testing::allocate(size); }
void* operator new[](std::size_t size) { return zorva::testing::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return zorva::testing::allocate(size);
    } catch (...) {
        // This form reports failure by returning null, and an exception leaving a noexcept
        // function would end the program.
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return zorva::testing::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
// All replaced forms of new get their memory from malloc, so each matching delete has to use free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif
