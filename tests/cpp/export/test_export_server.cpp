// Exported scripts on a real server: the kitchen-sink schema runs whole on a fresh database after
// the internal schema, and its triggers, keys and checks behave as the schema says.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <optional>
#include <string>
#include <vector>

#include "builders.hpp"
#include "canned_compiler.hpp"
#include "common/handle.hpp"
#include "core/diff/deferred_index.hpp"
#include "core/diff/index_amendments.hpp"
#include "core/export/export_schema.hpp"
#include "core/stdlib/ddl.hpp"
#include "kitchen_sink.hpp"
#include "support/pg.hpp"
#include "support/string_settings.hpp"

namespace {

using Conn = zorva::CHandle<PGconn, PQfinish>;
using Result = zorva::CHandle<PGresult, PQclear>;

// Result of one run: on success, ok is true and column0 holds the first column of each row, with
// nullopt for an SQL NULL. On failure ok stays false, column0 stays empty and the three strings
// hold what the server reported.
struct Outcome {
    bool ok = false;
    std::vector<std::optional<std::string>> column0;
    std::string message, sqlstate, constraint;
};

// libpq returns null for a field the error does not carry, such as the constraint name of a
// missing-table error. Building a std::string from null is undefined, so null becomes an empty
// string.
std::string field(const PGresult* r, int code) {
    const char* v = PQresultErrorField(r, code);
    return v == nullptr ? std::string() : std::string(v);
}

// One connection; statements run as simple queries, several at once if need be.
class Db {
public:
    // A failed connection is recorded as a non-fatal failure, since a constructor cannot return
    // early with a result. The object still exists afterwards, and the statements run on it then
    // fail too.
    explicit Db(const std::string& dsn) : conn_(PQconnectdb(dsn.c_str())) {
        if (PQstatus(conn_.get()) != CONNECTION_OK) ADD_FAILURE() << PQerrorMessage(conn_.get());
        PQsetNoticeProcessor(conn_.get(), [](void*, const char*) {}, nullptr);  // the scripts' guards are chatty
    }

    // PQexec sends the whole text in one go and returns only the last result, so with several
    // statements column0 belongs to the last one. Without an explicit BEGIN, the statements of one
    // text share an implicit transaction, and the first error stops the rest and undoes what came
    // before it.
    Outcome run(const std::string& sql) {
        Result r{PQexec(conn_.get(), sql.c_str())};
        const auto st = PQresultStatus(r.get());
        Outcome out;
        // Any other status counts as a failure, including the one PQexec gives for an empty text.
        // A null result, as after a lost connection, reads as a fatal error with no fields, so the
        // strings are then empty.
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            out.message = field(r.get(), PG_DIAG_MESSAGE_PRIMARY);
            out.sqlstate = field(r.get(), PG_DIAG_SQLSTATE);
            out.constraint = field(r.get(), PG_DIAG_CONSTRAINT_NAME);
            return out;
        }
        out.ok = true;
        // A command that returns no rows, such as a plain INSERT, has zero tuples: ok is true and
        // column0 is empty.
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            // PQgetvalue gives an empty string for NULL, so NULL has to be asked for separately to
            // keep it apart from real empty text.
            if (PQgetisnull(r.get(), i, 0)) {
                out.column0.emplace_back();
            } else {
                out.column0.emplace_back(PQgetvalue(r.get(), i, 0));
            }
        }
        return out;
    }

    // For statements that must succeed. The check is non-fatal, so the test goes on after a
    // failure. The message quotes only the first 2000 characters, because an exported script can
    // be long.
    void exec(const std::string& sql) {
        const Outcome o = run(sql);
        EXPECT_TRUE(o.ok) << o.sqlstate << " " << o.message << "\nin:\n" << sql.substr(0, 2000);
    }

    std::string value(const std::string& sql) {
        const Outcome o = run(sql);
        EXPECT_TRUE(o.ok) << o.message << " in " << sql;
        if (!o.ok || o.column0.empty() || !o.column0[0]) return "<none>";
        return *o.column0[0];
    }

    // Fails with the error expected, then rolls back whatever transaction is open.
    void fails(const std::string& sql, const std::string& sqlstate, const std::string& constraint = {}) {
        const Outcome o = run(sql);
        EXPECT_FALSE(o.ok) << sql;
        // The SQLSTATE is compared rather than the message, as the code is stable while the
        // wording depends on the server. The message is printed only to explain a mismatch.
        EXPECT_EQ(o.sqlstate, sqlstate) << o.message;
        // The constraint name is checked only when the caller gives one.
        if (!constraint.empty()) {
            EXPECT_EQ(o.constraint, constraint) << o.message;
        }
        // Without this, an error inside a BEGIN block would leave the transaction aborted and each
        // later statement refused. When no transaction is open, as after a failed COMMIT,
        // PostgreSQL only warns, and the notice processor swallows the warning.
        run("ROLLBACK");
    }

    // Takes the payloads waiting on the connection, in order of arrival, and empties the queue. A
    // second call therefore returns only what has come in since, which lets a test discard the
    // noise of its setup.
    std::vector<std::string> notifications() {
        PQconsumeInput(conn_.get());
        std::vector<std::string> out;
        while (PGnotify* n = PQnotifies(conn_.get())) {
            out.emplace_back(n->extra);
            // libpq allocates each notification and leaves it to the caller to free, so the
            // payload is copied out first.
            PQfreemem(n);
        }
        return out;
    }

