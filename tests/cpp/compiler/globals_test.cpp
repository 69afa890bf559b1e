// What golden files cannot show of globals and function bodies: the names of
// the globals' parameters, the once-per-schema set of functions that take the
// globals JSON under concurrent first compiles, what a body's compile reports,
// and the two questions asked of a binding's syntax tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "common/text/white_space.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/stmt/binding_shape.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/sql/fn_body.hpp"
#include "support/compile.hpp"

namespace {

using zorva::schema::FunctionDescriptor;
using zorva::schema::FunctionNameSet;
using zorva::schema::SchemaDescriptor;
using zorva::testing::compile;
using zorva::testing::golden_schema;

// Takes the bare name, `who` and not `default::who`. The reference points into the schema's own
// list, so a test keeps its schema in a local for as long as it uses the descriptor.
const FunctionDescriptor& function(const SchemaDescriptor& schema, std::string_view name) {
    const auto it = std::ranges::find(schema.functions, name, &FunctionDescriptor::name);
    EXPECT_NE(it, schema.functions.end()) << name;
    return *it;
}

TEST(Globals, EachPlainGlobalIsOneParameterNamedAfterIt) {
    const auto schema = golden_schema("globals");
    // `global current_user` and `global default::current_user` are two spellings of one global, so
    // three uses give two parameters, both under the full name.
    const auto out = compile(schema,
                             "select User { name } filter .name = global current_user or .age > global min_age "
                             "or .name = global default::current_user");
    ASSERT_TRUE(out.has_value()) << out.error().message();
    EXPECT_EQ(out->param_names,
              (std::vector<std::string>{"__global__default::current_user", "__global__default::min_age"}));

    // A query parameter keeps its place among them.
    const auto mixed = compile(schema, "select User { name } filter .age > global min_age and .name = $n");
    ASSERT_TRUE(mixed.has_value()) << mixed.error().message();
    EXPECT_EQ(mixed->param_names, (std::vector<std::string>{"__global__default::min_age", "n"}));
}

TEST(Globals, ACallOfAFunctionThatReadsGlobalsPassesEveryPlainGlobal) {
    const auto schema = golden_schema("fn_body");
    // The query itself names no global. The three names come from what the called function needs,
    // and the quote in `o'k` stays as it is in a parameter name.
    const auto out = compile(schema, "select who2()");
    ASSERT_TRUE(out.has_value()) << out.error().message();
    EXPECT_EQ(out->param_names, (std::vector<std::string>{"__global__default::current_user", "__global__default::ids",
                                                          "__global__default::o'k"}));
}

TEST(FunctionsNeedingGlobals, ComputedOnceUnderConcurrentFirstCompiles) {
    const auto schema = golden_schema("fn_body");
    // The threads must meet a schema whose derived data is not there yet. Had anything computed it
    // earlier, they would only read a finished set and the test would show nothing about the first
    // compile.
    ASSERT_FALSE(schema.derived.computed());
    constexpr int kThreads = 8;
    // Both vectors get their full size before a thread starts, and thread i writes slot i alone,
    // so the slots need no lock and no vector grows while it is being written.
    std::vector<const FunctionNameSet*> seen(kThreads);
    std::vector<std::string> sql(kThreads);
    {
        // A jthread joins when it is destroyed, so the end of this block waits for all eight
        // before the slots are read.
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                // Even threads call `who` and odd ones `who2`, so compiles of different queries
                // compete to be first. An error's text is stored in place of the SQL and shows up
                // in the search at the end.
                auto out = compile(schema, i % 2 == 0 ? "select who()" : "select who2()");
                sql[i] = out ? out->sql : out.error().message();
                // The address is kept rather than a copy, because the check below is about which
                // object each thread was given.
                seen[i] = &zorva::compiler::functions_needing_globals(schema);
            });
        }
    }
    // Equal contents would not be enough: a set computed twice holds the same names at another
    // address.
    EXPECT_TRUE(std::ranges::all_of(seen, [&](const auto* s) { return s == seen[0]; }));
    EXPECT_EQ(*seen[0], (FunctionNameSet{"default::hello", "default::quoted", "default::tags", "default::who",
                                         "default::who2"}));
    // Whichever function was called, the statement builds the globals JSON itself, with
    // `default::current_user` read from $1 and `default::ids` next to it.
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_NE(sql[i].find("jsonb_build_object('default::current_user', ($1::text), 'default::ids'"), std::string::npos) << sql[i];
    }
}

