// Every form the writer writes, run on PostgreSQL over a hand-written fixture
// (tests/cpp/sql/server_fixture.sql) and the internal schema: the statements must
// be accepted and return the expected rows, as their text forms.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/ir/build.hpp"
#include "core/sql/emit.hpp"
#include "sql/fixture_db.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::BinOpKind;
using ir::IrExpr;
using ir::IrStmt;
using testing::Rows;

const char* const kServerAlice = "00000000-0000-0000-0000-000000000001";

// Each test builds an IR statement, run() has emit() turn it into SQL and send it over the suite's
// shared connection, and the first result column comes back as text rows to compare. An object row
// prints as a composite whose first field is its type name, then the shape's fields in order. A
// statement the server rejects comes back as one row starting with "refused: ", which the
// assertion tests look for. The helpers below the class fix the aliases: t0 for the outer user, t1
// and up for whatever is nested inside.
class WriterServer : public ::testing::Test {
protected:
    // The connection is opened once for the suite and dropped after the last test, so the tests
    // share a session and the fixture rows. A test that changed data would disturb the ones after
    // it.
    static void SetUpTestSuite() { db_ = testing::FixtureDb::open(); }
    static void TearDownTestSuite() { db_.reset(); }
    // run() dereferences db_ without a check, so a database that could not be opened has to be
    // dealt with here, before the test body starts.
    void SetUp() override { testing::require(db_.get()); }

    // The params are bound by position to the placeholders in the emitted text. Only the test of
    // globals passes any.
    static Rows run(const ir::IrOutput& out, const testing::Params& params = {}) {
        return db_->column0(emit(out).sql, params);
    }
    static Rows run(IrStmt stmt) { return run(output(std::move(stmt))); }
    // Wraps the expression in a scalar select, which should give exactly one row. Any other count
    // is returned as text such as "(0 rows)", so a wrong count shows up in the comparison instead
    // of indexing an empty vector.
    static std::string value(IrExpr e) {
        auto rows = run(IrStmt(scalar_select(std::move(e))));
        return rows.size() == 1 ? rows[0] : "(" + std::to_string(rows.size()) + " rows)";
    }

    static std::unique_ptr<testing::FixtureDb> db_;
};

// The static member needs this definition outside the class. It holds null until SetUpTestSuite
// fills it.
std::unique_ptr<testing::FixtureDb> WriterServer::db_;

// The alias has to be the one used in the col() calls of the same query, since columns are looked
// up through it.
ir::IrSource server_user(std::string alias) { return source("default::User", "User", std::move(alias)); }
IrExpr name_of(const std::string& alias) { return col(alias, "name", "text"); }
ir::IrSort by_name(const std::string& alias, ir::IrSortDir dir = ir::IrSortDir::Asc) { return sort(name_of(alias), dir); }

// The base query of most tests. It sorts by name, so the expected rows can be listed in a fixed
// order: alice, bob, carol. Shapes and filters passed in must refer to the outer user as t0.
ir::IrSelect users_by_name(std::vector<ir::IrShapePointer> shape, std::optional<IrExpr> filter = std::nullopt) {
    auto s = select(server_user("t0"), std::move(shape), std::move(filter));
    s.order_by = {by_name("t0")};
    return s;
}

// Works for t0 only. A query that reads users under another alias has to spell out its own
// comparison, as the bob query on t1 does further down.
IrExpr named(const char* n) { return eq(name_of("t0"), str(n)); }

// Lists the two tables that together hold all users: User and its subtype Admin. Callers that only
// want the implementors pass no columns and take that one member.
ir::IrPolyFanout user_fanout(std::vector<std::string> columns) {
    return {{implementor("default::User", "User", "default"), implementor("default::Admin", "Admin", "default")},
            std::move(columns)};
}

// Builds the friends link over the given join. With with_since set, the junction's own column
// follows the friend's fields, as in (default::User,bob,2020), and without it the friend's fields
// stand alone.
ir::IrShapePointer friends(ir::IrMultiLinkJoin join, ir::IrSelect sub, bool with_since = true) {
    ir::IrMultiLinkPointer p;
    p.alias = "friends";
    p.join = std::move(join);
    p.subquery = std::move(sub);
    if (with_since) p.link_properties = {{"since"}};
    return p;
}