private:
    Conn conn_;
};

class ExportServer : public zorva::testing::PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        // When the base class skipped or failed there is no database to connect to, and db_ stays
        // empty. GoogleTest then does not run the test body, so db() is not called on the empty
        // optional.
        if (IsSkipped() || HasFatalFailure()) return;
        db_.emplace(dsn());
        // The internal schema goes in before any exported script, so each test starts from a
        // database that already has it.
        db_->exec(zorva::stdlib::export_stdlib());
    }

    Db& db() { return *db_; }

    // Exports the fixture's schema. An export error is recorded and an empty text returned, which
    // run() then also reports as a failure, so the test cannot pass by running nothing.
    std::string script() {
        auto out = zorva::export_::export_schema(schema_, compiler_);
        EXPECT_TRUE(out.has_value()) << (out ? "" : out.error().message());
        return out.value_or("");
    }

    // The kitchen sink installed, with the one row of statistics its update trigger counts in.
    void install() {
        // The script comes first because it creates the table the next insert writes to.
        db().exec(script());
        db().exec("INSERT INTO \"shop\".\"Stats\" (\"updates\") VALUES (0)");
    }

    zorva::schema::SchemaDescriptor schema_ = zorva::testing::kitchen_sink_schema();
    zorva::testing::CannedCompiler compiler_ = zorva::testing::kitchen_sink_compiler();
    // Optional because the connection can only be opened in SetUp, once the dsn is known.
    // GoogleTest builds a new fixture for each test, so a SET or LISTEN lasts no longer than the
    // test that ran it.
    std::optional<Db> db_;
};

// The start of an insert; the caller appends one or more tuples of name, code% and sku. Columns
// left out take their defaults or are filled by the schema's triggers.
const char* const kProduct = "INSERT INTO \"shop\".\"Product\" (\"name\", \"code%\", \"sku\") VALUES ";

TEST_F(ExportServer, KitchenSinkRunsOnceThenFailsAtTheFirstPlainCreate) {
    const std::string sql = script();
    db().exec(sql);
    EXPECT_EQ(db().value("SHOW check_function_bodies"), "on");  // the session is left as found
    // The same text a second time: guarded statements pass over what exists, and the first one
    // without a guard raises duplicate_object, 42710.
    const Outcome again = db().run(sql);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.sqlstate, "42710") << again.message;  // the domain, the first statement without a guard
    EXPECT_EQ(again.message, "type \"Positive\" already exists");
}

TEST_F(ExportServer, FunctionsReadingTablesNeedTheirBodiesUncheckedAtCreate) {
    std::string sql = script();
    const std::string set = "SET check_function_bodies = off;\n";
    // Must be fatal: erasing from npos would throw, and with the line absent the rest of the test
    // would prove nothing.
    ASSERT_NE(sql.find(set), std::string::npos);
    sql.erase(sql.find(set), set.size());
    // With body checks on, PostgreSQL parses each SQL function as it is created and looks up the
    // tables it names. One that the script has not created yet gives undefined_table, 42P01.
    const Outcome checked = db().run(sql);
    EXPECT_FALSE(checked.ok);
    EXPECT_EQ(checked.sqlstate, "42P01") << checked.message;
}

TEST_F(ExportServer, TypesDomainsSequencesFunctionsAndViews) {
    install();
    db().exec(std::string(kProduct) +
              "('Lamp', 'L1', 's1'), ('Desk', 'D1', 's2'); "
              "UPDATE \"shop\".\"Product\" SET \"dims\" = ROW(2, 3), \"loc\" = ROW(1.5, 2.5), \"stock\" = 4 WHERE \"name\" = 'Lamp'");
    // A row of a second type, so the view below has something besides products to gather.
    db().exec("INSERT INTO \"shop\".\"Service\" (\"name\", \"code%\") VALUES ('Fix', 'F1')");
    EXPECT_EQ(db().value("SELECT \"shop\".\"product_count\"()"), "2");
    EXPECT_EQ(db().value("SELECT '$$'::\"shop\".\"Status\"::text"), "$$");  // both sit inside dollar quotes
    // Slug and ticket were not in the insert, so their values come from the schema: the slug is
    // the name in lower case and the tickets run 1, 2 in insertion order.
    EXPECT_EQ(db().value("SELECT string_agg(\"name\" || ':' || \"slug\" || ':' || \"ticket\", ',' ORDER BY \"ticket\") "
                         "FROM \"shop\".\"all_products\"()"),
              "Lamp:lamp:1,Desk:desk:2");
    // The view's name holds a quote, and its rows come from both tables: two products and one
    // service.
    EXPECT_EQ(db().value("SELECT string_agg(\"name\", ',' ORDER BY \"name\") FROM \"shop\".\"Na'med\""), "Desk,Fix,Lamp");
    // dims was set to (2, 3) and loc to (1.5, 2.5), so the second fields add up to 3 + 2.5 = 5.5.
    EXPECT_EQ(db().value("SELECT (\"dims\").\"h\" + (\"loc\").\"lng\" FROM \"shop\".\"Product\" WHERE \"name\" = 'Lamp'"), "5.5");
    // Desk was given neither column, so both values are defaults.
    EXPECT_EQ(db().value("SELECT \"status\" || ' ' || \"price\" FROM \"shop\".\"Product\" WHERE \"name\" = 'Desk'"),
              "active 0");
    db().fails("UPDATE \"shop\".\"Product\" SET \"stock\" = 0", "23514");                  // the domain's check
    db().fails("UPDATE \"shop\".\"Product\" SET \"price\" = -1", "23514");                 // a property check
    db().fails("UPDATE \"shop\".\"Product\" SET \"price\" = 1000000", "23514");            // an expression check
    // Name and code are new here, so only the repeated sku s1 can cause the error.
    db().fails(std::string(kProduct) + "('Other', 'O1', 's1')", "23505");                  // sku is exclusive
    // Code and sku are new here, so only the name can collide. Once the old Lamp is retired, the
    // same name goes in below with yet another code and sku.
    db().fails(std::string(kProduct) + "('Lamp', 'O2', 's3')", "23505");                   // names unless retired
    db().exec("UPDATE \"shop\".\"Product\" SET \"retired\" = true WHERE \"name\" = 'Lamp'");
    db().exec(std::string(kProduct) + "('Lamp', 'O3', 's4')");
    EXPECT_EQ(db().value("SELECT count(*) FROM pg_indexes WHERE schemaname = 'shop' AND indexname IN "
                         "('Product__price_idx', 'Product__expr1_idx', 'Product__status_idx')"),
              "3");
}

