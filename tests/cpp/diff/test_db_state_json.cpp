/*
 * Checks the JSON form of DbState in both directions: db_state_to_json gives one compact text with
 * the fields in a fixed order, and db_state_from_json has to read it back to an equal state. The
 * reader is wider than the writer: it also takes records as arrays, reordered keys, blanks,
 * unknown keys and left-out optional fields. Input it refuses yields a message with line and
 * column, compared here in full. full_state and without_optionals supply the states for the round
 * trips, while with_column and reading_error serve the error cases.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/diff/db_state_json.hpp"

namespace {

using namespace zorva::diff;

constexpr std::string_view kEmptyStateJson =
    R"({"schemas":[],"tables":[],"enums":[],"domains":[],"composites":[],"sequences":[],"views":[],)"
    R"("functions":[],"extensions":[]})";

// Every list holds something and every optional text is set.
DbState full_state() {
    DbState s;
    s.schemas = {"default", "app"};
    // The three indexes each fill a different optional: predicate, key or definition. partition_by
    // is an empty text, which has to come back as set and not as null. The second check has no
    // definition, so one list carries both forms of that field.
    s.tables.push_back(DbTable{
        .schema = "app",
        .name = "User",
        .columns = {{"id", "uuid", false, false, "uuidv7()"},
                    {"search", "tsvector", true, true, std::nullopt},
                    {"score", "numeric(10,2)", true, false, "0"}},
        .foreign_keys = {{"User_org_id_fkey", "org_id", "default", "Org"}},
        .indexes = {{"User_email_key", true, "btree", {"email"}, " WHERE (deleted IS NULL)", std::nullopt},
                    {"User__name_idx", false, "btree", {}, std::nullopt, "(lower(\"name\"))"},
                    {"User_code_idx", true, "btree", {"code"}, std::nullopt, std::nullopt,
                     "CREATE UNIQUE INDEX \"User_code_idx\" ON app.\"User\" USING btree (code)"}},
        .checks = {{"User_1a2b3c4d_check", "((\"age\" % 2) <> (-1))"}, {"User_age_5e6f7a8b_check"}},
        .triggers = {"User_audit_0123456789ab", "zorva_cache_invalidate"},
        .cache_trigger_firing = "AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE FOR EACH STATEMENT",
        .partition_by = "",
        .primary_key = std::vector<std::string>{"id"},
    });
    s.tables.push_back(DbTable{.schema = "app", .name = "User.friends", .partition_by = "at", .primary_key = {}});
    s.enums.push_back({"app", "Color", {"red", "green"}});
    s.domains.push_back({"app", "Positive", {"Positive_check"}});
    s.composites.push_back({"app", "Point_t", {{"x", "double precision"}, {"y", "double precision"}}});
    s.sequences.push_back({"app", "Counter_seq"});
    s.views.push_back({"app", "Named", "00112233aabbccdd", "0123456789abcdef"});
    s.functions.push_back({"default", "greet", "ffeeddccbbaa9988", "fedcba9876543210"});
    s.extensions = {"vector", "pgcrypto"};
    return s;
}

// The same with every optional text absent.
DbState without_optionals() {
    DbState s = full_state();
    for (auto& t : s.tables) {
        t.cache_trigger_firing.reset();
        t.partition_by.reset();
        t.primary_key.reset();
        for (auto& c : t.columns) c.column_default.reset();
        for (auto& c : t.checks) c.definition.reset();
        for (auto& i : t.indexes) {
            i.predicate.reset();
            i.key.reset();
            i.definition.reset();
        }
    }
    for (auto& v : s.views) v.definition_hash.reset();
    for (auto& f : s.functions) f.definition_hash.reset();
    return s;
}

// A blank after every colon and comma outside strings.
std::string spaced(std::string_view text) {
    // One pass with a single flag: a colon or comma counts as structure only while in_string is
    // false, so {"a":"b:c"} becomes {"a": "b:c"}. The text has to be well-formed JSON, as a
    // backslash is taken to have a character after it.
    std::string out;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        out += c;
        if (in_string) {
            // Takes the escaped character along in the same step, so the quote in \" does not end
            // the string and a second backslash does not start another escape.
            if (c == '\\') out += text[++i];
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == ':' || c == ',') {
            out += ' ';
        }
    }
    return out;
}

std::string reading_error(std::string_view text) {
    // An exactly sized heap copy, so that a sanitizer sees any read past the end.
    auto buffer = std::make_unique<char[]>(text.size() + (text.empty() ? 1 : 0));
    std::copy(text.begin(), text.end(), buffer.get());
    // The length is passed explicitly since the copied characters have no terminating null. For an
    // empty text the view still has length 0.
    auto read = db_state_from_json(std::string_view(buffer.get(), text.size()));
    return read ? std::string("OK") : read.error();
}

// A state text holding one table whose only column is `column`.
std::string with_column(std::string_view column) {
    // Puts 47 characters before the column, so the record starts at column 48 of the line. The
    // positions expected for these texts below count on that, and a change to this prefix shifts
    // them.
    return R"({"tables":[{"schema":"m","name":"t","columns":[)" + std::string(column) +
           R"(],"foreign_keys":[],"indexes":[],"checks":[]}]})";
}

// ---------------------------------------------------------------------------------------------

TEST(DbStateJson, EmptyStateIsNineEmptyListsAndReadsBackFromEitherForm) {
    EXPECT_EQ(db_state_to_json(DbState{}), kEmptyStateJson);
    // The loop variable is a const char*, and data() fits there because the view covers a whole
    // string literal, which ends in a null.
    for (const char* text : {"{}", "[]", " { } ", kEmptyStateJson.data()}) {
        auto read = db_state_from_json(text);
        ASSERT_TRUE(read) << text << ": " << read.error();
        EXPECT_EQ(*read, DbState{}) << text;
    }
}

TEST(DbStateJson, EveryFieldIsWrittenInDeclarationOrder) {
    DbState s;
    s.tables.push_back({.schema = "m", .name = "t", .columns = {{"c", "int4", true, false, std::nullopt}}});
    s.tables[0].indexes.push_back({"i", false, "gin", {"c"}, std::nullopt, std::nullopt});
    s.views.push_back({"m", "v", "h"});
    EXPECT_EQ(db_state_to_json(s),
              R"({"schemas":[],"tables":[{"schema":"m","name":"t","columns":[{"name":"c","pg_type":"int4",)"
              R"("nullable":true,"is_generated":false,"column_default":null}],"foreign_keys":[],)"
              R"("indexes":[{"name":"i","is_unique":false,"method":"gin","columns":["c"],"predicate":null,)"
              R"("key":null,"definition":null}],"checks":[],"triggers":[],"cache_trigger_firing":null,)"
              R"("partition_by":null,"primary_key":null}],)"
              R"("enums":[],"domains":[],"composites":[],)"
              R"("sequences":[],"views":[{"schema":"m","name":"v","body_hash":"h","definition_hash":null}],)"
              R"("functions":[],"extensions":[]})");
}

TEST(DbStateJson, WrittenStatesReadBackEqual) {
    for (const DbState& state : {full_state(), without_optionals()}) {
        const std::string text = db_state_to_json(state);
        auto read = db_state_from_json(text);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, state);
        EXPECT_EQ(db_state_to_json(*read), text);
    }
}

TEST(DbStateJson, ReorderedKeysAndBlanksReadTheSame) {
    const std::string text = db_state_to_json(full_state());
    // nlohmann orders members by key, which is not the field order.
    const std::string reordered = spaced(nlohmann::json::parse(text).dump());
    // Guards the test itself: if the dump kept the field order or spaced added no blanks, the read
    // below would pass without showing anything. The writer puts schema first in a view, the
    // sorted dump body_hash.
    ASSERT_NE(reordered.find(R"({"body_hash": "00112233aabbccdd", "definition_hash": "0123456789abcdef", "name": "Named", )"),
              std::string::npos)
        << reordered;
    auto read = db_state_from_json("\n\t" + reordered + "\r\n");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, full_state());
}

TEST(DbStateJson, StringsAreEscapedMinimallyAndReadBack) {
    DbState s;
    s.schemas = {"line\nquote\"unit\x01", "caf\xc3\xa9 \xe6\x97\xa5", "tab\tback\\slash/del\x7f"};
    const std::string text = db_state_to_json(s);
    EXPECT_NE(text.find(R"(["line\nquote\"unit\u0001","caf)"
                        "\xc3\xa9 \xe6\x97\xa5"
                        R"(","tab\tback\\slash/del)"
                        "\x7f\"]"),
              std::string::npos)
        << text;
    auto read = db_state_from_json(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, s);
}

TEST(DbStateJson, MissingListsAndOptionalTextsTakeTheirDefaults) {
    // Left out here are the column's default, the index's columns, key and definition, the table's
    // triggers, the composite's attributes, the domain's checks, and whole state lists such as
    // enums. Not every field may go: the error cases show a missing is_generated refused.
    auto read = db_state_from_json(
        R"({"tables":[{"schema":"m","name":"t","columns":[{"name":"c","pg_type":"text","nullable":true,)"
        R"("is_generated":false}],"foreign_keys":[],"indexes":[{"name":"i","is_unique":true,"method":"btree",)"
        R"("predicate":null}],"checks":[]}],"composites":[{"schema":"m","name":"p"}],)"
        R"("domains":[{"schema":"m","name":"d"}],"views":[{"schema":"m","name":"v","body_hash":"h"}],)"
        R"("functions":[{"schema":"m","name":"f","body_hash":"g"}]})");
    ASSERT_TRUE(read) << read.error();
    const DbTable& t = read->tables.at(0);
    EXPECT_TRUE(t.triggers.empty());
    EXPECT_FALSE(t.columns.at(0).column_default);
    EXPECT_EQ(t.indexes.at(0), (DbIndex{"i", true, "btree", {}, std::nullopt, std::nullopt}));
    EXPECT_TRUE(read->composites.at(0).attributes.empty());
    EXPECT_TRUE(read->domains.at(0).checks.empty());
    EXPECT_EQ(read->views.at(0), (DbView{"m", "v", "h"}));
    EXPECT_EQ(read->functions.at(0), (DbFunction{"m", "f", "g"}));
}

TEST(DbStateJson, RecordsReadFromTheArrayForm) {
    // Fields go by position, and a record may stop once the rest can take defaults: the column has
    // four of five values, the index three of seven, the table six of ten, and the state eight of
    // nine lists, without extensions.
    auto read = db_state_from_json(
        R"([["default"],[["m","t",[["c","int8",false,false]],[["fk","c","m","u"]],[["i",false,"hnsw"]],[["ck"]]]],)"
        R"([["m","e",["a"]]],[["m","d"]],[["m","p"]],[["m","s"]],[["m","v","h1"]],[["m","f","h2"]]])");
    ASSERT_TRUE(read) << read.error();
    DbState expected;
    expected.schemas = {"default"};
    expected.tables.push_back({"m", "t", {{"c", "int8", false, false, std::nullopt}}, {{"fk", "c", "m", "u"}},
                               {{"i", false, "hnsw", {}, std::nullopt, std::nullopt}}, {{"ck"}}, {}});
    expected.enums.push_back({"m", "e", {"a"}});
    expected.domains.push_back({"m", "d", {}});
    expected.composites.push_back({"m", "p", {}});
    expected.sequences.push_back({"m", "s"});
    expected.views.push_back({"m", "v", "h1"});
    expected.functions.push_back({"m", "f", "h2"});
    EXPECT_EQ(*read, expected);
}

TEST(DbStateJson, UnknownKeysAreSkippedAtEveryDepth) {
    // Deep enough that a reader calling itself once per bracket would risk running out of stack.
    constexpr int kDepth = 100'000;
    const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
    // One unknown key sits in the state, one in the table and one in the index. The deep one
    // stands before is_unique and method, so the reader has to find the exact end of the skipped
    // value to go on with them.
    auto read = db_state_from_json(
        R"({"future":{"a":[1,2.5,null,{"b":"c"}]},"tables":[{"schema":"m","name":"t","columns":[],)"
        R"("foreign_keys":[],"indexes":[{"name":"i","opclass":)" +
        deep + R"(,"is_unique":false,"method":"btree"}],"checks":[],"x":true}]})");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->tables.at(0).indexes.at(0).name, "i");
}

struct ErrorCase {
    const char* name;
    std::string text;
    const char* expected;  // the whole message
};

// The length messages name the full field count, though fewer values are enough: a view reads with
// three of its four, a table with six of ten. Where several fields are missing, the first in
// declaration order is named, here name ahead of nullable.
TEST(DbStateJson, ReadingErrorsHaveTheirExactTextAndPosition) {
    // The column tells where reading stopped. A wrong scalar is reported at its last character: in
    // {"schemas":[null]} the null fills columns 13 to 16 and the message says 16. A missing field
    // shows only at the closing brace: 47 characters of prefix and 45 of record give 92. A map in
    // place of a list is reported before its brace, at 14 with the brace at 15.
    const ErrorCase cases[] = {
        {"empty text", "", "EOF while parsing a value at line 1 column 0"},
        {"not a record", "5", "invalid type: integer `5`, expected struct DbState at line 1 column 1"},
        {"a string for the state", R"("x")", "invalid type: string \"x\", expected struct DbState at line 1 column 3"},
        {"text after the value", "{} x", "trailing characters at line 1 column 4"},
        {"missing column field", with_column(R"({"name":"c","pg_type":"int4","nullable":true})"),
         "missing field `is_generated` at line 1 column 92"},
        {"the earliest missing field", with_column(R"({"pg_type":"int4","is_generated":true})"),
         "missing field `name` at line 1 column 85"},
        {"a duplicate state key", R"({"tables":[],"tables":[]})", "duplicate field `tables` at line 1 column 21"},
        {"null for a list that may be missing",
         R"({"tables":[{"schema":"m","name":"t","columns":[],"foreign_keys":[],"indexes":[],"checks":[],)"
         R"("triggers":null}]})",
         "invalid type: null, expected a sequence at line 1 column 107"},
        {"null for a text", R"({"schemas":[null]})", "invalid type: null, expected a string at line 1 column 16"},
        {"a string for a boolean", with_column(R"({"name":"c","pg_type":"int4","nullable":"yes","is_generated":false})"),
         "invalid type: string \"yes\", expected a boolean at line 1 column 92"},
        {"a number for a record", R"({"views":[1]})", "invalid type: integer `1`, expected struct DbView at line 1 column 11"},
        {"a map for a list", R"({"extensions":{}})", "invalid type: map, expected a sequence at line 1 column 14"},
        {"a short view", R"({"views":[["m","v"]]})",
         "invalid length 2, expected struct DbView with 4 elements at line 1 column 19"},
        {"a short check", R"({"tables":[["m","t",[],[],[],[[]]]]})",
         "invalid length 0, expected struct DbCheck with 2 elements at line 1 column 32"},
        {"a short table", R"({"tables":[["m","t",[],[],[]]]})",
         "invalid length 5, expected struct DbTable with 10 elements at line 1 column 29"},
        {"a surplus value", R"({"sequences":[["m","s","x"]]})", "trailing characters at line 1 column 24"},
        {"a surplus state list", "[[],[],[],[],[],[],[],[],[],[]]", "trailing characters at line 1 column 29"},
        {"a trailing comma", R"({"schemas":["a",]})", "trailing comma at line 1 column 17"},
        {"on a later line", "{\n  \"schemas\": [\n    1\n  ]\n}", "invalid type: integer `1`, expected a string at line 3 column 5"},
    };
    for (const auto& c : cases) EXPECT_EQ(reading_error(c.text), c.expected) << c.name;
}

TEST(DbStateJson, AShortTableReadsWithoutTriggers) {
    // One value fewer is among the errors above. Equality with a table that has only its names set
    // also shows that the fields after triggers stay empty.
    auto read = db_state_from_json(R"({"tables":[["m","t",[],[],[],[]]]})");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->tables.at(0), (DbTable{.schema = "m", .name = "t"}));
}

}  // namespace
