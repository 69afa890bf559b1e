/*
 * Checks the state a compiler gathers while it works and how that state behaves when a compile
 * fails. The probe reads fields such as the output and the anchors directly, while parameters and
 * aliases are requested through the compiler's own methods. Failures inside the compiler travel as
 * exceptions, and scope guards restore what they changed as the exception passes. The entry point
 * instead returns errors as values, which the last two tests check from parsed statements.
 */
#include <gtest/gtest.h>

#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "support/compiler_probe.hpp"

namespace {

using Probe = zorva::compiler::CompilerProbe;

using zorva::compiler::Compiler;

const zorva::schema::SchemaDescriptor kEmpty;

TEST(CompilerState, FreshCompilerIsEmpty) {
    Compiler c = Compiler::with_config(kEmpty, true);
    EXPECT_TRUE(Probe::output(c).param_names.empty());
    EXPECT_TRUE(Probe::output(c).cte_defs.empty());
    EXPECT_TRUE(Probe::output(c).warnings.empty());
    EXPECT_FALSE(Probe::in_function_body(c) || Probe::output(c).reads_globals);
    // This follows the true passed to with_config above.
    EXPECT_TRUE(Probe::allow_user_specified_id(c));
    EXPECT_FALSE(Probe::has_globals_fns(c));
}

TEST(CompilerState, ParametersAreListedOnceInOrderOfFirstUse) {
    Compiler c = Compiler::with_config(kEmpty, false);
    EXPECT_EQ(c.param_index("b"), 0u);
    EXPECT_EQ(c.param_index("a"), 1u);
    EXPECT_EQ(c.param_index("b"), 0u);
    EXPECT_EQ(c.param_index("B"), 2u);  // names are case-sensitive
    EXPECT_EQ(Probe::output(c).param_names, (std::vector<std::string>{"b", "a", "B"}));
    // The tuple types run parallel to the names, with one slot for each distinct parameter: four
    // lookups, three entries.
    EXPECT_EQ(Probe::output(c).param_tuple_types.size(), 3u);
}

TEST(CompilerState, AliasesCountFromZeroPerCompiler) {
    Compiler c = Compiler::with_config(kEmpty, false);
    EXPECT_EQ(c.fresh_alias(), "t0");
    EXPECT_EQ(c.fresh_alias(), "t1");
    // A second compiler starts again at t0, so aliases are unique only within one compiler.
    EXPECT_EQ(Compiler::with_config(kEmpty, false).fresh_alias(), "t0");
}

TEST(CompilerState, ScopedFieldsComeBackWhenACompileFails) {
    Compiler c = Compiler::with_config(kEmpty, false);
    try {
        // Both guards are destroyed while the exception leaves the try block, so the old values
        // are back before the handler and the checks after it run.
        zorva::compiler::Scoped flag(Probe::output(c).reads_globals, true);
        zorva::compiler::Pushed anchor(Probe::anchors(c), zorva::compiler::SelectAnchor{.type_name = "User", .qualified_name = "default::User", .alias = "t0", .declaring = std::nullopt, .detached = false});
        EXPECT_TRUE(Probe::output(c).reads_globals);
        EXPECT_EQ(Probe::anchors(c).size(), 1u);
        zorva::compiler::fail(Compiler::type_err("boom"));
    } catch (const zorva::compiler::CompileFailure& f) {
        EXPECT_EQ(f.error.message(), "boom");
    }
    EXPECT_FALSE(Probe::output(c).reads_globals);
    EXPECT_TRUE(Probe::anchors(c).empty());
}

TEST(CompilerState, UnlessFailedKeepsWhatWasRecorded) {
    Compiler c = Compiler::with_config(kEmpty, false);
    // The return type is spelled out because the body never returns a value: fail always throws.
    auto got = zorva::compiler::unless_failed([&]() -> int {
        c.param_index("x");
        zorva::compiler::fail(Compiler::type_err("not this form"));
    });
    EXPECT_FALSE(got.has_value());
    // Swallowing the failure does not roll back the parameter. A form that was tried and given up
    // still leaves its names in the output.
    EXPECT_EQ(Probe::output(c).param_names, std::vector<std::string>{"x"});
}

TEST(CompilerEntry, ErrorsComeBackAsValues) {
    auto stmt = zorva::parse::parse("select <nosuch>1");
    ASSERT_TRUE(stmt);
    auto out = zorva::compiler::compile_with_config(*stmt, kEmpty, false);
    ASSERT_FALSE(out);
    // An unknown type name in a cast is of kind Type, not Unknown.
    EXPECT_EQ(out.error().kind(), zorva::error::VexlError::Kind::Type);
    EXPECT_EQ(out.error().message(), "unknown type 'nosuch'");
    EXPECT_FALSE(out.error().position());
}

TEST(CompilerEntry, SelectOneHasNoCtesAndNoParameters) {
    auto stmt = zorva::parse::parse("select 1");
    ASSERT_TRUE(stmt);
    auto out = zorva::compiler::compile_with_config(*stmt, kEmpty, false);
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_TRUE(out->ctes.empty());
    EXPECT_TRUE(out->param_names.empty());
    EXPECT_TRUE(out->subtype_fanouts->empty());
}

}  // namespace