// Covers the plain object select: paging, locking, an empty shape, typed columns and distinct
// rows.
TEST_F(WriterServer, BoundSelectsWithClausesAndLocks) {
    EXPECT_EQ(run(IrStmt(users_by_name({scalar("email", "email", "text")}))),
              (Rows{"(default::User,alice@example.com)", "(default::User,bob@example.com)", "(default::User,carol@example.com)"}));

    auto page = users_by_name({scalar("email", "email", "text"), scalar("age", "age", "int8")});
    // Sorted by name the users are alice, bob, carol, so skipping one and keeping one leaves bob.
    // Applying the window before the sort could return someone else.
    page.offset = int64(1);
    page.limit = int64(1);
    // The lock clause does not change the expected row. What is tested is that the server accepts
    // it together with the sort and the window.
    page.lock = ir::IrLockClause{ir::IrLockStrength::NoKeyUpdate, ir::IrLockWait::SkipLocked};
    EXPECT_EQ(run(IrStmt(page)), (Rows{"(default::User,bob@example.com,25)"}));

    // An empty shape still yields the type name, so the row has one field rather than none.
    EXPECT_EQ(run(IrStmt(users_by_name({}, named("alice")))), (Rows{"(default::User)"}));

    // Checks how non-text columns print inside a row. Composite output quotes a field that holds
    // commas or quotes and doubles the inner quotes, so the array {Red,Blue} gains quotes while
    // the single enum value Red does not. The implicit id comes straight after the type name
    // because it is first in the shape.
    auto typed = users_by_name({implicit_id(), scalar("color", "color", "\"public\".\"Color\""),
                                scalar("colors", "colors", "\"public\".\"Color\"[]"), scalar("data", "data", "jsonb")},
                               named("alice"));
    EXPECT_EQ(run(IrStmt(typed)),
              (Rows{"(default::User,00000000-0000-0000-0000-000000000001,Red,\"{Red,Blue}\",\"{\"\"k\"\": 1, \"\"list\"\": "
                    "[10, 20]}\")"}));

    // Alice is 30 and bob is 25, so both give true for age >= 18 and must collapse into one row.
    auto distinct = select(server_user("t0"), {computed("adult", bin(col("t0", "age", "int8"), BinOpKind::Ge, int64(18)))});
    distinct.distinct = true;
    // Carol has no age. Comparing null with 0 is not true, so this filter drops her; without it
    // her null "adult" value would be a second distinct row.
    distinct.filter = bin(col("t0", "age", "int8"), BinOpKind::Ge, int64(0));
    EXPECT_EQ(run(IrStmt(distinct)), (Rows{"(default::User,t)"}));
}

TEST_F(WriterServer, KeyDefaultsToAVersion7Uuid) {
    // Carol is the user to ask, because alice and bob have fixed ids ending in 1 and 2 with zeros
    // elsewhere, which cannot be version 7.
    auto carol = select(server_user("t0"), {computed("version", call("uuid_extract_version", {col("t0", "id", "uuid")}))},
                        named("carol"));
    EXPECT_EQ(run(IrStmt(carol)), (Rows{"(default::User,7)"}));
}

// The fixture links alice to bob (2020) and carol (2021), bob to alice (2019), and carol to
// nobody. A link without targets must print as the empty array {}, not as null.
TEST_F(WriterServer, MultiLinksEmptyOrderedAndLimited) {
    auto sub = select(server_user("t1"), {scalar("name", "name", "text")});
    // This sort belongs to the link, not to the outer query. It fixes the order of the elements
    // within each user's array.
    sub.order_by = {by_name("t1")};
    EXPECT_EQ(run(IrStmt(users_by_name({scalar("name", "name", "text"), friends(junction("User.friends", "default"), sub)}))),
              (Rows{"(default::User,alice,\"{\"\"(default::User,bob,2020)\"\",\"\"(default::User,carol,2021)\"\"}\")",
                    "(default::User,bob,\"{\"\"(default::User,alice,2019)\"\"}\")", "(default::User,carol,{})"}));

    // The limited rows are the first ones in the link's own order.
    auto last = sub;
    // In descending order alice's friends are carol, bob, so a limit of 1 keeps carol. A limit
    // taken before the sort could keep bob instead.
    last.order_by = {by_name("t1", ir::IrSortDir::Desc)};
    last.limit = int64(1);
    auto second = sub;
    // Ascending gives bob, carol. Skipping one leaves carol, and the limit of 5 reaches past the
    // end without effect.
    second.offset = int64(1);
    second.limit = int64(5);
    EXPECT_EQ(run(IrStmt(users_by_name({friends(junction("User.friends", "default"), last)}, named("alice")))),
              (Rows{"(default::User,\"{\"\"(default::User,carol,2021)\"\"}\")"}));
    EXPECT_EQ(run(IrStmt(users_by_name({friends(junction("User.friends", "default"), second)}, named("alice")))),
              (Rows{"(default::User,\"{\"\"(default::User,carol,2021)\"\"}\")"}));
    // Carol has no friends, so the limited form must also fall back to {} rather than null.
    EXPECT_EQ(run(IrStmt(users_by_name({friends(junction("User.friends", "default"), last)}, named("carol")))),
              (Rows{"(default::User,{})"}));

    // Marking the link as single replaces the array by one bare object. Nobody to show then means
    // null, which prints as nothing after the comma, as in carol's row.
    auto one = friends(junction("User.friends", "default"), last, false);
    one.get_if<ir::IrMultiLinkPointer>()->single = true;
    EXPECT_EQ(run(IrStmt(users_by_name({one}))),
              (Rows{"(default::User,\"(default::User,carol)\")", "(default::User,\"(default::User,alice)\")",
                    "(default::User,)"}));
}

