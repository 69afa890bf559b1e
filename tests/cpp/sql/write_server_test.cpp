// Data-modifying statements run on PostgreSQL: a row change, its junction rows and
// its outbox rows are one statement, written together or not at all; link
// changes, interface deletes and every loop form leave the rows they should.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ir/build.hpp"
#include "core/sql/emit.hpp"
#include "core/stdlib/ddl.hpp"
#include "support/pg.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::BinOpKind;
using ir::IrExpr;
using ir::IrStmt;
using Rows = std::vector<std::string>;

// Runs emitted writes on a real PostgreSQL server and checks both the rows they return and what
// the tables hold afterwards. One temporary database and session serve the whole suite; the
// standard library's SQL and two fixture files, read by this helper from the source tree, are
// loaded once. Note and the outbox are emptied before each test, while changes to User and Admin
// stay for the tests that follow. Tests send IR through run, and use query, one and refs_of to
// look at the stored rows with plain SQL.
std::string read_file(const char* name) {
    std::ifstream in(std::string(ZORVA_SOURCE_DIR) + "/tests/cpp/sql/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The database and session are static because loading the schema for every test would be repeated
// work. A null session is the sign that no server was configured, and SetUp decides on it before a
// test body uses the pointer.
class WriteServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto server = testing::server_dsn();
        // Returning here leaves both pointers null, so SetUp can skip or fail each test on its
        // own.
        if (server.empty()) return;
        db_ = std::make_unique<testing::TempDatabase>(server);
        pg_ = std::make_unique<testing::PgSession>(db_->dsn());
        pg_->exec("SET client_min_messages = warning");
        // Loaded before the fixtures, so that their SQL can rely on the library's objects.
        pg_->exec(stdlib::export_stdlib());
        pg_->exec(read_file("server_fixture.sql"));
        pg_->exec(read_file("write_server_fixture.sql"));
    }
    static void TearDownTestSuite() {
        // The session goes first: PostgreSQL normally refuses to drop a database that still has a
        // connection.
        pg_.reset();
        db_.reset();
    }
    void SetUp() override {
        if (pg_) {
            // CASCADE is required because the junction tables refer to Note; it empties them too.
            // The outbox is named separately, since the tests expect its rows to outlive a deleted
            // note.
            pg_->exec("TRUNCATE \"public\".\"Note\" CASCADE; TRUNCATE _zorva.\"IndexOutbox\"");
            return;
        }
        // FAIL returns from SetUp, so the skip below is reached only where the database is
        // optional.
        if (testing::database_required()) FAIL() << "ZORVA_TEST_DSN is not set, but CI=true requires the database tests";
        GTEST_SKIP() << "ZORVA_TEST_DSN is not set: start a server with scripts/pg start";
    }

    // Column 0 of every row ("NULL" for null), or the server's message.
    static Rows run(const ir::IrOutput& out, const std::vector<std::optional<std::string>>& params = {}) {
        const std::string sql = emit(out).sql;
        auto rows = pg_->column0(sql, params);
        // A server error becomes a single "refused: " row, so a test can compare it like data, and
        // an unexpected error shows its message in the failed comparison.
        if (!rows) return {"refused: " + rows.error()};
        Rows texts;
        for (const auto& r : *rows) texts.push_back(r ? *r : "NULL");
        return texts;
    }
    // Wraps a bare statement that has no bindings. Tests that need a `with` build the output
    // themselves and call the other overload.
    static Rows run(IrStmt stmt, const std::vector<std::optional<std::string>>& params = {}) {
        return run(output(std::move(stmt)), params);
    }
    // Sends the text as it stands, without the emitter, so the stored rows are checked
    // independently of the code under test. Nulls and errors are turned into text the same way as
    // in run.
    static Rows query(const std::string& sql) {
        auto rows = pg_->column0(sql, {});
        if (!rows) return {"refused: " + rows.error()};
        Rows texts;
        for (const auto& r : *rows) texts.push_back(r ? *r : "NULL");
        return texts;
    }
    // Any row count but one comes back as text such as "(0 rows)", which makes a wrong count
    // visible in the comparison instead of reading past the end.
    static std::string one(const std::string& sql) {
        auto rows = query(sql);
        return rows.size() == 1 ? rows[0] : "(" + std::to_string(rows.size()) + " rows)";
    }
    // A note with the body, made outside the writer; its id.
    static std::string add_note(const std::string& body, const std::string& n = "NULL") {
        // Both arguments are pasted into the statement: the body must not contain a single quote,
        // and n must be an SQL expression such as 1 or NULL.
        return one("INSERT INTO \"public\".\"Note\" (\"body\", \"n\") VALUES ('" + body + "', " + n + ") RETURNING \"id\"");
    }
    // The bodies of a note's linked notes with their weights, in body order.
    static Rows refs_of(const std::string& body) {
        // A link without a weight shows as "-", for example "d:-". Source notes are found by body,
        // so if several share it, the links of all of them are listed.
        return query("SELECT t.\"body\" || ':' || coalesce(j.\"weight\"::text, '-') FROM \"public\".\"Note.refs\" j JOIN "
                     "\"public\".\"Note\" s ON s.\"id\" = j.\"source\" JOIN \"public\".\"Note\" t ON t.\"id\" = "
                     "j.\"target\" WHERE s.\"body\" = '" +
                     body + "' ORDER BY 1");
    }

    static std::unique_ptr<testing::TempDatabase> db_;
    static std::unique_ptr<testing::PgSession> pg_;
};

