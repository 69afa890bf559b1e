// A function or operator of one value given sets: it applies to each value,
// or to each combination of values when several operands are sets, and the
// results are a set again. Over the values of one walk the work is done where
// the walk reads them; otherwise the sets are unnested side by side.
#include <algorithm>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/present_collection.hpp"
#include "core/ir/row_calls.hpp"

namespace zorva::compiler {

ir::IrExpr Compiler::per_value(std::vector<ir::IrExpr> operands, const ValueBuilder& build) {
    std::vector<std::size_t> sets;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (yields_array(operands[i])) sets.push_back(i);
    }
    if (sets.empty()) return build(std::move(operands));
    // A one value that is missing combines with no value of the sets: it is a
    // set of none, not a null beside each of them.
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (!yields_array(operands[i]) &&
            may_be_missing(operands[i], [this](const auto& column) { return is_required_column(column); })) {
            missing.push_back(i);
        }
    }
    if (sets.size() == 1) {
        if (ir::IrPathSelect* walk = values_walk(operands[sets.front()]); walk != nullptr && !walk->limit && !walk->offset) {
            for (const std::size_t i : missing) {
                // An array built here is tested by its elements, not built twice.
                ir::IrExpr present = elements_present(std::span(&operands[i], 1)).value_or(ir_is_not_null(operands[i]));
                walk->filter = walk->filter ? ir::build::and_(std::move(*walk->filter), std::move(present))
                                            : std::move(present);
            }
            ir::IrExpr set = std::move(operands[sets.front()]);
            auto& read = std::get<ir::IrPathResult::Scalar>(values_walk(set)->result.node);
            operands[sets.front()] = std::move(read.value);
            read.value = build(std::move(operands));
            read.tuple_shape.reset();
            if (const auto type = ir_value_type(read.value); type && type->ends_with("]")) refuse_array_rows();
            return set;
        }
    }
    for (const std::size_t i : missing) {
        operands[i] = as_array(std::move(operands[i]));
        sets.push_back(i);
    }
    std::ranges::sort(sets);
    ir::IrArraySource::Unnested unnested;
    for (const std::size_t i : sets) {
        std::string alias = fresh_alias();
        const std::string element = set_element_type(operands[i]).value_or("");
        ir::IrExpr value = ir::build::col(alias, "v", element);
        // An element of a type of the schema (a composite) is told to the writer
        // by the array's type, so that it unnests each element whole.
        ir::IrExpr array = element.contains('"') ? ir::build::cast(std::move(operands[i]), element + "[]")
                                                 : std::move(operands[i]);
        // Rows that are arrays are read as the call gives them: the array they
        // were gathered into is one of two dimensions.
        if (const ir::IrExpr* rows = gathered_array_rows(array)) array = ir::IrExpr(*rows);
        unnested.arrays.emplace_back(std::move(alias), std::move(array));
        operands[i] = std::move(value);
    }
    unnested.value = build(std::move(operands));
    // A set is held as an array, which holds no arrays: values that are arrays
    // would be one array of two dimensions.
    if (const auto type = ir_value_type(unnested.value); type && type->ends_with("]")) refuse_array_rows();
    return ir::build::array_from(ir::IrArraySource(std::move(unnested)));
}

ir::IrExpr Compiler::per_value(ir::IrExpr operand, const ValueBuilder& build) {
    std::vector<ir::IrExpr> operands;
    operands.push_back(std::move(operand));
    return per_value(std::move(operands), build);
}

ir::IrExpr Compiler::per_value(ir::IrExpr left, ir::IrExpr right, const ValueBuilder& build) {
    std::vector<ir::IrExpr> operands;
    operands.reserve(2);
    operands.push_back(std::move(left));
    operands.push_back(std::move(right));
    return per_value(std::move(operands), build);
}

ir::IrExpr Compiler::rows_as_set(ir::IrExpr rows) {
    // A tuple of the rows of several calls (a tuple's inside it too) is one
    // tuple per combination of their values, never their rows read in step.
    if (ir::as_built(rows).is<ir::IrExpr::Row>()) {
        std::vector<ir::IrExpr*> leaves;
        ir::IrExpr tuple = rows;
        tuple_leaves(tuple, leaves);
        if (std::ranges::count_if(leaves, [](const ir::IrExpr* leaf) { return ir::runs_row_call(*leaf); }) > 1) {
            tuple_rows_as_sets(rows);
            return tuples_of_sets(std::move(rows));
        }
    }
    ir::IrArraySource::Unnested unnested;
    auto* call = rows.get_if<ir::IrFunctionCall>();
    // (An array built of rows of its own is unnested where it gives them.)
    if (ir::unpacks_array(rows) && !ir::runs_row_call(call->args.front())) {
        // The elements of an array: read as the column of its unnested rows.
        std::string element = ir_value_type(call->args.front()).value_or("");
        if (element.ends_with("[]")) element.resize(element.size() - 2);
        std::string alias = fresh_alias();
        unnested.value = ir::build::col(alias, "v", std::move(element));
        unnested.arrays.emplace_back(std::move(alias), std::move(call->args.front()));
    } else {
        unnested.value = std::move(rows);
    }
    return ir::build::array_from(ir::IrArraySource(std::move(unnested)));
}

void Compiler::tuple_rows_as_sets(ir::IrExpr& tuple) {
    std::vector<ir::IrExpr*> leaves;
    tuple_leaves(tuple, leaves);
    for (ir::IrExpr* leaf : leaves) {
        if (ir::runs_row_call(*leaf)) *leaf = rows_as_set(std::move(*leaf));
    }
}

ir::IrExpr Compiler::value_as_set(ir::IrExpr value) {
    ir::IrArraySource::Unnested unnested;
    std::string alias = fresh_alias();
    unnested.value = ir::build::col(alias, "v", ir_value_type(value).value_or(""));
    unnested.arrays.emplace_back(std::move(alias), as_array(std::move(value)));
    return ir::build::array_from(ir::IrArraySource(std::move(unnested)));
}

}  // namespace zorva::compiler
