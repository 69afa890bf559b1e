// What golden files cannot show of loops, conflicts and object unions: the
// types a loop gives its variable, the compiler's scopes after a body fails,
// the loop-update switch read from the environment, the conflict clause's IR and
// a union read as a subject type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/debug.hpp"
#include "core/parse/parse.hpp"
#include "core/query/compile.hpp"
#include "core/schema/descriptors.hpp"
#include "support/compile.hpp"
#include "support/compiler_probe.hpp"

namespace {

using Probe = zorva::compiler::CompilerProbe;

using zorva::compiler::CompileFailure;
using zorva::compiler::Compiler;
// The scope a statement starts in: no construct around it.
const zorva::compiler::ShapeScope loops_root_scope;
namespace ir = zorva::ir;
namespace parse = zorva::parse;

// The schema is built on the first call and then lives until the program ends, so the tests share
// one object and a reference to it stays valid after the call returns.
const zorva::schema::SchemaDescriptor& loops_fixture() {
    static const zorva::schema::SchemaDescriptor schema = zorva::testing::golden_schema("for");
    return schema;
}

// Text that does not parse throws with the query in the message, so a mistyped query stops its
// test instead of reading an empty result.
parse::Stmt loops_statement(const std::string& text) {
    auto stmt = parse::parse(text);
    if (!stmt) throw std::runtime_error("does not parse: " + text);
    return std::move(*stmt);
}

// Compiles one loop on a compiler of its own, so no binding left by one query can reach the next.
// Any other statement throws, and an error of the compile itself passes through to the test.
ir::IrFor loop_of(const std::string& text) {
    Compiler c = Compiler::with_config(loops_fixture(), false);
    ir::IrStmt compiled = c.compile_stmt(loops_root_scope, loops_statement(text));
    auto* loop = compiled.get_if<ir::IrFor>();
    if (loop == nullptr) throw std::runtime_error("not a loop: " + text);
    // The pointer reaches into the local compiled statement, so the loop is moved out before that
    // statement is destroyed on return.
    return std::move(*loop);
}

// The kind of iterator follows the form of the loop's source, and its type follows the elements.
// The ASSERT checks stop the test before a null pointer of the wrong kind is read.
TEST(LoopCompile, IteratorKindsAndTheirTypes) {
    using I = ir::IrForIterator;
    const auto literals = loop_of("for x in {1, 2, 3} union (insert User { name := <str>x })");
    const auto* values = literals.iterator.get_if<I::Values>();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->exprs.size(), 3u);
    EXPECT_EQ(values->pg_type, "int8");
    EXPECT_EQ(literals.var_name, "x");

    // An empty set has no element to take a type from. It stays a list of values, with none in it,
    // and its variable is typed text.
    const auto empty = loop_of("for x in {} union (insert User { name := 'n' })");
    ASSERT_NE(empty.iterator.get_if<I::Values>(), nullptr);
    EXPECT_TRUE(empty.iterator.get_if<I::Values>()->exprs.empty());
    EXPECT_EQ(empty.iterator.get_if<I::Values>()->pg_type, "text");

    EXPECT_EQ(loop_of("for x in {1.5} union (select x)").iterator.get_if<I::Values>()->pg_type, "float8");

    // An array of integer literals types its elements by the first one.
    const auto unpacked = loop_of("for x in array_unpack([1, 2]) union (insert User { name := <str>x })");
    // The call stays a set-returning iterator although its array holds only literals; it is not
    // unfolded into a list of values.
    const auto* set = unpacked.iterator.get_if<I::SetReturning>();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->pg_type, "int8");

    // Both sources are queries, and the scalar flag tells them apart: selecting User yields
    // objects, selecting User.name yields plain values.
    const auto objects = loop_of("for u in (select User) union (select u { name })");
    const auto* query = objects.iterator.get_if<I::Query>();
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(query->scalar);
    const auto names = loop_of("for n in (select User.name) union (select n)");
    ASSERT_NE(names.iterator.get_if<I::Query>(), nullptr);
    EXPECT_TRUE(names.iterator.get_if<I::Query>()->scalar);
}

// The body is written without a filter, so the one found here was added by the compiler. It
// mentions the loop variable typed uuid, which ties the selected object to the current turn of the
// loop.
TEST(LoopCompile, ObjectVariableIsTheLoopsIdAndNamesItsSource) {
    const auto loop = loop_of("for u in (select User) union (select u { name })");
    const auto* body = loop.body->get_if<ir::IrSelect>();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->filter.has_value());
    const std::string filter = ir::debug_text(*body->filter);
    EXPECT_NE(filter.find("ForVar { name: \"u\", pg_type: Some(\"uuid\") }"), std::string::npos) << filter;
}

// The inner variable gets a name of its own in the IR, x__1, while the outer one keeps x. The
// insert in the innermost body must read x__1: its name comes from the set {2}, not from {1}.
TEST(LoopCompile, InnerLoopOverTheSameNameReadsItsOwnSource) {
    const auto outer = loop_of("for x in {1} union (for x in {2} union (insert User { name := <str>x }))");
    const auto* inner = outer.body->get_if<ir::IrFor>();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(outer.var_name, "x");
    EXPECT_EQ(inner->var_name, "x__1");
    const auto* insert = inner->body->get_if<ir::IrInsert>();
    ASSERT_NE(insert, nullptr);
    // The quotes belong to the searched text, so a reference to the outer variable, printed as
    // "x", cannot match.
    EXPECT_NE(ir::debug_text(insert->assignments.front().second).find("\"x__1\""), std::string::npos);
}

