// Schema type validation: every problem of a schema's partitions and query-language
// texts, in the order of the run, with its message and the label of its item.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/schema/descriptors.hpp"
#include "core/validate/cardinality.hpp"
#include "core/validate/validate.hpp"
#include "support/compile.hpp"

namespace zorva::validate {
namespace {

using error::VexlError;
using Edit = std::function<void(schema::SchemaLists&)>;

// A problem as the caller sees it: the message and, for the module's own
// problems, the item's label.
struct Problem {
    std::string message;
    // Stays empty for errors of a kind other than Schema, so a test can tell the compiler's own
    // errors from the validator's.
    std::string label;
    friend bool operator==(const Problem&, const Problem&) = default;
    // GoogleTest prints both lists through this when a comparison fails.
    friend std::ostream& operator<<(std::ostream& os, const Problem& p) {
        return os << "{" << p.message << " | " << p.label << "}";
    }
};
using Problems = std::vector<Problem>;

// The golden users schema (User with name, email, age, best_friend, friends;
// Post with title and author), changed by `edit`.
schema::SchemaDescriptor users(const Edit& edit) {
    // The property nick is added before the edit runs, so edits can look it up by name. An empty
    // Edit is allowed and leaves the schema as it is here.
    schema::SchemaLists lists = testing::golden_schema("select");
    lists.types.at(0).properties.push_back({.name = "nick", .pg_type = "text", .nullable = true});
    if (edit) edit(lists);
    // value() throws if make refuses the edited lists, so an edit that breaks the schema itself
    // ends the test instead of passing as a validation problem.
    return schema::SchemaDescriptor::make(std::move(lists)).value();
}

// User is found by position, as Post is at index 1 elsewhere, so edits must append types rather
// than insert them in front. The reference points into the vector and may dangle once another type
// is appended.
schema::TypeDescriptor& user(schema::SchemaLists& l) { return l.types.at(0); }

// Throws on an unknown name, so a misspelt property fails the test instead of leaving the schema
// unedited. The reference may dangle once a property is appended to User.
schema::PropertyDescriptor& property(schema::SchemaLists& l, std::string_view name) {
    for (auto& p : user(l).properties) {
        if (p.name == name) return p;
    }
    throw std::runtime_error("no property " + std::string(name));
}

// Builds the edited schema, runs the whole validation and reduces each error to what the tests
// compare, in the order in which it was reported.
Problems problems_of(const Edit& edit) {
    const auto schema = users(edit);
    Problems out;
    if (auto found = validate_schema_types(schema)) {
        // A schema without problems is reported as no list at all, so a list that is present must
        // hold something.
        EXPECT_FALSE(found->empty());
        for (const auto& e : *found) out.push_back({e.message(), e.kind() == VexlError::Kind::Schema ? e.subject() : ""});
    }
    return out;
}

// ---- partitions -----------------------------------------------------------------------------

TEST(ValidatePartitions, EachTypeByItsKeyAndPremake) {
    // Every partition problem carries this one label, whichever check found it.
    const std::string label = "default::User (partition)";
    const std::string interface_msg =
        "type 'default::User' is an interface, backed by a view rather than a table, so it cannot declare a "
        "Partition — declare it on each implementing type instead";
    const std::string abstract_msg =
        "type 'default::User' is abstract and has no table of its own, so it cannot declare a Partition — declare "
        "it on each concrete type instead";
    const auto wrong_type = [](std::string_view type) {
        return "Partition on 'default::User' names property 'at' of type '" + std::string(type) +
               "' — the partition key must be a datetime or date property";
    };
    const std::string optional_msg =
        "Partition on 'default::User' names optional property 'at' — a partition key can never be empty";
    const std::string premake_msg =
        "Partition on 'default::User' has premake=0 — with no future partitions pre-created, the first write past "
        "the current range fails";
    struct Case {
        // Only shown in the trace of a failing row; the schema is built from the fields below it.
        const char* name;
        // The property the partition names. The property added to User is called "at" in every
        // row, so any other value here tests a pointer that is not that property.
        std::string pointer;
        std::string type;
        bool nullable;
        std::uint32_t premake;
        bool abstract_;
        // Set together with abstract_ it gives the interface message; abstract_ alone gives the
        // abstract one.
        bool materialized;
        std::vector<std::string> messages;
    };
    // The rows show which checks hide others. A text, optional key with premake 0 gives three
    // messages, in the order type, optional, premake. With the pointer "when" the same settings
    // give only the message about the pointer, and on an interface or abstract type only the
    // message about the type. Type names are matched exactly: "timestamptz" passes, but
    // "TIMESTAMPTZ" and the spelled-out form do not.
    const Case cases[] = {
        {"timestamptz", "at", "timestamptz", false, 4, false, false, {}},
        {"timestamp", "at", "timestamp", false, 4, false, false, {}},
        {"date", "at", "date", false, 4, false, false, {}},
        {"upper case", "at", "TIMESTAMPTZ", false, 4, false, false, {wrong_type("TIMESTAMPTZ")}},
        {"in words", "at", "timestamp with time zone", false, 4, false, false, {wrong_type("timestamp with time zone")}},
        {"all three", "at", "text", true, 0, false, false, {wrong_type("text"), optional_msg, premake_msg}},
        {"missing pointer", "when", "text", true, 0, false, false,
         {"Partition on 'default::User' names pointer 'when', which is not a property of this type"}},
        {"a link is not a property", "best_friend", "text", false, 4, false, false,
         {"Partition on 'default::User' names pointer 'best_friend', which is not a property of this type"}},
        {"interface", "at", "text", true, 0, true, true, {interface_msg}},
        {"abstract", "when", "text", true, 0, true, false, {abstract_msg}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto schema = users([&](schema::SchemaLists& l) {
            auto& t = user(l);
            t.properties.push_back({.name = "at", .pg_type = c.type, .nullable = c.nullable});
            t.partition = schema::PartitionDescriptor{.pointer = c.pointer, .premake = c.premake};
            t.abstract_ = c.abstract_;
            t.materialized = c.materialized;
        });
        Problems expected;
        for (const auto& m : c.messages) expected.push_back({m, label});
        Problems found;
        // Calls the partition check directly rather than through problems_of, so the kind of each
        // error can be checked and no other check adds to the list.
        for (const auto& e : validate_partitions(schema)) {
            EXPECT_EQ(e.kind(), VexlError::Kind::Schema);
            found.push_back({e.message(), e.subject()});
        }
        EXPECT_EQ(found, expected);
    }
    // A type that declares no partition is passed over.
    EXPECT_TRUE(validate_partitions(users({})).empty());
}

// ---- a clean schema -------------------------------------------------------------------------

TEST(ValidateSchemaTypes, ASchemaWhoseTextsFitItsDeclarationsGivesNothing) {
    EXPECT_EQ(validate_schema_types(users({})), std::nullopt);
    // Fills each kind of text the validation reads with one that fits its declaration, so a check
    // that becomes too strict shows up here.
    EXPECT_EQ(problems_of([](schema::SchemaLists& l) {
                  auto& t = user(l);
                  t.computed.push_back({.name = "shout", .expression = ".name ++ '!'", .return_type = "text"});
                  t.computed.push_back({.name = "names", .expression = ".friends.name", .return_type = "text[]"});
                  // A computed link declares a target and whether it is multi, in place of a
                  // return type.
                  t.computed.push_back({.name = "pals", .expression = ".friends", .link_target = "default::User",
                                        .link_multi = true});
                  // Declared int4 on purpose: numeric types are not told apart, so a count fits
                  // any of them.
                  t.computed.push_back({.name = "n", .expression = "count(.friends)", .return_type = "int4"});
                  property(l, "age").default_vexl = "18";
                  property(l, "email").default_vexl = "'none'";
                  // Inlined: it reads another pointer of the new row.
                  property(l, "nick").default_vexl = ".name ++ '!'";
                  // The two event flags are combined with a bitwise or, so this one handler must
                  // compile for inserts and for updates.
                  property(l, "nick").rewrites = {{.on = schema::kOnInsert | schema::kOnUpdate,
                                                   .handler = "__subject__.name ++ '?'"}};
                  // The handler selects from another type than the one it is attached to, and
                  // __new__ stands for the new User row.
                  t.triggers.push_back({.on = schema::kOnInsert, .timing = "After",
                                        .handler = "select Post filter .author.id = __new__.id"});
                  // The body is a bare expression over the parameter, without a select, and must
                  // be accepted as well.
                  l.functions.push_back({.name = "adult", .module = "default",
                                         .params = {{.name = "n", .pg_type = "int8"}}, .return_pg_type = "boolean",
                                         .body = "n >= 18"});
                  l.aliases.push_back({.name = "Adults", .module = "default", .expr = "select User filter .age >= 18"});
                  // This global has no expression, so there is nothing to compile, while the next
                  // one has a query whose result is checked.
                  l.globals.push_back({.name = "plain", .module = "default", .scalar_type = "str"});
                  l.globals.push_back({.name = "users", .module = "default", .scalar_type = "int8",
                                       .computed_expr = "select count(User)"});
              }),
              Problems{});
}

// ---- schema functions -----------------------------------------------------------------------

TEST(ValidateSchemaTypes, FunctionsThatSelectOneExpressionAreTypeChecked) {
    struct Case {
        const char* body;
        const char* declared;
        // Becomes return_is_object, which turns the check off: the row that sets it names an
        // unknown type and still expects nothing.
        bool returns_object;
        Problems expected;
    };
    // Numbers are compared as one family: "select 1" counts as int8 yet fits int4, and 2.5 fits
    // int8. Text against a number is a mismatch in either direction.
    const Case cases[] = {
        {"select 'x'", "int8", false,
         {{"return type mismatch in function 'default::f': declared int8, body produces text", "default::f"}}},
        // An untyped literal is named by the type it takes.
        {"select 1", "text", false,
         {{"return type mismatch in function 'default::f': declared text, body produces int8", "default::f"}}},
        {"select 1", "int4", false, {}},
        {"select 2.5", "int8", false, {}},
        {"select User", "text", false, {}},  // not one free expression: not checked
        {"select Nope", "int8", true, {}},   // object-returning functions are not looked at
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(problems_of([&](schema::SchemaLists& l) {
                      l.functions.push_back({.name = "f", .module = "default", .return_pg_type = c.declared,
                                             .return_is_object = c.returns_object, .body = c.body});
                  }),
                  c.expected);
    }
}

TEST(ValidateSchemaTypes, CompileErrorsAreCollectedUnchanged) {
    // Five texts that fail to compile, one in a function, one in a computed pointer, two in
    // aliases and one in a global. Each gives exactly one error, found at indexes 0 to 4 in that
    // order.
    const auto schema = users([](schema::SchemaLists& l) {
        l.functions.push_back({.name = "f", .module = "default", .return_pg_type = "int8", .body = "select Nope"});
        user(l).computed.push_back({.name = "c", .expression = ".nope", .return_type = "text"});
        l.aliases.push_back({.name = "A", .module = "default", .expr = "select User filter"});
        l.aliases.push_back({.name = "B", .module = "default", .expr = "select Nobody"});
        l.globals.push_back({.name = "g", .module = "default", .scalar_type = "int8", .computed_expr = "select Nothing"});
    });
    auto found = validate_schema_types(schema);
    ASSERT_TRUE(found);
    const auto& f = schema.functions.at(0);
    // Compiles the same body directly to get the error to compare with; equality below shows that
    // validation passes it on without rewording it. The third argument is worked out from the
    // schema, so the compile knows which functions need globals.
    auto body = compiler::compile_fn_body_with(f, schema, compiler::functions_needing_globals(schema));
    // back() is the pointer "c" added by the edit above.
    auto computed = compiler::compile_computed_in_type(schema.types.at(0).computed.back(), "default::User", schema);
    // Both must have failed before error() is read, since reading it from a successful result is
    // undefined.
    ASSERT_FALSE(body);
    ASSERT_FALSE(computed);
    ASSERT_EQ(found->size(), 5u);
    EXPECT_EQ((*found)[0], body.error());
    EXPECT_EQ((*found)[1], computed.error());
    // Alias A stops after "filter" with no condition, so it fails in the parser and its error
    // carries a position.
    EXPECT_EQ((*found)[2].kind(), VexlError::Kind::Syntax);
    EXPECT_TRUE((*found)[2].position());
    // Alias B and the global parse but name unknown types, so their errors are neither syntax
    // errors nor the validator's own kind.
    for (std::size_t i : {3u, 4u}) {
        EXPECT_NE((*found)[i].kind(), VexlError::Kind::Schema);
        EXPECT_NE((*found)[i].kind(), VexlError::Kind::Syntax);
    }
    EXPECT_NE((*found)[3].message().find("Nobody"), std::string::npos) << (*found)[3].message();
    EXPECT_NE((*found)[4].message().find("Nothing"), std::string::npos) << (*found)[4].message();
}

// ---- computed pointers ----------------------------------------------------------------------

std::string cardinality(std::string_view declared, std::string_view reason) {
    return "cardinality mismatch in computed pointer 'default::User.c (computed)': declared " + std::string(declared) +
           ", a single value, but the expression is " + std::string(reason) +
           " — declare it as an array (e.g. Computed[zorva.Array[...], …]) or reduce it to one value (e.g. with "
           "'limit 1', 'assert_single()', or an aggregate)";
}

TEST(ValidateSchemaTypes, ComputedPointersByCardinalityThenType) {
    // The test names its pointer "c", so one label serves all rows.
    const std::string label = "default::User.c (computed)";
    const std::string multilink = "a path that crosses a multilink, so it yields many values";
    struct Case {
        const char* expression;
        const char* declared;
        Problems expected;
    };
    // Cardinality comes before type: for a single declared value, a path across friends is
    // reported as many values even though its element type fits. A cast around the path does not
    // hide this. An intersect of two such paths is reported as a set operation, not as a multilink
    // path. An aggregate such as sum brings the path down to one value and passes.
    const Case cases[] = {
        {".friends.name", "text", {{cardinality("text", multilink), label}}},
        {"<str>.friends.name", "text", {{cardinality("text", multilink), label}}},
        {".friends.name intersect .friends.name", "text",
         {{cardinality("text", "a set operation, so it yields many values"), label}}},
        {"default::names()", "text",
         {{cardinality("text", "a call to set-returning function 'default::names', so it yields many values"), label}}},
        // Declared as an array, only the type is compared.
        {".friends.name", "text[]", {}},
        {".friends.name", "int8[]", {}},
        {".name", "int8",
         {{"return type mismatch in computed pointer 'default::User.c (computed)': declared int8, expression produces "
           "text",
           label}}},
        {".age + 1", "float8", {}},
        {".age + 1", "numeric", {}},
        {"sum(.friends.age)", "int8", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(problems_of([&](schema::SchemaLists& l) {
                      // Added in every row but called by only one. It is declared to return a set,
                      // which is what makes that call yield many values.
                      l.functions.push_back({.name = "names", .module = "default", .return_pg_type = "text",
                                             .return_is_set = true, .body = "select User.name"});
                      user(l).computed.push_back({.name = "c", .expression = c.expression, .return_type = c.declared});
                  }),
                  c.expected);
    }
}

TEST(ManyValuesReason, LooksThroughCastsAndTheFirstArgumentOfCoalesce) {
    const auto schema = users({});
    // Compiles a real multilink path once, so the calls below wrap the tree the compiler builds
    // rather than one made by hand.
    const schema::ComputedDescriptor names{.name = "c", .expression = ".friends.name", .return_type = "text"};
    auto compiled = compiler::compile_computed_in_type(names, "default::User", schema);
    // There are two layers to check: the compile can fail, or succeed without giving an
    // expression. Both must be ruled out before the double dereference.
    ASSERT_TRUE(compiled && *compiled);
    const ir::IrExpr& path = **compiled;
    // Takes the path by value, so each use wraps a copy and the original can be wrapped again.
    const auto coalesce = [](ir::IrExpr first) {
        return ir::build::call("coalesce", {std::move(first), ir::build::raw("'{}'")});
    };
    const std::optional<std::string> multilink = "a path that crosses a multilink, so it yields many values";
    EXPECT_EQ(many_values_reason(path, schema), multilink);
    EXPECT_EQ(many_values_reason(coalesce(path), schema), multilink);
    // A cast inside coalesce inside another cast: the search must go on through every layer, not
    // just the outermost one.
    EXPECT_EQ(many_values_reason(ir::build::cast(coalesce(ir::build::cast(path, "text[]")), "text"), schema), multilink);
    // Only the first argument, and only of the built-in coalesce.
    EXPECT_EQ(many_values_reason(ir::build::call("coalesce", {ir::build::raw("NULL"), path}), schema), std::nullopt);
    ir::IrExpr schema_call = coalesce(path);
    // With a schema name, the call means a user's function that happens to be called coalesce, so
    // nothing can be concluded from its first argument.
    std::get<ir::IrFunctionCall>(schema_call.node).schema = "default";
    EXPECT_EQ(many_values_reason(schema_call, schema), std::nullopt);
    // Other functions end the search, even with the same path as their argument.
    EXPECT_EQ(many_values_reason(ir::build::call("lower", {path}), schema), std::nullopt);
}

// ---- defaults and rewrites ------------------------------------------------------------------

TEST(ValidateSchemaTypes, DefaultsAsColumnDefaultsAndAsInsertedValues) {
    // The label appears twice in a problem, quoted inside the message and as the item's label, so
    // both are built from one string.
    const auto mismatch = [](std::string_view pointer, std::string_view expected, std::string_view produced) {
        const std::string label = "default::User." + std::string(pointer) + " (default)";
        return Problem{"default value type mismatch for '" + label + "': expected " + std::string(expected) +
                           ", default produces " + std::string(produced),
                       label};
    };
    struct Case {
        const char* name;
        Edit edit;
        Problems expected;
    };
    // A property is compared with its own type and a link with uuid. The default .name ++ '!'
    // reads the row being inserted; it passes on nick, which is text, but on age it is still
    // checked and gives a mismatch. The last row expects one problem rather than two, although a
    // default can be looked at both as a column default and as an inserted value.
    const Case cases[] = {
        {"property", [](auto& l) { property(l, "age").default_vexl = "'x'"; }, {mismatch("age", "int8", "text")}},
        {"link", [](auto& l) { user(l).links.at(0).default_vexl = "'x'"; }, {mismatch("best_friend", "uuid", "text")}},
        {"numbers mix", [](auto& l) { property(l, "age").default_vexl = "2.5"; }, {}},
        {"inlined reading another pointer", [](auto& l) { property(l, "nick").default_vexl = ".name ++ '!'"; }, {}},
        {"inlined of the wrong type", [](auto& l) { property(l, "age").default_vexl = ".name ++ '!'"; },
         {mismatch("age", "int8", "text")}},
        // Not a column default: only the inserted value's compile speaks.
        {"not compiling", [](auto& l) { property(l, "nick").default_vexl = ".nope ++ '!'"; },
         {{"default for 'default::User.nick (default)': object type 'default::User' has no link or property 'nope'. "
           "Did you mean 'name'?",
           "default::User.nick (default)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(problems_of(c.edit), c.expected);
    }
}

TEST(ValidateSchemaTypes, TypesWithoutATableHaveNoInsertedDefaultsOrRewrites) {
    // Runs once with only abstract_ set and once with only junction set, so each flag must be
    // enough by itself.
    for (const bool junction : {false, true}) {
        EXPECT_EQ(problems_of([&](schema::SchemaLists& l) {
                      auto& t = user(l);
                      (junction ? t.junction : t.abstract_) = true;
                      // On a User with a table, this default and the rewrite below would each be
                      // reported, as the neighbouring tests show; the empty result therefore means
                      // that they were skipped.
                      property(l, "nick").default_vexl = ".nope ++ '!'";
                      property(l, "age").rewrites = {{.on = schema::kOnInsert, .handler = "'x'"}};
                  }),
                  Problems{})
            << junction;
    }
}

TEST(ValidateSchemaTypes, RewritesPerEvent) {
    const std::string mismatch =
        "rewrite handler type mismatch for 'default::User.age (rewrite)': expected int8, handler produces text";
    EXPECT_EQ(problems_of([](auto& l) { property(l, "age").rewrites = {{.on = schema::kOnUpdate, .handler = "'x'"}}; }),
              (Problems{{mismatch, "default::User.age (rewrite)"}}));
    // A rule of both events is compiled for each.
    EXPECT_EQ(problems_of([](auto& l) {
                  // One rule for two events gives two problems. The link's rule, for inserts only,
                  // lands between them: age on insert, best_friend on insert, age on update.
                  // Problems are thus grouped by event first and by pointer within it.
                  property(l, "age").rewrites = {{.on = schema::kOnInsert | schema::kOnUpdate, .handler = "'x'"}};
                  user(l).links.at(0).rewrites = {{.on = schema::kOnInsert, .handler = "'y'"}};
              }),
              (Problems{{mismatch, "default::User.age (rewrite)"},
                        {"rewrite handler type mismatch for 'default::User.best_friend (rewrite)': expected uuid, "
                         "handler produces text",
                         "default::User.best_friend (rewrite)"},
                        {mismatch, "default::User.age (rewrite)"}}));
    // A handler that does not parse is reported against the type as a whole, without the
    // property's name, unlike a handler of the wrong type.
    const auto broken = problems_of([](auto& l) {
        property(l, "nick").rewrites = {{.on = schema::kOnInsert, .handler = ".name ++"}};
    });
    ASSERT_EQ(broken.size(), 1u);
    // Only the prefix is compared, because the rest is the parser's own wording.
    EXPECT_TRUE(broken[0].message.starts_with("default::User (rewrite): ")) << broken[0].message;
    EXPECT_EQ(broken[0].label, "default::User (rewrite)");
}

// ---- trigger handlers -----------------------------------------------------------------------

TEST(ValidateSchemaTypes, FailingTriggerHandlersAreQuotedByTheirFirstCharacters) {
    // Each é takes two bytes in UTF-8, so the handler has 100 characters in 200 bytes. The quote
    // must keep 80 characters, which are 160 bytes; a cut by bytes at 80 would keep only 40 of
    // them.
    std::string long_handler;
    for (int i = 0; i < 100; ++i) long_handler += "é";
    std::string first80;
    for (int i = 0; i < 80; ++i) first80 += "é";
    const std::string label = "default::User (trigger)";
    struct Case {
        std::string handler;
        std::string quoted;  // none when it compiles
    };
    const Case cases[] = {
        {long_handler, first80},
        {"select Nope", "select Nope"},
        {"select User filter .id = __new__.id", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handler);
        const auto schema = users([&](schema::SchemaLists& l) {
            user(l).triggers.push_back({.on = schema::kOnInsert, .timing = "After", .handler = c.handler});
        });
        const auto found = validate_schema_types(schema);
        // An empty quote marks the row whose handler compiles, which must give no list of problems
        // at all.
        if (c.quoted.empty()) {
            EXPECT_EQ(found, std::nullopt);
            continue;
        }
        // Compiles the handler directly to learn the compiler's message, which the problem must
        // repeat after the label and the quote.
        auto error = compiler::compile_trigger_handler(c.handler, "default::User", schema::kOnInsert, schema);
        ASSERT_FALSE(error);
        ASSERT_TRUE(found);
        ASSERT_EQ(found->size(), 1u);
        // The ellipsis follows every quote, even "select Nope", which is short enough to be shown
        // whole.
        EXPECT_EQ(found->front().message(), label + " `" + c.quoted + "…`: " + error.error().message());
        EXPECT_EQ(found->front().subject(), label);
    }
}

// ---- interfaces -----------------------------------------------------------------------------

TEST(ValidateSchemaTypes, AnImplementorThatLeavesOutPointersOfItsInterfaceIsNamedByItsType) {
    // Expects one problem for the implementor that leaves pointers out and none for the one that
    // declares them, with properties named before links in the message.
    const auto found = problems_of([](schema::SchemaLists& l) {
        schema::TypeDescriptor named{.name = "Named", .module = "default", .table = "Named", .abstract_ = true};
        named.properties = {{.name = "id", .pg_type = "uuid", .is_pk = true}, {.name = "name", .pg_type = "text"}};
        named.links = {{.name = "best_friend", .target = "default::User", .nullable = true}};
        // Appended before any type is looked up, since growing the vector can move the others; at
        // the end, it leaves User at 0 and Post at 1.
        l.types.push_back(std::move(named));
        user(l).interfaces = {"default::Named"};  // declares them all
        // Post has neither a name nor a best_friend, so both are listed in a single problem
        // instead of one problem each.
        l.types.at(1).interfaces = {"default::Named"};
    });
    EXPECT_EQ(found, (Problems{{"type 'default::Post' lists the interface 'default::Named' but not its pointers "
                                "'name', 'best_friend' — declare them on 'default::Post' too: an implementor declares "
                                "each pointer of its interfaces itself",
                                "default::Post (interfaces)"}}));
}

// ---- the order of the run -------------------------------------------------------------------

TEST(ValidateSchemaTypes, ProblemsComeInTheOrderOfTheRun) {
    const auto found = problems_of([](schema::SchemaLists& l) {
        // Declared in an order unlike the run's.
        l.globals.push_back({.name = "g", .module = "default", .scalar_type = "int8", .computed_expr = "select ("});
        l.aliases.push_back({.name = "A", .module = "default", .expr = "select ("});
        auto& post = l.types.at(1);
        post.triggers.push_back({.on = schema::kOnInsert, .timing = "After", .handler = "select Nope"});
        post.computed.push_back({.name = "c", .expression = ".title", .return_type = "int8"});
        auto& t = user(l);
        t.triggers.push_back({.on = schema::kOnInsert, .timing = "After", .handler = "select Nope"});
        property(l, "age").rewrites = {{.on = schema::kOnInsert, .handler = "'x'"}};
        // Fails only when compiled as an inserted value, which places it behind the column
        // defaults in the result.
        property(l, "nick").default_vexl = ".nope ++ '!'";
        t.links.at(0).default_vexl = "'x'";
        property(l, "age").default_vexl = "'x'";
        t.computed.push_back({.name = "c", .expression = ".name", .return_type = "int8"});
        t.properties.push_back({.name = "at", .pg_type = "text"});
        // A premake of 2 leaves the text type of "at" as the partition's only problem, so it takes
        // up a single place in the list.
        t.partition = schema::PartitionDescriptor{.pointer = "at", .premake = 2};
        l.functions.push_back({.name = "f", .module = "default", .return_pg_type = "int8", .body = "select 'x'"});
    });
    std::vector<std::string> labels;
    // Only labels are compared, since the other tests cover the messages.
    for (const auto& p : found) labels.push_back(p.label);
    // The partition comes first, then the function, then each type in turn with its computed
    // pointers, defaults, rewrites and triggers, then the alias and the global. Among User's
    // defaults, the link best_friend comes before the property nick: age and best_friend fail as
    // column defaults, nick only in the later compile of inserted values.
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "default::User (partition)",
                          "default::f",
                          "default::User.c (computed)",
                          "default::User.age (default)",
                          "default::User.best_friend (default)",
                          "default::User.nick (default)",
                          "default::User.age (rewrite)",
                          "default::User (trigger)",
                          "default::Post.c (computed)",
                          "default::Post (trigger)",
                          "",  // the alias's syntax error
                          "",  // the global's
                      }));
}

}  // namespace
}  // namespace zorva::validate
