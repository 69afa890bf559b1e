// Queries at the parser's nesting limit compile, or fail with an error, within a
// 1 MiB thread stack: the compiler's own recursion is bounded. Run from a
// sanitizer build, CompilerNesting.StackUse prints the figures the compiler's
// limit was chosen by.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/nesting.hpp"
#include "core/parse/parse.hpp"
#include "core/parse/parser.hpp"
#include "core/query/compile.hpp"
#include "support/compile.hpp"
#include "support/small_stack.hpp"

namespace {

using zorva::testing::stack_used;

// A statement nested n times: the head, the prefix n times, the core, the
// suffix n times, the tail.
struct Form {
    // Used only in failure messages and in the printed table; it is no part of the query.
    const char* name;
    std::string head;
    std::string prefix;
    std::string core;
    std::string suffix;
    // Most forms close with their repeated suffix and leave this out. It is for text that must
    // come once, after all the suffixes.
    std::string tail = {};

    // Prefix and suffix are repeated equally often, so brackets opened by one are closed by the
    // other. For the form "calls", n = 2 gives select len(len('a')); n = 0 leaves the head, the
    // core and the tail.
    std::string text(std::size_t n) const {
        std::string out = head;
        for (std::size_t i = 0; i < n; ++i) out += prefix;
        out += core;
        for (std::size_t i = 0; i < n; ++i) out += suffix;
        return out + tail;
    }
};

// Tests below pick forms by their index, such as 6 for shapes over shapes and 17 for aggregates
// over walks. Add new forms at the end, or change those indexes too.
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
    // Binary search: lo is taken as accepted and everything above hi as refused. Depth 0 is not
    // checked, and the search relies on a form that is refused at one depth being refused at every
    // greater one.
    std::size_t lo = 0;
    // A form that the parser accepts at every depth tried comes back as this bound, which is then
    // a cap and not a limit of the parser.
    std::size_t hi = 4 * zorva::parse::kMaxNesting;
    while (lo < hi) {
        // The middle is rounded up so that the range shrinks at each step. With lo = 3 and hi = 4
        // it is 4; rounded down it would be 3, and an accepted 3 would leave lo where it was for
        // ever.
        const std::size_t mid = (lo + hi + 1) / 2;
        if (zorva::parse::parse(f.text(mid))) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

const zorva::schema::SchemaDescriptor& nesting_fixture() {
    static const zorva::schema::SchemaDescriptor schema = zorva::testing::golden_schema("select");
    return schema;
}

TEST(CompilerNesting, DeepestQueriesEndOnASmallStack) {
    for (const Form& f : forms()) {
        // The search for the depth runs outside the measured call, on the test's own stack. Only
        // the compile of the finished text runs inside it.
        const std::string text = f.text(deepest_accepted(f));
        bool returned = false;
        stack_used([&] {
            // Success or a user error are both fine; an internal error for a
            // construct still to come too. Only a crash is not.
            try {
                (void)zorva::testing::compile(nesting_fixture(), text);
            } catch (const std::exception&) {
            }
            // Stands after the try block, so a compiled query, a returned error and a caught
            // exception all reach it.
            returned = true;
        });
        EXPECT_TRUE(returned) << f.name;
    }
}

// Chains of `or` and `and` are no nesting: however long, they compile wherever
// a condition or a value stands, on the same small stack.
TEST(CompilerNesting, LongChainsOfOrAndAndCompileOnASmallStack) {
    // The forms differ in where the chain stands, since each place may take its own path through
    // the compiler. What closes the surrounding construct is given as the tail, because a suffix
    // would be repeated with every link of the chain.
    const std::vector<Form> chains = {
        {"filter", "select User filter ", ".name = 'a' or ", ".name = 'b'", ""},
        {"and in a filter", "select User filter ", ".age != 1 and ", ".age != 2", ""},
        {"free select", "select ", "1 = 1 or ", "true", ""},
        {"shape value", "select User { x := ", ".name = 'a' or ", ".name = 'b'", "", " }"},
        {"shape alias", "select User { n := .name } filter ", ".n = 'a' or ", ".n = 'b'", ""},
        {"absolute paths", "select User filter ", "User.age = 1 or ", "User.age = 2", ""},
        {"group key", "group User using k := (", ".name = 'a' or ", ".name = 'b'", "", ") by k"},
        {"with binding", "with c := (", "1 = 1 or ", "true", "", ") select c"},
        {"array element", "select User { a := [", ".name = 'a' or ", ".name = 'b'", "", "] }"},
        {"conditional", "select User { x := 1 if ", ".name = 'a' or ", ".name = 'b'", "", " else 2 }"},
        {"update", "update User filter ", ".name = 'a' or ", ".name = 'b'", "", " set { age := 1 }"},
        {"sub-select", "select count((select User filter ", ".name = 'a' or ", ".name = 'b'", "", "))"},
        {"multi-link", "select User filter ", ".friends.name = 'a' or ", ".friends.name = 'b'", ""},
        {"exists", "select User filter exists (select .friends filter ", ".name = 'a' and ", ".name = 'b'", "", ")"},
        {"loop", "for x in {1, 2} union (select User filter ", ".age = x or ", ".age = x", "", ")"},
    };
    for (const Form& f : chains) {
        // This makes 10000 links and the core, so a recursion that went one level deeper per link
        // would show on the small stack.
        const std::string text = f.text(10000);
        std::optional<std::string> error;
        bool returned = false;
        // The statement is parsed inside the call and is local to it, so parsing, compiling and
        // destroying the long tree all use the small stack.
        stack_used([&] {
            auto stmt = zorva::parse::parse(text);
            if (!stmt) {
                error = stmt.error().message;
            } else if (auto out = zorva::query::compile_ast(*stmt, nesting_fixture(), false); !out) {
                error = out.error().message();
            }
            returned = true;
        });
        EXPECT_TRUE(returned) << f.name;
        // Stricter than the test above: here an error of the parser or of the compiler fails the
        // test, and its message is shown.
        EXPECT_EQ(error, std::nullopt) << f.name;
    }
}

TEST(CompilerNesting, TooDeepIsAUserError) {
    // Each shape over a shape compiles the flattened statement again.
    const Form& f = forms()[6];
    // Five levels past the compiler's limit must still be within what the parser accepts;
    // otherwise a syntax error would come back, and the checks of kind and message would fail.
    const auto out = zorva::testing::compile(nesting_fixture(), f.text(zorva::compiler::kMaxCompileNesting + 5));
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().kind(), zorva::error::VexlError::Kind::Type);
    EXPECT_EQ(out.error().message(), zorva::compiler::kNestedTooDeeply);
}

// The refusal tells a user how deep the forms they write nest, each as deep as it says.
TEST(CompilerNesting, TheRefusalSaysHowDeepTheFormsNest) {
    // Counts up one level at a time and returns the last depth before the first failure. That
    // failure must be the nesting refusal; a form failing for another reason would give a depth
    // that says nothing about the limit.
    const auto deepest_compiled = [](const Form& f) {
        std::size_t n = 0;
        while (zorva::testing::compile(nesting_fixture(), f.text(n + 1))) ++n;
        const auto refused = zorva::testing::compile(nesting_fixture(), f.text(n + 1));
        EXPECT_EQ(refused.error().message(), zorva::compiler::kNestedTooDeeply) << f.name;
        return n;
    };
    const std::string_view said = zorva::compiler::kNestedTooDeeply;
    // These are the forms for not, conditionals, nested shapes, unary minus and casts. Each must
    // stop between 58 and 62, the room that "about 60" in the message is given.
    for (const Form& f : {forms()[1], forms()[4], forms()[5], forms()[11], forms()[12]}) {
        const std::size_t n = deepest_compiled(f);
        EXPECT_TRUE(n >= 58 && n <= 62) << f.name << " " << n;
    }
    EXPECT_NE(said.find("about 60 expressions or shapes"), std::string_view::npos);
    // Each level adds both an exists and a select, and about half as many levels fit: 28 to 32,
    // against 58 to 62 for the forms above.
    const Form sub_selects{"sub-selects", "select User filter ", "exists (select User filter ", "true", ")"};
    const std::size_t n = deepest_compiled(sub_selects);
    EXPECT_TRUE(n >= 28 && n <= 32) << n;
    EXPECT_NE(said.find("about 30 sub-selects"), std::string_view::npos);
    // Checked exactly and not as a range, because the message gives 7 without "about". A change of
    // the limit that moves this depth must change the message as well.
    EXPECT_EQ(deepest_compiled(forms()[17]), 7u);
    EXPECT_NE(said.find("7 aggregates over relative sub-selects"), std::string_view::npos);
}

// Prints a table and checks nothing. The depth is the deepest the parser accepts, so for a query
// the compiler refuses, the figure is the stack used up to the refusal.
TEST(CompilerNesting, StackUse) {
    // What an empty call uses is taken off each figure, leaving the share of the compile itself.
    const std::size_t baseline = stack_used([] {});
    std::printf("%-22s %6s %9s  %s\n", "form", "depth", "KiB", "outcome");
    // Flushed here and after each row, so that the rows already printed are not lost if a later
    // form crashes the process.
    std::fflush(stdout);
    for (const Form& f : forms()) {
        const std::size_t n = deepest_accepted(f);
        const std::string text = f.text(n);
        std::string outcome;
        const std::size_t used = stack_used([&] {
            try {
                auto out = zorva::testing::compile(nesting_fixture(), text);
                outcome = out ? "compiled" : out.error().message();
            } catch (const std::exception& e) {
                outcome = e.what();
            }
        });
        // The sizes are unsigned, so a use below the baseline is shown as 0 instead of wrapping
        // round to a huge number. The division drops the remainder: 2000 bytes print as 1 KiB. The
        // outcome is cut to 60 characters to keep each row short.
        std::printf("%-22s %6zu %9zu  %.60s\n", f.name, n, (used > baseline ? used - baseline : 0) / 1024,
                    outcome.c_str());
        std::fflush(stdout);
    }
}

}  // namespace
