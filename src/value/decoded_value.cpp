#include "value/decoded_value.hpp"

#include <fmt/format.h>

#include "value/float_text.hpp"

namespace zorva::value {

Range::Range(std::unique_ptr<DecodedValue> lower_bound, std::unique_ptr<DecodedValue> upper_bound, bool inc_lower_flag,
             bool inc_upper_flag, bool is_empty) noexcept
    : lower(std::move(lower_bound)),
      upper(std::move(upper_bound)),
      inc_lower(inc_lower_flag),
      inc_upper(inc_upper_flag),
      empty(is_empty) {}

Range::Range(const Range& other)
    : lower(other.lower ? std::make_unique<DecodedValue>(*other.lower) : nullptr),
      upper(other.upper ? std::make_unique<DecodedValue>(*other.upper) : nullptr),
      inc_lower(other.inc_lower),
      inc_upper(other.inc_upper),
      empty(other.empty) {}

Range& Range::operator=(const Range& other) {
    if (this != &other) {
        Range copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Range Range::make_empty() { return Range(nullptr, nullptr, false, false, true); }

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
    return "?";
}

namespace {

// Decodes one UTF-8 sequence at `i`; returns its length, or 0 when the bytes
// there are not valid UTF-8.
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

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

void append_debug_str(std::string_view text, std::string& out) {
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        const auto len = utf8_sequence(text, i, cp);
        if (len == 0) {
            // Not UTF-8: show the byte rather than guess at a character.
            fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
                    fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
                } else {
                    out.append(text.substr(i, len));
                }
        }
        i += len;
    }
    out += '"';
}

void append_debug(const DecodedValue& v, std::string& out) {
    out += kind_name(v.kind());
    std::visit(
        [&out](const auto& p) {
            using T = std::remove_cvref_t<decltype(p)>;
            if constexpr (std::is_same_v<T, Null>) {
            } else if constexpr (std::is_same_v<T, Bool>) {
                out += p.value ? "(true)" : "(false)";
            } else if constexpr (std::is_same_v<T, F64>) {
                out += '(';
                append_debug_double(p.value, out);
                out += ')';
            } else if constexpr (std::is_same_v<T, Str> || std::is_same_v<T, Decimal> ||
                                 std::is_same_v<T, JsonNumber>) {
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
