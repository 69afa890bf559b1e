#pragma once
// The index a CREATE INDEX CONCURRENTLY statement builds. Such a statement that fails
// leaves an invalid index of that name behind, which the runner drops before it tries
// again; reading the name is therefore deliberately simple and conservative.
#include <optional>
#include <string>
#include <string_view>

namespace zorva::migrate {

// The statement split at runs of Unicode white space must begin with the words CREATE,
// INDEX and CONCURRENTLY (ASCII case ignored), then either the name word or IF NOT EXISTS
// and the name word. The name is the longest run of ASCII letters, digits and underscores
// at the start of the name word, after one leading double quote; none when that run is
// empty. So a schema-qualified s.idx gives s, UNIQUE indexes and statements that start
// with a comment give none, and a statement without a name gives ON, which matches no
// leftover index.
std::optional<std::string> concurrent_index_name(std::string_view statement);

}  // namespace zorva::migrate