// Storage for the static members; both start null and are filled by SetUpTestSuite.
std::unique_ptr<testing::TempDatabase> WriteServer::db_;
std::unique_ptr<testing::PgSession> WriteServer::pg_;

// The alias is a parameter because one statement may read Note more than once: t0 is the written
// object, and link targets or inner steps use others.
ir::IrSource server_note(std::string alias = "t0") { return source("default::Note", "Note", std::move(alias)); }
IrExpr body_of(const std::string& alias) { return col(alias, "body", "text"); }
IrExpr body_is(const std::string& alias, const char* b) { return eq(body_of(alias), str(b)); }

// The final false marks a multi link, which keeps its other targets; the pinned link below passes
// true for a single one.
ir::IrMultiLinkMutation refs(ir::IrMultiLinkValues values) {
    return {"Note.refs", "default", "source", "target", std::move(values), false};
}
// The notes whose body is one of `bodies`, with the link property weight when given.
ir::IrMultiLinkValues notes(std::vector<const char*> bodies, std::optional<std::int64_t> weight = std::nullopt,
                            std::string alias = "t5") {
    // Chains the bodies with OR, so {"a", "b"} becomes body = 'a' OR body = 'b'. An empty list
    // would leave no filter at all and select every note.
    std::optional<IrExpr> filter;
    for (const auto* b : bodies) {
        filter = filter ? bin(std::move(*filter), BinOpKind::Or, body_is(alias, b)) : body_is(alias, b);
    }
    ir::IrMultiLinkValues v{ir::IrMultiLinkValueSource::Select{select(server_note(alias), {}, std::move(filter))}, {}};
    // Without a weight no link property is written, so a new link's weight stays null.
    if (weight) v.link_props = {{"weight", int64(*weight)}};
    return v;
}
// Has no assignments of its own; each test adds the column or link changes it needs.
ir::IrUpdate update_note(const char* b) { return update(server_note(), body_is("t0", b), {}); }

TEST_F(WriteServer, AnInsertItsLinksAndItsOutboxRowCommitTogether) {
    // The targets must be stored first, because the link values are selected from Note by body.
    add_note("a");
    add_note("b");
    auto linked = insert(server_note(), {{"body", str("new")}});
    linked.multi_link_appends = {refs(notes({"a", "b"}, 7))};
    linked.enqueue_vector = {{"default::Note", std::nullopt}};
    linked.returning = {scalar("body", "body", "text")};
    // The returned row starts with the type name, followed by the returning shape's fields.
    EXPECT_EQ(run(IrStmt(linked)), (Rows{"(default::Note,new)"}));
    EXPECT_EQ(refs_of("new"), (Rows{"a:7", "b:7"}));
    // Joining on object_id shows that the outbox row holds the id of the note created by the same
    // statement, not just any id.
    EXPECT_EQ(query("SELECT o.\"type_name\" || ' ' || o.\"index_kind\" || ' ' || coalesce(o.\"index_name\", 'NULL') || ' ' "
                    "|| o.\"status\" FROM _zorva.\"IndexOutbox\" o JOIN \"public\".\"Note\" n ON n.\"id\" = o.\"object_id\" "
                    "WHERE n.\"body\" = 'new'"),
              (Rows{"default::Note Vector NULL Pending"}));

    // Link targets that are no notes break the junction's foreign key: no row,
    // no link and no outbox row remain.
    auto broken = linked;
    // Copied from the insert above, so it still asks for an outbox row. Only the body and the
    // targets differ: user ids instead of note ids.
    broken.assignments = {{"body", str("broken")}};
    broken.multi_link_appends = {refs({ir::IrMultiLinkValueSource::Select{select(source("default::User", "User", "t5"), {})}, {}})};
    const auto refused = run(IrStmt(broken));
    // Asserted, because the next line reads the first element.
    ASSERT_EQ(refused.size(), 1U);
    EXPECT_TRUE(refused[0].starts_with("refused: ")) << refused[0];
    EXPECT_EQ(one("SELECT count(*) FROM \"public\".\"Note\" WHERE \"body\" = 'broken'"), "0");
    // The 2 links and 1 outbox row are those of the first insert. Higher counts would mean that
    // part of the refused statement had stayed.
    EXPECT_EQ(one("SELECT count(*) FROM \"public\".\"Note.refs\""), "2");
    EXPECT_EQ(one("SELECT count(*) FROM _zorva.\"IndexOutbox\""), "1");
}

