/*
 * Rebuilds PostgreSQL's generated names within its 63-byte limit, counting bytes and then stepping
 * back to a character boundary.
 */
#include "core/diff/pg_object_name.hpp"

namespace zorva::diff {
namespace {

// NAMEDATALEN: names hold at most one byte less.
constexpr std::size_t kNameDataLen = 64;

// The longest prefix of at most `limit` bytes that does not end inside a UTF-8 character.
std::size_t clipped(std::string_view text, std::size_t limit) {
    // Returning here keeps `text[limit]` below in range; that byte is the first one cut off, and
    // while it is a continuation byte the cut moves left.
    if (limit >= text.size()) return text.size();
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
    return limit;
}

}  // namespace

std::string pg_identifier(std::string_view name) { return std::string(name.substr(0, clipped(name, kNameDataLen - 1))); }

std::string pg_object_name(std::string_view name1, std::optional<std::string_view> name2, std::string_view label) {
    std::size_t overhead = label.size() + 1;
    std::size_t name1_chars = name1.size();
    std::size_t name2_chars = 0;
    if (name2) {
        name2_chars = name2->size();
        ++overhead;
    }
    const std::size_t available = kNameDataLen - 1 - overhead;
    // Names of 40 and 30 bytes with label "idx" have 63 - 5 = 58 bytes to share: the first shrinks
    // to 30, then both to 29. On a tie the second gives way first.
    while (name1_chars + name2_chars > available) {
        if (name1_chars > name2_chars) {
            --name1_chars;
        } else {
            --name2_chars;
        }
    }
    std::string out(name1.substr(0, clipped(name1, name1_chars)));
    if (name2) {
        out += '_';
        out += name2->substr(0, clipped(*name2, name2_chars));
    }
    out += '_';
    out += label;
    return out;
}

std::string pg_index_name(std::string_view table, const std::vector<std::string>& columns) {
    std::string joined;
    for (const auto& column : columns) {
        if (!joined.empty()) joined += '_';
        joined += column.substr(0, kNameDataLen - 1);
        // Later columns could not show: pg_object_name shortens the text further anyway.
        if (joined.size() >= kNameDataLen) break;
    }
    return pg_object_name(table, joined, "idx");
}

}  // namespace zorva::diff
