// The snapshot built from catalogue rows: the row shapes each query gives, and rows of any
// other shape, which are passed over one by one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diff/ddl_hash.hpp"
#include "core/diff/db_state_json.hpp"
#include "core/diff/definition_hash.hpp"
#include "core/live_state/state_from_catalogue.hpp"

namespace {

using namespace zorva::live_state;
using zorva::diff::DbState;
using zorva::diff::ddl_hash;

// A field without a value, which plays the part of an SQL NULL in the rows below.
const Field null{};

// A bare value and a record of one field differ only in the flag. The tests rely on that:
// value("x") is read where a single column is expected, record({"x"}) is passed over.
Row value(Field f) { return Row{false, {std::move(f)}}; }
Row record(std::vector<Field> fields) { return Row{true, std::move(fields)}; }

TEST(StateFromCatalogue, EmptyCatalogue) {
    const DbState state = state_from_catalogue({});
    // The default schema is there without any row for it; everything else must be empty.
    EXPECT_EQ(state, DbState{.schemas = {"default"}});
}

TEST(StateFromCatalogue, MapsEachQuerysRows) {
    CatalogueRows rows;
    // A boolean and a record are no schema names, so only pg and shop are added after default.
    rows.schemas = {value("pg"), value("shop"), value(true), record({"x"})};
    // There is one row per label, gathered by schema and name, so the two mood types stay apart.
    // Rows with a null or a missing field add nothing, yet c still joins b in shop.state after
    // them. An enum whose only label is null does not appear at all.
    rows.enums = {
        record({"public", "mood", "sad"}),   record({"public", "mood", "meh"}),  record({"public", "mood", "happy"}),
        record({"shop", "mood", "a"}),       record({"shop", "state", "b"}),     record({"shop", "state", null}),
        record({"shop", null, "lost"}),      record({"shop", "state", "c"}),     record({"shop", "state"}),
        record({"shop", "unlabelled", null}),
    };
    rows.domains = {record({"shop", "price"}), record({"public", "email"}), record({"shop", true})};
    // Null for both attribute fields means a type without attributes, which is kept. A name
    // without a type, as for b, drops that attribute only.
    rows.composites = {
        record({"shop", "empty", null, null}),
        record({"shop", "pair", "a", "integer"}),
        record({"shop", "pair", "b", null}),
        record({"shop", "pair", "c", "text"}),
    };
    // A check is attached to the domain of the same schema and name, in row order; the one for
    // shop.missing finds none and is dropped.
    rows.domain_checks = {
        record({"shop", "price", "price_positive"}),
        record({"public", "email", "email_has_at"}),
        record({"shop", "missing", "dropped"}),
        record({"shop", "price", "price_bounded"}),
    };
    TableRows users{.schema = "public", .name = "users"};
    // The third row has text where a boolean belongs and the fourth lacks its last field, so only
    // id and total remain.
    users.columns = {
        record({"id", "integer", false, false, "nextval('users_id_seq'::regclass)"}),
        record({"total", "numeric", true, true, null}),
        record({"broken", "text", "yes", false, null}),
        record({"short", "text", true, false}),
    };
    // The one-letter codes become the delete action: n gives SET NULL and a gives NO ACTION, with
    // DEFERRABLE INITIALLY DEFERRED added when both flags are true. The unknown code z keeps the
    // key but leaves its action unset, whereas a null schema or a short row drops the key.
    users.foreign_keys = {record({"users_team_fkey", "team_id", "public", "teams", "n", false, false}),
                          record({"users_x_fkey", "x", null, "t", "a", false, false}),
                          record({"users_late_fkey", "late_id", "shop", "items", "a", true, true}),
                          record({"users_odd_fkey", "odd_id", "shop", "items", "z", false, false}),
                          record({"users_short_fkey", "short_id", "shop", "items"})};
    // The list a,b is split at the comma, while empty and null both give no columns. A null method
    // or a short row drops the index. When the sixth field is false, only the name is kept, in a
    // separate list, as for users_left_over.
    users.indexes = {
        record({"users_a_b_key", true, "btree", "a,b", null, true, "CREATE UNIQUE INDEX users_a_b_key ON users USING btree (a, b)"}),
        record({"users_lower_idx", false, "btree", "", null, true, null}),
        record({"users_null_cols", false, "btree", null, "(a > 0)", true, null}),
        record({"users_no_method", false, null, "a", null, true, null}),
        record({"users_short", false, "btree", "a", null, true}),
        record({"users_left_over", true, "btree", "a", null, false, null}),
    };
    users.checks = {value("users_age_check"), value(null), record({"x"})};
    users.primary_key = {value("id"), value(null)};
    users.partition_by = "";
    // items has no rows of its own, so what it gets in the end comes from the triggers below.
    rows.tables = {users, TableRows{.schema = "shop", .name = "items", .partition_by = "at"}};
    rows.sequences = {record({"public", "users_id_seq"}), record({null, "x"})};
    // A null text drops the view. Of the other two, only named has a text that can be brought to
    // the export's form, so only it is expected with a second hash.
    rows.views = {record({"shop", "totals", " SELECT 1;"}), record({"shop", "withheld", null}),
                  record({"shop", "named", " SELECT a.id\n   FROM shop.a;"})};
    // Overloads share schema and name; both are kept and differ by the hash of their text.
    rows.functions = {record({"public", "f", "CREATE FUNCTION a"}), record({"public", "f", "CREATE FUNCTION b"})};
    // Triggers find their table by schema and name, so on_view, which sits on a view, is dropped.
    // For zorva_cache_invalidate the definition is kept beside the name; for the others the name
    // is all that stays.
    rows.triggers = {record({"items_touch", "shop", "items", "BEFORE UPDATE FOR EACH ROW"}),
                     record({"on_view", "shop", "totals", "INSTEAD OF INSERT FOR EACH ROW"}),
                     record({"users_audit", "public", "users", "AFTER DELETE FOR EACH ROW"}),
                     record({"zorva_cache_invalidate", "shop", "items", "AFTER INSERT FOR EACH STATEMENT"}),
                     record({"short", "public", "users"})};
    rows.extensions = {value("plpgsql"), value(null)};

    DbState expected;
    expected.schemas = {"default", "pg", "shop"};
    expected.enums = {{"default", "mood", {"sad", "meh", "happy"}},
                      {"shop", "mood", {"a"}},
                      {"shop", "state", {"b", "c"}}};
    expected.domains = {{"shop", "price", {"price_positive", "price_bounded"}}, {"default", "email", {"email_has_at"}}};
    expected.composites = {{"shop", "empty", {}}, {"shop", "pair", {{"a", "integer"}, {"c", "text"}}}};
    expected.tables = {
        {"default",
         "users",
         {{"id", "integer", false, false, "nextval('users_id_seq'::regclass)"}, {"total", "numeric", true, true, {}}},
         {{"users_team_fkey", "team_id", "default", "teams", "SET NULL"},
          {"users_late_fkey", "late_id", "shop", "items", "NO ACTION DEFERRABLE INITIALLY DEFERRED"},
          {"users_odd_fkey", "odd_id", "shop", "items", std::nullopt}},
         {{"users_a_b_key", true, "btree", {"a", "b"}, {}, {}, "CREATE UNIQUE INDEX users_a_b_key ON users USING btree (a, b)"},
          {"users_lower_idx", false, "btree", {}, {}, {}},
          {"users_null_cols", false, "btree", {}, "(a > 0)", {}}},
         {{"users_age_check"}},
         {"users_audit"},
         {"users_left_over"},
         {},
         "",
         std::vector<std::string>{"id"}},
        {"shop", "items", {}, {}, {}, {}, {"items_touch", "zorva_cache_invalidate"}, {}, "AFTER INSERT FOR EACH STATEMENT", "at",
         std::vector<std::string>{}},
    };
    expected.sequences = {{"default", "users_id_seq"}};
    // A view or function whose text reads in the export's shapes has its normal form too.
    expected.views = {{"shop", "totals", ddl_hash(" SELECT 1;")},
                      {"shop", "named", ddl_hash(" SELECT a.id\n   FROM shop.a;"),
                       zorva::diff::view_definition_hash("CREATE VIEW \"shop\".\"named\" AS SELECT \"id\" FROM \"shop\".\"a\";")}};
    expected.functions = {{"default", "f", ddl_hash("CREATE FUNCTION a")},
                          {"default", "f", ddl_hash("CREATE FUNCTION b")}};
    expected.extensions = {"plpgsql"};
    const DbState state = state_from_catalogue(rows);
    EXPECT_EQ(state, expected) << zorva::diff::db_state_to_json(state);
}

TEST(StateFromCatalogue, LeavesOutPartitionsAndWhatExtensionsOwn) {
    CatalogueRows rows;
    rows.schemas = {value("ext_owned"), value("shop")};
    rows.enums = {record({"public", "ext_enum", "a"}), record({"shop", "mine", "a"})};
    rows.domains = {record({"public", "ext_domain"}), record({"shop", "ext_domain"})};
    rows.composites = {record({"public", "ext_pair", "a", "int"})};
    // events must survive although a left-out row below names public.events, because that row is
    // for a sequence and the kind has to match too.
    rows.tables = {TableRows{.schema = "public", .name = "events_2024"}, TableRows{.schema = "public", .name = "events"},
                   TableRows{.schema = "ext_owned", .name = "config"}};
    // The two views differ only in schema, and just the one in public is left out.
    rows.views = {record({"public", "ext_view", "x"}), record({"shop", "ext_view", "x"})};
    // For a function the text is compared as well, so a user's overload of an extension's function
    // stays.
    rows.functions = {record({"public", "digest", "ext text"}), record({"public", "digest", "my overload"})};
    // Fields are the kind, the schema, the name and, for functions, the text. The kind type covers
    // enums, domains and composites alike. A row that matches nothing, like gone, or one that is
    // too short has no effect.
    rows.left_out = {
        record({"table", "public", "events_2024", null}),
        record({"table", "ext_owned", "config", null}),
        record({"schema", "ext_owned", "ext_owned", null}),
        record({"type", "public", "ext_enum", null}),
        record({"type", "public", "ext_domain", null}),
        record({"type", "public", "ext_pair", null}),
        record({"view", "public", "ext_view", null}),
        record({"function", "public", "digest", "ext text"}),
        record({"function", "public", "gone", null}),
        record({"sequence", "public", "events", null}),
        record({"table", "public"}),
    };
    DbState expected;
    expected.schemas = {"default", "shop"};
    expected.enums = {{"shop", "mine", {"a"}}};
    expected.domains = {{"shop", "ext_domain", {}}};
    expected.tables = {{"default", "events", {}, {}, {}, {}, {}}};
    // A table that was read has a key list even when it is empty, which is not equal to an unset
    // one; the initializer above leaves it unset.
    expected.tables[0].primary_key.emplace();
    expected.views = {{"shop", "ext_view", ddl_hash("x")}};
    expected.functions = {{"default", "digest", ddl_hash("my overload")}};
    EXPECT_EQ(state_from_catalogue(rows), expected);
}

// Sixteen lower-case digits stand for eight of the digest's 32 bytes, so the two inputs pin length
// and letter case as well.
TEST(DdlHash, FirstEightBytesOfTheSha256InHex) {
    EXPECT_EQ(ddl_hash(""), "e3b0c44298fc1c14");
    EXPECT_EQ(ddl_hash("abc"), "ba7816bf8f01cfea");
}

}  // namespace
