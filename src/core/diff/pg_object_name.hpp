#pragma once
// The names PostgreSQL gives the objects the export leaves unnamed: a primary key, a unique
// index on columns, a key declared with its column, a NOT NULL constraint. The diff writes such
// objects under the same names, so that a migrated database and a fresh export agree, and
// follows them when their table or column is renamed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::diff {

// The name PostgreSQL keeps of `name`: its first 63 bytes, without splitting a character. A
// table, junction table or key the schema names longer is held under that name, and a diff
// that looked it up by the whole name would create it again, or drop it as one no longer
// declared.
std::string pg_identifier(std::string_view name);

// "{name1}_{name2}_{label}" (or "{name1}_{label}" without name2), the longer of the two names
// shortened first, without splitting a character, until the whole fits in 63 bytes.
std::string pg_object_name(std::string_view name1, std::optional<std::string_view> name2, std::string_view label);

// The name of "CREATE UNIQUE INDEX ON {table} ({columns})": the column names joined by "_",
// cut once they reach 64 bytes, and the label "idx". (PostgreSQL numbers a name already taken,
// as a second index on the same columns would find it: that name is not followed here.)
std::string pg_index_name(std::string_view table, const std::vector<std::string>& columns);

}  // namespace zorva::diff
