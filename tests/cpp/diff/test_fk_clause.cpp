// The deletion clause of a foreign key, as the export writes it, as the catalogue holds it, and
// what the diff makes of a change of it alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diff/db_state_json.hpp"
#include "core/diff/diff_states.hpp"
#include "core/diff/fk_clause.hpp"
#include "diff_support.hpp"

namespace {

using namespace zorva::diff;
using namespace zorva::testing;
using namespace zorva::testing::build;

// Each row ties together the suffix in the export's DDL, the catalogue's code with its two flags,
// and the one clause text both must yield. A comparison of a schema with a live database rests on
// that agreement.
TEST(FkClause, TheExportsSuffixesAndTheCataloguesCodesAgree) {
    const struct {
        // Starts with a space because it is appended straight after the column list of REFERENCES.
        // Without an ON DELETE part the clause still reads as NO ACTION.
        const char* suffix;
        const char* code;
        bool deferrable;
        // Matters only beside deferrable. The last row, deferrable but not deferred, must give
        // "CASCADE DEFERRABLE" with no INITIALLY part.
        bool deferred;
        const char* clause;
    } cases[] = {
        {"", "a", false, false, "NO ACTION"},
        {" ON DELETE RESTRICT", "r", false, false, "RESTRICT"},
        {" ON DELETE CASCADE", "c", false, false, "CASCADE"},
        {" ON DELETE SET NULL", "n", false, false, "SET NULL"},
        {" ON DELETE SET DEFAULT", "d", false, false, "SET DEFAULT"},
        {" DEFERRABLE INITIALLY DEFERRED", "a", true, true, "NO ACTION DEFERRABLE INITIALLY DEFERRED"},
        {" ON DELETE CASCADE DEFERRABLE", "c", true, false, "CASCADE DEFERRABLE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fk_clause_of_suffix(c.suffix), c.clause) << c.suffix;
        EXPECT_EQ(fk_clause_of_catalogue(c.code, c.deferrable, c.deferred), c.clause) << c.code;
        // The round trip starts from the clause, so whatever suffix is written for it must parse
        // back to the same text.
        EXPECT_EQ(fk_clause_of_suffix(fk_suffix_of_clause(c.clause)), c.clause) << c.clause;
    }
    // NO ACTION is the default and is not spelled out, so only the deferral is left, with its
    // leading space.
    EXPECT_EQ(fk_suffix_of_clause("NO ACTION DEFERRABLE INITIALLY DEFERRED"), " DEFERRABLE INITIALLY DEFERRED");
    // Text that is not understood gives no value rather than NO ACTION, so a caller can tell an
    // unknown clause from the default one. ON UPDATE is refused in the same way.
    EXPECT_EQ(fk_clause_of_suffix(" ON DELETE EXPLODE"), std::nullopt);
    EXPECT_EQ(fk_clause_of_suffix(" ON UPDATE CASCADE"), std::nullopt);
    EXPECT_EQ(fk_clause_of_catalogue("x", false, false), std::nullopt);
    // An empty code is unknown, whereas an empty suffix, in the first row above, is a plain NO
    // ACTION.
    EXPECT_EQ(fk_clause_of_catalogue("", false, false), std::nullopt);
}

// A link whose deletion policy alone changed, against a snapshot that records the clause of
// the key it holds, or (stored before it was recorded) does not.
TEST(FkClause, AChangedDeletionPolicyWritesTheKeyAgain) {
    // The drops are whole statements, while the adds stop before the semicolon so that each case
    // can append its own suffix. Module default is written as schema public.
    const std::string drop_owner = "ALTER TABLE \"public\".\"Item\" DROP CONSTRAINT IF EXISTS \"Item_owner_fkey\";";
    const std::string add_owner = "ALTER TABLE \"public\".\"Item\" ADD CONSTRAINT \"Item_owner_fkey\" FOREIGN KEY (\"owner_id\") "
                                  "REFERENCES \"public\".\"User\"(id)";
    const std::string drop_tags = "ALTER TABLE \"public\".\"Item.tags\" DROP CONSTRAINT IF EXISTS \"Item_tags_target_fkey\";";
    const std::string add_tags = "ALTER TABLE \"public\".\"Item.tags\" ADD CONSTRAINT \"Item_tags_target_fkey\" FOREIGN KEY "
                                 "(target) REFERENCES \"public\".\"User\"(id)";
    const struct {
        const char* what;
        // Given to both the single link and the multi-link, so one case covers both keys.
        std::vector<OnDeletePolicy> before;
        std::vector<OnDeletePolicy> after;
        // False strips the recorded clauses from the snapshot. An unknown clause must not count as
        // a difference, or every old snapshot would rewrite its keys.
        bool known;
        // A drop comes before its add because the constraint name is reused, and the owner key
        // comes before the junction's.
        std::vector<std::string> expected;
    } cases[] = {
        {"unchanged", {}, {}, true, {}},
        {"restrict to allow", {}, {target_side(DeleteAction::Allow)}, true,
         {drop_owner, add_owner + " ON DELETE SET NULL;", drop_tags, add_tags + " ON DELETE CASCADE;"}},
        {"allow to delete source", {target_side(DeleteAction::Allow)}, {target_side(DeleteAction::DeleteSource)}, true,
         {drop_owner, add_owner + " ON DELETE CASCADE;"}},  // the junction key cascades either way
        {"restrict to deferred restrict", {}, {target_side(DeleteAction::DeferredRestrict)}, true,
         {drop_owner, add_owner + " DEFERRABLE INITIALLY DEFERRED;", drop_tags, add_tags + " DEFERRABLE INITIALLY DEFERRED;"}},
        {"a policy that changes nothing in the key", {target_side(DeleteAction::DeleteTarget)}, {}, true, {}},
        {"a snapshot that does not know the clause", {}, {target_side(DeleteAction::Allow)}, false, {}},
    };
    for (const auto& c : cases) {
        TypeDescriptor user = type("default", "User", {id_prop()});
        TypeDescriptor item = type("default", "Item", {id_prop()});
        item.links = {link_to("owner", "default::User", c.before)};
        item.multilinks = {multi("tags", "default::User")};
        item.multilinks[0].on_delete = c.before;
        DbState current = schema_to_db_state(schema_of({user, item}));
        if (!c.known) {
            // As a snapshot stored before the clause was recorded reads.
            std::string json = db_state_to_json(current);
            // Cuts from the comma up to, but not including, the next closing brace, so it relies
            // on on_delete being the last member of its object. Each pass removes one occurrence,
            // which ends the loop.
            for (std::size_t at; (at = json.find(",\"on_delete\":")) != std::string::npos;) {
                json.erase(at, json.find('}', at) - at);
            }
            current = db_state_from_json(json).value();
        }
        // The current state was already built from the old policies, so changing item here affects
        // only the new schema.
        item.links[0].on_delete = c.after;
        item.multilinks[0].on_delete = c.after;
        const auto after = schema_of({user, item});
        std::vector<std::string> got;
        for (const auto& step : steps_of(after, current, true)) {
            for (const auto& sql : sqls(step)) {
                if (sql.find("_fkey") != std::string::npos) got.push_back(sql);  // deletion triggers apart
            }
        }
        EXPECT_EQ(got, c.expected) << c.what;
        // The state-to-state diff agrees.
        std::vector<std::string> states;
        for (const auto& op : diff_states(current, schema_to_db_state(after))) {
            if (op.sql.find("Item_owner_fkey") != std::string::npos) states.push_back(op.sql);
        }
        // Only the owner key is counted, since every case that expects statements rewrites it: one
        // drop and one add make 2.
        EXPECT_EQ(states.size(), c.expected.empty() ? 0u : 2u) << c.what;
    }
}

TEST(FkClause, StoredWithTheSnapshotAndReadBack) {
    DbState state{.tables = {DbTable{.schema = "default", .name = "T", .columns = {}, .foreign_keys = {
        {"T_a_fkey", "a_id", "default", "A", "SET NULL"}, {"T_b_fkey", "b_id", "default", "B", std::nullopt}}}}};
    const std::string json = db_state_to_json(state);
    EXPECT_NE(json.find("\"on_delete\":\"SET NULL\""), std::string::npos);
    // An unknown clause is written as an explicit null, and reading it back must keep it apart
    // from a known one.
    EXPECT_NE(json.find("\"on_delete\":null"), std::string::npos);
    EXPECT_EQ(db_state_from_json(json).value(), state);
    // A key stored without it, in either form, reads as not known.
    const auto old = db_state_from_json(
        R"({"tables":[{"schema":"default","name":"T","columns":[],"foreign_keys":[{"constraint_name":"k","local_column":"c",)"
        R"("ref_schema":"default","ref_table":"A"},["j","d","default","B"]],"indexes":[],"checks":[]}]})");
    ASSERT_TRUE(old.has_value()) << old.error();
    // The first key is an object without the member, the second a bare array of four strings that
    // ends at the referenced table.
    EXPECT_EQ(old->tables[0].foreign_keys[0].on_delete, std::nullopt);
    EXPECT_EQ(old->tables[0].foreign_keys[1].on_delete, std::nullopt);
}

}  // namespace