TEST_F(ExportServer, ExclusiveAcrossImplementorsFailsAtCommit) {
    install();
    // An explicit transaction is needed to see the deferral: both inserts succeed and the clash of
    // 'X' shows only at COMMIT.
    db().exec("BEGIN");
    db().exec(std::string(kProduct) + "('Lamp', 'X', 's1')");
    db().exec("INSERT INTO \"shop\".\"Bundle\" (\"name\", \"code%\") VALUES ('Kit', 'X')");  // deferred: no error yet
    db().fails("COMMIT", "23505", "_excl_Na'med_code%");
    // The failed COMMIT undid both rows, so 'X' is free again and this insert stands alone.
    db().exec("INSERT INTO \"shop\".\"Bundle\" (\"name\", \"code%\") VALUES ('Kit', 'X')");
    db().exec("INSERT INTO \"shop\".\"Service\" (\"name\", \"code%\") VALUES ('Fix', 'Y')");
    // Outside a transaction block the statement commits by itself, so the deferred check runs at
    // once and its error comes back from the UPDATE.
    const Outcome o = db().run("UPDATE \"shop\".\"Service\" SET \"code%\" = 'X'");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.sqlstate, "23505");
    // Changing something else fires no check.
    db().exec("UPDATE \"shop\".\"Bundle\" SET \"name\" = 'Kit 2'");
}

TEST_F(ExportServer, DeletionPolicies) {
    install();
    // Cascade: a product's reviews go with it.
    db().exec(std::string(kProduct) + "('Lamp', 'L', 's1')");
    db().exec("INSERT INTO \"Review\" (\"product_id\") SELECT \"id\" FROM \"shop\".\"Product\"");
    db().exec("DELETE FROM \"shop\".\"Product\"");
    EXPECT_EQ(db().value("SELECT count(*) FROM \"Review\""), "0");

    // Restrict: a customer with orders stays (PostgreSQL reports ON DELETE RESTRICT as restrict_violation).
    db().exec("INSERT INTO \"Customer\" (\"email\") VALUES ('a@b'); INSERT INTO \"Coupon\" DEFAULT VALUES; "
              "INSERT INTO \"Note\" DEFAULT VALUES; "
              "INSERT INTO \"Order\" (\"customer_id\", \"coupon_id\", \"note_id\") "
              "SELECT c.id, k.id, n.id FROM \"Customer\" c, \"Coupon\" k, \"Note\" n");
    // The refused delete leaves all rows in place, and the parts below go on using the same order.
    db().fails("DELETE FROM \"Customer\"", "23001");

    // Deferred: a coupon may go while its order lets go of it before commit; not otherwise.
    db().exec("BEGIN; DELETE FROM \"Coupon\"");
    // The delete itself passes and the foreign key is checked at COMMIT, where the order still
    // points at the coupon. The rollback brings the coupon back for the next attempt.
    db().fails("COMMIT", "23503");
    db().exec("BEGIN; DELETE FROM \"Coupon\"; UPDATE \"Order\" SET \"coupon_id\" = NULL; COMMIT");
    EXPECT_EQ(db().value("SELECT count(*) FROM \"Coupon\""), "0");

    // Allow: the order forgets its note.
    db().exec("DELETE FROM \"Note\"");
    // The single order is still there, with its note_id cleared.
    EXPECT_EQ(db().value("SELECT count(*) FROM \"Order\" WHERE \"note_id\" IS NULL"), "1");

    // Orphans: a shared cover stays until its last post goes.
    db().exec("INSERT INTO \"Image\" DEFAULT VALUES; INSERT INTO \"Post\" (\"cover_id\") SELECT id FROM \"Image\"; "
              "INSERT INTO \"Post\" (\"cover_id\") SELECT id FROM \"Image\"");
    // Two posts share one image. Deleting the first leaves the image with one holder, so it must
    // stay.
    db().exec("DELETE FROM \"Post\" WHERE \"id\" = (SELECT \"id\" FROM \"Post\" ORDER BY \"id\" LIMIT 1)");
    EXPECT_EQ(db().value("SELECT count(*) FROM \"Image\""), "1");
    db().exec("DELETE FROM \"Post\"");
    EXPECT_EQ(db().value("SELECT count(*) FROM \"Image\""), "0");

    // Junction links: a playlist takes its songs no other playlist holds; a featured song takes its
    // playlists along.
    db().exec("INSERT INTO \"Song\" (\"id\") VALUES ('00000000-0000-7000-8000-000000000001'), "
              "('00000000-0000-7000-8000-000000000002'), ('00000000-0000-7000-8000-000000000003'); "
              "INSERT INTO \"Playlist\" (\"id\") VALUES ('00000000-0000-7000-8000-00000000000a'), "
              "('00000000-0000-7000-8000-00000000000b'); "
              "INSERT INTO \"Playlist.songs\" VALUES ('00000000-0000-7000-8000-00000000000a', "
              "'00000000-0000-7000-8000-000000000001'), ('00000000-0000-7000-8000-00000000000a', "
              "'00000000-0000-7000-8000-000000000002'), ('00000000-0000-7000-8000-00000000000b', "
              "'00000000-0000-7000-8000-000000000002'); "
              "INSERT INTO \"Playlist.featured\" VALUES ('00000000-0000-7000-8000-00000000000b', "
              "'00000000-0000-7000-8000-000000000003')");
    db().exec("DELETE FROM \"Playlist\" WHERE \"id\" = '00000000-0000-7000-8000-00000000000a'");
    // Song 1 was only in playlist a and goes with it. Song 2 is also in playlist b, and song 3 is
    // featured there, so the last digits left are 2 and 3.
    EXPECT_EQ(db().value("SELECT string_agg(right(\"id\"::text, 1), ',' ORDER BY \"id\") FROM \"Song\""), "2,3");
    db().exec("DELETE FROM \"Song\" WHERE \"id\" = '00000000-0000-7000-8000-000000000003'");
    // Playlist a was already deleted and b featured song 3, so deleting that song leaves none.
    EXPECT_EQ(db().value("SELECT count(*) FROM \"Playlist\""), "0");

    // A link to an interface: no foreign key, a trigger on every implementor instead.
    db().exec("INSERT INTO \"Cat\" (\"name\") VALUES ('Tom'); "
              "INSERT INTO \"O'Brien 100%\" (\"pet_id\") SELECT id FROM \"Cat\"");
    // run() rather than fails(), because the whole message is compared. The table name holds a
    // quote and a percent sign, and both must come through the trigger's text unchanged.
    const Outcome held = db().run("DELETE FROM \"Cat\"");
    EXPECT_EQ(held.sqlstate, "23503");
    EXPECT_EQ(held.message,
              "update or delete on table \"Cat\" violates foreign key constraint on table O'Brien 100%");
}

