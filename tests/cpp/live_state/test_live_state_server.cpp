// Introspection of a database built by the system's own DDL: the internal schema, then a
// migration applied by the runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "common/migration_run.hpp"
#include "core/diff/db_state_json.hpp"
#include "core/diff/ddl_hash.hpp"
#include "core/diff/definition_hash.hpp"
#include "core/live_state/state_from_catalogue.hpp"
#include "core/migrate/prepare_run.hpp"
#include "core/migration/migration_file.hpp"
#include "core/stdlib/ddl.hpp"
#include "migrate/apply.hpp"
#include "migrate/catalogue.hpp"
#include "migrate/internal_schema.hpp"
#include "pgcon/pgcon_support.hpp"
#include "pgcon/pool.hpp"

namespace {

using namespace zorva;
using zorva::testing::ok;
using zorva::testing::run;

// The migration's objects each bring a case for the reader. The label meh is added last but sorts
// before happy, add_one has two overloads, and items_touch and item_totals_insert are triggers on
// a table and on a view. An index on an expression and one with a WHERE clause stand beside plain
// ones. The last index is in a step of its own because PostgreSQL refuses CREATE INDEX
// CONCURRENTLY inside a transaction block.
constexpr const char* kBody = R"sql(CREATE EXTENSION pgcrypto;
CREATE SCHEMA shop;
CREATE SCHEMA pg;
CREATE SCHEMA pgdata;
CREATE TYPE mood AS ENUM ('sad', 'happy');
ALTER TYPE mood ADD VALUE 'meh' BEFORE 'happy';
CREATE DOMAIN shop.price AS numeric(10,2) NOT NULL
    CONSTRAINT price_positive CHECK (VALUE >= 0)
    CONSTRAINT price_bounded CHECK (VALUE < 1000000);
CREATE TYPE shop.nothing AS ();
CREATE TYPE shop.pair AS (a integer, b text);
CREATE TABLE users (
    id serial PRIMARY KEY,
    email text NOT NULL,
    name text,
    feeling mood DEFAULT 'sad',
    CONSTRAINT users_email_check CHECK (email <> '')
);
CREATE UNIQUE INDEX users_email_key ON users (email);
CREATE INDEX users_lower_email_idx ON users (lower(email));
CREATE INDEX users_named_idx ON users (name) WHERE name IS NOT NULL;
CREATE TABLE shop.items (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    owner_id integer REFERENCES users (id),
    price shop.price,
    qty integer NOT NULL DEFAULT 1,
    total numeric GENERATED ALWAYS AS (price * qty) STORED
);
CREATE UNIQUE INDEX items_owner_price_key ON shop.items (owner_id, price);
CREATE TABLE pg.t (x integer);
CREATE TRIGGER zorva_cache_invalidate AFTER INSERT OR UPDATE OR DELETE ON pg.t
    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();
CREATE TABLE pg.listed (k text) PARTITION BY LIST (k);
CREATE TABLE pgdata.hidden (x integer);
CREATE VIEW shop.item_totals AS SELECT id, total FROM shop.items;
CREATE FUNCTION add_one(a integer) RETURNS integer LANGUAGE sql IMMUTABLE AS $$SELECT a + 1$$;
CREATE FUNCTION add_one(a bigint) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$SELECT a + 1$$;
CREATE FUNCTION shop.touch() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; END$$;
CREATE TRIGGER items_touch BEFORE UPDATE ON shop.items FOR EACH ROW EXECUTE FUNCTION shop.touch();
CREATE TRIGGER item_totals_insert INSTEAD OF INSERT ON shop.item_totals
    FOR EACH ROW EXECUTE FUNCTION shop.touch();
CREATE TABLE events (id integer, at date) PARTITION BY RANGE (at);
CREATE TABLE events_2024 PARTITION OF events FOR VALUES FROM ('2024-01-01') TO ('2025-01-01');
-- zorva:step non-transactional
CREATE INDEX CONCURRENTLY users_name_idx ON users (name);
)sql";

// The lists whose order is the server's own (overloads of one function, a table's indexes
// and foreign keys), sorted so that a snapshot compares as a whole.
diff::DbState sorted_where_unordered(diff::DbState state) {
    // Turns a key function into a less-than comparison. A key may be a tuple of references, as
    // std::tie gives for functions, because both elements outlive the comparison.
    const auto by = [](auto key) { return [key](const auto& a, const auto& b) { return key(a) < key(b); }; };
    // Schema and name are equal for the overloads of add_one, so the hash of the body decides
    // between them.
    std::ranges::stable_sort(state.functions, by([](const diff::DbFunction& f) {
        return std::tie(f.schema, f.name, f.body_hash);
    }));
    for (auto& table : state.tables) {
        // A table has no two indexes of the same name, so the name alone gives one fixed order;
        // the same goes for its constraints below.
        std::ranges::sort(table.indexes, by([](const diff::DbIndex& i) { return i.name; }));
        std::ranges::sort(table.foreign_keys, by([](const diff::DbForeignKey& k) { return k.constraint_name; }));
    }
    // The other lists, such as tables, enums and sequences, keep the order they came in, so the
    // comparison checks that order too. The state was taken by value, which leaves the caller's
    // own unsorted.
    return state;
}

