// Trigger handlers and rewrite rules: statements and expressions run inside
// row trigger functions, over NEW and OLD. They are compiled from the schema,
// not from a query, so golden folders cannot hold them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/ir/compiler/compile.hpp"
#include "core/query/compile.hpp"
#include "core/query/schema_texts.hpp"
#include "core/schema/descriptors.hpp"
#include "core/sql/emit.hpp"
#include "support/compile.hpp"

namespace {

namespace compiler = zorva::compiler;
namespace ir = zorva::ir;
namespace query = zorva::query;
namespace schema = zorva::schema;
using zorva::error::VexlError;

// One bit for each event, so a trigger on several is their bitwise or: kInsert | kUpdate is 3,
// kInsert | kDelete is 5. recursive_dml_event answers with the same bits.
constexpr std::uint8_t kInsert = 1, kUpdate = 2, kDelete = 4;

schema::SchemaDescriptor users(const std::function<void(schema::TypeDescriptor&)>& edit);
// Declared ahead of its definition in the Rewrites section because
// GlobalsComeFromTheFunctionsJson, a trigger test further up, already calls it.
std::expected<std::vector<query::RewriteAssignment>, VexlError> rewrites(
    std::uint8_t events, const std::function<void(schema::TypeDescriptor&)>& edit);

// The golden users schema with User.nick and a global, changed by `edit`.
schema::SchemaDescriptor users(const std::function<void(schema::TypeDescriptor&)>& edit) {
    // A local value, so what is pushed here and what `edit` changes stay inside this one schema.
    schema::SchemaLists lists = zorva::testing::golden_schema("select");
    lists.globals.push_back({.name = "me", .module = "default", .scalar_type = "str"});
    // The tests compile against "default::User", so User has to be the first type of the fixture.
    // The reference points into `lists` and is good only until `lists` is moved into make below.
    auto& user = lists.types.at(0);
    // Pushed last on purpose: the rewrite tests reach nick as properties.back(), so a property
    // added after it would silently receive their rules instead.
    user.properties.push_back({.name = "nick", .pg_type = "text", .nullable = true});
    // Many tests pass `{}`, an empty std::function, and calling one throws std::bad_function_call.
    if (edit) edit(user);
    // value() throws when make refuses the edited schema, so a bad edit ends the test here and not
    // in a later expectation.
    return schema::SchemaDescriptor::make(std::move(lists)).value();
}

// Folds both outcomes into one string, so a case table can hold either: the emitted SQL, or the
// compiler's message behind "error: ". RowsBoundByEvent tells them apart by that prefix.
std::string handler_sql(const char* handler, std::uint8_t events, const schema::SchemaDescriptor& s) {
    auto out = compiler::compile_trigger_handler(handler, "default::User", events, s);
    if (!out) return "error: " + out.error().message();
    return zorva::sql::emit(*out).sql;
}

// Which of NEW and OLD a handler may name depends on the whole event mask: a row is offered when
// each event in the mask has it. Insert has no OLD and delete has no NEW, so for kInsert | kDelete
// even `__old__` is refused, although the delete alone would allow it. An update offers both, and
// one filter may mix them.
TEST(TriggerHandler, RowsBoundByEvent) {
    const auto s = users({});
    struct Case {
        std::uint8_t events;
        const char* handler;
        const char* expect;  // in the SQL, or the error after "error: "
    };
    const Case cases[] = {
        {kInsert, "select User filter .id = __new__.best_friend", "(\"t0\".\"id\" = NEW.\"best_friend_id\")"},
        {kInsert, "select User filter .id = __old__.id", "error: __old__ cannot be used in this expression"},
        {kDelete, "select User filter .id = __old__.best_friend", "(\"t0\".\"id\" = OLD.\"best_friend_id\")"},
        {kDelete, "select User filter .id = __new__.id", "error: __new__ cannot be used in this expression"},
        {kInsert | kDelete, "select User filter .id = __old__.id", "error: __old__ cannot be used in this expression"},
        {kUpdate, "select User filter .name = __old__.name and .age = __new__.age",
         "((\"t0\".\"name\" = OLD.\"name\") AND (\"t0\".\"age\" = NEW.\"age\"))"},
        // A value binding reads the trigger's row: NEW, or OLD when it fires on delete.
        {kUpdate, "with n := .name select User filter .name = n", "(\"t0\".\"name\" = NEW.\"name\")"},
        {kDelete, "with n := .name select User filter .name = n", "(\"t0\".\"name\" = OLD.\"name\")"},
        {kInsert, "  \n select User filter .id = __new__.id ;", "NEW.\"id\""},
        // The row alone stands for its object, compared by id.
        {kInsert, "select User filter .best_friend = __new__", "(\"t0\".\"best_friend_id\" = NEW.\"id\")"},
        {kDelete, "select User filter .best_friend = __new__", "error: __new__ cannot be used in this expression"},
        // A walk from the row starts at the row itself, not at its table's row: before an
        // insert the table has none, before an update only the old one.
        {kUpdate, "for f in __new__.friends union (insert Post { author := f })", "FROM (SELECT (NEW).*) AS \"t"},
        {kUpdate, "select __old__.best_friend.name", "FROM (SELECT (OLD).*) AS \"t"},
    };
    // The schema is built once and passed by const reference, so the order of the cases does not
    // matter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handler);
        const std::string sql = handler_sql(c.handler, c.events, s);
        // An error has to match in full, while SQL is searched for a fragment, so the select list
        // and the rest of the statement may change without breaking a case. The two walk cases
        // stop at `AS "t` for the same reason: the number in the alias is left open.
        if (std::string_view(c.expect).starts_with("error: ")) {
            EXPECT_EQ(sql, c.expect);
        } else {
            EXPECT_NE(sql.find(c.expect), std::string::npos) << sql;
        }
    }
}