TEST_F(WriteServer, AGuardedInsertWritesOneRowOfDefaultsOrNone) {
    // No assignments, so the row is made of column defaults when the guard holds. The guard
    // compares parameter $1 with 1.
    auto guarded = insert(server_note(), {});
    guarded.guard = eq(param(0), int64(1));
    EXPECT_EQ(run(IrStmt(guarded), {"2"}), Rows{});
    EXPECT_EQ(one("SELECT count(*) FROM \"public\".\"Note\""), "0");
    // Returns nothing, just like the blocked run, since no returning shape is set; only the table
    // can tell the two apart.
    EXPECT_EQ(run(IrStmt(guarded), {"1"}), Rows{});
    // count of a column leaves out nulls, so "1 0 0" means one row with neither body nor n set.
    EXPECT_EQ(one("SELECT count(*) || ' ' || count(\"body\") || ' ' || count(\"n\") FROM \"public\".\"Note\""), "1 0 0");
}

TEST_F(WriteServer, QueuingAgainPutsTheOneRowBackToPending) {
    add_note("x");
    auto touched = update_note("x");
    touched.assignments = {{"n", int64(1)}};
    touched.enqueue_vector = {{"default::Note", std::nullopt}};
    touched.enqueue_search = {{"default::Note", "idx", "index", ir::SearchBackend::OpenSearch}};
    EXPECT_EQ(run(IrStmt(touched)).size(), 1U);
    // Moves both rows away from Pending, so that the second run has something visible to reset.
    pg_->exec("UPDATE _zorva.\"IndexOutbox\" SET \"status\" = 'Failed'");
    // The same statement again: the outbox must still hold two rows, not four, each back at
    // Pending.
    EXPECT_EQ(run(IrStmt(touched)).size(), 1U);
    EXPECT_EQ(query("SELECT \"index_kind\" || ' ' || coalesce(\"index_name\", 'NULL') || ' ' || \"status\" || ' ' || "
                    "\"operation\" FROM _zorva.\"IndexOutbox\" ORDER BY 1"),
              (Rows{"OpenSearch idx Pending index", "Vector NULL Pending index"}));

    // A delete after a pending index request leaves one row that deletes.
    auto gone = delete_(server_note(), body_is("t0", "x"));
    // Uses the same type, index name and backend as the request above, so it meets the stored row
    // and changes its operation from index to delete. The row remains although the note itself is
    // gone.
    gone.enqueue_search = {{"default::Note", "idx", "delete", ir::SearchBackend::OpenSearch}};
    EXPECT_EQ(run(IrStmt(gone)).size(), 1U);
    EXPECT_EQ(query("SELECT \"operation\" FROM _zorva.\"IndexOutbox\" WHERE \"index_kind\" = 'OpenSearch'"),
              Rows{"delete"});
}

