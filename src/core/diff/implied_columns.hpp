#pragma once
// The columns an object type's own table has for its pointers, and its primary key.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/names.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

struct ImpliedColumn {
    std::string name;
    std::string pg_type;
    friend bool operator==(const ImpliedColumn&, const ImpliedColumn&) = default;
};

// Each property under its own name and DDL column type, then each single link without
// `through` as "{link}_id" uuid, both in declaration order. Multi-links and links through a
// junction type live in junction tables and have no column here.
std::vector<ImpliedColumn> implied_columns(const schema::TypeDescriptor& type);

// The column behind a pointer: "{pointer}_id" for a single link without `through`, else the
// pointer's own name. The export's rule, which the diff must follow to the letter.
inline std::string pointer_column(const schema::TypeDescriptor& type, std::string_view pointer) {
    return export_::constraint_column(type, pointer);
}

// "    PRIMARY KEY ({})" over the quoted properties marked is_pk, in declaration order; nothing
// for a type without such properties.
std::optional<std::string> primary_key_line(const schema::TypeDescriptor& type);

}  // namespace zorva::diff
