#pragma once
// Decoded values as JSON: jsonb results are read into decoded values, and
// values bound to jsonb parameters are written as JSON text.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pgcon/error.hpp"
#include "value/decoded_value.hpp"

namespace zorva::pgcon {

// Arrays and objects nested deeper than this are refused when reading, so a
// hostile document cannot exhaust the stack of whoever walks the value later.
inline constexpr std::size_t kMaxJsonDepth = 1000;

// JSON text to a decoded value. Numbers that are integers within the signed
// 64-bit range become I64, every other number JsonNumber with its exact text;
// objects come out with their keys in ascending byte order, and of a repeated
// key the last value wins. An empty or blank text is Null.
std::expected<value::DecodedValue, Error> json_to_cached(std::string_view text);

// Reads exactly one JSON document (nothing but white space around it) into a
// decoded value, as json_to_cached converts it; a blank text is an error.
std::expected<value::DecodedValue, Error> json_document_to_cached(std::string_view text);

// A decoded value as a JSON tree. Cannot fail: values with no JSON counterpart
// (non-finite floats, unreadable JSON number texts) become null.
nlohmann::json cached_to_json(const value::DecodedValue& v);

// Compact JSON text. Arrays, composites and objects keep their stored order
// (an object's repeated keys included) and JSON numbers their text; every
// other value is written as its tree form.
void write_cached_json(const value::DecodedValue& v, std::string& out);
void write_cached_object_json(const std::vector<std::pair<std::string, value::DecodedValue>>& pairs,
                              std::string& out);

}  // namespace zorva::pgcon