TEST_F(WriteServer, MultiLinkAssignmentsAppendsAndRemovals) {
    for (const char* b : {"a", "b", "c", "d"}) add_note(b);
    add_note("s");
    // Starts s with links to a and b, both of weight 1, so the steps below can tell a kept link
    // from a refreshed one.
    pg_->exec("INSERT INTO \"public\".\"Note.refs\" SELECT s.\"id\", t.\"id\", 1 FROM \"public\".\"Note\" s, "
              "\"public\".\"Note\" t WHERE s.\"body\" = 's' AND t.\"body\" IN ('a', 'b')");

    // := keeps the links given again (refreshing their link properties) and
    // removes the others.
    auto assign = update_note("s");
    // The assignment is a clear and a replace in one statement. From a:1 and b:1, giving {a, c}
    // with weight 5 updates a, removes b and adds c.
    assign.multi_link_clears = {{"Note.refs", "default", "source"}};
    assign.multi_link_replaces = {refs(notes({"a", "c"}, 5))};
    EXPECT_EQ(run(IrStmt(assign)).size(), 1U);
    EXPECT_EQ(refs_of("s"), (Rows{"a:5", "c:5"}));

    auto append = update_note("s");
    // a is linked already and is given here without a weight: it keeps its 5 and is not doubled,
    // while d is new and has none.
    append.multi_link_appends = {refs(notes({"a", "d"}))};
    EXPECT_EQ(run(IrStmt(append)).size(), 1U);
    EXPECT_EQ(refs_of("s"), (Rows{"a:5", "c:5", "d:-"}));

    auto remove = update_note("s");
    // Only the named target goes; a and d keep their links and weights.
    remove.multi_link_removals = {refs(notes({"c"}))};
    EXPECT_EQ(run(IrStmt(remove)).size(), 1U);
    EXPECT_EQ(refs_of("s"), (Rows{"a:5", "d:-"}));

    // A single link in a junction: a new target replaces the stored one.
    for (const char* target : {"a", "b"}) {
        // The first pass pins a, the second pins b. With the single flag set, b must take a's
        // place rather than join it.
        auto pin = update_note("s");
        pin.multi_link_appends = {{"Note.pinned", "default", "source", "target", notes({target}), true}};
        EXPECT_EQ(run(IrStmt(pin)).size(), 1U);
    }
    EXPECT_EQ(query("SELECT t.\"body\" FROM \"public\".\"Note.pinned\" j JOIN \"public\".\"Note\" t ON t.\"id\" = "
                    "j.\"target\""),
              Rows{"b"});
}

TEST_F(WriteServer, AnInterfaceDeleteRemovesFromEveryImplementor) {
    // The filter names one user and one admin, so each implementor's table loses exactly one row.
    // It is written against the interface's alias and has to work for both tables.
    auto shared = delete_(source("default::Named", "Named", "t0"),
                          bin(eq(col("t0", "name", "text"), str("carol")), BinOpKind::Or,
                              eq(col("t0", "name", "text"), str("dave"))));
    shared.poly_implementors = {implementor("default::User", "User", "default"),
                                implementor("default::Admin", "Admin", "default")};
    // Read before the delete, because afterwards the row is gone and its id could not be looked
    // up.
    const auto carol = one("SELECT \"id\" FROM \"public\".\"User\" WHERE \"name\" = 'carol'");
    // The rows carry the concrete type, not default::Named, and follow the order of
    // poly_implementors.
    EXPECT_EQ(run(IrStmt(shared)), (Rows{"(default::User," + carol + ")", "(default::Admin,00000000-0000-0000-0000-00000000000a)"}));
    // These two rows stay deleted for the rest of the suite, so other tests must not count on
    // carol or dave.
    EXPECT_EQ(one("SELECT (SELECT count(*) FROM \"public\".\"User\") || ' ' || (SELECT count(*) FROM \"public\".\"Admin\")"),
              "2 0");
}

