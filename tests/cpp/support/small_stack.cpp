/*
 * Measures stack use by filling a stack with a known byte, running the function on it in a new
 * thread and counting the bytes that changed. Painting must come before the thread starts, and the
 * scan after the join. A result of 0 means that the mapping or the thread could not be made.
 */
#include "support/small_stack.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace zorva::testing {
namespace {

constexpr unsigned char kPaint = 0xA5;

// The painting and the scan touch stack memory the sanitizer may hold poisoned.
__attribute__((no_sanitize_address)) void paint(unsigned char* p, std::size_t n) {
    volatile unsigned char* v = p;
    for (std::size_t i = 0; i < n; ++i) v[i] = kPaint;
}

__attribute__((no_sanitize_address)) std::size_t untouched(const unsigned char* p, std::size_t n) {
    const volatile unsigned char* v = p;
    // Counts from the low end, which a downward-growing stack reaches last, up to the first
    // changed byte.
    std::size_t i = 0;
    while (i < n && v[i] == kPaint) ++i;
    return i;
}

}  // namespace

std::size_t stack_used(const std::function<void()>& f) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* region = mmap(nullptr, kSmallStack + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return 0;
    auto* base = static_cast<unsigned char*>(region) + page;
    // A stack that overflows downwards faults here instead of overwriting other memory.
    mprotect(region, page, PROT_NONE);
    paint(base, kSmallStack);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, base, kSmallStack);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    std::size_t used = 0;
    if (pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&f)) == 0) {
        pthread_join(thread, nullptr);
        used = kSmallStack - untouched(base, kSmallStack);
    }
    pthread_attr_destroy(&attr);
    munmap(region, kSmallStack + page);
    return used;
}

}  // namespace zorva::testing
