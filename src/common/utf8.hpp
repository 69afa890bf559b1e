#pragma once
// Strict UTF-8 validation (no overlong forms, surrogates or code points past
// U+10FFFF), shared by every reader of text that arrives from outside.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zorva {

struct Utf8Fault {
    std::size_t valid_up_to;                 // bytes before the bad sequence
    std::optional<std::uint8_t> error_len;   // bytes of the bad sequence; none when the text ends inside it
};

// The first invalid sequence in the bytes, or none when they are UTF-8.
std::optional<Utf8Fault> find_utf8_fault(std::span<const std::uint8_t> bytes) noexcept;

inline bool is_utf8(std::span<const std::uint8_t> bytes) noexcept { return !find_utf8_fault(bytes); }

}  // namespace zorva
