// Groups, function selects, scalar unions, function bodies and searches run on
// PostgreSQL over the writer's fixture (tests/cpp/sql/server_fixture.sql), with a
// few more posts, functions and a stand-in for pgvector's type, which the test
// server lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/sql_quote.hpp"
#include "core/ir/build.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/fn_body.hpp"
#include "sql/fixture_db.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::IrExpr;
using ir::IrStmt;
using testing::Params;
using testing::Rows;

// These ids appear in expected group rows and in a filter. Alice's sorts before Bob's as text, and
// the sorted expectations below list her group first for that reason.
const char* const kAlice = "00000000-0000-0000-0000-000000000001";
const char* const kBob = "00000000-0000-0000-0000-000000000002";

// Alice writes Alpha, Hello, World and Zed, Bob writes Bobs, Cee and "Hello hello
// world"; every post has a two-dimensional embedding. The functions return users
// twice over, and users and admins with their type names.
const char* const kMore = R"sql(
INSERT INTO "public"."Post" ("title", "author_id") VALUES
    ('Alpha', '00000000-0000-0000-0000-000000000001'),
    ('Zed', '00000000-0000-0000-0000-000000000001'),
    ('Cee', '00000000-0000-0000-0000-000000000002'),
    ('Hello hello world', '00000000-0000-0000-0000-000000000002');
CREATE FUNCTION "public"."users_twice"() RETURNS SETOF "public"."User"
    LANGUAGE sql STABLE AS $$ SELECT * FROM "public"."User" UNION ALL SELECT * FROM "public"."User" $$;
CREATE FUNCTION "public"."everyone"() RETURNS TABLE ("__type__" text, "id" uuid, "name" text)
    LANGUAGE sql STABLE AS $$
        SELECT 'default::User', "id", "name" FROM "public"."User"
        UNION ALL SELECT 'default::Admin', "id", "name" FROM "public"."Admin" $$;
CREATE DOMAIN "vector" AS float8[];
CREATE FUNCTION "vector_distance"(a float8[], b float8[]) RETURNS float8
    LANGUAGE sql IMMUTABLE AS $$ SELECT sqrt(sum((x - y) ^ 2)) FROM unnest(a, b) AS p(x, y) $$;
CREATE OPERATOR <=> (LEFTARG = float8[], RIGHTARG = float8[], FUNCTION = "vector_distance");
ALTER TABLE "public"."Post" ADD COLUMN "__vector__" "vector";
UPDATE "public"."Post" SET "__vector__" = ARRAY[length("title"), ascii("title") - 64]::float8[];
)sql";

// One database serves the whole suite. The extra rows and functions are loaded once, since a
// second CREATE of the same name would fail. Tests therefore must leave the rows as they are, and
// a function created by a test needs a name not used elsewhere.
class WriterServerReads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The pointer may come back null, in which case nothing is loaded. SetUp passes it to
        // require before each test body runs, and query dereferences it without a check of its
        // own.
        db_ = testing::FixtureDb::open();
        if (db_) db_->exec(kMore);
    }
    static void TearDownTestSuite() { db_.reset(); }
    void SetUp() override { testing::require(db_.get()); }

    static Rows query(const std::string& sql, const Params& params = {}) { return db_->column0(sql, params); }
    // Executes just the SQL and drops the shape and the inference plan. Parameters are bound in
    // order, so the first entry of params is $1, which the builders call param(0).
    static Rows run(IrStmt stmt, const Params& params = {}) { return query(emit(output(std::move(stmt))).sql, params); }
    // For rows whose order the statement leaves to the server.
    static Rows sorted(Rows rows) {
        // Compares the rows as plain strings, so expected lists must be written in that order too:
        // "(,,{color}" comes before "(,Green", because a comma sorts before a letter.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static std::unique_ptr<testing::FixtureDb> db_;
};

std::unique_ptr<testing::FixtureDb> WriterServerReads::db_;

ir::IrSource posts(std::string alias = "t0") { return source("default::Post", "Post", std::move(alias)); }