// A handler is refused when the event its write raises is among the events of its own trigger and
// the write goes to the trigger's type. An update raises kUpdate, so update_self fails for kInsert
// | kUpdate but passes for kInsert alone. Writing Post is allowed, and so is reading User inside
// that write.
TEST(TriggerHandler, AHandlerWritingItsOwnTypeOnItsOwnEventIsRefused) {
    const auto s = users({});
    const char* const update_self = "update User filter .id = __new__.id set { nick := 'x' }";
    const char* const recursive_update =
        "trigger on default::User is recursive: its handler updates its own type, which this trigger also fires on";
    struct Case {
        const char* handler;
        std::uint8_t events;
        const char* error;  // empty: it compiles
    };
    const Case cases[] = {
        {update_self, kUpdate, recursive_update},
        {update_self, kInsert, ""},
        {update_self, kInsert | kUpdate, recursive_update},
        {"insert User { name := __new__.name }", kInsert,
         "trigger on default::User is recursive: its handler inserts its own type, which this trigger also fires on"},
        {"insert User { name := __new__.name }", kUpdate, ""},
        {"delete User filter .id = __old__.best_friend", kDelete,
         "trigger on default::User is recursive: its handler deletes its own type, which this trigger also fires on"},
        {"delete Post filter .author.id = __old__.id", kDelete, ""},
        {"insert Post { title := __new__.name, author := (select User filter .id = __new__.id) }", kInsert, ""},
        // A write in a binding counts; so does one a select reads its rows from.
        {"with u := (update User filter .id = __new__.id set { nick := 'x' }) select u", kUpdate, recursive_update},
        {"select (update User filter .id = __new__.id set { nick := 'x' })", kUpdate, recursive_update},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handler);
        auto out = compiler::compile_trigger_handler(c.handler, "default::User", c.events, s);
        // The empty string marks a case that must compile. The `continue` is needed because the
        // checks below read out.error(), which may not be read when the result holds a value.
        if (*c.error == '\0') {
            EXPECT_TRUE(out) << out.error().message();
            continue;
        }
        // ASSERT returns from the test body, so a case that wrongly compiles also stops the cases
        // after it; going on would read an error that is not there.
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error().kind(), VexlError::Kind::Schema);
        EXPECT_EQ(out.error().message(), c.error);
        // The refusal concerns the trigger as a whole: it names the type as its subject and
        // carries no position in the handler text.
        EXPECT_EQ(out.error().subject(), "default::User");
        EXPECT_FALSE(out.error().position());
    }
}

