/*
 * Reads, prints and translates the types of the query language, which form a tree: a kind plus
 * child types. One table, indexed by kind, serves both directions: the parser searches it for a
 * word and casts the position to a kind, while vexl_name and pg_type look the kind up. Parse
 * errors come back as text in std::expected, whereas misuse of a type, such as asking a simple one
 * for its element, throws std::logic_error.
 */
#include "core/stdlib/zorva_type.hpp"

#include <fmt/format.h>

#include <array>
#include <stdexcept>
#include <utility>

namespace zorva::stdlib {
namespace {

using Kind = ZorvaType::Kind;

struct Spelling {
    std::string_view vexl;
    std::string_view pg;  // empty for the kinds whose PostgreSQL text is derived
};

// Indexed by Kind.
constexpr std::array<Spelling, ZorvaType::kKindCount> kSpellings{{
    {"str", "text"},
    {"bool", "bool"},
    {"int16", "int2"},
    {"int32", "int4"},
    {"int64", "int8"},
    {"float32", "float4"},
    {"float64", "float8"},
    {"decimal", "numeric"},
    {"bigint", "numeric"},
    {"uuid", "uuid"},
    {"json", "jsonb"},
    {"bytes", "bytea"},
    {"datetime", "timestamptz"},
    {"duration", "interval"},
    {"cal::local_datetime", "timestamp"},
    {"cal::local_date", "date"},
    {"cal::local_time", "time"},
    {"cal::relative_duration", "interval"},
    {"cal::date_duration", "interval"},
    {"pgvector::vector", "vector"},
    {"postgis::geometry", "geometry"},
    {"postgis::geography", "geography"},
    {"postgis::box2d", "box2d"},
    {"postgis::box3d", "box3d"},
    {"any", "anyelement"},
    {"anyorderable", "anyelement"},
    {"anypoint", "anyelement"},
    {"array", ""},
    {"set", ""},
    {"optional", ""},
    {"range", ""},
    {"multirange", ""},
    {"tuple", ""},
}};

// The parser casts such an index back to a Kind, so the enum and kSpellings must keep the same
// order.
constexpr auto index(Kind k) { return static_cast<std::size_t>(k); }

// Both tests compare positions in the enum, so a new kind must be placed in the right stretch.
// Tuple lies outside both, since it takes a list of members instead of one element.
bool is_simple(Kind k) { return index(k) <= index(Kind::AnyPoint); }
bool is_wrapper(Kind k) { return index(k) >= index(Kind::Array) && index(k) <= index(Kind::Multirange); }

// PostgreSQL's built-in range types by bound type; the multirange name follows the same
// stem.
std::string_view range_stem(Kind element) {
    // Decimal and BigInt share a stem because both are numeric in PostgreSQL. An empty result
    // means there is no built-in range, which pg_type turns into an exception.
    switch (element) {
        case Kind::Int32: return "int4";
        case Kind::Int64: return "int8";
        case Kind::Decimal:
        case Kind::BigInt: return "num";
        case Kind::Datetime: return "tstz";
        case Kind::LocalDatetime: return "ts";
        case Kind::LocalDate: return "date";
        default: return {};
    }
}

// Recursive descent over the text, with pos_ as the only moving state. For "array<int64>" the word
// ends at offset 5, '<' moves to 6, the nested call reads to 11 and '>' ends at 12, the size of
// the text.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::expected<ZorvaType, std::string> whole() {
        auto t = type();
        if (!t) return t;
        skip_blanks();
        // Without this check "str>" would be accepted as str.
        if (pos_ != text_.size()) return fail("unexpected text after the type");
        return t;
    }

private:
    std::expected<ZorvaType, std::string> type() {
        skip_blanks();
        const auto start = pos_;
        // A double colon belongs to the word, so "cal::local_date" is read whole; a single colon
        // ends it.
        while (pos_ < text_.size() && (is_name_char(text_[pos_]) || text_.substr(pos_, 2) == "::")) {
            pos_ += text_.substr(pos_, 2) == "::" ? 2 : 1;
        }
        const auto word = text_.substr(start, pos_ - start);
        if (word.empty()) return fail("expected a type name");
        for (std::size_t k = 0; k < kSpellings.size(); ++k) {
            if (kSpellings[k].vexl != word) continue;
            const auto kind = static_cast<Kind>(k);
            // Simple kinds finish here, so a '<' after one is left for the caller, which reports
            // it.
            if (is_simple(kind)) return ZorvaType(kind);
            if (!eat('<')) return fail(fmt::format("expected '<' after '{}'", word));
            // Tuple leaves before the single-element path, because its list may be empty or hold
            // several members.
            if (kind == Kind::Tuple) return tuple_rest();
            auto element = type();
            if (!element) return element;
            if (!eat('>')) return fail("expected '>'");
            switch (kind) {
                case Kind::Array: return ZorvaType::array(std::move(*element));
                case Kind::Set: return ZorvaType::set(std::move(*element));
                case Kind::Optional: return ZorvaType::optional(std::move(*element));
                case Kind::Range: return ZorvaType::range(std::move(*element));
                // Only Multirange is left here, as the simple kinds and Tuple have already
                // returned.
                default: return ZorvaType::multirange(std::move(*element));
            }
        }
        // Names the word instead of an offset, because pos_ already stands behind it.
        return std::unexpected(fmt::format("unknown type '{}' in '{}'", word, text_));
    }

