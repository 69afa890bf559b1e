#pragma once
// The column of a single link stored in its owner's table (a link without
// `through`): "{link}_id". The export writes it, the schema diff compares it with a
// database's and the compiler reads it, so every character is a format.
#include <optional>
#include <string>
#include <string_view>

namespace zorva::schema {

inline std::string link_column(std::string_view link) {
    std::string out;
    out.reserve(link.size() + 3);
    out.append(link).append("_id");
    return out;
}

// The link whose column `column` is; none for a column of no single link.
inline std::optional<std::string> link_of_column(std::string_view column) {
    constexpr std::string_view kSuffix = "_id";
    if (!column.ends_with(kSuffix) || column.size() == kSuffix.size()) return std::nullopt;
    return std::string(column.substr(0, column.size() - kSuffix.size()));
}

}  // namespace zorva::schema