// Posts grouped by author, their titles in title order.
ir::IrGroup posts_by_author() {
    ir::IrGroup g;
    g.source = posts();
    g.shape = {scalar("title", "title", "text")};
    // The key's name is part of the result: it is returned in the {author} field that group_row
    // writes.
    g.keys = {{"author", col("t0", "author_id", "uuid")}};
    // Sorts inside each group, not the groups themselves. It also decides which elements survive a
    // limit or offset, while the order of the groups is left open and the tests sort the rows.
    g.order_by = {sort(col("t0", "title", "text"))};
    g.output = ir::IrGroupOutput::Groups{};
    return g;
}

// Writes a group as PostgreSQL prints it: an empty null slot, the key, the key names and the array
// of element records. Each element contains a comma, so the array quotes it, and the outer record
// doubles those quotes: Cee becomes ""(default::Post,Cee)"".
std::string group_row(const std::string& author, const std::vector<std::string>& titles) {
    std::string elements;
    for (const auto& t : titles) {
        if (!elements.empty()) elements += ',';
        elements += "\"\"(default::Post,";
        // A space makes the element record quote the title. The array escapes that quote with a
        // backslash, and the outer record then doubles both characters, giving \\"" on each side.
        // Only spaces are looked for, so titles with commas, quotes or backslashes do not fit this
        // helper.
        elements += t.find(' ') == std::string::npos ? t : "\\\\\"\"" + t + "\\\\\"\"";
        elements += ")\"\"";
    }
    return "(," + author + ",{author},\"{" + elements + "}\")";
}

TEST_F(WriterServerReads, GroupsByAnEnumKey) {
    ir::IrGroup g;
    g.source = source("default::User", "User", "t0");
    g.shape = {scalar("name", "name", "text")};
    // The enum's SQL type is given already quoted and with its schema. The key is printed as the
    // enum's label.
    g.keys = {{"color", col("t0", "color", "\"public\".\"Color\"")}};
    g.output = ir::IrGroupOutput::Groups{};
    // Carol has no color. Grouping treats nulls as equal and keeps them as a group of their own,
    // so her row has two empty fields: the null first slot and the null key.
    EXPECT_EQ(sorted(run(IrStmt(g))), (Rows{"(,,{color},\"{\"\"(default::User,carol)\"\"}\")",
                                            "(,Green,{color},\"{\"\"(default::User,bob)\"\"}\")",
                                            "(,Red,{color},\"{\"\"(default::User,alice)\"\"}\")"}));
}

TEST_F(WriterServerReads, PerGroupPagingKeepsTheChosenElements) {
    auto g = posts_by_author();
    EXPECT_EQ(sorted(run(IrStmt(g))), (Rows{group_row(kAlice, {"Alpha", "Hello", "World", "Zed"}),
                                            group_row(kBob, {"Bobs", "Cee", "Hello hello world"})}));

    // Offset and limit count within each group. Alice's Alpha, Hello, World, Zed skips one and
    // keeps two, Hello and World; Bob's three titles lose only Bobs. Applied to the groups
    // instead, an offset of 1 would have removed one author.
    g.offset = int64(1);
    g.limit = int64(2);
    EXPECT_EQ(sorted(run(IrStmt(g))),
              (Rows{group_row(kAlice, {"Hello", "World"}), group_row(kBob, {"Cee", "Hello hello world"})}));

    g.offset.reset();
    EXPECT_EQ(sorted(run(IrStmt(g))), (Rows{group_row(kAlice, {"Alpha", "Hello"}), group_row(kBob, {"Bobs", "Cee"})}));
    // An offset without a limit keeps the rest of each group: two titles for Alice, one for Bob.
    g.offset = int64(2);
    g.limit.reset();
    EXPECT_EQ(sorted(run(IrStmt(g))), (Rows{group_row(kAlice, {"World", "Zed"}), group_row(kBob, {"Hello hello world"})}));

    // The filter drops rows before they are numbered.
    g.offset = int64(1);
    g.limit = int64(2);
    // Without Alpha, Alice's titles are numbered Hello 1, World 2, Zed 3, so offset 1 now keeps
    // World and Zed. Numbering first and filtering afterwards would have given Hello and World
    // again.
    g.filter = bin(col("t0", "title", "text"), ir::BinOpKind::Ne, str("Alpha"));
    EXPECT_EQ(sorted(run(IrStmt(g))),
              (Rows{group_row(kAlice, {"World", "Zed"}), group_row(kBob, {"Cee", "Hello hello world"})}));
}

