// The nesting limit: deep input of every recursive form ends in "query is nested
// too deeply: …" instead of a stack overflow, operator chains of hundreds of terms
// still parse, chains of `or` and `and` of any length are no nesting, and at the
// limit parsing and walking the tree fit easily in a 1 MiB thread stack. Run
// from a sanitizer build, NestingLimit.StackUse prints the stack figures the
// limit was chosen by.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/parse/ast_debug.hpp"
#include "core/parse/parse.hpp"
#include "core/parse/parser.hpp"
#include "support/small_stack.hpp"

namespace {

using namespace zorva::parse;

using zorva::testing::stack_used;
const std::string_view kTooDeep = kNestedTooDeeply;

enum class Via { Expr, Stmt };

// A form nested n times: the head, the prefix repeated n times, the core, the
// suffix n times, the tail.
struct Form {
    const char* name;
    Via via;
    std::string prefix;
    std::string core;
    std::string suffix;
    std::string head = {};
    std::string tail = {};

    std::string text(std::size_t n) const {
        std::string out = head;
        out.reserve(n * (prefix.size() + suffix.size()) + core.size() + head.size() + tail.size());
        for (std::size_t i = 0; i < n; ++i) out += prefix;
        out += core;
        for (std::size_t i = 0; i < n; ++i) out += suffix;
        out += tail;
        return out;
    }
};

// Every way of nesting: the recursive rules, and the chains built in loops.
const std::vector<Form>& forms() {
    static const std::vector<Form> all = {
        {"parentheses", Via::Expr, "(", "1", ")"},
        {"prefix minus", Via::Expr, "-", "1", ""},
        {"not", Via::Expr, "not ", "a", ""},
        {"exists", Via::Expr, "exists ", "a", ""},
        {"power", Via::Expr, "2 ** ", "2", ""},
        {"casts", Via::Expr, "<str>", "x", ""},
        {"conditionals", Via::Expr, "a if b else ", "c", ""},
        {"detached", Via::Expr, "detached ", "x", ""},
        {"arrays", Via::Expr, "[", "1", "]"},
        {"sets", Via::Expr, "{", "1", "}"},
        {"tuples", Via::Expr, "(1, ", "1", ")"},
        {"named tuples", Via::Expr, "(a := ", "1", ")"},
        {"calls", Via::Expr, "f(", "1", ")"},
        {"call filters", Via::Expr, "f(x filter ", "1", ")"},
        {"subscripts", Via::Expr, "x[", "1", "]"},
        {"sub-queries", Via::Expr, "(select ", "1", ")"},
        {"bare selects", Via::Stmt, "select ", "1", ""},
        {"inserts", Via::Expr, "insert T { a := ", "1", " }"},
        {"shapes", Via::Expr, "{ a: ", "{ b }", " }", "User "},
        {"free objects", Via::Expr, "{ a := ", "1", " }"},
        {"tuple types", Via::Expr, "tuple<", "int64", ">", "<", ">x"},
        {"array types", Via::Expr, "tuple<array<", "int64", ">>", "<", ">x"},
        {"analyze", Via::Stmt, "analyze ", "select 1", ""},
        {"with", Via::Stmt, "with a := 1 ", "select 1", ""},
        {"for", Via::Stmt, "for x in y ", "select 1", ""},
        {"union chain", Via::Expr, "a union ", "a", ""},
        {"sum chain", Via::Expr, "a + ", "a", ""},
        {"subscript chain", Via::Expr, "", "x", "[1]"},
        {"shape chain", Via::Expr, "", "x", " { a }"},
    };
    return all;
}

// Chains of `or` and `and`, which are no nesting however long: generated code
// writes "any of these" with as many terms as it has values.
const std::vector<Form>& flat_chains() {
    static const std::vector<Form> all = {
        {"or chain", Via::Expr, "a or ", "a", ""},
        {"and chain", Via::Expr, "a and ", "a", ""},
        {"or of ands", Via::Expr, "a and b or ", "a", ""},
        {"in a filter", Via::Stmt, ".a = 1 or ", ".a = 1", "", "select User filter "},
        {"chained chains", Via::Expr, "(a or a) or ", "a", ""},
    };
    return all;
}

std::expected<Expr, zorva::error::VexlSyntaxError> parse_as_expr(const Form& f, const std::string& text) {
    if (f.via == Via::Expr) return parse_expr(text);
    auto s = parse(text);
    if (!s) return std::unexpected(s.error());
    return Expr(Expr::SubQuery{std::move(*s)});
}

// The largest n the parser accepts for a form.
std::size_t deepest_accepted(const Form& f) {
    std::size_t lo = 0;
    std::size_t hi = 4 * kMaxNesting;
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (parse_as_expr(f, f.text(mid))) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

TEST(NestingLimit, DeepInputFailsCleanlyOnASmallStack) {
    for (const Form& f : forms()) {
        for (std::size_t n : {kMaxNesting + 1, std::size_t{20000}}) {
            const std::string text = f.text(n);
            std::optional<zorva::error::VexlSyntaxError> error;
            stack_used([&] {
                auto r = parse_as_expr(f, text);
                if (!r) error = r.error();
            });
            ASSERT_TRUE(error.has_value()) << f.name << " x" << n;
            EXPECT_EQ(error->message, kTooDeep) << f.name << " x" << n;
            EXPECT_EQ(error->line, 1u);
            EXPECT_LE(error->col, text.size()) << f.name;
        }
    }
}

// The refusal tells a user how deep the forms they write nest: as many parentheses, calls,
// arrays and tuples as it says, and fewer sub-selects and shapes.
TEST(NestingLimit, TheRefusalSaysHowDeepTheFormsNest) {
    const std::vector<Form> said = {
        {"parentheses", Via::Stmt, "(", "1", ")", "select "},
        {"calls", Via::Stmt, "f(", "1", ")", "select "},
        {"arrays", Via::Stmt, "[", "1", "]", "select "},
        {"tuples", Via::Stmt, "(1, ", "1", ")", "select "},
    };
    for (const Form& f : said) EXPECT_EQ(deepest_accepted(f), 48u) << f.name;
    const std::vector<Form> fewer = {
        {"sub-selects", Via::Stmt, "(select ", "1", ")", "select "},
        {"shapes", Via::Stmt, "{ a := (select A ", "{ b }", ") }", "select A "},
    };
    for (const Form& f : fewer) EXPECT_LT(deepest_accepted(f), 48u) << f.name;
    EXPECT_NE(kTooDeep.find("about 48 parentheses"), std::string_view::npos);
}

TEST(NestingLimit, ErrorIsAtTheTokenWhereTheLimitIsCrossed) {
    // Each "-" is one level deeper than the one before; the error names the
    // first one past the limit, well before the end of the text.
    auto r = parse_expr(std::string(5000, '-') + "1");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, kTooDeep);
    EXPECT_GT(r.error().col, kMaxNesting - 20);
    EXPECT_LE(r.error().col, kMaxNesting);
    // In a chain it is the operator whose link would be one too many.
    std::string chain = "a";
    for (int i = 0; i < 3000; ++i) chain += " + a";
    auto c = parse_expr(chain);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().message, kTooDeep);
    const std::size_t at = c.error().col - 1;
    EXPECT_EQ(chain.substr(at, 1), "+");
    EXPECT_LT(at, 5 * kMaxNesting);
}

