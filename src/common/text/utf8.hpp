#pragma once
// UTF-8 as the whole tree reads and writes it. Decoding is strict: no overlong forms, no
// surrogates, nothing past U+10FFFF, so every reader agrees on what is a character.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zorva::text {

struct Utf8Char {
    char32_t code;
    std::uint8_t length;  // bytes taken by the encoding, 1 to 4
};

// The character that starts at text[pos], or nullopt when the bytes there are not one complete,
// well-formed sequence or pos is at or past the end. Never reads outside the text.
std::optional<Utf8Char> decode_utf8(std::string_view text, std::size_t pos) noexcept;

// Appends the encoding of a Unicode scalar value.
void append_utf8(std::string& out, char32_t c);

struct Utf8Fault {
    std::size_t valid_up_to;                // bytes before the bad sequence
    std::optional<std::uint8_t> error_len;  // bytes of the bad sequence; none when the text ends inside it
};

// The first invalid sequence, or none when the bytes are UTF-8.
std::optional<Utf8Fault> find_utf8_fault(std::string_view bytes) noexcept;

inline std::optional<Utf8Fault> find_utf8_fault(std::span<const std::uint8_t> bytes) noexcept {
    return find_utf8_fault(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline bool is_utf8(std::string_view bytes) noexcept { return !find_utf8_fault(bytes); }
inline bool is_utf8(std::span<const std::uint8_t> bytes) noexcept { return !find_utf8_fault(bytes); }

// The first `count` characters of the text, or all of it when it has fewer; a character is
// a lead byte with the continuation bytes after it, so the cut never splits one.
std::string_view utf8_prefix(std::string_view text, std::size_t count) noexcept;

// UTF-16's surrogate halves, which escapes in JSON and SQL text use to spell a character past
// U+FFFF: a leading half must be followed by a trailing one, and neither is a character alone.
constexpr bool is_leading_surrogate(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool is_trailing_surrogate(char32_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool is_surrogate(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDFFF; }
// The character a leading and a trailing half spell together.
constexpr char32_t from_surrogates(char32_t leading, char32_t trailing) noexcept {
    return 0x10000 + ((leading - 0xD800) << 10) + (trailing - 0xDC00);
}

// True for a byte that carries on a multi-byte sequence; a cut before one splits a character.
constexpr bool is_utf8_continuation(char byte) noexcept { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace zorva::text
