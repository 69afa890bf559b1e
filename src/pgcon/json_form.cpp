/*
 * Converts between JSON text, decoded values and nlohmann JSON trees. On the way in, the JSON
 * reader sends its events to a builder that keeps the open containers on an explicit stack, and a
 * text is read a second time only when the first reading stops at a number too large for a double.
 * A lone scalar given to json_to_cached skips the reader and is picked by its first character. On
 * the way out, one function builds a tree and another appends text directly; both recurse into
 * arrays and objects and share the helpers for hex, UUID and range output.
 */
#include "pgcon/json_form.hpp"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "common/text/float_text.hpp"
#include "common/text/integer.hpp"
#include "common/text/json_string.hpp"
#include "common/text/white_space.hpp"
#include "value/json_text.hpp"

namespace zorva::pgcon {

using value::DecodedValue;

namespace {

using Pairs = std::vector<std::pair<std::string, DecodedValue>>;

// Orders an object's members by key (byte order); of equal keys the last wins.
Pairs sorted_last_wins(Pairs pairs) {
    // The sort must be stable: members with equal keys keep their document order, and the loop
    // below relies on that to let the last one win. For {"b":1,"a":2,"b":3} the sorted list is
    // a:2, b:1, b:3, and the result is a:2, b:3.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Pairs out;
    out.reserve(pairs.size());
    for (auto& p : pairs) {
        // Equal keys are neighbours after the sort, so comparing with the last member kept is
        // enough to find every repeat.
        if (!out.empty() && out.back().first == p.first) {
            out.back().second = std::move(p.second);
        } else {
            out.push_back(std::move(p));
        }
    }
    return out;
}

// Builds the decoded value while the JSON reader walks the text, without
// recursion: one frame per open array or object.
class Builder {
public:
    using json = nlohmann::json;

    // Used for the first reading: with no number list, next_number() yields nothing and
    // number_float keeps the reader's own token text.
    Builder() = default;
    // Reads a text in which the numbers a double cannot hold were replaced:
    // every number event takes the next of `numbers`, the number texts of the
    // original document in order.
    explicit Builder(std::vector<std::string_view> numbers) : numbers_(std::move(numbers)) {}

    bool null() { return put(value::Null{}); }
    bool boolean(bool v) { return put(value::Bool{v}); }
    bool number_integer(std::int64_t v) {
        // The result is not needed here, but the call must stay: each number event uses up one
        // entry, and skipping one would give every later float the text of the wrong number.
        next_number();
        return put(value::I64{v});
    }
    bool number_unsigned(std::uint64_t v) {
        next_number();
        // 9223372036854775807 still becomes an I64; 9223372036854775808 is one too many and is
        // kept as a JsonNumber. Integers beyond the unsigned 64-bit range arrive through
        // number_float instead.
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return put(value::I64{static_cast<std::int64_t>(v)});
        }
        // JSON integers have no sign, leading zeros or exponent here, so the
        // decimal digits are the text as written.
        return put(value::JsonNumber{fmt::format("{}", v)});
    }
    bool number_float(double, const std::string& text) {
        const auto original = next_number();
        return put(value::JsonNumber{original ? std::string(*original) : text});
    }
    bool string(std::string& s) { return put(value::Str{std::move(s)}); }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(true); }
    // The key waits in the object's frame until its value is complete. A nested container gets a
    // frame of its own on top, so it does not disturb the waiting key.
    bool key(std::string& k) {
        stack_.back().key = std::move(k);
        return true;
    }
    bool end_object() {
        Frame f = std::move(stack_.back());
        // The frame has to be popped before put(), which stores into whatever frame is then on
        // top: the parent container, or the final result when none is left.
        stack_.pop_back();
        return put(value::Object{sorted_last_wins(std::move(f.pairs))});
    }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        return put(value::Array{std::move(f.items)});
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        // The reader refuses a number beyond the range of a double (406); the
        // text may still be a valid document, which is read again around it.
        number_overflow_ = ex.id == 406;
        std::string_view what = ex.what();
        // The reader's messages start with an internal tag in brackets; the
        // rest names line and column.
        if (what.starts_with("[json.exception.")) {
            if (const auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
        }
        // Copied, since the view points into the exception's message, which does not outlive this
        // callback.
        error_ = std::string(what);
        return false;
    }

    bool number_overflow() const { return number_overflow_; }

