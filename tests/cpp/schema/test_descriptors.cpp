/*
 * Checks what the schema descriptors work out from their fields and what they refuse when a schema
 * is assembled. Small tables of cases cover derived names, channel lookup and delete policies. The
 * nesting tests build tuple members to a chosen depth, pass them through SchemaDescriptor::make
 * and then through to_json and from_json, so that the depth accepted on assembly agrees with the
 * depth the reader can load. The last tests cover the lazily computed set of function names,
 * including first use from several threads, and the spelling of enum variants.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "core/schema/descriptors.hpp"
#include "core/schema/schema_json.hpp"

namespace {

using namespace zorva::schema;

// The result is the count followed by the plural unit of the partition interval. Zero is a real
// value and gives "0 days", while a missing retention gives no interval at all, so callers can
// tell the two apart.
TEST(PartitionDescriptor, RetentionInterval) {
    struct Case {
        PartitionInterval interval;
        std::optional<std::uint32_t> retention;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {PartitionInterval::Daily, 3, "3 days"},
        {PartitionInterval::Weekly, 3, "3 weeks"},
        {PartitionInterval::Monthly, 3, "3 months"},
        {PartitionInterval::Yearly, 3, "3 years"},
        {PartitionInterval::Daily, 0, "0 days"},
        {PartitionInterval::Yearly, 4294967295u, "4294967295 years"},
        {PartitionInterval::Monthly, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The premake count stays at 1 in every case, so only the interval and the retention can
        // account for a difference.
        const PartitionDescriptor p{"at", c.interval, 1, c.retention};
        EXPECT_EQ(p.retention_interval(), c.expected);
    }
}

// Without an index name the column is the bare form, such as "__vector__"; with one, the name is
// put between prefix and closing underscores. Case is kept, so "Emb" gives "__vector_Emb__",
// unlike the deferred index name in the next test.
TEST(IndexNames, HiddenColumnsKeepTheNameAsGiven) {
    EXPECT_EQ(VectorIndexDescriptor{}.column_name(), "__vector__");
    EXPECT_EQ(VectorIndexDescriptor{.index_name = "Emb"}.column_name(), "__vector_Emb__");
    EXPECT_EQ(VectorIndexDescriptor{.index_name = ""}.column_name(), "__vector___");
    EXPECT_EQ(SearchIndexDescriptor{}.column_name(), "__search__");
    EXPECT_EQ(SearchIndexDescriptor{.index_name = "Body"}.column_name(), "__search_Body__");
}

// The name is built from module, type and, if present, index name, joined by double underscores
// and lower-cased as a whole: "default", "Article" and "Body" give "default__article__body". The
// lower-casing must follow Unicode rules, as an ASCII-only version would fail the last three
// cases.
TEST(IndexNames, DeferredIndexNameIsLowerCased) {
    struct Case {
        std::optional<std::string> index_name;
        const char* module;
        const char* type;
        const char* expected;
    };
    // Some literals are split after a hex escape, as in "\xc3\x9c" "BER". An escape takes in every
    // hex digit that follows, so in one literal the B and E would become part of the byte value.
    const Case cases[] = {
        {std::nullopt, "default", "Article", "default__article"},
        {"Body", "default", "Article", "default__article__body"},
        {"X", "Shop", "\xc3\x9c" "BER", "shop__\xc3\xbc" "ber__x"},  // Ü
        // A capital sigma ending a word becomes the final sigma, elsewhere the plain one.
        {std::nullopt, "m", "\xce\xa3\xce\x9f\xce\xa6\xce\x9f\xce\xa3", "m__\xcf\x83\xce\xbf\xcf\x86\xce\xbf\xcf\x82"},
        // Capital I with dot above lower-cases to two characters.
        {std::nullopt, "m", "\xc4\xb0", "m__i\xcc\x87"},
    };
    for (const auto& c : cases) {
        const SearchIndexDescriptor index{.index_name = c.index_name, .backend = SearchBackend::OpenSearch};
        EXPECT_EQ(index.deferred_index_name(c.module, c.type), c.expected) << c.type;
    }
}

// A channel matches by its bare name or by module::name, and the first match in list order is
// returned, or null if there is none. The third channel has the bare name "a::Events", which
// equals the qualified name of the first, so the first one is found. Matching is case-sensitive
// and needs the full double colon.
TEST(SchemaDescriptor, FindChannel) {
    SchemaDescriptor empty;
    EXPECT_EQ(empty.find_channel("Events"), nullptr);

    SchemaLists lists;
    lists.channels = {
        {"Events", "a", "wa", {ChannelPayload::Scalar{"text"}}, std::nullopt},
        {"Events", "b", "wb", {ChannelPayload::Scalar{"text"}}, std::nullopt},
        {"a::Events", "c", "wc", {ChannelPayload::Scalar{"text"}}, std::nullopt},
    };
    const auto schema = SchemaDescriptor::make(std::move(lists)).value();
    // Turning a null result into "none" lets a miss be compared and printed like a hit. No channel
    // above uses that wire name.
    const auto wire = [&](std::string_view name) {
        const auto* c = schema.find_channel(name);
        return c ? c->wire_name : std::string("none");
    };
    EXPECT_EQ(wire("Events"), "wa");
    EXPECT_EQ(wire("a::Events"), "wa");  // qualified match of an earlier channel wins
    EXPECT_EQ(wire("b::Events"), "wb");
    EXPECT_EQ(wire("events"), "none");
    EXPECT_EQ(wire("b:Events"), "none");
    EXPECT_EQ(wire("c::a::Events"), "wc");
}

// The first entry for each side decides that side's action, and a side without an entry falls back
// to Restrict for the target and Allow for the source. In the third case Allow comes before
// DeleteSource on the same side, so Allow holds. The flag is true in the cases where a source
// entry deletes the target, even if that entry is not the first.
TEST(OnDeletePolicy, EffectivePolicy) {
    using enum DeleteAction;
    constexpr auto T = DeleteSide::Target;
    constexpr auto S = DeleteSide::Source;
    struct Case {
        std::vector<OnDeletePolicy> on_delete;
        EffectiveDeletePolicy expected;
    };
    const Case cases[] = {
        {{}, {Restrict, Allow, false}},
        {{{T, Restrict}, {S, DeleteTarget}}, {Restrict, DeleteTarget, true}},
        {{{T, Allow}, {T, DeleteSource}}, {Allow, Allow, false}},
        {{{S, Restrict}}, {Restrict, Restrict, false}},
        // A later source entry still defers, although the first source entry counts.
        {{{S, Allow}, {S, DeleteTargetIfOrphan}}, {Restrict, Allow, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(effective_delete_policy(c.on_delete), c.expected);
}

// ---------------------------------------------------------------------------------------------
// Tuple nesting: a schema must stay loadable from the JSON it saves.

TupleMemberDescriptor leaf() { return {"x", {TupleMemberKind::Scalar{"int8"}}}; }

// A member list `levels` levels deep.
std::vector<TupleMemberDescriptor> nested_members(std::size_t levels) {
    // Starts from one scalar and wraps the list levels - 1 times, so 3 gives a tuple in a tuple
    // around the scalar. Asking for 0 still gives one level.
    std::vector<TupleMemberDescriptor> members{leaf()};
    for (std::size_t i = 1; i < levels; ++i) {
        std::vector<TupleMemberDescriptor> outer;
        // push_back moves the wrapped member in. A braced vector initialiser would copy it and
        // recurse through the whole nest, which the 200,000-level test below could not survive.
        outer.push_back({std::nullopt, {TupleMemberKind::Tuple{std::move(members)}}});
        members = std::move(outer);
    }
    return members;
}

// The names "p", "m" and "T" reappear in the expected error texts, "property 'p' of 'm::T'", so
// they must change together.
SchemaLists with_property_members(std::vector<TupleMemberDescriptor> members) {
    SchemaLists lists;
    lists.types.push_back(TypeDescriptor{
        .name = "T",
        .module = "m",
        .table = "T",
        .properties = {{.name = "p", .pg_type = "record", .tuple_members = std::move(members)}},
    });
    return lists;
}

// The measure is the deepest branch, and an empty list still counts as one level. In the wide case
// one branch has 3 levels and the other puts 5 below its own list, so the result is 6.
TEST(TupleNesting, MeasuresLevels) {
    EXPECT_EQ(tuple_nesting({}), 1u);
    EXPECT_EQ(tuple_nesting({leaf()}), 1u);
    EXPECT_EQ(tuple_nesting(nested_members(7)), 7u);
    std::vector<TupleMemberDescriptor> wide = nested_members(3);
    wide.push_back({std::nullopt, {TupleMemberKind::Tuple{nested_members(5)}}});
    EXPECT_EQ(tuple_nesting(wide), 6u);
}

// Equality after the round trip shows that the deepest accepted nest loses nothing, not merely
// that it can be parsed.
TEST(TupleNesting, DeepestSavableSchemaRoundTrips) {
    auto schema = SchemaDescriptor::make(with_property_members(nested_members(kMaxTupleNesting)));
    ASSERT_TRUE(schema) << schema.error();
    auto read = from_json(to_json(*schema));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, *schema);
}

TEST(TupleNesting, OneLevelMoreIsRefusedWhereTheSchemaIsAssembled) {
    // Without the check, the saved text could not be read back.
    SchemaDescriptor unchecked;
    // Assigning through the base class fills the lists without going through make, which is the
    // only way here to get an over-deep schema as far as the writer.
    static_cast<SchemaLists&>(unchecked) = with_property_members(nested_members(kMaxTupleNesting + 1));
    auto read = from_json(to_json(unchecked));
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().starts_with("recursion limit exceeded")) << read.error();

    auto schema = SchemaDescriptor::make(with_property_members(nested_members(kMaxTupleNesting + 1)));
    ASSERT_FALSE(schema);
    EXPECT_EQ(schema.error(),
              "property 'p' of 'm::T': tuple members nested 31 levels deep exceed the limit of 30 levels that a "
              "schema can be saved and loaded with");

    // Named tuples have their own limit, one level higher than a property's, so it takes 32 levels
    // to be refused here where 31 were enough above.
    SchemaLists named;
    named.named_tuples.push_back({"N", "m", nested_members(kMaxNamedTupleNesting + 1)});
    schema = SchemaDescriptor::make(std::move(named));
    ASSERT_FALSE(schema);
    EXPECT_TRUE(schema.error().starts_with("named tuple 'm::N': tuple members nested 32 levels")) << schema.error();

    EXPECT_TRUE(check_tuple_nesting(nested_members(kMaxTupleNesting)));
    EXPECT_FALSE(check_tuple_nesting(nested_members(kMaxTupleNesting + 1)));
}

// The member itself adds a level: an inner list of 30 makes 31 and is accepted, an inner list of
// 31 makes 32 and is refused. The limit applied is the named tuple's, the larger of the two.
TEST(TupleNesting, MemberConstruction) {
    // A member's nested tuple sits one level below the list that holds the member.
    EXPECT_TRUE(make_tuple_member("a", {TupleMemberKind::Tuple{nested_members(kMaxNamedTupleNesting - 1)}}));
    auto refused = make_tuple_member("a", {TupleMemberKind::Tuple{nested_members(kMaxNamedTupleNesting)}});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("tuple members nested 32 levels deep")) << refused.error();
    auto plain = make_tuple_member(std::nullopt, {TupleMemberKind::Scalar{"int8"}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, (TupleMemberDescriptor{std::nullopt, {TupleMemberKind::Scalar{"int8"}}}));
}

TEST(TupleNesting, EachPlaceTakesWhatTheReaderCanLoadBack) {
    // A member list holding `tuples` nested tuples, the innermost one holding a scalar or nothing.
    const auto nested_tuples = [](std::size_t tuples, bool scalar_inside) {
        // With no scalar inside, the innermost tuple gets an empty list. That text is shallower
        // than one around a scalar, which is why the cases tell the two apart.
        std::vector<TupleMemberDescriptor> members;
        if (scalar_inside) members.push_back(leaf());
        for (std::size_t i = 0; i < tuples; ++i) {
            std::vector<TupleMemberDescriptor> outer;
            outer.push_back({std::nullopt, {TupleMemberKind::Tuple{std::move(members)}}});
            members = std::move(outer);
        }
        return members;
    };
    constexpr const char* kLimit = " levels that a schema can be saved and loaded with";
    struct Case {
        TuplePlace place;
        std::size_t tuples;
        bool scalar_inside;
        std::string error;  // empty: the schema is built and loads back
    };
    // Each case notes the JSON level its saved text would reach; the reader takes up to 127. A
    // property's members sit two levels deeper than a named tuple's.
    const Case cases[] = {
        {TuplePlace::NamedTuple, 30, true, ""},  // 127
        {TuplePlace::NamedTuple, 31, false,      // 128
         std::string("named tuple 'm::N': tuple members nested 32 levels deep exceed the limit of 31") + kLimit},
        {TuplePlace::Property, 29, true, ""},   // 125
        {TuplePlace::Property, 30, false, ""},  // 126
        {TuplePlace::Property, 30, true,        // 129
         std::string("property 'p' of 'm::T': tuple members nested 31 levels deep exceed the limit of 30") + kLimit},
        {TuplePlace::Property, 31, false,  // 130
         std::string("property 'p' of 'm::T': tuple members nested 31 levels deep exceed the limit of 30") + kLimit},
    };
    for (const auto& c : cases) {
        SchemaLists lists;
        if (c.place == TuplePlace::NamedTuple) {
            lists.named_tuples.push_back({"N", "m", nested_tuples(c.tuples, c.scalar_inside)});
        } else {
            lists = with_property_members(nested_tuples(c.tuples, c.scalar_inside));
        }
        const std::string name = std::to_string(c.tuples) + (c.scalar_inside ? " around a scalar" : " around nothing");
        auto schema = SchemaDescriptor::make(std::move(lists));
        // A refused schema holds no value, so the loop must move on before the code below
        // dereferences it.
        if (!c.error.empty()) {
            ASSERT_FALSE(schema) << name;
            EXPECT_EQ(schema.error(), c.error) << name;
            continue;
        }
        ASSERT_TRUE(schema) << name << ": " << schema.error();
        auto read = from_json(to_json(*schema));
        ASSERT_TRUE(read) << name << ": " << read.error();
        EXPECT_EQ(*read, *schema) << name;
    }
}

TEST(TupleNesting, MeasuringDoesNotRecurse) {
    // Built past any limit on purpose; measuring must still work. The record is torn down
    // level by level so that its destructor does not recurse that deep either.
    constexpr std::size_t kDepth = 200'000;
    std::vector<TupleMemberDescriptor> members = nested_members(kDepth);
    EXPECT_EQ(tuple_nesting(members), kDepth);
    EXPECT_FALSE(check_tuple_nesting(members));
    // Each pass lifts the inner list out before the outer one is destroyed, so a destructor finds
    // only an emptied tuple. Every list here has a single member, so front() reaches the whole
    // nest; at the scalar, get_if gives null and the loop ends.
    while (!members.empty()) {
        auto* t = std::get_if<TupleMemberKind::Tuple>(&members.front().kind.value);
        std::vector<TupleMemberDescriptor> inner = t ? std::move(t->members) : std::vector<TupleMemberDescriptor>{};
        members = std::move(inner);
    }
}

// ---------------------------------------------------------------------------------------------
// The derived set of functions needing globals.

TEST(SchemaDescriptor, DerivedSetIsComputedOnceUnderConcurrentFirstUse) {
    const SchemaDescriptor schema;
    constexpr int kThreads = 8;
    std::atomic<int> computations{0};
    // The latch releases the eight threads together, and the 50 ms sleep in the callback keeps the
    // first computation running while the others arrive. Without both, the threads might simply
    // run one after another and prove nothing.
    std::latch start(kThreads);
    std::vector<const FunctionNameSet*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes only its own slot, and the slots are read after the joins, so the
            // vector needs no lock. Keeping addresses shows that the callers share one stored set,
            // not equal copies.
            seen[i] = &schema.derived.get_or_compute([&] {
                ++computations;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return FunctionNameSet{"default::f"};
            });
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(computations.load(), 1);
    for (const auto* s : seen) {
        EXPECT_EQ(s, seen[0]);
        EXPECT_EQ(*s, FunctionNameSet{"default::f"});
    }
}

TEST(SchemaDescriptor, DerivedSetTakesNoPartInEqualityAndMovesAlong) {
    SchemaDescriptor a;
    const SchemaDescriptor b;
    EXPECT_FALSE(a.derived.computed());
    a.derived.get_or_compute([] { return FunctionNameSet{"m::f"}; });
    // At this point a has a computed set and b has none, so equality must look only at the
    // schema's own content.
    EXPECT_EQ(a, b);

    SchemaDescriptor moved = std::move(a);
    ASSERT_TRUE(moved.derived.computed());
    EXPECT_EQ(*moved.derived.get_if(), FunctionNameSet{"m::f"});
    // The callback throws, so the test fails if the moved schema computes again instead of
    // returning the set it took over.
    EXPECT_EQ(moved.derived.get_or_compute([]() -> FunctionNameSet { throw std::logic_error("computed twice"); }),
              FunctionNameSet{"m::f"});
}

TEST(SchemaDescriptor, MakeKeepsListsInOrderAndChecksNothingElse) {
    SchemaLists lists;
    lists.types = {TypeDescriptor{.name = "T", .module = "m"}, TypeDescriptor{.name = "T", .module = "m", .table = "x"}};
    lists.globals = {GlobalDescriptor{.name = "g", .module = "nowhere", .scalar_type = "Unknown"}};
    // The lists are passed as a copy so that the original is still there to compare with. They
    // hold two types with the same name and a global with an unknown scalar type, and make accepts
    // both.
    auto schema = SchemaDescriptor::make(lists);
    ASSERT_TRUE(schema);
    EXPECT_EQ(static_cast<const SchemaLists&>(*schema), lists);
    EXPECT_EQ(schema->types.at(1).table, "x");
}

// These names go into the saved JSON, so renaming one changes the format and not just a label.
TEST(VariantNames, AreTheJsonSpellings) {
    EXPECT_EQ(variant_name(SearchBackend::OpenSearch), "OpenSearch");
    EXPECT_EQ(variant_name(DeleteAction::DeleteTargetIfOrphan), "DeleteTargetIfOrphan");
    EXPECT_EQ(variant_name(PartitionInterval::Yearly), "Yearly");
    EXPECT_EQ(variant_name(DeleteSide::Source), "Source");
    EXPECT_EQ(variant_name(SearchWeight::D), "D");
}

}  // namespace
