// Parse time per query over a corpus of typical queries: the median over many
// timed batches, beside the time that lexing alone takes (the floor that any
// parse pays), in microseconds.
//   bench_parse [seconds per query]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/parse/lexer.hpp"
#include "core/parse/parse.hpp"
#include "timing.hpp"

namespace {

// The first query is the reference case: a select of about 200 bytes with a
// shape, a filter and an ordering.
const char* const kCorpus[] = {
    "select User { name, email, created_at, friends: { name, email } order by .name limit 5 } filter .active and "
    ".age >= 18 and .name ilike $pattern order by .created_at desc empty last then .name limit 20",
    "select User { name, email } filter .id = <uuid>$id",
    "select User {\n  name,\n  friends: { name, @since } order by .name limit 10,\n  post_count := count(.<author[is "
    "Post])\n}\nfilter .active and .name ilike 'a%'\norder by .created_at desc empty last\noffset $offset limit 50",
    "insert default::User { name := 'Ada', email := \"ada@example.com\", tags := ['math', 'engines'] } unless conflict "
    "on .email else (select User filter .email = 'ada@example.com')",
    "update User filter .id = <uuid>$id set { score += 1.5, visits := .visits + 1, tags -= 'stale' }",
    "delete Post filter .created_at < <datetime>'2024-01-01T00:00:00Z' and not exists .comments",
    "with\n  recent := (select Post filter .created_at > cal::now() - <duration>'7 days'),\n  authors := "
    "recent.author\nselect authors { name, n := count(.<author) } order by .name",
    "group Order { total } using month := cal::date_trunc(.placed_at, 'month') by month order by month",
    "for x in {1, 2, 3} union (insert Counter { value := x * 10 ** 2, label := 'n' ++ <str>x })",
    "select math::abs(-42) + 3.14159 * 2e10 // 7 % 3 ?? 0 # trailing comment",
    "select (a := 1, b := 'two', c := 3.0n, d := true, e := [1, 2, 3][1:], f := (1, 2).0)",
    "select Product { name, price } filter .price ?= 9.99 and .name not like r'%\\sale%' limit 20",
    "select User filter .name in {'alice', 'bob', 'carol'} and .age >= 18 and .age <= 65 for update skip locked",
    "select Document { title, score := search::score(.body, $q) } filter pgvector::cosine_distance(.embedding, $vec) "
    "< 0.5 order by .score desc limit 5",
    "analyze select Account { balance } filter .owner.name = global current_user",
};

}  // namespace

int main(int argc, char** argv) {
    using zorva::bench::median_us;
    // Passed to median_us twice for each query, once for lexing and once for parsing, so the 15
    // queries make 30 timed runs.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
    std::size_t sink = 0;
    double total_lex = 0;
    double total_parse = 0;
    std::printf("%6s %9s %9s %6s  %s\n", "bytes", "lex us", "parse us", "ratio", "query");
    for (const char* q : kCorpus) {
        const std::string_view text(q);
        // Checked once, outside the timing, so that the figures are for successful parses only.
        // The timed lexing below also relies on it: it uses the token list without a test, which
        // is valid only for text that lexes. The first query that fails ends the run, after the
        // rows already printed.
        if (!zorva::parse::parse(text)) {
            std::fprintf(stderr, "does not parse: %s\n", q);
            return 1;
        }
        const double lex = median_us([&] { sink += zorva::parse::tokenize(text)->size(); }, seconds);
        // Adds 1 for each successful parse; using the result in this way keeps the call from being
        // optimised out.
        const double parse = median_us([&] { sink += zorva::parse::parse(text).has_value(); }, seconds);
        // The totals are sums of the medians for each query, not the median of a pass over the
        // whole corpus, so a long query weighs more than a short one.
        total_lex += lex;
        total_parse += parse;
        // The label is a copy, so replacing its newlines leaves the measured text as it was. A
        // query shorter than 60 bytes is taken whole, since substr stops at the end of the text.
        std::string shown(text.substr(0, 60));
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        // The ratio shows how much the parser adds to the floor: 2 us of lexing and 5 us of
        // parsing print as 2.50, so 3 of the 5 us are the parser's own. The size is that of the
        // full query, not of the shortened label, and the dots appear only where text was cut off.
        std::printf("%6zu %9.2f %9.2f %6.2f  %s%s\n", text.size(), lex, parse, parse / lex, shown.c_str(),
                    text.size() > 60 ? "..." : "");
    }
    std::printf("corpus: lex %.2f us, parse %.2f us in all (parse includes lexing)\n", total_lex, total_parse);
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
