// Implementors and the views of abstract, materialized types.
#include <gtest/gtest.h>

#include <string>

#include "builders.hpp"
#include "core/export/implementors.hpp"
#include "core/export/interface_views.hpp"

namespace {

using namespace zorva::export_;
using namespace zorva::testing::build;

// Reduces the pointers to names, so that the tests compare which types are listed and in what
// order rather than their addresses.
std::vector<std::string> names(const std::vector<const zorva::schema::TypeDescriptor*>& types) {
    std::vector<std::string> out;
    for (const auto* t : types) out.push_back(t->name);
    return out;
}

TEST(Implementors, InterfacesThenBases) {
    TypeDescriptor a = type("m", "A");
    a.interfaces = {"m::Named", "m::Other"};
    TypeDescriptor abstract_sub = type("m", "Sub");
    abstract_sub.abstract_ = true;
    abstract_sub.interfaces = {"m::Named"};  // abstract: it has no table to hold any type's rows
    abstract_sub.bases = {"m::Base"};
    TypeDescriptor c = type("m", "C");
    // `m::Missing` is not a type of the schema. Naming it as a base creates no entry for it, while
    // the other base on the same line still counts.
    c.bases = {"m::Base", "m::Missing"};
    const auto schema = schema_of({a, abstract_sub, type("m", "Base"), c});
    const ImplementorsMap map = interface_implementors(schema);
    EXPECT_EQ(names(map.at("m::Named")), (std::vector<std::string>{"A"}));
    EXPECT_EQ(names(map.at("m::Other")), (std::vector<std::string>{"A"}));
    // `Base` is concrete and has rows of its own, so it stands in its own list, ahead of `C` which
    // extends it.
    EXPECT_EQ(names(map.at("m::Base")), (std::vector<std::string>{"Base", "C"}));
    EXPECT_FALSE(map.contains("m::Missing"));
    // With the second argument false, `bases` are not followed, and `m::Base`, which is reached
    // only that way, has no entry.
    EXPECT_FALSE(interface_implementors(schema, false).contains("m::Base"));
}

// The tables a query over an extended type reads: the type's own first, whoever came before it,
// then each concrete type naming it in `interfaces`, `bases` or `parents`, each once.
TEST(Implementors, EveryTableAQueryOverABaseReads) {
    // Comes before `Base` in the schema, yet the expected list still begins with `Base`: the
    // type's own table leads whatever the declaration order.
    TypeDescriptor peer = type("m", "Peer");
    peer.interfaces = {"m::Base"};
    TypeDescriptor sub = type("m", "Sub");
    // Three mentions of the same base across `bases` and `parents` must still give one entry, or a
    // query over the base would read the rows of `Sub` more than once.
    sub.bases = {"m::Base", "m::Base"};
    sub.parents = {"m::Base"};
    TypeDescriptor kin = type("m", "Kin");
    // `m::Plain` is named in `parents` alone. That does not open an entry, whereas `m::Base` has
    // one through the `bases` of `Sub`, and `Kin` joins it there.
    kin.parents = {"m::Base", "m::Plain"};
    TypeDescriptor abstract_kin = type("m", "AbstractKin");
    abstract_kin.abstract_ = true;
    abstract_kin.parents = {"m::Base"};
    TypeDescriptor viewless = type("m", "Viewless");
    viewless.abstract_ = true;
    viewless.materialized = false;
    TypeDescriptor only_base = type("m", "OnlyBase");
    only_base.bases = {"m::Viewless"};
    const auto schema = schema_of({peer, type("m", "Base"), sub, kin, abstract_kin, type("m", "Plain"), viewless, only_base});
    const ImplementorsMap map = interface_implementors(schema);
    EXPECT_EQ(names(map.at("m::Base")), (std::vector<std::string>{"Base", "Peer", "Sub", "Kin"}));
    // A type no `bases` names is read from its own table alone.
    EXPECT_FALSE(map.contains("m::Plain"));
    // `Viewless` is abstract and so has no rows of its own to list, but it still gets an entry for
    // the concrete type extending it.
    EXPECT_EQ(names(map.at("m::Viewless")), (std::vector<std::string>{"OnlyBase"}));
}

TEST(InterfaceViews, TypeAndJunctionViews) {
    TypeDescriptor named = interface_type("default", "Named", {id_prop(), prop("na\"me")});
    // `owner` is a plain link and becomes the view's `owner_id` column. `best` goes through a
    // junction type, so it is missing from that column list and gets a junction view of its own.
    named.links = {link_to("owner", "default::User"), link_to("best", "default::Tag")};
    named.links[1].through = "default::Scored";
    named.multilinks = {multi("tags", "default::Tag")};
    TypeDescriptor scored = type("default", "Scored", {prop("id", "uuid"), prop("score", "int4")});
    scored.junction = true;
    // Each implementor declares the interface's pointers itself.
    TypeDescriptor a = type("default", "A", named.properties);
    a.links = named.links;
    a.multilinks = named.multilinks;
    a.interfaces = {"default::Named"};
    TypeDescriptor b = type("shop", "B", named.properties);
    b.links = named.links;
    b.multilinks = named.multilinks;
    b.interfaces = {"default::Named"};
    TypeDescriptor plain = type("default", "Plain");
    plain.abstract_ = true;
    plain.interfaces = {};
    // `Lonely` has no implementor and `Plain` is abstract without being anyone's base, so neither
    // yields a view. Only `Named` does.
    const auto schema = schema_of({named, scored, a, b, plain, interface_type("default", "Lonely")});

    std::string view;
    emit_one_interface_view(named, interface_implementors(schema).at("default::Named"), view);
    EXPECT_EQ(view,
              "CREATE VIEW \"public\".\"Named\" AS\n"
              "    SELECT \"id\", \"na\"\"me\", \"owner_id\" FROM \"public\".\"A\"\n    UNION ALL\n"
              "    SELECT \"id\", \"na\"\"me\", \"owner_id\" FROM \"shop\".\"B\";\n\n");
    const auto views = interface_view_ddl_with_names(schema);
    ASSERT_EQ(views.size(), 1u);
    // The single emitter ends its text with `;` and two newlines. The named form carries the bare
    // statement, so the last two characters are cut before comparing.
    EXPECT_EQ(views[0], (ViewDdl{"default", "Named", view.substr(0, view.size() - 2)}));

    const auto junctions = interface_junction_view_ddl_with_names(schema);
    // The view of the multi link comes first and that of the single link through a junction type
    // second. The latter also selects `score` from `Scored`, but not its `id`, which junction
    // tables do not have.
    ASSERT_EQ(junctions.size(), 2u);
    EXPECT_EQ(junctions[0], (ViewDdl{"default", "Named.tags",
                                     "CREATE VIEW \"public\".\"Named.tags\" AS\n"
                                     "    SELECT source, target FROM \"public\".\"A.tags\"\n    UNION ALL\n"
                                     "    SELECT source, target FROM \"shop\".\"B.tags\";"}));
    EXPECT_EQ(junctions[1].name, "Named.best");
    EXPECT_NE(junctions[1].ddl.find("    SELECT source, target, \"score\" FROM \"public\".\"A.best\""), std::string::npos);
}

}  // namespace
