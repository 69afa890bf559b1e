/*
 * Gives ranges their deep copies and turns value trees into diagnostic text. A range owns its
 * bounds through pointers, so copying has to clone them explicitly, while moving just hands them
 * over. For the text, append_debug() writes the variant's name and then visits the payload; lists,
 * object pairs and range bounds lead back into append_debug() for the values they hold. The whole
 * tree is appended to one string supplied by the caller, and debug_string() is the same walk
 * starting from an empty one.
 */
#include "value/decoded_value.hpp"

#include <fmt/format.h>

#include "common/text/float_text.hpp"
#include "common/text/quote.hpp"

namespace zorva::value {

// Takes over both bounds, where null means unbounded. The flags are stored as given, so the caller
// must keep them consistent with the bounds.
Range::Range(std::unique_ptr<DecodedValue> lower_bound, std::unique_ptr<DecodedValue> upper_bound, bool inc_lower_flag,
             bool inc_upper_flag, bool is_empty) noexcept
    : lower(std::move(lower_bound)),
      upper(std::move(upper_bound)),
      inc_lower(inc_lower_flag),
      inc_upper(inc_upper_flag),
      empty(is_empty) {}

// Copying a bound copies the whole tree below it, including ranges nested inside; a null bound
// stays null.
Range::Range(const Range& other)
    : lower(other.lower ? std::make_unique<DecodedValue>(*other.lower) : nullptr),
      upper(other.upper ? std::make_unique<DecodedValue>(*other.upper) : nullptr),
      inc_lower(other.inc_lower),
      inc_upper(other.inc_upper),
      empty(other.empty) {}

// The copy is complete before the old bounds are released. If an allocation throws, this range is
// unchanged, and `other` may even lie inside one of this range's own bounds.
Range& Range::operator=(const Range& other) {
    if (this != &other) {
        Range copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Without the last flag, two null bounds would mean a range unbounded on both sides.
Range Range::make_empty() { return Range(nullptr, nullptr, false, false, true); }

// A moved-from range loses its bounds but keeps its flags, so it must not be read as the old
// range.
Range::Range(Range&&) noexcept = default;
Range& Range::operator=(Range&&) noexcept = default;
Range::~Range() = default;

const char* kind_name(Kind kind) noexcept {
    switch (kind) {
        case Kind::Null: return "Null";
        case Kind::Bool: return "Bool";
        case Kind::I64: return "I64";
        case Kind::F64: return "F64";
        case Kind::Str: return "Str";
        case Kind::Bytes: return "Bytes";
        case Kind::Uuid: return "Uuid";
        case Kind::Decimal: return "Decimal";
        case Kind::Interval: return "Interval";
        case Kind::Date: return "Date";
        case Kind::Time: return "Time";
        case Kind::Timestamp: return "Timestamp";
        case Kind::Timestamptz: return "Timestamptz";
        case Kind::Array: return "Array";
        case Kind::Composite: return "Composite";
        case Kind::Object: return "Object";
        case Kind::Range: return "Range";
        case Kind::JsonNumber: return "JsonNumber";
    }
    // Reached only by a number outside the enum, such as a Kind cast from 18.
    return "?";
}

namespace {

// Works with append_debug() by mutual recursion, so nested arrays print in full; an empty list
// gives [].
template <class Seq>
void append_list(const Seq& items, std::string& out) {
    out += '[';
    bool first = true;
    for (const auto& item : items) {
        if (!first) out += ", ";
        first = false;
        append_debug(item, out);
    }
    out += ']';
}

// Bytes print as decimal numbers: 0x0A and 0xFF give [10, 255].
template <class Seq>
void append_byte_list(const Seq& bytes, std::string& out) {
    out += '[';
    bool first = true;
    for (const auto b : bytes) {
        if (!first) out += ", ";
        first = false;
        fmt::format_to(std::back_inserter(out), "{}", static_cast<unsigned>(b));
    }
    out += ']';
}

// A range from I64(1) with no upper bound prints Some(I64(1)) for the lower side and None for the
// upper.
void append_bound(const std::unique_ptr<DecodedValue>& bound, std::string& out) {
    if (!bound) {
        out += "None";
        return;
    }
    out += "Some(";
    append_debug(*bound, out);
    out += ')';
}

}  // namespace

void append_debug_str(std::string_view s, std::string& out) {
    // Only control characters are escaped, and a byte that is not UTF-8 shows as \xff rather
    // than as a guessed character.
    text::append_quoted(out, s, {.escape = text::Escape::Controls, .bad_byte = text::BadByte::Hex});
}

void append_debug(const DecodedValue& v, std::string& out) {
    out += kind_name(v.kind());
    std::visit(
        [&out](const auto& p) {
            using T = std::remove_cvref_t<decltype(p)>;
            // Null prints its name alone. The branch must stay although it is empty, because Null
            // has no `value` member for the last branch to print.
            if constexpr (std::is_same_v<T, Null>) {
            } else if constexpr (std::is_same_v<T, Bool>) {
                out += p.value ? "(true)" : "(false)";
            } else if constexpr (std::is_same_v<T, F64>) {
                out += '(';
                text::append_float(out, p.value, text::FloatLayout::Debug);
                out += ')';
            } else if constexpr (std::is_same_v<T, Str> || std::is_same_v<T, Decimal> ||
                                 std::is_same_v<T, JsonNumber>) {
                // The quotation marks show that the payload is text: a Decimal of 1.50 prints as
                // Decimal("1.50"), with its trailing zero kept.
                out += '(';
                append_debug_str(p.value, out);
                out += ')';
            } else if constexpr (std::is_same_v<T, Bytes> || std::is_same_v<T, Uuid>) {
                out += '(';
                append_byte_list(p.value, out);
                out += ')';
            } else if constexpr (std::is_same_v<T, Interval>) {
                fmt::format_to(std::back_inserter(out), " {{ months: {}, days: {}, microseconds: {} }}", p.months,
                               p.days, p.microseconds);
            } else if constexpr (std::is_same_v<T, Array> || std::is_same_v<T, Composite>) {
                out += '(';
                append_list(p.items, out);
                out += ')';
            } else if constexpr (std::is_same_v<T, Object>) {
                // Pairs print in stored order and repeated keys all appear, as in Object([("a",
                // I64(1)), ("a", Null)]).
                out += "([";
                bool first = true;
                for (const auto& [key, value] : p.pairs) {
                    if (!first) out += ", ";
                    first = false;
                    out += '(';
                    append_debug_str(key, out);
                    out += ", ";
                    append_debug(value, out);
                    out += ')';
                }
                out += "])";
            } else if constexpr (std::is_same_v<T, Range>) {
                out += " { lower: ";
                append_bound(p.lower, out);
                out += ", upper: ";
                append_bound(p.upper, out);
                fmt::format_to(std::back_inserter(out), ", inc_lower: {}, inc_upper: {}, empty: {} }}", p.inc_lower,
                               p.inc_upper, p.empty);
            } else {
                // The integer payloads: I64, Date, Time, Timestamp, Timestamptz.
                fmt::format_to(std::back_inserter(out), "({})", p.value);
            }
        },
        v.variant());
}

std::string debug_string(const DecodedValue& v) {
    std::string out;
    append_debug(v, out);
    return out;
}

}  // namespace zorva::value
