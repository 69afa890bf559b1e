#pragma once
// Counts the heap allocations the current thread makes through operator new, for the tests that
// hold a path to making none. The count is kept only in builds without a sanitizer, which brings
// its own operator new.
#include <cstddef>

namespace zorva::testing {

// Whether this build counts; a test that needs the count skips itself where it does not.
bool counts_allocations() noexcept;

// The allocations this thread has made so far.
std::size_t allocations() noexcept;

}  // namespace zorva::testing
