/*
 * Pins the JSON form of a schema in three directions: to_json must give exact bytes, from_json
 * must accept or refuse given texts with exact messages, and to_json_value must match what
 * nlohmann::json parses from the same text. The shared fixture supplies one full schema as lists
 * and as its expected text, and round trips are checked against that pair. For the rest, small
 * helpers paste JSON fragments into an otherwise empty schema text, so a case can hold malformed
 * values that no descriptor could express. Tests share constants and helpers but no changing
 * state, so they can run in any order. The helper texts are part of the expectations, since the
 * column numbers in expected errors are counted through them.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/schema/schema_json.hpp"
#include "schema/schema_fixture.hpp"

namespace {

using namespace zorva::schema;
using zorva::testing::full_schema_lists;
using zorva::testing::kFullSchemaJson;

// The lists stand in the order in which to_json writes them, and schema_with({}) builds the same
// text. Tests also cut off the outer braces and paste extra members behind the remaining 107
// bytes, so the text must stay free of blanks and keep one brace at each end.
constexpr std::string_view kEmptySchemaJson =
    R"({"types":[],"scalars":[],"enums":[],"named_tuples":[],"globals":[],"functions":[],"aliases":[],"channels":[]})";

// The lists are taken by value and moved on, so a caller that still needs its lists passes a copy.
// The result is unwrapped without a check, so this is for lists that the test expects to be
// accepted.
SchemaDescriptor make(SchemaLists lists) { return SchemaDescriptor::make(std::move(lists)).value(); }

// The search goes on behind the inserted text, so a replacement may contain the pattern itself
// without being replaced again. The pattern must not be empty, because an empty one matches at
// every position and the loop would not end. If the pattern does not occur, the text comes back
// unchanged, so a mistyped key in a test silently leaves the base text as it was.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    for (auto pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
        s.replace(pos, from.size(), to);
    }
    return s;
}

// A schema text whose lists are empty apart from the ones given (as JSON texts).
std::string schema_with(const std::map<std::string, std::string>& lists) {
    // The output follows this array and not the map's sorted order, so texts come out in the order
    // to_json uses. A map key that is missing from this array is dropped without notice, because
    // the loop only looks up the names listed here.
    static const char* kKeys[] = {"types", "scalars", "enums", "named_tuples", "globals", "functions", "aliases", "channels"};
    std::string out = "{";
    for (const char* key : kKeys) {
        // The text holds just the opening brace, size 1, until the first member is written, so the
        // size tells whether a comma is due.
        if (out.size() > 1) out += ',';
        const auto it = lists.find(key);
        // The given list is pasted in as it stands, without parsing or escaping, which is what
        // lets callers pass broken JSON.
        out += '"' + std::string(key) + "\":" + (it == lists.end() ? "[]" : it->second);
    }
    return out + "}";
}

// A schema with one object type, `extra` added to the type's members.
std::string with_type(const std::string& extra = "") {
    // `extra` goes directly behind the last member, so it must begin with a comma when it is not
    // empty. The keys `description`, `bases` and `partition` are left out on purpose of the base
    // text: they have defaults, and a test can add them through `extra` without making a duplicate
    // key. Each remaining list is written as `"key":[]`, the pattern that tests hand to
    // replace_all to fill one in.
    return schema_with({{"types",
                         R"([{"name":"T","module":"m","table":"T","abstract_":false,"materialized":false,"parents":[],)"
                         R"("interfaces":[],"properties":[],"links":[],"multilinks":[],"computed":[],"constraints":[],)"
                         R"("indexes":[],"vector_indexes":[],"search_indexes":[],"triggers":[],"junction":false,)"
                         R"("signals":[])" +
                             extra + "}]"}});
}

std::string with_link_policies(const std::string& policies) {
    // The link is added at the end and the empty `"links":[],` is then removed, since a second
    // `links` key would be refused as a duplicate. The pattern starts with the quote, so it does
    // not hit `"multilinks":[],`, and the added list escapes it because `[{` follows its colon.
    return replace_all(with_type(R"(,"links":[{"name":"l","target":"m::T","nullable":true,"is_exclusive":false,)"
                                 R"("is_readonly":false,"rewrites":[],"on_delete":)" +
                                 policies + "}]"),
                       R"("links":[],)", "");
}

std::string with_signal_on(const std::string& on) {
    // `on` is raw JSON text, so numbers of any form or range and even malformed ones can be placed
    // here. Counted through with_type, the value starts at column 291, which is why `300` is
    // reported at column 293 and the stray letter of `-x` at 292.
    return replace_all(with_type(), R"("signals":[])", R"("signals":[{"on":)" + on + "}]");
}

// `p` is the raw JSON of the partition, and the leading comma joins it to the members that
// with_type has already written. The value starts at column 299.
std::string with_partition(const std::string& p) { return with_type(R"(,"partition":)" + p); }

std::string with_channel_payload(const std::string& payload) {
    // `payload` is raw JSON, so a bare variant name, an object with two keys or a tuple of the
    // wrong length can be tried.
    return schema_with({{"channels", R"([{"name":"c","module":"m","wire_name":"w","payload":)" + payload + "}]"}});
}

std::string with_member_kind(const std::string& kind) {
    // `kind` is raw JSON. It follows the member's name here, so the cases that need the kind to
    // come first build their text with schema_with directly.
    return schema_with({{"named_tuples", R"([{"name":"N","module":"m","members":[{"name":"a","kind":)" + kind + "}]}]"}});
}

std::string with_alias_name(const std::string& name_json) {
    // `name_json` must bring its own quotes when it is meant to be a string; without them the same
    // helper puts a number or an object where text is expected. The value starts at column 102, so
    // in `"a\q"` the faulty letter stands at column 105.
    return schema_with({{"aliases", R"([{"name":)" + name_json + R"(,"module":"m","expr":"e"}])"}});
}

// Success is turned into the text "OK", so a table can hold accepted and refused inputs and
// compare both with one string equality.
std::string reading_error(std::string_view text) {
    // An exactly sized heap copy, so that a sanitizer sees any read past the end.
    auto buffer = std::make_unique<char[]>(text.size() + (text.empty() ? 1 : 0));
    // No terminating zero is copied, so a reader that relies on one would run off the buffer. For
    // an empty text one spare byte is allocated, while the view passed on still has length 0.
    std::copy(text.begin(), text.end(), buffer.get());
    auto read = from_json(std::string_view(buffer.get(), text.size()));
    return read ? std::string("OK") : read.error();
}

// ---------------------------------------------------------------------------------------------

TEST(SchemaJson, EmptySchemaIsThe109ByteTextAndReadsBack) {
    const std::string text = to_json(SchemaDescriptor{});
    EXPECT_EQ(text, kEmptySchemaJson);
    // Checked apart from the comparison above so that an edit to the constant itself is noticed as
    // well; the length also underlies many expected columns.
    EXPECT_EQ(text.size(), 109u);
    auto read = from_json(text);
    // The assertion ends the test on failure, so the dereference below is reached only when
    // reading succeeded. The other tests use the same pattern.
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, SchemaDescriptor{});
}

TEST(SchemaJson, FullSchemaWritesTheExactTextAndRoundTrips) {
    // The chain runs from lists to descriptor, text, descriptor and text again. Comparing the
    // descriptors catches a value lost in reading, and comparing the texts catches one that
    // equality might not look at.
    const SchemaDescriptor schema = make(full_schema_lists());
    const std::string text = to_json(schema);
    EXPECT_EQ(text, kFullSchemaJson);

    auto read = from_json(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, schema);
    EXPECT_EQ(to_json(*read), text);

    // Absent and empty tuple members stay apart.
    const auto& props = read->types.at(0).properties;
    // Property 0 carries no tuple members at all and property 2 an empty list. They must be
    // written differently, as null and `[]`, or this difference would be lost on the way back.
    EXPECT_FALSE(props.at(0).tuple_members.has_value());
    ASSERT_TRUE(props.at(2).tuple_members.has_value());
    EXPECT_TRUE(props.at(2).tuple_members->empty());
}

// Writes a JSON value the way jsonb renders it: members in another order, blanks after colons
// and commas.
void write_spaced(const nlohmann::json& v, std::string& out) {
    // Recurses through objects and arrays and leaves scalars to dump().
    if (v.is_object()) {
        out += '{';
        std::vector<std::pair<std::string, const nlohmann::json*>> members;
        for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(it.key(), &it.value());
        // Shorter keys come first and equal lengths are ordered by bytes. At the top level this
        // gives enums, types, aliases, globals, scalars, channels, functions, named_tuples,
        // whereas to_json starts with types. The vector holds pointers into `v`, which stays
        // unchanged during the call.
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first; });
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i) out += ", ";
            // The key goes through dump() so that it gets its quotes and any escapes it needs.
            out += nlohmann::json(members[i].first).dump() + ": ";
            write_spaced(*members[i].second, out);
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i) out += ", ";
            write_spaced(v[i], out);
        }
        out += ']';
    } else {
        out += v.dump();
    }
}

TEST(SchemaJson, JsonbRenderingReadsToTheSameText) {
    std::string spaced;
    write_spaced(nlohmann::json::parse(kFullSchemaJson), spaced);
    // Guards the test itself: if the rendering equalled the fixture text, the comparison below
    // would say nothing about order or blanks.
    ASSERT_NE(spaced, kFullSchemaJson);
    // Blanks and line feeds around the outermost value must be accepted too.
    auto read = from_json("\n  " + spaced + " \n");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(to_json(*read), kFullSchemaJson);
}

TEST(SchemaJson, StringsUseMinimalEscapingAndReadBack) {
    SchemaLists lists;
    // The literal is split behind `\x1f` and `\x7f` because a hex escape takes in all following
    // hex digits, and both `del` and `accent` begin with some. The bytes cover short escapes, a
    // control character without one, and characters that need no escape.
    const std::string description = "tab\tlf\nquote\"backslash\\solidus/unit\x1f" "del\x7f" "accent\xc3\xa9";
    lists.channels.push_back({"c", "m", "w", {ChannelPayload::Scalar{"text"}}, description});
    const std::string text = to_json(make(std::move(lists)));
    EXPECT_NE(text.find(R"("description":"tab\tlf\nquote\"backslash\\solidus/unit\u001fdel)"
                        "\x7f"
                        "accent\xc3\xa9\"}"),
              std::string::npos)
        << text;
    auto read = from_json(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->channels.at(0).description, description);
}

TEST(SchemaJson, EscapesReadAsTheirCharacters) {
    // The surrogate pair must be joined into one character: 0x10000 + (0x3d << 10) + 0x200 =
    // 0x1f600, which is four UTF-8 bytes and not two groups of three. `\/` is accepted in reading
    // although the writer leaves the solidus plain.
    auto read = from_json(with_alias_name(R"("\u00e9\ud83d\ude00\b\f\r\/")"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->aliases.at(0).name, "\xc3\xa9\xf0\x9f\x98\x80\b\f\r/");
}

TEST(SchemaJson, AbsentKeysTakeTheirDefaultsAndAreWrittenBack) {
    // Each record here carries just the keys that reading requires, so removing one more would
    // give a missing field error, while each omitted key must have a default.
    const std::string type_json =
        R"({"name":"T","module":"m","table":"T","abstract_":false,"materialized":false,"parents":[],"interfaces":[],)"
        R"("properties":[{"name":"p","pg_type":"text","nullable":true,"check_constraints":[],"is_exclusive":false,)"
        R"("is_pk":false,"is_readonly":false,"rewrites":[]}],)"
        R"("links":[{"name":"l","target":"m::T","nullable":true,"is_exclusive":false,"is_readonly":false,)"
        R"("rewrites":[],"on_delete":[]}],)"
        R"("multilinks":[{"name":"ml","target":"m::T","nullable":true,"on_delete":[]}],)"
        R"("computed":[{"name":"c","expression":"1"}],"constraints":[{"Exclusive":{"pointers":["a"]}}],)"
        R"("indexes":[{"pointers":[],"unique":false}],)"
        R"("vector_indexes":[{"pointers":[],"model":"m","metric":"x","dimensions":3}],)"
        R"("search_indexes":[{"backend":"Postgres","pointers":[]}],"triggers":[],"junction":false,"signals":[]})";
    auto read = from_json(schema_with({
        {"types", "[" + type_json + "]"},
        {"named_tuples", R"([{"name":"N","module":"m","members":[{"kind":{"Scalar":{"pg_type":"int8"}}}]}])"},
        {"globals", R"([{"name":"g","module":"m","scalar_type":"str","required":false}])"},
        {"channels", R"([{"name":"c","module":"m","wire_name":"w","payload":{"Object":[]}}])"},
    }));
    ASSERT_TRUE(read) << read.error();
    const TypeDescriptor& t = read->types.at(0);
    EXPECT_FALSE(t.description || t.partition);
    EXPECT_TRUE(t.bases.empty());
    const PropertyDescriptor& p = t.properties.at(0);
    // The optionals are joined with ||, so a single one that holds a value fails the line.
    EXPECT_FALSE(p.default_sql || p.default_vexl || p.description || p.tuple_members || p.column_type);
    EXPECT_FALSE(t.links.at(0).description || t.links.at(0).default_vexl || t.links.at(0).through);
    EXPECT_FALSE(t.multilinks.at(0).is_exclusive || t.multilinks.at(0).through);
    // Fields not named in the initialiser keep the struct's own defaults, so this also ties the
    // reader's defaults to those of the struct.
    EXPECT_EQ(t.computed.at(0), (ComputedDescriptor{.name = "c", .expression = "1"}));
    EXPECT_EQ(t.constraints.at(0), (TypeConstraint{TypeConstraint::Exclusive{{"a"}, std::nullopt}}));
    EXPECT_EQ(t.indexes.at(0), IndexDescriptor{});
    EXPECT_FALSE(t.vector_indexes.at(0).index_name || t.search_indexes.at(0).index_name);
    EXPECT_FALSE(read->named_tuples.at(0).members.at(0).name);
    EXPECT_FALSE(read->globals.at(0).default_expr || read->globals.at(0).computed_expr);
    EXPECT_FALSE(read->channels.at(0).description);

    // Every key is written back, absent values as null.
    const std::string again = to_json(*read);
    // These fragments fix the key order as well as the defaults. Absent optionals come back as
    // null, but an absent `bases` becomes `[]`, and absent `is_exclusive` and `link_multi` become
    // false. In the multi-link, `through` is written between `target` and `nullable` even though
    // the input did not have it.
    for (const char* written : {
             R"("description":null,"parents":[],"interfaces":[],"bases":[])",
             R"("tuple_members":null,"column_type":null})",
             R"("on_delete":[],"through":null})",
             R"({"name":"ml","target":"m::T","through":null,"nullable":true,"description":null,"default_vexl":null,"on_delete":[],"is_exclusive":false})",
             R"({"name":"c","expression":"1","return_type":null,"link_target":null,"link_multi":false})",
             R"({"Exclusive":{"pointers":["a"],"unless":null}})",
             R"({"pointers":[],"expression":null,"unique":false,"unless":null})",
             R"("partition":null)",
             R"({"name":null,"kind":{"Scalar":{"pg_type":"int8"}}})",
             R"("default_expr":null,"computed_expr":null})",
             R"("payload":{"Object":[]},"description":null})",
         }) {
        EXPECT_NE(again.find(written), std::string::npos) << written << "\nin " << again;
    }
}

// Adds a member under an unknown key to every record object (not to the one-member objects of
// enums, which admit no second member).
void add_unknown_keys(nlohmann::json& v) {
    // Members are visited before the new key is added, so the added value is not walked and
    // extended in its turn.
    if (v.is_object()) {
        for (auto& [key, member] : v.items()) add_unknown_keys(member);
        // An enum value such as `{"Scalar":{...}}` is told from a record by its single key with a
        // capital first letter; a record with one lower-case key still gets the addition. The size
        // test comes first so that begin() is not dereferenced on an empty object. The cast is
        // needed because std::isupper is undefined for negative char values.
        const bool enum_object = v.size() == 1 && std::isupper(static_cast<unsigned char>(v.begin().key()[0]));
        // The value mixes a nested array, a float, an object, null and an escaped string, so
        // skipping has to get past each of these forms.
        if (!enum_object) v["zz_unknown"] = nlohmann::json::parse(R"({"a":[1,2.5e3,{"b":null}],"c":"\u0001"})");
    } else if (v.is_array()) {
        for (auto& e : v) add_unknown_keys(e);
    }
}

TEST(SchemaJson, UnknownKeysAtEveryLevelAreSkipped) {
    auto with_unknown = nlohmann::json::parse(kFullSchemaJson);
    add_unknown_keys(with_unknown);
    // dump() writes the keys in sorted order, so the reader also meets them in an order other than
    // its own.
    auto read = from_json(with_unknown.dump());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(to_json(*read), kFullSchemaJson);
}

// One row of the error table; `name` only labels a failure.
struct ErrorCase {
    const char* name;
    std::string text;
    const char* expected;  // the whole message, or "OK"
};

// Columns count bytes from 1 and restart after a line feed. A wrong scalar is reported at its last
// byte, so the 12 in `{"types":12}` gives column 11, but a wrong object or array is reported just
// before its opening bracket, as with `{}` at 102 giving 101. A missing field is reported at the
// closing brace, and with several missing the first in declared order is named. Any change to a
// helper's fixed text moves the columns expected here.
TEST(SchemaJson, ReadingErrorsHaveTheirExactTextAndPosition) {
    // The empty schema's members without the outer braces. Text added behind them starts at column
    // 109, so in `{` + E + `,}` the comma is at 109 and the brace that makes it trailing at 110.
    const std::string E = std::string(kEmptySchemaJson).substr(1, kEmptySchemaJson.size() - 2);
    // In the array forms the length in a message counts defaulted fields too. A type array of 8
    // ends after `interfaces`; the ninth field, `bases`, is filled by default, and the tenth is
    // required, so the message says length 9. With 15 elements the sixteenth, `partition`, is
    // defaulted and the message says 16. With 5 elements the next field is `description`, which
    // may be absent as a key but not in an array, so the message says 5.
    const ErrorCase cases[] = {
        // Syntax errors.
        {"empty text", "", "EOF while parsing a value at line 1 column 0"},
        {"value due", R"({"types":)", "EOF while parsing a value at line 1 column 9"},
        {"inside a list", R"({"types":[)", "EOF while parsing a list at line 1 column 10"},
        {"inside an object", R"({"types":[])", "EOF while parsing an object at line 1 column 11"},
        {"inside a string", R"({"types)", "EOF while parsing a string at line 1 column 7"},
        {"no colon", R"({"types" []})", "expected `:` at line 1 column 10"},
        {"after a list element", schema_with({{"enums", R"([{"name":"E","module":"m","members":["a" "b"]}])"}}),
         "expected `,` or `]` at line 1 column 75"},
        {"after an object member", R"({"types":[] "scalars":[]})", "expected `,` or `}` at line 1 column 13"},
        {"misspelt null", R"({"types":nul})", "expected ident at line 1 column 13"},
        {"no value", R"({"types":[],"x":})", "expected value at line 1 column 17"},
        {"unknown escape", with_alias_name(R"("a\q")"), "invalid escape at line 1 column 105"},
        {"malformed hex escape", with_alias_name(R"("a\u12x4")"), "invalid escape at line 1 column 109"},
        {"lone trailing surrogate", with_alias_name(R"("\udc00")"),
         "lone leading surrogate in hex escape at line 1 column 108"},
        {"high surrogate before a non-surrogate", with_alias_name(R"("\ud800\u0041")"),
         "lone leading surrogate in hex escape at line 1 column 114"},
        {"high surrogate alone", with_alias_name(R"("\ud800x")"), "unexpected end of hex escape at line 1 column 109"},
        {"leading zero", R"({"x":01})", "invalid number at line 1 column 7"},
        {"minus without digits", with_signal_on("-x"), "invalid number at line 1 column 292"},
        {"too large", with_signal_on("1e400"), "number out of range at line 1 column 295"},
        {"raw control character", with_alias_name("\"a\x01\""),
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 104"},
        {"key not a string", "{1:[]}", "key must be a string at line 1 column 2"},
        {"comma before a brace", "{" + E + ",}", "trailing comma at line 1 column 110"},
        {"comma before a bracket", schema_with({{"enums", R"([{"name":"E","module":"m","members":["a",]}])"}}),
         "trailing comma at line 1 column 75"},
        {"second value", "{" + E + "} {}", "trailing characters at line 1 column 111"},
        {"surplus element", schema_with({{"aliases", R"([["a","m","e","x"]])"}}),
         "trailing characters at line 1 column 107"},
        {"surplus comma", schema_with({{"aliases", R"([["a","m","e",]])"}}), "trailing comma at line 1 column 107"},
        {"error on a later line", "{\n  \"types\": [],\n  \"scalars\": 5\n}",
         "invalid type: integer `5`, expected a sequence at line 3 column 14"},
        // Keys.
        {"empty object", "{}", "missing field `types` at line 1 column 2"},
        {"no channels", "{" + replace_all(E, R"(,"channels":[])", "") + "}",
         "missing field `channels` at line 1 column 95"},
        {"no scalars and no channels",
         "{" + replace_all(replace_all(E, R"(,"channels":[])", ""), R"(,"scalars":[])", "") + "}",
         "missing field `scalars` at line 1 column 82"},
        {"key twice", "{" + E + R"(,"types":[]})", "duplicate field `types` at line 1 column 116"},
        {"key twice, spaced", R"({"types" : [] , "types" : []})", "duplicate field `types` at line 1 column 24"},
        {"unknown keys", R"({"version":3,)" + E + R"(,"x":{"a":[1,{"b":null}],"c":"\u0041"}})", "OK"},
        {"trailing whitespace", "{" + E + "}\n  \t", "OK"},
        {"abstract without underscore", replace_all(with_type(), R"("abstract_")", R"("abstract")"),
         "missing field `abstract_` at line 1 column 285"},
        {"link without rewrites",
         replace_all(with_type(), R"("links":[])",
                     R"("links":[{"name":"l","target":"m::T","nullable":true,"is_exclusive":false,"is_readonly":false,"on_delete":[]}])"),
         "missing field `rewrites` at line 1 column 240"},
        // Wrong kinds of value.
        {"not an object", R"("schema")", "invalid type: string \"schema\", expected struct SchemaDescriptor at line 1 column 8"},
        {"null list", R"({"types":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        {"boolean list", R"({"types":true})", "invalid type: boolean `true`, expected a sequence at line 1 column 13"},
        {"integer list", R"({"types":12})", "invalid type: integer `12`, expected a sequence at line 1 column 11"},
        {"negative integer text", with_alias_name("-5"),
         "invalid type: integer `-5`, expected a string at line 1 column 103"},
        {"float text", with_alias_name("2.50"),
         "invalid type: floating point `2.5`, expected a string at line 1 column 105"},
        {"string list", R"({"types":"a\"b\\c"})",
         R"(invalid type: string "a\"b\\c", expected a sequence at line 1 column 18)"},
        {"map text", with_alias_name("{}"), "invalid type: map, expected a string at line 1 column 101"},
        {"sequence flag", replace_all(with_type(), R"("junction":false)", R"("junction":[])"),
         "invalid type: sequence, expected a boolean at line 1 column 267"},
        {"string record", schema_with({{"types", R"(["T"])"}}),
         "invalid type: string \"T\", expected struct TypeDescriptor at line 1 column 13"},
        {"bases null", with_type(R"(,"bases":null)"),
         "invalid type: null, expected a sequence at line 1 column 298"},
        {"multi-link exclusive null",
         replace_all(with_type(), R"("multilinks":[])",
                     R"("multilinks":[{"name":"l","target":"m::T","nullable":true,"on_delete":[],"is_exclusive":null}])"),
         "invalid type: null, expected a boolean at line 1 column 234"},
        // Integers.
        {"u8 of 300", with_signal_on("300"), "invalid value: integer `300`, expected u8 at line 1 column 293"},
        {"u8 of -1", with_signal_on("-1"), "invalid value: integer `-1`, expected u8 at line 1 column 292"},
        {"u8 of 2.5", with_signal_on("2.5"), "invalid type: floating point `2.5`, expected u8 at line 1 column 293"},
        {"u8 of 1e3", with_signal_on("1e3"), "invalid type: floating point `1000.0`, expected u8 at line 1 column 293"},
        {"u32 above range", with_partition(R"({"pointer":"p","interval":"Daily","premake":4294967296})"),
         "invalid value: integer `4294967296`, expected u32 at line 1 column 352"},
        // Enums.
        {"unknown interval", with_partition(R"({"pointer":"p","interval":"Hourly","premake":1})"),
         "unknown variant `Hourly`, expected one of `Daily`, `Weekly`, `Monthly`, `Yearly` at line 1 column 332"},
        {"lower-case interval", with_partition(R"({"pointer":"p","interval":"daily","premake":1})"),
         "unknown variant `daily`, expected one of `Daily`, `Weekly`, `Monthly`, `Yearly` at line 1 column 331"},
        {"lower-case side", with_link_policies(R"([{"side":"target","action":"Allow"}])"),
         "unknown variant `target`, expected `Target` or `Source` at line 1 column 412"},
        {"unknown action", with_link_policies(R"([{"side":"Target","action":"Cascade"}])"),
         "unknown variant `Cascade`, expected one of `Allow`, `Restrict`, `DeferredRestrict`, `DeleteSource`, "
         "`DeleteTarget`, `DeleteTargetIfOrphan` at line 1 column 431"},
        {"lower-case backend",
         replace_all(with_type(), R"("search_indexes":[])", R"("search_indexes":[{"backend":"postgres","pointers":[]}])"),
         "unknown variant `postgres`, expected one of `Postgres`, `OpenSearch`, `Meilisearch` at line 1 column 261"},
        {"action as an object", with_link_policies(R"([{"side":"Target","action":{"Allow":null}}])"), "OK"},
        {"action object holding a value", with_link_policies(R"([{"side":"Target","action":{"Allow":1}}])"),
         "invalid type: integer `1`, expected unit at line 1 column 432"},
        {"side null", with_link_policies(R"([{"side":null,"action":"Allow"}])"), "expected value at line 1 column 405"},
        {"side array", with_link_policies(R"([{"side":["Target"],"action":"Allow"}])"),
         "expected value at line 1 column 405"},
        {"side empty object", with_link_policies(R"([{"side":{},"action":"Allow"}])"),
         "expected value at line 1 column 406"},
        {"kind as a bare name", with_member_kind(R"("Scalar")"),
         "invalid type: unit variant, expected struct variant at line 1 column 116"},
        {"kind as a bare name before the name",
         schema_with({{"named_tuples", R"([{"name":"N","module":"m","members":[{"kind":"Scalar","name":"a"}]}])"}}),
         "invalid type: unit variant, expected struct variant at line 1 column 104"},
        {"unknown kind", with_member_kind(R"({"Array":{"pg_type":"t"}})"),
         "unknown variant `Array`, expected one of `Scalar`, `Enum`, `NamedTuple`, `Tuple` at line 1 column 115"},
        {"empty nested tuple", with_member_kind(R"({"Tuple":{"members":[]}})"), "OK"},
        {"kind with two members", with_member_kind(R"({"Scalar":{"pg_type":"t"},"Enum":{}})"),
         "expected value at line 1 column 132"},
        {"kind key not a string", with_member_kind(R"({1:{}})"), "key must be a string at line 1 column 109"},
        {"kind key without colon", with_member_kind(R"({"Scalar" {}})"), "expected `:` at line 1 column 118"},
        {"kind cut off",
         schema_with({{"named_tuples", R"([{"name":"N","module":"m","members":[{"name":"a","kind":{"Scalar":{"pg_type":"t"})"}}),
         "expected value at line 1 column 132"},
        {"variant field missing", with_member_kind(R"({"Enum":{"name":"x"}})"),
         "missing field `module` at line 1 column 127"},
        {"constraint as a bare name", replace_all(with_type(), R"("constraints":[])", R"("constraints":["Expression"])"),
         "invalid type: unit variant, expected struct variant at line 1 column 200"},
        {"expression without expr", replace_all(with_type(), R"("constraints":[])", R"("constraints":[{"Expression":{}}])"),
         "missing field `expr` at line 1 column 203"},
        {"unknown constraint", replace_all(with_type(), R"("constraints":[])", R"("constraints":[{"Check":{}}])"),
         "unknown variant `Check`, expected `Exclusive` or `Expression` at line 1 column 195"},
        {"payload as a bare name", with_channel_payload(R"("Scalar")"),
         "invalid type: unit variant, expected newtype variant at line 1 column 167"},
        {"unknown payload", with_channel_payload(R"({"Table":"x"})"),
         "unknown variant `Table`, expected one of `Type`, `Scalar`, `Object` at line 1 column 166"},
        {"payload with two keys", with_channel_payload(R"({"Type":"a","Scalar":"b"})"),
         "expected value at line 1 column 169"},
        {"short pair", with_channel_payload(R"({"Object":[["a"]]})"),
         "invalid length 1, expected a tuple of size 2 at line 1 column 174"},
        {"long pair", with_channel_payload(R"({"Object":[["a","b","c"]]})"), "trailing characters at line 1 column 179"},
        {"pair as a string", with_channel_payload(R"({"Object":["a"]})"),
         "invalid type: string \"a\", expected a tuple of size 2 at line 1 column 172"},
        // Array forms.
        {"schema as an array", "[[],[],[],[],[],[],[],[]]", "OK"},
        {"schema array of seven", "[[],[],[],[],[],[],[]]",
         "invalid length 7, expected struct SchemaDescriptor with 8 elements at line 1 column 22"},
        {"schema array of nine", "[[],[],[],[],[],[],[],[],[]]", "trailing characters at line 1 column 26"},
        {"policy as an array", with_link_policies(R"([["Target","Allow"]])"), "OK"},
        {"policy array of one", with_link_policies(R"([["Target"]])"),
         "invalid length 1, expected struct OnDeletePolicy with 2 elements at line 1 column 406"},
        {"type array of 5", schema_with({{"types", R"([["T","m","T",false,false]])"}}),
         "invalid length 5, expected struct TypeDescriptor with 21 elements at line 1 column 35"},
        {"type array of 8 (bases defaulted)", schema_with({{"types", R"([["T","m","T",false,false,null,[],[]]])"}}),
         "invalid length 9, expected struct TypeDescriptor with 21 elements at line 1 column 46"},
        {"type array of 15 (partition defaulted)",
         schema_with({{"types", R"([["T","m","T",false,false,null,[],[],[],[],[],[],[],[],[]]])"}}),
         "invalid length 16, expected struct TypeDescriptor with 21 elements at line 1 column 67"},
        {"type array of 21",
         schema_with({{"types", R"([["T","m","T",false,false,null,[],[],[],[],[],[],[],[],[],null,[],[],[],false,[]]])"}}),
         "OK"},
        {"computed array of three", replace_all(with_type(), R"("computed":[])", R"("computed":[["c","1",null]])"), "OK"},
        {"computed array of two", replace_all(with_type(), R"("computed":[])", R"("computed":[["c","1"]])"),
         "invalid length 2, expected struct ComputedDescriptor with 5 elements at line 1 column 179"},
        {"multi-link array of seven",
         replace_all(with_type(), R"("multilinks":[])", R"("multilinks":[["l","m::T",null,true,null,null,[]]])"), "OK"},
        {"signal array of none", replace_all(with_type(), R"("signals":[])", R"("signals":[[]])"),
         "invalid length 0, expected struct SignalEntry with 1 element at line 1 column 286"},
        {"member array of one", schema_with({{"named_tuples", R"([{"name":"N","module":"m","members":[[null]]}])"}}),
         "invalid length 1, expected struct TupleMemberDescriptor with 2 elements at line 1 column 94"},
        {"variant array of none", with_member_kind(R"({"Scalar":[]})"),
         "invalid length 0, expected struct variant TupleMemberKind::Scalar with 1 element at line 1 column 119"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the case name
    // shows which one it was.
    for (const auto& c : cases) EXPECT_EQ(reading_error(c.text), c.expected) << c.name;
}

// A float where a u8 is due is a handy way to make the reader print it. The table also shows which
// number texts count as floats: `-0`, which keeps its sign, and an integer of 30 digits, which is
// rounded to the nearest double.
TEST(SchemaJson, FloatsInErrorsArePlainDecimals) {
    // The shortest digits that read back as the double, never an exponent, ".0" on whole values.
    struct Case {
        const char* number;
        // A std::string because one entry is computed: 1.5e300 is 15 followed by 299 zeros.
        std::string shown;
    };
    const Case cases[] = {
        {"1e20", "100000000000000000000.0"},
        {"1e16", "10000000000000000.0"},
        {"-1e16", "-10000000000000000.0"},
        {"1e15", "1000000000000000.0"},
        {"1e-5", "0.00001"},
        {"1e-7", "0.0000001"},
        {"-2.5e-6", "-0.0000025"},
        {"0.0", "0.0"},
        {"-0", "-0.0"},
        {"1.5e300", "15" + std::string(299, '0') + ".0"},
        {"123456789012345678901234567890", "123456789012345680000000000000.0"},
    };
    for (const auto& c : cases) {
        const std::string text = with_signal_on(c.number);
        // find gives a zero-based index, so adding the length yields the one-based column of the
        // number's last character: `1e20` at index 290 gives 294. This works because the
        // surrounding text contains no digits or minus signs that could match earlier.
        const auto column = text.find(c.number) + std::string_view(c.number).size();
        EXPECT_EQ(reading_error(text), "invalid type: floating point `" + c.shown + "`, expected u8 at line 1 column " +
                                            std::to_string(column))
            << c.number;
    }
}

// Three elements are enough for a computed entry, leaving `link_target` and `link_multi` to their
// defaults, and seven for a multi-link, leaving out only `is_exclusive`. The table of errors
// merely shows that these forms are accepted; here the resulting values are checked.
TEST(SchemaJson, ArrayFormsTakeTheirDefaults) {
    auto read = from_json(replace_all(
        replace_all(with_type(), R"("computed":[])", R"("computed":[["c","1",null]])"), R"("multilinks":[])",
        R"("multilinks":[["l","m::T",null,true,null,null,[]]])"));
    ASSERT_TRUE(read) << read.error();
    const auto& t = read->types.at(0);
    EXPECT_EQ(t.computed.at(0), (ComputedDescriptor{.name = "c", .expression = "1"}));
    EXPECT_FALSE(t.multilinks.at(0).is_exclusive);
    EXPECT_TRUE(t.multilinks.at(0).nullable);
}

// A named tuple whose members nest `levels` lists deep; the deepest list holds `leaf`.
std::string nested_named_tuple(int levels, const std::string& leaf) {
    std::string member = leaf;
    // Each turn wraps the member in four more brackets, `{ { { [`. The loop starts at 1 because
    // the named tuple's own member list is the first level, so `levels` = 1 returns the leaf
    // unwrapped. The name is written as an explicit null so that the text equals what to_json
    // writes back.
    for (int i = 1; i < levels; ++i) member = R"({"name":null,"kind":{"Tuple":{"members":[)" + member + "]}}}";
    return schema_with({{"named_tuples", R"([{"name":"N","module":"m","members":[)" + member + "]}]"}});
}

// Counts brackets without using the reader, so the limit test does not rest on the code it checks.
// It expects balanced text and does not compare the kinds of opening and closing brackets.
int max_depth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so that `\"` does not end the string and brackets
            // inside strings stay uncounted.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The depth is raised before the comparison, so the outermost bracket counts as level
            // 1.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// The outer schema down to the member list takes 4 levels, 30 wrappings add 120, and the scalar
// leaf adds 3, which makes 127. The tuple leaf has one more bracket for its empty member list and
// reaches 128.
TEST(SchemaJson, NestingLimitIs127Levels) {
    const std::string scalar_leaf = R"({"name":"x","kind":{"Scalar":{"pg_type":"t"}}})";
    const std::string tuple_leaf = R"({"name":"x","kind":{"Tuple":{"members":[]}}})";
    const std::string at_limit = nested_named_tuple(31, scalar_leaf);
    const std::string over_limit = nested_named_tuple(31, tuple_leaf);
    // If the helpers change, these fail first and show that the inputs no longer sit on either
    // side of the limit.
    ASSERT_EQ(max_depth(at_limit), 127);
    ASSERT_EQ(max_depth(over_limit), 128);

    auto read = from_json(at_limit);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(to_json(*read), at_limit);
    // The column is that of the 128th opening bracket: 88 bytes of head, 30 wrappings of 41 bytes,
    // and 40 bytes of the leaf up to and including its last bracket.
    EXPECT_EQ(reading_error(over_limit), "recursion limit exceeded at line 1 column 1358");
}

// The limit of 127 levels applies to values that are kept, not to skipped ones. A skip that used
// one call frame per level would risk exhausting the stack at a million levels.
TEST(SchemaJson, DeepValuesUnderUnknownKeysAreSkippedWithoutRecursion) {
    constexpr std::size_t kDepth = 1'000'000;
    std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
    // The deep value follows all eight lists, so the schema is complete and must equal the empty
    // one.
    auto read = from_json("{" + std::string(kEmptySchemaJson.substr(1, kEmptySchemaJson.size() - 2)) + R"(,"x":)" + deep +
                          "}");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, SchemaDescriptor{});

    std::string objects;
    // Alternates objects and arrays, so the skip must handle keys and both kinds of bracket at
    // depth. Each level takes 6 bytes to open and 2 to close: 5 + 800000 + 1 puts the closing
    // brace at column 800006, where the missing field is reported.
    for (int i = 0; i < 100'000; ++i) objects += R"({"a":[)";
    for (int i = 0; i < 100'000; ++i) objects += "]}";
    EXPECT_EQ(reading_error(R"({"x":)" + objects + "}"), "missing field `types` at line 1 column 800006");
    // Text that ends inside a skipped value is still an error, and the message names the innermost
    // open container, here a list.
    EXPECT_EQ(reading_error(R"({"x":)" + std::string(kDepth, '[')), "EOF while parsing a list at line 1 column 1000005");
}

TEST(SchemaJson, InvalidUtf8IsRefusedWithoutReadingPastTheText) {
    // Raw bytes that are not UTF-8 inside a kept string; and texts cut inside a multi-byte
    // character, inside an escape and inside a string, each in an exactly sized buffer.
    EXPECT_EQ(reading_error(with_alias_name("\"a\xff\"")), "invalid unicode code point at line 1 column 105");
    // The column is that of the closing quote, so the bytes are judged once the whole string has
    // been found. Here the lead byte at 103 lacks its continuation, and the error is given at 104.
    EXPECT_EQ(reading_error(with_alias_name("\"\xc3\"")), "invalid unicode code point at line 1 column 104");
    // These three bytes have the shape of a UTF-8 character but would encode the surrogate 0xd800,
    // which UTF-8 does not allow.
    EXPECT_EQ(reading_error(with_alias_name("\"\xed\xa0\x80\"")), "invalid unicode code point at line 1 column 106");
    // When the text ends inside a string, the end is reported and not the incomplete character or
    // escape; the column is the length of the text.
    EXPECT_EQ(reading_error(R"({"aliases":[{"name":")" "\xe2\x82"), "EOF while parsing a string at line 1 column 23");
    EXPECT_EQ(reading_error(R"({"aliases":[{"name":"\u12)"), "EOF while parsing a string at line 1 column 25");
    EXPECT_EQ(reading_error(R"({"aliases":[{"name":"\)"), "EOF while parsing a string at line 1 column 22");
    EXPECT_EQ(reading_error("{\"\xf0\x9f"), "EOF while parsing a string at line 1 column 4");
    // Skipped strings are not decoded, so their bytes do not matter.
    EXPECT_EQ(reading_error("{" + std::string(kEmptySchemaJson.substr(1, kEmptySchemaJson.size() - 2)) +
                            ",\"x\":\"\xff\xfe\"}"),
              "OK");
}

TEST(SchemaJson, JsonValueIsWhatAGenericReaderBuildsFromTheText) {
    const SchemaDescriptor schema = make(full_schema_lists());
    // nlohmann::json keeps object members sorted by key, so this comparison looks at keys and
    // values and not at the order in which to_json writes them.
    EXPECT_EQ(to_json_value(schema), nlohmann::json::parse(kFullSchemaJson));
    const TypeDescriptor& user = schema.types.at(0);
    // to_json_value also takes single records, and these must give the same form as they have
    // inside a whole schema.
    EXPECT_EQ(to_json_value(user.search_indexes.at(0)),
              nlohmann::json::parse(R"({"index_name":null,"backend":"Postgres","pointers":[{"name":"a","weight":"A"},)"
                                    R"({"name":"b","weight":"B"},{"name":"c","weight":"C"},{"name":"d","weight":"D"}]})"));
    EXPECT_EQ(to_json_value(user.vector_indexes.at(1)),
              nlohmann::json::parse(R"({"index_name":"emb","pointers":[],"model":"m2","metric":"euclidean","dimensions":0})"));
    // Members come in ascending key order.
    const auto policy = to_json_value(OnDeletePolicy{DeleteSide::Source, DeleteAction::DeleteTarget});
    EXPECT_EQ(policy.begin().key(), "action");
    EXPECT_EQ(policy.dump(), R"({"action":"DeleteTarget","side":"Source"})");
}

TEST(SchemaJson, JsonValuesCompareContentNotOrder) {
    std::string spaced;
    write_spaced(nlohmann::json::parse(kFullSchemaJson), spaced);
    const auto a = from_json(kFullSchemaJson).value();
    const auto b = from_json(spaced).value();
    // Gives `b` a computed set of function names. It belongs to the derived data and must not show
    // up in the JSON value, so the comparison below still has to hold.
    b.derived.get_or_compute([] { return FunctionNameSet{"default::f"}; });
    EXPECT_EQ(to_json_value(a), to_json_value(b));

    // Member order does not count, but list order does: the same two channels in swapped places
    // must give a different value.
    SchemaLists swapped = full_schema_lists();
    std::swap(swapped.channels.at(0), swapped.channels.at(1));
    EXPECT_NE(to_json_value(a), to_json_value(make(std::move(swapped))));
}

}  // namespace
