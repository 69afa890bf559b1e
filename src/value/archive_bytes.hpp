#pragma once
// Little-endian field access for the archive writer and reader. Fields are
// read and written byte by byte, so neither side depends on the buffer's
// alignment or on the host's byte order.
#include <cstddef>
#include <cstdint>

namespace zorva::value::archive_detail {

inline void put_u32(std::uint8_t* p, std::uint32_t v) noexcept {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put_u64(std::uint8_t* p, std::uint64_t v) noexcept {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t get_u32(const std::uint8_t* p) noexcept {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
inline std::uint64_t get_u64(const std::uint8_t* p) noexcept {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Record sizes and the tag of an out-of-line text header.
inline constexpr std::size_t kTextSize = 8;
inline constexpr std::size_t kListSize = 8;
inline constexpr std::size_t kValueSize = 24;
inline constexpr std::size_t kPairSize = 32;
inline constexpr std::size_t kRootSize = 16;
inline constexpr std::size_t kInlineText = 8;
inline constexpr std::uint8_t kOutOfLineMask = 0xC0;
inline constexpr std::uint8_t kOutOfLineTag = 0x80;

}  // namespace zorva::value::archive_detail
