// What golden files cannot show of calls and existence tests: the warnings of
// comparisons over multi-links, and the suggestion of a close function name
// over schemas made to order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/text/similarity.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"
#include "support/compile.hpp"

namespace {

using zorva::compiler::Compiler;
using zorva::testing::compile;

const zorva::schema::SchemaDescriptor& calls_fixture() {
    static const zorva::schema::SchemaDescriptor schema = zorva::testing::golden_schema("calls");
    return schema;
}

const std::string kMultiLink =
    "possibly more than one element returned by an expression in a FILTER clause (multi-link '.friends.name'); "
    "wrap with any() to make intent explicit";

TEST(Calls, ComparisonsOverMultiLinksWarnOutsideQuantifiers) {
    struct Case {
        const char* text;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"select User { name } filter .friends.name = $n", {kMultiLink}},
        {"select User { name } filter 'cy' = .friends.name", {kMultiLink}},
        {"select User { name } filter .friends.name = 'a' or .friends.name = 'b'", {kMultiLink, kMultiLink}},
        // Membership in the values: a text's contains is a test per value.
        {"select User { name } filter contains(.friends.age, 30)",
         {"possibly more than one element returned by an expression in a FILTER clause (multi-link '.friends.age'); "
          "wrap with any() to make intent explicit"}},
        // Read per element, or under the quantifier's count: no warning.
        {"select User { name } filter any(.friends.name = $n)", {}},
        {"select User { name } filter any(.friends.name = 'a' or .name = 'b')", {}},
        {"select User { name } filter all(.friends.name = 'a' or .name = 'b')", {}},
        {"select User { name } filter exists .friends", {}},
    };
    for (const auto& c : cases) {
        auto out = compile(calls_fixture(), c.text);
        ASSERT_TRUE(out) << c.text << ": " << out.error().message();
        EXPECT_EQ(out->warnings, c.warnings) << c.text;
    }
}

zorva::schema::FunctionDescriptor function(std::string module, std::string name) {
    zorva::schema::FunctionDescriptor f;
    f.module = std::move(module);
    f.name = std::move(name);
    f.return_pg_type = "int8";
    return f;
}

TEST(Calls, SuggestionsTakeTheClosestNameAndTheLaterOfEqualOnes) {
    // The scores the suggestions below rest on.
    EXPECT_NEAR(zorva::text::jaro_winkler("nmae", "name"), 0.925, 1e-9);
    EXPECT_NEAR(zorva::text::jaro_winkler("lenn", "len"), 0.941666666667, 1e-9);
    EXPECT_NEAR(zorva::text::jaro_winkler("lenn", "lent"), 0.883333333333, 1e-9);
    EXPECT_NEAR(zorva::text::jaro_winkler("lenn", "left"), 0.733333333333, 1e-9);

    struct Case {
        std::vector<zorva::schema::FunctionDescriptor> functions;
        const char* called;
        std::optional<std::string> suggestion;
    };
    // Calls written in a module of no standard-library namespace see the
    // schema's functions alone, in every module.
    const Case cases[] = {
        {{function("a", "lent"), function("a", "len")}, "lenn", "a::len"},
        {{function("a", "len"), function("a", "lent")}, "lenn", "a::len"},
        {{function("a", "lent")}, "lenn", "a::lent"},
        {{function("a", "left")}, "lenn", "a::left"},
        {{function("a", "lamp")}, "lenn", std::nullopt},  // 0.55 with its prefix bonus
        {{function("a", "name"), function("b", "name")}, "nmae", "b::name"},
        {{function("b", "name"), function("a", "name")}, "nmae", "a::name"},
        {{}, "lenn", std::nullopt},
    };
    for (const auto& c : cases) {
        zorva::schema::SchemaDescriptor schema;
        schema.functions = c.functions;
        const Compiler compiler = Compiler::with_config(schema, false);
        EXPECT_EQ(compiler.suggest_function_name(std::string("m"), c.called), c.suggestion) << c.called;
    }
    // Without a module the standard library's own names come first, and a
    // schema function of an equal score after them wins.
    zorva::schema::SchemaDescriptor schema;
    EXPECT_EQ(Compiler::with_config(schema, false).suggest_function_name(std::nullopt, "lenn"), "std::len");
    schema.functions = {function("default", "len")};
    EXPECT_EQ(Compiler::with_config(schema, false).suggest_function_name(std::nullopt, "lenn"), "default::len");
}

}  // namespace