    std::expected<ZorvaType, std::string> tuple_rest() {
        std::vector<ZorvaType> members;
        // Accepts "tuple<>". A trailing comma is refused, because after ',' the loop calls type(),
        // which finds no name.
        if (eat('>')) return ZorvaType::tuple(std::move(members));
        for (;;) {
            auto member = type();
            if (!member) return member;
            members.push_back(std::move(*member));
            if (eat('>')) return ZorvaType::tuple(std::move(members));
            if (!eat(',')) return fail("expected ',' or '>' in a tuple");
        }
    }

    static bool is_name_char(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    void skip_blanks() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    // Skips blanks even when the character does not match, so an offset reported afterwards points
    // at the next non-blank character. On a mismatch that character is not consumed, which lets
    // tuple_rest try '>' and then ','.
    bool eat(char c) {
        skip_blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    std::unexpected<std::string> fail(std::string_view what) const {
        return std::unexpected(fmt::format("{} at offset {} in '{}'", what, pos_, text_));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

ZorvaType::ZorvaType(Kind simple) : kind_(simple) {
    // Keeps a wrapper from existing without its child, which element() would then read from an
    // empty vector.
    if (!is_simple(simple)) {
        throw std::logic_error(fmt::format("ZorvaType kind {} needs its element or members", index(simple)));
    }
}

// Does not check the number of children; the factories below pass exactly one for each wrapper
// kind.
ZorvaType::ZorvaType(Kind kind, std::vector<ZorvaType> children) : kind_(kind), children_(std::move(children)) {}

ZorvaType ZorvaType::array(ZorvaType element) { return ZorvaType(Kind::Array, {std::move(element)}); }
ZorvaType ZorvaType::set(ZorvaType element) { return ZorvaType(Kind::Set, {std::move(element)}); }
ZorvaType ZorvaType::optional(ZorvaType element) { return ZorvaType(Kind::Optional, {std::move(element)}); }
ZorvaType ZorvaType::range(ZorvaType element) { return ZorvaType(Kind::Range, {std::move(element)}); }
ZorvaType ZorvaType::multirange(ZorvaType element) { return ZorvaType(Kind::Multirange, {std::move(element)}); }
ZorvaType ZorvaType::tuple(std::vector<ZorvaType> members) { return ZorvaType(Kind::Tuple, std::move(members)); }

bool ZorvaType::is_polymorphic() const noexcept {
    return kind_ == Kind::Any || kind_ == Kind::AnyOrderable || kind_ == Kind::AnyPoint;
}

bool ZorvaType::has_element() const noexcept { return is_wrapper(kind_); }

const ZorvaType& ZorvaType::element() const {
    // Tuple is refused too, even when it has a single member.
    if (!has_element()) throw std::logic_error(fmt::format("ZorvaType {} has no element type", vexl_name()));
    return children_.front();
}

std::string ZorvaType::vexl_name() const {
    if (is_simple(kind_)) return std::string(kSpellings[index(kind_)].vexl);
    // The output can be parsed again: a tuple of str and array of int64 prints as "tuple<str,
    // array<int64>>", and the parser skips the blank after the comma.
    std::string out(kSpellings[index(kind_)].vexl);
    out += '<';
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (i > 0) out += ", ";
        out += children_[i].vexl_name();
    }
    out += '>';
    return out;
}

std::string ZorvaType::pg_type() const {
    if (is_simple(kind_)) return std::string(kSpellings[index(kind_)].pg);
    switch (kind_) {
        // Being optional leaves no trace in the PostgreSQL type: optional<int64> gives "int8".
        case Kind::Optional: return element().pg_type();
        case Kind::Array:
        case Kind::Set:
            // A set reaches a helper function as an array.
            return element().is_polymorphic() ? std::string("anyarray") : element().pg_type() + "[]";
        case Kind::Range:
        case Kind::Multirange: {
            const bool multi = kind_ == Kind::Multirange;
            // Must come before the stem lookup, which has no entry for polymorphic kinds and would
            // lead to the throw.
            if (element().is_polymorphic()) return multi ? "anymultirange" : "anyrange";
            const auto stem = range_stem(element().kind());
            if (stem.empty()) {
                throw std::logic_error(fmt::format("PostgreSQL has no built-in range type for {}", vexl_name()));
            }
            // Range of Decimal gives "numrange", multirange of Datetime "tstzmultirange".
            return fmt::format("{}{}", stem, multi ? "multirange" : "range");
        }
        // Only Tuple gets here, also through recursion, so an array or optional of a tuple throws
        // as well.
        default: throw std::logic_error("Tuple cannot appear as a PG function parameter type");
    }
}

// Error texts are formatted into strings of their own, so they do not depend on the lifetime of
// the spelling.
std::expected<ZorvaType, std::string> parse_type(std::string_view spelling) { return Parser(spelling).whole(); }

}  // namespace zorva::stdlib
