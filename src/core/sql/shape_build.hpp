#pragma once
// The result-shape builders: which node describes each slot of the records the
// writer's SQL builds (object pointers, computed values, free objects, tuples,
// enums, arrays of these). The statement writers assemble each root from them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result_shape.hpp"
#include "common/sql_quote.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

// The column texts of a shape's pointers and their nodes, one each per pointer
// in pointer order; pointer i reads slot i + 1 (slot 0 is `__type__`).
struct BuiltShape {
    std::vector<std::string> columns;
    std::vector<ShapeNode> nodes;
};
BuiltShape build_shape(const std::vector<ir::IrShapePointer>& pointers, std::string_view alias);

// The `__type__` node (slot 0) put in front.
std::vector<ShapeNode> prepend_type(std::vector<ShapeNode> nodes);

// An object's record: `type_text` (the expression of its rows' type name) in slot 0,
// then pointer i's column in slot i + 1; and the object node's pointers, the
// `__type__` node first. Without `type_text`, the columns alone.
struct ObjectRecord {
    std::vector<std::string> slots;
    std::vector<ShapeNode> nodes;
};
ObjectRecord object_record(std::optional<std::string> type_text, const std::vector<ir::IrShapePointer>& shape,
                           std::string_view alias);

// The shape's first pointer is a scalar id the compiler added on its own.
bool has_implicit_id(const std::vector<ir::IrShapePointer>& pointers);

// The object node of a record built from `shape` over a source of `type_name`;
// `pointer_nodes` are the record's (object_record's nodes, `__type__` first).
ShapeNode object_node(std::string name, std::string_view type_name, std::size_t position, Cardinality cardinality,
                      std::vector<ShapeNode> pointer_nodes, const std::vector<ir::IrShapePointer>& shape);

ShapeNode expr_shape_node(std::string name, std::size_t position, const ir::IrExpr& expr);
ShapeNode free_field_shape_node(std::string name, std::size_t position, const ir::IrExpr& expr);
ShapeNode row_shape_node(std::string name, std::size_t position, const std::vector<ir::IrExpr>& elements,
                         const std::optional<std::vector<std::string>>& names, bool free_object);
std::optional<ShapeNode> tuple_array_shape_node(std::string name, std::size_t position,
                                                const std::vector<ir::IrExpr>& elements);
ShapeNode composite_tuple_shape(std::string name, std::size_t position, std::optional<std::string> type_name,
                                const std::vector<JsonMember>& members);
ShapeNode composite_member_shape(std::size_t position, const JsonMember& member);
// The enum type of a member read off a composite value; none when the member is no enum.
std::optional<QualifiedPgType> composite_enum_field(const ir::IrExpr& expr);
// An `Enum` node of the type, or an `Array` of one when the reference names an array.
ShapeNode enum_shape_node(const QualifiedPgType& type, std::string name, std::size_t position);

// The root node of a free row; `ctes` are the statement's CTE definitions, which
// decide the shape of a CTE passed through.
ShapeNode free_item_shape(const ir::IrFreeExpr& free, const std::vector<ir::IrCteDef>& ctes);

// The value is read as it is, not from a slot (JSON accesses, non-row arrays, rows).
bool is_raw_scalar(const ir::IrExpr& expr);
// The expression yields an array value.
bool yields_array(const ir::IrExpr& expr);
// Every standard-library overload named `fn_name` (any namespace) returns JSON (or
// a set of JSON values), and there is at least one.
bool yields_jsonb(std::string_view fn_name);

// An `Array` node around `element`.
ShapeNode array_node(std::string name, std::size_t position, ShapeNode element);

}  // namespace zorva::sql
