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
    const std::string_view alias = qualify ? std::string_view(target.alias) : std::string_view();
    std::string clause = "\nRETURNING ";
    append_record(clause, returning_slots(target, returning, alias), "    ", "");
    clause += " AS result";
    return {object_node("", target.type_name, 0, Cardinality::Required, build_shape(returning, alias).nodes, returning),
            std::move(clause)};
}

}  // namespace zorva::sql