// Follows links from the far end, first through a foreign key and then through a junction table,
// and ends with junctions spread over a type and its subtype.
TEST_F(WriterServer, BacklinksAndInheritedJunctions) {
    auto posts_sub = select(source("default::Post", "Post", "t1"), {scalar("title", "title", "text")});
    posts_sub.order_by = {sort(col("t1", "title", "text"))};
    ir::IrMultiLinkPointer posts;
    posts.alias = "posts";
    // There is no junction here: the posts themselves hold the user's id in author_id. Alice wrote
    // Hello and World, bob wrote Bobs, and carol wrote nothing, hence her empty array.
    posts.join = ir::IrMultiLinkJoin::BacklinkFk{"author_id"};
    posts.subquery = posts_sub;
    EXPECT_EQ(run(IrStmt(users_by_name({posts}))),
              (Rows{"(default::User,\"{\"\"(default::Post,Hello)\"\",\"\"(default::Post,World)\"\"}\")",
                    "(default::User,\"{\"\"(default::Post,Bobs)\"\"}\")", "(default::User,{})"}));

    ir::IrMultiLinkPointer friend_of;
    friend_of.alias = "friend_of";
    // Reads the friends junction backwards: the current user is matched against target and the
    // result is taken from source. Only alice lists carol as a friend, so carol gets alice.
    // Swapping the two columns would ask for carol's own friends and find none.
    friend_of.join = ir::IrMultiLinkJoin::BacklinkJunction{ir::IrSource::Table{"default", "User.friends"}, "source", "target"};
    friend_of.subquery = select(server_user("t1"), {scalar("name", "name", "text")});
    EXPECT_EQ(run(IrStmt(users_by_name({friend_of}, named("carol")))), (Rows{"(default::User,\"{\"\"(default::User,alice)\"\"}\")"}));

    // Friends of every user and admin, through the junctions of both tables.
    const ir::IrSource::Inherited inherited{
        {ir::IrSource::Table{"default", "User.friends"}, ir::IrSource::Table{"default", "Admin.friends"}},
        {"source", "target", "since"}};
    // The friends are still read as plain users. Only the junction rows and the outer users come
    // from two tables.
    auto sub = select(server_user("t1"), {scalar("name", "name", "text")});
    sub.order_by = {by_name("t1")};
    auto everyone = users_by_name({scalar("name", "name", "text"), friends(junction(inherited), sub)},
                                  bin(name_of("t0"), BinOpKind::In, array({str("carol"), str("dave")})));
    // Dave is stored in the Admin table, so the outer query has to read both implementors to find
    // him. The name column is listed because shape, filter and sort all use it. Dave's friend from
    // 2018 is recorded in Admin.friends, which shows that the second junction is read as well.
    everyone.polymorphic = true;
    everyone.poly_implementors = user_fanout({}).implementors;
    everyone.poly_columns = {"id", "name"};
    EXPECT_EQ(run(IrStmt(everyone)),
              (Rows{"(default::User,carol,{})", "(default::Admin,dave,\"{\"\"(default::User,alice,2018)\"\"}\")"}));
}

// Separates two settings: the fan-out map on the output decides which tables are read, and the
// polymorphic settings decide which type name each row carries.
TEST_F(WriterServer, FanoutRowsCarryTheirOwnType) {
    auto out = output(IrStmt(users_by_name({scalar("name", "name", "text")})));
    // The map is keyed by module and table. With it, reading User also reads Admin, so dave
    // appears although the same query returned three rows without a map.
    out.subtype_fanouts = std::make_shared<const ir::FanoutMap>(ir::FanoutMap{{{"default", "User"}, user_fanout({"id", "name"})}});
    // Not polymorphic: every row is read as the named type.
    EXPECT_EQ(run(out), (Rows{"(default::User,alice)", "(default::User,bob)", "(default::User,carol)", "(default::User,dave)"}));

    auto poly = users_by_name({scalar("name", "name", "text")});
    poly.polymorphic = true;
    poly.poly_implementors = user_fanout({}).implementors;
    poly.poly_columns = {"id", "name"};
    // Only the statement is replaced. The fan-out map set earlier stays on the output and applies
    // to this query and the next.
    out.stmt = IrStmt(poly);
    EXPECT_EQ(run(out), (Rows{"(default::User,alice)", "(default::User,bob)", "(default::User,carol)", "(default::Admin,dave)"}));

    // Two row sources at once, one of them fanned out.
    auto both = select(server_user("t0"), {scalar("name", "name", "text")});
    // A second bound source adds its rows to the first one's, and both shapes must line up field
    // by field.
    both.rows.push_back(ir::IrRowSource::Bound{source("shop::Product", "Product", "t1"), {scalar("name", "name", "text")}});
    // Only the column list is set here, neither the polymorphic flag nor the implementors, and
    // dave must still come out as default::Admin.
    both.poly_columns = {"id", "name"};
    both.order_by = {by_name("t0")};
    out.stmt = IrStmt(both);
    EXPECT_EQ(run(out), (Rows{"(shop::Product,Widget)", "(default::User,alice)", "(default::User,bob)",
                              "(default::User,carol)", "(default::Admin,dave)"}));
}

