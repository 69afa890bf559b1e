#pragma once
#include <cstdint>
#include <string_view>

namespace zorva::query {

// SipHash-1-3 (one compression round per 8-byte block, three finalisation rounds)
// under the 128-bit key (k0, k1), fed in pieces: the result is that of the pieces'
// concatenation.
class SipHasher13 {
public:
    explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0) noexcept;
    void write(std::string_view bytes) noexcept;
    std::uint64_t finish() const noexcept;

private:
    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;  // the bytes of an unfinished block, little-endian
    std::uint64_t length_ = 0;
};

inline std::uint64_t siphash13(std::string_view data, std::uint64_t k0 = 0, std::uint64_t k1 = 0) noexcept {
    SipHasher13 h(k0, k1);
    h.write(data);
    return h.finish();
}

}  // namespace zorva::query
