// Which selects count as yielding at most one row, by their text and by their
// compiled filter.
#include <gtest/gtest.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/read/at_most_one.hpp"
#include "core/parse/parse.hpp"
#include "support/compile.hpp"
#include "support/compiler_probe.hpp"

namespace {

using Probe = zorva::compiler::CompilerProbe;

namespace b = zorva::ir::build;
using zorva::compiler::Compiler;

// Built on the first call and kept for the rest of the run, so the references handed out here and
// by user() stay valid in every test.
const zorva::schema::SchemaDescriptor& at_most_one_fixture() {
    static const zorva::schema::SchemaDescriptor schema = zorva::testing::golden_schema("select");
    return schema;
}

// Relies on the fixture listing first the type that the queries below call User.
const zorva::schema::TypeDescriptor& user() { return at_most_one_fixture().types.front(); }

// Works on the parsed statement alone, before anything is compiled.
TEST(AtMostOne, ByTheSelectText) {
    struct Case {
        const char* text;
        bool one;
    };
    // A literal limit of 1 is enough, while a parameter is not, since its value is unknown here.
    // Otherwise one side of an "and" must equate an exclusive property of the type itself; under
    // "or" the other branch could still match more rows.
    const Case cases[] = {
        {"select User { name } limit 1", true},
        {"select User filter .email = $e", true},  // email is exclusive
        {"select User filter $i = .id", true},     // the key, on either side
        {"select User filter .age > 3 and .id = $x", true},
        {"select User filter .name = $n and .age = 3", false},
        {"select User limit 2", false},
        {"select User limit $n", false},
        {"select User filter .email = $e or .id = $i", false},
        {"select User filter User.email = $e", false},  // only relative paths count
        {"select User filter .best_friend.email = $e", false},
        {"select User", false},
    };
    for (const auto& c : cases) {
        auto stmt = zorva::parse::parse(c.text);
        ASSERT_TRUE(stmt) << c.text;
        // The result of get_if is dereferenced unchecked, so every text in the table must be a
        // select.
        EXPECT_EQ(zorva::compiler::selects_at_most_one(*stmt->get_if<zorva::parse::SelectStmt>(), user()), c.one)
            << c.text;
    }
}

// Asks the same of compiled expressions, where properties have become columns.
TEST(AtMostOne, ByTheCompiledFilter) {
    EXPECT_TRUE(Compiler::pins_exclusive(user(), b::eq(b::col("t0", "email", "text"), b::param(0))));
    EXPECT_TRUE(Compiler::pins_exclusive(user(), b::eq(b::param(0), b::col("t0", "id", "uuid"))));
    EXPECT_TRUE(Compiler::pins_exclusive(
        user(), b::and_(b::eq(b::col("t0", "name", "text"), b::param(0)), b::eq(b::col("t0", "id", "uuid"), b::param(1)))));
    // A column on the left that pins nothing ends the test there.
    EXPECT_FALSE(Compiler::pins_exclusive(user(), b::eq(b::col("t0", "name", "text"), b::col("t1", "id", "uuid"))));
    // With "or true" the filter holds for every row, so the equality on the key limits nothing.
    EXPECT_FALSE(Compiler::pins_exclusive(
        user(), b::bin(b::eq(b::col("t0", "id", "uuid"), b::param(0)), zorva::ir::BinOpKind::Or, b::boolean(true))));
}

TEST(MutationGuard, GoesToTheSlotOfTheStatementKind) {
    Compiler c = Compiler::with_config(at_most_one_fixture(), false);
    // Returns a copy, because the parse result is a temporary. It is not checked, so the text must
    // parse.
    auto subject = [](const char* text) { return *zorva::parse::parse_expr(text); };
    const auto guard = *zorva::parse::parse_expr("$flag");
    c.set_mutation_guard(subject("(update User set { name := 'x' })"), guard);
    // The shape around the delete must not hide which statement is inside.
    c.set_mutation_guard(subject("(delete User) { name }"), guard);
    EXPECT_TRUE(Probe::update_guard(c) && Probe::delete_guard(c));
    // Has to come before the next call, which fills this slot.
    EXPECT_FALSE(Probe::insert_guard(c));
    c.set_mutation_guard(subject("User"), guard);  // anything else guards the next insert
    EXPECT_TRUE(Probe::insert_guard(c));
}

}  // namespace