// Covers links that hold at most one object, assertions that the server checks while running the
// query, and sets of computed values.
TEST_F(WriterServer, SingleLinksAssertionsAndScalarSets) {
    // The link goes through a foreign key on the outer row. Alice points to bob, the others hold
    // null, and a missing target prints as an empty field.
    auto bf = single_link("best_friend", "best_friend_id", select(server_user("t1"), {scalar("name", "name", "text")}));
    EXPECT_EQ(run(IrStmt(users_by_name({scalar("name", "name", "text"), bf}))),
              (Rows{"(default::User,alice,\"(default::User,bob)\")", "(default::User,bob,)", "(default::User,carol,)"}));

    // An assertion that holds must leave the value exactly as it was without it.
    EXPECT_EQ(run(IrStmt(users_by_name({asserted("assert_single", bf)}, named("alice")))),
              (Rows{"(default::User,\"(default::User,bob)\")"}));
    // Bob has no best friend, so the same link under assert_exists must make the server raise an
    // error.
    auto exists = asserted("assert_exists", bf);
    // The asserted pointer is held in a box inside the variant, hence the two steps to reach it.
    // The custom message set here has to appear in the server's error.
    exists.get_if<ir::Box<ir::IrAssertedPointer>>()->get()->message = str("no best friend");
    auto refused = run(IrStmt(users_by_name({exists}, named("bob"))));
    // A fatal check, because the next line reads the first element and would be out of range on an
    // empty result.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(refused[0].starts_with("refused: ERROR:  no best friend")) << refused[0];

    // The set covers all users, unrelated to the outer row; the filter on bob only limits the
    // output to one line. Ages 30, 25 and null against 26 give true, false and null, and each
    // value is wrapped in its own one-field row, so null prints as ().
    ir::IrScalarSetPointer adults{"adults", server_user("t1"), {}, {}, bin(col("t1", "age", "int8"), BinOpKind::Ge, int64(26))};
    EXPECT_EQ(run(IrStmt(users_by_name({adults}, named("bob")))), (Rows{"(default::User,\"{(t),(f),()}\")"}));
}

