#include "core/query/global_forms.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "common/json_reader.hpp"
#include "common/pg_input.hpp"
#include "common/text/ascii.hpp"
#include "common/text/utf8.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::query {
namespace {

using Json = GlobalForm::Json;

template <class Item>
const Item* find_named(const std::vector<Item>& items, std::string_view name) {
    for (const auto& item : items) {
        if (item.name == name || schema::is_qualified_name(name, item.module, item.name)) return &item;
    }
    return nullptr;
}

struct Scalar {
    std::string_view name;
    Json json;
    std::int64_t min = 0;
    std::int64_t max = 0;
};

// The built-in scalars by name (without "std::"), as a function body reads
// them from the JSON: the member's text cast to the type.
constexpr std::array<Scalar, 17> kScalars{{
    {"str", Json::String},
    {"uuid", Json::String},
    {"bytes", Json::String},
    {"datetime", Json::String},
    {"duration", Json::String},
    {"cal::local_date", Json::String},
    {"cal::local_time", Json::String},
    {"cal::local_datetime", Json::String},
    {"bool", Json::Bool},
    {"int16", Json::Integer, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()},
    {"int32", Json::Integer, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
    {"int64", Json::Integer, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()},
    {"float32", Json::Number},
    {"float64", Json::Number},
    {"decimal", Json::NumberOrString},
    {"bigint", Json::IntegerOrString},
    {"json", Json::Any},
}};

// The form of one value of `type`; a type this cannot tell is taken as it comes.
void classify(const schema::SchemaDescriptor& schema, std::string_view type, GlobalForm& form, int depth = 0) {
    const std::string_view bare = type.starts_with("std::") ? type.substr(5) : type;
    for (const auto& s : kScalars) {
        if (s.name != bare) continue;
        form.json = s.json;
        form.min = s.min;
        form.max = s.max;
        form.scalar = s.name;
        return;
    }
    if (depth == 0 && type.starts_with("array<") && type.ends_with('>')) {
        form.array = true;
        classify(schema, type.substr(6, type.size() - 7), form, depth + 1);
        return;
    }
    if (const auto* e = find_named(schema.enums, type); e != nullptr) {
        form.json = Json::String;
        form.labels = e->members;
        return;
    }
    // A scalar of the schema is written as its base is; a nested one as far
    // as it goes.
    if (const auto* scalar = find_named(schema.scalars, type); scalar != nullptr && depth < 8) {
        classify(schema, scalar->base, form, depth + 1);
        return;
    }
    form.json = Json::Any;
}

// What a JSON value is, as far as the check needs it.
struct Found {
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    std::string_view text;  // a number's or string's JSON text
};

// A value's text as a message shows it: a long one cut short.
std::string shown(std::string_view text) {
    constexpr std::size_t kLongest = 40;
    return text.size() <= kLongest ? std::string(text) : fmt::format("{}...", text.substr(0, kLongest - 3));
}

std::string describe(const Found& found) {
    switch (found.kind) {
        case Found::Kind::Null: return "null";
        case Found::Kind::Bool: return "a boolean";
        case Found::Kind::Number:
            return fmt::format("{} `{}`",
                               found.text.find_first_of(".eE") == std::string_view::npos ? "integer" : "floating point",
                               shown(found.text));
        case Found::Kind::String: return "a string";
        case Found::Kind::Array: return "an array";
        case Found::Kind::Object: return "an object";
    }
    return {};
}

// Where a JSON number starting at `at` ends.
std::size_t number_end(std::string_view json, std::size_t at) {
    while (at < json.size() && std::string_view("+-.0123456789eE").find(json[at]) != std::string_view::npos) ++at;
    return at;
}

// Reads the scalar at the reader, or only the bracket of a container (the
// check never needs more of one). `json` is the text the reader reads, which
// is well-formed.
Found peek_value(json::Reader& r, std::string_view json) {
    Found found;
    const int c = r.parse_whitespace();
    const std::size_t start = r.offset();
    switch (c) {
        case 'n': found.kind = Found::Kind::Null; break;
        case 't':
        case 'f': found.kind = Found::Kind::Bool; break;
        case '"': {
            found.kind = Found::Kind::String;
            json::Reader string_reader(json.substr(start));
            (void)string_reader.ignore_value();
            found.text = json.substr(start, string_reader.offset());
            break;
        }
        case '[': found.kind = Found::Kind::Array; break;
        case '{': found.kind = Found::Kind::Object; break;
        default: {
            found.kind = Found::Kind::Number;
            found.text = json.substr(start, number_end(json, start) - start);
            for (std::size_t k = 0; k < found.text.size(); ++k) r.eat();
            break;
        }
    }
    return found;
}

// A string's text, escapes decoded; none where a lone half of a surrogate pair
// keeps it from being text.
std::optional<std::string> string_value(const Found& found) {
    json::Reader r(found.text);
    r.eat();
    std::string out;
    if (!r.parse_str(out)) return std::nullopt;
    return out;
}

bool fits(const GlobalForm& form, const Found& found) {
    if (found.kind == Found::Kind::Null) return true;
    switch (form.json) {
        case Json::Any: return true;
        case Json::String: return found.kind == Found::Kind::String;
        case Json::Bool: return found.kind == Found::Kind::Bool;
        case Json::Integer: {
            // As the server reads the number's text: -0 and 1e2 are integers, 1.50e1 is not.
            if (found.kind != Found::Kind::Number) return false;
            const auto numeric = pg_input::read_numeric(found.text);
            return numeric && numeric->integer && *numeric->integer >= form.min && *numeric->integer <= form.max;
        }
        case Json::Number: return found.kind == Found::Kind::Number;
        case Json::NumberOrString: return found.kind == Found::Kind::Number || found.kind == Found::Kind::String;
        case Json::IntegerOrString: {
            // Any size, but no digits after the point once read: 1e2 is one, 1.0 is not.
            if (found.kind == Found::Kind::String) return true;
            if (found.kind != Found::Kind::Number) return false;
            const auto numeric = pg_input::read_numeric(found.text);
            return numeric && numeric->scale == 0;
        }
    }
    return false;
}

// Why the server would refuse a value of the right JSON kind when it reads it
// as its scalar, or none.
std::optional<std::string> refused_by_scalar(const GlobalForm& form, const Found& found) {
    const std::string_view scalar = form.scalar;
    if (found.kind == Found::Kind::Number) {
        if ((scalar == "float32" || scalar == "float64") && !pg_input::float_holds(found.text, scalar == "float32")) {
            return describe(found) + ", which is out of its range";
        }
        return std::nullopt;
    }
    if (found.kind != Found::Kind::String) return std::nullopt;
    const auto text = string_value(found);
    if (!text) return std::nullopt;  // refused for the whole value
    const auto as = [&](std::string_view why) { return fmt::format("the string {}, {}", shown(found.text), why); };
    if (scalar == "uuid" && !pg_input::is_uuid(*text)) return as("which is no uuid");
    if (form.labels && std::ranges::find(*form.labels, *text) == form.labels->end()) {
        return as("which is none of its labels");
    }
    if (scalar == "bytes") {
        const auto why = pg_input::bytea_refusal(*text);
        return why ? std::optional(as(fmt::format("which bytea refuses: it holds {}", *why))) : std::nullopt;
    }
    if (scalar == "decimal" || scalar == "bigint") {
        const auto numeric = pg_input::read_numeric_input(*text);
        if (!numeric) return as("which is no number");
        if (!numeric->fits) return as("which is out of range for PostgreSQL's numeric");
        if (scalar == "bigint" && (numeric->kind != pg_input::NumericInput::Kind::Number || numeric->scale != 0)) {
            return as("which is no integer");
        }
        return std::nullopt;
    }
    using pg_input::DateTime;
    std::optional<DateTime> temporal;
    if (scalar == "datetime") temporal = DateTime::TimestampTz;
    if (scalar == "cal::local_datetime") temporal = DateTime::Timestamp;
    if (scalar == "cal::local_date") temporal = DateTime::Date;
    if (scalar == "cal::local_time") temporal = DateTime::Time;
    if (temporal && pg_input::refuses_date_time(*text, *temporal)) return as("whose date or time is out of range");
    return std::nullopt;
}

std::string expected(const GlobalForm& form, bool plural) {
    switch (form.json) {
        case Json::Any: return plural ? "values" : "a value";
        case Json::String: return plural ? "strings" : "a JSON string";
        case Json::Bool: return plural ? "booleans" : "a JSON boolean";
        case Json::Integer:
            return fmt::format("{} from {} to {}", plural ? "integers" : "a JSON integer", form.min, form.max);
        case Json::Number: return plural ? "numbers" : "a JSON number";
        case Json::NumberOrString: return plural ? "numbers or their text" : "a JSON number or its text";
        case Json::IntegerOrString: return plural ? "integers or their text" : "a JSON integer or its text";
    }
    return {};
}

// The value of `form` that spans `value`, or what is wrong with it.
std::optional<std::string> check_value(const GlobalForm& form, std::string_view value) {
    if (form.json == Json::Any && !form.array) return std::nullopt;
    json::Reader r(value);
    const Found found = peek_value(r, value);
    const auto refuse = [&form](std::string what) {
        const std::string takes = form.array ? "a JSON array of " + expected(form, true) : expected(form, false);
        return fmt::format("globals: '{}' is a global of type {}, which takes {} (or null), not {}", form.name,
                           form.type, takes, what);
    };
    if (!form.array) {
        if (!fits(form, found)) return refuse(describe(found));
        if (auto why = refused_by_scalar(form, found)) return refuse(*why);
        return std::nullopt;
    }
    if (found.kind == Found::Kind::Null) return std::nullopt;
    if (found.kind != Found::Kind::Array) return refuse(describe(found));
    r.eat();
    bool first = true;
    bool has = false;
    while (r.has_next_element(first, has) && has) {
        const Found element = peek_value(r, value);
        if (!fits(form, element)) return refuse("an array holding " + describe(element));
        if (auto why = refused_by_scalar(form, element)) return refuse("an array holding " + *why);
        if (element.kind != Found::Kind::Number && !r.ignore_value()) break;
    }
    return std::nullopt;
}

// The first escape in a JSON text that is half of a surrogate pair without its
// other half, which neither PostgreSQL's jsonb nor its text can hold. In
// well-formed JSON a backslash stands only inside a string, before the one
// character (or \u and four digits) it escapes.
std::optional<std::string_view> lone_surrogate(std::string_view json) {
    const auto code_at = [&json](std::size_t at) -> int {
        if (json.substr(at, 2) != "\\u" || json.size() < at + 6) return -1;
        int code = 0;
        for (std::size_t k = at + 2; k < at + 6; ++k) code = code * 16 + text::hex_value(static_cast<unsigned char>(json[k]));
        return code;
    };
    for (std::size_t i = json.find('\\'); i != std::string_view::npos; i = json.find('\\', i)) {
        const int code = code_at(i);
        if (code < 0) {
            i += 2;
            continue;
        }
        if (text::is_trailing_surrogate(static_cast<char32_t>(code))) return json.substr(i, 6);
        if (text::is_leading_surrogate(static_cast<char32_t>(code))) {
            const int next = code_at(i + 6);
            if (next < 0 || !text::is_trailing_surrogate(static_cast<char32_t>(next))) return json.substr(i, 6);
            i += 12;
            continue;
        }
        i += 6;
    }
    return std::nullopt;
}

// The first number in a JSON text that PostgreSQL's numeric, in which jsonb
// keeps numbers, cannot hold.
std::optional<std::string_view> number_beyond_numeric(std::string_view json) {
    std::size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (c == '"') {
            json::Reader r(json.substr(i));
            (void)r.ignore_value();
            i += std::max<std::size_t>(r.offset(), 1);
            continue;
        }
        if (c != '-' && !text::is_digit(c)) {
            ++i;
            continue;
        }
        const std::size_t end = number_end(json, i);
        const std::string_view number = json.substr(i, end - i);
        if (const auto numeric = pg_input::read_numeric(number); numeric && !numeric->fits) return number;
        i = end;
    }
    return std::nullopt;
}

// Whether the JSON text holds an escaped U+0000, which PostgreSQL's text and
// jsonb cannot hold. In well-formed JSON a backslash stands only inside a
// string, before the one character (or \u and four digits) it escapes.
bool holds_nul(std::string_view json) {
    for (std::size_t i = json.find('\\'); i != std::string_view::npos; i = json.find('\\', i)) {
        if (json.substr(i + 1, 5) == "u0000") return true;
        i += 2;
    }
    return false;
}

std::string half_of_a_pair_in_a_name(std::string_view half) {
    return fmt::format("globals: a global's name holds {}, half of a surrogate pair, which no name can hold", half);
}

const GlobalForm* find_form(const GlobalForms& forms, std::string_view name) {
    for (const auto& form : forms) {
        if (form.name == name) return &form;
    }
    return nullptr;
}

std::string unknown_global(const GlobalForms& forms, std::string_view name) {
    for (const auto& form : forms) {
        if (const auto parts = schema::split_qualified_name(form.name); parts && parts->name == name) {
            return fmt::format("globals: the schema has no global '{}'; did you mean '{}'?", name, form.name);
        }
    }
    return fmt::format("globals: the schema has no global '{}'", name);
}

}  // namespace

