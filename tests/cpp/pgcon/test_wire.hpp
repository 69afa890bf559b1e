/*
 * Builds PostgreSQL binary values by hand and turns decoded results into text that tests can
 * compare. Calls on a Wire are chained and append to one buffer, and array_wire nests finished
 * Wires as elements. The bytes then go to decoded(), which gives the value's debug text or the
 * error, while hex() makes raw bytes readable.
 */
#pragma once
// Building and reading big-endian wire bytes in tests.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pgcon/codec.hpp"
#include "value/decoded_value.hpp"

namespace zorva::testing {

// The chained calls return a reference to the same object. "auto w = Wire().u8(1)" is fine because
// it copies, but a reference bound to such a chain would dangle after the statement.
class Wire {
public:
    Wire& u8(std::uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    Wire& i16(std::int16_t v) { return be(static_cast<std::uint16_t>(v), 2); }
    Wire& u16(std::uint16_t v) { return be(v, 2); }
    Wire& i32(std::int32_t v) { return be(static_cast<std::uint32_t>(v), 4); }
    Wire& u32(std::uint32_t v) { return be(v, 4); }
    Wire& i64(std::int64_t v) { return be(static_cast<std::uint64_t>(v), 8); }
    Wire& raw(std::string_view s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    Wire& raw(std::span<const std::uint8_t> s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    // A length word and the bytes.
    Wire& piece(const Wire& w) {
        i32(static_cast<std::int32_t>(w.size()));
        return raw(w.bytes());
    }
    // A length of -1 stands for NULL and has no bytes after it, unlike an empty piece, whose
    // length is 0.
    Wire& null_piece() { return i32(-1); }

    // The view is valid while this Wire lives and nothing more is appended.
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    operator std::span<const std::uint8_t>() const { return bytes_; }  // NOLINT

private:
    Wire& be(std::uint64_t v, int n) {
        // Highest byte first: 0x0102 with n = 2 appends 01, then 02.
        for (int k = n - 1; k >= 0; --k) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
};

inline Wire int4_wire(std::int32_t v) { return Wire().i32(v); }

inline std::span<const std::uint8_t> as_bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A one-dimensional array of pre-encoded elements (nullptr for NULL).
inline Wire array_wire(std::uint32_t element_oid, std::initializer_list<const Wire*> elements) {
    Wire w;
    bool has_null = false;
    // The null flag comes before the elements in the header, so they have to be scanned first.
    for (const auto* e : elements) has_null = has_null || e == nullptr;
    // One dimension, the null flag, the element type, then the dimension's length and its lower
    // bound, 1.
    w.i32(1).i32(has_null ? 1 : 0).u32(element_oid).i32(static_cast<std::int32_t>(elements.size())).i32(1);
    for (const auto* e : elements) {
        if (e == nullptr) {
            w.null_piece();
        } else {
            w.piece(*e);
        }
    }
    return w;
}

// The decoded value's diagnostic text, or "error: " and the error's display text.
inline std::string decoded(std::uint32_t oid, std::span<const std::uint8_t> bytes,
                           const pgcon::ExtensionOids& registry = {}) {
    auto v = pgcon::decode_value(oid, bytes, registry);
    if (!v) return "error: " + v.error().display();
    return value::debug_string(*v);
}

inline std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // A plain char may be negative, which would make the shift below a negative index.
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

inline std::string hex(std::span<const std::uint8_t> bytes) {
    return hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace zorva::testing
