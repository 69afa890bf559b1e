#pragma once
// The body hash by which snapshots compare views and functions: whatever produced a
// definition text (the schema's own DDL, or a live database's catalogue), equal texts give
// equal hashes.
#include <string>
#include <string_view>

namespace zorva::diff {

// The first 8 bytes of the SHA-256 of the text's bytes, as 16 lower-case hex digits.
std::string ddl_hash(std::string_view text);

}  // namespace zorva::diff