// Names, an enum label, a default and a check holding a backslash, installed and used on a session
// whose standard_conforming_strings is off, where a plain literal reads a backslash as an escape:
// each literal the export writes, in its statements and in its functions' bodies, reads as its text.
TEST_F(ExportServer, BackslashesReadAsThemselvesWhereStandardStringsAreOff) {
    using namespace zorva::testing::build;
    TypeDescriptor named = interface_type("default", R"(Na\med)", {id_prop(), prop(R"(co\de)")});
    // The constraint sits on the interface, so a value must be unique across both implementing
    // types together, which the commit below tests.
    named.constraints = {TypeConstraint{TypeConstraint::Exclusive{.pointers = {R"(co\de)"}}}};
    TypeDescriptor first = type("default", R"(A\1)", {id_prop(), prop(R"(co\de)")});
    first.interfaces = {R"(default::Na\med)"};
    TypeDescriptor second = type("default", R"(B\2)", {id_prop(), prop(R"(co\de)")});
    second.interfaces = {R"(default::Na\med)"};
    TypeDescriptor owner = type("default", R"(O\wner)", {id_prop()});
    owner.links = {link_to("held", R"(default::Na\med)")};
    TypeDescriptor note = type("default", "Note", {id_prop(), prop("path", "text", true), prop("k", "text", true),
                                                   prop("status", "\"public\".\"Status\"", true)});
    // The query-language text escapes its backslash, so the default's value is C:\new with a
    // single one. Its \n would turn into a newline if the SQL literal were read with escapes.
    note.properties[1].default_vexl = R"('C:\\new')";
    note.constraints = {TypeConstraint{TypeConstraint::Expression{.expr = R"(.k != 'a\\b')"}}};
    SchemaLists lists;
    lists.types = {named, first, second, owner, note};
    lists.enums = {EnumDescriptor{.name = "Status", .module = "default", .members = {R"(a\b)", "plain"}}};
    const auto script = zorva::export_::export_schema(schema_of(std::move(lists)));
    ASSERT_TRUE(script.has_value()) << script.error().message();
    EXPECT_EQ(zorva::testing::read_otherwise_without_standard_strings(*script), std::nullopt);

    // Set before the script runs, so its literals are read under this setting, and it stays in
    // force when the triggers and checks fire later in the test.
    db().exec("SET standard_conforming_strings = off");
    db().exec(*script);
    db().exec(R"(INSERT INTO "Note" ("status") VALUES ('plain'))");
    EXPECT_EQ(db().value(R"(SELECT "path" FROM "Note")"), R"(C:\new)");
    // An E literal reads its escapes under either setting, so this is a\b for certain, the one
    // value the check forbids.
    db().fails(R"(INSERT INTO "Note" ("k") VALUES (E'a\\b'))", "23514");
    // Read with escapes, \b would have become a backspace character, so the label shows that its
    // literal was taken as written.
    EXPECT_EQ(db().value(R"(SELECT string_agg(enumlabel, ',' ORDER BY enumsortorder) FROM pg_enum WHERE enumtypid = '"Status"'::regtype)"), R"(a\b,plain)");

    // Both inserts pass although the value is the same, because the check waits for COMMIT.
    db().exec(R"(BEGIN; INSERT INTO "A\1" ("co\de") VALUES ('x'); INSERT INTO "B\2" ("co\de") VALUES ('x'))");
    db().fails("COMMIT", "23505", R"(_excl_Na\med_co\de)");

    // The rolled-back rows are gone, so table A\1 holds just this one, and the owner links to it.
    db().exec(R"(INSERT INTO "A\1" ("co\de") VALUES ('y'); INSERT INTO "O\wner" ("held_id") SELECT "id" FROM "A\1")");
    const Outcome held = db().run(R"(DELETE FROM "A\1")");
    EXPECT_EQ(held.sqlstate, "23503");
    EXPECT_EQ(held.message, R"(update or delete on table "A\1" violates foreign key constraint on table O\wner)");
}