// A path starts at a root source and goes through its steps in order, each joining a new alias to
// one introduced before. The result may then refer to any alias on the way.
TEST_F(WriterServer, PathSelects) {
    // Only alice has a best friend. The step drops users whose key is null, so the path has a
    // single result, bob.
    const auto bf_step = single_step("t0", "best_friend_id", server_user("t1"));
    EXPECT_EQ(run(IrStmt(path_select(server_user("t0"), {bf_step}, scalar_result(name_of("t1"))))), (Rows{"(bob)"}));
    // The colour is read from the end of the path: bob is Green, while alice, where the path
    // starts, is Red.
    EXPECT_EQ(run(IrStmt(path_select(server_user("t0"), {bf_step}, scalar_result(col("t1", "color", "\"public\".\"Color\""))))),
              (Rows{"(Green)"}));
    // A path may have no steps at all, and then the result is read directly from the root.
    auto colors = path_select(server_user("t0"), {}, scalar_result(col("t0", "colors", "\"public\".\"Color\"[]")));
    colors.filter = named("alice");
    EXPECT_EQ(run(IrStmt(colors)), (Rows{"(\"{Red,Blue}\")"}));
    // A jsonb value is returned as it is, without the one-field row around it, so the text has no
    // parentheses.
    auto json = path_select(server_user("t0"), {}, scalar_result(IrExpr::JsonbField{col("t0", "data", "jsonb"), "list"}));
    json.filter = named("alice");
    EXPECT_EQ(run(IrStmt(json)), (Rows{"[10, 20]"}));

    // Two steps multiply out: alice leads to bob's post and to carol, who has none, and bob leads
    // to alice's two posts. That makes three rows, sorted by title. The alias j1 is for the
    // junction table between t0 and t1.
    auto through_friends =
        path_select(server_user("t0"),
                    {ir::IrPathJoin::Multi{"t0", "j1", junction("User.friends", "default"), server_user("t1")},
                     ir::IrPathJoin::BacklinkSingle{"t1", "author_id", source("default::Post", "Post", "t2")}},
                    object_result("t2", "default::Post", {scalar("title", "title", "text")}));
    through_friends.order_by = {sort(col("t2", "title", "text"))};
    EXPECT_EQ(run(IrStmt(through_friends)), (Rows{"(default::Post,Bobs)", "(default::Post,Hello)", "(default::Post,World)"}));

    auto admirers = path_select(
        server_user("t0"), {ir::IrPathJoin::BacklinkMulti{"t0", "j1", ir::IrSource::Table{"default", "User.friends"}, "source", "target",
                                        server_user("t1")}},
        scalar_result(name_of("t1")));
    // The filter is on the root, the person admired, while the result is the user at the other end
    // of the junction. Only alice has carol as a friend.
    admirers.filter = named("carol");
    admirers.distinct = true;
    EXPECT_EQ(run(IrStmt(admirers)), (Rows{"(alice)"}));

    auto named_bob = path_select(server_user("t0"), {ir::IrPathJoin::Function{"default", "users_named", {str("bob")}, server_user("t1")}},
                                 object_result("t1", "default::User", {scalar("email", "email", "text")}));
    // The function call does not depend on the root row, so without this filter bob would be
    // returned once for each user.
    named_bob.filter = named("alice");
    EXPECT_EQ(run(IrStmt(named_bob)), (Rows{"(default::User,bob@example.com)"}));

    // The inner path uses its own aliases, t10 and t11, so that they cannot clash with the outer
    // ones.
    auto inner = path_select(server_user("t10"), {single_step("t10", "best_friend_id", server_user("t11"))},
                             object_result("t11", "default::User", {}));
    // Ties the inner path to the current outer row. Since it mentions t0, the path can only run as
    // a lateral join placed after t0. Bob and carol have no best friend, so their inner result is
    // empty and they drop out.
    inner.filter = eq(col("t10", "id", "uuid"), col("t0", "id", "uuid"));
    auto lateral = path_select(server_user("t0"), {ir::IrPathJoin::Lateral{inner, server_user("t1")}}, scalar_result(name_of("t1")));
    EXPECT_EQ(run(IrStmt(lateral)), (Rows{"(bob)"}));

    auto poly = path_select(server_user("t0"), {}, object_result("t0", "default::User", {}));
    // Listing the implementors is enough for a path to label each row with its own type. The
    // fan-out map needs only the id column, as the shape is empty.
    poly.poly_implementors = user_fanout({}).implementors;
    auto out = output(IrStmt(poly));
    out.subtype_fanouts = std::make_shared<const ir::FanoutMap>(ir::FanoutMap{{{"default", "User"}, user_fanout({"id"})}});
    EXPECT_EQ(run(out), (Rows{"(default::User)", "(default::User)", "(default::User)", "(default::Admin)"}));
}

