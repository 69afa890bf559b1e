/*
 * Checks how the current tip is found from tracking rows linked by id and onto, and how server
 * errors are told apart by their SQLSTATE code. It also pins the wording of the migration errors.
 * The helpers row and server_error build the inputs, so no database is needed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "migrate/apply.hpp"
#include "migrate/migrate_error.hpp"
#include "migrate/tracking.hpp"
#include "pgcon/error.hpp"

namespace {

using namespace zorva::migrate;
using zorva::pgcon::ClientError;
using zorva::pgcon::DbError;

TrackingRow row(std::string id, std::string onto, bool applied = true) {
    return TrackingRow{std::move(id), std::move(onto), std::nullopt, std::nullopt, applied};
}

TEST(AppliedTip, IsTheAppliedMigrationNoAppliedMigrationFollows) {
    struct Case {
        const char* what;
        std::vector<TrackingRow> rows;
        std::optional<std::string> tip;
    };
    // The tip is an applied row whose ID no other applied row names in onto. In the chain, B
    // follows A and C follows B, which leaves C wherever it stands in the list. A fork leaves
    // several candidates and the smallest by unsigned bytes wins: z is 0x7a and so comes before
    // 0xc3. In a ring each row is followed, so nothing is left.
    const std::vector<Case> cases = {
        {"no rows", {}, std::nullopt},
        {"none applied", {row("A", "initial", false)}, std::nullopt},
        {"a chain in any order", {row("C", "B"), row("A", "initial"), row("B", "A")}, "C"},
        {"an unapplied child is neither tip nor parent", {row("A", "initial"), row("B", "A", false)}, "A"},
        {"a fork: the smaller ID", {row("A", "initial"), row("Bz", "A"), row("Ba", "A")}, "Ba"},
        {"a proper prefix is smaller", {row("A", "initial"), row("Bx", "A"), row("B", "A")}, "B"},
        {"bytes, not characters", {row("A", "initial"), row("\xc3\xa9", "A"), row("z", "A")}, "z"},
        {"a ring has no tip", {row("A", "B"), row("B", "A")}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(applied_tip(c.rows), c.tip) << c.what;
}

zorva::pgcon::Error server_error(std::string code) {
    DbError db;
    db.severity = "ERROR";
    db.code = std::move(code);
    db.message = "boom";
    return ClientError::from_db(std::move(db));
}

TEST(MigrateError, TextsAndDuplicateObjects) {
    EXPECT_EQ(MigrateError::id_collision("m2abc", "m2parent", "initial").display(),
              "migration m2abc is already recorded as applied onto m2parent, but the file being applied claims onto "
              "initial \u2014 two different migrations share one ID");
    EXPECT_EQ(MigrateError::migration("the file text").display(), "the file text");
    EXPECT_EQ(MigrateError::already_applied("m2abc", "0001.sql").display(),
              "migration m2abc (0001.sql) is already recorded as applied; it is not run again, since that would run "
              "its statements twice");
    EXPECT_EQ(MigrateError::invalid_index("s.i1", "m2abc").display(),
              "the index s.i1 is invalid after the statement that builds it concurrently (a failed build left it "
              "behind, or it is another table's index of that name); migration m2abc is not recorded as applied: "
              "drop that index, then apply the migration again");
    const MigrateError db(server_error("42P07"));
    EXPECT_EQ(db.kind(), MigrateError::Kind::Db);
    ASSERT_NE(db.db(), nullptr);
    // For a server error the display text is the message alone, without severity or code.
    EXPECT_EQ(db.display(), "boom");

    // These codes say that a column, database, schema, table or other object already exists. An
    // index whose name is taken reports 42P07 too, as it shares the namespace of tables.
    for (const char* code : {"42701", "42P04", "42P06", "42P07", "42710"}) {
        EXPECT_TRUE(is_duplicate_object_error(server_error(code))) << code;
    }
    // Some of these are duplicates as well, such as 42723 for a function and 23505 for a row's
    // key, so neither the class 42 nor the word duplicate is enough to decide.
    for (const char* code : {"42P03", "42723", "42P05", "42712", "42601", "23505"}) {
        EXPECT_FALSE(is_duplicate_object_error(server_error(code))) << code;
    }
    // An error that did not come from the server has no code to compare, so the answer must be
    // false.
    EXPECT_FALSE(is_duplicate_object_error(zorva::pgcon::Error::message("no state")));
}

}  // namespace