// What an owner takes along when it goes, whatever the targets' own side says: deleting them
// before the owner's row went set the owner's column to NULL, or deleted the owner again, and
// PostgreSQL refused the owner's deletion.
TEST_F(ExportServer, OwnedTargetsGoWithTheirOwnerWhateverTheirSideSays) {
    using namespace zorva::testing::build;
    using A = zorva::schema::DeleteAction;
    TypeDescriptor owner = type("default", "Owner", {id_prop(), prop("name")});
    // Two single links whose targets go with the owner while the target side says something
    // different: one lets a target go freely, the other would delete the source. The multilinks
    // below repeat this through junction tables.
    owner.links = {link_to("card", "default::Card", {source_side(A::DeleteTarget), target_side(A::Allow)}),
                   link_to("badge", "default::Card", {source_side(A::DeleteTarget), target_side(A::DeleteSource)})};
    owner.multilinks = {multi("docs", "default::Card", {source_side(A::DeleteTarget), target_side(A::DeleteSource)}),
                        multi("pics", "default::Card", {source_side(A::DeleteTargetIfOrphan), target_side(A::Allow)})};
    const auto script = zorva::export_::export_schema(schema_of({owner, type("default", "Card", {id_prop(), prop("name")})}));
    ASSERT_TRUE(script.has_value()) << script.error().message();
    db().exec(*script);
    // Owner a holds all five cards: one by each single link, one through docs and two through
    // pics. Owner b holds only 'shared', also through pics.
    db().exec("INSERT INTO \"Card\" (\"name\") VALUES ('card'), ('badge'), ('doc'), ('pic'), ('shared'); "
              "INSERT INTO \"Owner\" (\"name\", \"card_id\", \"badge_id\") SELECT 'a', "
              "(SELECT id FROM \"Card\" WHERE name = 'card'), (SELECT id FROM \"Card\" WHERE name = 'badge'); "
              "INSERT INTO \"Owner\" (\"name\") VALUES ('b'); "
              "INSERT INTO \"Owner.docs\" SELECT o.id, c.id FROM \"Owner\" o, \"Card\" c WHERE o.name = 'a' AND c.name = 'doc'; "
              "INSERT INTO \"Owner.pics\" SELECT o.id, c.id FROM \"Owner\" o, \"Card\" c "
              "WHERE (o.name = 'a' AND c.name IN ('pic', 'shared')) OR (o.name = 'b' AND c.name = 'shared')");
    db().exec("DELETE FROM \"Owner\" WHERE \"name\" = 'a'");
    // card, badge, doc and pic go with owner a. 'shared' stays, as b still holds it and its link
    // deletes only orphans.
    EXPECT_EQ(db().value("SELECT string_agg(\"name\", ',' ORDER BY \"name\") FROM \"Card\""), "shared");
    EXPECT_EQ(db().value("SELECT string_agg(\"name\", ',') FROM \"Owner\""), "b");
    // A link written away is no deletion of its source: the target stays.
    db().exec("DELETE FROM \"Owner.pics\"");
    EXPECT_EQ(db().value("SELECT count(*) FROM \"Card\""), "1");
}

TEST_F(ExportServer, UserTriggersAndRewrites) {
    install();
    db().exec(std::string(kProduct) + "('Big Lamp', 'L', 's1')");
    // The slug is the name in lower case, and 'Big Lamp' has 8 characters counting the space.
    EXPECT_EQ(db().value("SELECT \"slug\" || ' ' || \"name_len\" FROM \"shop\".\"Product\""), "big lamp 8");
    EXPECT_EQ(db().value("SELECT string_agg(\"note\", ',') FROM \"shop\".\"AuditLog\""), "insert Big Lamp");
    // The after rewrite updated the row once; its own update changed nothing further.
    EXPECT_EQ(db().value("SELECT \"updates\" FROM \"shop\".\"Stats\""), "1");
    db().exec("UPDATE \"shop\".\"Product\" SET \"name\" = 'Lamp'");
    // The slug follows the new name, but name_len stays at 8 although 'Lamp' has 4 characters, so
    // the update does not recompute it. The counter goes from 1 to 2, one step for this update.
    EXPECT_EQ(db().value("SELECT \"slug\" || ' ' || \"name_len\" || ' ' || (SELECT \"updates\" FROM \"shop\".\"Stats\") "
                         "FROM \"shop\".\"Product\""),
              "lamp 8 2");
    // Written by hand, as the rename left no such note. The delete below must remove the note
    // matching the product's current name and keep the one for its old name.
    db().exec("INSERT INTO \"shop\".\"AuditLog\" (\"note\") VALUES ('insert Lamp')");
    db().exec("DELETE FROM \"shop\".\"Product\"");
    EXPECT_EQ(db().value("SELECT string_agg(\"note\", ',') FROM \"shop\".\"AuditLog\""), "insert Big Lamp");
}