TEST_F(WriteServer, LoopsWriteOneObjectPerIteration) {
    // One note per call with only n set, so the stored numbers alone show which iterations ran.
    auto numbered = [](IrExpr n) { return insert(server_note(), {{"n", std::move(n)}}); };
    auto ns = [&] { return query("SELECT \"n\"::text FROM \"public\".\"Note\" ORDER BY \"n\""); };

    run(IrStmt(for_values("x", {int64(1), int64(2), int64(3)}, "int8", IrStmt(numbered(for_var("x", "int8"))))));
    EXPECT_EQ(ns(), (Rows{"1", "2", "3"}));

    // Loops over the notes with n of at least 2, made by the loop above. The variable is the
    // object's id, hence the uuid type, and each pass inserts a child that points to that note.
    ir::IrFor over_query;
    over_query.var_name = "p";
    over_query.iterator = ir::IrForIterator::Query{IrStmt(select(server_note("t1"), {}, bin(col("t1", "n", "int8"), BinOpKind::Ge, int64(2)))), false};
    over_query.body = IrStmt(insert(server_note(), {{"parent_id", for_var("p", "uuid")}, {"body", str("child")}}));
    run(IrStmt(over_query));
    // Going from child to parent shows that each child got its own iteration's id: one for note 2
    // and one for note 3.
    EXPECT_EQ(query("SELECT p.\"n\"::text FROM \"public\".\"Note\" c JOIN \"public\".\"Note\" p ON p.\"id\" = c.\"parent_id\" "
                    "ORDER BY 1"),
              (Rows{"2", "3"}));
    pg_->exec("TRUNCATE \"public\".\"Note\" CASCADE");

    // Here the iterator is a function that returns a set: generate_series(1, 2) gives 1 and 2,
    // which the body stores as 10 and 20. The returning shape yields one row per iteration.
    ir::IrFor series;
    series.var_name = "i";
    series.iterator = ir::IrForIterator::SetReturning{call("generate_series", {int64(1), int64(2)}), "int8"};
    auto tenfold = numbered(bin(for_var("i", "int8"), BinOpKind::Mul, int64(10)));
    tenfold.returning = {scalar("n", "n", "int8")};
    series.body = IrStmt(tenfold);
    EXPECT_EQ(run(IrStmt(series)), (Rows{"(default::Note,10)", "(default::Note,20)"}));

    // A loop over no values must still be a valid statement: it returns nothing and leaves the 10
    // and 20 from before untouched.
    EXPECT_EQ(run(IrStmt(for_values("x", {}, "int8", IrStmt(numbered(for_var("x", "int8")))))), Rows{});
    EXPECT_EQ(ns(), (Rows{"10", "20"}));
    pg_->exec("TRUNCATE \"public\".\"Note\" CASCADE");

    // Nested: every inner value with every outer one.
    auto nested = for_values(
        "x", {int64(1), int64(2)}, "int8",
        IrStmt(for_values("y", {int64(10), int64(20)}, "int8",
                          IrStmt(numbered(bin(bin(for_var("x", "int8"), BinOpKind::Mul, int64(100)), BinOpKind::Add,
                                              for_var("y", "int8")))))));
    // The value is x * 100 + y, so each pair leaves its own number: 1 and 20 give 120. Without a
    // returning shape, the nested loop answers with a "1" for every insert.
    EXPECT_EQ(run(IrStmt(nested)), (Rows{"1", "1", "1", "1"}));
    EXPECT_EQ(ns(), (Rows{"110", "120", "210", "220"}));
    pg_->exec("TRUNCATE \"public\".\"Note\" CASCADE");

    // Bound by `with` and read back.
    auto bound = output(IrStmt(select(cte_source("w", "default::Note", "t9"), {scalar("n", "n", "int8")})));
    bound.ctes = {cte("w", IrStmt(for_values("x", {int64(4), int64(5)}, "int8", IrStmt(numbered(for_var("x", "int8"))))), ir::RowKind::objects_of("default::Note"))};
    auto read = run(bound);
    // SQL promises no row order without ORDER BY, so the rows are sorted before the comparison.
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (Rows{"(default::Note,4)", "(default::Note,5)"}));
    EXPECT_EQ(ns(), (Rows{"4", "5"}));
}

