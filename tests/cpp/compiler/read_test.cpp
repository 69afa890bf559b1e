// What golden files cannot show of the read road: parameter names, warnings,
// compiles on many threads at once, and the subject diagnostic on standard
// error. The compiled SQL itself is in tests/compile/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/ir/compiler/compile.hpp"
#include "core/parse/parse.hpp"
#include "support/compile.hpp"

namespace {

using zorva::testing::compile;

// The schema is built on the first call and then shared by const reference. C++ makes the
// initialisation of a local static thread-safe, and the threads of the concurrent test all read
// this one object.
const zorva::schema::SchemaDescriptor& read_fixture() {
    static const zorva::schema::SchemaDescriptor schema = zorva::testing::golden_schema("select");
    return schema;
}

// The shared head of the warning text. It ends in a space because each case appends its own part,
// which starts with a parenthesis.
const std::string kMultiValued = "possibly more than one element returned by an expression in a FILTER clause ";

// The lists are compared whole, so an extra, missing or reordered name fails as surely as a wrong
// one.
TEST(ReadRoad, ParametersAreNamedInOrderOfFirstUse) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // In the second case $b gets the first place from the shape, $a the second from the filter,
    // and the later $b adds nothing, which gives b, a. In the third the filter comes before offset
    // and limit, which gives x, o, l.
    const Case cases[] = {
        {"select User { name } filter .name = $n order by .name limit 10", {"n"}},
        // The shape compiles before the filter; a name used twice is listed once.
        {"select User { name, older := .age + $b } filter .email = $a or .age = $b", {"b", "a"}},
        {"select User.friends { name } filter .name = $x order by .email offset $o limit $l", {"x", "o", "l"}},
        {"select User { name, posts := .<author[is Post] { title } } filter .name = $n", {"n"}},
    };
    for (const auto& c : cases) {
        // The ASSERT must come before the result is dereferenced. It also ends the test, so later
        // cases do not run once one fails to compile.
        auto out = compile(read_fixture(), c.text);
        ASSERT_TRUE(out) << c.text << ": " << out.error().message();
        EXPECT_EQ(out->param_names, c.names) << c.text;
    }
}

// A filter that may yield several values still compiles. The doubt is reported only in the
// warnings of a successful result, so each case first requires success.
TEST(ReadRoad, FiltersOverSeveralValuesWarn) {
    struct Case {
        const char* text;
        std::vector<std::string> warnings;
    };
    // A backlink can reach several posts for one user. In the second case the subject is a free
    // object, so User in the filter means every User. The last case filters on the subject's own
    // property and pins that no warning appears.
    const Case cases[] = {
        {"select User { name } filter .<author[is Post].title = 'Hello'",
         {kMultiValued + "(backlink '.<author[is Post].title'); wrap with any() to make intent explicit"}},
        {"select {a := 1} filter User.name = 'ann'",
         {kMultiValued + "(every 'User'); wrap with any() to make intent explicit"}},
        {"select User { name } filter .name = 'ann'", {}},
    };
    for (const auto& c : cases) {
        auto out = compile(read_fixture(), c.text);
        ASSERT_TRUE(out) << c.text << ": " << out.error().message();
        EXPECT_EQ(out->warnings, c.warnings) << c.text;
    }
}

TEST(ReadRoad, ErrorsComeWithTheirKinds) {
    using Kind = zorva::error::VexlError::Kind;
    struct Case {
        const char* text;
        Kind kind;
        // The default lets rows of kind Type leave this member out; it is compared only for rows
        // of kind Unknown.
        zorva::error::UnknownKind unknown = zorva::error::UnknownKind::Type;
    };
    const Case cases[] = {
        {"select Nosuch", Kind::Unknown, zorva::error::UnknownKind::Type},
        {"select User { nmae }", Kind::Unknown, zorva::error::UnknownKind::Link},
        {"select User.frends", Kind::Unknown, zorva::error::UnknownKind::Link},
        {"select .name", Kind::Type},
        {"select User filter .<nothing = $x", Kind::Type},
        {"select User filter .loop = 1", Kind::Type},
    };
    for (const auto& c : cases) {
        auto out = compile(read_fixture(), c.text);
        ASSERT_FALSE(out) << c.text;
        EXPECT_EQ(out.error().kind(), c.kind) << c.text;
        if (c.kind == Kind::Unknown) {
            EXPECT_EQ(out.error().unknown_kind(), c.unknown) << c.text;
        }
        // Every one of these errors must come without a source position, whatever its kind.
        EXPECT_FALSE(out.error().position()) << c.text;
    }
}

