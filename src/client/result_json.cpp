#include "client/result_json.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "client/decode.hpp"
#include "common/civil_date.hpp"
#include "common/text/base64.hpp"
#include "common/text/float_text.hpp"
#include "common/text/integer.hpp"
#include "common/text/json_number.hpp"
#include "common/text/json_string.hpp"
#include "common/text/utf8.hpp"
#include "value/infinity.hpp"
#include "value/json_text.hpp"
#include "value/record_slots.hpp"

namespace zorva::client {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
constexpr std::int64_t kDaysTo2000 = 10'957;  // 1970-01-01 to 2000-01-01

// Floor division, so that times before 2000 fall on the earlier day with a
// positive time of day.
std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The remainder that goes with floor_div, taken without multiplying the quotient
// back: near the ends of the 64-bit range that product overflows.
std::int64_t floor_mod(std::int64_t a, std::int64_t b) noexcept {
    const std::int64_t r = a % b;
    return (r != 0 && (r < 0) != (b < 0)) ? r + b : r;
}

void append_2(std::string& out, unsigned v) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}

// At least four digits; a year outside 0000-9999 carries its sign (ISO 8601's
// expanded form), so that the text still orders and reads back.
void append_year(std::string& out, std::int64_t year) {
    if (year < 0) out += '-';
    if (year > 9999) out += '+';
    const std::uint64_t magnitude = year < 0 ? 0 - static_cast<std::uint64_t>(year) : static_cast<std::uint64_t>(year);
    for (std::uint64_t scale = 1000; scale > 1 && magnitude < scale; scale /= 10) out += '0';
    text::append_int(out, magnitude);
}

void append_date(std::string& out, std::int64_t days_since_2000) {
    const civil::CivilDate d = civil::civil_from_days(days_since_2000 + kDaysTo2000);
    append_year(out, d.year);
    out += '-';
    append_2(out, d.month);
    out += '-';
    append_2(out, d.day);
}

