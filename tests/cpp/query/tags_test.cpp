// Cache tags, on hand-built IR and on compiled query text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ir/build.hpp"
#include "core/ir/tags.hpp"
#include "core/parse/parse.hpp"
#include "core/query/compile.hpp"
#include "support/compile.hpp"

namespace zorva::ir {
namespace {

using namespace build;
using Tags = std::vector<std::string>;

// The default alias is for the outermost source; sources nested in the same statement are given
// aliases of their own.
IrSource user(std::string alias = "t0") { return source("default::User", "User", std::move(alias)); }

// Wraps the bare statement with no CTEs and no fan-out map, so tests that need either build the
// IrOutput themselves.
Tags tags_of(IrStmt stmt) { return tags::collect_tags(output(std::move(stmt))); }

// The module becomes the schema part, with default turned into public, and the rest is the table
// name rather than the type name: Blog::Post stored in PostTable gives Blog.PostTable.
TEST(Tags, SchemaIsPublicForDefaultOtherwiseTheModuleAsWritten) {
    EXPECT_EQ(tags_of(select(user(), {})), (Tags{"public.User"}));
    EXPECT_EQ(tags_of(select(source("Blog::Post", "PostTable", "t0"), {})), (Tags{"Blog.PostTable"}));
    EXPECT_EQ(tags_of(select(source("Nomodule", "X", "t0"), {})), (Tags{"Nomodule.X"}));
}

TEST(Tags, SortedByBytesWithoutDuplicates) {
    // User is read twice, as t1 and t2, but must be listed once. Byte order puts capitals before
    // small letters, so User and Zeta come ahead of alpha; an alphabetical sort that ignored case
    // would put alpha first.
    auto s = select(source("default::alpha", "alpha", "t0"), {},
                    eq(subquery(select(user("t1"), {})), subquery(select(user("t2"), {}))));
    // A further row source beside the statement's own; its table has to be tagged like the main
    // one.
    s.rows.push_back(IrRowSource::Bound{source("default::Zeta", "Zeta", "t3"), {}});
    EXPECT_EQ(tags_of(std::move(s)), (Tags{"public.User", "public.Zeta", "public.alpha"}));
}

TEST(Tags, LinksAddTheirTargetsAndOnlyJunctionsTheirTables) {
    // The single link and the backlink go through a column, so they add just the table of their
    // target, while the junction link adds User.friends as well. User is the root and the target
    // of two links, yet appears once.
    auto s = select(user(), {single_link("best_friend", "best_friend_id", select(user("t1"), {})),
                             multi_link("friends", junction("User.friends", "default"), select(user("t2"), {})),
                             multi_link("owners", IrMultiLinkJoin::BacklinkFk{"owner_id"},
                                        select(source("default::Pet", "Pet", "t3"), {}))});
    EXPECT_EQ(tags_of(std::move(s)), (Tags{"public.Pet", "public.User", "public.User.friends"}));
}

TEST(Tags, InheritedJunctionAddsItsOwnersTables) {
    // The junction is spread over the tables of two owners in different modules. Each is tagged
    // with its own schema, so default gives public.Cat.toys and zoo gives zoo.Dog.toys.
    const IrSource::Inherited toys{{IrSource::Table{"default", "Cat.toys"}, IrSource::Table{"zoo", "Dog.toys"}},
                                   {"source", "target"}};
    auto s = select(source("default::Animal", "Animal", "t0"),
                    {multi_link("toys", junction(toys), select(source("default::Toy", "Toy", "t1"), {}))});
    EXPECT_EQ(tags_of(std::move(s)), (Tags{"public.Animal", "public.Cat.toys", "public.Toy", "zoo.Dog.toys"}));
}

TEST(Tags, FanOutExpandsListedTypesAndTheImplementorsTheyList) {
    // B's entry expands only because A's listed B; E's is never reached. Y's
    // comes before Z's in the map, and expands all the same once Z's lists Y.
    FanoutMap fanouts;
    fanouts[{"default", "B"}].implementors = {implementor("default::C", "C", "default")};
    fanouts[{"default", "A"}].implementors = {implementor("default::B", "B", "default"),
                                              implementor("other::D", "D", "other")};
    fanouts[{"default", "E"}].implementors = {implementor("default::F", "F", "default")};
    fanouts[{"default", "Y"}].implementors = {implementor("default::X", "X", "default")};
    fanouts[{"default", "Z"}].implementors = {implementor("default::Y", "Y", "default")};
    // The three outputs below share this one constant map, so the results differ only by the type
    // each selects.
    const auto shared = std::make_shared<const FanoutMap>(std::move(fanouts));
    auto tags_with_fanouts = [&](const char* type) {
        IrOutput out = output(select(source(std::string("default::") + type, std::string(type), "t0"), {}));
        out.subtype_fanouts = shared;
        return tags::collect_tags(out);
    };
    // A lists B and D, and B in turn brings in C. D has no entry of its own, so expansion ends
    // there.
    EXPECT_EQ(tags_with_fanouts("A"), (Tags{"other.D", "public.A", "public.B", "public.C"}));
    // A single pass over the map in key order would miss X here, because Y is not yet known to be
    // read when its entry goes by.
    EXPECT_EQ(tags_with_fanouts("Z"), (Tags{"public.X", "public.Y", "public.Z"}));
    // E lists F, but reading F must not bring in E: expansion goes from a type to its implementors
    // and not back.
    EXPECT_EQ(tags_with_fanouts("F"), (Tags{"public.F"}));
}

// No write fires on a view or on the union the writer reads in place of a type's own table:
// a read through either is filed under the tables of the types its rows come from.
TEST(Tags, ARowSourceReadThroughOtherTablesAddsTheirTags) {
    IrSource event = source("tix::Event", "Event", "t1");
    // The link's source now carries its implementors with it, so no lookup is needed to find them.
    // The tag of tix.Event itself stays in the result beside theirs.
    event.poly = IrPolyFanout{{implementor("tix::Concert", "Concert", "tix"), implementor("sport::Match", "Match", "sport")},
                              {"title"}};
    EXPECT_EQ(tags_of(select(source("tix::Ticket", "Ticket", "t0"), {single_link("event", "event_id", select(event, {}))})),
              (Tags{"sport.Match", "tix.Concert", "tix.Event", "tix.Ticket"}));

    // The view of an abstract type, where the statement names it alone: the schema knows what it unions.
    const std::vector<IrPolyImplementor> viewed{implementor("tix::Concert", "Concert", "tix")};
    // The lookup answers null where there is no view. It compares table and type together, since
    // either alone could match something that is not the view. The pointer it returns refers to
    // viewed, which must live as long as the lookup is used.
    const tags::ViewImplementors views = [&](const IrTable& table, std::string_view type) {
        return table == IrTable{"tix", "Event"} && type == "tix::Event" ? &viewed : nullptr;
    };
    // Event stands in a filter's subquery with no implementors attached, so the statement alone
    // cannot tell which tables its rows come from.
    const IrOutput read = output(select(source("tix::Ticket", "Ticket", "t0"), {},
                                        eq(subquery(select(source("tix::Event", "Event", "t1"), {})), str("x"))));
    EXPECT_EQ(tags::walk(read, views).tags, (Tags{"tix.Concert", "tix.Event", "tix.Ticket"}));
    // Without a lookup the walk knows only the tables that the statement names, so tix.Concert is
    // missing.
    EXPECT_EQ(tags::walk(read).tags, (Tags{"tix.Event", "tix.Ticket"}));
    // Another table of objects of the type is no read of the view.
    const IrOutput other = output(select(source(RowKind::objects_of("tix::Event"), IrTable{"tix", "Other"}, "t0"), {}));
    // The type matches but the table does not, so the lookup returns null and Concert is not
    // added.
    EXPECT_EQ(tags::walk(other, views).tags, (Tags{"tix.Other"}));
}

// Every read through a link, a backlink or a multi-link to an interface with a view.
TEST(Tags, ReadsThroughALinkToAnInterfaceWithAViewNameItsImplementors) {
    // Four ways to reach the same rows: a backlink in a shape, in a filter and inside count, and a
    // path through the forward link. All must give the same tags, so a walk that misses one of
    // these places fails on its text.
    const char* texts[] = {
        "select Tag { things := .<tags[is Thing] { title } }",
        "select Tag filter .<tags[is Thing].title = 'x'",
        "select Tag { n := count(.<tags) }",
        "select Thing.tags { name }",
    };
    const auto schema = testing::golden_schema("interface_links_view");
    for (const char* text : texts) {
        auto stmt = parse::parse(text);
        ASSERT_TRUE(stmt) << text;
        auto compiled = query::compile_ast(*stmt, schema, false);
        ASSERT_TRUE(compiled) << text << ": " << compiled.error().message();
        // Thing's own tag stays next to those of A and shop.X, and the link adds one junction
        // table for each of the two implementors.
        EXPECT_EQ(compiled->tags, (Tags{"public.A", "public.A.tags", "public.Tag", "public.Thing", "shop.X", "shop.X.tags"}))
            << text;
    }
}

TEST(Tags, WritesAddJunctionsOfTheirLinkMutations) {
    auto ins = insert(user(), {{"name", str("x")}});
    // The junction is named only in this append and in no link of a shape, so its tag can come
    // from nowhere else.
    ins.multi_link_appends.push_back({"User.friends", "default", "source", "target", cte_values("c"), false});
    ins.guard = subquery(select(source("default::Guarded", "Guarded", "t5"), {}));  // never walked
    EXPECT_EQ(tags_of(std::move(ins)), (Tags{"public.User", "public.User.friends"}));

    auto upd = update(user(), std::nullopt, {});
    // A clear names no target column and no values, but it removes rows from the junction and so
    // must tag it just as an append does.
    upd.multi_link_clears.push_back({"User.friends", "default", "source"});
    EXPECT_EQ(tags_of(std::move(upd)), (Tags{"public.User", "public.User.friends"}));
}

TEST(Tags, CtesComputedGlobalsAndLoopCtes) {
    // Every part added below reads or writes a type of its own, so a tag absent from the result
    // points to the part that was not walked.
    IrOutput out = output(select(user(), {}));
    out.ctes.push_back(cte("c", IrStmt(delete_(source("default::Log", "Log", "t1"), std::nullopt)), ir::RowKind::objects_of("default::Log")));
    out.global_ctes.push_back(IrComputedGlobalCte{"__global__g", "default::g", select(source("m::G", "G", "t2"), {})});
    // Hidden sits two levels down: the output's CTE list holds the loop, and the loop's own list
    // holds the select. The walk has to go through both to find it.
    auto loop = for_values("x", {int64(1)}, "int8", select(source("default::Body", "Body", "t3"), {}));
    loop.body_ctes.push_back(cte("inner", IrStmt(select(source("default::Hidden", "Hidden", "t4"), {})), ir::RowKind::objects_of("default::Hidden")));
    out.ctes.push_back(cte("loop", IrStmt(std::move(loop)), ir::RowKind::objects_of("default::Body")));
    // A loop's body reads what it hoisted into its own CTEs: a result filed
    // without their tables was never evicted by a write to them.
    EXPECT_EQ(tags::collect_tags(out), (Tags{"m.G", "public.Body", "public.Hidden", "public.Log", "public.User"}));
}

TEST(Tags, FreeObjectOfLiteralsHasNone) {
    // Only literals are selected and no table is read, so the list must be empty.
    EXPECT_TRUE(tags_of(free_select(IrFreeExpr::FreeObject{{{"a", int64(1)}}})).empty());
}

TEST(Tags, FromQueryText) {
    // Each case names the schema folder it compiles against and the complete list of tags, so a
    // surplus tag fails as much as a missing one. In the loop over 'ann', for example, Post is
    // read by the binding and User through .author in its filter, so both are expected.
    const struct {
        const char* folder;
        const char* text;
        Tags tags;
    } cases[] = {
        {"select", "select 1", {}},
        {"select", "select User { name }", {"public.User"}},
        {"select", "select User { name, friends: { name } }", {"public.User", "public.User.friends"}},
        {"select", "select Post { title, author: { name } }", {"public.Post", "public.User"}},
        {"fanout", "select Named { name }", {"public.Employee", "public.Named", "public.Person", "public.Pet"}},
        // What a loop's body binds, and a group's filter, are read as well.
        {"select", "for x in {'ann'} union (with p := (select Post filter .author.name = x) select count(p))",
         {"public.Post", "public.User"}},
        {"select", "group User { name } by .name filter exists .friends", {"public.User", "public.User.friends"}},
        {"select", "group User.friends by .name", {"public.User", "public.User.friends"}},
        // A schema function's rows come from the tables its body reads.
        {"fn_subject", "select adults() { name }", {"public.User"}},
    };
    for (const auto& c : cases) {
        const auto schema = testing::golden_schema(c.folder);
        auto stmt = parse::parse(c.text);
        // ASSERT ends the whole test here, so *stmt below is not reached without a parsed
        // statement; the cases after a failing one are then not run.
        ASSERT_TRUE(stmt) << c.text;
        auto compiled = query::compile_ast(*stmt, schema, false);
        ASSERT_TRUE(compiled) << c.text << ": " << compiled.error().message();
        EXPECT_EQ(compiled->tags, c.tags) << c.text;
        // All the cases only read, the loop and the groups included, so none may be reported as a
        // write.
        EXPECT_FALSE(compiled->mutates) << c.text;
    }
}

// A write's tags name every table it writes, so that evicting by them leaves nothing stale.
TEST(Tags, AnUpdateOverSubtypesNamesEachSubtypesJunction) {
    // The first three cases differ only in the operator, +=, := or -=, and each must name the
    // junctions of both User and its subtype Admin. The last starts from Admin, so User.friends is
    // absent; public.User remains, since the right-hand side selects from User.
    const struct {
        const char* text;
        Tags tags;
    } cases[] = {
        {"update User filter .name = 'x' set { friends += (select User filter .name = 'y') }",
         {"public.Admin", "public.Admin.friends", "public.User", "public.User.friends"}},
        {"update User filter .name = 'x' set { friends := (select User filter .name = 'y') }",
         {"public.Admin", "public.Admin.friends", "public.User", "public.User.friends"}},
        {"update User filter .name = 'x' set { friends -= (select User filter .name = 'y') }",
         {"public.Admin", "public.Admin.friends", "public.User", "public.User.friends"}},
        {"update Admin filter .name = 'x' set { friends += (select User filter .name = 'y') }",
         {"public.Admin", "public.Admin.friends", "public.User"}},
    };
    const auto schema = testing::golden_schema("subtype_reads");
    for (const auto& c : cases) {
        auto stmt = parse::parse(c.text);
        ASSERT_TRUE(stmt) << c.text;
        auto compiled = query::compile_ast(*stmt, schema, false);
        ASSERT_TRUE(compiled) << c.text << ": " << compiled.error().message();
        EXPECT_EQ(compiled->tags, c.tags) << c.text;
        // The same tags could come from a read, so the write flag is checked separately.
        EXPECT_TRUE(compiled->mutates) << c.text;
    }
}

}  // namespace
}  // namespace zorva::ir
