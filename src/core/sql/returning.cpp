/*
 * Builds a write's returned record once and takes both the clause text and the decoding node from
 * it, so each node's position stays in step with the slot it reads.
 */
#include "core/sql/returning.hpp"

#include "core/sql/shape_build.hpp"
#include "core/sql/shape_pointer.hpp"

namespace zorva::sql {

ObjectRecord returning_record(const ir::IrSource& target, const std::vector<ir::IrShapePointer>& returning,
                              std::string_view alias) {
    return object_record(type_disc(target.row_kind.object_type_name()), returning, alias);
}

std::vector<std::string> returning_slots(const ir::IrSource& target, const std::vector<ir::IrShapePointer>& returning,
                                         std::string_view alias) {
    return returning_record(target, returning, alias).slots;
}

ReturningShape emit_returning_shape(const ir::IrSource& target, const std::vector<ir::IrShapePointer>& returning,
                                    bool qualify) {
    // Without a clause there is no `result` column to decode, so the scalar node is only a
    // placeholder.
    if (returning.empty()) return {ShapeNode::Scalar{"", 0}, std::nullopt};
    const std::string_view alias = qualify ? std::string_view(target.alias) : std::string_view();
    // An empty alias leaves the columns unqualified; the pointer nodes count from 1, behind the
    // type name.
    auto [slots, nodes] = returning_record(target, returning, alias);
    std::string clause = "\nRETURNING ";
    append_record(clause, slots, "    ", "");
    clause += " AS result";
    return {object_node("", target.row_kind.object_type_name(), 0, Cardinality::Required, std::move(nodes), returning),
            std::move(clause)};
}

}  // namespace zorva::sql
