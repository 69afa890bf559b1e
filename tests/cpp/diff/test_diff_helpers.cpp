/*
 * Checks the small functions behind the schema diff one by one: the SQL for junction tables and
 * composite types, the lookup of pointers and junction tables that come from interfaces, the order
 * in which types are created, and the columns a type implies. The tests build bare descriptors by
 * hand, set the few fields that matter and compare the returned text, order or flag in full or in
 * part. No database state is involved and the tests share nothing but the builders at the top.
 * Descriptors are copied into lists and schemas, so their fields have to be set before that.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/diff/composite_sql.hpp"
#include "core/diff/implied_columns.hpp"
#include "core/diff/interface_membership.hpp"
#include "core/diff/junction_table.hpp"
#include "core/diff/type_order.hpp"

namespace {

using namespace zorva::diff;
using namespace zorva::schema;

// The default is a required column outside the primary key, so a test must ask for nullable to get
// a column without NOT NULL.
PropertyDescriptor property(std::string name, std::string pg_type, bool nullable = false, bool is_pk = false) {
    return PropertyDescriptor{.name = std::move(name), .pg_type = std::move(pg_type), .nullable = nullable, .is_pk = is_pk};
}

// Leaving out through makes a plain link, which lives in a column of the owner's table. With
// through, the link goes by way of the named junction type and has no such column.
LinkDescriptor link(std::string name, std::string target, std::optional<std::string> through = std::nullopt) {
    return LinkDescriptor{.name = std::move(name), .target = std::move(target), .through = std::move(through)};
}

// Names the table after the type; tests that need another table name overwrite it afterwards. The
// name is copied into the descriptor first and moved into table last, and swapping the two would
// leave one of them empty.
TypeDescriptor helper_type(std::string module, std::string name) {
    TypeDescriptor t{.name = name, .module = std::move(module)};
    t.table = std::move(name);
    return t;
}

// Goes through SchemaDescriptor::make as real schemas do, and takes its value unchecked by the
// test, so the types passed in have to form a schema that make accepts.
SchemaDescriptor helper_schema_of(std::vector<TypeDescriptor> types) {
    SchemaLists lists;
    lists.types = std::move(types);
    return SchemaDescriptor::make(std::move(lists)).value();
}

// ---------------------------------------------------------------------------------------------
// Junction tables

TEST(JunctionTable, MultiLinkKeysBothColumnsInTheOwnersSchema) {
    const TypeDescriptor post = helper_type("default", "Post");
    // The list already holds a statement, which shows that the function appends and leaves what
    // was there alone.
    std::vector<DiffOp> ops{{"earlier;", true}};
    // An empty schema is enough here, because without a through type there is nothing to look up.
    emit_junction_table(post, "tags", std::nullopt, SchemaDescriptor{}, false, ops);
    ASSERT_EQ(ops.size(), 2u);
    // The table is called after the owner's table and the link, joined by a dot inside one pair of
    // quotes. Only source has a foreign key, so deleting a post deletes its rows; target is a
    // plain uuid. The key on both columns allows many targets for a source but each pair once.
    EXPECT_EQ(ops[1], (DiffOp{"CREATE TABLE IF NOT EXISTS \"public\".\"Post.tags\" (\n"
                              "    source uuid NOT NULL REFERENCES \"public\".\"Post\"(id) ON DELETE CASCADE,\n"
                              "    target uuid NOT NULL,\n"
                              "    PRIMARY KEY (source, target)\n"
                              ");",
                              false}));
}

// Runs three links of one owner through the function: a through type with properties, the same
// type with the single flag set, and a through type the schema does not have.
TEST(JunctionTable, ThroughTypeAddsItsPropertiesButId) {
    TypeDescriptor scored = helper_type("app", "Scored");
    scored.junction = true;
    scored.properties = {property("id", "uuid"), property("weight", "float8", true), property("rank", "int4")};
    TypeDescriptor not_junction = helper_type("app", "Scored");  // same name, not a junction type: skipped
    not_junction.properties = {property("wrong", "text")};
    const SchemaDescriptor schema = helper_schema_of({not_junction, scored});

    // Quotes in the module and the table name show that both are escaped by doubling, also where
    // the table name is only the first part of the junction table's name.
    TypeDescriptor owner = helper_type("we\"ird", "Item");
    owner.table = "it\"em";
    std::vector<DiffOp> ops;
    emit_junction_table(owner, "scores", "app::Scored", schema, false, ops);
    // With the flag true a source can have one target at most, so the primary key shrinks from
    // (source, target) to (source).
    emit_junction_table(owner, "best", "app::Scored", schema, true, ops);
    emit_junction_table(owner, "none", "app::Missing", schema, false, ops);
    ASSERT_EQ(ops.size(), 3u);
    // The type's id is left out, since the pair of source and target identifies a row. The other
    // properties keep their order, and NOT NULL depends on nullable: weight may be null, rank may
    // not.
    EXPECT_EQ(ops[0].sql, "CREATE TABLE IF NOT EXISTS \"we\"\"ird\".\"it\"\"em.scores\" (\n"
                          "    source uuid NOT NULL REFERENCES \"we\"\"ird\".\"it\"\"em\"(id) ON DELETE CASCADE,\n"
                          "    target uuid NOT NULL,\n"
                          "    \"weight\" float8,\n"
                          "    \"rank\" int4 NOT NULL,\n"
                          "    PRIMARY KEY (source, target)\n"
                          ");");
    EXPECT_NE(ops[1].sql.find("    \"rank\" int4 NOT NULL,\n    PRIMARY KEY (source)\n);"), std::string::npos) << ops[1].sql;
    EXPECT_EQ(ops[2].sql.find("wrong"), std::string::npos);
    // An unknown through type adds no columns, yet the table is still created with its two fixed
    // ones.
    EXPECT_NE(ops[2].sql.find("    target uuid NOT NULL,\n    PRIMARY KEY (source, target)\n);"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Composite types

TEST(CompositeSql, RebuiltAttributeTypesPointAtTheTemporaryType) {
    // The quoted, qualified name is the common key: the attribute types, the set of rebuilt
    // composites and the list of known ones must all spell it the same way to match.
    const std::string point = "\"geo\".\"Point_t\"";
    const TupleType point_type{.module = "geo", .name = "Point_t", .attributes = {}, .signature = "", .named_tuple = {}};
    const std::vector<std::pair<std::string, TupleType>> composites{{point, point_type}};
    // Covers a direct use, an array, a scalar, and a name that is in the rebuilt set but not among
    // the known composites.
    const std::vector<TupleAttribute> attributes{
        {"at", point}, {"path", point + "[]"}, {"label", "text"}, {"gone", "\"geo\".\"Gone_t\""}};
    const RebuiltComposites rebuilt{point, "\"geo\".\"Gone_t\""};

    // The __new suffix goes inside the quotes and the array brackets stay outside. Gone_t keeps
    // its name, because being in the rebuilt set is not enough without an entry in composites. The
    // name of the type being created is written just as it was given.
    EXPECT_EQ(create_composite_sql("\"default\".\"Route_t\"", attributes, rebuilt, composites),
              "DO $$ BEGIN CREATE TYPE \"default\".\"Route_t\" AS (\"at\" \"geo\".\"Point_t__new\", "
              "\"path\" \"geo\".\"Point_t__new\"[], \"label\" text, \"gone\" \"geo\".\"Gone_t\"); "
              "EXCEPTION WHEN duplicate_object THEN NULL; END $$;");
    // Nothing rebuilt: every attribute keeps its own type.
    EXPECT_EQ(create_composite_sql("r", {{"at", point}}, {}, composites),
              "DO $$ BEGIN CREATE TYPE r AS (\"at\" \"geo\".\"Point_t\"); EXCEPTION WHEN duplicate_object THEN NULL; END $$;");
}

// Works from stored attributes, whose types are already SQL and are written unchanged, while
// attribute names are still quoted and escaped.
TEST(CompositeSql, SnapshotCompositeKeepsStoredTypes) {
    EXPECT_EQ(create_db_composite_sql({{"x", "double precision"}, {"a\"b", "\"geo\".\"P_t\"[]"}}, "\"public\".\"Q_t\""),
              "DO $$ BEGIN CREATE TYPE \"public\".\"Q_t\" AS (\"x\" double precision, \"a\"\"b\" \"geo\".\"P_t\"[]); "
              "EXCEPTION WHEN duplicate_object THEN NULL; END $$;");
    // No attributes gives empty parentheses, which PostgreSQL accepts.
    EXPECT_EQ(create_db_composite_sql({}, "e"),
              "DO $$ BEGIN CREATE TYPE e AS (); EXCEPTION WHEN duplicate_object THEN NULL; END $$;");
}

// ---------------------------------------------------------------------------------------------
// Interfaces

TEST(InterfaceMembership, APointerOfAListedInterfaceIsInherited) {
    TypeDescriptor named = helper_type("m", "Named");
    named.abstract_ = true;
    named.properties = {property("name", "text")};
    TypeDescriptor tagged = helper_type("m", "Tagged");
    tagged.abstract_ = true;
    tagged.multilinks = {MultiLinkDescriptor{.name = "tags", .target = "m::Tag"}};
    tagged.links = {link("owner", "m::User")};
    const std::vector<TypeDescriptor> types{named, tagged};

    // The unknown interface stands first to show that it is skipped and does not end the search.
    const std::vector<std::string> interfaces{"m::Missing", "m::Named", "m::Tagged"};
    // One pointer of each kind: a property, a multi link and a link.
    for (const char* pointer : {"name", "tags", "owner"}) EXPECT_TRUE(inherited_from_an_interface(types, interfaces, pointer)) << pointer;
    EXPECT_FALSE(inherited_from_an_interface(types, interfaces, "title"));
    EXPECT_FALSE(inherited_from_an_interface(types, {}, "name"));
    EXPECT_FALSE(inherited_from_an_interface({}, interfaces, "name"));
    // The module counts too: an interface of the same short name elsewhere does not match.
    EXPECT_FALSE(inherited_from_an_interface(types, {"other::Named"}, "name"));
}

TEST(InterfaceMembership, JunctionTablesOfAnInterfacesMultiLink) {
    TypeDescriptor node = helper_type("m", "Node");
    node.abstract_ = true;
    // The table name has a dot of its own, so cutting "node.v2.children" at the first dot would
    // give the owner "node" and miss the interface.
    node.table = "node.v2";
    TypeDescriptor concrete = helper_type("m", "Post");
    const SchemaDescriptor schema = helper_schema_of({node, concrete});

    // Every junction type gets the same name, so the answers below can depend only on its module
    // and table.
    const auto junction = [](std::string module, std::string table) {
        TypeDescriptor t = helper_type(std::move(module), "J");
        t.table = std::move(table);
        t.junction = true;
        return t;
    };
    EXPECT_TRUE(junction_table_belongs_to_an_interface(schema, junction("m", "node.v2.children")));
    // Post is in the schema but is not abstract, so its junction table is not an interface's.
    EXPECT_FALSE(junction_table_belongs_to_an_interface(schema, junction("m", "Post.children")));
    EXPECT_FALSE(junction_table_belongs_to_an_interface(schema, junction("other", "node.v2.children")));
    // Without a link part after the owner's table, the name belongs to no multi link.
    EXPECT_FALSE(junction_table_belongs_to_an_interface(schema, junction("m", "node")));
}

// ---------------------------------------------------------------------------------------------
// Type order

TEST(TypeOrder, TargetsComeFirstAndCyclesBreakAtTheTypeInProgress) {
    TypeDescriptor a = helper_type("m", "A");
    a.links = {link("b", "m::B")};
    TypeDescriptor b = helper_type("m", "B");
    b.links = {link("a", "m::A")};
    TypeDescriptor c = helper_type("m", "C");
    c.links = {link("x", "elsewhere::X"), link("via", "m::D", "m::J")};
    TypeDescriptor d = helper_type("m", "D");
    // The walk starts at A and goes to B first; B's link back to A is ignored because A is in
    // progress, so B (1) is placed before A (0). C then comes before D: its target elsewhere::X is
    // not in the list, and the link through m::J puts no column in C that would need D first.
    EXPECT_EQ(topo_sort_types({a, b, c, d}, {}), (std::vector<std::size_t>{1, 0, 2, 3}));

    // A link into a later type pulls it forward unless the target is polymorphic.
    TypeDescriptor e = helper_type("m", "E");
    e.links = {link("f", "m::F")};
    TypeDescriptor f = helper_type("m", "F");
    EXPECT_EQ(topo_sort_types({e, f}, {}), (std::vector<std::size_t>{1, 0}));
    // Naming F as polymorphic removes the dependency, and the given order stands.
    EXPECT_EQ(topo_sort_types({e, f}, {"m::F"}), (std::vector<std::size_t>{0, 1}));
}

// Type i links to type i + 1, so the walk from the first type reaches the last before it can place
// anything. Recursion would go 200,000 calls deep here. The result is the exact reverse, with
// 199,999 first and 0 last.
TEST(TypeOrder, LongChainsOfLinksDoNotExhaustTheStack) {
    constexpr std::size_t kTypes = 200'000;
    std::vector<TypeDescriptor> types;
    types.reserve(kTypes);
    for (std::size_t i = 0; i < kTypes; ++i) {
        TypeDescriptor t = helper_type("m", "T" + std::to_string(i));
        if (i + 1 < kTypes) t.links = {link("next", "m::T" + std::to_string(i + 1))};
        types.push_back(std::move(t));
    }
    const auto order = topo_sort_types(types, {});
    ASSERT_EQ(order.size(), kTypes);
    // ASSERT stops at the first wrong position, where EXPECT could print up to 200,000 failures.
    for (std::size_t i = 0; i < kTypes; ++i) ASSERT_EQ(order[i], kTypes - 1 - i);
}

// ---------------------------------------------------------------------------------------------
// Implied columns

TEST(ImpliedColumns, PropertiesThenPlainLinkColumns) {
    TypeDescriptor t = helper_type("m", "User");
    t.properties = {property("id", "uuid", false, true), property("tenant", "text", false, true),
                    property("nick", "text", true)};
    // An explicit column_type wins over pg_type, so nick is expected as varchar(40) and not as
    // text.
    t.properties[2].column_type = "varchar(40)";
    t.links = {link("org", "m::Org"), link("best", "m::User", "m::Friendship")};
    t.multilinks = {MultiLinkDescriptor{.name = "friends", .target = "m::User"}};
    // Properties come first in their order, then a uuid column with the suffix _id for the plain
    // link. Neither best, which goes through a junction type, nor the multi link friends has a
    // column here.
    EXPECT_EQ(implied_columns(t), (std::vector<ImpliedColumn>{
                                      {"id", "uuid"}, {"tenant", "text"}, {"nick", "varchar(40)"}, {"org_id", "uuid"}}));
    // Only the plain link's name changes. The others come back as they are, even best and friends,
    // which have no column in this table, so a returned name does not prove that a column exists.
    EXPECT_EQ(pointer_column(t, "org"), "org_id");
    EXPECT_EQ(pointer_column(t, "best"), "best");
    EXPECT_EQ(pointer_column(t, "friends"), "friends");
    EXPECT_EQ(pointer_column(t, "nick"), "nick");
    // All key properties share one line, indented for the body of a CREATE TABLE and without a
    // trailing comma.
    EXPECT_EQ(primary_key_line(t), "    PRIMARY KEY (\"id\", \"tenant\")");
    t.properties[0].is_pk = t.properties[1].is_pk = false;
    // Without a key property there is no line at all, rather than an empty PRIMARY KEY ().
    EXPECT_EQ(primary_key_line(t), std::nullopt);
}

}  // namespace