TEST_F(WriteServer, ACorrelatedInsertLinksEachNewObjectToItsOwnIteration) {
    // for x in {1, 2} union (with r := (insert Note { n := x }) insert Note { n := x + 10, refs := r })
    auto r = cte("r", IrStmt(insert(server_note("t1"), {{"n", for_var("x", "int8")}})), ir::RowKind::objects_of("default::Note"));
    // Ties the inner insert to the loop's step, so its rows remember their iteration. Note 11 must
    // link to note 1 only, and note 12 to note 2 only; mixing the iterations would give four
    // links.
    r.correlated_to = "_for_x";
    auto outer = insert(server_note(), {{"n", bin(for_var("x", "int8"), BinOpKind::Add, int64(10))}});
    // The targets are the rows of step r, not a select over Note, which could not see notes
    // inserted by this same statement.
    outer.multi_link_appends = {refs(cte_values("r"))};
    auto loop = for_values("x", {int64(1), int64(2)}, "int8", IrStmt(outer));
    loop.body_ctes = {r};
    // Two rows, one for each outer note; the inner inserts are not part of the result.
    EXPECT_EQ(run(IrStmt(loop)).size(), 2U);
    EXPECT_EQ(query("SELECT s.\"n\" || '->' || t.\"n\" FROM \"public\".\"Note.refs\" j JOIN \"public\".\"Note\" s ON "
                    "s.\"id\" = j.\"source\" JOIN \"public\".\"Note\" t ON t.\"id\" = j.\"target\" ORDER BY 1"),
              (Rows{"11->1", "12->2"}));

    // The same binding inside a with-bound loop.
    pg_->exec("TRUNCATE \"public\".\"Note\" CASCADE");
    auto bound = output(IrStmt(select(cte_source("w", "default::Note", "t9"), {scalar("n", "n", "int8")})));
    // The whole loop becomes the body of step w, so its inner binding has to keep its correlation
    // one level deeper. The links must come out the same.
    bound.ctes = {cte("w", IrStmt(loop), ir::RowKind::objects_of("default::Note"))};
    EXPECT_EQ(run(bound).size(), 2U);
    EXPECT_EQ(query("SELECT s.\"n\" || '->' || t.\"n\" FROM \"public\".\"Note.refs\" j JOIN \"public\".\"Note\" s ON "
                    "s.\"id\" = j.\"source\" JOIN \"public\".\"Note\" t ON t.\"id\" = j.\"target\" ORDER BY 1"),
              (Rows{"11->1", "12->2"}));
}

TEST_F(WriteServer, AnUpdateLoopLinksAnObjectMadePerIteration) {
    // The only note that the update can match, so both iterations change the same object.
    add_note("s");
    // for x in {1, 2} union (with m := (insert Note { n := x }) update Note filter .body = 's' set { refs += m })
    auto made = insert(server_note("t1"), {{"n", for_var("x", "int8")}});
    made.id_default_sql = "uuidv7()";
    auto linking = update_note("s");
    linking.multi_link_appends = {refs(cte_values("m"))};
    // Here the binding belongs to the update itself rather than to the loop's body_ctes, as in the
    // test above, and it must still run once per iteration.
    linking.nested_ctes = {cte("m", IrStmt(made), ir::RowKind::objects_of("default::Note"))};
    linking.enqueue_vector = {{"default::Note", std::nullopt}};
    // Two rows although one note is matched: the loop answers once per iteration.
    EXPECT_EQ(run(IrStmt(for_values("x", {int64(1), int64(2)}, "int8", IrStmt(linking)))).size(), 2U);
    // Matched by both iterations, the object is queued once.
    EXPECT_EQ(one("SELECT count(*) FROM _zorva.\"IndexOutbox\""), "1");
    // Both links are there, so the second iteration added to the first one's link instead of
    // replacing it.
    EXPECT_EQ(query("SELECT t.\"n\"::text FROM \"public\".\"Note.refs\" j JOIN \"public\".\"Note\" t ON t.\"id\" = "
                    "j.\"target\" ORDER BY 1"),
              (Rows{"1", "2"}));

    // Bound by `with`, the binding shows the object once.
    pg_->exec("DELETE FROM \"public\".\"Note\" WHERE \"body\" IS NULL");
    auto reader = output(IrStmt(select(cte_source("w", "default::Note", "t9"), {scalar("body", "body", "text")})));
    reader.ctes = {cte("w", IrStmt(for_values("x", {int64(3), int64(4)}, "int8", IrStmt(linking))), ir::RowKind::objects_of("default::Note"))};
    // One row, unlike the two from the bare loop: a binding stands for a set of objects, and both
    // iterations touched the same one.
    EXPECT_EQ(run(reader), Rows{"(default::Note,s)"});
    EXPECT_EQ(query("SELECT t.\"n\"::text FROM \"public\".\"Note.refs\" j JOIN \"public\".\"Note\" t ON t.\"id\" = "
                    "j.\"target\" ORDER BY 1"),
              (Rows{"3", "4"}));
}

