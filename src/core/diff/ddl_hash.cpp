/*
 * Shortens a text's SHA-256 to its first 8 bytes, in hex.
 */
#include "core/diff/ddl_hash.hpp"

#include "common/sha256.hpp"

namespace zorva::diff {

std::string ddl_hash(std::string_view text) {
    const Sha256Digest digest = sha256(text);
    return to_hex(digest.data(), 8);
}

}  // namespace zorva::diff