// Neither `a` nor `b` is used by the final select, yet both must come out as CTEs, in the order
// written. A binding to a plain value, as in RowsBoundByEvent, is written into the expression
// instead.
TEST(TriggerHandler, SubQueryBindingsAreCtesInOrder) {
    auto out = compiler::compile_trigger_handler(
        "with a := (select User filter .name = 'ann'), b := (select User filter .name = 'bob') select User filter .id = __new__.id",
        "default::User", kInsert, users({}));
    ASSERT_TRUE(out) << out.error().message();
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(out->ctes.size(), 2u);
    EXPECT_EQ(out->ctes[0].name, "a");
    EXPECT_EQ(out->ctes[1].name, "b");
    EXPECT_EQ(out->ctes[0].row_kind.object_type_name(), "default::User");
    EXPECT_FALSE(out->needs_globals);
}

// A global is read in two places: the handler's compiled statement just reports the need for it,
// while a rewrite's SQL must already name the JSON variable to read it from.
TEST(TriggerHandler, GlobalsComeFromTheFunctionsJson) {
    auto out = compiler::compile_trigger_handler("select User filter .name = global me", "default::User", kInsert, users({}));
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_TRUE(out->needs_globals);
    // A global is not listed among the parameters, so code that looks at param_names alone would
    // not notice it; needs_globals is the flag to check.
    EXPECT_TRUE(out->param_names.empty());
    auto rewrite = rewrites(kInsert, [](schema::TypeDescriptor& t) {
        // The rule is put on nick, the last property of the fixture.
        t.properties.back().rewrites = {{.on = kInsert, .handler = "global me"}};
    });
    ASSERT_TRUE(rewrite) << rewrite.error().message();
    EXPECT_NE(rewrite->at(0).value_sql.find("__zorva_json_globals__"), std::string::npos) << rewrite->at(0).value_sql;
}

TEST(TriggerHandler, Failures) {
    const auto s = users({});
    // A filter without its condition fails in the parser, before events or types matter.
    auto syntax = compiler::compile_trigger_handler("select User filter", "default::User", kInsert, s);
    ASSERT_FALSE(syntax);
    EXPECT_EQ(syntax.error().kind(), VexlError::Kind::Syntax);
    // `select 1` touches no type at all, so the error can come only from the type name passed as
    // the trigger's own.
    auto unknown = compiler::compile_trigger_handler("select 1", "default::Nobody", kInsert, s);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), "unknown type 'default::Nobody'");
    // The compiler lists the parameter; the trigger function has nothing to bind it to.
    auto with_param = compiler::compile_trigger_handler("select User filter .name = <str>$n", "default::User", kInsert, s);
    ASSERT_TRUE(with_param);
    EXPECT_EQ(with_param->param_names, std::vector<std::string>{"n"});
    // The same text through the function of the same name in `query`, which turns down what the
    // one in `compiler` merely lists. The kind is Syntax although the text parses.
    auto refused = zorva::query::compile_trigger_handler("select User filter .name = <str>$n", "default::User", kInsert, s);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), VexlError::Kind::Syntax);
    EXPECT_EQ(refused.error().message(), "trigger handlers may not contain query parameters");
}

