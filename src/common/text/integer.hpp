#pragma once
// Integers as text: strict reading (what a decimal or JSON text may hold where an integer is
// meant) and plain decimal writing.
#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorva::text {

// An optional sign ("+" or "-") and decimal digits, nothing else (no white space, no second
// sign), within the range of int64; otherwise nullopt.
std::optional<std::int64_t> parse_int64(std::string_view text) noexcept;

template <std::integral Int>
void append_int(std::string& out, Int v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

}  // namespace zorva::text
