#pragma once
// Generated names that must stay stable across runs and between the DDL export and the schema
// diff: the short hash that tells generated trigger and constraint names apart, and the cap
// that keeps a generated index or constraint name within PostgreSQL's 63-byte identifiers.
// Both are formats: names already in users' databases depend on every digit.
#include <initializer_list>
#include <string>
#include <string_view>

namespace zorva::sql {

// 64-bit FNV-1a over the fields, each followed by one byte '|' (so the fields "ab", "" and
// "a", "b" differ), as 16 zero-padded lower-case hex digits; callers keep a prefix.
std::string name_hash(std::initializer_list<std::string_view> fields);

// A name of 64 bytes or more becomes its first 54 characters (not bytes), '_' and the first 8
// digits of name_hash({name}); shorter names come back as they are, neither copied nor hashed.
// A capped name of multi-byte characters can still exceed 63 bytes: the cut counts characters
// because index names already created depend on it.
std::string capped_index_name(std::string name);

}  // namespace zorva::sql
