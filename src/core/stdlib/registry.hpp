#pragma once
// The process-wide catalogue of built-in function overloads and its lookup.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "core/stdlib/fn_descriptor.hpp"

namespace zorva::stdlib {

// The whole table in registry order: std with enc, then math, cal, sys, pgvector,
// crypto, postgis. Built on the first call from any thread (others wait for it), then read
// without locks; the table and every reference into it live until the process ends.
std::span<const FnDescriptor> registry();

// Every overload whose namespace and name equal the texts (exact, case-sensitive), in
// registry order; empty when there is none. The pointers are never null.
std::vector<const FnDescriptor*> lookup(std::string_view namespace_, std::string_view name);

namespace detail {
// How many times the table has been built in this process: 0 before first use, 1 after.
std::size_t registry_build_count() noexcept;
}  // namespace detail

}  // namespace zorva::stdlib
