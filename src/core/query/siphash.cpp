/*
 * Computes a keyed 64-bit hash over input that arrives in pieces. Writing gathers bytes into
 * 8-byte little-endian blocks and compresses each full one into four state words, while unfinished
 * bytes wait in the tail for the next piece; finishing mixes in the tail and length.
 */
#include "core/query/siphash.hpp"

#include <bit>

namespace zorva::query {
namespace {

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) noexcept {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
}

void compress(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3, std::uint64_t m) noexcept {
    v3 ^= m;
    sip_round(v0, v1, v2, v3);
    v0 ^= m;
}

}  // namespace

SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1) noexcept
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL) {}

void SipHasher13::write(std::string_view bytes) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    // Read before the length grows. Pieces of 5 and 6 bytes: the second call starts at 5,
    // completes the block with three bytes and leaves three in the tail.
    std::size_t filled = length_ % 8;
    length_ += n;
    // Top up a block left unfinished by an earlier piece.
    while (filled != 0 && n != 0) {
        tail_ |= std::uint64_t{*p++} << (8 * filled);
        --n;
        if (++filled == 8) {
            compress(v0_, v1_, v2_, v3_, tail_);
            tail_ = 0;
            filled = 0;
        }
    }
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t m = 0;
        for (int i = 0; i < 8; ++i) m |= std::uint64_t{p[i]} << (8 * i);
        compress(v0_, v1_, v2_, v3_, m);
    }
    // Bytes remain here only if the tail was empty or has just been flushed, so they start at its
    // lowest byte.
    for (std::size_t i = 0; i < n; ++i) tail_ |= std::uint64_t{p[i]} << (8 * i);
}

std::uint64_t SipHasher13::finish() const noexcept {
    // Working on copies leaves the hasher unchanged, so more can be written afterwards.
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    // The last block carries the length's low byte above the remaining bytes.
    compress(v0, v1, v2, v3, tail_ | (length_ << 56));
    v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace zorva::query