// The parenthesised union on the left is flattened: the two nested unions become one list of three
// operands, not a pair whose first member is another union.
TEST(ReadRoad, UnionsOfValuesCompileOperandByOperand) {
    // Each leaf a statement of its own, in written order; the writer joins
    // their rows. One side at the top must be a path to a stored property.
    auto stmt = zorva::parse::parse("select ('x' union User.email) union User.name");
    ASSERT_TRUE(stmt);
    auto out = zorva::compiler::compile_with_config(*stmt, read_fixture(), false);
    ASSERT_TRUE(out) << out.error().message();
    // The pointer refers into out, so out must outlive the checks below. The size is asserted
    // before the operands are indexed.
    const auto* u = out->stmt.get_if<zorva::ir::IrStmt::ScalarUnion>();
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->operands.size(), 3u);
    // The literal becomes a plain select, while the two property paths become path selects.
    EXPECT_TRUE(u->operands[0].is<zorva::ir::IrSelect>());
    EXPECT_TRUE(u->operands[1].is<zorva::ir::IrPathSelect>());
    EXPECT_TRUE(u->operands[2].is<zorva::ir::IrPathSelect>());
}

TEST(ReadRoad, ThreadsCompilingOneTextGetOneStatement) {
    const std::string text =
        "select User { name, posts := .<author[is Post] { title }, friends: { name } order by .name } "
        "filter .name = $n order by .name";
    const auto expected = compile(read_fixture(), text);
    ASSERT_TRUE(expected) << expected.error().message();
    // All eight slots exist before the first thread starts, and each thread writes only its own.
    // The vector never reallocates while they run, so no lock is needed.
    std::vector<std::string> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The index is captured by value because the loop changes it while threads run. The rest
        // is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 50; ++round) {
                auto out = compile(read_fixture(), text);
                got[i] = out ? out->sql : out.error().message();
                // Stopping at the first mismatch keeps the wrong text, or the error message, in
                // the slot. Another round would overwrite it and hide the failure from the main
                // thread.
                if (got[i] != expected->sql) return;
            }
        });
    }
    // Every thread is joined before any slot is read.
    for (auto& t : threads) t.join();
    for (const auto& sql : got) EXPECT_EQ(sql, expected->sql);
}

// The subject diagnostic, in a fresh process: it writes to standard error and
// reads the environment when each compile starts.
TEST(ReadRoad, SubjectDiagnosticPrintsEachSubjectRead) {
    // In this style the child process runs the test binary again up to the death test, rather than
    // only forking, so the quiet compile above is repeated there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto quiet = compile(read_fixture(), "select User { name }");
    ASSERT_TRUE(quiet);
    // The child exits with 0 only if its SQL equals that of the quiet compile, so the diagnostic
    // may add output but must not change the result.
    EXPECT_EXIT(
        {
            setenv("ZORVA_DBG_SUBJ", "", 1);
            auto out = compile(read_fixture(), "select User { name }");
            std::exit(out && out->sql == quiet->sql ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^DBG subj Path\\(Path \\{ steps: \\[Name\\(\"User\"\\)\\], partial: false \\}\\)\n.+\n$");
    // The variable is removed explicitly because the child inherits the environment the tests were
    // started with. The pattern then requires an empty standard error.
    EXPECT_EXIT(
        {
            unsetenv("ZORVA_DBG_SUBJ");
            std::exit(compile(read_fixture(), "select User { name }") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
    // A value that cannot be read as text must not make the compile fail either: the exit code
    // still has to be 0.
    EXPECT_EXIT(
        {
            setenv("ZORVA_DBG_SUBJ", "\xff", 1);  // not UTF-8: the switch is off
            std::exit(compile(read_fixture(), "select User { name }") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