// Each case is one expression with the text the server must return, so both the syntax and the
// meaning of the emitted SQL are checked.
TEST_F(WriterServer, Expressions) {
    struct Case {
        IrExpr expr;
        const char* text;
    };
    // Floor division rounds towards minus infinity, whereas integer division in SQL cuts towards
    // zero: -7 by 2 must be -4, not -3.
    const auto floor_div = [](IrExpr a, IrExpr b) { return bin(std::move(a), BinOpKind::FloorDiv, std::move(b)); };
    // Positions start at 0 and the end is excluded, so 1 to 3 takes the second and third
    // characters. The accented letter proves that characters are counted, not bytes. The last
    // field tells arrays from strings.
    IrExpr::Slice middle{str("héllo"), int64(1), int64(3), false};
    IrExpr::Slice tail{array({int64(1), int64(2), int64(3)}), int64(1), std::nullopt, true};
    // Some cases guard against near misses. The largest int8 divided by 1 would lose its last
    // digits if it went through a double. The negation of -5 must not be written as two adjacent
    // minus signs, which start a comment in SQL. Subscript -1 counts from the end and gives 3, and
    // two nulls compared with CoalesceEq give true rather than null.
    const Case cases[] = {
        {floor_div(int64(-7), int64(2)), "(-4)"},
        {floor_div(int64(7), int64(2)), "(3)"},
        {floor_div(int64(7), int64(-2)), "(-4)"},
        {floor_div(int64(std::numeric_limits<std::int64_t>::max()), int64(1)), "(9223372036854775807)"},
        {floor_div(float64(-7.5), int64(2)), "(-4)"},
        {unary(ir::UnaryOpKind::Minus, int64(-5)), "(5)"},
        {float64(1e21), "(1e+21)"},
        {float64(1e-7), "(1e-07)"},
        {float64(std::numeric_limits<double>::infinity()), "(Infinity)"},
        {IrExpr(middle), "(él)"},
        {IrExpr(tail), "(\"{2,3}\")"},
        {IrExpr::Subscript{array({int64(1), int64(2), int64(3)}), int64(-1), true}, "(3)"},
        {IrExpr::Subscript{str("héllo"), int64(1), false}, "(é)"},
        {cast(IrExpr::JsonbIndex{raw("'[10, 20]'::jsonb"), 1}, "int8"), "(20)"},
        {cast(cast(str("2"), "jsonb"), "int8"), "(2)"},
        {bin(int64(2), BinOpKind::In, call("unnest", {array({int64(1), int64(2)})})), "(t)"},
        {bin(str("x"), BinOpKind::Coalesce, str("y")), "(x)"},
        {bin(null(), BinOpKind::CoalesceEq, null()), "(t)"},
        {bin(int64(2), BinOpKind::Pow, int64(10)), "(1024)"},
        {bin(str("a"), BinOpKind::Concat, str("b")), "(ab)"},
        {if_else(boolean(false), int64(1), int64(2)), "(2)"},
        {template_call("upper($1)", {str("x")}), "(X)"},
        {enum_lit("\"public\".\"Color\"", "Green"), "(Green)"},
    };
    // The emitted SQL is added to the failure message, as the table entries have no names.
    for (const auto& c : cases) EXPECT_EQ(value(c.expr), c.text) << emit_expr(c.expr);
    EXPECT_EQ(value(named_tuple({{"a", int64(1)}})), "(\"{\"\"a\"\": 1}\")");
    // The quotes here belong to the JSON string itself. Like other jsonb results, it arrives
    // without a row around it.
    EXPECT_EQ(value(cast(str("x"), "jsonb")), "\"x\"");
}

