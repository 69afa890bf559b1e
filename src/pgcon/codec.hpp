#pragma once
// The binary wire form of PostgreSQL values, both ways: result columns are
// decoded by their type OID (with the database's own types looked up in the
// type registry), parameters are encoded for the type the server inferred.
// Integers and floats on the wire are big-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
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
