// A hit of the compiled-query cache on a text of about 200 bytes, on one thread,
// beside the parse time of the same text (what a hit saves at the least), then
// the hit rate of 8 threads that each compile their own distinct texts over and
// over (800 texts in all against 1,024 entries in 16 shards of 64), in
// microseconds.
//   bench_query_cache [seconds]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/parse/parse.hpp"
#include "core/query/compile.hpp"
#include "core/query/query_cache.hpp"
#include "core/schema/descriptors.hpp"
#include "timing.hpp"

namespace {

namespace s = zorva::schema;

const char* const kQuery =
    "select User { name, email, best_friend: { name, email }, friends: { name } order by .name limit 5 } "
    "filter .name = $name and .email = $email and .age >= 18 order by .name desc then .email limit 20";

// A single type whose links point back at itself, enough for the fields kQuery names.
s::SchemaDescriptor user_schema() {
    s::TypeDescriptor user{.name = "User", .module = "default", .table = "User"};
    for (const char* name : {"id", "name", "email", "age"}) {
        // Only "id" starts with an i, so it alone becomes uuid here; "age" is text until its type
        // is replaced below.
        user.properties.push_back(s::PropertyDescriptor{.name = name, .pg_type = name[0] == 'i' ? "uuid" : "text"});
    }
    // Indexes follow the order of the name list above: 0 is id and 3 is age. Reordering that list
    // means changing these too.
    user.properties[0].is_pk = true;
    user.properties[3].pg_type = "int8";
    user.links.push_back(s::LinkDescriptor{.name = "best_friend", .target = "default::User"});
    user.multilinks.push_back(s::MultiLinkDescriptor{.name = "friends", .target = "default::User"});
    s::SchemaLists lists;
    lists.types.push_back(std::move(user));
    return *s::SchemaDescriptor::make(std::move(lists));
}

}  // namespace

int main(int argc, char** argv) {
    using zorva::bench::median_us;
    namespace q = zorva::query;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const s::SchemaDescriptor schema = user_schema();
    // Collects something from each timed call and is printed at the end, so the compiler cannot
    // drop the calls as unused.
    std::size_t sink = 0;

    // Fills the cache, so the timed calls below find the text there, and reports a failure before
    // those calls dereference their results unchecked.
    auto first = q::compile_with_config(kQuery, schema, false);
    if (!first) {
        std::fprintf(stderr, "does not compile: %s\n", first.error().message().c_str());
        return 1;
    }
    const double hit = median_us([&] { sink += q::compile_with_config(kQuery, schema, false)->get() != nullptr; },
                                 seconds);
    const double parse = median_us([&] { sink += zorva::parse::parse(kQuery).has_value(); }, seconds);
    std::printf("text %zu bytes: hit %.3f us, parse %.3f us\n", std::string(kQuery).size(), hit, parse);

    // The hit-rate part starts from an empty cache, without the entry of the timed query.
    q::clear_query_cache();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 100;
    // With 50 rounds and only the first missing, the best possible rate is 49 / 50 = 0.980.
    constexpr int kRounds = 50;
    std::atomic<long> hits{0};
    std::atomic<long> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::string> texts;
            std::vector<q::CompiledQueryRef> seen(kPerThread);  // held, so no address is reused
            for (int i = 0; i < kPerThread; ++i) {
                // The number ranges do not overlap (thread 0 has 0 to 99, thread 7 has 700 to
                // 799), so no thread gets a hit from another's work.
                texts.push_back("select User { name } filter .age = " + std::to_string(t * kPerThread + i));
            }
            // Counted locally and added to the shared atomic once, which keeps the threads from
            // contending over it inside the loop.
            long local_hits = 0;
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < kPerThread; ++i) {
                    auto r = q::compile_with_config(texts[i], schema, false);
                    // A hit is recognised by identity: the cache returned the same compiled query
                    // as in the round before. In the first round the slot is still empty, so
                    // nothing counts.
                    local_hits += *r == seen[i];
                    // After a miss the new query takes the slot, and the next round is compared
                    // with it. The move must follow the comparison, which still reads *r.
                    seen[i] = std::move(*r);
                }
            }
            hits += local_hits;
            calls += static_cast<long>(kRounds) * kPerThread;
        });
    }
    // The totals are complete only after the joins, since each thread adds its counts as its last
    // step.
    for (auto& th : threads) th.join();
    std::printf("8 threads, %d distinct texts: hit rate %.3f (first round misses by design)\n",
                kThreads * kPerThread, static_cast<double>(hits) / static_cast<double>(calls));
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
