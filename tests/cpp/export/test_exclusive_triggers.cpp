// Uniqueness across the tables of a polymorphic type.
#include <gtest/gtest.h>

#include <string>

#include "builders.hpp"
#include "core/export/exclusive_triggers.hpp"

namespace {

using namespace zorva::export_;
using namespace zorva::testing::build;

// Checks how uniqueness is enforced when the rows of one type are spread over several tables,
// which a unique index on a single table cannot do. Each exclusive rule becomes one check
// function, shared by a pair of deferred constraint triggers on every table concerned, one for
// inserts and one for updates. The tests build a schema, call the generator once and read the
// infos by position, so their order matters. This builder puts id at property 0 and code at
// property 1, and later lines set flags through those positions.
TypeDescriptor implementor(std::string name, std::vector<std::string> interfaces) {
    TypeDescriptor t = type("default", std::move(name), {id_prop(), prop("code")});
    t.links = {link_to("owner", "default::User")};
    t.interfaces = std::move(interfaces);
    return t;
}

TEST(ExclusiveTriggers, ThreeImplementorsShareOneFunction) {
    TypeDescriptor base = type("default", "Base", {id_prop(), prop("code")});
    base.links = {link_to("owner", "default::User")};
    // The rule mixes a property and a link. The function name and the error detail use the pointer
    // names, code and owner, while the SQL compares the columns code and owner_id.
    base.constraints = {TypeConstraint{TypeConstraint::Exclusive{.pointers = {"code", "owner"}}}};
    TypeDescriptor a = implementor("A", {});
    // The subtypes list no interfaces: having a subtype is enough to make Base polymorphic.
    a.bases = {"default::Base"};
    TypeDescriptor b = implementor("B", {});
    b.bases = {"default::Base"};
    const auto infos = interface_exclusive_trigger_infos(schema_of({base, a, b}));
    ASSERT_EQ(infos.size(), 3u);  // the base itself, then its two subtypes
    EXPECT_EQ(infos[0].function, "_excl_Base_code_owner");
    // The function text depends on the rule and not on the table the trigger sits on, so the infos
    // repeat it unchanged.
    EXPECT_EQ(infos[0].function_ddl, infos[2].function_ddl);
    // The triggers run after the write, when the new row is already in one of the united tables;
    // without the id comparison each row would collide with itself. A null code or owner makes the
    // equality null, so such a row never conflicts.
    EXPECT_EQ(infos[0].function_ddl,
              "CREATE OR REPLACE FUNCTION \"public\".\"_excl_Base_code_owner\"()\nRETURNS trigger LANGUAGE plpgsql AS $$\n"
              "BEGIN\nIF EXISTS (\nSELECT 1 FROM (SELECT \"id\", \"code\", \"owner_id\" FROM \"public\".\"Base\" UNION ALL "
              "SELECT \"id\", \"code\", \"owner_id\" FROM \"public\".\"A\" UNION ALL SELECT \"id\", \"code\", \"owner_id\" "
              "FROM \"public\".\"B\") AS \"_spanned\"\n"
              "WHERE \"code\" = NEW.\"code\" AND \"owner_id\" = NEW.\"owner_id\" AND \"id\" <> NEW.\"id\"\n) THEN\n"
              "RAISE unique_violation\nUSING CONSTRAINT = '_excl_Base_code_owner',\n"
              "DETAIL = format('Key (code, owner_id)=(%s) already exists.', NEW.\"code\"::text || ', ' || "
              "NEW.\"owner_id\"::text);\nEND IF;\nRETURN NEW;\nEND;\n$$;");
    EXPECT_EQ(infos[1].table, "A");
    EXPECT_EQ(infos[1].insert_trigger, "_excl_Base_code_owner_ins");
    // The check waits for the end of the transaction, so two rows may pass through a temporary
    // duplicate, for example while they swap codes.
    EXPECT_EQ(infos[1].insert_ddl,
              "CREATE CONSTRAINT TRIGGER \"_excl_Base_code_owner_ins\"\nAFTER INSERT ON \"public\".\"A\"\n"
              "DEFERRABLE INITIALLY DEFERRED\nFOR EACH ROW EXECUTE FUNCTION \"public\".\"_excl_Base_code_owner\"();");
    // UPDATE OF fires as soon as a column is assigned, even with its old value, and the WHEN
    // clause filters those cases out. IS DISTINCT FROM also notices a change from null to a value,
    // which a plain <> would miss.
    EXPECT_EQ(infos[1].update_ddl,
              "CREATE CONSTRAINT TRIGGER \"_excl_Base_code_owner_upd\"\nAFTER UPDATE OF \"code\", \"owner_id\" ON "
              "\"public\".\"A\"\nDEFERRABLE INITIALLY DEFERRED\nFOR EACH ROW WHEN (OLD.\"code\" IS DISTINCT FROM NEW.\"code\" "
              "OR OLD.\"owner_id\" IS DISTINCT FROM NEW.\"owner_id\")\nEXECUTE FUNCTION \"public\".\"_excl_Base_code_owner\"();");
}

TEST(ExclusiveTriggers, InterfacesReadTheirViewsAndKeepTheirOwnPointers) {
    TypeDescriptor named = interface_type("default", "Named", {id_prop(), prop("code")});
    named.properties[0].is_exclusive = true;  // a key: nothing
    named.properties[1].is_exclusive = true;
    named.multilinks = {multi("tags", "default::Tag")};
    named.multilinks[0].is_exclusive = true;
    // A is polymorphic too, as the base of ASub: its exclusive code is left to Named, its serial is its own.
    TypeDescriptor a = implementor("A", {"default::Named"});
    a.properties[1].is_exclusive = true;
    // Appended after id and code, serial lands at position 2, which the next line relies on.
    a.properties.push_back(prop("serial"));
    a.properties[2].is_exclusive = true;
    TypeDescriptor a_sub = implementor("ASub", {});
    a_sub.bases = {"default::A"};
    TypeDescriptor empty = interface_type("default", "Empty", {prop("x")});
    empty.properties[0].is_exclusive = true;  // no implementors: nothing
    const auto infos = interface_exclusive_trigger_infos(schema_of({named, empty, a, a_sub}));
    // Named contributes code and tags at positions 0 and 1. A contributes serial at 2 and 3, first
    // for its own table and then for ASub. A second rule for code from A would raise the count.
    ASSERT_EQ(infos.size(), 4u);
    EXPECT_EQ(infos[2].function, "_excl_A_serial");
    EXPECT_EQ(infos[3].table, "ASub");
    EXPECT_EQ(infos[0].function, "_excl_Named_code");
    // An interface already has a view over its implementors, so the function selects from that and
    // needs no UNION ALL.
    EXPECT_NE(infos[0].function_ddl.find("SELECT 1 FROM \"public\".\"Named\"\nWHERE \"code\" = NEW.\"code\""),
              std::string::npos);
    EXPECT_EQ(infos[1].function, "_excl_Named_tags");
    EXPECT_EQ(infos[1].table, "A.tags");
    // A junction row has no id here, so source takes its place in telling rows apart. If one
    // source already links to a tag, a second source linking to the same tag raises the violation.
    // The trigger sits on A.tags, but the lookup goes through Named.tags and so sees the links of
    // all implementors.
    EXPECT_EQ(infos[1].function_ddl,
              "CREATE OR REPLACE FUNCTION \"public\".\"_excl_Named_tags\"()\nRETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN\n"
              "IF EXISTS (\nSELECT 1 FROM \"public\".\"Named.tags\"\n"
              "WHERE \"target\" = NEW.\"target\" AND \"source\" <> NEW.\"source\"\n) THEN\nRAISE unique_violation\n"
              "USING CONSTRAINT = '_excl_Named_tags',\n"
              "DETAIL = format('Key (target)=(%s) already exists.', NEW.\"target\"::text);\nEND IF;\nRETURN NEW;\nEND;\n$$;");
    EXPECT_EQ(infos[1].update_ddl,
              "CREATE CONSTRAINT TRIGGER \"_excl_Named_tags_upd\"\nAFTER UPDATE OF \"target\" ON \"public\".\"A.tags\"\n"
              "DEFERRABLE INITIALLY DEFERRED\nFOR EACH ROW WHEN (OLD.\"target\" IS DISTINCT FROM NEW.\"target\")\n"
              "EXECUTE FUNCTION \"public\".\"_excl_Named_tags\"();");
}

TEST(ExclusiveTriggers, NamesInLiteralsAreEscaped) {
    TypeDescriptor base = type("default", "O'Brien", {id_prop(), prop("100%")});
    base.properties[1].is_exclusive = true;
    TypeDescriptor sub = type("default", "Sub", {id_prop(), prop("100%")});
    sub.bases = {"default::O'Brien"};
    const auto infos = interface_exclusive_trigger_infos(schema_of({base, sub}));
    ASSERT_EQ(infos.size(), 2u);
    // The constraint name is a plain literal, so its quote is doubled and its percent sign is not.
    // The key in the detail is part of a format pattern, where a single percent sign would be read
    // as a placeholder. The quoted column after NEW needs neither change.
    EXPECT_NE(infos[0].function_ddl.find("USING CONSTRAINT = '_excl_O''Brien_100%',\n"
                                         "DETAIL = format('Key (100%%)=(%s) already exists.', NEW.\"100%\"::text);"),
              std::string::npos)
        << infos[0].function_ddl;
}

}  // namespace
