#pragma once
// The registry of the types a database defines itself (enums, domains,
// composites, ranges and multiranges, arrays of those, pgvector's `vector`), whose OIDs differ from
// database to database. A registry is immutable once built and shared by
// pointer; a holder replaces it whole when the types are discovered again.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zorva::pgcon {

// The catalogue query whose rows build a registry: enums, domains, composites
// and types named "vector", then the arrays of those and of the ranges and
// multiranges users create, then those ranges ("r") and multiranges ("m")
// with their subtype in column 2, then one row "M" carrying the number of
// fraction digits of money amounts (in column 2).
inline constexpr std::string_view kDiscoverTypesSql =
    "SELECT t.oid::int8, t.typtype::text, COALESCE(b.oid, 0)::int8, t.typname::text FROM pg_type t "
    "LEFT JOIN pg_type b ON b.oid = t.typbasetype WHERE t.typtype IN ('e', 'd', 'c') OR t.typname = 'vector' "
    "UNION ALL SELECT a.oid::int8, 'A', e.oid::int8, a.typname::text FROM pg_type a JOIN pg_type e ON e.oid = "
    "a.typelem WHERE a.typcategory = 'A' AND (e.typtype IN ('e', 'd', 'c') OR e.typname = 'vector' OR "
    "(e.typtype IN ('r', 'm') AND e.oid >= 16384)) "
    "UNION ALL SELECT r.rngtypid::int8, 'r', r.rngsubtype::int8, '' FROM pg_range r WHERE r.rngtypid >= 16384 "
    "UNION ALL SELECT r.rngmultitypid::int8, 'm', r.rngsubtype::int8, '' FROM pg_range r WHERE r.rngtypid >= 16384 "
    "UNION ALL SELECT 0, 'M', scale('1'::money::numeric)::int8, 'money'";

// One row of the discovery query, its four columns by position.
struct DiscoveryRow {
    std::int64_t oid = 0;
    std::string typtype;  // "e", "d", "c", "A" for an array, or another letter
    std::int64_t base_oid = 0;  // a domain's base type, an array's element type, or 0
    std::string typname;
};

struct ExtensionOids {
    std::optional<std::uint32_t> vector_oid;
    std::unordered_set<std::uint32_t> enum_oids;
    std::unordered_map<std::uint32_t, std::uint32_t> domain_bases;
    std::unordered_set<std::uint32_t> composite_oids;
    std::unordered_set<std::uint32_t> array_oids;
    // The ranges and multiranges users create, each to its subtype (the
    // built-in ones are decoded by their fixed OIDs).
    std::unordered_map<std::uint32_t, std::uint32_t> range_subtypes;
    std::unordered_map<std::uint32_t, std::uint32_t> multirange_subtypes;
    // Fraction digits of money amounts under the server's lc_monetary (2
    // until discovery says otherwise, as the server itself assumes when its
    // locale gives none).
    std::uint8_t money_scale = 2;

    // Classifies the rows in order; a later row for the same domain replaces
    // its base, and of several types named "vector" the last one wins.
    static ExtensionOids from_discovery_rows(const std::vector<DiscoveryRow>& rows);

    bool is_vector(std::uint32_t oid) const noexcept { return vector_oid && *vector_oid == oid; }
    bool is_enum(std::uint32_t oid) const noexcept { return enum_oids.contains(oid); }
    bool is_composite(std::uint32_t oid) const noexcept { return composite_oids.contains(oid); }
    bool is_array(std::uint32_t oid) const noexcept { return array_oids.contains(oid); }
    std::optional<std::uint32_t> domain_base(std::uint32_t oid) const noexcept {
        const auto it = domain_bases.find(oid);
        if (it == domain_bases.end()) return std::nullopt;
        return it->second;
    }

    std::optional<std::uint32_t> range_subtype(std::uint32_t oid) const noexcept {
        const auto it = range_subtypes.find(oid);
        if (it == range_subtypes.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::uint32_t> multirange_subtype(std::uint32_t oid) const noexcept {
        const auto it = multirange_subtypes.find(oid);
        if (it == multirange_subtypes.end()) return std::nullopt;
        return it->second;
    }

    // Set equality of every field: the order in which rows arrived plays no part.
    friend bool operator==(const ExtensionOids&, const ExtensionOids&) = default;
};

using ExtensionOidsPtr = std::shared_ptr<const ExtensionOids>;

}  // namespace zorva::pgcon