class IntrospectServer : public zorva::testing::PgTest {
protected:
    // Opens a new pool at each call, so a test with several steps keeps the result, as the first
    // one does.
    pgcon::PgPool pool() { return ok(run(pgcon::PgPool::connect(dsn(), 2))); }
};

TEST_F(IntrospectServer, DatabaseBuiltByTheSystemsOwnDdl) {
    auto p = pool();
    // Has to come before the migration: the trigger on pg.t calls _zorva.notify_cache_invalidate,
    // and CREATE TRIGGER fails when its function does not exist.
    ASSERT_TRUE(run(migrate::ensure_internal_schema(p, stdlib::export_stdlib())));
    // The body is rendered to the text of a migration file and parsed back, so the marker of the
    // non-transactional step is read the same way as from a real file.
    auto file = migration::parse(migration::render_file("initial", kBody, {}), "0001.sql");
    ASSERT_TRUE(file);
    auto prepared = migrate::prepare_run(*file);
    ASSERT_TRUE(prepared);
    auto applied = run(migrate::apply_one(p, *prepared, false));
    ASSERT_TRUE(applied) << applied.error().display();

    auto rows = run(migrate::read_catalogue(p));
    ASSERT_TRUE(rows) << rows.error().display();
    // Works on the rows alone; the database is not asked again after read_catalogue.
    const diff::DbState state = live_state::state_from_catalogue(*rows);

    using diff::ddl_hash;
    // In a LIKE pattern the underscore stands for any one character, so pgdata fits with its d in
    // that place, while pg has no third character to match.
    diff::DbState expected;
    // pgdata matches 'pg_%'; pg does not. Nothing of _zorva, nothing pgcrypto installed in
    // public, no partition; the partitioned table itself is a table.
    expected.schemas = {"default", "pg", "shop"};
    // Tables follow the server's schema names: public, written as default, falls between pg and
    // shop. Values are given by position, so a member added in the middle of the struct shifts
    // them. A range key stands bare, as at for events, while a list key keeps its method, as LIST
    // (k). The price column counts as nullable although its domain is NOT NULL, and only the
    // serial column has a nextval default, not the identity one. The primary key gives its columns
    // at the end and no entry among the indexes.
    expected.tables = {
        {"pg", "listed", {{"k", "text", true, false, {}}}, {}, {}, {}, {}, {}, {}, "LIST (k)", std::vector<std::string>{}},
        {"pg", "t", {{"x", "integer", true, false, {}}}, {}, {}, {}, {"zorva_cache_invalidate"}, {},
         "AFTER INSERT OR UPDATE OR DELETE FOR EACH STATEMENT", "", std::vector<std::string>{}},
        {"default", "events", {{"id", "integer", true, false, {}}, {"at", "date", true, false, {}}}, {}, {}, {}, {}, {}, {},
         "at", std::vector<std::string>{}},
        {"default",
         "users",
         {{"id", "integer", false, false, "nextval('users_id_seq'::regclass)"},
          {"email", "text", false, false, {}},
          {"name", "text", true, false, {}},
          {"feeling", "mood", true, false, "'sad'::mood"}},
         {},
         {{"users_email_key", true, "btree", {"email"}, {}, {},
           "CREATE UNIQUE INDEX users_email_key ON public.users USING btree (email)"},
          {"users_lower_email_idx", false, "btree", {}, {}, {},
           "CREATE INDEX users_lower_email_idx ON public.users USING btree (lower(email))"},
          {"users_named_idx", false, "btree", {"name"}, "(name IS NOT NULL)", {},
           "CREATE INDEX users_named_idx ON public.users USING btree (name) WHERE (name IS NOT NULL)"},
          {"users_name_idx", false, "btree", {"name"}, {}, {}, "CREATE INDEX users_name_idx ON public.users USING btree (name)"}},
         {{"users_email_check", "(email <> ''::text)"}},
         {},
         {},
         {},
         "",
         std::vector<std::string>{"id"}},
        {"shop",
         "items",
         {{"id", "bigint", false, false, {}},
          {"owner_id", "integer", true, false, {}},
          {"price", "shop.price", true, false, {}},
          {"qty", "integer", false, false, "1"},
          {"total", "numeric", true, true, {}}},
         {{"items_owner_id_fkey", "owner_id", "default", "users", "NO ACTION"}},
         {{"items_owner_price_key", true, "btree", {"owner_id", "price"}, {}, {},
           "CREATE UNIQUE INDEX items_owner_price_key ON shop.items USING btree (owner_id, price)"}},
         {},
         {"items_touch"},
         {},
         {},
         "",
         std::vector<std::string>{"id"}},
    };
    // Labels come in the enum's sort order, so meh stands in the middle although it was added
    // last.
    expected.enums = {{"default", "mood", {"sad", "meh", "happy"}}};
    // The checks come out by name, the reverse of their declaration, and the domain's NOT NULL is
    // not among them.
    expected.domains = {{"shop", "price", {"price_bounded", "price_positive"}}};
    // A composite without attributes must still be listed. PostgreSQL also makes a row type for
    // every table, and those must not appear here.
    expected.composites = {{"shop", "nothing", {}}, {"shop", "pair", {{"a", "integer"}, {"b", "text"}}}};
    // Both come from columns, one serial and one identity; PostgreSQL names such a sequence after
    // the table and the column.
    expected.sequences = {{"default", "users_id_seq"}, {"shop", "items_id_seq"}};
    // Each with the normal form of the text the export would write for it.
    expected.views = {{"shop", "item_totals", ddl_hash(" SELECT id,\n    total\n   FROM shop.items;"),
                       diff::view_definition_hash("CREATE VIEW \"shop\".\"item_totals\" AS\n    SELECT \"id\", \"total\" "
                                                  "FROM \"shop\".\"items\";")}};
    // The first hash is of the text as the server prints it, so every space and line break in
    // these strings counts. The second is of the export's wording brought to a normal form: the
    // server says integer where the export says int4, and the reader has to arrive at the same
    // hash from the server's text.
    expected.functions = {
        {"default", "add_one",
         ddl_hash("CREATE OR REPLACE FUNCTION public.add_one(a integer)\n RETURNS integer\n LANGUAGE sql\n "
                  "IMMUTABLE\nAS $function$SELECT a + 1$function$\n"),
         diff::function_definition_hash("CREATE OR REPLACE FUNCTION \"public\".\"add_one\"(\"a\" int4)\nRETURNS int4\n"
                                        "LANGUAGE SQL IMMUTABLE\nAS $$SELECT a + 1$$;\n")},
        {"default", "add_one",
         ddl_hash("CREATE OR REPLACE FUNCTION public.add_one(a bigint)\n RETURNS bigint\n LANGUAGE sql\n "
                  "IMMUTABLE\nAS $function$SELECT a + 1$function$\n"),
         diff::function_definition_hash("CREATE OR REPLACE FUNCTION \"public\".\"add_one\"(\"a\" int8)\nRETURNS int8\n"
                                        "LANGUAGE SQL IMMUTABLE\nAS $$SELECT a + 1$$;\n")},
        {"shop", "touch",
         ddl_hash("CREATE OR REPLACE FUNCTION shop.touch()\n RETURNS trigger\n LANGUAGE plpgsql\nAS "
                  "$function$BEGIN RETURN NEW; END$function$\n"),
         diff::function_definition_hash("CREATE OR REPLACE FUNCTION \"shop\".\"touch\"()\nRETURNS trigger LANGUAGE plpgsql "
                                        "AS $$BEGIN RETURN NEW; END$$;")},
    };
    // plpgsql is installed in a new PostgreSQL database by default, so it shows up although the
    // migration only creates pgcrypto.
    expected.extensions = {"pgcrypto", "plpgsql"};
    // Both sides are sorted alike, so the literals above may list indexes and overloads in any
    // order. On failure the state is printed as it was read.
    EXPECT_EQ(sorted_where_unordered(state), sorted_where_unordered(expected)) << diff::db_state_to_json(state);
}

TEST_F(IntrospectServer, DatabaseWithoutUserObjects) {
    auto rows = run(migrate::read_catalogue(pool()));
    ASSERT_TRUE(rows) << rows.error().display();
    // Members not named here keep their empty defaults, so a table, function or sequence of the
    // server's own that slips through fails the test. The default schema is listed even when it
    // holds nothing.
    EXPECT_EQ(live_state::state_from_catalogue(*rows), (diff::DbState{.schemas = {"default"}, .extensions = {"plpgsql"}}));
}

}  // namespace
