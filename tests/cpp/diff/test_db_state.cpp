/*
 * Pins how DbState takes a trigger name, compares and copies. Adding matches schema and name
 * exactly and appends to the first table that fits; with no match the state stays equal to what it
 * was. The starting state holds two tables of one name in different schemas, so a lookup by name
 * alone would show.
 */
#include <gtest/gtest.h>

#include "core/diff/db_state.hpp"

namespace {

using namespace zorva::diff;

DbState two_tables() {
    DbState s;
    s.tables.push_back({.schema = "default", .name = "User"});
    s.tables.push_back({.schema = "app", .name = "User"});
    return s;
}

TEST(DbState, AddTriggerFindsTheTableBySchemaAndName) {
    DbState s = two_tables();
    s.add_trigger("app", "User", "User_audit");
    EXPECT_TRUE(s.tables[0].triggers.empty());
    EXPECT_EQ(s.tables[1].triggers, std::vector<std::string>{"User_audit"});
}

TEST(DbState, AddTriggerWithoutAMatchingTableChangesNothing) {
    DbState empty;
    empty.add_trigger("default", "User", "t");
    EXPECT_EQ(empty, DbState{});

    const DbState before = two_tables();
    // The first entry spells out std::pair because the braced ones take their type from it. Two
    // entries differ from a real table only in case.
    for (auto [schema, table] : {std::pair{"default", "user"}, {"Default", "User"}, {"other", "User"}, {"app", "Org"}}) {
        DbState s = before;
        s.add_trigger(schema, table, "t");
        EXPECT_EQ(s, before) << schema << "." << table;
    }
}

TEST(DbState, AddTriggerGoesToTheFirstOfTwoEqualTablesAndRepeatsNames) {
    DbState s;
    s.tables.push_back({.schema = "m", .name = "t"});
    s.tables.push_back({.schema = "m", .name = "t"});
    s.add_trigger("m", "t", "a");
    s.add_trigger("m", "t", "a");
    EXPECT_EQ(s.tables[0].triggers, (std::vector<std::string>{"a", "a"}));
    EXPECT_TRUE(s.tables[1].triggers.empty());
}

TEST(DbState, ACopyIsIndependent) {
    const DbState original = two_tables();
    DbState copy = original;
    copy.add_trigger("default", "User", "t");
    copy.tables[1].columns.push_back({"c", "text", true, false, std::nullopt});
    EXPECT_TRUE(original.tables[0].triggers.empty());
    EXPECT_TRUE(original.tables[1].columns.empty());
    EXPECT_NE(copy, original);
}

}  // namespace
