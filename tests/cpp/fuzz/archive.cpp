// libFuzzer target over the cached-entry archive reader: the bytes of a cache
// entry come from a file that anything may have damaged. Besides "no crash,
// no leak, no undefined behaviour" it checks that whatever the reader accepts
// archives again, and that this archive reads back to the same entry and
// writes the same bytes once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "value/archive.hpp"
#include "value/cached_entry.hpp"
#include "value/decoded_value.hpp"

using namespace zorva::value;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::string debug(const CachedEntry& e) {
    std::string out;
    for (const auto& row : e.rows) {
        append_debug(row, out);
        out += '\n';
    }
    for (const auto& tag : e.tags) {
        append_debug_str(tag, out);
        out += '\n';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto entry = read_entry(std::span(data, size));
    if (!entry) {
        check(!entry.error().display().empty());
        return 0;
    }
    std::vector<std::uint8_t> once;
    check(archive_entry(*entry, once).has_value());
    auto again = read_entry(once);
    check(again.has_value());
    check(debug(*again) == debug(*entry));
    std::vector<std::uint8_t> twice;
    check(archive_entry(*again, twice).has_value());
    check(twice == once);
    return 0;
}
