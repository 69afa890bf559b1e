/*
 * Hashes a list of text fields into 16 hex digits with a running 64-bit FNV-1a state, and shortens
 * an overlong name to a prefix plus the start of its own hash.
 */
#include "common/name_hash.hpp"

#include <cstdint>

#include "common/text/utf8.hpp"

namespace zorva::sql {
namespace {

constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;
constexpr std::size_t kMaxIdentifierBytes = 63;  // PostgreSQL's NAMEDATALEN - 1
constexpr std::size_t kCappedChars = 54;
constexpr std::size_t kCappedDigits = 8;

}  // namespace

std::string name_hash(std::initializer_list<std::string_view> fields) {
    std::uint64_t h = kFnvOffsetBasis;
    const auto mix = [&h](unsigned char byte) {
        h ^= byte;
        h *= kFnvPrime;
    };
    for (std::string_view field : fields) {
        for (char c : field) mix(static_cast<unsigned char>(c));
        mix('|');
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    // Filled from the last digit back, as the low four bits of h are the rightmost digit.
    for (std::size_t i = 16; i-- > 0; h >>= 4) out[i] = kHex[h & 0xF];
    return out;
}

std::string capped_index_name(std::string name) {
    if (name.size() <= kMaxIdentifierBytes) return name;
    std::string out(text::utf8_prefix(name, kCappedChars));
    out += '_';
    // The hash covers the whole name, so names alike in their first 54 characters still tend to
    // end differently.
    out.append(name_hash({name}), 0, kCappedDigits);
    return out;
}

}  // namespace zorva::sql
