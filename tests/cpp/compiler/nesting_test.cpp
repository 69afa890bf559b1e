// Queries at the parser's nesting limit compile, or fail with an error, within a
// 1 MiB thread stack: the compiler's own recursion is bounded. Run from a
// sanitizer build, CompilerNesting.StackUse prints the figures the compiler's
// limit was chosen by.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/nesting.hpp"
#include "core/parse/parse.hpp"
#include "core/parse/parser.hpp"
#include "support/compile.hpp"
#include "support/small_stack.hpp"

namespace {

using zorva::testing::stack_used;

// A statement nested n times: the head, the prefix n times, the core, the
// suffix n times.
struct Form {
    const char* name;
    std::string head;
    std::string prefix;
    std::string core;
    std::string suffix;

    std::string text(std::size_t n) const {
        std::string out = head;
        for (std::size_t i = 0; i < n; ++i) out += prefix;
        out += core;
        for (std::size_t i = 0; i < n; ++i) out += suffix;
        return out;
    }
};

const std::vector<Form>& forms() {
    static const std::vector<Form> all = {
        {"filter parentheses", "select User filter ", "(", ".name = 'a'", ")"},
        {"filter not", "select User filter ", "not ", ".name = 'a'", ""},
        {"filter or chain", "select User filter .name = 'a'", " or .name = 'a'", "", ""},
        {"sum chain", "select 1", " + 1", "", ""},
        {"conditionals", "select ", "1 if true else ", "2", ""},
        {"nested shapes", "select User ", "{ friends: ", "{ name }", " }"},
        {"shapes over shapes", "select User", " { name }", "", ""},
        {"shapes over selects", "select ", "(select ", "User { n := .name }", ") { n }"},
        {"nested link clauses", "select User ", "{ friends: ", "{ name }", " filter .name = 'a' }"},
        {"detached", "select ", "detached ", "User", ""},
        {"path steps", "select User", ".best_friend", ".name", ""},
        {"unary minus", "select ", "-", "1", ""},
        {"casts", "select ", "<int64>", "1", ""},
        {"parenthesised sums", "select ", "(1 + ", "1", ")"},
        {"powers", "select ", "2 ** ", "2", ""},
        {"coalesce chain", "select User filter 1 = ", ".age ?? ", "1", ""},
        {"calls", "select ", "len(", "'a'", ")"},
        {"aggregates over walks", "select User filter ", "count((select .friends filter ", "true", ")) > 0"},
        {"existence tests", "select User filter ", "exists (select .friends filter ", "true", ")"},
    };
    return all;
}

// The largest n the parser accepts for a form.
std::size_t deepest_accepted(const Form& f) {
    std::size_t lo = 0;
    std::size_t hi = 4 * zorva::parse::kMaxNesting;
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (zorva::parse::parse(f.text(mid))) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

const zorva::schema::SchemaDescriptor& fixture() {
    static const zorva::schema::SchemaDescriptor schema = zorva::testing::golden_schema("select");
    return schema;
}

TEST(CompilerNesting, DeepestQueriesEndOnASmallStack) {
    for (const Form& f : forms()) {
        const std::string text = f.text(deepest_accepted(f));
        bool returned = false;
        stack_used([&] {
            // Success or a user error are both fine; an internal error for a
            // construct still to come too. Only a crash is not.
            try {
                (void)zorva::testing::compile(fixture(), text);
            } catch (const std::exception&) {
            }
            returned = true;
        });
        EXPECT_TRUE(returned) << f.name;
    }
}

TEST(CompilerNesting, TooDeepIsAUserError) {
    // Each shape over a shape compiles the flattened statement again.
    const Form& f = forms()[6];
    const auto out = zorva::testing::compile(fixture(), f.text(zorva::compiler::kMaxCompileNesting + 5));
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().kind(), zorva::error::VexlError::Kind::Type);
    EXPECT_EQ(out.error().message(), "query is nested too deeply");
}

TEST(CompilerNesting, StackUse) {
    const std::size_t baseline = stack_used([] {});
    std::printf("%-22s %6s %9s  %s\n", "form", "depth", "KiB", "outcome");
    std::fflush(stdout);
    for (const Form& f : forms()) {
        const std::size_t n = deepest_accepted(f);
        const std::string text = f.text(n);
        std::string outcome;
        const std::size_t used = stack_used([&] {
            try {
                auto out = zorva::testing::compile(fixture(), text);
                outcome = out ? "compiled" : out.error().message();
            } catch (const std::exception& e) {
                outcome = e.what();
            }
        });
        std::printf("%-22s %6zu %9zu  %.60s\n", f.name, n, (used > baseline ? used - baseline : 0) / 1024,
                    outcome.c_str());
        std::fflush(stdout);
    }
}

}  // namespace
