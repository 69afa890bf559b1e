// The globals text a compiled statement may be given: names of the schema's
// plain globals, values the database reads as their types, no U+0000.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/query/global_forms.hpp"
#include "core/schema/descriptors.hpp"

namespace {

using zorva::query::check_globals;
using zorva::query::global_forms;
using zorva::schema::EnumDescriptor;
using zorva::schema::GlobalDescriptor;
using zorva::schema::ScalarDescriptor;
using zorva::schema::SchemaDescriptor;
using zorva::schema::SchemaLists;

// Builds the schema the tests check against, with globals of text, number, boolean, enum, uuid,
// bytes, json and array types. Type names appear both bare and qualified (`Shift` and
// `clinic::Shift`, `bytes` and `std::bytes`), so both spellings have to resolve.
SchemaDescriptor clinic() {
    SchemaLists lists;
    // The third label holds the single character U+00E8. A value spelled with a plain e and the
    // combining accent U+0300 looks the same but is another string, and is refused below.
    lists.enums = {
        EnumDescriptor{.name = "Shift", .module = "clinic", .members = {"day", "night", "apr\u00e8s-midi"}}};
    // A scalar of the schema's own is checked as its base type: `Room` takes the int32 range,
    // -2147483648 to 2147483647, also inside `array<Room>`.
    lists.scalars = {ScalarDescriptor{.name = "Room", .module = "clinic", .base = "int32", .pg_type = "int4"}};
    // Leaves `computed_expr` unset, which makes these plain globals whose values may be given.
    const auto global = [](const char* name, const char* type) {
        return GlobalDescriptor{.name = name, .module = "clinic", .scalar_type = type};
    };
    // `bigint` here is an integer of any length, not PostgreSQL's eight-byte type: a value of 30
    // digits is accepted below. `fee` and `visits` also take their number as a string, while
    // `weight` and `floor` take only a JSON number.
    lists.globals = {
        global("current_doctor", "str"),   global("floor", "int16"),      global("on_call", "bool"),
        global("fee", "decimal"),          global("weight", "float64"),   global("wards", "array<str>"),
        global("rooms", "array<Room>"),    global("shift", "clinic::Shift"), global("settings", "json"),
        global("room", "Room"),            global("badge", "std::uuid"),  global("shifts", "array<Shift>"),
        global("photo", "bytes"),          global("photos", "array<std::bytes>"), global("visits", "bigint"),
    };
    // The expression is what sets this global apart: a value for it is refused even when it is a
    // well-formed date.
    GlobalDescriptor computed = global("today", "cal::local_date");
    computed.computed_expr = "cal::to_local_date(datetime_current(), 'UTC')";
    lists.globals.push_back(computed);
    return *SchemaDescriptor::make(std::move(lists));
}

TEST(GlobalForms, ValuesOfTheSchemasGlobals) {
    const SchemaDescriptor schema = clinic();
    // One set of forms serves every text in the loop, so checking one text must not affect the
    // next.
    const auto forms = global_forms(schema);
    // These are raw strings, so their backslashes reach the JSON reader as written. An integer may
    // have a fraction or an exponent if no fraction digits remain once the exponent is applied:
    // 1.0e1 is 10 and 1.5e1 is 15, while 1.00e1 would leave 10.0 and is refused below. The numeric
    // limits are met exactly by 1e131071 and 1e-16383, whereas the string "1e1000000" inside
    // `settings` is mere text and has no range. A name may occur twice, as `shifts` does.
    for (const char* text : {
             R"({})",
             R"( { "clinic::current_doctor": "ann@clinic.org" } )",
             R"({"clinic::current_doctor": null, "clinic::floor": -32768, "clinic::on_call": true})",
             R"({"clinic::fee": 12.5, "clinic::weight": 70, "clinic::wards": ["east", null], "clinic::rooms": [1, 2]})",
             R"({"clinic::fee": "12.50", "clinic::wards": null, "clinic::rooms": []})",
             R"({"clinic::shift": "night", "clinic::room": 12, "clinic::badge": "0191b5c0-0000-7000-8000-000000000000"})",
             R"({"clinic::settings": {"nested": [[1], {"a": "\"\\u0000"}]}})",
             R"({"clinic::current_doctor": "a\\u0000b"})",  // a backslash and the text u0000
             R"({"clinic::current_doctor": "\ud83d\ude00 \\ud800"})",  // a pair; a backslash and the text ud800
             R"({"clinic::floor": -0, "clinic::room": 1e2, "clinic::rooms": [1.0e1, -2147483648]})",
             R"({"clinic::weight": 1e-310, "clinic::fee": "1e131071", "clinic::settings": [1e-16383, "1e1000000"]})",
             R"({"clinic::badge": "{0191B5C0-0000-7000-8000-000000000000}"})",
             R"({"clinic::shift": "apr\u00e8s-midi", "clinic::shifts": ["day", null, "night"], "clinic::shifts": []})",
             R"({"clinic::photo": "\\x00 fF", "clinic::photos": ["\\x", "", null, "\\\\ \\101 x"]})",
             R"({"clinic::fee": " -1_000.5 ", "clinic::visits": 123456789012345678901234567890})",
             R"({"clinic::fee": "NaN", "clinic::visits": "0x1F"})",
             R"({"clinic::fee": "-Infinity", "clinic::visits": 1.5e1})",
         }) {
        // No message means that the text is accepted; otherwise the failure shows the reason that
        // was returned.
        EXPECT_EQ(check_globals(text, forms.get()), std::nullopt) << text;
    }
}

