// The schema's own texts compiled outside any query: defaults, constraints and
// computed pointers. They are not statements, so golden folders cannot hold them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/query/schema_texts.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/schema/descriptors.hpp"
#include "core/sql/emit.hpp"
#include "support/compile.hpp"

namespace {

namespace compiler = zorva::compiler;
namespace ir = zorva::ir;
namespace query = zorva::query;
namespace schema = zorva::schema;
using zorva::error::VexlError;

// The golden users schema, with a computed pointer of each kind and a global.
const schema::SchemaDescriptor& users() {
    // The lambda runs once, on the first call, and its result serves every test in this file.
    static const schema::SchemaDescriptor s = [] {
        // The fixture is taken as plain lists so that entries can be added; make then builds a
        // descriptor from the changed lists.
        schema::SchemaLists lists = zorva::testing::golden_schema("select");
        lists.globals.push_back({.name = "me", .module = "default", .scalar_type = "str"});
        // This reference points into lists, so it must not be used after lists is moved into make.
        auto& user = lists.types.at(0);
        // The position matters: ComputedInType reads this entry as computed.at(1) and the next as
        // computed.at(2). Anything inserted earlier in the list shifts both.
        user.computed.push_back({.name = "display", .expression = ".name ++ '!'"});
        user.computed.push_back({.name = "buddies", .expression = ".friends", .link_target = "default::User", .link_multi = true});
        auto made = schema::SchemaDescriptor::make(std::move(lists));
        // This function returns a reference and so cannot use ASSERT macros, which need a void
        // function. The exception fails the test that called it and carries the reason.
        if (!made) throw std::runtime_error(made.error());
        return std::move(*made);
    }();
    return s;
}

// An empty optional means that the text gives no column default. A parameter, another pointer, a
// sub-select and a syntax error all end that way, without telling them apart.
TEST(ColumnDefault, OnlyWhatTheTableAloneCanEvaluate) {
    struct Case {
        const char* text;
        std::optional<std::string> sql;
    };
    // Constant arithmetic is written out rather than folded: 1 + 2 stays (1 + 2).
    const Case cases[] = {
        {"'x'", "'x'"},
        {"1 + 2", "(1 + 2)"},
        {"'x' filter false", "'x'"},  // only the result is compiled
        {".name ++ '!'", std::nullopt},
        {"$p", std::nullopt},
        {"(select User limit 1)", std::nullopt},
        {"1 +", std::nullopt},  // does not parse
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(query::column_default_sql(c.text, users()), c.sql);
    }
}

// These texts compile without error; what stops them from being column defaults is found
// afterwards by examining the compiled expression.
TEST(ColumnDefault, BlockersNameTheFirstObstacle) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // A global is reported with the same words as a query parameter. The fourth case shows that
    // the search goes into operands and call arguments, and the last that it stops at the first
    // obstacle from the left.
    const Case cases[] = {
        {"$p", "a query parameter"},
        {"global me", "a query parameter"},
        {"(select User limit 1)", "a sub-select"},
        {"1 + count((select User))", "a sub-select"},
        {"<str>$p ++ (select 'x')", "a query parameter"},  // the left operand first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto compiled = compiler::compile_scalar_default(c.text, users());
        ASSERT_TRUE(compiled) << compiled.error();
        EXPECT_EQ(compiler::default_blocker(*compiled), c.reason);
    }
    // This call is built by hand with a column as its argument, so the blocker has to be found
    // inside the call and not at the top.
    ir::IrFunctionCall call{.return_pg_type = "text", .schema = std::nullopt, .name = "lower",
                            .args = {ir::build::col("t0", "name", "text")}, .sql_template = std::nullopt};
    EXPECT_EQ(compiler::default_blocker(ir::IrExpr(std::move(call))), "a reference to another pointer");
    // A bare literal has no blocker, which is reported as an empty optional rather than an empty
    // text.
    EXPECT_EQ(compiler::default_blocker(ir::IrExpr(ir::IrLiteral{std::string("x")})), std::nullopt);
}

