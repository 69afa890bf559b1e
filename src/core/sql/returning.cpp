#include "core/sql/returning.hpp"

#include "core/sql/shape_build.hpp"
#include "core/sql/shape_pointer.hpp"

namespace zorva::sql {

std::vector<std::string> returning_slots(const ir::IrSource& target, const std::vector<ir::IrShapePointer>& returning,
                                         std::string_view alias) {
    auto built = build_shape(returning, alias);
    std::vector<std::string> slots;
    slots.reserve(built.columns.size() + 1);
    slots.push_back(type_disc(target.type_name));
    for (auto& c : built.columns) slots.push_back(std::move(c));
    return slots;
}

ReturningShape emit_returning_shape(const ir::IrSource& target, const std::vector<ir::IrShapePointer>& returning,
                                    bool qualify) {
    if (returning.empty()) return {ShapeNode::Scalar{"", 0}, std::nullopt};
    auto built = build_shape(returning, qualify ? std::string_view(target.alias) : std::string_view());
    std::vector<std::string> slots;
    slots.reserve(built.columns.size() + 1);
    slots.push_back(type_disc(target.type_name));
    for (auto& c : built.columns) slots.push_back(std::move(c));
    std::string clause = "\nRETURNING ";
    append_record(clause, slots, "    ", "");
    clause += " AS result";
    return {object_node("", target.type_name, 0, Cardinality::Required, std::move(built.nodes), returning),
            std::move(clause)};
}

}  // namespace zorva::sql
