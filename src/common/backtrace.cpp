/*
 * Captures up to 64 return addresses of the calling thread and joins their symbol texts, or the
 * bare addresses, with line breaks.
 */
#include "common/backtrace.hpp"

#include <execinfo.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zorva {

std::string current_backtrace() {
    std::array<void*, 64> frames{};
    const int n = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    // One malloc'ed block holds all the names, so one free releases them; it is null if that
    // allocation failed.
    const std::unique_ptr<char*, decltype(&std::free)> names(::backtrace_symbols(frames.data(), n), &std::free);
    std::string out;
    // Frame 0 is this function.
    for (int i = 1; i < n; ++i) {
        if (!out.empty()) out += '\n';
        if (names) {
            out += names.get()[i];
        } else {
            char address[2 + 2 * sizeof(void*) + 1];
            std::snprintf(address, sizeof address, "%p", frames[static_cast<std::size_t>(i)]);
            out += address;
        }
    }
    return out;
}

}  // namespace zorva