// Places whole queries in a computed field of alice's row. The same query can appear as an object,
// a single value or an array, depending on the wrapper.
TEST_F(WriterServer, SubSelectsInsideExpressions) {
    auto alice = [](std::vector<ir::IrShapePointer> shape) { return run(IrStmt(users_by_name(std::move(shape), named("alice")))); };
    const auto bf_step = single_step("t0", "best_friend_id", server_user("t1"));
    auto best = path_select(server_user("t0"), {bf_step}, object_result("t1", "default::User", {scalar("name", "name", "text")}));

    EXPECT_EQ(alice({computed("bf", object_path_subquery(best))}), (Rows{"(default::User,\"(default::User,bob)\")"}));
    // Turned into a plain value instead of an object, the same path yields the id of the object it
    // reaches, here bob's.
    EXPECT_EQ(alice({computed("bf_id", path_subquery(best))}), (Rows{"(default::User,00000000-0000-0000-0000-000000000002)"}));
    // Both branches reach bob, and the limit of 1 leaves one of him. The final flag asks for an
    // array, so even a single result is wrapped in one.
    IrExpr::ObjectPathUnion reached{{best, best}, int64(1), true};
    EXPECT_EQ(alice({computed("bfs", reached)}), (Rows{"(default::User,\"{\"\"(default::User,bob)\"\"}\")"}));

    auto bob = select(server_user("t1"), {scalar("email", "email", "text")}, eq(name_of("t1"), str("bob")));
    // As an object, the subquery keeps its type name. The plain form on the next line returns the
    // bare email.
    EXPECT_EQ(alice({computed("bob", object_subquery(bob))}), (Rows{"(default::User,\"(default::User,bob@example.com)\")"}));
    EXPECT_EQ(alice({computed("bob_email", subquery(bob))}), (Rows{"(default::User,bob@example.com)"}));
    // Counts rows, so carol is included despite her missing age. Dave is not, because no fan-out
    // map is set.
    EXPECT_EQ(alice({computed("n", IrExpr::AggOverQuery{"count", select(server_user("t1"), {})})}), (Rows{"(default::User,3)"}));

    ir::IrFunctionSelect fn;
    fn.fn_module = "default";
    fn.fn_name = "users_named";
    fn.fn_args = {str("bob")};
    fn.alias = "t5";
    fn.type_name = "default::User";
    fn.shape = {computed("e", col("t5", "email", "text"))};
    EXPECT_EQ(alice({computed("e", IrExpr::FnSubquery{fn})}), (Rows{"(default::User,bob@example.com)"}));
    // The same function select is reused with a stored column as its shape. As an array source it
    // gives whole objects, while the subquery above returned one value.
    fn.shape = {scalar("email", "email", "text")};
    EXPECT_EQ(alice({computed("bobs", array_from(ir::IrArraySource::ObjectFunction{fn}))}),
              (Rows{"(default::User,\"{\"\"(default::User,bob@example.com)\"\"}\")"}));

    // The first name only, not every name: the array keeps the query's limit.
    auto first_name = select(server_user("t1"), {scalar("name", "name", "text")});
    first_name.order_by = {by_name("t1")};
    first_name.limit = int64(1);
    EXPECT_EQ(alice({computed("first", array_from(ir::IrArraySource::Select{first_name}))}), (Rows{"(default::User,{alice})"}));
    // The filter drops carol's null age, and the descending sort must survive together with
    // distinct, giving 30 then 25.
    auto distinct_ages = select(server_user("t1"), {scalar("age", "age", "int8")}, bin(col("t1", "age", "int8"), BinOpKind::Gt, int64(0)));
    distinct_ages.distinct = true;
    distinct_ages.order_by = {sort(col("t1", "age", "int8"), ir::IrSortDir::Desc)};
    EXPECT_EQ(alice({computed("ages", array_from(ir::IrArraySource::Select{distinct_ages}))}), (Rows{"(default::User,\"{30,25}\")"}));

    auto emails = select(server_user("t1"), {scalar("email", "email", "text")});
    // Sorts by a column that is not in the shape. The sort and the limit must act before the rows
    // are gathered, so the array holds carol then bob.
    emails.order_by = {by_name("t1", ir::IrSortDir::Desc)};
    emails.limit = int64(2);
    EXPECT_EQ(alice({computed("last_two", array_from(ir::IrArraySource::ObjectSelect{emails}))}),
              (Rows{"(default::User,\"{\"\"(default::User,carol@example.com)\"\",\"\"(default::User,bob@example.com)\"\"}\")"}));
    // Evaluates an expression per row: 30 and 25 become 31 and 26, and carol's null stays in the
    // array as NULL instead of being skipped.
    ir::IrArraySource::RawExpr ages{server_user("t1"), {}, {}, bin(col("t1", "age", "int8"), BinOpKind::Add, int64(1))};
    EXPECT_EQ(alice({computed("ages", array_from(ages))}), (Rows{"(default::User,\"{31,26,NULL}\")"}));

    // Intersects the array of all names with the single value bob, which counts as a set of one.
    // The aggregate mode returns the size of the common part, 1.
    IrExpr::SetOp common{ir::SetOpKind::Intersect, array_from(ir::IrArraySource::Select{select(server_user("t1"), {scalar("n", "name", "text")})}),
                         str("bob"), ir::SetOpMode::Aggregate{"count"}};
    EXPECT_EQ(value(common), "(1)");
}

