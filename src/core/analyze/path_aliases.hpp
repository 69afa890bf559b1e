#pragma once
// The row aliases of an `analyze` statement by result path, collected from its
// compiled statement, and the marker of its root shape from its syntax tree.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/analyze/shape_path_alias.hpp"

namespace zorva::ir {
struct IrStmt;
}
namespace zorva::parse {
struct Stmt;
}

namespace zorva::analyze {

// In the order found: a select's bound rows under "root", a write's target, a
// group's source, each followed by the links of its shape. Other statement kinds
// give no entries.
std::vector<ShapePathAlias> collect_shape_path_aliases(const ir::IrStmt& stmt);

// The marker offset of the shape expression that a select under `analyze` returns;
// none for any other statement.
std::optional<std::uint64_t> root_marker_offset(const parse::Stmt& stmt);

}  // namespace zorva::analyze
