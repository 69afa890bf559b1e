#pragma once
// The globals a statement may be given as JSON (for the triggers and rewrite
// functions it runs, which read them by qualified name), with the JSON form of
// each one's value, and the check of a globals text against them before the
// statement runs: a name no plain global has, or a value the database would
// read as something else or refuse half-way (a list for a str global, a
// fraction for an int32 or bigint one, U+0000 or half a surrogate pair in any
// text, a number beyond numeric's range or a decimal that is no number, a
// uuid or date that is none, a label its enum lacks, bytes that bytea's input
// cannot read), is the caller's mistake.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::schema {
struct SchemaDescriptor;
}

namespace zorva::query {

struct GlobalForm {
    // What a value of the global is in JSON; null is always an unset global.
    enum class Json : std::uint8_t {
        Any,              // jsonb, tuples and named tuples, and types read as they come
        String,           // text, uuid, bytes, dates and times, enum labels
        Bool,
        Integer,          // within the bounds below
        Number,           // floats
        NumberOrString,   // decimals, written as numbers or as their text
        IntegerOrString,  // bigints: integers of any size, written as numbers or as their text
    };
    std::string name;  // qualified, as the JSON names it
    std::string type;  // as the schema declares it
    Json json = Json::Any;
    bool array = false;  // a JSON array of such values
    std::int64_t min = 0;
    std::int64_t max = 0;
    bool computed = false;  // computed by the schema: never given
    // The built-in scalar its values are read as ("uuid", "float32", "datetime", …), empty for
    // other types.
    std::string_view scalar;
    // An enum's labels, one of which each value is, byte for byte; none for other types.
    std::optional<std::vector<std::string>> labels;
};
using GlobalForms = std::vector<GlobalForm>;

// The schema's globals, in declaration order.
std::shared_ptr<const GlobalForms> global_forms(const schema::SchemaDescriptor& schema);

// What is wrong with `text` as the globals of a statement compiled against a
// schema whose globals are `forms`: a message naming `globals` and the global,
// or none. Without `forms` (a statement not compiled from a schema) only the
// JSON itself is checked.
std::optional<std::string> check_globals(std::string_view text, const GlobalForms* forms);

}  // namespace zorva::query
