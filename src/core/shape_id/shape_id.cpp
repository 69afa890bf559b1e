/*
 * Hashes the two texts with a separator between them, so that "ab" with "c" and "a" with "bc" do
 * not both hash "abc".
 */
#include "core/shape_id/shape_id.hpp"

#include "common/sha256.hpp"

namespace zorva::shape_id {

std::string query_shape_id(std::string_view sql, std::string_view shape_text) {
    std::string message;
    message.reserve(sql.size() + 1 + shape_text.size());
    message += sql;
    message += '\x1f';
    message += shape_text;
    const Sha256Digest digest = sha256(message);
    return to_hex(digest.data(), 8);
}

}  // namespace zorva::shape_id
