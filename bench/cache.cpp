// Result-cache speed: the time of one get of an entry of about 1 KB (the
// read transaction, the copy and the rebuild of the rows), the time of a put,
// and how many entries tag invalidation evicts per second, each invalidation
// being one synced commit. Usage: bench_cache [directory]; the store is made
// in a fresh directory below it (default: the system's temporary directory).
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cache/cache.hpp"
#include "value/archive.hpp"

using namespace zorva;
using namespace zorva::value;
using Clock = std::chrono::steady_clock;

namespace {

// A row as a compiled query returns it: id, name, time, price, five tag ids,
// flag, score and an often-NULL note.
DecodedValue make_row(int i) {
    Array tags;
    for (int k = 0; k < 5; ++k) tags.items.emplace_back(I64{i * 7 + k});
    return Composite{{I64{1000000 + i}, Str{fmt::format("customer name number {}", i)},
                      Timestamptz{int64_t{780000000000000} + i * 1000003LL}, Decimal{fmt::format("{}.{:02}", i % 5000, i % 100)},
                      std::move(tags), Bool{i % 3 == 0}, F64{i * 0.25},
                      i % 4 == 0 ? DecodedValue{Str{"a short note about this row"}} : DecodedValue{}}};
}

std::vector<DecodedValue> make_rows(int n, int from = 0) {
    std::vector<DecodedValue> rows;
    for (int i = 0; i < n; ++i) rows.push_back(make_row(from + i));
    return rows;
}

template <class T>
T must(std::expected<T, cache::Error> r, const char* what) {
    if (!r) {
        std::fprintf(stderr, "%s failed: %s\n", what, r.error().display().c_str());
        std::exit(1);
    }
    if constexpr (!std::is_void_v<T>) return std::move(*r);
}

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path base = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "zorva-bench-cache-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = tmpl;
    {
        auto store = must(cache::Cache::open(dir / "store", 2048), "open");

        // One entry of about 1 KB.
        const auto one = make_rows(3);
        std::vector<std::uint8_t> bytes;
        if (!archive_entry(CachedEntry{one, {"public.orders"}}, bytes)) return 1;
        must(store.put("one", one, {"public.orders"}), "put");
        constexpr int kGets = 200000;
        std::size_t rows_seen = 0;
        for (int i = 0; i < 1000; ++i) rows_seen += must(store.get("one"), "get")->rows.size();
        auto t0 = Clock::now();
        for (int i = 0; i < kGets; ++i) rows_seen += must(store.get("one"), "get")->rows.size();
        const double get_s = seconds_since(t0);
        fmt::print("get of a {}-byte entry ({} rows): {:.2f} us ({} gets)\n", bytes.size(), one.size(),
                   get_s / kGets * 1e6, kGets);

        constexpr int kPuts = 20000;
        t0 = Clock::now();
        for (int i = 0; i < kPuts; ++i) {
            must(store.put(fmt::format("put-{}", i), one, {"public.orders", "public.customers"}), "put");
        }
        const double put_s = seconds_since(t0);
        fmt::print("put of the same entry with two tags: {:.2f} us ({} puts)\n", put_s / kPuts * 1e6, kPuts);
        must(store.clear(), "clear");

        // Eviction by tag, for two shapes: many entries per tag, and few.
        for (const auto& [entries, tags] : {std::pair{100000, 100}, std::pair{10000, 1000}}) {
            const auto row = make_rows(1);
            for (int i = 0; i < entries; ++i) {
                must(store.put(fmt::format("{:064x}", i), row, {fmt::format("public.table_{}", i % tags)}), "put");
            }
            must(store.sync(), "sync");
            t0 = Clock::now();
            for (int t = 0; t < tags; ++t) {
                must(store.invalidate(std::vector<std::string>{fmt::format("public.table_{}", t)}), "invalidate");
            }
            const double inv_s = seconds_since(t0);
            const auto st = must(store.stat(), "stat");
            if (st.entry_count != 0) {
                std::fprintf(stderr, "%llu entries left\n", static_cast<unsigned long long>(st.entry_count));
                return 1;
            }
            fmt::print("evicted {} entries by {} tags ({} per tag): {:.0f} entries/s, {:.2f} ms per invalidation\n",
                       entries, tags, entries / tags, entries / inv_s, inv_s / tags * 1e3);
        }
        if (rows_seen == 0) return 1;
    }
    std::filesystem::remove_all(dir);
    return 0;
}