    // Call once, after the reader has returned: it moves the result or the message out of the
    // builder.
    std::expected<DecodedValue, Error> finish(bool ok) {
        if (ok && result_) return std::move(*result_);
        // A stop without a message comes from open(), the one callback used for JSON text that
        // returns false without going through parse_error.
        if (error_.empty()) error_ = fmt::format("JSON nested more than {} levels deep", kMaxJsonDepth);
        return std::unexpected(Error(JsonError(std::move(error_))));
    }

private:
    // An open container. The flag decides which list is filled: pairs and key for an object, items
    // for an array.
    struct Frame {
        bool object = false;
        std::vector<DecodedValue> items;
        Pairs pairs;
        std::string key;
    };

    // Nothing is returned in the first reading. In the second, list and events advance together,
    // one entry per number.
    std::optional<std::string_view> next_number() {
        if (next_ >= numbers_.size()) return std::nullopt;
        return numbers_[next_++];
    }

    bool open(bool object) {
        // The stack size is the number of containers already open, so 1000 nested levels are
        // accepted and the 1001st is refused. Returning false makes the reader stop at once.
        if (stack_.size() >= kMaxJsonDepth) return false;
        stack_.emplace_back();
        stack_.back().object = object;
        return true;
    }

    // Every finished value passes through here, scalars and closed containers alike, and lands in
    // the innermost open container. With no container open it is the document itself.
    bool put(DecodedValue v) {
        if (stack_.empty()) {
            result_ = std::move(v);
        } else if (stack_.back().object) {
            // Moving the key out is fine because the reader reports a new key before the next
            // member's value.
            stack_.back().pairs.emplace_back(std::move(stack_.back().key), std::move(v));
        } else {
            stack_.back().items.push_back(std::move(v));
        }
        return true;
    }

    std::vector<Frame> stack_;
    std::optional<DecodedValue> result_;
    std::string error_;
    // Views into the original text, which must stay alive while the builder reads from them.
    std::vector<std::string_view> numbers_;
    std::size_t next_ = 0;
    bool number_overflow_ = false;
};

// The final argument asks for strict reading: anything but white space after the document is an
// error.
bool sax_parse(std::string_view text, Builder& b) {
    return nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &b, nlohmann::json::input_format_t::json,
                                     true);
}

// The second reading of a document that holds a number beyond the range of a
// double (jsonb keeps numbers as NUMERIC, so 1e400 is a value it stores).
// Every number that a double cannot hold is replaced by a zero of the same
// length, so the reader accepts it and positions in its messages stay true;
// the builder then takes each number's text from the original.
std::expected<DecodedValue, Error> parse_with_wide_numbers(std::string_view text) {
    // Only this copy is edited. The number views point into the original text, so the replacements
    // below cannot change them.
    std::string replaced(text);
    std::vector<std::string_view> numbers;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            // Strings are skipped whole, so digits inside them are not listed as numbers. A
            // backslash also skips the character after it, which keeps an escaped quote from
            // ending the string early.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
            }
            ++i;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && std::string_view("0123456789+-.eE").find(text[i]) != std::string_view::npos) ++i;
        const std::string_view number = text.substr(start, i - start);
        // Every number is listed, not just the wide ones, because the builder takes one entry per
        // number event. For [1, 1e400] the list is 1, 1e400: the integer event uses up the first
        // entry and the float event gets the second.
        numbers.push_back(number);
        double d = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), d);
        // Out of range also covers numbers too small for a double; the reader
        // takes those as zero, and replacing them changes nothing either.
        if (ec == std::errc::result_out_of_range && number.size() >= 3) {
            // 1e400 has five characters and becomes 0.000. The fraction matters: it makes the
            // reader report a float, even where the original was a very long integer, and
            // number_float then stores the original text. Three characters are the least that "0."
            // and one digit need.
            replaced.replace(start, number.size(), "0." + std::string(number.size() - 2, '0'));
        }
    }
    Builder b(std::move(numbers));
    const bool ok = sax_parse(replaced, b);
    return b.finish(ok);
}

std::expected<DecodedValue, Error> parse_with_builder(std::string_view text) {
    Builder b;
    const bool ok = sax_parse(text, b);
    // The first builder may hold half-built containers, so the second reading starts with a new
    // one. Other failures, such as a syntax error or too deep nesting, are reported from the first
    // reading.
    if (!ok && b.number_overflow()) return parse_with_wide_numbers(text);
    return b.finish(ok);
}