TEST_F(WriterServerReads, ProjectionsAndElements) {
    auto g = posts_by_author();
    // This limit caps the elements in each group, while the projection's own limit further down
    // caps the number of groups returned.
    g.limit = int64(3);
    ir::IrGroupProjection p;
    p.pointers = {computed("author", col("t0", "author_id", "uuid")),
                  computed("n", call("count", {col("t0", "id", "uuid")}, "int8"))};
    // Bob's id is the greater one, so descending order with a limit of one leaves his group. Its
    // count is 3, the number of his posts that the inner limit lets through.
    p.order_by = {sort(col("t0", "author_id", "uuid"), ir::IrSortDir::Desc)};
    p.limit = int64(1);
    g.output = ir::IrGroupOutput::Projection{p};
    EXPECT_EQ(run(IrStmt(g)), (Rows{std::string("(,") + kBob + ",3)"}));

    // The elements themselves, each group's first in title order.
    g.limit = int64(1);
    // Returns the kept elements as rows of their own, without the group's key around them. Their
    // order across groups is open, so the rows are sorted.
    g.output = ir::IrGroupOutput::Elements{};
    EXPECT_EQ(sorted(run(IrStmt(g))), (Rows{"(default::Post,Alpha)", "(default::Post,Bobs)"}));

    // The same as a binding's step, read back by name.
    auto s = select(cte_source("firsts", "default::Post", "t1"), {scalar("title", "title", "text")});
    // The outer select sorts by itself, because a CTE passes no order on. That makes the result
    // fixed and lets it be compared without sorting.
    s.order_by = {sort(col("t1", "title", "text"), ir::IrSortDir::Desc)};
    auto out = output(IrStmt(s));
    // The name must be the one given to cte_source above, and the row kind declares the step's
    // rows as objects of Post, so that the title can be read from them.
    out.ctes.push_back(cte("firsts", IrStmt(g), ir::RowKind::objects_of("default::Post")));
    EXPECT_EQ(query(emit(out).sql), (Rows{"(default::Post,Bobs)", "(default::Post,Alpha)"}));
}

// Alias and type name are the same for all calls, so pointers, filters and sorts must use "t0".
// Without the polymorphic flag each row is labelled default::User, whatever the function returned.
ir::IrFunctionSelect function_select(std::string name, std::vector<IrExpr> args, std::vector<ir::IrShapePointer> shape) {
    ir::IrFunctionSelect f;
    f.fn_module = "default";
    f.fn_name = std::move(name);
    f.fn_args = std::move(args);
    f.alias = "t0";
    f.type_name = "default::User";
    f.shape = std::move(shape);
    return f;
}

TEST_F(WriterServerReads, FunctionSelects) {
    // The shape is empty, so the one matching row shows only its type name.
    EXPECT_EQ(run(IrStmt(function_select("users_named", {param(0)}, {})), {"alice"}), (Rows{"(default::User)"}));

    // The function returns each user twice. In name order the first three rows are alice, alice
    // and bob, which shows that a limit counts the duplicates too.
    auto twice = function_select("users_twice", {}, {scalar("name", "name", "text")});
    twice.order_by = {sort(col("t0", "name", "text"))};
    twice.limit = int64(3);
    EXPECT_EQ(run(IrStmt(twice)), (Rows{"(default::User,alice)", "(default::User,alice)", "(default::User,bob)"}));
    twice.order_by.clear();
    twice.limit.reset();
    // The doubled users give equal records, which DISTINCT folds into one each.
    twice.distinct = true;
    EXPECT_EQ(sorted(run(IrStmt(twice))), (Rows{"(default::User,alice)", "(default::User,bob)", "(default::User,carol)"}));

    auto everyone = function_select("everyone", {}, {scalar("name", "name", "text")});
    // The label is now read from the "__type__" column that this function returns, so dave comes
    // back as default::Admin although the select names default::User.
    everyone.polymorphic = true;
    everyone.filter = bin(col("t0", "name", "text"), ir::BinOpKind::Lt, str("c"));
    everyone.order_by = {sort(col("t0", "name", "text"), ir::IrSortDir::Desc)};
    EXPECT_EQ(run(IrStmt(everyone)), (Rows{"(default::User,bob)", "(default::User,alice)"}));
    // The two comparisons split the names at "c": alice and bob lie below it, carol and dave
    // above, because a longer string sorts after its own prefix.
    everyone.filter = bin(col("t0", "name", "text"), ir::BinOpKind::Gt, str("c"));
    EXPECT_EQ(run(IrStmt(everyone)), (Rows{"(default::Admin,dave)", "(default::User,carol)"}));
}

