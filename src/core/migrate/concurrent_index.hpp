#pragma once
// The index a CREATE INDEX CONCURRENTLY statement builds. Such a statement that fails leaves an
// invalid index behind, which the runner drops before it tries again and which must never
// outlive a step that claims to have built it; reading the statement is therefore
// deliberately conservative: what it cannot read for sure, it does not read.
#include <optional>
#include <string_view>

#include "common/migration_run.hpp"

namespace zorva::migrate {

// Reads CREATE [UNIQUE] INDEX CONCURRENTLY [[IF NOT EXISTS] name] ON [ONLY] [schema.]table, key
// words in any ASCII case, after any leading white space and comments (line and nested block
// comments, which may also stand between the words). The name and the table parts are plain
// names (folded to lower case, as PostgreSQL does) or quoted ones (doubled quotes inside); a
// statement without a name, which leaves the name to PostgreSQL, gives an empty one. None for
// any other statement: one whose words are not in that order.
std::optional<ConcurrentIndex> concurrent_index(std::string_view statement);

}  // namespace zorva::migrate