// The key is written without escaping, so it must be a plain name such as the fixed ones
// write_cached_json passes.
void append_single_key_object(const char* key, std::int64_t v, std::string& out) {
    out += "{\"";
    out += key;
    out += "\":";
    text::append_int(out, v);
    out += '}';
}

std::string hex_text(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    value::append_hex(bytes, out);
    return out;
}

std::string uuid_text(const std::array<std::uint8_t, 16>& uuid) {
    std::string out;
    value::append_uuid_text(uuid, out);
    return out;
}

nlohmann::json json_number_tree(const std::string& text) {
    // With exceptions turned off, a text that cannot be parsed gives a discarded value, which
    // becomes null below. That includes 1e400, which the parser refuses as out of range.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_number()) return nullptr;
    if (j.is_number_float() && !std::isfinite(j.get<double>())) return nullptr;
    return j;
}

}  // namespace

std::expected<DecodedValue, Error> json_to_cached(std::string_view text) {
    const auto t = text::trim_white_space(text);
    if (t.empty()) return DecodedValue{};
    // Literals and bare numbers are settled here without the reader, so their spelling is not
    // checked; json_document_to_cached is the entry that checks the whole text.
    switch (t.front()) {
        case '"':
        case '[':
        case '{': return parse_with_builder(t);
        case 'n': return DecodedValue{};
        case 't': return DecodedValue{value::Bool{true}};
        case 'f': return DecodedValue{value::Bool{false}};
        default: {
            // A text that is no signed 64-bit integer is kept as written, so 1e400 needs no second
            // reading here.
            if (const auto i = text::parse_int64(t)) return DecodedValue{value::I64{*i}};
            return DecodedValue{value::JsonNumber{std::string(t)}};
        }
    }
}

std::expected<DecodedValue, Error> json_document_to_cached(std::string_view text) {
    // The reader checks the whole document and builds the same value that
    // converting the checked text piece by piece would give.
    return parse_with_builder(text);
}

nlohmann::json cached_to_json(const DecodedValue& v) {
    using json = nlohmann::json;
    // The alternatives are tested at compile time, and the assertion in the last branch stops the
    // build if the variant gains a type that no branch handles.
    return std::visit(
        [](const auto& p) -> json {
            using T = std::remove_cvref_t<decltype(p)>;
            if constexpr (std::is_same_v<T, value::Null>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, value::Bool>) {
                return p.value;
            } else if constexpr (std::is_same_v<T, value::I64>) {
                return p.value;
            } else if constexpr (std::is_same_v<T, value::F64>) {
                if (!std::isfinite(p.value)) return nullptr;
                return p.value;
            } else if constexpr (std::is_same_v<T, value::Str> || std::is_same_v<T, value::Decimal>) {
                // A decimal becomes a JSON string, not a number, so its digits do not pass through
                // a double.
                return p.value;
            } else if constexpr (std::is_same_v<T, value::Bytes>) {
                return hex_text(p.value);
            } else if constexpr (std::is_same_v<T, value::Uuid>) {
                return uuid_text(p.value);
            } else if constexpr (std::is_same_v<T, value::Interval>) {
                return json{{"days", p.days}, {"microseconds", p.microseconds}, {"months", p.months}};
            } else if constexpr (std::is_same_v<T, value::Date>) {
                return json{{"days_since_2000_01_01", p.value}};
            } else if constexpr (std::is_same_v<T, value::Time>) {
                return json{{"microseconds_since_midnight", p.value}};
            } else if constexpr (std::is_same_v<T, value::Timestamp>) {
                return json{{"microseconds_since_2000_01_01", p.value}};
            } else if constexpr (std::is_same_v<T, value::Timestamptz>) {
                return json{{"microseconds_since_2000_01_01_utc", p.value}};
            } else if constexpr (std::is_same_v<T, value::Array> || std::is_same_v<T, value::Composite>) {
                // Created explicitly as an array, since a default json is null and an empty list
                // would otherwise come out as null. The object branch does the same.
                json out = json::array();
                for (const auto& item : p.items) out.push_back(cached_to_json(item));
                return out;
            } else if constexpr (std::is_same_v<T, value::Object>) {
                json out = json::object();
                // Assigning by key lets the last of several equal keys win, while
                // write_cached_object_json writes them all.
                for (const auto& [key, item] : p.pairs) out[key] = cached_to_json(item);
                return out;
            } else if constexpr (std::is_same_v<T, value::Range>) {
                return json{{"empty", p.empty},
                            {"inc_lower", p.inc_lower},
                            {"inc_upper", p.inc_upper},
                            {"lower", p.lower ? cached_to_json(*p.lower) : json(nullptr)},
                            {"upper", p.upper ? cached_to_json(*p.upper) : json(nullptr)}};
            } else {
                static_assert(std::is_same_v<T, value::JsonNumber>);
                return json_number_tree(p.value);
            }
        },
        v.variant());
}

