#pragma once
// The flat archive of a cached entry: the byte string the result cache stores
// for each entry, and (for one value) the bytes the cache key hashes. The
// layout is the cache file's format, so any change to it must change the
// store's format version.
//
// Layout (little-endian; positions count from the first byte):
//   text   8 bytes, align 4: up to 8 bytes inline, padded with 0xFF; longer
//          texts hold ((len >> 6) << 8) | 0x80 | (len & 0x3F) and the relative
//          offset of their bytes (based on the header's first byte)
//   list   8 bytes, align 4: relative offset of the first element (based on
//          the header's first byte), then the element count (u32)
//   value  24 bytes, align 8: the variant's number, then its payload
//   pair   32 bytes, align 8: key text at 0, value at 8
//   root   16 bytes, align 4, the archive's last bytes: the rows list at 0 and
//          the tags list at 8
// Children are written before whatever refers to them, so every relative
// offset of a well-formed archive points backwards.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "value/cached_entry.hpp"
#include "value/decoded_value.hpp"

namespace zorva::value {

// Texts of this many bytes or more cannot be archived: the length has 30 bits.
inline constexpr std::size_t kMaxArchivedText = std::size_t{1} << 30;
// Values nested deeper than this (array in array in ...) are neither written
// nor read, so reading a corrupt archive cannot exhaust the stack, and every
// archive the writer accepts reads back.
inline constexpr std::size_t kMaxArchiveDepth = 2048;

// Why an archive could not be written or read.
class ArchiveError {
public:
    explicit ArchiveError(std::string message) : message_(std::move(message)) {}
    const std::string& display() const noexcept { return message_; }

private:
    std::string message_;
};

// The archive of a whole entry, replacing the contents of `out`.
std::expected<void, ArchiveError> archive_entry(const CachedEntry& entry, std::vector<std::uint8_t>& out);
// The archive of one value (its out-of-line data, then its record), replacing
// the contents of `out`.
std::expected<void, ArchiveError> archive_value(const DecodedValue& value, std::vector<std::uint8_t>& out);

// Rebuilds an owned entry from its archive. The bytes come from a file that a
// crash, a disk fault or another program may have damaged, so everything is
// checked (offsets, counts, variant and flag bytes, UTF-8) and a damaged
// archive is an error, never undefined behaviour. The bytes need no alignment.
std::expected<CachedEntry, ArchiveError> read_entry(std::span<const std::uint8_t> bytes);

}  // namespace zorva::value