TEST(NestingLimit, ChainsOfOrAndAndAreNoNesting) {
    for (const Form& f : flat_chains()) {
        const std::string text = f.text(20000);
        std::unique_ptr<Expr> tree;
        stack_used([&] {
            auto r = parse_as_expr(f, text);
            if (r) tree = std::make_unique<Expr>(std::move(*r));
        });
        ASSERT_TRUE(tree) << f.name;
        stack_used([&] { tree.reset(); });
    }
    // An operand nested past the limit is still refused, as is a chain nested
    // in the right operands of another.
    auto deep = parse_expr("a or " + std::string(kMaxNesting, '-') + "1 or a");
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().message, kTooDeep);
    std::string nested = "a";
    for (std::size_t i = 0; i < kMaxNesting; ++i) nested = "a or (" + nested + ")";
    auto right = parse_expr(nested);
    ASSERT_FALSE(right);
    EXPECT_EQ(right.error().message, kTooDeep);
}

TEST(NestingLimit, LongGeneratedQueriesStillParse) {
    // Hundreds of terms, as query builders write them.
    std::string filter;
    for (int i = 0; i < 500; ++i) filter += (i ? " or " : "") + std::string("(.id = ") + std::to_string(i) + " and .kind = 'k')";
    auto r = parse("select User { name, friends: { name } filter " + filter + " } filter " + filter + " order by .name");
    ASSERT_TRUE(r) << r.error().message;

    std::string ins = "select {";
    for (int i = 0; i < 2000; ++i) ins += std::to_string(i) + ", ";
    ins += "0}";
    EXPECT_TRUE(parse(ins));

    std::string path = "select a";
    for (int i = 0; i < 5000; ++i) path += ".b";  // steps lengthen one path, they do not nest
    EXPECT_TRUE(parse(path));

    std::string script;
    for (int i = 0; i < 2000; ++i) script += "select " + std::to_string(i) + ";";
    auto s = parse_script(script);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size(), 2000u);
}

