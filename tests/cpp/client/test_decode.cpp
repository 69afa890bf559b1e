// Row decoding along the result shape: what each node kind makes of the row,
// of missing and mismatched fields, and the two broken-shape errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/decode.hpp"
#include "client_support.hpp"

namespace zorva::client::testing {
namespace {

// `at` is the position handed to decode_inner. Without one a node uses its own position; with one
// a scalar reads that slot instead, so over the row (1, 2) a scalar of position 1 gives 2, but 1
// when `at` is 0. For an object or a tuple, 0 means that the row itself is the record.
struct Case {
    const char* what;
    N shape;
    DecodedValue row;
    std::optional<std::size_t> at;
    std::string expected;
};

// An object root as rows carry it: type text in slot 0, pointer i in slot i + 1.
N order_shape(std::vector<N> pointers) { return object("", std::string("default::Order"), 0, std::move(pointers)); }

TEST(DecodeInner, NodeKindsAndMissingFields) {
    // Positions count inside the nested record: `name` is slot 1 of the record that sits in slot 2
    // of the order, not slot 1 of the row.
    const N customer =
        object("customer", std::string("default::Customer"), 2, {scalar("__type__", 0), scalar("name", 1)});
    // The element's position 0 does not pick a slot. Each array element is itself the record, with
    // the type text in slot 0 and `sku` in slot 1.
    const N items = array("items", 3, object("", std::string("default::Item"), 0, {scalar("sku", 1)}));
    // Every array element is a record, even of one scalar.
    const N tags = array("tags", 4, scalar("", 0));
    // The `__type__` pointer at slot 0 leaves no field behind; its text shows up as the type name
    // in front of the brace.
    const N shop_order = order_shape({scalar("__type__", 0), scalar("id", 1), customer, items, tags});

    // What absence looks like depends on the node. A null slot gives null for a single object, an
    // empty array for an array of objects and null for an array of scalars, and a slot past the
    // end of the record reads like a null one. A value that is present but is no array gives an
    // empty array in both cases, which is why `tags` is null in the second case and [] in the
    // fourth.
    const Case cases[] = {
        {"a full order", shop_order,
         comp({str("default::Order"), i64(7), comp({str("default::Customer"), str("Ann")}),
               arr({comp({str("default::Item"), str("a")}), comp({str("default::Item"), str("b")})}),
               arr({comp({str("x")})})}),
         0, "default::Order{id: 7, customer: default::Customer{name: 'Ann'}, items: [default::Item{sku: 'a'}, "
            "default::Item{sku: 'b'}], tags: ['x']}"},
        {"absent single link, multi-link and scalar array", shop_order,
         comp({str("default::Order"), i64(7), null(), null(), null()}), 0,
         "default::Order{id: 7, customer: null, items: [], tags: null}"},
        {"a record shorter than the positions", shop_order, comp({str("default::Order")}), 0,
         "default::Order{id: null, customer: null, items: [], tags: null}"},
        {"non-array values under array nodes", shop_order,
         comp({str("default::Order"), i64(7), null(), i64(1), str("x")}), 0,
         "default::Order{id: 7, customer: null, items: [], tags: []}"},
        {"a null record", shop_order, null(), 0, "null"},
        {"a record that is no composite reads null slots", shop_order, str("x"), 0,
         "default::Order{id: null, customer: null, items: [], tags: null}"},
        {"a root read at its own position", order_shape({scalar("id", 1)}), comp({comp({str("shop::Order"), i64(1)})}),
         std::nullopt, "shop::Order{id: 1}"},
        {"scalar at a position", scalar("", 1), comp({i64(1), i64(2)}), std::nullopt, "2"},
        {"scalar at `at`", scalar("", 1), comp({i64(1), i64(2)}), 0, "1"},
        {"raw scalar is the value itself", N::RawScalar{}, comp({i64(1)}), std::nullopt, "(1)"},
        {"json scalar is the value itself", N::JsonScalar{}, obj({{"b", i64(1)}, {"a", null()}}), std::nullopt,
         "{b: 1, a: null}"},
        {"__type__ elsewhere is a field", order_shape({scalar("__type__", 0), scalar("__type__", 3)}),
         comp({str("default::Order"), null(), null(), str("t")}), 0, "default::Order{__type__: 't'}"},
        {"__type__ arrays and enums at 0 are skipped too",
         order_shape({array("__type__", 0, scalar("", 0)), enum_node("__type__", 0, "public::T"), scalar("a", 1)}),
         comp({str("default::Order"), i64(1)}), 0, "default::Order{a: 1}"},
        {"tuple with names pairs up to the shorter list",
         N::Tuple{"", 0, {scalar("", 0), scalar("", 1), scalar("", 2)}, std::vector<std::string>{"a", "b"},
                  std::string("default::Pair")},
         comp({i64(1), i64(2), i64(3)}), 0, "default::Pair{a: 1, b: 2}"},
        {"tuple without names", N::Tuple{"t", 1, {scalar("", 0), scalar("", 1)}, std::nullopt, std::nullopt},
         comp({null(), comp({i64(1), str("x")})}), std::nullopt, "(1, 'x')"},
        {"null tuple", N::Tuple{"t", 1, {scalar("", 0)}, std::nullopt, std::nullopt}, comp({null()}), std::nullopt,
         "null"},
        {"array of objects from a null slot", array("", 0, object("", std::nullopt, 0, {})), null(), std::nullopt,
         "[]"},
        {"enum label", enum_node("", 0, "public::Mood"), comp({str("happy")}), std::nullopt, "default::Mood.happy"},
        {"enum element taken as it is", array("", 0, enum_node("", 0, "shop::Mood")), comp({arr({str("sad")})}),
         std::nullopt, "[shop::Mood.sad]"},
        {"enum null", enum_node("", 0, "public::Mood"), comp({null()}), std::nullopt, "null"},
        {"enum of another kind", enum_node("", 0, "public::Mood"), comp({i64(3)}), std::nullopt, "3"},
        {"vector hit", N::VectorSearch{0, 1, Box<N>(object("", std::string("default::Doc"), 0, {scalar("t", 1)}))},
         comp({comp({str("default::Doc"), str("x")}), value::F64{0.25}}), std::nullopt,
         "vector(default::Doc{t: 'x'}, 0.25)"},
        {"integer score", N::FtsSearch{0, 1, Box<N>(scalar("", 0))}, comp({comp({str("a")}), i64(3)}),
         std::nullopt, "fts('a', 3.0)"},
        {"text score", N::FtsSearch{0, 1, Box<N>(scalar("", 0))}, comp({comp({str("a")}), str("3")}),
         std::nullopt, "fts('a', 0.0)"},
        {"hit that is no record", N::FtsSearch{0, 1, Box<N>(object("", std::nullopt, 0, {}))}, i64(1),
         std::nullopt, "fts(null, 0.0)"},
        {"group", N::Group{{scalar("k", 0), enum_node("m", 3, "public::Mood")}, 1, 2, Box<N>(scalar("", 0))},
         comp({i64(1), arr({str("a"), null(), str("b")}), arr({comp({i64(5)}), comp({i64(6)})}), str("ok")}),
         std::nullopt, "group{key: {k: 1, m: default::Mood.ok}, grouping: [a, b], elements: [5, 6]}"},
        {"group without arrays", N::Group{{}, 1, 2, Box<N>(scalar("", 0))}, comp({null(), str("a"), null()}),
         std::nullopt, "group{key: {}, grouping: [], elements: []}"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing case, and
    // `what` tells which one it was.
    for (const Case& c : cases) {
        EXPECT_EQ(describe(decode_inner(c.shape, c.row, c.at)), c.expected) << c.what;
    }
}

TEST(DecodeInner, TypeNameFromSlotZero) {
    // The type name in the shape is a fallback: a non-empty text in slot 0 of the row replaces it.
    const N typed = order_shape({scalar("a", 1)});
    // When the shape has no type name, text in slot 0 does not give the object one.
    const N untyped = object("", std::nullopt, 0, {scalar("a", 1)});
    // The empty text and the number 0 in slot 0 both fall back to `default::Order`. The shapes are
    // held by pointer, so they must outlive the table.
    const std::tuple<const N*, DecodedValue, std::string> cases[] = {
        {&typed, comp({str("shop::Order"), i64(1)}), "shop::Order{a: 1}"},
        {&typed, comp({str(""), i64(1)}), "default::Order{a: 1}"},
        {&typed, comp({i64(0), i64(1)}), "default::Order{a: 1}"},
        {&untyped, comp({str("shop::Order"), i64(1)}), "{a: 1}"},
    };
    for (const auto& [shape, row, expected] : cases) EXPECT_EQ(describe(decode_inner(*shape, row, 0)), expected);
}

TEST(DecodeInner, TheFirstNonEmptyValueOfANameWins) {
    // Slots 1 and 3 both carry the name `a`, yet the object gets one field. A null in slot 1 lets
    // slot 3 fill it, and the field keeps the place of its first pointer: the row ('', null, 2, 3)
    // gives {a: 3, b: 2}, not {b: 2, a: 3}.
    const N twice = order_shape({scalar("a", 1), scalar("b", 2), scalar("a", 3)});
    EXPECT_EQ(describe(decode_inner(twice, comp({str(""), null(), i64(2), i64(3)}), 0)), "default::Order{a: 3, b: 2}");
    // Once `a` has a value, slot 3 is dropped, whether it holds 3 or, as in the next check, null.
    EXPECT_EQ(describe(decode_inner(twice, comp({str(""), i64(1), i64(2), i64(3)}), 0)), "default::Order{a: 1, b: 2}");
    EXPECT_EQ(describe(decode_inner(twice, comp({str(""), i64(1), i64(2), null()}), 0)), "default::Order{a: 1, b: 2}");

    // For arrays an empty one counts as absent: [] in slot 1 gives way to [9] in slot 2, while [8]
    // stays.
    const N lists = order_shape({array("a", 1, scalar("", 0)), array("a", 2, scalar("", 0))});
    EXPECT_EQ(describe(decode_inner(lists, comp({str(""), arr({}), arr({comp({i64(9)})})}), 0)),
              "default::Order{a: [9]}");
    EXPECT_EQ(describe(decode_inner(lists, comp({str(""), arr({comp({i64(8)})}), arr({comp({i64(9)})})}), 0)),
              "default::Order{a: [8]}");
    // An empty text is a value, not an absence.
    EXPECT_EQ(describe(decode_inner(twice, comp({str(""), str(""), i64(2), i64(3)}), 0)),
              "default::Order{a: '', b: 2}");
}

TEST(DecodeInner, ImplicitIdIsKept) {
    const N shape = object("", std::string("default::User"), 0, {scalar("id", 1), scalar("name", 2)}, true);
    // The decoder passes the flag on and leaves `id` among the fields. It is the JSON writer that
    // drops the id, so code that walks the decoded tree still sees it.
    const Value v = decode_inner(shape, comp({str("default::User"), i64(1), str("x")}), 0);
    EXPECT_EQ(describe(v), "*default::User{id: 1, name: 'x'}");
}

TEST(DecodeJsonTuple, KeyedPositionalAndBare) {
    using M = sql::JsonMember;
    using K = sql::JsonMemberKind;
    // Members of a keyed layout are looked up by key, and the fields come out in the order of the
    // layout: a document with `d` before `a` still gives `a` first.
    const std::vector<M> keyed = {M{"a", K::Scalar{}}, M{"d", K::Decimal{}}, M{"m", K::Enum{"public::Mood"}},
                                  M{"t", K::Tuple{std::nullopt, {M{std::nullopt, K::Scalar{}}}}}};
    // Members without keys are matched by index, and the result is a tuple without names, cut or
    // filled with null to the length of the layout.
    const std::vector<M> positional = {M{std::nullopt, K::Scalar{}}, M{std::nullopt, K::Decimal{}}};
    // This name lands on the keyed results; the positional ones and the value without a layout
    // show no trace of it.
    const std::optional<std::string> pair = std::string("default::P");
    // Each kind has its own way with a value that does not fit. A decimal takes the text of an
    // integer, a JSON number or a string and leaves a bool alone; an enum leaves a number alone. A
    // nested tuple that is missing gives null, but one that is a string gives a tuple of nulls.
    // The wrong container, such as an array under keys or a composite under positions, turns all
    // members null, while a null value stays null. Of a repeated key the first counts.
    const std::tuple<DecodedValue, const std::vector<M>*, std::string> cases[] = {
        {obj({{"a", i64(1)}, {"d", i64(-42)}, {"m", str("ok")}, {"t", arr({str("x")})}}), &keyed,
         "default::P{a: 1, d: d\"-42\", m: default::Mood.ok, t: ('x')}"},
        {obj({{"d", value::JsonNumber{"1.50"}}, {"a", i64(1)}, {"a", i64(2)}}), &keyed,
         "default::P{a: 1, d: d\"1.50\", m: null, t: null}"},
        {obj({{"d", str("NaN")}, {"m", i64(1)}, {"t", str("x")}}), &keyed,
         "default::P{a: null, d: d\"NaN\", m: 1, t: (null)}"},
        {obj({{"d", value::Bool{true}}}), &keyed, "default::P{a: null, d: true, m: null, t: null}"},
        {arr({i64(1)}), &keyed, "default::P{a: null, d: null, m: null, t: null}"},
        {arr({i64(1)}), &positional, "(1, null)"},
        {arr({i64(1), i64(2), i64(3)}), &positional, "(1, d\"2\")"},
        {comp({i64(1), i64(2)}), &positional, "(null, null)"},
        {null(), &positional, "null"},
        {obj({{"x", value::JsonNumber{"2.5"}}}), nullptr, "{x: d\"2.5\"}"},
    };
    for (const auto& [v, members, expected] : cases) {
        // A null pointer in the table stands for no layout, in which case the value is converted
        // by its own kind and the JSON number 2.5 keeps its text as a decimal.
        const auto layout = members ? std::optional<std::vector<M>>(*members) : std::nullopt;
        EXPECT_EQ(describe(decode_json_tuple(v, pair, layout)), expected);
    }

    const N named = N::NamedTuple{"n", 1, std::nullopt, positional, false};
    // The node's position is 1, so the array in slot 1 is decoded, and the text 5 becomes a
    // decimal because the second member asks for one.
    EXPECT_EQ(describe(decode_inner(named, comp({null(), arr({i64(4), str("5")})}), std::nullopt)), "(4, d\"5\")");
    // A row that is no composite has no slots to pick from and is taken as the tuple's value
    // itself: [4] gives (4, null).
    EXPECT_EQ(describe(decode_inner(named, arr({i64(4)}), std::nullopt)), "(4, null)");
    // `at` wins over the node's own position, so the null in slot 0 is read and the 3 in slot 1 is
    // not.
    EXPECT_EQ(describe(decode_inner(named, comp({null(), i64(3)}), 0)), "null");
}

TEST(CachedToValue, EveryKindWithoutAShape) {
    value::Range r;
    r.upper = std::make_unique<DecodedValue>(i64(5));
    r.inc_upper = true;
    // With no shape to supply names and types, the kind of the value decides: a composite becomes
    // a tuple and an array stays an array. An object keeps both of its `k` pairs, unlike decoding
    // along a keyed layout, which takes the first.
    const std::pair<DecodedValue, std::string> cases[] = {
        {comp({i64(1), arr({value::Bool{false}})}), "(1, [false])"},
        {obj({{"k", i64(1)}, {"k", i64(2)}}), "{k: 1, k: 2}"},
        // A JSON number keeps its text, which the JSON output writes as it is.
        {value::JsonNumber{"1.5"}, "d\"1.5\""},
        {value::JsonNumber{"1e400"}, "d\"1e400\""},
        {value::JsonNumber{"-1e-400"}, "d\"-1e-400\""},
        {value::JsonNumber{"12345678901234567890123"}, "d\"12345678901234567890123\""},
        {value::Decimal{"12.50"}, "d\"12.50\""},
        {DecodedValue(std::move(r)), "range()..5])"},
        {value::Range::make_empty(), "range(empty)"},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(describe(cached_to_value(v)), expected);
    // The trailing letter breaks the number grammar, so the text is not kept as a decimal and the
    // result is a float that is not a number.
    const Value nan = cached_to_value(value::JsonNumber{"1.5x"});
    // This check must stop the test when it fails, because the next line dereferences get_if,
    // which has nothing to point to for another kind.
    ASSERT_TRUE(nan.is<F64>());
    EXPECT_TRUE(std::isnan(nan.get_if<F64>()->value));
}

TEST(PgSchemaQualified, PublicIsTheDefaultModule) {
    // The prefix has to be `public::` in full and at the start. What follows it stays untouched,
    // so `public::a::b` becomes `default::a::b` and the bare prefix becomes `default::`. A dot, a
    // name without a module and `publicx::` do not match.
    const std::pair<const char*, const char*> cases[] = {
        {"public::Mood", "default::Mood"}, {"public::a::b", "default::a::b"}, {"shop::Mood", "shop::Mood"},
        {"public.Mood", "public.Mood"},    {"Mood", "Mood"},                  {"publicx::Mood", "publicx::Mood"},
        {"public::", "default::"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(pg_schema_qualified_to_zorva(name), expected) << name;
}

TEST(DecodeInner, BrokenShapesEndWithInternalErrors) {
    // The printed form of the offending node follows this prefix, so a field added to a node kind
    // also changes the expected strings below.
    const std::string prefix =
        "internal error: entered unreachable code: shape node kind never appears as an object's own pointer: ";
    const DecodedValue row = comp({str("default::Order"), i64(1)});
    // Scalars, arrays and enums named `__type__` at slot 0 are skipped by the decoder, but a tuple
    // of that name is refused at slot 0 as well as at slot 2.
    const std::pair<N, std::string> pointers[] = {
        {N::RawScalar{}, "RawScalar"},
        {N::JsonScalar{}, "JsonScalar"},
        {N::FtsSearch{0, 1, Box<N>(N::RawScalar{})},
         "FtsSearch { object_position: 0, rank_position: 1, object_node: RawScalar }"},
        {N::Tuple{"__type__", 0, {}, std::nullopt, std::nullopt},
         "Tuple { name: \"__type__\", position: 0, elements: [], names: None, type_name: None }"},
        {N::Tuple{"__type__", 2, {}, std::nullopt, std::nullopt},
         "Tuple { name: \"__type__\", position: 2, elements: [], names: None, type_name: None }"},
    };
    for (const auto& [pointer, text] : pointers) {
        // The sound pointer `a` comes first, which shows that fields already decoded do not save
        // the object: the whole call ends with the error.
        const N shape = order_shape({scalar("a", 1), pointer});
        EXPECT_EQ(logic_error_of([&] { decode_inner(shape, row, 0); }), prefix + text);
    }
    // The key nodes of a group fall under the same rule as pointers, so a group among the keys
    // gives the same message. The text names the inner group, not the one being decoded.
    const N group = N::Group{{N::Group{{}, 0, 0, Box<N>(N::RawScalar{})}}, 1, 2, Box<N>(N::RawScalar{})};
    EXPECT_EQ(logic_error_of([&] { decode_inner(group, row, std::nullopt); }),
              prefix + "Group { key_nodes: [], grouping_position: 0, elements_position: 0, element: RawScalar }");

    // An absent record never reaches its pointers.
    EXPECT_EQ(logic_error_of([&] { decode_inner(order_shape({N::RawScalar{}}), null(), 0); }), "(no error)");

    using M = sql::JsonMember;
    // One member has a key and the other has none, which fits neither the keyed nor the positional
    // way of reading.
    const std::vector<M> mixed = {M{"a", sql::JsonMemberKind::Scalar{}},
                                  M{std::nullopt, sql::JsonMemberKind::Scalar{}}};
    // The document is an empty object, so the error comes from the layout alone and not from
    // anything in the data.
    EXPECT_EQ(logic_error_of([&] { decode_json_tuple(obj({}), std::nullopt, mixed); }),
              "named branch: every member has a key");
}

}  // namespace
}  // namespace zorva::client::testing
