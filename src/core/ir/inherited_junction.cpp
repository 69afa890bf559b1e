/*
 * Packs a list of name pairs and a list of columns into one string and unpacks it again. Both
 * directions share the prefix and the three separator bytes below, so a change to any of them
 * affects writer and reader alike. append_name keeps those bytes out of the names, which lets the
 * parser split without escapes.
 */
#include "core/ir/inherited_junction.hpp"

#include "core/error/internal_error.hpp"

namespace zorva::ir {
namespace {

constexpr std::string_view kPrefix = "@inherited:";
constexpr char kListEnd = '\x1d';
constexpr char kPairSep = '\x1e';
constexpr char kInPair = '\x1f';

void append_name(std::string& out, std::string_view name) {
    if (name.find_first_of("\x1d\x1e\x1f") != std::string_view::npos) {
        error::unreachable("an inherited junction lists no name holding the bytes 0x1D, 0x1E or 0x1F");
    }
    out += name;
}

}  // namespace

std::string inherited_junction(const std::vector<NamePair>& pairs, const std::vector<std::string>& columns) {
    std::string out(kPrefix);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) out += kPairSep;
        append_name(out, pairs[i].first);
        out += kInPair;
        append_name(out, pairs[i].second);
    }
    // Written even when either list is empty, because the parser rejects text without it.
    out += kListEnd;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out += kInPair;
        append_name(out, columns[i]);
    }
    return out;
}

std::optional<InheritedJunction> parse_inherited_junction(std::string_view text) {
    if (!text.starts_with(kPrefix)) return std::nullopt;
    std::string_view rest = text.substr(kPrefix.size());
    const std::size_t end = rest.find(kListEnd);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view pair_text = rest.substr(0, end);
    std::string_view column_text = rest.substr(end + 1);

    InheritedJunction out;
    for (std::size_t start = 0;;) {
        const std::size_t stop = pair_text.find(kPairSep, start);
        // With no further separator `stop` is npos, and substr then takes the rest of the text.
        std::string_view piece = pair_text.substr(start, stop == std::string_view::npos ? stop : stop - start);
        // Splits at the first inner separator; an empty pair list yields one empty piece, which is
        // dropped here.
        if (const std::size_t mid = piece.find(kInPair); mid != std::string_view::npos) {
            out.pairs.emplace_back(std::string(piece.substr(0, mid)), std::string(piece.substr(mid + 1)));
        }
        if (stop == std::string_view::npos) break;
        start = stop + 1;
    }
    // Runs at least once, so empty column text yields a single empty name.
    for (std::size_t start = 0;;) {
        const std::size_t stop = column_text.find(kInPair, start);
        out.columns.emplace_back(column_text.substr(start, stop == std::string_view::npos ? stop : stop - start));
        if (stop == std::string_view::npos) break;
        start = stop + 1;
    }
    return out;
}

}  // namespace zorva::ir
