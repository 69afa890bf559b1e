// What updates and deletes share: the guard an enclosing conditional leaves
// for the next one (the statement takes it into its filter, last, and leaves
// the slot empty), and the columns every implementor table gives a write that
// fans out.
#include <gtest/gtest.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/debug.hpp"
#include "core/parse/parse.hpp"
#include "support/compile.hpp"
#include "support/compiler_probe.hpp"

namespace {

using Probe = zorva::compiler::CompilerProbe;

namespace b = zorva::ir::build;
using zorva::compiler::Compiler;
// The scope a statement starts in: no construct around it.
const zorva::compiler::ShapeScope dml_rows_root_scope;

const zorva::schema::SchemaDescriptor& dml_rows_fixture() {
    static const zorva::schema::SchemaDescriptor schema = zorva::testing::golden_schema("update");
    return schema;
}

// `.name = 'a'` and the guard `.age > 1`, over the row "t0".
std::string filter_and_guard() {
    return zorva::ir::debug_text(b::and_(b::eq(b::col("t0", "name", "text"), b::str("a")),
                                         b::bin(b::col("t0", "age", "int8"), zorva::ir::BinOpKind::Gt, b::int64(1))));
}

TEST(DmlGuard, AnUpdateEndsItsFilterWithTheGuard) {
    Compiler c = Compiler::with_config(dml_rows_fixture(), false);
    Probe::update_guard(c) = *zorva::parse::parse_expr(".age > 1");
    auto stmt = zorva::parse::parse("update User filter .name = 'a' set { age := 3 }");
    ASSERT_TRUE(stmt);
    const auto update = c.compile_update(dml_rows_root_scope, *stmt->get_if<zorva::parse::UpdateStmt>());
    ASSERT_TRUE(update.filter);
    EXPECT_EQ(zorva::ir::debug_text(*update.filter), filter_and_guard());
    EXPECT_FALSE(Probe::update_guard(c));
}

TEST(DmlGuard, ADeleteEndsItsFilterWithTheGuard) {
    Compiler c = Compiler::with_config(dml_rows_fixture(), false);
    Probe::delete_guard(c) = *zorva::parse::parse_expr(".age > 1");
    auto stmt = zorva::parse::parse("delete User filter .name = 'a'");
    ASSERT_TRUE(stmt);
    const auto del = c.compile_delete(dml_rows_root_scope, *stmt->get_if<zorva::parse::DeleteStmt>());
    ASSERT_TRUE(del.filter);
    EXPECT_EQ(zorva::ir::debug_text(*del.filter), filter_and_guard());
    EXPECT_FALSE(Probe::delete_guard(c));
}

// A path subject's inner update takes the guard, and the rows the path reaches
// come after it.
TEST(DmlGuard, APathSubjectKeepsTheGuardBeforeThePathRows) {
    Compiler c = Compiler::with_config(dml_rows_fixture(), false);
    Probe::update_guard(c) = *zorva::parse::parse_expr(".age > 1");
    auto stmt = zorva::parse::parse("update Post.author set { age := 3 }");
    ASSERT_TRUE(stmt);
    const auto update = c.compile_update(dml_rows_root_scope, *stmt->get_if<zorva::parse::UpdateStmt>());
    const auto* conjunction = update.filter ? update.filter->get_if<zorva::ir::Box<zorva::ir::IrBinOp>>() : nullptr;
    ASSERT_TRUE(conjunction);
    EXPECT_EQ(zorva::ir::debug_text((*conjunction)->left),
              zorva::ir::debug_text(b::bin(b::col("t0", "age", "int8"), zorva::ir::BinOpKind::Gt, b::int64(1))));
    EXPECT_FALSE(Probe::update_guard(c));
}

// Properties, then the column of each single link kept in the owner's row; a
// single link kept in a junction table and multi-links have none.
TEST(DmlRows, FannedOutWritesReadThePropertiesAndTheSingleLinkColumns) {
    EXPECT_EQ(Compiler::poly_dml_columns(dml_rows_fixture().types.front()),
              (std::vector<std::string>{"id", "name", "email", "age", "best_friend_id"}));
}

}  // namespace
