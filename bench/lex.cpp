// Lexer throughput over a corpus of typical queries, in bytes per second.
//   bench_lex [seconds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/parse/lexer.hpp"

namespace {

// The entries mix plain, raw and backquoted text, escapes, numbers with exponents, parameters and
// multi-character operators, so that no single kind of token decides the figure. Each must lex
// without error, since a failure ends the run.
const char* const kCorpus[] = {
    "select User { name, email } filter .id = <uuid>$id",
    "select User {\n  name,\n  friends: { name, @since } order by .name limit 10,\n  post_count := count(.<author[is Post])\n}\nfilter .active and .name ilike 'a%'\norder by .created_at desc empty last\noffset $offset limit 50",
    "insert default::User { name := 'Ada', email := \"ada@example.com\", tags := ['math', 'engines'] } unless conflict on .email else (select User filter .email = 'ada@example.com')",
    "update User filter .id = <uuid>$id set { score += 1.5, visits := .visits + 1, tags -= 'stale' }",
    "delete Post filter .created_at < <datetime>'2024-01-01T00:00:00Z' and not exists .comments",
    "with\n  recent := (select Post filter .created_at > cal::now() - <duration>'7 days'),\n  authors := recent.author\nselect authors { name, n := count(.<author) } order by .name",
    "group Order { total } using month := cal::date_trunc(.placed_at, 'month') by month order by month",
    "for x in {1, 2, 3} union (insert Counter { value := x * 10 ** 2, label := 'n' ++ <str>x })",
    "select math::abs(-42) + 3.14159 * 2e10 // 7 % 3 ?? 0 # trailing comment",
    "select (a := 1, b := 'two', c := 3.0n, d := true, e := [1, 2, 3][1:], f := (1, 2).0)",
    "select Product { name, price } filter .price ?= 9.99 and .name not like r'%\\sale%' limit 20",
    "select `order` { `select`, `from` } filter .`where` != 'x\\n\\t\\u00e9'",
    "select User filter .name in {'alice', 'bob', 'carol'} and .age >= 18 and .age <= 65 for update skip locked",
    "select Document { title, score := search::score(.body, $q) } filter .embedding <-> $vec < 0.5 order by .score desc limit 5",
    "analyze select Account { balance } filter .owner.name = global current_user",
};

}  // namespace

// The time applies to each of the two measurements, so the default run takes about four seconds.
// Text that atof can't read gives 0, and each measurement then does a single round.
int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;

    // Each query alone, as compiles see them, and the whole corpus as one script.
    std::vector<std::string_view> queries(std::begin(kCorpus), std::end(kCorpus));
    std::string script;
    // 200 copies of the 15 queries make a script of 3,000 statements. The newline keeps the query
    // that ends in a # comment on a line of its own, apart from the text after it.
    for (int i = 0; i < 200; ++i)
        for (const char* q : kCorpus) (script += q) += ";\n";

    using clock = std::chrono::steady_clock;
    std::size_t checksum = 0;
    // Times whole rounds of one_round, which must return the number of bytes it lexed. The body
    // runs before the time is tested, so there is at least one round to report. A round that has
    // started is always finished and counted, so the last one may run past the limit.
    auto measure = [&](const char* label, auto&& one_round) {
        std::size_t bytes = 0;
        std::size_t rounds = 0;
        const auto start = clock::now();
        auto now = start;
        do {
            bytes += one_round();
            ++rounds;
            // This reading both ends the loop and gives the elapsed time below, so the span closes
            // with the last round counted.
            now = clock::now();
        } while (std::chrono::duration<double>(now - start).count() < seconds);
        const double elapsed = std::chrono::duration<double>(now - start).count();
        // MB here means a million bytes: 500,000,000 bytes in 2 s print as 250.0 MB/s.
        std::printf("%-28s %10.1f MB/s  (%zu rounds, %zu bytes)\n", label, bytes / elapsed / 1e6, rounds, bytes);
    };

    measure("lex: single queries", [&] {
        std::size_t bytes = 0;
        // The views were built before the clock started, so finding each query's length is not
        // part of the timing.
        for (auto q : queries) {
            auto toks = zorva::parse::tokenize(q);
            if (!toks) {
                std::fprintf(stderr, "lexing failed: %s\n", toks.error().message.c_str());
                std::exit(1);
            }
            checksum += toks->size();
            bytes += q.size();
        }
        return bytes;
    });
    measure("lex: one large script", [&] {
        // One call covers the whole script, so its tokens are all held at once, unlike the single
        // queries, whose tokens are freed after each call.
        auto toks = zorva::parse::tokenize(script);
        if (!toks) std::exit(1);
        checksum += toks->size();
        return script.size();
    });
    // The token counts are printed so that the compiler can't discard the results of the timed
    // calls.
    std::printf("(checksum %zu)\n", checksum);
    return 0;
}