// Each arm yields a record with a single field, so a plain constant and a column read from a table
// can stand in one union. The order of its rows is not fixed, hence the sorting.
TEST_F(WriterServerReads, ScalarUnionOfThreeStatements) {
    auto names = path_select(source("default::User", "User", "t0"), {}, scalar_result(col("t0", "name", "text")));
    names.filter = eq(col("t0", "name", "text"), str("bob"));
    IrStmt::ScalarUnion u{{IrStmt(scalar_select(str("x"))), IrStmt(names), IrStmt(scalar_select(str("y")))}};
    EXPECT_EQ(sorted(run(IrStmt(u))), (Rows{"(bob)", "(x)", "(y)"}));
}

TEST_F(WriterServerReads, FunctionBodiesInsideCreateFunction) {
    // The head supplies the signature and the writer only the body. Dollar quoting lets the body
    // contain quotes of its own without escaping.
    const auto create = [](const std::string& head, const ir::IrOutput& body) {
        db_->exec(head + " LANGUAGE sql STABLE AS " + dollar_quote(emit_fn_body(body)));
    };
    create("CREATE FUNCTION \"public\".\"add_one\"(\"n\" int8) RETURNS int8",
           output(IrStmt(scalar_select(bin(fn_param("n", "int8"), ir::BinOpKind::Add, int64(1))))));
    EXPECT_EQ(query("SELECT \"public\".\"add_one\"(41)"), (Rows{"42"}));

    // The body refers to a binding of its own as well as to the function's parameter: "x" holds
    // 40, the call passes 2, and the sum is 42.
    auto bound = output(IrStmt(scalar_select(bin(cte_ref("x", true), ir::BinOpKind::Add, fn_param("n", "int8")))));
    bound.ctes.push_back(cte("x", IrStmt(scalar_select(int64(40))), ir::RowKind::values_of("int64")));
    create("CREATE FUNCTION \"public\".\"add_forty\"(\"n\" int8) RETURNS int8", bound);
    EXPECT_EQ(query("SELECT \"public\".\"add_forty\"(2)"), (Rows{"42"}));

    // A body over a type, read back through a function select.
    create("CREATE FUNCTION \"public\".\"users_called\"(\"n\" text) RETURNS SETOF \"public\".\"User\"",
           output(IrStmt(select(source("default::User", "User", "t0"), {scalar("name", "name", "text")},
                                eq(col("t0", "name", "text"), fn_param("n", "text"))))));
    // The email is read from the function's result although the shape inside its body names only
    // the name. The body thus returns whole User rows, as its SETOF type demands, and not records
    // built from the shape.
    EXPECT_EQ(run(IrStmt(function_select("users_called", {str("bob")}, {scalar("email", "email", "text")}))),
              (Rows{"(default::User,bob@example.com)"}));
}

// Each vector is the title's length and the first letter's place in the alphabet, so distances can
// be checked by hand. From (3, 3), Cee is 0 away and Bobs, at (4, 2), is the square root of 1 + 1.
// Alpha, at (5, 1), is the square root of 8 away and falls outside the limit.
TEST_F(WriterServerReads, VectorSearchOverAStandInType) {
    ir::IrVectorSearch v;
    v.source = posts();
    v.vector_col = "__vector__";
    v.distance_op = "<=>";
    v.query_expr = cast(param(0), "vector");
    v.object_shape = {scalar("title", "title", "text")};
    v.order_by_distance = ir::IrSortDir::Asc;
    v.limit = int64(2);
    // Cee is (3, 3), Zed (3, 26), Bobs (4, 2).
    EXPECT_EQ(run(IrStmt(v), {"{3,3}"}), (Rows{"(,\"(default::Post,Cee)\",0)", "(,\"(default::Post,Bobs)\",1.4142135623730951)"}));

    // With the shape gone, the object slot holds the type name and the id. Cee was inserted
    // without an explicit id, so the expected value is looked up by title.
    v.object_shape.clear();
    const auto rows = run(IrStmt(v), {"{3,3}"});
    const auto cee = query("SELECT \"id\"::text FROM \"public\".\"Post\" WHERE \"title\" = 'Cee'");
    // These stop the test on a wrong count, because the next check indexes into both lists.
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(cee.size(), 1u);
    EXPECT_EQ(rows[0], "(,\"(default::Post," + cee[0] + ")\",0)");
}