void append_fraction(std::string& out, std::int64_t microseconds) {
    if (microseconds == 0) return;
    char digits[6];
    auto rest = static_cast<std::uint32_t>(microseconds);
    for (int i = 5; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    std::size_t n = 6;
    while (digits[n - 1] == '0') --n;
    out += '.';
    out.append(digits, n);
}

void append_time(std::string& out, std::int64_t microseconds) {
    const std::int64_t seconds = floor_div(microseconds, kMicrosPerSecond);
    const std::int64_t fraction = floor_mod(microseconds, kMicrosPerSecond);
    const auto of_day = static_cast<unsigned>(((seconds % 86'400) + 86'400) % 86'400);
    append_2(out, of_day / 3600);
    out += ':';
    append_2(out, of_day / 60 % 60);
    out += ':';
    append_2(out, of_day % 60);
    append_fraction(out, fraction);
}

using value::infinity_text;

void append_timestamp(std::string& out, std::int64_t microseconds) {
    if (auto inf = infinity_text(microseconds)) {
        out += *inf;
        return;
    }
    const std::int64_t days = floor_div(microseconds, kMicrosPerDay);
    append_date(out, days);
    out += 'T';
    append_time(out, floor_mod(microseconds, kMicrosPerDay));
}

// ISO 8601: P, then years, months and days, each with its own sign; then T and
// hours, minutes and seconds, all with the sign of the microseconds.
void append_duration(std::string& out, const Interval& v) {
    // No duration of years and hours means PostgreSQL's infinite intervals.
    if (auto inf = infinity_text(v)) {
        out += *inf;
        return;
    }
    out += 'P';
    const std::int32_t years = v.months / 12;
    const std::int32_t months = v.months % 12;
    const auto part = [&](std::int64_t n, char unit) {
        if (n == 0) return;
        text::append_int(out, n);
        out += unit;
    };
    part(years, 'Y');
    part(months, 'M');
    part(v.days, 'D');
    const std::uint64_t u = v.microseconds < 0 ? 0 - static_cast<std::uint64_t>(v.microseconds)
                                               : static_cast<std::uint64_t>(v.microseconds);
    const std::string_view sign = v.microseconds < 0 ? "-" : "";
    const std::uint64_t hours = u / 3'600'000'000;
    const std::uint64_t minutes = u % 3'600'000'000 / 60'000'000;
    const std::uint64_t seconds = u / 1'000'000 % 60;
    const std::uint64_t fraction = u % 1'000'000;
    if (u != 0) {
        out += 'T';
        const auto time_part = [&](std::uint64_t n, char unit) {
            if (n == 0) return;
            out += sign;
            text::append_int(out, n);
            out += unit;
        };
        time_part(hours, 'H');
        time_part(minutes, 'M');
        if (seconds != 0 || fraction != 0) {
            out += sign;
            text::append_int(out, seconds);
            append_fraction(out, static_cast<std::int64_t>(fraction));
            out += 'S';
        }
    }
    if (out.back() == 'P') out += "T0S";
}

void write_f64(double v, std::string& out) {
    if (std::isfinite(v)) {
        text::append_float(out, v, text::FloatLayout::Json);
    } else {
        out += "null";
    }
}

// A decimal goes bare only where its text is a JSON number that means the
// same number to a float reader: ".5", "+3", "007" or "1e400" would make the
// document invalid or change the value, so they are written as strings.
void write_decimal(const std::string& text, std::string& out) {
    if (text::is_json_number(text)) {
        if (auto v = text::read_float(text); v && std::isfinite(*v)) {
            out += text;
            return;
        }
    }
    write_str(text, out);
}

// A number read from a JSON document keeps its own text, as a decimal does:
// a float would round an integer past 2^53 or a long fraction. Text that is
// no JSON number is read as a float, as before.
void write_json_number(const std::string& text, std::string& out) {
    if (text::is_json_number(text)) {
        write_decimal(text, out);
    } else {
        write_f64(text::read_float(text).value_or(std::numeric_limits<double>::quiet_NaN()), out);
    }
}

void write_object_members(const Object& o, std::size_t from, std::string& out) {
    out += '{';
    for (std::size_t i = from; i < o.fields.size(); ++i) {
        if (i != from) out += ", ";
        write_str(o.fields[i].first, out);
        out += ": ";
        write(o.fields[i].second, out);
    }
    out += '}';
}

// The list and range layouts, shared by the writer over values and the one over
// decoded rows, which differ only in how an item or a bound is written.
template <class Items, class WriteItem>
void write_list(const Items& items, std::string& out, WriteItem write_item) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) out += ", ";
        write_item(items[i], out);
    }
    out += ']';
}

template <class R, class WriteBound>
void write_range(const R& v, std::string& out, WriteBound write_bound) {
    if (v.empty) {
        out += "{\"empty\": true}";
        return;
    }
    out += "{\"lower\": ";
    write_bound(v.lower, out);
    out += v.inc_lower ? ", \"inc_lower\": true" : ", \"inc_lower\": false";
    out += ", \"upper\": ";
    write_bound(v.upper, out);
    out += v.inc_upper ? ", \"inc_upper\": true}" : ", \"inc_upper\": false}";
}

void write_items(const std::vector<Value>& items, std::string& out) {
    write_list(items, out, [](const Value& item, std::string& o) { write(item, o); });
}

// The grouping texts, compactly; a text that cannot be written leaves the list empty.
void write_grouping(const std::vector<std::string>& grouping, std::string& out) {
    for (const std::string& g : grouping) {
        if (!text::is_utf8(g)) {
            out += "[]";
            return;
        }
    }
    out += '[';
    for (std::size_t i = 0; i < grouping.size(); ++i) {
        if (i != 0) out += ',';
        text::append_json_string(out, grouping[i]);
    }
    out += ']';
}

void write_bound(const std::optional<Box<Value>>& bound, std::string& out) {
    if (bound) {
        write(**bound, out);
    } else {
        out += "null";
    }
}

template <class Int>
void write_quoted_timestamp(Int microseconds, std::string_view suffix, std::string& out) {
    out += '"';
    if (auto inf = infinity_text(microseconds)) {
        out += *inf;
    } else {
        append_timestamp(out, microseconds);
        out += suffix;
    }
    out += '"';
}

struct Writer {
    std::string& out;

