#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <memory>
#include <optional>

#include "common/text/float_text.hpp"
#include "pgcon/codec.hpp"
#include "pgcon/json_form.hpp"
#include "pgcon/numeric.hpp"
#include "pgcon/oids.hpp"

namespace zorva::pgcon {

using value::DecodedValue;

namespace {

constexpr std::size_t kMaxLength = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

void put_u32(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>((v >> 16) & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}
void put_i32(std::string& out, std::int32_t v) { put_u32(out, static_cast<std::uint32_t>(v)); }
void put_u64(std::string& out, std::uint64_t v) {
    put_u32(out, static_cast<std::uint32_t>(v >> 32));
    put_u32(out, static_cast<std::uint32_t>(v));
}
void put_i64(std::string& out, std::int64_t v) { put_u64(out, static_cast<std::uint64_t>(v)); }
void patch_i32(std::string& out, std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    out[at] = static_cast<char>(u >> 24);
    out[at + 1] = static_cast<char>((u >> 16) & 0xFF);
    out[at + 2] = static_cast<char>((u >> 8) & 0xFF);
    out[at + 3] = static_cast<char>(u & 0xFF);
}

std::unexpected<Error> fail(std::string text) { return std::unexpected(Error::message(std::move(text))); }

// How a refusal names the value: "cannot bind an integer as a parameter of type ...".
const char* describe(value::Kind kind) {
    switch (kind) {
        case value::Kind::Null: return "NULL";
        case value::Kind::Bool: return "a boolean";
        case value::Kind::I64: return "an integer";
        case value::Kind::F64: return "a float";
        case value::Kind::Str: return "a string";
        case value::Kind::Bytes: return "a byte string";
        case value::Kind::Uuid: return "a UUID";
        case value::Kind::Decimal: return "a decimal";
        case value::Kind::Interval: return "an interval";
        case value::Kind::Date: return "a date";
        case value::Kind::Time: return "a time";
        case value::Kind::Timestamp: return "a timestamp";
        case value::Kind::Timestamptz: return "a timestamptz";
        case value::Kind::Array: return "an array";
        case value::Kind::Composite: return "a composite value";
        case value::Kind::Object: return "an object";
        case value::Kind::Range: return "a range";
        case value::Kind::JsonNumber: return "a JSON number";
    }
    return "a value";
}

// A pair the encoding rules do not list: its layout is not a value of the
// parameter's type, and the server could read it as a different value.
std::unexpected<Error> refuse(const DecodedValue& v, const PgType& type) {
    // A point in time needs its zone: the server would read a naive one in the
    // session's time zone, whatever was meant.
    if (v.kind() == value::Kind::Timestamp && type.resolved().oid == oid::kTimestamptz) {
        return fail(fmt::format("cannot bind a timestamp without a time zone (a naive datetime) as a parameter of "
                                "type \"{}\": a datetime needs a timezone (tzinfo), or a cal::local_datetime "
                                "parameter takes it as it is",
                                type.name));
    }
    return fail(fmt::format("cannot bind {} as a parameter of type \"{}\"", describe(v.kind()), type.name));
}

std::expected<IsNull, Error> done() { return IsNull::No; }

std::expected<IsNull, Error> numeric_rule(const DecodedValue& v, std::string& out) {
    std::string written;
    const std::string* source = &written;
    if (const auto* s = v.get_if<value::Str>()) {
        source = &s->value;
    } else if (const auto* d = v.get_if<value::Decimal>()) {
        source = &d->value;
    } else if (const auto* i = v.get_if<value::I64>()) {
        written = fmt::format("{}", i->value);
    } else if (const auto* f = v.get_if<value::F64>()) {
        text::append_float(written, f->value, text::FloatLayout::Plain);
    } else {
        return fail("cannot bind this value as a numeric parameter");
    }
    if (auto ok = numeric::encode(*source, out); !ok) return std::unexpected(std::move(ok.error()));
    return done();
}

std::unexpected<Error> unrepresentable(std::string reason) {
    return std::unexpected(Error::other(std::make_shared<const UnrepresentableValue>(std::move(reason))));
}

std::expected<IsNull, Error> encode_f64(double d, const DecodedValue& v, const PgType& type, std::string& out) {
    if (type.resolved().oid == oid::kFloat4) {
        const auto single = static_cast<float>(d);
        // Rounding to a single may lose digits, as PostgreSQL's own float4
        // input does, but must not turn a finite value into an infinity, nor
        // one that is not zero into zero: the server refuses both as out of
        // range rather than store another number.
        if ((std::isinf(single) && std::isfinite(d)) || (single == 0.0F && d != 0.0)) {
            return unrepresentable(fmt::format("{} is out of range for type \"{}\"",
                                               text::float_text(d, text::FloatLayout::Debug), type.name));
        }
        put_u32(out, std::bit_cast<std::uint32_t>(single));
        return done();
    }
    if (type.resolved().oid == oid::kFloat8) {
        put_u64(out, std::bit_cast<std::uint64_t>(d));
        return done();
    }
    return refuse(v, type);
}

// Reads a JSON number's text as a double the way a strict float parser does:
// optional sign, digits with an optional point and exponent, or inf, infinity
// and nan in any letter case. Out-of-range magnitudes become infinity or zero.
std::optional<double> read_double(const std::string& text) {
    std::string_view s = text;
    std::string_view body = s;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
    if (body.empty()) return std::nullopt;
    bool ok = false;
    const auto lower_eq = [&](std::string_view word) {
        if (body.size() != word.size()) return false;
        for (std::size_t i = 0; i < body.size(); ++i) {
            char c = body[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != word[i]) return false;
        }
        return true;
    };
    if (lower_eq("inf") || lower_eq("infinity") || lower_eq("nan")) {
        ok = true;
    } else {
        std::size_t i = 0, mantissa_digits = 0;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++mantissa_digits;
        if (i < body.size() && body[i] == '.') {
            ++i;
            while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++mantissa_digits;
        }
        ok = mantissa_digits > 0;
        if (ok && i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
            ++i;
            if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
            std::size_t exp_digits = 0;
            while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++exp_digits;
            ok = exp_digits > 0;
        }
        ok = ok && i == body.size();
    }
    if (!ok) return std::nullopt;
    // strtod in the C locale: the process locale must not change what a point means.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, c_locale);
}

std::expected<IsNull, Error> composite_rule(const value::Composite& c, const PgType& type, std::string& out) {
    if (c.items.size() != type.fields.size()) {
        return fail(fmt::format("cannot bind a composite value as {}: it has {} member(s), the type has {}", type.name,
                                c.items.size(), type.fields.size()));
    }
    if (c.items.size() > kMaxLength) return fail("composite is too wide");
    put_i32(out, static_cast<std::int32_t>(c.items.size()));
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        const auto& field = type.fields[i];
        if (!field.type) {
            return fail(fmt::format("cannot bind a composite value as {}: field {} has no known type", type.name,
                                    field.name));
        }
        put_u32(out, field.type->oid);
        const std::size_t at = out.size();
        put_i32(out, -1);
        auto null = encode_value(c.items[i], *field.type, out);
        if (!null) return std::unexpected(std::move(null.error()));
        if (*null == IsNull::No) {
            const std::size_t len = out.size() - at - 4;
            if (len > kMaxLength) return fail("composite field is too large");
            patch_i32(out, at, static_cast<std::int32_t>(len));
        }
    }
    return done();
}

std::expected<IsNull, Error> range_rule(const value::Range& r, const PgType& range_type, std::string& out) {
    if (r.empty) {
        out += '\x01';
        return done();
    }
    const PgType& subtype = *range_type.inner;
    std::uint8_t flags = 0;
    if (r.inc_lower) flags |= 0x02;
    if (r.inc_upper) flags |= 0x04;
    if (!r.lower) flags |= 0x08;
    if (!r.upper) flags |= 0x10;
    out += static_cast<char>(flags);
    for (const auto* bound : {r.lower.get(), r.upper.get()}) {
        if (bound == nullptr) continue;
        // A NULL bound has no bytes; an unbounded side is an absent bound.
        if (bound->is_null()) return fail("cannot bind a range with a NULL bound: leave the bound out instead");
        std::string buf;
        auto null = encode_value(*bound, subtype, buf);
        if (!null) return std::unexpected(std::move(null.error()));
        if (buf.size() > kMaxLength) return fail("range bound is too large");
        put_i32(out, static_cast<std::int32_t>(buf.size()));
        out += buf;
    }
    return done();
}

// A multirange: the count, then each range with its length, as the server's
// binary input reads it.
std::expected<IsNull, Error> multirange_rule(const std::vector<DecodedValue>& items, const PgType& multirange,
                                             std::string& out) {
    if (items.size() > kMaxLength) return fail("multirange has too many ranges");
    put_i32(out, static_cast<std::int32_t>(items.size()));
    for (const auto& item : items) {
        const auto* r = item.get_if<value::Range>();
        if (r == nullptr) {
            return fail(fmt::format("cannot bind {} as a range of type \"{}\"", describe(item.kind()), multirange.name));
        }
        const std::size_t at = out.size();
        put_i32(out, 0);
        auto written = range_rule(*r, multirange, out);
        if (!written) return written;
        const std::size_t len = out.size() - at - 4;
        if (len > kMaxLength) return fail("range is too large");
        patch_i32(out, at, static_cast<std::int32_t>(len));
    }
    return IsNull::No;
}

void put_jsonb_text(std::string_view text, std::string& out) {
    out += '\x01';
    out += text;
}

// The first NaN or infinity anywhere in a value, which JSON cannot hold: the
// JSON writer puts null in its place, fine for output, but a parameter would
// store null where the caller gave a number.
std::optional<double> non_finite_float(const DecodedValue& v) {
    if (const auto* f = v.get_if<value::F64>()) {
        return std::isfinite(f->value) ? std::nullopt : std::optional<double>(f->value);
    }
    const auto first_of = [](const std::vector<DecodedValue>& items) -> std::optional<double> {
        for (const auto& item : items) {
            if (auto found = non_finite_float(item)) return found;
        }
        return std::nullopt;
    };
    if (const auto* a = v.get_if<value::Array>()) return first_of(a->items);
    if (const auto* c = v.get_if<value::Composite>()) return first_of(c->items);
    if (const auto* o = v.get_if<value::Object>()) {
        for (const auto& [key, item] : o->pairs) {
            if (auto found = non_finite_float(item)) return found;
        }
        return std::nullopt;
    }
    if (const auto* r = v.get_if<value::Range>()) {
        for (const auto* bound : {r->lower.get(), r->upper.get()}) {
            if (bound == nullptr) continue;
            if (auto found = non_finite_float(*bound)) return found;
        }
    }
    return std::nullopt;
}

// Whether a text anywhere in a value (a string, an object's key) holds a NUL
// character, which jsonb refuses even escaped as \u0000.
bool holds_nul(const DecodedValue& v) {
    if (const auto* s = v.get_if<value::Str>()) return s->value.find('\0') != std::string::npos;
    const auto any_of = [](const std::vector<DecodedValue>& items) {
        return std::any_of(items.begin(), items.end(), [](const DecodedValue& item) { return holds_nul(item); });
    };
    if (const auto* a = v.get_if<value::Array>()) return any_of(a->items);
    if (const auto* c = v.get_if<value::Composite>()) return any_of(c->items);
    if (const auto* o = v.get_if<value::Object>()) {
        return std::any_of(o->pairs.begin(), o->pairs.end(), [](const auto& pair) {
            return pair.first.find('\0') != std::string::npos || holds_nul(pair.second);
        });
    }
    return false;
}

// The first value anywhere inside a JSON document that JSON has no form of:
// the tree form would store a date as an object of its day count, a byte
// string as bare hex digits and a range as an object of its flags, which read
// back as something other than the value given.
std::optional<value::Kind> without_json_form(const DecodedValue& v) {
    switch (v.kind()) {
        case value::Kind::Bytes:
        case value::Kind::Interval:
        case value::Kind::Date:
        case value::Kind::Time:
        case value::Kind::Timestamp:
        case value::Kind::Timestamptz:
        case value::Kind::Range: return v.kind();
        default: break;
    }
    const auto first_of = [](const std::vector<DecodedValue>& items) -> std::optional<value::Kind> {
        for (const auto& item : items) {
            if (auto found = without_json_form(item)) return found;
        }
        return std::nullopt;
    };
    if (const auto* a = v.get_if<value::Array>()) return first_of(a->items);
    if (const auto* c = v.get_if<value::Composite>()) return first_of(c->items);
    if (const auto* o = v.get_if<value::Object>()) {
        for (const auto& [key, item] : o->pairs) {
            if (auto found = without_json_form(item)) return found;
        }
    }
    return std::nullopt;
}

// Writes the jsonb body of a composite or a list (as an array) or an object;
// for json (`as_json`), the same text without jsonb's version byte.
std::expected<IsNull, Error> put_jsonb_value(const DecodedValue& v, std::string& out, bool as_json = false) {
    if (const auto bad = non_finite_float(v)) {
        return unrepresentable(fmt::format("{} cannot be bound as {}: JSON numbers have no NaN or infinity",
                                           text::float_text(*bad, text::FloatLayout::Debug),
                                           as_json ? "json" : "jsonb"));
    }
    if (const auto kind = without_json_form(v)) {
        return unrepresentable(fmt::format("{} cannot be bound inside {}: JSON has no such value; give its text",
                                           describe(*kind), as_json ? "json" : "jsonb"));
    }
    if (!as_json && holds_nul(v)) {
        return unrepresentable("a string holding a NUL character cannot be sent as \"jsonb\": PostgreSQL text cannot hold one");
    }
    if (!as_json) out += '\x01';
    if (const auto* o = v.get_if<value::Object>()) {
        write_cached_object_json(o->pairs, out);
    } else {
        write_cached_json(v, out);
    }
    return done();
}

}  // namespace

bool accepts_text_bytes(const PgType& type) noexcept {
    const PgType& r = type.resolved();
    if (r.kind == PgType::Kind::Enum) return true;
    switch (r.oid) {
        case oid::kBytea:
        case oid::kName:
        case oid::kText:
        case oid::kJson:
        case oid::kUnknown:
        case oid::kBpchar:
        case oid::kVarchar: return true;
        default: return false;
    }
}

std::expected<std::array<std::uint8_t, 16>, Error> parse_uuid_str(std::string_view text) {
    const auto bad = [&] { return fail(fmt::format("invalid UUID string: \"{}\"", text)); };
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::array<std::uint8_t, 16> out{};
    std::size_t n = 0;  // hex digits seen
    for (const char c : text) {
        if (c == '-') continue;
        const int v = nibble(c);
        if (v < 0 || n >= 32) return bad();
        if (n % 2 == 0) {
            out[n / 2] = static_cast<std::uint8_t>(v << 4);
        } else {
            out[n / 2] |= static_cast<std::uint8_t>(v);
        }
        ++n;
    }
    if (n != 32) return bad();
    return out;
}

namespace {

// PostgreSQL's own limit on array dimensions.
constexpr std::size_t kMaxEncodedArrayDims = 6;

// Whether a list is a value of the element type itself (a JSON array, a
// vector, a multirange) rather than one more dimension of the array.
bool takes_lists(const PgType& element) {
    const PgType& r = element.resolved();
    return r.oid == oid::kJsonb || r.oid == oid::kJson || r.kind == PgType::Kind::Multirange ||
           element.name == "vector" || r.name == "vector";
}

// The dimensions of nested lists of one length at each level, and their
// innermost values in row-major order; lists of other lengths, or lists
// beside other values, fail as the server's own array input does.
std::expected<std::vector<std::size_t>, Error> dimensions(std::span<const DecodedValue> elements,
                                                          std::vector<const DecodedValue*>& leaves) {
    std::vector<std::size_t> dims{elements.size()};
    leaves.clear();
    for (const auto& e : elements) leaves.push_back(&e);
    for (;;) {
        const auto is_list = [](const DecodedValue* v) { return v->kind() == value::Kind::Array; };
        if (std::none_of(leaves.begin(), leaves.end(), is_list)) return dims;
        const std::size_t n = leaves.front()->kind() == value::Kind::Array
                                  ? leaves.front()->get<value::Array>().items.size()
                                  : 0;
        const bool matching = std::all_of(leaves.begin(), leaves.end(), [&](const DecodedValue* v) {
            return is_list(v) && v->get<value::Array>().items.size() == n;
        });
        if (!matching) return fail("multidimensional arrays must have sub-arrays of matching dimensions");
        if (dims.size() == kMaxEncodedArrayDims) {
            return fail(fmt::format("number of array dimensions exceeds the maximum allowed ({})", kMaxEncodedArrayDims));
        }
        dims.push_back(n);
        std::vector<const DecodedValue*> next;
        next.reserve(leaves.size() * n);
        for (const auto* v : leaves) {
            for (const auto& item : v->get<value::Array>().items) next.push_back(&item);
        }
        leaves = std::move(next);
        if (n == 0) return dims;
    }
}

}  // namespace

std::expected<void, Error> encode_array(std::span<const DecodedValue> elements, const PgType& element_type,
                                        std::string& out) {
    // Nested lists of one length each are the rows of a multidimensional
    // array; the server would read one dimension of lists as nothing it has.
    std::vector<std::size_t> dims{elements.size()};
    std::vector<const DecodedValue*> leaves;
    if (!elements.empty() && !takes_lists(element_type)) {
        auto found = dimensions(elements, leaves);
        if (!found) return std::unexpected(std::move(found.error()));
        dims = std::move(*found);
    } else {
        for (const auto& e : elements) leaves.push_back(&e);
    }
    if (leaves.empty()) {
        put_i32(out, 0);
        put_i32(out, 0);
        put_u32(out, element_type.oid);
        return {};
    }
    if (leaves.size() > kMaxLength) return fail("array has too many elements");
    bool has_null = false;
    for (const auto* e : leaves) has_null = has_null || e->is_null();
    put_i32(out, static_cast<std::int32_t>(dims.size()));
    put_i32(out, has_null ? 1 : 0);
    put_u32(out, element_type.oid);
    for (const auto d : dims) {
        put_i32(out, static_cast<std::int32_t>(d));
        put_i32(out, 1);
    }
    for (const auto* element : leaves) {
        const auto& e = *element;
        if (e.is_null()) {
            put_i32(out, -1);
            continue;
        }
        const std::size_t at = out.size();
        put_i32(out, 0);
        auto null = encode_value(e, element_type, out);
        if (!null) return std::unexpected(std::move(null.error()));
        const std::size_t len = out.size() - at - 4;
        if (len > kMaxLength) return fail("array element is too large");
        patch_i32(out, at, static_cast<std::int32_t>(len));
    }
    return {};
}

std::expected<void, Error> encode_vector(std::span<const DecodedValue> elements, std::string& out) {
    if (elements.size() >= 65536) return fail("vector has too many dimensions to encode");
    const std::size_t start = out.size();
    out += static_cast<char>(elements.size() >> 8);
    out += static_cast<char>(elements.size() & 0xFF);
    out += '\0';
    out += '\0';
    for (const auto& e : elements) {
        float f;
        if (const auto* i = e.get_if<value::I64>()) {
            f = static_cast<float>(i->value);
        } else if (const auto* d = e.get_if<value::F64>()) {
            f = static_cast<float>(d->value);
            // A finite component past the largest single is refused as the
            // server's own vector input refuses it, not sent as an infinity.
            if (std::isinf(f) && std::isfinite(d->value)) {
                out.resize(start);
                return unrepresentable(fmt::format("{} is out of range for type \"vector\"",
                                                   text::float_text(d->value, text::FloatLayout::Debug)));
            }
        } else {
            out.resize(start);
            return fail(fmt::format("cannot encode {} as a vector element", value::debug_string(e)));
        }
        put_u32(out, std::bit_cast<std::uint32_t>(f));
    }
    return {};
}

namespace {

std::expected<IsNull, Error> encode_into(const DecodedValue& v, const PgType& type, std::string& out) {
    using namespace oid;
    if (v.is_null()) return IsNull::Yes;
    // Every value bound to numeric itself goes through its decimal text.
    if (type.oid == kNumeric) return numeric_rule(v, out);
    // The rows whose bytes do not depend on the declared type see through
    // domains; the others compare the parameter's own type.
    const PgType& base = type.resolved();
    switch (v.kind()) {
        case value::Kind::Null: return IsNull::Yes;
        case value::Kind::Bool:
            if (base.oid != kBool) return refuse(v, type);
            out += v.get<value::Bool>().value ? '\x01' : '\x00';
            return done();
        case value::Kind::I64: {
            const std::int64_t i = v.get<value::I64>().value;
            // A domain over an integer, a float or numeric takes an integer as
            // its base type does; only the base type's layout goes out.
            if (base.oid == kInt2 || base.oid == kInt4) {
                const bool small = base.oid == kInt2;
                const std::int64_t lo = small ? std::numeric_limits<std::int16_t>::min()
                                              : std::numeric_limits<std::int32_t>::min();
                const std::int64_t hi = small ? std::numeric_limits<std::int16_t>::max()
                                              : std::numeric_limits<std::int32_t>::max();
                if (i < lo || i > hi) {
                    return unrepresentable(fmt::format("integer {} is out of range for type \"{}\"", i, type.name));
                }
                if (small) {
                    out += static_cast<char>((i >> 8) & 0xFF);
                    out += static_cast<char>(i & 0xFF);
                } else {
                    put_i32(out, static_cast<std::int32_t>(i));
                }
                return done();
            }
            if (base.oid == kInt8) {
                put_i64(out, i);
                return done();
            }
            // The float nearest to the integer, as the server's own casts from
            // int8 give it (float4 straight from the integer, not through a
            // double).
            if (base.oid == kFloat4) return encode_f64(static_cast<double>(static_cast<float>(i)), v, type, out);
            if (base.oid == kFloat8) return encode_f64(static_cast<double>(i), v, type, out);
            if (base.oid == kNumeric) return numeric_rule(v, out);
            // An OID is an unsigned 32-bit number (catalogue lookups by OID).
            if (base.oid == kOid) {
                if (i < 0 || i > std::numeric_limits<std::uint32_t>::max()) {
                    return unrepresentable(fmt::format("integer {} is out of range for type \"{}\"", i, type.name));
                }
                put_u32(out, static_cast<std::uint32_t>(i));
                return done();
            }
            return refuse(v, type);
        }
        case value::Kind::F64:
            if (base.oid == kNumeric) return numeric_rule(v, out);
            return encode_f64(v.get<value::F64>().value, v, type, out);
        case value::Kind::Str: {
            const auto& s = v.get<value::Str>().value;
            if (type.oid == kUuid) {
                auto uuid = parse_uuid_str(s);
                if (!uuid) return std::unexpected(std::move(uuid.error()));
                out.append(reinterpret_cast<const char*>(uuid->data()), uuid->size());
                return done();
            }
            // Text of the server holds no NUL: refused here, before the
            // statement is sent (the server's refusal would abort a
            // transaction), with a reason that says what is wrong.
            const bool text_like = type.oid == kJsonb || (accepts_text_bytes(type) && base.oid != kBytea);
            if (text_like && s.find('\0') != std::string::npos) {
                return unrepresentable(fmt::format(
                    "a string holding a NUL character cannot be sent as \"{}\": PostgreSQL text cannot hold one",
                    type.name));
            }
            if (type.oid == kJsonb) {
                put_jsonb_text(s, out);
                return done();
            }
            if (accepts_text_bytes(type)) {
                out += s;
                return done();
            }
            return fail(fmt::format("cannot bind a string as a parameter of type \"{}\"", type.name));
        }
        case value::Kind::Bytes: {
            if (base.oid != kBytea) return refuse(v, type);
            const auto& b = v.get<value::Bytes>().value;
            out.append(reinterpret_cast<const char*>(b.data()), b.size());
            return done();
        }
        case value::Kind::Uuid: {
            if (base.oid != kUuid) return refuse(v, type);
            const auto& u = v.get<value::Uuid>().value;
            out.append(reinterpret_cast<const char*>(u.data()), u.size());
            return done();
        }
        case value::Kind::Decimal: {
            if (base.oid != kNumeric) return refuse(v, type);
            if (auto ok = numeric::encode(v.get<value::Decimal>().value, out); !ok) {
                return std::unexpected(std::move(ok.error()));
            }
            return done();
        }
        case value::Kind::Interval: {
            if (base.oid != kInterval) return refuse(v, type);
            const auto& iv = v.get<value::Interval>();
            put_i64(out, iv.microseconds);
            put_i32(out, iv.days);
            put_i32(out, iv.months);
            return done();
        }
        case value::Kind::Date:
            if (base.oid != kDate) return refuse(v, type);
            put_i32(out, v.get<value::Date>().value);
            return done();
        case value::Kind::Time:
            if (base.oid != kTime) return refuse(v, type);
            put_i64(out, v.get<value::Time>().value);
            return done();
        case value::Kind::Timestamp:
            if (base.oid != kTimestamp) return refuse(v, type);
            put_i64(out, v.get<value::Timestamp>().value);
            return done();
        case value::Kind::Timestamptz:
            if (base.oid != kTimestamptz) return refuse(v, type);
            put_i64(out, v.get<value::Timestamptz>().value);
            return done();
        case value::Kind::Array: {
            const auto& items = v.get<value::Array>().items;
            // A list for a JSON value is a JSON array, as a tuple is.
            if (base.oid == kJsonb || base.oid == kJson) return put_jsonb_value(v, out, base.oid == kJson);
            if (type.name == "vector") {
                if (auto ok = encode_vector(items, out); !ok) return std::unexpected(std::move(ok.error()));
                return done();
            }
            if (base.kind == PgType::Kind::Multirange && base.inner) return multirange_rule(items, base, out);
            // An array layout sent for a type that is not an array would be
            // read as some other value (bytea would take it as its bytes).
            if (type.kind != PgType::Kind::Array || !type.inner) return refuse(v, type);
            if (auto ok = encode_array(items, *type.inner, out); !ok) return std::unexpected(std::move(ok.error()));
            return done();
        }
        case value::Kind::Composite: {
            const auto& c = v.get<value::Composite>();
            if (type.oid == kJsonb) return put_jsonb_value(v, out);
            if (base.oid == kJson) return put_jsonb_value(v, out, true);
            if (type.kind == PgType::Kind::Composite) return composite_rule(c, type, out);
            return fail("cannot bind a composite value as a query parameter");
        }
        case value::Kind::Object:
            // json keeps the text it is given: the object's own order and keys.
            if (base.oid == kJson) return put_jsonb_value(v, out, true);
            if (base.oid != kJsonb) return refuse(v, type);
            return put_jsonb_value(v, out);
        case value::Kind::Range:
            if (base.kind != PgType::Kind::Range || !base.inner) return refuse(v, type);
            return range_rule(v.get<value::Range>(), base, out);
        case value::Kind::JsonNumber: {
            const auto& text = v.get<value::JsonNumber>().value;
            if (type.oid == kJsonb) {
                put_jsonb_text(text, out);
                return done();
            }
            if (accepts_text_bytes(type)) {
                out += text;
                return done();
            }
            const auto d = read_double(text);
            if (!d) {
                return fail(fmt::format("cannot bind the JSON number {} as a parameter of type \"{}\"", text,
                                        type.name));
            }
            return encode_f64(*d, v, type, out);
        }
    }
    return refuse(v, type);
}

}  // namespace

std::expected<IsNull, Error> encode_value(const DecodedValue& v, const PgType& type, std::string& out) {
    const std::size_t start = out.size();
    auto result = encode_into(v, type, out);
    // Nothing is kept of a value that failed half-way.
    if (!result) out.resize(start);
    return result;
}

}  // namespace zorva::pgcon