// The compiler is held here rather than inside loop_of, because its state is read after the
// exception. The source compiles and the unknown pointer stands in the body, so the failure comes
// while the loop's bindings are in place. A scope left behind would bind u for the next statement
// on this compiler.
TEST(LoopCompile, ScopesArePutBackWhenTheBodyFails) {
    Compiler c = Compiler::with_config(loops_fixture(), false);
    EXPECT_THROW(c.compile_stmt(loops_root_scope,
                                loops_statement("for u in (select User) union (select u { nosuch })")), CompileFailure);
    EXPECT_TRUE(Probe::scopes(c).empty());
    EXPECT_TRUE(Probe::loop_ctes(c).empty());
}

// The switch is read when each compile starts, in a fresh process: it lets every
// update through as a loop body, and nothing else.
TEST(LoopCompile, DebugSwitchAcceptsEveryUpdateBody) {
    // In this style each child starts the binary again and runs the test from its top to its own
    // EXPECT_EXIT. A variable set in one child therefore reaches neither the parent nor the next
    // child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The update chooses its rows by name alone; x stands only in the set clause. With the switch
    // off the compile must refuse this body, which is the result the children compare with.
    const std::string update =
        "for x in (select User filter .name = 'bob') union (update User filter .name = 'ann' set { friends += x, "
        "name := 'q' })";
    EXPECT_FALSE(zorva::testing::compile(loops_fixture(), update));
    // The child exits with 0 only if the update compiles and the delete is still refused. The
    // empty pattern accepts whatever is printed to standard error.
    EXPECT_EXIT(
        {
            setenv("ZORVA_DBG_FORUPD", "1", 1);
            const bool updates = zorva::testing::compile(loops_fixture(), update).has_value();
            const bool deletes = zorva::testing::compile(loops_fixture(), "for x in {1} union (delete User)").has_value();
            std::exit(updates && !deletes ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The exit code is turned round here: 0 means that the update was refused.
    EXPECT_EXIT(
        {
            setenv("ZORVA_DBG_FORUPD", "\xff", 1);  // not UTF-8: the switch is off
            std::exit(zorva::testing::compile(loops_fixture(), update) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    // What compiles under the switch is not served from the compiled-query cache
    // once the switch is off.
    EXPECT_EXIT(
        {
            setenv("ZORVA_DBG_FORUPD", "1", 1);
            const bool on = zorva::query::compile_with_config(update, loops_fixture(), false).has_value();
            unsetenv("ZORVA_DBG_FORUPD");
            const bool off = zorva::query::compile_with_config(update, loops_fixture(), false).has_value();
            std::exit(on && !off ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Gives the conflict clause of an insert, moved out of the local statement. An insert without the
// clause throws as any other statement does, so the tests never read an empty one.
ir::IrConflict conflict_of(const std::string& text) {
    Compiler c = Compiler::with_config(loops_fixture(), false);
    ir::IrStmt compiled = c.compile_stmt(loops_root_scope, loops_statement(text));
    auto* insert = compiled.get_if<ir::IrInsert>();
    if (insert == nullptr || !insert->unless_conflict) throw std::runtime_error("no conflict clause: " + text);
    return std::move(*insert->unless_conflict);
}

TEST(ConflictCompile, TargetIsBareAndElseAddressesTheTableByName) {
    const auto bare = conflict_of("insert User { name := 'x' } unless conflict");
    // Without a target and an else branch all three parts stay empty.
    EXPECT_FALSE(bare.on || bare.do_update || bare.do_update_where);

    // An else branch that only selects still becomes an update, setting id to the id the row
    // already has. The row is not changed, but PostgreSQL returns a row from an update on conflict
    // and none when it does nothing.
    const auto read_back = conflict_of("insert User { name := 'x' } unless conflict on .email else (select User)");
    ASSERT_TRUE(read_back.on.has_value());
    // The alias is empty because PostgreSQL takes the columns of a conflict target without a table
    // name before them.
    EXPECT_EQ(ir::debug_text(*read_back.on), "ColumnRef { alias: \"\", column: \"email\", pg_type: \"text\" }");
    ASSERT_TRUE(read_back.do_update.has_value());
    ASSERT_EQ(read_back.do_update->size(), 1u);
    EXPECT_EQ(read_back.do_update->front().first, "id");
    EXPECT_EQ(ir::debug_text(read_back.do_update->front().second),
              "ColumnRef { alias: \"User\", column: \"id\", pg_type: \"uuid\" }");

    // The filter of the else update becomes the condition of the conflict update. Its .age is read
    // through the table name User, which in PostgreSQL means the row already stored, not the one
    // being inserted.
    const auto updates = conflict_of(
        "insert User { name := 'x' } unless conflict on .email else (update User filter .age < 3 set { age := .age })");
    ASSERT_TRUE(updates.do_update_where.has_value());
    EXPECT_NE(ir::debug_text(*updates.do_update_where).find("alias: \"User\", column: \"age\""), std::string::npos);
}

// Post and Note meet in Content, so their union can stand as a subject of that type. User and Post
// give no such type, and the compiler must throw rather than pick one side.
TEST(UnionCompile, UnionSubjectReadsAsItsCommonType) {
    Compiler c = Compiler::with_config(loops_fixture(), false);
    EXPECT_EQ(c.expr_as_type_name(loops_statement("select Post union Note").get_if<parse::SelectStmt>()->result),
              "default::Content");
    EXPECT_THROW(c.expr_as_type_name(loops_statement("select User union Post").get_if<parse::SelectStmt>()->result),
                 CompileFailure);
}

}  // namespace
