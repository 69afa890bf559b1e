#pragma once
// One row source of an `analyze` statement: the SQL alias it is read under and the
// result path it produces, so that a plan tree can be folded per result path.
#include <cstdint>
#include <optional>
#include <string>

namespace zorva::analyze {

struct ShapePathAlias {
    std::string alias;
    std::string path;  // "root", then one "." segment per link: root.author.posts
    // Where in the query text the shape (element) behind the path was written.
    std::optional<std::uint64_t> marker_offset;
    friend bool operator==(const ShapePathAlias&, const ShapePathAlias&) = default;
};

}  // namespace zorva::analyze