// The depth of an operand counts in the chain it starts: chains that each fit
// may not be stacked into a tree deeper than the limit.
TEST(NestingLimit, DepthOfOperandsIsCarriedIntoChains) {
    auto sum_chain = [](const std::string& first, std::size_t terms) {
        std::string out = first;
        for (std::size_t i = 1; i < terms; ++i) out += " + a";
        return out;
    };
    const std::size_t terms = kMaxNesting * 2 / 3;
    const std::string inner = "(" + sum_chain("a", terms) + ")";
    EXPECT_TRUE(parse_expr(inner));
    auto stacked = parse_expr(sum_chain(inner, terms));
    ASSERT_FALSE(stacked);
    EXPECT_EQ(stacked.error().message, kTooDeep);

    // The same holds for a postfix chain over a deep operand, and for a select
    // alias, whose every use in the filter stands for the whole result.
    std::string subscripts = inner;
    for (std::size_t i = 0; i < terms; ++i) subscripts += "[1]";
    EXPECT_FALSE(parse_expr(subscripts));
    std::string calls;
    for (std::size_t i = 0; i < kMaxNesting / 24; ++i) calls += "f(";
    calls += "n";
    for (std::size_t i = 0; i < kMaxNesting / 24; ++i) calls += ")";
    EXPECT_TRUE(parse("select " + inner + " filter " + calls));
    auto aliased = parse("select n := " + inner + " filter " + calls);
    ASSERT_FALSE(aliased);
    EXPECT_EQ(aliased.error().message, kTooDeep);
}

// For every form at the deepest nesting accepted, and every chain of `or` and
// `and` at 20,000 terms: the stack that parsing takes, and the stack that
// copying, comparing, printing and destroying the tree take, each on a 1 MiB
// thread.
TEST(NestingLimit, StackUse) {
    const std::size_t baseline = stack_used([] {});
    auto net = [&](const std::function<void()>& f) {
        const std::size_t used = stack_used(f);
        return used > baseline ? used - baseline : 0;
    };
    std::size_t worst_parse = 0;
    std::size_t worst_walk = 0;
    std::printf("%-16s %6s %8s %8s %8s %8s %8s  (KiB)\n", "form", "depth", "parse", "copy", "compare", "print",
                "destroy");
    std::vector<std::pair<const Form*, std::size_t>> measured;
    for (const Form& f : forms()) {
        const std::size_t n = deepest_accepted(f);
        // Every recursive form allows a few dozen levels at least, every chain
        // hundreds of links.
        EXPECT_GE(n, std::size_t{20}) << f.name;
        measured.emplace_back(&f, n);
    }
    for (const Form& f : flat_chains()) measured.emplace_back(&f, 20000);
    for (const auto& [form, n] : measured) {
        const Form& f = *form;
        const std::string text = f.text(n);
        bool parsed = false;
        const std::size_t parse = net([&] { parsed = parse_as_expr(f, text).has_value(); });
        ASSERT_TRUE(parsed) << f.name;

        auto tree = std::make_unique<Expr>(*parse_as_expr(f, text));
        std::unique_ptr<Expr> copy;
        const std::size_t copying = net([&] { copy = std::make_unique<Expr>(*tree); });
        bool same = false;
        const std::size_t comparing = net([&] { same = *copy == *tree; });
        EXPECT_TRUE(same) << f.name;
        std::size_t printed = 0;
        const std::size_t printing = net([&] { printed = debug_text(*copy).size(); });
        EXPECT_GT(printed, 0u) << f.name;
        const std::size_t destroying = net([&] {
            copy.reset();
            tree.reset();
        });

        std::printf("%-16s %6zu %8.1f %8.1f %8.1f %8.1f %8.1f\n", f.name, n, parse / 1024.0, copying / 1024.0,
                    comparing / 1024.0, printing / 1024.0, destroying / 1024.0);
        worst_parse = std::max(worst_parse, parse);
        worst_walk = std::max({worst_walk, copying, comparing, printing, destroying});
    }
    std::printf("worst: parse %.1f KiB, walk %.1f KiB of %zu KiB (limit %zu)\n", worst_parse / 1024.0,
                worst_walk / 1024.0, zorva::testing::kSmallStack / 1024, kMaxNesting);
    // Most of the stack is left to a compiler that recurses over the same tree.
    // The quarter was measured on optimised builds, sanitised ones among them; an
    // unoptimised sanitiser build keeps every temporary in a padded frame of its
    // own and only prints its figures (deep input still ends cleanly there, above).
#ifdef __OPTIMIZE__
    EXPECT_LT(worst_parse, zorva::testing::kSmallStack / 4);
    EXPECT_LT(worst_walk, zorva::testing::kSmallStack / 4);
#endif
}

}  // namespace