// Free rows have no schema type behind them, so no type name leads the fields. Empty objects and
// tuples must still produce one row, ().
TEST_F(WriterServer, FreeRows) {
    using F = ir::IrFreeExpr;
    EXPECT_EQ(run(IrStmt(free_select(F::FreeObject{{{"a", int64(1)}, {"c", enum_lit("\"public\".\"Color\"", "Blue")}}}))),
              (Rows{"(1,Blue)"}));
    EXPECT_EQ(run(IrStmt(free_select(F::FreeObject{}))), (Rows{"()"}));
    EXPECT_EQ(run(IrStmt(free_select(F::Tuple{{int64(1), str("x")}}))), (Rows{"(1,x)"}));
    EXPECT_EQ(run(IrStmt(free_select(F::Tuple{{int64(1)}}))), (Rows{"(1)"}));
    EXPECT_EQ(run(IrStmt(free_select(F::Tuple{}))), (Rows{"()"}));
    EXPECT_EQ(run(IrStmt(free_select(F::NamedTupleRow{{{"a", str("p")}, {"b", int64(2)}}}))), (Rows{"(p,2)"}));

    ir::IrSelect two;
    two.rows.emplace_back(F::Scalar{int64(2)});
    // The null is cast so that it has the same type as the other values of the column.
    two.rows.emplace_back(F::Scalar{cast(null(), "int8")});
    two.rows.emplace_back(F::Scalar{int64(1)});
    two.rows.emplace_back(F::Scalar{int64(2)});
    two.distinct = true;
    // Free values are addressed as column v with no alias. Of 2, null, 1 and 2 the filter drops
    // the null, distinct merges the two 2s, and the sort gives 1, 2.
    two.filter = bin(col("", "v", "int8"), BinOpKind::Lt, int64(5));
    two.order_by = {sort(col("", "v", "int8"))};
    EXPECT_EQ(run(IrStmt(two)), (Rows{"(1)", "(2)"}));

    // With no row source at all, the statement must still be valid SQL and return nothing.
    EXPECT_EQ(run(IrStmt(ir::IrSelect{})), Rows{});

    ir::IrArraySource names{ir::IrArraySource::Select{select(server_user("t0"), {scalar("name", "name", "text")})}};
    // The assertion takes an array and spreads it into rows again. The outer sort applies to those
    // rows, so the names come out in reverse.
    auto asserted_rows = free_select(F::AssertSet{"assert_distinct", names, std::nullopt});
    asserted_rows.order_by = {sort(col("", "v", "text"), ir::IrSortDir::Desc)};
    EXPECT_EQ(run(IrStmt(asserted_rows)), (Rows{"(carol)", "(bob)", "(alice)"}));
    // Three names break assert_single, and the server's error must carry the given message.
    auto refused = run(IrStmt(free_select(F::AssertSet{"assert_single", names, str("one only")})));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(refused[0].starts_with("refused: ERROR:  one only")) << refused[0];
    auto bobs = select(server_user("t0"), {scalar("name", "name", "text")}, named("bob"));
    EXPECT_EQ(run(IrStmt(free_select(F::AssertSet{"assert_single", ir::IrArraySource(ir::IrArraySource::Select{bobs}), std::nullopt}))),
              (Rows{"(bob)"}));
    // assert_single sets an upper bound only: no match is accepted and returns no rows.
    auto nobody = select(server_user("t0"), {scalar("name", "name", "text")}, named("nobody"));
    EXPECT_EQ(run(IrStmt(free_select(F::AssertSet{"assert_single", ir::IrArraySource(ir::IrArraySource::Select{nobody}), std::nullopt}))),
              Rows{});
    EXPECT_EQ(run(IrStmt(free_select(F::AssertSet{"assert_exists", ir::IrArraySource(ir::IrArraySource::Select{bobs}), std::nullopt}))),
              (Rows{"(bob)"}));

    // The array source keeps its ordering and its window, so the assertion sees
    // only the chosen row, not every user.
    auto second_by_name = select(server_user("t0"), {scalar("name", "name", "text")});
    second_by_name.order_by = {by_name("t0", ir::IrSortDir::Desc)};
    // In descending order the names are carol, bob, alice, so skipping one and keeping one leaves
    // bob.
    second_by_name.offset = int64(1);
    second_by_name.limit = int64(1);
    const ir::IrArraySource second{ir::IrArraySource::Select{second_by_name}};
    EXPECT_EQ(run(IrStmt(free_select(F::AssertSet{"assert_single", second, std::nullopt}))), (Rows{"(bob)"}));
}

// Combines named steps, a bound parameter and globals in one statement, where each part reads from
// an earlier one.
TEST_F(WriterServer, WithBindingsAndGlobals) {
    // Only alice is older than 26: bob is 25, and a null age never passes the filter. The row lock
    // sits inside this step, not on the outer query.
    auto locked = select(server_user("t0"), {}, bin(col("t0", "age", "int8"), BinOpKind::Gt, int64(26)));
    locked.lock = ir::IrLockClause{ir::IrLockStrength::Update, ir::IrLockWait::Block};
    // Reads from the step "older", not from the User table, so it sees alice alone.
    auto names = path_select(cte_source("older", "default::User", "t2"), {}, scalar_result(name_of("t2")));
    auto out = output(IrStmt(select(cte_source("older", "default::User", "t1"),
                                    {scalar("name", "name", "text"), computed("g", global_param(0, "text")),
                                     computed("h", global_ref("default::shout")),
                                     computed("all", cte_ref("names", true))})));
    // Order matters: "names" reads "older", and a step in a WITH list can use only those before
    // it. The row kinds tell objects of a type from plain values, so readers know what a step
    // returns.
    out.ctes = {cte("older", IrStmt(locked), ir::RowKind::objects_of("default::User")), cte("names", IrStmt(names), ir::RowKind::values_of("str"))};
    // The position in this list is the parameter's index. Index 0 here, in global_param and in the
    // global's own step must agree.
    out.param_names = {"__global__default::greeting"};
    out.global_ctes.push_back(ir::IrGlobalCte::Param{"__global__default::greeting", "default::greeting", "text", 0});
    // The computed global reads the plain one's step, which comes first.
    out.global_ctes.push_back(ir::IrComputedGlobalCte{"__global__default::shout", "default::shout",
                                                      IrStmt(scalar_select(template_call("upper($1)", {global_ref("default::greeting")})))});
    // The single parameter "hi" shows up twice, once as the plain global and once in capitals
    // through the computed one.
    EXPECT_EQ(run(out, {"hi"}), (Rows{"(default::User,alice,hi,HI,alice)"}));
}

}  // namespace
}  // namespace zorva::sql