// Each case has one reason for refusal and expects its full message, so a change of wording, or of
// which check comes first, shows up here.
TEST(GlobalForms, WhatIsRefusedAndWhy) {
    const SchemaDescriptor schema = clinic();
    const auto forms = global_forms(schema);
    // A named type is needed because the loop runs over a braced list, whose element type is
    // deduced from elements that are all spelled `Case{...}`.
    struct Case {
        const char* text;
        const char* message;
    };
    // Values are quoted in their JSON form, so a backslash appears doubled and U+0300 as an
    // escape, and a long number is cut: of the 50 digits 37 remain, followed by three dots. Where
    // a number is refused depends on how it is given: 1e1000000 fails the numeric check made for
    // any JSON number, the string "1e-16384" only fails as a decimal, and 1e400 fits numeric but
    // not float64. In the last case the first `floor` is valid and the second is not, so a
    // repeated name does not hide a later bad value.
    for (const auto& [text, message] : {
             Case{R"([])", "globals must be the text of a JSON object (its values by global name)"},
             Case{R"({"a": })", "globals is not valid JSON: expected value at line 1 column 7"},
             Case{R"({"clinic::nurse": 1})", "globals: the schema has no global 'clinic::nurse'"},
             Case{R"({"current_doctor": "ann"})",
                  "globals: the schema has no global 'current_doctor'; did you mean 'clinic::current_doctor'?"},
             Case{R"({"clinic::today": "2024-01-01"})",
                  "globals: 'clinic::today' is a computed global, whose value the schema computes: it is never given"},
             Case{R"({"clinic::current_doctor": ["ann"]})",
                  "globals: 'clinic::current_doctor' is a global of type str, which takes a JSON string (or null), not "
                  "an array"},
             Case{R"({"clinic::floor": 32768})",
                  "globals: 'clinic::floor' is a global of type int16, which takes a JSON integer from -32768 to 32767 "
                  "(or null), not integer `32768`"},
             Case{R"({"clinic::floor": 2.5})",
                  "globals: 'clinic::floor' is a global of type int16, which takes a JSON integer from -32768 to 32767 "
                  "(or null), not floating point `2.5`"},
             Case{R"({"clinic::on_call": "yes"})",
                  "globals: 'clinic::on_call' is a global of type bool, which takes a JSON boolean (or null), not a "
                  "string"},
             Case{R"({"clinic::weight": "70"})",
                  "globals: 'clinic::weight' is a global of type float64, which takes a JSON number (or null), not a "
                  "string"},
             Case{R"({"clinic::fee": {}})",
                  "globals: 'clinic::fee' is a global of type decimal, which takes a JSON number or its text (or "
                  "null), not an object"},
             Case{R"({"clinic::wards": "east"})",
                  "globals: 'clinic::wards' is a global of type array<str>, which takes a JSON array of strings (or "
                  "null), not a string"},
             Case{R"({"clinic::wards": ["east", 3]})",
                  "globals: 'clinic::wards' is a global of type array<str>, which takes a JSON array of strings (or "
                  "null), not an array holding integer `3`"},
             Case{R"({"clinic::rooms": [1, -2147483649]})",
                  "globals: 'clinic::rooms' is a global of type array<Room>, which takes a JSON array of integers from "
                  "-2147483648 to 2147483647 (or null), not an array holding integer `-2147483649`"},
             Case{R"({"clinic::shift": 1})",
                  "globals: 'clinic::shift' is a global of type clinic::Shift, which takes a JSON string (or null), "
                  "not integer `1`"},
             Case{R"({"clinic::current_doctor": "ann\u0000"})",
                  "globals: the value of 'clinic::current_doctor' holds U+0000, which PostgreSQL cannot hold in text "
                  "or jsonb"},
             Case{R"({"clinic::settings": {"note": ["\u0000"]}})",
                  "globals: the value of 'clinic::settings' holds U+0000, which PostgreSQL cannot hold in text or "
                  "jsonb"},
             Case{R"({"clinic::current_doctor": "\ud800"})",
                  "globals: the value of 'clinic::current_doctor' holds \\ud800, half of a surrogate pair, which "
                  "PostgreSQL cannot hold in text or jsonb"},
             Case{R"({"clinic::settings": {"a": ["\ud83d\ude00", "\ude00"]}})",
                  "globals: the value of 'clinic::settings' holds \\ude00, half of a surrogate pair, which "
                  "PostgreSQL cannot hold in text or jsonb"},
             Case{R"({"clinic::on_call": true, "clinic::\udbff": 1})",
                  "globals: a global's name holds \\udbff, half of a surrogate pair, which no name can hold"},
             Case{R"({"clinic::settings": [1e131072]})",
                  "globals: the value of 'clinic::settings' holds the number 1e131072, out of range for "
                  "PostgreSQL's numeric, in which jsonb keeps numbers"},
             Case{R"({"clinic::fee": 1e1000000})",
                  "globals: the value of 'clinic::fee' holds the number 1e1000000, out of range for PostgreSQL's "
                  "numeric, in which jsonb keeps numbers"},
             Case{R"({"clinic::fee": "1e-16384"})",
                  "globals: 'clinic::fee' is a global of type decimal, which takes a JSON number or its text (or "
                  "null), not the string \"1e-16384\", which is out of range for PostgreSQL's numeric"},
             Case{R"({"clinic::weight": 1e400})",
                  "globals: 'clinic::weight' is a global of type float64, which takes a JSON number (or null), not "
                  "floating point `1e400`, which is out of its range"},
             Case{R"({"clinic::floor": 1.00e1})",
                  "globals: 'clinic::floor' is a global of type int16, which takes a JSON integer from -32768 to 32767 "
                  "(or null), not floating point `1.00e1`"},
             Case{R"({"clinic::rooms": [1, 12345678901234567890123456789012345678901234567890]})",
                  "globals: 'clinic::rooms' is a global of type array<Room>, which takes a JSON array of integers from "
                  "-2147483648 to 2147483647 (or null), not an array holding integer "
                  "`1234567890123456789012345678901234567...`"},
             Case{R"({"clinic::badge": "0191b5c0-0000-7000-8000-00000000000"})",
                  "globals: 'clinic::badge' is a global of type std::uuid, which takes a JSON string (or null), not "
                  "the string \"0191b5c0-0000-7000-8000-00000000000\", which is no uuid"},
             Case{R"({"clinic::shift": "Night"})",
                  "globals: 'clinic::shift' is a global of type clinic::Shift, which takes a JSON string (or null), "
                  "not the string \"Night\", which is none of its labels"},
             Case{R"({"clinic::shifts": ["day", "apre\u0300s-midi"]})",
                  "globals: 'clinic::shifts' is a global of type array<Shift>, which takes a JSON array of strings (or "
                  "null), not an array holding the string \"apre\\u0300s-midi\", which is none of its labels"},
             Case{R"({"clinic::photo": "\\x0"})",
                  "globals: 'clinic::photo' is a global of type bytes, which takes a JSON string (or null), not the "
                  "string \"\\\\x0\", which bytea refuses: it holds an odd number of hexadecimal digits"},
             Case{R"({"clinic::photos": ["\\\\", "\\400"]})",
                  "globals: 'clinic::photos' is a global of type array<std::bytes>, which takes a JSON array of "
                  "strings (or null), not an array holding the string \"\\\\400\", which bytea refuses: it holds a "
                  "backslash followed by neither a backslash nor three octal digits from 000 to 377"},
             Case{R"({"clinic::fee": "1.5x"})",
                  "globals: 'clinic::fee' is a global of type decimal, which takes a JSON number or its text (or "
                  "null), not the string \"1.5x\", which is no number"},
             Case{R"({"clinic::visits": 1.0})",
                  "globals: 'clinic::visits' is a global of type bigint, which takes a JSON integer or its text (or "
                  "null), not floating point `1.0`"},
             Case{R"({"clinic::visits": "1.5"})",
                  "globals: 'clinic::visits' is a global of type bigint, which takes a JSON integer or its text (or "
                  "null), not the string \"1.5\", which is no integer"},
             Case{R"({"clinic::visits": "Infinity"})",
                  "globals: 'clinic::visits' is a global of type bigint, which takes a JSON integer or its text (or "
                  "null), not the string \"Infinity\", which is no integer"},
             Case{R"({"clinic::visits": true})",
                  "globals: 'clinic::visits' is a global of type bigint, which takes a JSON integer or its text (or "
                  "null), not a boolean"},
             Case{R"({"clinic::floor": 1, "clinic::floor": "1"})",
                  "globals: 'clinic::floor' is a global of type int16, which takes a JSON integer from -32768 to 32767 "
                  "(or null), not a string"},
         }) {
        // The expected text is wrapped in an optional, so a case that is wrongly accepted compares
        // as empty against a message and fails.
        EXPECT_EQ(check_globals(text, forms.get()), std::optional<std::string>(message)) << text;
    }
}

// A null pointer stands for "no schema known": names and types go unchecked, but what PostgreSQL
// cannot store is still refused.
TEST(GlobalForms, WithoutTheSchemaOnlyTheTextIsChecked) {
    // Neither the unknown name nor the array can be judged without forms, so both pass.
    EXPECT_EQ(check_globals(R"({"anything": [1]})", nullptr), std::nullopt);
    EXPECT_EQ(check_globals(R"({"a": "\u0000"})", nullptr),
              "globals: the value of 'a' holds U+0000, which PostgreSQL cannot hold in text or jsonb");
    // Names are searched for U+0000 as well as values, with a message of their own, since there is
    // no readable name to report.
    EXPECT_EQ(check_globals(R"({"\u0000": 1})", nullptr),
              "globals: a global's name holds U+0000, which no name can hold");
    // A schema without globals knows no name.
    const SchemaDescriptor empty;
    // Forms made from an empty schema are not the same as null forms: here every name is unknown
    // and refused. With no similar name to offer, the message ends without the suggestion that
    // `current_doctor` gets above.
    EXPECT_EQ(check_globals(R"({"default::g": 1})", global_forms(empty).get()),
              "globals: the schema has no global 'default::g'");
}

}  // namespace
