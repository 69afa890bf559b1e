#pragma once
// The closed set of built-in query-language types in which every standard-library
// parameter and result is typed.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::stdlib {

class ZorvaType {
public:
    // The order is part of the contract: kinds up to AnyPoint carry nothing, Array to
    // Multirange carry one element type, Tuple carries its members.
    enum class Kind : std::uint8_t {
        Str,
        Bool,
        Int16,
        Int32,
        Int64,
        Float32,
        Float64,
        Decimal,
        BigInt,
        Uuid,
        Json,
        Bytes,
        Datetime,
        Duration,
        LocalDatetime,
        LocalDate,
        LocalTime,
        RelativeDuration,
        DateDuration,
        Vector,
        Geometry,
        Geography,
        Box2d,
        Box3d,
        Any,
        AnyOrderable,
        AnyPoint,
        Array,
        Set,
        Optional,
        Range,
        Multirange,
        Tuple,
    };
    static constexpr std::size_t kKindCount = 33;

    // A kind that carries nothing; throws std::logic_error for the others, which need
    // the factories below.
    ZorvaType(Kind simple);  // NOLINT(google-explicit-constructor): a simple kind is a type

    static ZorvaType array(ZorvaType element);
    static ZorvaType set(ZorvaType element);
    static ZorvaType optional(ZorvaType element);
    static ZorvaType range(ZorvaType element);
    static ZorvaType multirange(ZorvaType element);
    static ZorvaType tuple(std::vector<ZorvaType> members);

    Kind kind() const noexcept { return kind_; }
    // Any, AnyOrderable or AnyPoint: placeholders that a call decides.
    bool is_polymorphic() const noexcept;
    // Array, Set, Optional, Range or Multirange.
    bool has_element() const noexcept;
    // The element type; throws std::logic_error when the kind carries none.
    const ZorvaType& element() const;
    // The members of a tuple; empty for every other kind.
    const std::vector<ZorvaType>& members() const noexcept { return children_; }

    // The query-language spelling, e.g. "set<tuple<int64, any>>".
    std::string vexl_name() const;
    // The PostgreSQL type text, e.g. "int4[]" for set<int32>. A tuple has none, and neither
    // has a range or multirange over a type without a built-in PostgreSQL range: both
    // throw std::logic_error, since only catalogue defects can ask for them.
    std::string pg_type() const;

    friend bool operator==(const ZorvaType&, const ZorvaType&) = default;

private:
    ZorvaType(Kind kind, std::vector<ZorvaType> children);

    Kind kind_;
    // One entry for the element kinds, the members for Tuple, empty otherwise.
    std::vector<ZorvaType> children_;
};

// Reads a type from its query-language spelling (the text vexl_name gives back).
// Blanks between the parts are ignored. The error names what was wrong and where.
std::expected<ZorvaType, std::string> parse_type(std::string_view spelling);

}  // namespace zorva::stdlib