// Takes the bare member list, so an object can be written without wrapping it in a decoded value.
// It and write_cached_json call each other for nested values.
void write_cached_object_json(const std::vector<std::pair<std::string, DecodedValue>>& pairs, std::string& out) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : pairs) {
        if (!first) out += ',';
        first = false;
        text::append_json_string(out, key);
        out += ':';
        write_cached_json(item, out);
    }
    out += '}';
}

void write_cached_json(const DecodedValue& v, std::string& out) {
    // Each branch writes what the tree form would serialise to, without
    // building the tree; only a range goes through the tree as a whole.
    std::visit(
        [&out, &v](const auto& p) {
            using T = std::remove_cvref_t<decltype(p)>;
            if constexpr (std::is_same_v<T, value::Null>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, value::Bool>) {
                out += p.value ? "true" : "false";
            } else if constexpr (std::is_same_v<T, value::I64>) {
                text::append_int(out, p.value);
            } else if constexpr (std::is_same_v<T, value::F64>) {
                if (std::isfinite(p.value)) {
                    text::append_float(out, p.value, text::FloatLayout::Json);
                } else {
                    out += "null";
                }
            } else if constexpr (std::is_same_v<T, value::Str> || std::is_same_v<T, value::Decimal>) {
                text::append_json_string(out, p.value);
            } else if constexpr (std::is_same_v<T, value::Bytes>) {
                out += '"';
                // Appends to the output directly; hex_text uses the same helper, so text and tree
                // carry the same digits.
                value::append_hex(p.value, out);
                out += '"';
            } else if constexpr (std::is_same_v<T, value::Uuid>) {
                out += '"';
                value::append_uuid_text(p.value, out);
                out += '"';
            } else if constexpr (std::is_same_v<T, value::Interval>) {
                // The names are in ascending order because the tree sorts its keys; another order
                // here would make the two forms differ.
                out += "{\"days\":";
                text::append_int(out, p.days);
                out += ",\"microseconds\":";
                text::append_int(out, p.microseconds);
                out += ",\"months\":";
                text::append_int(out, p.months);
                out += '}';
            } else if constexpr (std::is_same_v<T, value::Date>) {
                append_single_key_object("days_since_2000_01_01", p.value, out);
            } else if constexpr (std::is_same_v<T, value::Time>) {
                append_single_key_object("microseconds_since_midnight", p.value, out);
            } else if constexpr (std::is_same_v<T, value::Timestamp>) {
                append_single_key_object("microseconds_since_2000_01_01", p.value, out);
            } else if constexpr (std::is_same_v<T, value::Timestamptz>) {
                append_single_key_object("microseconds_since_2000_01_01_utc", p.value, out);
            } else if constexpr (std::is_same_v<T, value::Array> || std::is_same_v<T, value::Composite>) {
                out += '[';
                bool first = true;
                for (const auto& item : p.items) {
                    if (!first) out += ',';
                    first = false;
                    write_cached_json(item, out);
                }
                out += ']';
            } else if constexpr (std::is_same_v<T, value::Object>) {
                write_cached_object_json(p.pairs, out);
            } else if constexpr (std::is_same_v<T, value::Range>) {
                // Bounds inside a range therefore follow the tree's rules: a JsonNumber bound of
                // 1e400 comes out as null.
                value::append_json_tree(cached_to_json(v), out);
            } else {
                static_assert(std::is_same_v<T, value::JsonNumber>);
                // The stored text goes out unchanged, so 1e400 survives here although the tree
                // form turns it into null, and 1.50 keeps its last zero.
                out += p.value;
            }
        },
        v.variant());
}

}  // namespace zorva::pgcon
