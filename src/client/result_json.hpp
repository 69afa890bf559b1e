#pragma once
// The JSON text of result rows: one document per row, decoded along the
// compiled query's shape and written in a fixed form, a space after every
// colon and every comma. Its forms are the ones an application hands on
// (ISO 8601 dates, times and durations, base64 bytes, numbers as numbers), so
// it is not the JSON form of decoded values that json and jsonb columns use.
// Writing never fails; pure functions.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "client/value.hpp"
#include "common/result_shape.hpp"
#include "value/decoded_value.hpp"

namespace zorva::client {

// The JSON text of one row. Throws std::logic_error only for a broken shape
// (see client/decode.hpp).
std::string row_to_json(const sql::ShapeNode& shape, const value::DecodedValue& row);

// The rows of one shape, each written as row_to_json writes it. Scalars,
// objects and arrays are written straight from the row, without the Value
// tree in between; what it learns of the shape's objects on the first row
// serves the others. The shape must outlive it.
class RowWriter {
public:
    explicit RowWriter(const sql::ShapeNode& shape) : shape_(shape) {}

    // Appends the JSON text of `row` to `out`.
    void write(const value::DecodedValue& row, std::string& out);

private:
    void write_node(const sql::ShapeNode& node, const value::DecodedValue& value, std::optional<std::size_t> at,
                    std::string& out);
    bool streams(const sql::ShapeNode::Object& node);

    const sql::ShapeNode& shape_;
    // Per object node: whether its fields can be written as they are decoded.
    std::unordered_map<const sql::ShapeNode::Object*, bool> streams_;
};

// Appends the JSON text of `value`.
void write(const Value& value, std::string& out);

// Appends one JSON string literal: quotation mark, reverse solidus and the
// characters below U+0020 escaped, everything else as it is. A text that is
// not UTF-8 cannot be a JSON string and is written as the empty string.
void write_str(std::string_view text, std::string& out);

// Microseconds since midnight, wrapped into one day, as "HH:MM:SS" with the
// fraction of fraction_suffix: 45,296,789,000 gives "12:34:56.789".
std::string time(std::int64_t microseconds);

// Microseconds since 2000-01-01 00:00:00 as "YYYY-MM-DDTHH:MM:SS[.ffffff]".
// A year outside 0000-9999 takes the ISO 8601 expanded form with its sign
// ("-0044-03-15", "+10000-01-01"); PostgreSQL's infinities give "infinity"
// and "-infinity".
std::string timestamp(std::int64_t microseconds);

// "" for 0, else "." and the six digits of `microseconds` (0 to 999,999)
// without trailing zeros: 250000 gives ".25".
std::string fraction_suffix(std::int64_t microseconds);

}  // namespace zorva::client
