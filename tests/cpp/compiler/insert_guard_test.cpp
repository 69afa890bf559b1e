// The guard an enclosing conditional leaves for the next insert: the insert
// takes it, and so does every insert its values hoisted, since those rows only
// belong in the database when the outer one is written.
#include <gtest/gtest.h>

#include <string>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/debug.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "support/compile.hpp"
#include "support/compiler_probe.hpp"

namespace {

using Probe = zorva::compiler::CompilerProbe;

using zorva::compiler::Compiler;
// The scope a statement starts in: no construct around it.
const zorva::compiler::ShapeScope insert_guard_root_scope;
namespace ir = zorva::ir;
namespace parse = zorva::parse;

// Built on first use and alive until the program ends, so the reference stays good for each
// Compiler made from it.
const zorva::schema::SchemaDescriptor& insert_guard_fixture() {
    static const zorva::schema::SchemaDescriptor schema = zorva::testing::golden_schema("insert");
    return schema;
}

// Throws because gtest's ASSERT macros cannot be used in a function that returns a value.
parse::Stmt insert_guard_statement(const std::string& text) {
    auto stmt = parse::parse(text);
    if (!stmt) throw std::runtime_error("does not parse: " + text);
    return std::move(*stmt);
}

// The parser takes whole statements, so the condition is wrapped in a select and its result copied
// out.
parse::Expr guard_condition() { return insert_guard_statement("select <str>$c = 'y'").get_if<parse::SelectStmt>()->result; }

// The reference points into `stmt`, which the caller has to keep alive.
const ir::IrInsert& insert_of(const ir::IrStmt& stmt) {
    const auto* insert = stmt.get_if<ir::IrInsert>();
    if (insert == nullptr) throw std::runtime_error("not an insert");
    return *insert;
}

TEST(InsertGuard, ReachesTheInsertsItsValuesHoisted) {
    Compiler c = Compiler::with_config(insert_guard_fixture(), false);
    // Must be set before the compile, since the first insert compiled takes it.
    Probe::insert_guard(c) = guard_condition();
    const ir::IrStmt compiled = c.compile_stmt(insert_guard_root_scope, insert_guard_statement(
        "insert User { name := 'a', best_friend := (insert User { name := 'b' }),"
        " friends := (insert User { name := 'c' }) }"));
    const auto& outer = insert_of(compiled);
    ASSERT_TRUE(outer.guard.has_value());
    // One for the single link and one for the multi link: both forms of value must pass the guard
    // on.
    ASSERT_EQ(outer.nested_ctes.size(), 2u);
    for (const auto& cte : outer.nested_ctes) {
        const auto& nested = insert_of(cte.stmt);
        ASSERT_TRUE(nested.guard.has_value()) << cte.name;
        // Compared as debug text, so the copies must agree in content.
        EXPECT_EQ(ir::debug_text(*nested.guard), ir::debug_text(*outer.guard)) << cte.name;
    }
    // Taken, not copied: a guard left behind would also bind the next statement. The hoisted CTEs
    // have likewise moved from the compiler's output into the insert.
    EXPECT_FALSE(Probe::insert_guard(c).has_value());
    EXPECT_TRUE(Probe::output(c).nested_dml_ctes.empty());
}

// The counterpart: the same hoisting with no guard set must not invent one.
TEST(InsertGuard, WithoutOneNoInsertIsGuarded) {
    Compiler c = Compiler::with_config(insert_guard_fixture(), false);
    const ir::IrStmt compiled =
        c.compile_stmt(insert_guard_root_scope,
                       insert_guard_statement("insert User { name := 'a', best_friend := (insert User { name := 'b' }) }"));
    const auto& outer = insert_of(compiled);
    EXPECT_FALSE(outer.guard.has_value());
    ASSERT_EQ(outer.nested_ctes.size(), 1u);
    EXPECT_FALSE(insert_of(outer.nested_ctes.front().stmt).guard.has_value());
}

}  // namespace