TEST(FunctionsNeedingGlobals, ACallerIsFoundWhateverItsPlaceInTheSchema) {
    // The caller comes first: found by a second pass. A body that does not
    // compile, or that the compiler cannot take yet, is passed over.
    zorva::schema::SchemaLists lists;
    lists.globals = {{.name = "g", .module = "m", .scalar_type = "int64"}};
    const auto fn = [](std::string name, std::string body) {
        return FunctionDescriptor{.name = std::move(name), .module = "m", .return_pg_type = "int8", .body = std::move(body)};
    };
    // When `outer` is looked at first, `inner` is not yet known to read a global, so `outer` does
    // not count. Once `inner` is in the set, a further look at `outer` adds it too. `broken` ends
    // in a syntax error and `writes` inserts into a type these lists do not have, so neither may
    // stop the search or join the result. `plain` compiles but reads nothing.
    lists.functions = {fn("outer", "inner() + 1"), fn("inner", "global g"), fn("broken", "inner( +"),
                       fn("plain", "1"), fn("writes", "insert Nowhere { n := global g }")};
    const auto schema = SchemaDescriptor::make(std::move(lists)).value();
    EXPECT_EQ(zorva::compiler::find_functions_needing_globals(schema), (FunctionNameSet{"m::inner", "m::outer"}));
}

TEST(CompileFnBody, ReadsGlobalsFromItsJsonArgument) {
    const auto schema = golden_schema("fn_body");
    // With an empty set no callee counts as reading globals, so `needs_globals` can come only from
    // a body's own `global` expressions.
    const FunctionNameSet none;

    const auto who = zorva::compiler::compile_fn_body_with(function(schema, "who"), schema, none);
    ASSERT_TRUE(who.has_value()) << who.error().message();
    // The body needs the globals, yet has neither a parameter nor a CTE for one: the value is
    // picked out of the one JSON argument where it is used.
    EXPECT_TRUE(who->needs_globals);
    EXPECT_TRUE(who->param_names.empty());
    EXPECT_TRUE(who->global_ctes.empty());
    // The key is the global's full name. `->>` yields text, which is then cast to the type of the
    // global.
    EXPECT_NE(zorva::sql::emit_fn_body(*who).find("((__zorva_json_globals__ ->> 'default::current_user')::text)"),
              std::string::npos)
        << zorva::sql::emit_fn_body(*who);

    // A call reads globals only through a function named as reading them.
    const auto& who2 = function(schema, "who2");
    EXPECT_FALSE(zorva::compiler::compile_fn_body_with(who2, schema, none)->needs_globals);
    const auto passing = zorva::compiler::compile_fn_body_with(who2, schema, FunctionNameSet{"default::who"});
    ASSERT_TRUE(passing.has_value()) << passing.error().message();
    EXPECT_TRUE(passing->needs_globals);
    // `who2` hands on the JSON it received as it is, instead of building a new object from single
    // globals.
    EXPECT_EQ(zorva::sql::emit_fn_body(*passing), "SELECT \"public\".\"who\"((__zorva_json_globals__))");

    // Parameters are read by place, after the globals JSON when the function takes it.
    const auto greet = zorva::compiler::compile_fn_body_with(function(schema, "greet"), schema, none);
    ASSERT_TRUE(greet.has_value()) << greet.error().message();
    EXPECT_FALSE(greet->needs_globals);
    // `greet` takes no globals JSON, so its first parameter is $1.
    EXPECT_EQ(zorva::sql::emit_fn_body(*greet), "SELECT ('hi ' || $1)");
    // The set names `hello` itself, the function being compiled. The globals JSON then takes $1,
    // and the first declared parameter moves on to $2.
    const auto hello = zorva::compiler::compile_fn_body_with(function(schema, "hello"), schema,
                                                             FunctionNameSet{"default::hello"});
    ASSERT_TRUE(hello.has_value()) << hello.error().message();
    EXPECT_NE(zorva::sql::emit_fn_body(*hello).find("($2 || ' from ')"), std::string::npos)
        << zorva::sql::emit_fn_body(*hello);
    // `n` without a leading dot is the function's parameter, while `.name` is the column of the
    // row, so the filter compares `"t0"."name"` with $1.
    const FunctionDescriptor named{.name = "named", .module = "default", .params = {{"n", "text"}},
                                   .body = "select User filter .name = n"};
    const auto select = zorva::compiler::compile_fn_body_with(named, schema, none);
    ASSERT_TRUE(select.has_value()) << select.error().message();
    EXPECT_NE(zorva::sql::emit_fn_body(*select).find("WHERE (\"t0\".\"name\" = $1)"), std::string::npos)
        << zorva::sql::emit_fn_body(*select);
}