TEST_F(ExportServer, SignalsWriteOneOutboxRowPerEvent) {
    install();
    db().exec("INSERT INTO \"Article\" (\"title\") VALUES ('Hello')");
    db().exec("UPDATE \"Article\" SET \"title\" = \"title\"");  // only the search column could change
    db().exec("UPDATE \"Article\" SET \"body\" = 'World'");
    db().exec("DELETE FROM \"Article\"");
    // Four statements give three rows, since the update that changed nothing wrote none. A dash
    // stands for a missing body: the insert has no old row, and its new row has no body yet.
    EXPECT_EQ(db().value("SELECT string_agg(type_name || ' ' || operation || ' ' || "
                         "coalesce(old_row->>'body', '-') || ' ' || coalesce(new_row->>'body', '-'), ',' ORDER BY id) "
                         "FROM _zorva.\"SignalOutbox\""),
              "default::Article INSERT - -,default::Article UPDATE - World,default::Article DELETE World -");
}

TEST_F(ExportServer, CacheTriggersNotifyTheTableTags) {
    install();
    // Must come before the writes, because PostgreSQL delivers only notifications sent after the
    // session began to listen.
    db().exec("LISTEN zorva_cache_invalidate");
    db().exec(std::string(kProduct) + "('Lamp', 'L', 's1'); INSERT INTO \"shop\".\"Tag\" (\"label\") VALUES ('x')");
    // Discards what the setup inserts sent, so the final comparison sees only the two statements
    // that follow.
    db().notifications();
    db().exec("INSERT INTO \"shop\".\"Product.tags\" SELECT p.id, t.id FROM \"shop\".\"Product\" p, \"shop\".\"Tag\" t");
    db().exec("UPDATE \"Customer\" SET \"email\" = 'x'");  // no row changed, the statement still notifies
    // Payloads arrive in the order the statements committed. Each names the schema and table, and
    // the junction table counts as a table of its own.
    EXPECT_EQ(db().notifications(), (std::vector<std::string>{"shop.Product.tags", "public.Customer"}));
}

TEST_F(ExportServer, SearchColumnIsComputed) {
    install();
    db().exec("INSERT INTO \"Article\" (\"title\", \"body\") VALUES ('Cats', 'and dogs')");
    // The insert did not set the search column. 'dog' finds 'dogs' in the body because the English
    // configuration reduces both to the same stem.
    EXPECT_EQ(db().value("SELECT count(*) FROM \"Article\" WHERE \"__search__\" @@ to_tsquery('english', 'dog')"), "1");
}

// The hidden vector columns and the HNSW index of each metric answer the distance operator
// a search of that metric orders by, nearest first, read through the index.
TEST_F(ExportServer, VectorIndexesAnswerTheirMetricsNearestFirst) {
    using namespace zorva::testing::build;
    TypeDescriptor doc = type("default", "Doc", {id_prop(), prop("title")});
    // The same property is indexed three times, once per metric. The index without a name gets the
    // plain column __vector__; the named ones carry their name in the column, so the three do not
    // collide.
    doc.vector_indexes = {
        VectorIndexDescriptor{.pointers = {"title"}, .model = "m", .metric = "cosine", .dimensions = 3},
        VectorIndexDescriptor{.index_name = "ip", .pointers = {"title"}, .model = "m", .metric = "inner_product",
                              .dimensions = 3},
        VectorIndexDescriptor{.index_name = "l2", .pointers = {"title"}, .model = "m", .metric = "euclidean",
                              .dimensions = 3}};
    // The script's hidden columns use the extension's vector type, so it has to exist before the
    // script runs.
    db().exec("CREATE EXTENSION vector");
    db().exec(zorva::export_::export_schema(schema_of({doc})).value());
    db().exec("INSERT INTO \"Doc\" (\"title\", \"__vector__\", \"__vector_ip__\", \"__vector_l2__\") VALUES "
              "('a', '[1,0,0]', '[1,0,0]', '[1,0,0]'), ('b', '[2,1,0]', '[2,1,0]', '[2,1,0]'), "
              "('c', '[0.5,0,0.5]', '[0.5,0,0.5]', '[0.5,0,0.5]')");
    // With three rows the planner would prefer to read the whole table; this steers it to the
    // index the plan check looks for.
    db().exec("SET enable_seqscan = off");
    struct Case {
        const char* column;
        const char* op;
        const char* index;
        const char* order;
    };
    // Seen from (1,0,0), cosine distances are a 0, b about 0.11, c about 0.29. Negative inner
    // products are b -2, a -1, c -0.5. Euclidean distances are a 0, c about 0.71, b about 1.41.
    // Each metric gives a different order, so a mixed-up operator or column shows.
    for (const auto& c : {Case{"__vector__", "<=>", "Doc__vector__", "a,b,c"},
                          Case{"__vector_ip__", "<#>", "Doc__vector_ip__", "b,a,c"},
                          Case{"__vector_l2__", "<->", "Doc__vector_l2__", "a,c,b"}}) {
        const std::string nearest = std::string("SELECT \"title\" FROM \"Doc\" ORDER BY \"") + c.column + "\" " +
                                    c.op + " '[1,0,0]'::vector LIMIT 3";
        std::string plan;
        // EXPLAIN returns one row per line of the plan, so the lines are joined before searching
        // for the index name.
        for (const auto& line : db().run("EXPLAIN " + nearest).column0) plan += line.value_or("") + "\n";
        EXPECT_NE(plan.find(std::string("Index Scan using \"") + c.index + "\""), std::string::npos) << plan;
        EXPECT_EQ(db().value("SELECT string_agg(\"title\", ',') FROM (" + nearest + ") AS n"), c.order) << nearest;
    }
}

