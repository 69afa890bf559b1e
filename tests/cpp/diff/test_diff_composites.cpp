// Composite types of tuples: created, rebuilt with their containers, and their columns converted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diff/ddl_hash.hpp"
#include "core/export/interface_views.hpp"
#include "diff_support.hpp"

namespace {

using namespace zorva::diff;
using namespace zorva::testing;
using namespace zorva::testing::build;

// The type text goes in as a Scalar even when it names another tuple, as "__nt__:m::A[]" does
// below. References between tuples are thus carried by the text alone, and the code under test has
// to find them there.
TupleMemberDescriptor member(std::string name, std::string pg_type) {
    return TupleMemberDescriptor{.name = std::move(name), .kind = {TupleMemberKind::Scalar{std::move(pg_type)}}};
}

// Takes the module before the name, while the descriptor declares name first, so the designated
// initialisers below cannot follow the parameter order. All arguments are taken by value and
// moved, so callers can pass temporaries.
NamedTupleDescriptor tuple(std::string module, std::string name, std::vector<TupleMemberDescriptor> members) {
    return NamedTupleDescriptor{.name = std::move(name), .module = std::move(module), .members = std::move(members)};
}

// Goes from a missing type to an equal one with the same schema. The state first lists the module
// geo and nothing else, so creating the tuple type is the one thing left to do; then the type is
// added under PostgreSQL's own spelling of its attribute types and no step may remain.
TEST(DiffComposites, NewNamedTupleAndUnchangedSpellings) {
    SchemaLists lists;
    lists.named_tuples = {tuple("geo", "Point", {member("x", "int4"), member("y", "int4")})};
    const auto schema = schema_of(std::move(lists));
    DbState current;
    current.schemas = {"geo"};
    const auto steps = steps_of(schema, current);
    ASSERT_EQ(steps.size(), 1u);
    // Two names are in play: the key uses the database's name, with the _t suffix, while the
    // description uses the schema's spelling without it.
    EXPECT_EQ(steps[0].key, OpKey(OpKey::TupleType{"geo", "Point_t"}));
    EXPECT_EQ(steps[0].object_desc, "tuple type 'geo::Point'");
    // CREATE TYPE has no IF NOT EXISTS in PostgreSQL, so the statement sits in a DO block that
    // swallows duplicate_object. Running it again then does no harm.
    EXPECT_EQ(sqls(steps[0]), (std::vector<std::string>{"DO $$ BEGIN CREATE TYPE \"geo\".\"Point_t\" AS (\"x\" int4, \"y\" int4); "
                                                        "EXCEPTION WHEN duplicate_object THEN NULL; END $$;"}));

    // The catalogue spells int4 integer: no change.
    current.composites = {DbComposite{"geo", "Point_t", {{"x", "integer"}, {"y", "integer"}}}};
    EXPECT_TRUE(steps_of(schema, current).empty());
}

// A changed composite is replaced, not altered: the new type is created under a __new name,
// columns are moved to it, the old type is dropped and the new one takes its name. The order
// matters, because a plain DROP TYPE fails while a column still uses the type, and the rename
// needs the old name to be free.
TEST(DiffComposites, AChangedCompositeIsRebuiltAndItsColumnsConverted) {
    SchemaLists lists;
    lists.named_tuples = {tuple("geo", "Point", {member("x", "int4"), member("y", "int4"), member("z", "int4")})};
    // One column holds a single tuple and the other an array, because the two are converted by
    // different functions: "at" through populate_tuple and "path" through populate_tuples, with []
    // after the new type's name.
    lists.types = {type("geo", "Place", {id_prop(), prop("at", "__nt__:geo::Point", true), prop("path", "__nt__:geo::Point[]", true)})};
    const auto schema = schema_of(std::move(lists));
    // A state made from the schema itself matches it, so whatever the test then edits is the whole
    // difference.
    DbState current = schema_to_db_state(schema);
    // Removes z from the stored Point: the database has (x, y) and the schema wants (x, y, z).
    current.composites[0].attributes.pop_back();
    const auto steps = steps_of(schema, current);
    ASSERT_EQ(steps.size(), 1u);
    // The rebuild key carries no name, as one step covers all the composites being rebuilt. Which
    // types they are is told by the description.
    EXPECT_EQ(steps[0].key, OpKey(OpKey::TupleTypeRebuild{}));
    EXPECT_EQ(steps[0].verb, Verb::Alter);
    EXPECT_EQ(steps[0].object_desc, "tuple type 'geo::Point'");
    EXPECT_EQ(sqls(steps[0]),
              (std::vector<std::string>{
                  "DO $$ BEGIN CREATE TYPE \"geo\".\"Point_t__new\" AS (\"x\" int4, \"y\" int4, \"z\" int4); EXCEPTION WHEN "
                  "duplicate_object THEN NULL; END $$;",
                  "ALTER TABLE \"geo\".\"Place\" ALTER COLUMN \"at\" TYPE \"geo\".\"Point_t__new\" USING "
                  "_zorva.populate_tuple(NULL::\"geo\".\"Point_t__new\", to_jsonb(\"at\"));",
                  "ALTER TABLE \"geo\".\"Place\" ALTER COLUMN \"path\" TYPE \"geo\".\"Point_t__new\"[] USING "
                  "_zorva.populate_tuples(NULL::\"geo\".\"Point_t__new\", to_jsonb(\"path\"));",
                  "DROP TYPE \"geo\".\"Point_t\";",
                  "ALTER TYPE \"geo\".\"Point_t__new\" RENAME TO \"Point_t\";",
              }));
}

// A holds a plain value, B holds an array of A, and C holds B. Changing A therefore drags B along
// although B's own members are the same, because B's attribute has to point at the new A. Lone has
// no change and no link to a changed type, so it must not appear at all.
TEST(DiffComposites, ContainersAreRebuiltTooAndNewOnesWaitForTheRebuild) {
    SchemaLists lists;
    lists.named_tuples = {tuple("m", "A", {member("v", "int8")}),
                          tuple("m", "B", {member("as", "__nt__:m::A[]")}),
                          tuple("m", "C", {member("b", "__nt__:m::B")}),
                          tuple("m", "Lone", {member("q", "text")}),
                          tuple("m", "Unused", {member("w", "text")})};
    const auto schema = schema_of(std::move(lists));
    DbState current = schema_to_db_state(schema);
    ASSERT_EQ(current.composites.size(), 5u);
    // The indexes follow the order of named_tuples: 0 is A, 2 is C, 4 is Unused. The erase has to
    // come last, since removing C moves Unused from 4 to 3.
    current.composites[0].attributes[0].pg_type = "integer";         // A changed
    current.composites[4].attributes[0].pg_type = "varchar";         // Unused changed, alone
    current.composites.erase(current.composites.begin() + 2);        // C is new and holds B
    const auto steps = steps_of(schema, current);
    EXPECT_EQ(outline(steps), (std::vector<std::string>{"alter tuple type 'm::A', tuple type 'm::B', tuple type 'm::Unused'",
                                                        "create tuple type 'm::C'"}));
    // New types are made from the contained to the container, as B_t__new mentions A_t__new. Old
    // ones are dropped the other way round, as A_t cannot go while B_t still has an attribute of
    // it. No table uses these tuples, so no ALTER TABLE stands between.
    EXPECT_EQ(sqls(steps[0]),
              (std::vector<std::string>{
                  "DO $$ BEGIN CREATE TYPE \"m\".\"A_t__new\" AS (\"v\" int8); EXCEPTION WHEN duplicate_object THEN NULL; END $$;",
                  "DO $$ BEGIN CREATE TYPE \"m\".\"B_t__new\" AS (\"as\" \"m\".\"A_t__new\"[]); EXCEPTION WHEN duplicate_object "
                  "THEN NULL; END $$;",
                  "DO $$ BEGIN CREATE TYPE \"m\".\"Unused_t__new\" AS (\"w\" text); EXCEPTION WHEN duplicate_object THEN NULL; END "
                  "$$;",
                  "DROP TYPE \"m\".\"Unused_t\";",
                  "DROP TYPE \"m\".\"B_t\";",
                  "DROP TYPE \"m\".\"A_t\";",
                  "ALTER TYPE \"m\".\"A_t__new\" RENAME TO \"A_t\";",
                  "ALTER TYPE \"m\".\"B_t__new\" RENAME TO \"B_t\";",
                  "ALTER TYPE \"m\".\"Unused_t__new\" RENAME TO \"Unused_t\";",
              }));
    // Created after the renames, so on the final names.
    EXPECT_EQ(sqls(steps[1]), (std::vector<std::string>{"DO $$ BEGIN CREATE TYPE \"m\".\"C_t\" AS (\"b\" \"m\".\"B_t\"); EXCEPTION "
                                                        "WHEN duplicate_object THEN NULL; END $$;"}));
}

// Four types share the tuple Dims, and just one column is converted here. Shape is an interface
// and so a view, Box has the old column, Crate's column has another type in the database, and
// Fresh has no table there yet.
TEST(DiffComposites, OnlyColumnsTheDatabaseHasAreConvertedAndViewsStepAside) {
    SchemaLists lists;
    lists.named_tuples = {tuple("default", "Dims", {member("w", "int4"), member("h", "int4")})};
    TypeDescriptor shape = interface_type("default", "Shape", {id_prop(), prop("dims", "__nt__:Dims", true)});
    TypeDescriptor box = type("default", "Box", {id_prop(), prop("dims", "__nt__:Dims", true)});
    box.interfaces = {"default::Shape"};
    TypeDescriptor crate = type("default", "Crate", {id_prop(), prop("dims", "__nt__:Dims", true)});
    TypeDescriptor fresh = type("default", "Fresh", {id_prop(), prop("dims", "__nt__:Dims", true)});
    lists.types = {shape, box, crate, fresh};
    const auto schema = schema_of(std::move(lists));
    DbState current = schema_to_db_state(schema);
    current.composites[0].attributes.pop_back();
    // Leaves Box at 0 and Crate at 1 in the table list, which the next line relies on. With no
    // table for Fresh, there is no column of it to convert.
    std::erase_if(current.tables, [](const DbTable& t) { return t.name == "Fresh"; });
    current.tables[1].columns[1].pg_type = "text";  // Crate's column is being retyped: the column diff's work
    // The expected view text is taken from the export, so the check below shows that the rebuild
    // writes the view exactly as the export would.
    const auto view = zorva::export_::interface_view_ddl_with_names(schema)[0];
    const auto steps = steps_of(schema, current);
    // The count is not fixed, as the missing table and the retyped column call for work beyond the
    // rebuild. What is checked is that the rebuild comes first.
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0].key, OpKey(OpKey::TupleTypeRebuild{}));
    // PostgreSQL refuses to change the type of a column that a view uses, so the view is dropped
    // before Box is altered. It is written again after the rename, when its columns have the final
    // type name. The module default is the schema public in the SQL.
    EXPECT_EQ(sqls(steps[0]),
              (std::vector<std::string>{
                  "DO $$ BEGIN CREATE TYPE \"public\".\"Dims_t__new\" AS (\"w\" int4, \"h\" int4); EXCEPTION WHEN "
                  "duplicate_object THEN NULL; END $$;",
                  "DROP VIEW IF EXISTS \"public\".\"Shape\";",
                  "ALTER TABLE \"public\".\"Box\" ALTER COLUMN \"dims\" TYPE \"public\".\"Dims_t__new\" USING "
                  "_zorva.populate_tuple(NULL::\"public\".\"Dims_t__new\", to_jsonb(\"dims\"));",
                  "DROP TYPE \"public\".\"Dims_t\";",
                  "ALTER TYPE \"public\".\"Dims_t__new\" RENAME TO \"Dims_t\";",
                  view.ddl,
              }));
    // Where the view sections write the view again (its definition changed), no copy here.
    current.views[0] = DbView{"default", "Shape", "0000000000000000"};
    // Looks at the last statement alone: the list now ends with the rename, where it ended with
    // the view's definition before.
    EXPECT_EQ(sqls(steps_of(schema, current)[0]).back(), "ALTER TYPE \"public\".\"Dims_t__new\" RENAME TO \"Dims_t\";");
}

// Loop has itself as a member, so the tuple types cannot be put in an order and their collection
// fails. The result is no CREATE for Loop, while Old_t, which no tuple of the schema implies, is
// still dropped.
TEST(DiffComposites, AFailedCollectionCreatesNothingAndImpliesNoComposite) {
    SchemaLists lists;
    lists.named_tuples = {tuple("default", "Loop", {member("again", "__nt__:Loop")})};
    DbState current;
    current.composites = {DbComposite{"default", "Old_t", {{"a", "text"}}}};
    const auto steps = steps_of(schema_of(std::move(lists)), current);
    EXPECT_EQ(outline(steps), (std::vector<std::string>{"drop tuple type 'default::Old_t'"}));
    // A composite that is no longer wanted is dropped with IF EXISTS, unlike the old types inside
    // a rebuild, which are dropped without it.
    EXPECT_EQ(sqls(steps[0]), (std::vector<std::string>{"DROP TYPE IF EXISTS \"public\".\"Old_t\";"}));
}

}  // namespace