    void operator()(const Null&) const { out += "null"; }
    void operator()(const Bool& v) const { out += v.value ? "true" : "false"; }
    void operator()(const I64& v) const { text::append_int(out, v.value); }
    void operator()(const F64& v) const { write_f64(v.value, out); }
    void operator()(const Str& v) const { write_str(v.value, out); }
    void operator()(const Bytes& v) const {
        out += '"';
        text::append_base64(out, v.value);
        out += '"';
    }
    void operator()(const Uuid& v) const {
        out += '"';
        value::append_uuid_text(v.value, out);
        out += '"';
    }
    void operator()(const Decimal& v) const { write_decimal(v.value, out); }
    void operator()(const Interval& v) const {
        out += '"';
        append_duration(out, v);
        out += '"';
    }
    void operator()(const Date& v) const {
        out += '"';
        if (auto inf = infinity_text(v.value)) {
            out += *inf;
        } else {
            append_date(out, v.value);
        }
        out += '"';
    }
    void operator()(const Time& v) const {
        out += '"';
        // The end of the day PostgreSQL's time reaches, not the midnight it began with.
        if (v.value == kMicrosPerDay) {
            out += "24:00:00";
        } else {
            append_time(out, v.value);
        }
        out += '"';
    }
    void operator()(const Timestamp& v) const { write_quoted_timestamp(v.value, "", out); }
    void operator()(const Timestamptz& v) const { write_quoted_timestamp(v.value, "+00:00", out); }
    void operator()(const Range& v) const {
        write_range(v, out, [](const auto& bound, std::string& o) { write_bound(bound, o); });
    }
    void operator()(const Array& v) const { write_items(v.items, out); }
    void operator()(const Tuple& v) const { write_items(v.items, out); }
    void operator()(const Object& v) const {
        // The implicit id was added for the decoder's sake, not asked for.
        write_object_members(v, v.has_implicit_id && !v.fields.empty() ? 1 : 0, out);
    }
    void operator()(const Enum& v) const { write_str(v.label, out); }
    void operator()(const Group& v) const {
        out += "{\"key\": ";
        write_object_members(v.key, 0, out);
        out += ", \"grouping\": ";
        write_grouping(v.grouping, out);
        out += ", \"elements\": ";
        write_items(v.elements, out);
        out += '}';
    }
    void operator()(const VectorSearch& v) const {
        out += "{\"object\": ";
        write(*v.object, out);
        out += ", \"distance\": ";
        write_f64(v.distance, out);
        out += '}';
    }
    void operator()(const FtsSearch& v) const {
        out += "{\"object\": ";
        write(*v.object, out);
        out += ", \"score\": ";
        write_f64(v.score, out);
        out += '}';
    }
};

using N = sql::ShapeNode;

// As the Value decoder, which the writer falls back on and must agree with byte for byte.
constexpr auto kJsonSlots = value::Slots::OfRecords;
constexpr auto kJsonMissingList = value::MissingList::AsNull;
constexpr auto kJsonOddPointers = sql::OddPointers::Refuse;

void write_decoded(const value::DecodedValue& value, std::string& out);

void write_decoded_items(const std::vector<value::DecodedValue>& items, std::string& out) {
    write_list(items, out, [](const value::DecodedValue& item, std::string& o) { write_decoded(item, o); });
}

void write_decoded_bound(const std::unique_ptr<value::DecodedValue>& bound, std::string& out) {
    if (bound) {
        write_decoded(*bound, out);
    } else {
        out += "null";
    }
}

// What write(cached_to_value(value)) writes, without building the Value.
struct DecodedWriter {
    std::string& out;

    template <class T>
        requires Alternative<T>
    void operator()(const T& v) const {
        Writer{out}(v);  // the scalars: the payloads are the same
    }
    void operator()(const value::Array& v) const { write_decoded_items(v.items, out); }
    void operator()(const value::Composite& v) const { write_decoded_items(v.items, out); }
    void operator()(const value::Object& v) const {
        out += '{';
        for (std::size_t i = 0; i < v.pairs.size(); ++i) {
            if (i != 0) out += ", ";
            write_str(v.pairs[i].first, out);
            out += ": ";
            write_decoded(v.pairs[i].second, out);
        }
        out += '}';
    }
    void operator()(const value::Range& v) const {
        write_range(v, out, [](const auto& bound, std::string& o) { write_decoded_bound(bound, o); });
    }
    void operator()(const value::JsonNumber& v) const { write_json_number(v.value, out); }
};