TEST_F(ExportServer, BackfillOfAnOutsideSearchIndexRunTwice) {
    using namespace zorva::testing::build;
    TypeDescriptor doc = type("app", "Do'c", {id_prop(), prop("title")});
    doc.search_indexes = {SearchIndexDescriptor{.index_name = "main", .backend = SearchBackend::OpenSearch,
                                                .pointers = {{"title", SearchWeight::A}}}};
    const auto schema = schema_of({doc});
    db().exec(zorva::export_::export_schema(schema).value());
    db().exec("INSERT INTO \"app\".\"Do'c\" (\"title\") VALUES ('a'), ('b')");
    const auto deferred = zorva::indexes::deferred_indexes(schema);
    // Fatal, because deferred[0] is read next.
    ASSERT_EQ(deferred.size(), 1u);
    const std::string backfill = zorva::indexes::index_backfill_sql(deferred[0]);
    db().exec(backfill);
    // Folds each job into one line of text. The aggregate has no ORDER BY, which does no harm
    // while the jobs expected are identical.
    const std::string jobs =
        "SELECT string_agg(type_name || ' ' || index_kind || ' ' || index_name || ' ' || operation || ' ' || status || ' ' "
        "|| attempts || ' ' || (next_attempt IS NULL), ',') FROM _zorva.\"IndexOutbox\"";
    EXPECT_EQ(db().value(jobs), "app::Do'c OpenSearch main index Pending 0 true,app::Do'c OpenSearch main index Pending 0 true");
    // Puts the jobs in a state far from fresh, so the second run has something to reset in each of
    // these columns.
    db().exec("UPDATE _zorva.\"IndexOutbox\" SET status = 'Failed', attempts = 3, next_attempt = now(), operation = 'delete'");
    db().exec(backfill);
    // Still two jobs, not four: the second run put the existing ones back to Pending with no
    // attempts and no next attempt.
    EXPECT_EQ(db().value(jobs), "app::Do'c OpenSearch main index Pending 0 true,app::Do'c OpenSearch main index Pending 0 true");
}

TEST_F(ExportServer, AmendmentsRepairADatabaseOfThePreviousSchema) {
    using namespace zorva::testing::build;
    TypeDescriptor before = type("default", "Doc", {id_prop(), prop("title"), prop("body", "text", true)});
    before.search_indexes = {SearchIndexDescriptor{.index_name = "s", .pointers = {{"title", SearchWeight::A}}},
                             SearchIndexDescriptor{.index_name = "gone", .pointers = {{"body", SearchWeight::A}}}};
    before.indexes = {IndexDescriptor{.pointers = {"title"}}, IndexDescriptor{.pointers = {"body"}},
                      IndexDescriptor{.expression = "str_lower(.title)"}};
    TypeDescriptor after = before;
    // Index s gains the body and 'gone' is dropped. Further down, the title index becomes unique
    // and the expression changes from lower to upper.
    after.search_indexes = {SearchIndexDescriptor{.index_name = "s", .pointers = {{"title", SearchWeight::A},
                                                                                 {"body", SearchWeight::C}}}};
    after.indexes = {IndexDescriptor{.pointers = {"title"}, .unique = true}, IndexDescriptor{.pointers = {"title", "body"}},
                     IndexDescriptor{.expression = "str_upper(.title)"}};
    const auto previous = schema_of({before});
    const auto target = schema_of({after});
    zorva::testing::CannedCompiler compiler;
    compiler.expressions = {{"str_lower(.title)", "lower(\"title\")"}, {"str_upper(.title)", "upper(\"title\")"}};
    db().exec(zorva::export_::export_schema(previous, compiler).value());
    // A row written under the old schema, so the amended search column has existing data to cover.
    db().exec("INSERT INTO \"Doc\" (\"title\", \"body\") VALUES ('cats', 'dogs')");

    // Takes both schemas, and the same compiler as the export, so expression texts turn into the
    // same SQL in both.
    const auto ops = zorva::indexes::index_amendment_ops(target, &previous, true, compiler);
    ASSERT_FALSE(ops.empty());
    for (const auto& op : ops) {
        // Each statement on its own, outside any transaction block.
        EXPECT_EQ(op.non_transactional, op.sql.find("CONCURRENTLY") != std::string::npos) << op.sql;
        // PostgreSQL refuses CREATE or DROP INDEX CONCURRENTLY inside a transaction block, and
        // several statements sent in one text form such a block. Each operation is therefore sent
        // alone.
        db().exec(op.sql);
    }
    EXPECT_EQ(db().value("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes WHERE tablename = 'Doc' "
                         "AND indexname <> 'Doc_pkey'"),
              "Doc__expr2_idx,Doc__search_s__,Doc__title_idx");
    // The name alone would not tell the new index from the old one, so its definition is read. A
    // boolean comes back from libpq as "t".
    EXPECT_EQ(db().value("SELECT indexdef LIKE 'CREATE UNIQUE INDEX%' FROM pg_indexes WHERE indexname = 'Doc__title_idx'"), "t");
    EXPECT_EQ(db().value("SELECT indexdef LIKE '%upper(title)%' FROM pg_indexes WHERE indexname = 'Doc__expr2_idx'"), "t");
    // 'dogs' is only in the body, which index s did not cover before, so a match shows that the
    // old row was recomputed.
    EXPECT_EQ(db().value("SELECT count(*) FROM \"Doc\" WHERE \"__search_s__\" @@ to_tsquery('english', 'dog')"), "1");
    EXPECT_EQ(db().value("SELECT count(*) FROM information_schema.columns WHERE column_name = '__search_gone__'"), "0");
}