// Calls recursive_dml_event on statements built by hand, so the walk to the write is tested
// without the parser or a schema. The answer is the bit of the event the write raises, or nullopt
// when nothing writes the named type.
TEST(TriggerHandler, RecursiveEventOfAStatement) {
    auto target = [](const char* type) {
        // The type is put in row_kind alone; the table stays "User" for each target, the Post one
        // too. That the Post delete gives nullopt therefore shows that the type decides, not the
        // table.
        return ir::IrSource{.row_kind = ir::RowKind::objects_of(type), .from = ir::IrSource::Table{"default", "User"}, .alias = "t0", .poly = {}};
    };
    ir::IrInsert insert;
    insert.target = target("default::User");
    ir::IrUpdate update;
    update.target = target("default::User");
    ir::IrDelete del;
    del.target = target("default::User");
    ir::IrDelete other;
    other.target = target("default::Post");
    ir::IrSelect reading;
    // The select writes nothing itself but takes its rows from the update. It must be complete
    // before the next line, which copies it into the loop's body.
    reading.dml_source = ir::IrStmt(update);
    ir::IrFor loop{.var_name = "x", .iterator = {}, .body = ir::IrStmt(reading), .body_ctes = {}};

    EXPECT_EQ(compiler::recursive_dml_event(ir::IrStmt(insert), "default::User"), kInsert);
    EXPECT_EQ(compiler::recursive_dml_event(ir::IrStmt(update), "default::User"), kUpdate);
    EXPECT_EQ(compiler::recursive_dml_event(ir::IrStmt(del), "default::User"), kDelete);
    EXPECT_EQ(compiler::recursive_dml_event(ir::IrStmt(del), "User"), std::nullopt);  // byte for byte
    EXPECT_EQ(compiler::recursive_dml_event(ir::IrStmt(other), "default::User"), std::nullopt);
    // The write is found two levels down: from the loop to its body, then to the select's
    // dml_source, which is the update, so the answer is kUpdate.
    EXPECT_EQ(compiler::recursive_dml_event(ir::IrStmt(loop), "default::User"), kUpdate);
    // A select with no dml_source and no bindings has no write to find.
    EXPECT_EQ(compiler::recursive_dml_event(ir::IrStmt(ir::IrSelect{}), "default::User"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Rewrites

std::expected<std::vector<query::RewriteAssignment>, VexlError> rewrites(
    std::uint8_t events, const std::function<void(schema::TypeDescriptor&)>& edit) {
    // Builds a new schema on each call, so the edit of one call cannot show up in the next.
    return query::compile_rewrite_assignments("default::User", events, users(edit));
}

// A rule is compiled when its `on` shares an event with the mask asked for, and it is then held to
// the whole mask. The rule on update gives nothing for kInsert, fails for kInsert | kUpdate
// because of `__old__`, and compiles for kUpdate.
TEST(Rewrites, RulesApplyToTheirEvents) {
    auto on_update = [](schema::TypeDescriptor& t) {
        t.properties.back().rewrites = {{.on = kUpdate, .handler = "__old__.name ++ '>' ++ __new__.name"}};
    };
    auto inserted = rewrites(kInsert, on_update);
    ASSERT_TRUE(inserted) << inserted.error().message();
    // No rule for the event is a success with an empty list, not an error.
    EXPECT_TRUE(inserted->empty());
    auto updated = rewrites(kInsert | kUpdate, on_update);
    ASSERT_FALSE(updated);  // on insert there is no OLD row
    EXPECT_EQ(updated.error().message(), "__old__ cannot be used in this expression");
    updated = rewrites(kUpdate, on_update);
    ASSERT_TRUE(updated) << updated.error().message();
    ASSERT_EQ(updated->size(), 1u);
    EXPECT_EQ((*updated)[0].pointer, "nick");
    EXPECT_EQ((*updated)[0].column, "nick");
    // `++` groups from the left, so the first two operands stand in the inner parentheses.
    EXPECT_EQ((*updated)[0].value_sql, "((OLD.\"name\" || '>') || NEW.\"name\")");
    EXPECT_FALSE((*updated)[0].reads_junction);
}

// `__subject__.link ?? (insert …)` is applied by the insert itself: its trigger
// has nothing to do on insert, and on update a nested insert is no value.
TEST(Rewrites, ALinkFilledByItsInsertIsLeftToTheInsert) {
    auto filled = [](schema::TypeDescriptor& t) {
        // The rule is declared for both events, so the two calls below differ only in the mask
        // they pass. links.at(0) is best_friend, the link the handler falls back from.
        t.links.at(0).rewrites = {
            {.on = kInsert | kUpdate, .handler = "__subject__.best_friend ?? (insert User { name := 'pal' })"}};
    };
    auto inserted = rewrites(kInsert, filled);
    ASSERT_TRUE(inserted) << inserted.error().message();
    EXPECT_TRUE(inserted->empty());
    auto updated = rewrites(kUpdate, filled);
    ASSERT_FALSE(updated);
    EXPECT_TRUE(updated.error().message().starts_with("an insert cannot stand in for a value"))
        << updated.error().message();
}

// Assignments come out with the properties before the links, whatever order the rules were set in:
// best_friend gets its rule first here but ends up third. Two rules of one property that both
// match the event are both kept, in their declared order.
TEST(Rewrites, PointersInOrderLinksByTheirColumn) {
    auto out = rewrites(kInsert, [](schema::TypeDescriptor& t) {
        t.links.at(0).rewrites = {{.on = kInsert, .handler = ".best_friend"}};
        // mentor is kept through another type. Its handler holds a parameter, which
        // NowhereToBindAParameter shows to be an error, so the success below proves that the rule
        // is skipped before it is compiled.
        t.links.push_back({.name = "mentor", .target = "default::User", .rewrites = {{.on = kInsert, .handler = "<str>$x"}},
                           .through = "default::Post"});
        t.properties.back().rewrites = {{.on = kInsert | kUpdate, .handler = ".name"},
                                        {.on = kInsert, .handler = "__subject__.name ++ '!'"}};
    });
    ASSERT_TRUE(out) << out.error().message();
    // Two from nick and one from best_friend.
    ASSERT_EQ(out->size(), 3u);  // a link kept in a junction has no column to rewrite
    EXPECT_EQ((*out)[0].value_sql, "NEW.\"name\"");
    EXPECT_EQ((*out)[1].value_sql, "(NEW.\"name\" || '!')");
    // The column differs from the pointer's name for a link: best_friend is stored in
    // best_friend_id, and a path to the link reads that same column of NEW.
    EXPECT_EQ((*out)[2].column, "best_friend_id");
    EXPECT_EQ((*out)[2].value_sql, "NEW.\"best_friend_id\"");
}

TEST(Rewrites, JunctionReadsAreMarked) {
    // Read from the value's IR, through a computed pointer too; a string literal that spells a
    // junction's name reads none.
    const std::pair<const char*, bool> cases[] = {
        {"<str>count(.friends)", true},
        {"<str>.friend_count", true},
        {"'\"User.friends\"'", false},
        {"'\"User.friends\"' ++ .name", false},
        {".name", false},
    };
    for (const auto& [handler, reads] : cases) {
        auto out = rewrites(kUpdate, [handler](schema::TypeDescriptor& t) {
            // friend_count is declared in each case, and `.name` must still give false: a computed
            // pointer counts when the handler reads it, not because the type has it.
            t.computed.push_back({.name = "friend_count", .expression = "count(.friends)", .return_type = "int8"});
            t.properties.back().rewrites = {{.on = kUpdate, .handler = handler}};
        });
        ASSERT_TRUE(out) << handler << ": " << out.error().message();
        // Fatal, as the next line reads the first entry.
        ASSERT_EQ(out->size(), 1u);
        EXPECT_EQ((*out)[0].reads_junction, reads) << handler << ": " << (*out)[0].value_sql;
    }
}

// A rewrite refuses a parameter with kind Type and names the property, where a trigger handler
// refuses one with kind Syntax. A handler that does not parse, like the one with no right operand
// below, is still a Syntax error.
TEST(Rewrites, NowhereToBindAParameter) {
    auto out = rewrites(kInsert, [](schema::TypeDescriptor& t) {
        t.properties.back().rewrites = {{.on = kInsert, .handler = "<str>$x"}};
    });
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().kind(), VexlError::Kind::Type);
    EXPECT_EQ(out.error().message(), "the rewrite of 'default::User.nick' has nowhere to bind a parameter or a binding");
    auto syntax = rewrites(kInsert, [](schema::TypeDescriptor& t) {
        t.properties.back().rewrites = {{.on = kInsert, .handler = ".name ++"}};
    });
    ASSERT_FALSE(syntax);
    EXPECT_EQ(syntax.error().kind(), VexlError::Kind::Syntax);
}

}  // namespace