TEST_F(WriteServer, EveryUpdateFormRunsAndReturnsItsRows) {
    // From here on the statements build on each other: later filters rely on the n and body values
    // that earlier ones wrote, so their order matters.
    add_note("a", "1");
    add_note("b", "2");
    const std::vector<ir::IrShapePointer> shape{scalar("body", "body", "text"), scalar("n", "n", "int8")};
    const ir::VectorEnqueueInfo vector{"default::Note", std::nullopt};

    // A column change, a link change and an outbox row in one update; the returned n must be the
    // new 3, not the stored 1.
    auto linked = update_note("a");
    linked.assignments = {{"n", int64(3)}};
    linked.multi_link_appends = {refs(notes({"b"}))};
    linked.enqueue_vector = {vector};
    linked.returning = shape;
    EXPECT_EQ(run(IrStmt(linked)), Rows{"(default::Note,a,3)"});

    auto queued = update_note("b");
    queued.assignments = {{"n", int64(4)}};
    queued.enqueue_vector = {vector};
    queued.returning = shape;
    EXPECT_EQ(run(IrStmt(queued)), Rows{"(default::Note,b,4)"});

    auto made = insert(server_note(), {{"body", str("c")}});
    made.enqueue_vector = {vector};
    made.returning = shape;
    // A null field is empty in a row's text, so the missing n leaves nothing after the last comma.
    EXPECT_EQ(run(IrStmt(made)), Rows{"(default::Note,c,)"});

    // The filter reads the loop variable: x = 3 finds the note that was a, which got n = 3 above,
    // and renames it.
    auto looped = update(server_note(), eq(col("t0", "n", "int8"), for_var("x", "int8")), {{"body", str("looped")}});
    looped.returning = shape;
    EXPECT_EQ(run(IrStmt(for_values("x", {int64(3)}, "int8", IrStmt(looped)))), Rows{"(default::Note,looped,3)"});
    // The same loop with an outbox row added. x = 4 finds the former b, so from now on two notes
    // have the body "looped".
    looped.enqueue_vector = {vector};
    EXPECT_EQ(run(IrStmt(for_values("x", {int64(4)}, "int8", IrStmt(looped)))), Rows{"(default::Note,looped,4)"});
    // One row each for the former a, b and c. The last loop queued b a second time, which reuses
    // its row.
    EXPECT_EQ(one("SELECT count(*) FROM _zorva.\"IndexOutbox\""), "3");

    // Bound by `with` with a link change, and read back.
    auto bound_update = update_note("c");
    bound_update.assignments = {{"n", int64(5)}};
    bound_update.multi_link_appends = {refs(notes({"looped"}))};
    auto reader = output(IrStmt(select(cte_source("w", "default::Note", "t9"), {scalar("n", "n", "int8")})));
    reader.ctes = {cte("w", IrStmt(bound_update), ir::RowKind::objects_of("default::Note"))};
    // Shows the new 5 although the select is part of the same statement, because it reads the
    // updated row through the step.
    EXPECT_EQ(run(reader), Rows{"(default::Note,5)"});
    // The target filter matches both notes named "looped", so c gets two links that look alike in
    // this text.
    EXPECT_EQ(refs_of("c"), (Rows{"looped:-", "looped:-"}));

    auto searched = delete_(server_note(), body_is("t0", "c"));
    searched.enqueue_search = {{"default::Note", std::nullopt, "delete", ir::SearchBackend::Meilisearch}};
    searched.returning = shape;
    // The returned values are those of the deleted row, including the n = 5 written just before.
    EXPECT_EQ(run(IrStmt(searched)), Rows{"(default::Note,c,5)"});

    // An update through the interface: name is used by the filter, while age is written to the
    // implementor's own table. Only the user bob matches.
    auto shared = update(source("default::Named", "Named", "t0"), eq(col("t0", "name", "text"), str("bob")),
                         {{"age", int64(26)}});
    shared.poly_implementors = {implementor("default::User", "User", "default"),
                                implementor("default::Admin", "Admin", "default")};
    shared.poly_columns = {"id", "name"};
    shared.enqueue_vector = {{"default::Named", std::nullopt}};
    // Without a returning shape the row holds the concrete type and the id, which shows which
    // table was written.
    EXPECT_EQ(run(IrStmt(shared)), Rows{"(default::User,00000000-0000-0000-0000-000000000002)"});
    EXPECT_EQ(one("SELECT \"age\" FROM \"public\".\"User\" WHERE \"name\" = 'bob'"), "26");
}

}  // namespace
}  // namespace zorva::sql