// The schema's query-language texts through the query compiler itself: a column default, an
// expression check, an index expression, rewrites before and after the write, and a trigger.
TEST_F(ExportServer, QueryLanguageTextsThroughTheCompiler) {
    using namespace zorva::testing::build;
    TypeDescriptor item = type("default", "Item", {id_prop(), prop("name"), prop("price", "numeric"),
                                                   prop("nick", "text", true), prop("tag_count", "int8", true)});
    // Positions count the id as 0, so 2 is price, 3 is nick and 4 is tag_count. Adding a property
    // before them would shift all three.
    item.properties[2].default_vexl = "0";
    item.properties[3].rewrites = {RewriteEntry{.on = 3, .handler = "str_upper(__new__.name)"}};
    item.properties[4].rewrites = {RewriteEntry{.on = 2, .handler = "count(.tags)"}};
    item.multilinks = {multi("tags", "default::Item")};
    item.constraints = {TypeConstraint{TypeConstraint::Expression{.expr = ".price >= 0"}}};
    // Unique on the lower-case name, so 'lamp' and 'Lamp' count as the same.
    item.indexes = {IndexDescriptor{.expression = "str_lower(.name)", .unique = true}};
    // The two handlers mirror each other: the insert writes a log line built from nick, and the
    // delete removes lines built from the old nick in the same way.
    item.triggers = {TriggerDescriptor{.on = 1, .timing = "After", .handler = "insert Log { msg := 'new ' ++ __new__.nick }"},
                     TriggerDescriptor{.on = 4, .timing = "Before", .handler = "delete Log filter .msg = 'new ' ++ __old__.nick"}};
    TypeDescriptor log = type("default", "Log", {id_prop(), prop("msg")});
    const auto script = zorva::export_::export_schema(schema_of({item, log}));
    ASSERT_TRUE(script.has_value()) << script.error().message();
    db().exec(*script);

    db().exec("INSERT INTO \"Item\" (\"name\") VALUES ('lamp')");
    // Neither column was in the insert: nick comes from its rewrite and price from its default.
    EXPECT_EQ(db().value("SELECT \"nick\" || ' ' || \"price\" FROM \"Item\""), "LAMP 0");
    db().fails("INSERT INTO \"Item\" (\"name\") VALUES ('Lamp')", "23505");
    db().fails("UPDATE \"Item\" SET \"price\" = -1", "23514");
    // The count reads the junction, so it is written after the row.
    // Writing the link alone leaves the row as it was, so the junction's own trigger applies it.
    db().exec("INSERT INTO \"Item.tags\" (\"source\", \"target\") SELECT \"id\", \"id\" FROM \"Item\"");
    // The item was linked to itself, which gives one junction row.
    EXPECT_EQ(db().value("SELECT \"tag_count\" FROM \"Item\""), "1");
    db().exec("UPDATE \"Item\" SET \"name\" = 'desk'");
    // One update of the name rewrites nick and keeps the count right at 1.
    EXPECT_EQ(db().value("SELECT \"nick\" || ' ' || \"tag_count\" FROM \"Item\""), "DESK 1");
    db().exec("DELETE FROM \"Item.tags\"");
    EXPECT_EQ(db().value("SELECT \"tag_count\" FROM \"Item\""), "0");
    // The insert trigger saw the row its before-rewrites wrote; the delete trigger reads the old row.
    EXPECT_EQ(db().value("SELECT string_agg(\"msg\", ',') FROM \"Log\""), "new LAMP");
    // Its trigger logs 'new CHAIR'. The line added by hand below makes two with the same text.
    db().exec("INSERT INTO \"Item\" (\"name\") VALUES ('chair')");
    // A handler's write may return any number of rows: the delete takes both of chair's.
    db().exec("INSERT INTO \"Log\" (\"msg\") VALUES ('new CHAIR')");
    db().exec("DELETE FROM \"Item\" WHERE \"name\" = 'chair'");
    // Both chair lines are gone and the lamp's stays, as its text does not match the deleted row's
    // nick.
    EXPECT_EQ(db().value("SELECT string_agg(\"msg\", ',') FROM \"Log\""), "new LAMP");
}

}  // namespace
