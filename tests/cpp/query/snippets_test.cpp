// Fill expressions and trigger handlers refuse query parameters.
#include <gtest/gtest.h>

#include "core/ir/build.hpp"
#include "core/query/compile.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::query {
namespace {

using namespace ir::build;

// A failed ASSERT_FALSE in this void helper returns from the helper alone, so r.error() is not
// read on a result that holds a value, while the calling test goes on. The refusal must carry no
// position.
void expect_refused(const std::expected<std::string, error::VexlError>& r, std::string_view message) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), error::VexlError::Kind::Syntax);
    EXPECT_EQ(r.error().message(), message);
    EXPECT_FALSE(r.error().position());
}

TEST(Snippets, QueryParametersAreRefused) {
    expect_refused(fill_expr_sql(param(0), {"x"}), "fill expressions may not contain query parameters");
    EXPECT_EQ(fill_expr_sql(str("No content"), {}), "'No content'");

    auto handler = output(insert(source("default::Log", "Log", "t0"), {}));
    param(handler, "x");
    expect_refused(trigger_handler_sql(handler), "trigger handlers may not contain query parameters");
    // With both parameter lists emptied the same insert is accepted, which shows that the refusal
    // above came from the parameter.
    handler.param_names.clear();
    handler.param_tuple_types.clear();
    auto written = trigger_handler_sql(handler);
    ASSERT_TRUE(written);
    EXPECT_NE(written->find("INSERT INTO"), std::string::npos);
}

TEST(Snippets, FillExpressionSyntaxErrorPointsIntoTheExpression) {
    const schema::SchemaDescriptor empty;
    // The parenthesis is never closed, so parsing fails, and unlike the refusals above this error
    // has to carry a position.
    auto r = compile_fill_expr("default::Post", "(1 +", empty);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), error::VexlError::Kind::Syntax);
    EXPECT_TRUE(r.error().position());
}

}  // namespace
}  // namespace zorva::query
