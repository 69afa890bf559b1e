#pragma once
// The binary wire form of PostgreSQL values, both ways: result columns are
// decoded by their type OID (with the database's own types looked up in the
// type registry), parameters are encoded for the type the server inferred.
// Integers and floats on the wire are big-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pgcon/error.hpp"
#include "pgcon/pg_type.hpp"
#include "pgcon/type_registry.hpp"
#include "value/decoded_value.hpp"

namespace zorva::pgcon {

using WireBytes = std::span<const std::uint8_t>;

// Values nested deeper than this (records in arrays in records...) are refused
// rather than decoded by ever deeper recursion.
inline constexpr std::size_t kMaxWireDepth = 128;

// The decoded value of one non-NULL wire value of type `oid`. The caller turns
// a NULL column into Null itself.
std::expected<value::DecodedValue, Error> decode_value(std::uint32_t oid, WireBytes bytes,
                                                       const ExtensionOids& registry);

// The layouts, for callers that know them already.
std::expected<value::DecodedValue, Error> decode_array(WireBytes bytes, const ExtensionOids& registry);
std::expected<value::DecodedValue, Error> decode_range(WireBytes bytes, std::uint32_t element_oid,
                                                       const ExtensionOids& registry);
std::expected<value::DecodedValue, Error> decode_multirange(WireBytes bytes, std::uint32_t element_oid,
                                                            const ExtensionOids& registry);
std::expected<value::DecodedValue, Error> decode_record(WireBytes bytes, const ExtensionOids& registry);
std::expected<value::DecodedValue, Error> decode_interval(WireBytes bytes);
std::expected<value::DecodedValue, Error> decode_jsonb(WireBytes bytes);
std::expected<value::DecodedValue, Error> decode_numeric(WireBytes bytes);
std::expected<value::DecodedValue, Error> decode_vector(WireBytes bytes);

// The plain types, read in place without a DecodedValue, for callers that
// turn each cell into something else at once (Python values on an event
// loop). A reader's empty answer means the bytes are not a well-formed value
// of that kind: decode_value then reports why.
enum class ReadKind : std::uint8_t { Other, Bool, Int2, Int4, Int8, Float4, Float8, Text, Array };

// How a value of type `oid` reads in place: Other when only decode_value
// reads it. Text is UTF-8 for the caller to validate; an Array may be one
// flat_array reads.
ReadKind read_kind(std::uint32_t oid, const ExtensionOids& registry) noexcept;
bool read_bool(WireBytes bytes) noexcept;
std::optional<std::int64_t> read_int(ReadKind kind, WireBytes bytes) noexcept;
std::optional<double> read_float(ReadKind kind, WireBytes bytes) noexcept;

// A one-dimensional array read in place: its element type and its elements'
// bytes, each after its length word. Empty for any other array (none or
// several dimensions, or malformed: decode_value then reads it).
struct FlatArray {
    std::uint32_t element_oid = 0;
    std::size_t count = 0;
    WireBytes elements;
};
std::optional<FlatArray> flat_array(WireBytes bytes) noexcept;

// Steps through a FlatArray's elements: the next one's bytes, null for a NULL
// element; false when the elements run past the end of the value. After the
// last element, `at_end` tells whether the value ended there too.
class FlatArrayReader {
public:
    explicit FlatArrayReader(const FlatArray& array) noexcept : bytes_(array.elements) {}
    bool next(std::optional<WireBytes>& element) noexcept;
    bool at_end() const noexcept { return pos_ == bytes_.size(); }

private:
    WireBytes bytes_;
    std::size_t pos_ = 0;
};

enum class IsNull : bool { No = false, Yes = true };

// Appends the parameter's bytes for its inferred type and reports whether the
// parameter is NULL (only for Null, which writes nothing). A value whose own
// layout is not a value of that type is refused, never sent reinterpreted.
std::expected<IsNull, Error> encode_value(const value::DecodedValue& v, const PgType& type, std::string& out);

// A one-dimensional array of the element type; the empty list is the 12 bytes
// of a zero-dimension array that still names the element type.
std::expected<void, Error> encode_array(std::span<const value::DecodedValue> elements, const PgType& element_type,
                                        std::string& out);

// pgvector's layout: dimension count, two unused bytes, then singles.
std::expected<void, Error> encode_vector(std::span<const value::DecodedValue> elements, std::string& out);

// Whether text may be sent as the raw bytes of a parameter of this type (after
// resolving domains): enums and the text-like types.
bool accepts_text_bytes(const PgType& type) noexcept;

// The 16 bytes of a UUID written as hex text; hyphens anywhere are ignored.
std::expected<std::array<std::uint8_t, 16>, Error> parse_uuid_str(std::string_view text);

}  // namespace zorva::pgcon
