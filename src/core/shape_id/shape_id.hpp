#pragma once
// The shape id: a short label of one statement's SQL text and result shape,
// equal across processes for equal inputs. Metrics label queries with it and the
// Python result cache keys on it, so neither re-hashes the SQL text.
#include <string>
#include <string_view>

namespace zorva::shape_id {

// 16 lower-case hexadecimal digits: the first 8 bytes of SHA-256 over `sql`, the
// byte 0x1F and `shape_text` (the result shape's text form).
std::string query_shape_id(std::string_view sql, std::string_view shape_text);

}  // namespace zorva::shape_id