std::shared_ptr<const GlobalForms> global_forms(const schema::SchemaDescriptor& schema) {
    static const auto none = std::make_shared<const GlobalForms>();
    if (schema.globals.empty()) return none;
    auto forms = std::make_shared<GlobalForms>();
    forms->reserve(schema.globals.size());
    for (const auto& g : schema.globals) {
        GlobalForm form;
        form.name = schema::qualified_name(g);
        form.type = g.scalar_type;
        form.computed = g.computed_expr.has_value();
        classify(schema, g.scalar_type, form);
        forms->push_back(std::move(form));
    }
    return forms;
}

std::optional<std::string> check_globals(std::string_view text, const GlobalForms* forms) {
    json::Reader reader(text);
    if (reader.parse_whitespace() != '{') {
        return std::string("globals must be the text of a JSON object (its values by global name)");
    }
    if (!reader.ignore_value() || !reader.end()) return fmt::format("globals is not valid JSON: {}", reader.error_text());

    // Well-formed: read again, a member at a time.
    json::Reader r(text);
    (void)r.parse_whitespace();
    r.eat();
    bool first = true;
    bool has = false;
    std::string name;
    for (;;) {
        const std::size_t key_start = r.offset();
        if (!r.next_key(first, name, has)) {
            // The text is well-formed: only a name that is no text stops the reader.
            if (const auto half = lone_surrogate(text.substr(key_start))) return half_of_a_pair_in_a_name(*half);
            break;
        }
        if (!has) break;
        const std::string_view key = text.substr(key_start, r.offset() - key_start);
        (void)r.parse_object_colon();
        (void)r.parse_whitespace();
        const std::size_t value_start = r.offset();
        (void)r.ignore_value();
        const std::string_view value = text.substr(value_start, r.offset() - value_start);
        if (holds_nul(key)) return std::string("globals: a global's name holds U+0000, which no name can hold");
        const GlobalForm* form = nullptr;
        if (forms != nullptr) {
            form = find_form(*forms, name);
            if (form == nullptr) return unknown_global(*forms, name);
            if (form->computed) {
                return fmt::format("globals: '{}' is a computed global, whose value the schema computes: it is "
                                   "never given",
                                   name);
            }
        }
        if (holds_nul(value)) {
            return fmt::format("globals: the value of '{}' holds U+0000, which PostgreSQL cannot hold in text or "
                               "jsonb",
                               name);
        }
        if (const auto half = lone_surrogate(value)) {
            return fmt::format("globals: the value of '{}' holds {}, half of a surrogate pair, which PostgreSQL "
                               "cannot hold in text or jsonb",
                               name, *half);
        }
        if (const auto number = number_beyond_numeric(value)) {
            return fmt::format("globals: the value of '{}' holds the number {}, out of range for PostgreSQL's "
                               "numeric, in which jsonb keeps numbers",
                               name, shown(*number));
        }
        if (form != nullptr) {
            if (auto wrong = check_value(*form, value)) return wrong;
        }
    }
    return std::nullopt;
}

}  // namespace zorva::query
