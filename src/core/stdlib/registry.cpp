/*
 * Collects the overloads from the catalogue functions into one vector and serves both the full
 * view and the search by name from it. Both public functions go through table(), so whichever is
 * called first triggers the build.
 */
#include "core/stdlib/registry.hpp"

#include <atomic>

#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib {
namespace {

std::atomic<std::size_t> g_builds{0};

std::vector<FnDescriptor> build() {
    // Relaxed order is enough, because the counter publishes no other data.
    g_builds.fetch_add(1, std::memory_order_relaxed);
    std::vector<FnDescriptor> table;
    table.reserve(953);
    // std with enc: the two enc overloads stand among the std byte functions.
    catalogue::add_std_aggregates(table);
    // The order of these calls is the registry order that callers see.
    catalogue::add_std_strings(table);
    catalogue::add_std_numbers(table);
    catalogue::add_std_json(table);
    catalogue::add_std_bytes(table);
    catalogue::add_std_arrays(table);
    catalogue::add_std_datetime(table);
    catalogue::add_std_conversions(table);
    catalogue::add_math(table);
    catalogue::add_cal(table);
    catalogue::add_sys(table);
    catalogue::add_pgvector(table);
    catalogue::add_crypto(table);
    catalogue::add_postgis(table);
    return table;
}

const std::vector<FnDescriptor>& table() {
    // A function-local static: the first caller builds it, concurrent callers wait.
    static const std::vector<FnDescriptor> instance = build();
    return instance;
}

}  // namespace

std::span<const FnDescriptor> registry() { return table(); }

std::vector<const FnDescriptor*> lookup(std::string_view namespace_, std::string_view name) {
    std::vector<const FnDescriptor*> out;
    for (const auto& d : table()) {
        if (d.namespace_ != namespace_ || d.name != name) continue;
        // Reserving at the first match means a miss allocates nothing.
        if (out.empty()) out.reserve(4);
        // The address stays valid because the static vector is const and never reallocates after
        // the build.
        out.push_back(&d);
    }
    return out;
}

namespace detail {
std::size_t registry_build_count() noexcept { return g_builds.load(std::memory_order_relaxed); }
}  // namespace detail

}  // namespace zorva::stdlib
