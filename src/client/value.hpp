#pragma once
// The shape-decoded tree of one result row: what a row means once the result
// shape has named its fields, told objects from tuples and found enums, groups
// and search hits. The result JSON writer is its reader. A Value owns all its
// parts; nothing in it points back into the row it was decoded from.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "common/box.hpp"
#include "common/variant_access.hpp"
#include "value/decoded_value.hpp"

namespace zorva::client {

class Value;

// Scalars keep the decoded value's payloads unchanged.
using value::Bool;
using value::Bytes;
using value::Date;
using value::Decimal;
using value::F64;
using value::I64;
using value::Interval;
using value::Null;
using value::Str;
using value::Time;
using value::Timestamp;
using value::Timestamptz;
using value::Uuid;

// An absent bound is an unbounded side.
struct Range {
    std::optional<Box<Value>> lower;
    std::optional<Box<Value>> upper;
    bool inc_lower = false;
    bool inc_upper = false;
    bool empty = false;
};
struct Array {
    std::vector<Value> items;
};
// A positional tuple.
struct Tuple {
    std::vector<Value> items;
};
struct Object {
    // In an object decoded along a shape, the names are unique.
    std::vector<std::pair<std::string, Value>> fields;
    std::optional<std::string> type_name;
    // The first field is an id the query did not ask for: the JSON output leaves it out.
    bool has_implicit_id = false;
};
struct Enum {
    std::string type_name;  // `module::Name`
    std::string label;
};
struct Group {
    Object key;  // the grouping keys by name
    std::vector<std::string> grouping;
    std::vector<Value> elements;
};
struct VectorSearch {
    Box<Value> object;
    double distance = 0.0;
};
struct FtsSearch {
    Box<Value> object;
    double score = 0.0;
};

template <class T>
concept Alternative =
    value::detail::one_of<std::remove_cvref_t<T>, Null, Bool, I64, F64, Str, Bytes, Uuid, Decimal, Interval, Date,
                          Time, Timestamp, Timestamptz, Range, Array, Tuple, Object, Enum, Group, VectorSearch,
                          FtsSearch>;

class Value : public VariantAccess<Value> {
public:
    // 21 kinds; their order means nothing outside this tree.
    using Variant = std::variant<Null, Bool, I64, F64, Str, Bytes, Uuid, Decimal, Interval, Date, Time, Timestamp,
                                 Timestamptz, Range, Array, Tuple, Object, Enum, Group, VectorSearch, FtsSearch>;

    Value() noexcept = default;
    template <Alternative T>
    Value(T&& v) : node(std::forward<T>(v)) {}  // NOLINT(google-explicit-constructor): a payload is a value

    const Variant& variant() const noexcept { return node; }

private:
    friend VariantAccess<Value>;
    Variant node;
};

}  // namespace zorva::client
