#pragma once
// The column of a single link stored in its owner's table (a link without
// `through`): "{link}_id". The export writes it, the schema diff compares it with a
// database's and the compiler reads it, so every character is a format.
#include <string>
#include <string_view>

namespace zorva::schema {

inline std::string link_column(std::string_view link) {
    std::string out;
    out.reserve(link.size() + 3);
    out.append(link).append("_id");
    return out;
}

}  // namespace zorva::schema