void write_decoded(const value::DecodedValue& value, std::string& out) {
    std::visit(DecodedWriter{out}, value.variant());
}

}  // namespace

// An object writes its fields as it decodes them unless a name repeats (the
// decoder then keeps one value per name) or a pointer is one the decoder
// refuses; those objects, rare or broken, go through the tree.
bool RowWriter::streams(const N::Object& node) {
    if (const auto it = streams_.find(&node); it != streams_.end()) return it->second;
    bool plain = true;
    std::vector<const std::string*> names;
    for (const N& pointer : node.pointers) {
        const std::string* name = sql::pointer_name(pointer);
        const sql::PointerRole role = sql::pointer_role(pointer, name, kJsonOddPointers);
        if (role == sql::PointerRole::Broken) {
            plain = false;
            break;
        }
        if (role == sql::PointerRole::TypeMarker) continue;
        for (const std::string* seen : names) plain = plain && *seen != *name;
        names.push_back(name);
    }
    streams_.emplace(&node, plain);
    return plain;
}

void RowWriter::write_node(const N& node, const value::DecodedValue& value, std::optional<std::size_t> at,
                           std::string& out) {
    if (const auto* s = node.get_if<N::Scalar>()) {
        write_decoded(value::slot<kJsonSlots>(value, at.value_or(s->position)), out);
        return;
    }
    if (const auto* o = node.get_if<N::Object>(); o != nullptr && streams(*o)) {
        const value::DecodedValue& record = at ? value : value::slot<kJsonSlots>(value, o->position);
        if (record.is_null()) {
            out += "null";
            return;
        }
        // The implicit id is the first field; the JSON leaves it out.
        bool skip = o->has_implicit_id;
        bool first = true;
        out += '{';
        for (const N& pointer : o->pointers) {
            const std::string* name = sql::pointer_name(pointer);
            if (sql::pointer_role(pointer, name, kJsonOddPointers) == sql::PointerRole::TypeMarker) continue;
            if (skip) {
                skip = false;
                continue;
            }
            if (!first) out += ", ";
            first = false;
            write_str(*name, out);
            out += ": ";
            write_node(pointer, record, std::nullopt, out);
        }
        out += '}';
        return;
    }
    if (const auto* a = node.get_if<N::Array>()) {
        const value::ListSlot list =
            value::list_slot<kJsonSlots, kJsonMissingList>(value, at.value_or(a->position), *a->element);
        if (list.null) {
            out += "null";
            return;
        }
        out += '[';
        for (std::size_t i = 0; list.items != nullptr && i < list.items->size(); ++i) {
            if (i != 0) out += ", ";
            write_node(*a->element, (*list.items)[i], 0, out);
        }
        out += ']';
        return;
    }
    client::write(decode_inner(node, value, at), out);
}

void RowWriter::write(const value::DecodedValue& row, std::string& out) {
    std::optional<std::size_t> at;
    if (const auto* o = shape_.get_if<N::Object>(); o != nullptr && o->position == 0) at = 0;
    if (const auto* t = shape_.get_if<N::Tuple>(); t != nullptr && t->position == 0) at = 0;
    write_node(shape_, row, at, out);
}

std::string row_to_json(const sql::ShapeNode& shape, const value::DecodedValue& row) {
    std::string out;
    RowWriter(shape).write(row, out);
    return out;
}

void write(const Value& value, std::string& out) { std::visit(Writer{out}, value.variant()); }

void write_str(std::string_view text, std::string& out) {
    if (!text::is_utf8(text)) {
        out += "\"\"";
        return;
    }
    text::append_json_string(out, text);
}

std::string time(std::int64_t microseconds) {
    std::string out;
    append_time(out, microseconds);
    return out;
}

std::string timestamp(std::int64_t microseconds) {
    std::string out;
    append_timestamp(out, microseconds);
    return out;
}

std::string fraction_suffix(std::int64_t microseconds) {
    std::string out;
    append_fraction(out, microseconds);
    return out;
}

}  // namespace zorva::client