// Here the error is a plain string, not a VexlError with a kind, so only the text can be checked.
TEST(ColumnDefault, ErrorsAreMessagesOnly) {
    auto bad = compiler::compile_scalar_default("1 +", users());
    ASSERT_FALSE(bad);
    EXPECT_FALSE(bad.error().empty());
    auto unknown = compiler::compile_scalar_default("<nosuch>1", users());
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "unknown type 'nosuch'");
}

// The result is a pair: the column to write and the expression for its value.
TEST(InlinedDefault, TheRowAnInsertWouldWrite) {
    auto nick = compiler::compile_inlined_default("User", "email", ".name ++ '!'", users());
    ASSERT_TRUE(nick) << nick.error().message();
    EXPECT_EQ(nick->first, "email");
    // The default may read another property of the row, here through the alias t0. A column
    // default must refuse the same text.
    EXPECT_EQ(zorva::sql::emit_expr(nick->second), "(\"t0\".\"name\" || '!')");
    auto link = compiler::compile_inlined_default("User", "best_friend", "(select User limit 1)", users());
    ASSERT_TRUE(link) << link.error().message();
    // A link is stored in a column named after it with _id added, while the property above keeps
    // its own name.
    EXPECT_EQ(link->first, "best_friend_id");
    auto syntax = compiler::compile_inlined_default("User", "email", ".name ++", users());
    ASSERT_FALSE(syntax);
    EXPECT_EQ(syntax.error().kind(), VexlError::Kind::Syntax);
    auto unknown = compiler::compile_inlined_default("User", "nosuch", "'x'", users());
    ASSERT_FALSE(unknown);
    // The caller passed the short name User, but the message prints the qualified one.
    EXPECT_EQ(unknown.error().message(), "object type 'default::User' has no link or property 'nosuch'");
}

// Columns appear without a table alias, and the type may be given by its qualified or its short
// name.
TEST(ConstraintExpr, ColumnsUnqualifiedParametersPositional) {
    EXPECT_EQ(query::compile_constraint_expr(".age >= 0", "default::User", users()), "(\"age\" >= 0)");
    // The named parameter $min becomes the position $1, and its int64 cast becomes int8.
    EXPECT_EQ(query::compile_constraint_expr(".age >= <int64>$min", "User", users()),
              "(\"age\" >= ($1)::int8)");
    auto syntax = query::compile_constraint_expr(".age >=", "User", users());
    ASSERT_FALSE(syntax);
    EXPECT_EQ(syntax.error().kind(), VexlError::Kind::Syntax);
    auto unknown = query::compile_constraint_expr(".nosuch > 1", "User", users());
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind(), VexlError::Kind::Unknown);
}

// The result has two layers. The outer one fails on an error; the inner one is empty when the
// computed pointer yields objects, which is a success without a column value.
TEST(ComputedInType, AColumnValueOrNothingForObjects) {
    const auto& user = users().types.at(0);
    auto display = compiler::compile_computed_in_type(user.computed.at(1), "default::User", users());
    ASSERT_TRUE(display) << display.error().message();
    ASSERT_TRUE(display->has_value());
    // The two stars take off both layers, so both must have been asserted first.
    EXPECT_EQ(compiler::infer_ir_type(**display), "text");
    auto buddy = compiler::compile_computed_in_type(user.computed.at(2), "default::User", users());
    ASSERT_TRUE(buddy) << buddy.error().message();
    EXPECT_FALSE(buddy->has_value());
    // The pointer itself is valid here; only the type name it is compiled against is unknown.
    auto unknown = compiler::compile_computed_in_type(user.computed.at(1), "default::Nobody", users());
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), "unknown type 'default::Nobody'");
}

// Only the two markers for untyped literals are translated; a real type name comes back unchanged.
TEST(LiteralSentinel, UntypedLiteralsAsRealTypes) {
    EXPECT_EQ(compiler::literal_sentinel_to_pg("__int_literal"), "int8");
    EXPECT_EQ(compiler::literal_sentinel_to_pg("__float_literal"), "float8");
    EXPECT_EQ(compiler::literal_sentinel_to_pg("text"), "text");
}

}  // namespace
