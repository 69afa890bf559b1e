// Generated names, link targets and the ON DELETE clauses of foreign keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders.hpp"
#include "core/export/implementors.hpp"
#include "core/export/link_targets.hpp"
#include "core/export/names.hpp"
#include "core/export/on_delete.hpp"

namespace {

using namespace zorva::export_;
using namespace zorva::testing::build;

// The visible part of a trigger name is table, link and eight hash digits. The kind and the body
// go into the digits alone, so a changed body gives a new name while equal inputs give the same
// name each time.
TEST(ExportNames, TriggerNamesHashEveryInputButShowOnlyTableAndLink) {
    const TriggerName base = trigger_names("default", "Post", "author", "del_target", "    body;");
    EXPECT_EQ(base.name.rfind("Post_author_", 0), 0u);
    EXPECT_EQ(base.name.size(), std::string("Post_author_").size() + 8);
    EXPECT_EQ(base.qualified, "\"public\".\"" + base.name + "\"");
    // Fields are delimited: moving a byte from one field to the next changes the digits.
    const auto digits = [](const TriggerName& n) { return n.name.substr(n.name.size() - 8); };
    // Without delimiters both calls would hash the same run of bytes, "mabkb". Only the last eight
    // characters are compared, because the readable prefixes, "ab__" and "a_b_", differ anyway and
    // would hide a collision.
    EXPECT_NE(digits(trigger_names("m", "ab", "", "k", "b")), digits(trigger_names("m", "a", "b", "k", "b")));
    EXPECT_NE(trigger_names("default", "Post", "author", "del_target", "    other;").name, base.name);
    EXPECT_NE(trigger_names("default", "Post", "author", "del_orphan", "    body;").name, base.name);
    EXPECT_EQ(trigger_names("default", "Post", "author", "del_target", "    body;").name, base.name);
}

// Table, timing, handler and SQL text stay the same between the two calls, so the names can differ
// only through the mask going from 1 to 3. These names carry twelve digits, not the eight of the
// link triggers.
TEST(ExportNames, UserTriggerNameHashesTheEventMaskInDecimal) {
    TriggerDescriptor t{.on = 1, .timing = "After", .handler = "insert Log { }"};
    const std::string one = trigger_ddl_name("Post", t, "SQL");
    t.on = 3;
    const std::string three = trigger_ddl_name("Post", t, "SQL");
    EXPECT_EQ(one.size(), std::string("Post_").size() + 12);
    EXPECT_NE(one, three);
    EXPECT_EQ(one.substr(0, 5), "Post_");
}

// Only a single link stored in the table itself gets the "_id" suffix. A link that goes through
// another type, a multi link and a property keep their own names.
TEST(ExportNames, ConstraintColumnOfLinksAndOtherPointers) {
    TypeDescriptor t = type("default", "Post", {prop("title")});
    t.links = {link_to("author", "default::User"), link_to("tagged", "default::Tag")};
    t.links[1].through = "default::Tagging";
    t.multilinks = {multi("tags", "default::Tag")};
    EXPECT_EQ(constraint_column(t, "author"), "author_id");
    EXPECT_EQ(constraint_column(t, "tagged"), "tagged");
    EXPECT_EQ(constraint_column(t, "tags"), "tags");
    EXPECT_EQ(constraint_column(t, "title"), "title");
}

// Bit 1 is INSERT, 2 is UPDATE and 4 is DELETE, so 5 = 1 + 4 reads "INSERT OR DELETE". Bit 8
// stands for no event: a mask of 8 gives empty text, just like 0.
TEST(ExportNames, EventWordsInBitOrder) {
    EXPECT_EQ(event_words(0), "");
    EXPECT_EQ(event_words(5), "INSERT OR DELETE");
    EXPECT_EQ(event_words(7), "INSERT OR UPDATE OR DELETE");
    EXPECT_EQ(event_words(8), "");
    EXPECT_FALSE(has_event(8));
    EXPECT_TRUE(has_event(2));
}

TEST(ExportNames, NamesInsideFormatTemplates) {
    // Only the template's own placeholder sign: the whole template is quoted as one literal after.
    EXPECT_EQ(in_format_template("O'Brien 100%"), "O'Brien 100%%");
    // Each percent sign is doubled by itself, so an existing pair becomes four and is not taken
    // for one already escaped. Backslashes and quotes pass through untouched.
    EXPECT_EQ(in_format_template(R"(a\b%%)"), R"(a\b%%%%)");
}

TEST(LinkTargets, PolymorphicTypesAreAbstractTypesAndBases) {
    TypeDescriptor plain_abstract = type("m", "Plain");
    plain_abstract.abstract_ = true;
    TypeDescriptor child = type("m", "Child");
    // Base is not abstract. It enters the set only because Child names it here, while Child, which
    // nothing extends, stays out.
    child.bases = {"m::Base"};
    const auto schema = schema_of({interface_type("m", "Named"), plain_abstract, type("m", "Base"), child});
    // An abstract type without a view has no table either: a key to it would name none.
    EXPECT_EQ(polymorphic_types(schema), (PolymorphicSet{"m::Base", "m::Named", "m::Plain"}));
}

TEST(LinkTargets, TargetTablesOfPlainPolymorphicAndUnknownTargets) {
    TypeDescriptor a = type("m", "A");
    a.interfaces = {"m::Named"};
    TypeDescriptor b = type("default", "B");
    b.interfaces = {"m::Named"};
    const auto schema = schema_of({interface_type("m", "Named"), interface_type("m", "Empty"), a, b});
    const TableMap tables = table_map(schema);
    const PolymorphicSet poly = polymorphic_types(schema);
    const ImplementorsMap impls = interface_implementors(schema);
    // A polymorphic target has no single table to reference, so it expands to the tables of its
    // implementors. The module "default" maps to the schema "public".
    EXPECT_EQ(target_table_qnames("m::Named", tables, poly, impls),
              (std::vector<std::string>{"\"m\".\"A\"", "\"public\".\"B\""}));
    EXPECT_EQ(target_table_qnames("default::B", tables, poly, impls), (std::vector<std::string>{"\"public\".\"B\""}));
    // An interface that nobody implements gives no value, not an empty list, and so does a name
    // the schema does not know.
    EXPECT_EQ(target_table_qnames("m::Empty", tables, poly, impls), std::nullopt);
    EXPECT_EQ(target_table_qnames("m::Missing", tables, poly, impls), std::nullopt);
}

TEST(OnDelete, SuffixOfTableAndJunctionKeys) {
    using A = DeleteAction;
    // The expected suffix is given twice for the same policies: for a key column in the type's own
    // table and for a key in a junction table.
    struct Case {
        std::vector<OnDeletePolicy> policies;
        const char* table;
        const char* junction;
    };
    // The two suffixes differ only for a target-side Allow: a key column can be set to null, while
    // a junction row has to go. A target-side entry wins over source-side ones wherever it stands
    // in the list. Without one, a deleting source-side entry defers the check even behind a
    // source-side Allow, and an empty list means RESTRICT.
    const Case cases[] = {
        {{}, " ON DELETE RESTRICT", " ON DELETE RESTRICT"},
        {{target_side(A::Allow)}, " ON DELETE SET NULL", " ON DELETE CASCADE"},
        {{target_side(A::Restrict)}, " ON DELETE RESTRICT", " ON DELETE RESTRICT"},
        {{target_side(A::DeferredRestrict)}, " DEFERRABLE INITIALLY DEFERRED", " DEFERRABLE INITIALLY DEFERRED"},
        {{target_side(A::DeleteSource)}, " ON DELETE CASCADE", " ON DELETE CASCADE"},
        {{target_side(A::DeleteTarget)}, " ON DELETE RESTRICT", " ON DELETE RESTRICT"},
        {{target_side(A::DeleteTargetIfOrphan)}, " ON DELETE RESTRICT", " ON DELETE RESTRICT"},
        // A source deletion may remove the target later in the same transaction.
        {{source_side(A::DeleteTarget)}, " DEFERRABLE INITIALLY DEFERRED", " DEFERRABLE INITIALLY DEFERRED"},
        {{source_side(A::DeleteTargetIfOrphan)}, " DEFERRABLE INITIALLY DEFERRED", " DEFERRABLE INITIALLY DEFERRED"},
        {{source_side(A::Allow), source_side(A::DeleteTarget)}, " DEFERRABLE INITIALLY DEFERRED",
         " DEFERRABLE INITIALLY DEFERRED"},
        {{source_side(A::DeleteTarget), target_side(A::Allow)}, " ON DELETE SET NULL", " ON DELETE CASCADE"},
        // Only the first target-side entry counts.
        {{target_side(A::DeleteSource), target_side(A::Allow)}, " ON DELETE CASCADE", " ON DELETE CASCADE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fk_on_delete_suffix(c.policies), c.table) << c.table;
        EXPECT_EQ(junction_fk_on_delete_suffix(c.policies), c.junction) << c.junction;
    }
}

}  // namespace
