/*
 * Decodes PostgreSQL's binary wire format into DecodedValue trees. decode_value enters decode_at,
 * which picks a decoder by type OID; arrays, ranges and records come back to decode_at for their
 * parts with a greater depth, which is how nesting is bounded. Sizes are checked before bytes are
 * read, and the first failure is handed up in place of a partial value. read_kind, the read
 * functions and the flat array reader form a second path over the same byte helpers, which reads
 * simple values and one-dimensional arrays without building a tree.
 */
#include <fmt/format.h>

#include <bit>
#include <cstring>
#include <vector>

#include "pgcon/codec.hpp"
#include "pgcon/json_form.hpp"
#include "pgcon/numeric.hpp"
#include "pgcon/oids.hpp"
#include "pgcon/text_form.hpp"
#include "pgcon/utf8.hpp"

namespace zorva::pgcon {

using value::DecodedValue;
using Result = std::expected<DecodedValue, Error>;

namespace {

// PostgreSQL's own limit on array dimensions.
constexpr std::int32_t kMaxArrayDims = 6;

// Reads four bytes, highest first: 00 00 01 02 gives 258. There is no bounds check here, so the
// caller must already know that at + 4 lies within `b`.
std::uint32_t be_u32(WireBytes b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           std::uint32_t{b[at + 3]};
}
// The bits are kept and read as signed, so FF FF FF FF becomes -1, the length word that marks a
// NULL.
std::int32_t be_i32(WireBytes b, std::size_t at) { return static_cast<std::int32_t>(be_u32(b, at)); }
std::uint64_t be_u64(WireBytes b, std::size_t at) {
    return (std::uint64_t{be_u32(b, at)} << 32) | be_u32(b, at + 4);
}
std::int64_t be_i64(WireBytes b, std::size_t at) { return static_cast<std::int64_t>(be_u64(b, at)); }

std::unexpected<Error> malformed(std::string text) { return std::unexpected(Error::message("malformed " + text)); }

// A big-endian integer of exactly `width` bytes (2, 4 or 8).
std::optional<std::int64_t> exact_int(WireBytes b, std::size_t width) noexcept {
    // The size test makes the unchecked reads below valid.
    if (b.size() != width) return std::nullopt;
    switch (width) {
        // The shift is done in int, and the cast brings back the sign: FF FE is 65534 as an int
        // and -2 as an int16_t.
        case 2: return static_cast<std::int16_t>((b[0] << 8) | b[1]);
        case 4: return be_i32(b, 0);
        // Serves width 8. Any other width would also land here and read eight bytes, so callers
        // keep to 2, 4 and 8.
        default: return be_i64(b, 0);
    }
}

// Gives the optional from exact_int an error, for decoders that must report why they failed.
std::expected<std::int64_t, Error> fixed_int(WireBytes b, std::size_t width) {
    if (const auto v = exact_int(b, width)) return *v;
    return std::unexpected(Error(WireLengthError{}));
}

// Bytes that are not valid UTF-8 fail with the error from as_utf8. The text is copied, so the
// value does not depend on the wire buffer.
Result text_value(WireBytes b) {
    auto text = as_utf8(b);
    if (!text) return std::unexpected(std::move(text.error()));
    return DecodedValue{value::Str{std::string(*text)}};
}

// Reads a length-prefixed piece at `pos`: -1 means NULL (when allowed), any
// other negative length or a piece running past the end is malformed.
struct Piece {
    // Tells a NULL from a piece of length zero; `bytes` is empty for both.
    bool null = false;
    // A view into the caller's buffer, not a copy.
    WireBytes bytes;
};

// Requires pos <= b.size(), or the unsigned subtractions would wrap; each successful read keeps
// that true. On success `pos` stands just after the piece: 00 00 00 02 41 42 read from 0 yields
// two bytes and moves `pos` to 6.
std::expected<Piece, Error> read_piece(WireBytes b, std::size_t& pos, const char* what, const char* item,
                                       bool null_allowed) {
    if (b.size() - pos < 4) return malformed(fmt::format("{}: {} length runs past the end of the value", what, item));
    const std::int32_t len = be_i32(b, pos);
    pos += 4;
    if (len == -1 && null_allowed) return Piece{true, {}};
    // Also catches -1 where a NULL is not allowed, as for range bounds.
    if (len < 0) return malformed(fmt::format("{}: negative {} length {}", what, item, len));
    // Compares with the bytes left instead of adding to `pos`, so a huge length cannot overflow
    // the sum.
    if (static_cast<std::size_t>(len) > b.size() - pos) {
        return malformed(fmt::format("{}: {} of {} bytes runs past the end of the value", what, item, len));
    }
    Piece p{false, b.subspan(pos, static_cast<std::size_t>(len))};
    pos += static_cast<std::size_t>(len);
    return p;
}

// Declared ahead because the container decoders below call it and it calls them.
Result decode_at(std::uint32_t oid, WireBytes b, const ExtensionOids& reg, std::size_t depth);

// The header holds the dimension count, a flags word, the element OID, and then a length and a
// lower bound per dimension; the elements follow in one flat run. The flags and lower bounds are
// not read, so an array with custom bounds decodes like any other.
Result array_at(WireBytes b, const ExtensionOids& reg, std::size_t depth) {
    if (b.size() < 12) return malformed(fmt::format("array: expected at least 12 bytes of header, got {}", b.size()));
    const std::int32_t ndims = be_i32(b, 0);
    const std::uint32_t element_oid = be_u32(b, 8);
    if (ndims == 0) return DecodedValue{value::Array{}};
    // Bounding `ndims` first keeps the header size below small: two dimensions need 12 + 16 = 28
    // bytes.
    if (ndims < 0 || ndims > kMaxArrayDims) return malformed(fmt::format("array: {} dimensions", ndims));
    const std::size_t header = 12 + 8 * static_cast<std::size_t>(ndims);
    if (b.size() < header) {
        return malformed(fmt::format("array: {} dimensions need {} bytes of header, got {}", ndims, header, b.size()));
    }
    std::vector<std::size_t> dims(static_cast<std::size_t>(ndims));
    std::size_t total = 1;
    // Every element takes at least its 4-byte length word, which bounds the
    // count before anything is allocated.
    const std::size_t max_elements = (b.size() - header) / 4;
    for (std::size_t d = 0; d < dims.size(); ++d) {
        // Steps of 8 skip the lower bound that follows each length.
        const std::int32_t len = be_i32(b, 12 + 8 * d);
        if (len < 0) return malformed(fmt::format("array: negative dimension length {}", len));
        dims[d] = static_cast<std::size_t>(len);
    }
    // Must run before the next loop, which divides by each dimension. One zero empties the whole
    // array, whatever the other lengths say.
    for (const auto d : dims) {
        if (d == 0) return DecodedValue{value::Array{}};  // no elements at all, as the server reads it
    }
    for (const auto d : dims) {
        // Dividing tests the product without overflowing it. With 40 bytes after the header,
        // max_elements is 10; for dimensions 3 and 4, `total` becomes 3, then 3 > 10 / 4 = 2
        // refuses the 12 elements.
        if (d > max_elements || total > max_elements / d) {
            return malformed(fmt::format("array: more elements than {} bytes can hold", b.size()));
        }
        total *= d;
    }
    std::vector<DecodedValue> items;
    items.reserve(total);
    std::size_t pos = header;
    for (std::size_t i = 0; i < total; ++i) {
        auto piece = read_piece(b, pos, "array", "element", true);
        if (!piece) return std::unexpected(std::move(piece.error()));
        if (piece->null) {
            // A default DecodedValue stands for NULL. The element type is not looked up for it, so
            // an array holding only NULLs decodes even when its element OID is unknown.
            items.emplace_back();
            continue;
        }
        auto item = decode_at(element_oid, piece->bytes, reg, depth + 1);
        if (!item) return item;
        items.push_back(std::move(*item));
    }
    // Bytes beyond the elements mean the dimensions announced too few.
    if (pos != b.size()) return malformed(fmt::format("array: {} bytes after the last element", b.size() - pos));
    // More dimensions nest row-major: the last dimension varies fastest.
    for (std::size_t d = dims.size(); d-- > 1;) {
        // Each pass packs the flat list into rows as long as dimension d, from the innermost
        // outwards. For 2 x 3 x 4, 24 items become 6 rows of 4, then 2 rows of 3. The loop stops
        // before dimension 0, which is the array returned at the end.
        std::vector<DecodedValue> outer;
        outer.reserve(items.size() / dims[d]);
        for (std::size_t start = 0; start < items.size(); start += dims[d]) {
            value::Array row;
            // The item count is the product of the dimensions still to be packed, so it divides
            // evenly by dims[d] and the last row never runs past the end.
            row.items.assign(std::make_move_iterator(items.begin() + static_cast<long>(start)),
                             std::make_move_iterator(items.begin() + static_cast<long>(start + dims[d])));
            outer.emplace_back(std::move(row));
        }
        items = std::move(outer);
    }
    return DecodedValue{value::Array{std::move(items)}};
}

// A flags byte comes first, then the bounds that exist, each with a length word. The int4 range
// [1,5) is 02, then length 4 and value 1, then length 4 and value 5; 02 marks the lower bound as
// inclusive.
Result range_at(WireBytes b, std::uint32_t element_oid, const ExtensionOids& reg, std::size_t depth) {
    if (b.empty()) return malformed("range: no flags byte");
    const std::uint8_t flags = b[0];
    // An empty range has no bounds to read, so the other flags do not matter.
    if (flags & 0x01) return DecodedValue{value::Range::make_empty()};
    std::size_t pos = 1;
    value::Range r;
    r.inc_lower = (flags & 0x02) != 0;
    r.inc_upper = (flags & 0x04) != 0;
    // Both calls share `pos`, so the lower bound must be read before the upper one, as they lie on
    // the wire.
    const auto bound = [&](std::unique_ptr<DecodedValue>& slot) -> std::expected<void, Error> {
        auto piece = read_piece(b, pos, "range", "bound", false);
        if (!piece) return std::unexpected(std::move(piece.error()));
        auto v = decode_at(element_oid, piece->bytes, reg, depth + 1);
        if (!v) return std::unexpected(std::move(v.error()));
        slot = std::make_unique<DecodedValue>(std::move(*v));
        return {};
    };
    // 0x08 marks a range without a lower bound and 0x10 one without an upper. Nothing is on the
    // wire for it, and the pointer stays null.
    if (!(flags & 0x08)) {
        if (auto ok = bound(r.lower); !ok) return std::unexpected(std::move(ok.error()));
    }
    if (!(flags & 0x10)) {
        if (auto ok = bound(r.upper); !ok) return std::unexpected(std::move(ok.error()));
    }
    return DecodedValue{std::move(r)};
}

// A count followed by length-prefixed ranges, all with the same element type. The result is an
// Array of Range values; there is no separate multirange value.
Result multirange_at(WireBytes b, std::uint32_t element_oid, const ExtensionOids& reg, std::size_t depth) {
    if (b.size() < 4) return malformed(fmt::format("multirange: expected at least 4 bytes, got {}", b.size()));
    const std::int32_t count = be_i32(b, 0);
    if (count < 0) return malformed(fmt::format("multirange: negative range count {}", count));
    // Each range needs at least its length word, so 12 bytes can hold no more than (12 - 4) / 4 =
    // 2. This also keeps a false count from driving the reserve below.
    if (static_cast<std::size_t>(count) > (b.size() - 4) / 4) {
        return malformed(fmt::format("multirange: {} ranges cannot fit in {} bytes", count, b.size()));
    }
    std::vector<DecodedValue> ranges;
    ranges.reserve(static_cast<std::size_t>(count));
    std::size_t pos = 4;
    for (std::int32_t i = 0; i < count; ++i) {
        auto piece = read_piece(b, pos, "multirange", "range", false);
        if (!piece) return std::unexpected(std::move(piece.error()));
        // range_at does not test the depth itself; the raised depth is checked when its bounds
        // reach decode_at.
        auto r = range_at(piece->bytes, element_oid, reg, depth + 1);
        if (!r) return r;
        ranges.push_back(std::move(*r));
    }
    if (pos != b.size()) return malformed(fmt::format("multirange: {} bytes after the last range", b.size() - pos));
    return DecodedValue{value::Array{std::move(ranges)}};
}

// Each field carries its own type OID, so a record decodes without knowing the definition of its
// composite type. Field names are not on the wire and do not appear in the result.
Result record_at(WireBytes b, const ExtensionOids& reg, std::size_t depth) {
    if (b.size() < 4) return malformed(fmt::format("record: expected at least 4 bytes, got {}", b.size()));
    const std::int32_t count = be_i32(b, 0);
    if (count < 0) return malformed(fmt::format("record: negative field count {}", count));
    // Each field takes at least its type OID and length word.
    if (static_cast<std::size_t>(count) > (b.size() - 4) / 8) {
        return malformed(fmt::format("record: {} fields cannot fit in {} bytes", count, b.size()));
    }
    std::vector<DecodedValue> fields;
    fields.reserve(static_cast<std::size_t>(count));
    std::size_t pos = 4;
    for (std::int32_t i = 0; i < count; ++i) {
        // The count test above only proves room for the smallest fields; a long earlier field may
        // have used up the bytes.
        if (b.size() - pos < 4) return malformed("record: field type runs past the end of the value");
        const std::uint32_t field_oid = be_u32(b, pos);
        pos += 4;
        auto piece = read_piece(b, pos, "record", "field", true);
        if (!piece) return std::unexpected(std::move(piece.error()));
        // The type OID has been passed over but not looked up, so a NULL field of an unknown type
        // is no error.
        if (piece->null) {
            fields.emplace_back();
            continue;
        }
        auto f = decode_at(field_oid, piece->bytes, reg, depth + 1);
        if (!f) return f;
        fields.push_back(std::move(*f));
    }
    if (pos != b.size()) return malformed(fmt::format("record: {} bytes after the last field", b.size() - pos));
    return DecodedValue{value::Composite{std::move(fields)}};
}

// The arrays of the built-in types that are decoded.
bool builtin_array(std::uint32_t oid) noexcept {
    using namespace oid;
    // Both decode_at and read_kind consult this list, so a change here alters the full decoding
    // and the choice of the flat path together.
    switch (oid) {
        case kBoolArray:
        case kByteaArray:
        case kInt2Array:
        case kInt4Array:
        case kTextArray:
        case kBpcharArray:
        case kVarcharArray:
        case kInt8Array:
        case kFloat4Array:
        case kFloat8Array:
        case kNumericArray:
        case kRecordArray:
        case kUuidArray:
        case kJsonbArray:
        case kCharArray:
        case kNameArray:
        case kOidArray:
        case kJsonArray:
        case kDateArray:
        case kTimeArray:
        case kTimestampArray:
        case kTimestamptzArray:
        case kIntervalArray:
        case kTimetzArray:
        case kMoneyArray:
        case kPointArray:
        case kLsegArray:
        case kPathArray:
        case kBoxArray:
        case kPolygonArray:
        case kLineArray:
        case kCircleArray:
        case kInetArray:
        case kCidrArray:
        case kMacaddrArray:
        case kMacaddr8Array:
        case kBitArray:
        case kVarbitArray:
        case kInt4RangeArray:
        case kNumRangeArray:
        case kTsRangeArray:
        case kTstzRangeArray:
        case kDateRangeArray:
        case kInt8RangeArray:
        case kInt4MultirangeArray:
        case kNumMultirangeArray:
        case kTsMultirangeArray:
        case kTstzMultirangeArray:
        case kDateMultirangeArray:
        case kInt8MultirangeArray: return true;
        default: return false;
    }
}

// "char" is one byte: ASCII as itself, the others as the server writes
// them (a backslash and three octal digits), and 0 as the empty text.
Result char_value(WireBytes b) {
    if (b.size() > 1) return std::unexpected(Error(WireLengthError{}));
    const std::uint8_t c = b.empty() ? 0 : b[0];
    if (c == 0) return DecodedValue{value::Str{}};
    if (c < 0x80) return DecodedValue{value::Str{std::string(1, static_cast<char>(c))}};
    // Byte 0xE9 is 233, octal 351, and becomes the four characters \351. Written raw, it would not
    // be valid UTF-8.
    return DecodedValue{value::Str{fmt::format("\\{:03o}", c)}};
}

// Widening float to double is exact: 3F C0 00 00 gives 1.5.
double be_single(WireBytes b, std::size_t at) { return static_cast<double>(std::bit_cast<float>(be_u32(b, at))); }

// The order of the tests decides who wins: vector, then the fixed built-in OIDs, then built-in
// arrays and text forms, and only then the registry. A registry entry therefore cannot change how
// a built-in OID is read, except by naming it as the vector type.
Result decode_at(std::uint32_t oid, WireBytes b, const ExtensionOids& reg, std::size_t depth) {
    using namespace oid;
    // The outermost value has depth 0, and a value at exactly kMaxWireDepth is still decoded.
    // Testing here covers every path that recurses.
    if (depth > kMaxWireDepth) {
        return std::unexpected(Error::message(fmt::format("value nested more than {} levels deep", kMaxWireDepth)));
    }
    // pgvector's type has no fixed OID; it is tested before anything else.
    if (reg.is_vector(oid)) return decode_vector(b);
    switch (oid) {
        case kBool: return DecodedValue{value::Bool{read_bool(b)}};
        case kBytea: return DecodedValue{value::Bytes{std::vector<std::uint8_t>(b.begin(), b.end())}};
        case kName:
        case kText:
        case kUnknown:
        case kBpchar:
        case kVarchar: return text_value(b);
        case kInt8:
        case kInt2:
        case kInt4: {
            // The three integer types differ only in wire width and share one 64-bit value type.
            auto v = fixed_int(b, oid == kInt8 ? 8 : oid == kInt4 ? 4 : 2);
            if (!v) return std::unexpected(std::move(v.error()));
            return DecodedValue{value::I64{*v}};
        }
        case kFloat4:
        case kFloat8: {
            const auto v = read_float(oid == kFloat4 ? ReadKind::Float4 : ReadKind::Float8, b);
            if (!v) return std::unexpected(Error(WireLengthError{}));
            return DecodedValue{value::F64{*v}};
        }
        case kDate: {
            auto v = fixed_int(b, 4);
            if (!v) return std::unexpected(std::move(v.error()));
            return DecodedValue{value::Date{static_cast<std::int32_t>(*v)}};
        }
        case kTime:
        case kTimestamp:
        case kTimestamptz: {
            auto v = fixed_int(b, 8);
            if (!v) return std::unexpected(std::move(v.error()));
            // All three are the same 8-byte integer on the wire; only the OID tells them apart, so
            // the raw count goes into a different wrapper.
            if (oid == kTime) return DecodedValue{value::Time{*v}};
            if (oid == kTimestamp) return DecodedValue{value::Timestamp{*v}};
            return DecodedValue{value::Timestamptz{*v}};
        }
        case kInterval: return decode_interval(b);
        case kNumeric: return decode_numeric(b);
        case kRecord: return record_at(b, reg, depth);
        case kUuid: {
            // The size must be known before memcpy takes 16 bytes.
            if (b.size() != 16) return std::unexpected(Error(WireLengthError{}));
            value::Uuid u;
            std::memcpy(u.value.data(), b.data(), 16);
            return DecodedValue{u};
        }
        case kJsonb: return decode_jsonb(b);
        // json keeps the text it was given (spacing, key order, repeated
        // keys): it arrives as that text.
        case kJson: return text_value(b);
        // Whatever bytes came are ignored; the result is the same default value that stands for
        // NULL.
        case kVoid: return DecodedValue{};
        case kChar: return char_value(b);
        case kOid: {
            if (b.size() != 4) return std::unexpected(Error(WireLengthError{}));
            // OIDs are unsigned, so fixed_int would be wrong here: FF FF FF FF must read as
            // 4294967295, not -1.
            return DecodedValue{value::I64{be_u32(b, 0)}};
        }
        case kInt4Range: return range_at(b, kInt4, reg, depth);
        case kNumRange: return range_at(b, kNumeric, reg, depth);
        case kTsRange: return range_at(b, kTimestamp, reg, depth);
        case kTstzRange: return range_at(b, kTimestamptz, reg, depth);
        case kDateRange: return range_at(b, kDate, reg, depth);
        case kInt8Range: return range_at(b, kInt8, reg, depth);
        case kInt4Multirange: return multirange_at(b, kInt4, reg, depth);
        case kNumMultirange: return multirange_at(b, kNumeric, reg, depth);
        case kTsMultirange: return multirange_at(b, kTimestamp, reg, depth);
        case kTstzMultirange: return multirange_at(b, kTimestamptz, reg, depth);
        case kDateMultirange: return multirange_at(b, kDate, reg, depth);
        case kInt8Multirange: return multirange_at(b, kInt8, reg, depth);
        default: break;
    }
    if (builtin_array(oid)) return array_at(b, reg, depth);
    if (has_text_form(oid)) {
        auto text = text_form(oid, b, reg.money_scale);
        if (!text) return std::unexpected(std::move(text.error()));
        return DecodedValue{value::Str{std::move(*text)}};
    }
    // An enum value arrives as its label, so it needs no lookup beyond knowing that the OID is an
    // enum.
    if (reg.is_enum(oid)) return text_value(b);
    if (reg.is_composite(oid)) return record_at(b, reg, depth);
    // Only the fact that it is an array comes from the registry; the element OID is read from the
    // value's own header.
    if (reg.is_array(oid)) return array_at(b, reg, depth);
    // Range bytes do not name their element type, so the registry has to supply it, unlike for
    // arrays and records.
    if (const auto sub = reg.range_subtype(oid)) return range_at(b, *sub, reg, depth);
    if (const auto sub = reg.multirange_subtype(oid)) return multirange_at(b, *sub, reg, depth);
    // A domain reads as its base type; a cycle in a hand-made registry ends at
    // the depth limit.
    if (const auto base = reg.domain_base(oid)) return decode_at(*base, b, reg, depth + 1);
    return std::unexpected(Error::unknown_type_oid(oid));
}

}  // namespace

// Says which of the direct readers fits an OID. Arrays known only through the registry, and every
// type without a direct reader, come out as Other.
ReadKind read_kind(std::uint32_t oid, const ExtensionOids& registry) noexcept {
    using namespace oid;
    if (registry.is_vector(oid)) return ReadKind::Other;  // decode_at tests it first too
    switch (oid) {
        case kBool: return ReadKind::Bool;
        case kInt2: return ReadKind::Int2;
        case kInt4: return ReadKind::Int4;
        case kInt8: return ReadKind::Int8;
        case kFloat4: return ReadKind::Float4;
        case kFloat8: return ReadKind::Float8;
        case kName:
        case kText:
        case kUnknown:
        case kBpchar:
        case kVarchar: return ReadKind::Text;
        default: return builtin_array(oid) ? ReadKind::Array : ReadKind::Other;
    }
}

bool read_bool(WireBytes b) noexcept { return !b.empty() && b[0] != 0; }

// Any kind besides Int8 and Int4 is read as two bytes, so call it only with an integer kind. No
// value means the size did not match.
std::optional<std::int64_t> read_int(ReadKind kind, WireBytes b) noexcept {
    return exact_int(b, kind == ReadKind::Int8 ? 8 : kind == ReadKind::Int4 ? 4 : 2);
}

// Any kind besides Float4 is read as eight bytes, so call it only with a float kind.
std::optional<double> read_float(ReadKind kind, WireBytes b) noexcept {
    if (kind == ReadKind::Float4) {
        if (b.size() != 4) return std::nullopt;
        return be_single(b, 0);
    }
    if (b.size() != 8) return std::nullopt;
    return std::bit_cast<double>(be_u64(b, 0));
}

// Accepts only an array with one dimension and at least one element. No value does not mean
// malformed: empty and multi-dimensional arrays also end here, and array_at can decode them. The
// elements themselves are not checked yet; FlatArrayReader does that as it goes.
std::optional<FlatArray> flat_array(WireBytes b) noexcept {
    constexpr std::size_t kHeader = 20;  // dimensions, flags, element type, length, lower bound
    if (b.size() < kHeader || be_i32(b, 0) != 1) return std::nullopt;
    const std::int32_t len = be_i32(b, 12);
    // An element takes at least its length word.
    if (len <= 0 || static_cast<std::size_t>(len) > (b.size() - kHeader) / 4) return std::nullopt;
    // The bytes start at the first length word, where a reader begins. They are a view, so the
    // wire buffer must outlive the result.
    return FlatArray{be_u32(b, 8), static_cast<std::size_t>(len), b.subspan(kHeader)};
}

// Returns false both at the end of the bytes and at a broken length, so only a comparison with the
// announced count tells the two apart. It relies on pos_ never passing the end, which each
// successful step keeps true.
bool FlatArrayReader::next(std::optional<WireBytes>& element) noexcept {
    if (bytes_.size() - pos_ < 4) return false;
    const std::int32_t len = be_i32(bytes_, pos_);
    pos_ += 4;
    if (len == -1) {
        // NULL is an empty optional, while a zero-length element is an optional holding an empty
        // view.
        element.reset();
        return true;
    }
    // pos_ is already past the length word when this fails, so another call would take element
    // bytes for a length. Stop at the first false.
    if (len < 0 || static_cast<std::size_t>(len) > bytes_.size() - pos_) return false;
    element = bytes_.subspan(pos_, static_cast<std::size_t>(len));
    pos_ += static_cast<std::size_t>(len);
    return true;
}

// Starts the depth count at 0, as do the other entry points below that take a registry.
Result decode_value(std::uint32_t oid, WireBytes bytes, const ExtensionOids& registry) {
    return decode_at(oid, bytes, registry, 0);
}

Result decode_array(WireBytes bytes, const ExtensionOids& registry) { return array_at(bytes, registry, 0); }

// The caller names the element type because the bytes do not carry it; decode_array and
// decode_record find theirs on the wire.
Result decode_range(WireBytes bytes, std::uint32_t element_oid, const ExtensionOids& registry) {
    return range_at(bytes, element_oid, registry, 0);
}

Result decode_multirange(WireBytes bytes, std::uint32_t element_oid, const ExtensionOids& registry) {
    return multirange_at(bytes, element_oid, registry, 0);
}

Result decode_record(WireBytes bytes, const ExtensionOids& registry) { return record_at(bytes, registry, 0); }

Result decode_interval(WireBytes b) {
    if (b.size() != 16) return malformed(fmt::format("interval: expected 16 bytes, got {}", b.size()));
    // The wire puts the time first, then days, then months, and the value takes them in reverse.
    // One month, two days and three seconds arrive as 3000000, 2, 1 and become {1, 2, 3000000}.
    return DecodedValue{value::Interval{be_i32(b, 12), be_i32(b, 8), be_i64(b, 0)}};
}

Result decode_jsonb(WireBytes b) {
    // Without a first byte, the subspan(1) below would start past the end.
    if (b.empty()) return malformed("jsonb: no format version byte");
    // The version byte is skipped unchecked: the text after it is what counts.
    auto text = as_utf8(b.subspan(1));
    if (!text) return std::unexpected(std::move(text.error()));
    return json_document_to_cached(*text);
}

Result decode_numeric(WireBytes b) {
    auto text = numeric::decode(b);
    if (!text) return std::unexpected(std::move(text.error()));
    return DecodedValue{value::Decimal{std::move(*text)}};
}

// The header is a two-byte dimension count and two bytes that are not read; the elements follow as
// 4-byte floats without length words, so none can be NULL.
Result decode_vector(WireBytes b) {
    if (b.size() < 4) return malformed(fmt::format("vector: expected at least 4 bytes of header, got {}", b.size()));
    const std::size_t dims = (std::size_t{b[0]} << 8) | b[1];
    // Three dimensions need 4 + 12 = 16 bytes. The count is at most 65535, so the product cannot
    // overflow, and the exact match makes the reads in the loop valid.
    const std::size_t needed = 4 + 4 * dims;
    if (b.size() != needed) {
        return malformed(fmt::format("vector: {} dimensions need {} bytes, got {}", dims, needed, b.size()));
    }
    std::vector<DecodedValue> items;
    items.reserve(dims);
    for (std::size_t i = 0; i < dims; ++i) items.emplace_back(value::F64{be_single(b, 4 + 4 * i)});
    return DecodedValue{value::Array{std::move(items)}};
}

}  // namespace zorva::pgcon