TEST(CompileFnBody, AStatementKeywordStartsAStatementOnlyAsAWholeWord) {
    // A body that does not compile shows whether it was parsed as written or
    // as the select of an expression: its syntax error is that of the text parsed.
    const SchemaDescriptor schema;
    // `wrapped` says that the body is taken as an expression, with `select ` put before it ahead
    // of parsing.
    struct Case {
        std::string body;
        bool wrapped;
    };
    // Case and leading white space do not matter, and a tab or `(` ends the keyword as a space
    // does. A letter, digit or underscore after it makes a longer name: `select2 )` is parsed as
    // `select select2 )`. The bare word `select` has nothing after it and is wrapped as well,
    // giving `select select`.
    const std::vector<Case> cases = {
        {"select )", false},   {"SELECT\t)", false},      {"  Select )", false},   {"for )", false},
        {"with )", false},     {"delete )", false},       {"select(1 +", false},   {") ", true},
        {"selected )", true},  {"update_count )", true},  {"select", true},        {"select2 )", true},
        {"for_x )", true},     {"sel )", true},
    };
    for (const auto& c : cases) {
        const FunctionDescriptor fn{.name = "f", .module = "default", .body = c.body};
        const auto out = zorva::compiler::compile_fn_body_with(fn, schema, {});
        // The text to compare with is trimmed first, as the body is: `  Select )` is parsed as
        // `Select )`. Untrimmed, the two errors could point at different columns.
        const std::string trimmed(zorva::text::trim_white_space(c.body));
        const auto parsed = zorva::parse::parse(c.wrapped ? "select " + trimmed : trimmed);
        ASSERT_FALSE(out.has_value()) << c.body;
        // Where the text does parse, there is no syntax error to compare with. The compile must
        // still fail, but at a later stage, so any other kind of error will do.
        if (parsed) {
            EXPECT_NE(out.error().kind(), zorva::error::VexlError::Kind::Syntax) << c.body;
            continue;
        }
        EXPECT_EQ(out.error(), zorva::error::VexlError::syntax(parsed.error())) << c.body;
    }
}

TEST(CompileFnBody, BindingsAreCtesOfTheirOwnNames) {
    const auto schema = golden_schema("fn_body");
    const FunctionDescriptor fn{.name = "f", .module = "default",
                                .params = {{"a", "int8"}, {"b", "int8"}},
                                .body = "with x := a + 1, _y := b select x + _y"};
    const auto out = zorva::compiler::compile_fn_body_with(fn, schema, {});
    ASSERT_TRUE(out.has_value()) << out.error().message();
    // The CTEs stand in the order written and keep the names as written, the leading underscore of
    // `_y` included.
    ASSERT_EQ(out->ctes.size(), 2u);
    EXPECT_EQ(out->ctes[0].name, "x");
    EXPECT_EQ(out->ctes[1].name, "_y");
}

TEST(BindingShape, TheShapeABindingDeclares) {
    const auto expr = [](std::string_view text) { return zorva::parse::parse_expr(text).value(); };
    // Reads the first path step of each element. `value()` and `std::get` throw when there is no
    // shape or the step is not a name, which fails the test.
    const auto names = [](const std::optional<std::vector<zorva::parse::ShapeElement>>& elements) {
        std::vector<std::string> out;
        for (const auto& e : elements.value()) {
            out.push_back(std::get<zorva::parse::PathStep::Name>(e.path.steps.at(0).node).name);
        }
        return out;
    };
    // The binding `x` in front adds nothing: the shape is that of the select the `with` leads to.
    EXPECT_EQ(names(zorva::compiler::declared_pointers_of(expr("(with x := 1 select User { name })"))),
              std::vector<std::string>{"name"});
    // The first branch is a path without a shape, so the answer comes from the `else` branch.
    EXPECT_EQ(names(zorva::compiler::declared_pointers_of(expr("User.name if true else (select User { email })"))),
              std::vector<std::string>{"email"});
    // When both branches have a shape, the one written first wins: `age`, not a union with
    // `email`.
    EXPECT_EQ(names(zorva::compiler::declared_pointers_of(
                  expr("(select User { age }) if true else (select User { email })"))),
              std::vector<std::string>{"age"});
    // An empty shape counts as none, so the result is an empty optional and not an empty list. The
    // braces of an insert are not taken for a shape either.
    for (const char* none : {"User.name", "(select User)", "(select User {})", "(insert User { name := 'x' })"}) {
        EXPECT_FALSE(zorva::compiler::declared_pointers_of(expr(none)).has_value()) << none;
    }
}

TEST(BindingShape, ACallYieldsASetWhenSomeOverloadReturnsOne) {
    const auto returns_set = [](std::string_view text) {
        return zorva::compiler::expr_returns_set(zorva::parse::parse_expr(text).value());
    };
    // A bare name finds the same function as one with `std::` before it.
    EXPECT_TRUE(returns_set("array_unpack([1, 2])"));
    EXPECT_TRUE(returns_set("std::array_unpack(1)"));  // argument types are not looked at
    EXPECT_TRUE(returns_set("json_array_unpack($j)"));
    EXPECT_FALSE(returns_set("len('x')"));
    // The module must match too: `math::array_unpack` is not the function in `std`. An unknown
    // function gives false instead of an error.
    EXPECT_FALSE(returns_set("math::array_unpack([1])"));
    EXPECT_FALSE(returns_set("nosuch()"));
    // Only a call at the top of the expression counts. A call inside a select, or a set literal,
    // gives false although it can yield several values.
    EXPECT_FALSE(returns_set("(select array_unpack([1]))"));
    EXPECT_FALSE(returns_set("{1, 2}"));
}

}  // namespace
