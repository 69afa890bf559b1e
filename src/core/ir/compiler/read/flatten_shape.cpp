/*
 * Walks the outer elements in order and gives one element for each, so inner elements that no
 * outer one names drop out. An outer name that matches a computed inner element is replaced by a
 * copy of that definition, and the remaining outer elements pass through as they are.
 */
#include "core/ir/compiler/read/flatten_shape.hpp"

#include "core/ir/compiler/stmt/select_syntax.hpp"

namespace zorva::compiler {

std::vector<parse::ShapeElement> flatten_shape_subject(std::span<const parse::ShapeElement> outer,
                                                       std::span<const parse::ShapeElement> inner) {
    std::vector<parse::ShapeElement> out;
    out.reserve(outer.size());
    for (const auto& e : outer) {
        // An outer element with its own expression gets no name here, so it never takes an inner
        // definition.
        const std::string* name = e.compexpr ? nullptr : single_step_name(e);
        const parse::ShapeElement* definition = nullptr;
        for (const auto& i : inner) {
            const std::string* n = i.compexpr ? single_step_name(i) : nullptr;
            if (name != nullptr && n != nullptr && *n == *name) {
                definition = &i;
                break;
            }
        }
        if (definition == nullptr) {
            out.push_back(e);
            continue;
        }
        // The inner definition, with what the outer element writes on top.
        parse::ShapeElement merged = *definition;
        // A clause the outer element leaves out keeps its inner value: inner `limit 5` under outer
        // `limit 2` gives 2, and under no limit stays 5.
        if (e.nested) merged.nested = e.nested;
        if (e.filter) merged.filter = e.filter;
        if (e.offset) merged.offset = e.offset;
        if (e.limit) merged.limit = e.limit;
        if (!e.order_by.empty()) merged.order_by = e.order_by;
        out.push_back(std::move(merged));
    }
    return out;
}

}  // namespace zorva::compiler