// Ranking in descending order is set here, so the callers can compare rows without sorting them.
// For the external backends a caller still has to set both deferred parameters.
ir::IrFtsSearch post_search(ir::SearchBackend backend) {
    ir::IrFtsSearch s;
    s.source = posts();
    s.backend = backend;
    s.search_col = "__search__";
    s.tsquery_fn = "websearch_to_tsquery";
    s.query_expr = param(0);
    s.object_shape = {scalar("title", "title", "text")};
    s.order_by_rank = ir::IrSortDir::Desc;
    return s;
}

TEST_F(WriterServerReads, PostgresFullTextSearchMatchesFiltersAndRanks) {
    auto s = post_search(ir::SearchBackend::Postgres);
    // The post with the word twice ranks above the one with it once. Case makes no difference to
    // the match, and World does not match at all.
    EXPECT_EQ(run(IrStmt(s), {"hello"}), (Rows{"(,\"(default::Post,\"\"Hello hello world\"\")\",0.75990885)",
                                               "(,\"(default::Post,Hello)\",0.6079271)"}));
    s.filter = eq(col("t0", "author_id", "uuid"), str(kAlice));
    EXPECT_EQ(run(IrStmt(s), {"hello"}), (Rows{"(,\"(default::Post,Hello)\",0.6079271)"}));
    // A phrase needs its words next to each other in this order. Only "Hello hello world" has
    // that, in its second and third words.
    s.tsquery_fn = "phraseto_tsquery";
    s.filter.reset();
    EXPECT_EQ(run(IrStmt(s), {"hello world"}), (Rows{"(,\"(default::Post,\"\"Hello hello world\"\")\",0.99986553)"}));
}

TEST_F(WriterServerReads, ExternalSearchReturnsOnlyTheBoundHits) {
    // The ids are joined in title order, Hello before Zed, so that the score array can be written
    // to match: 0.25 belongs to Hello and 0.75 to Zed.
    const auto ids = query("SELECT string_agg(\"id\"::text, ',' ORDER BY \"title\") FROM \"public\".\"Post\" "
                           "WHERE \"title\" IN ('Hello', 'Zed')");
    ASSERT_EQ(ids.size(), 1u);
    auto s = post_search(ir::SearchBackend::OpenSearch);
    // Index 0 is also what the query expression uses, but the external form does not write the
    // query into its SQL. $1 is therefore free to carry the ids, and $2 the scores.
    s.deferred_ids_param = 0;
    s.deferred_scores_param = 1;
    s.filter = bin(col("t0", "title", "text"), ir::BinOpKind::Ne, str("Alpha"));
    EXPECT_EQ(run(IrStmt(s), {"{" + ids[0] + "}", "{0.25,0.75}"}),
              (Rows{"(,\"(default::Post,Zed)\",0.75)", "(,\"(default::Post,Hello)\",0.25)"}));
    s.backend = ir::SearchBackend::Meilisearch;
    // The limit applies after ordering by score, so the better hit, Zed, remains.
    s.limit = int64(1);
    EXPECT_EQ(run(IrStmt(s), {"{" + ids[0] + "}", "{0.25,0.75}"}), (Rows{"(,\"(default::Post,Zed)\",0.75)"}));

    // A second page of one: the plan asks for two hits, the statement keeps the second.
    s.offset = int64(1);
    // The filter has to go, because a filtered search gets no size in its plan. Without it the
    // size is limit 1 plus offset 1. Both hits are bound again, Zed with the higher score is
    // skipped, and Hello is returned.
    s.filter.reset();
    const auto page = emit(output(IrStmt(s)));
    EXPECT_EQ(std::get<InferencePlan::Search>(page.inference_plan->node).size, 2u);
    EXPECT_EQ(query(page.sql, {"{" + ids[0] + "}", "{0.25,0.75}"}), (Rows{"(,\"(default::Post,Hello)\",0.25)"}));
}

}  // namespace
}  // namespace zorva::sql
