#include "core/ir/compiler/expr/conditions.hpp"

#include "core/ir/build.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/present_collection.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::compiler {
namespace {

// A tuple read as one stored value (a column, or a sub-select of one), not one
// built of its elements here, whose test is that every element is there.
bool is_stored_tuple(const ir::IrExpr& expr) {
    if (expr.is<ir::IrExpr::Row>()) return false;
    // One built here only where its elements are: it is none exactly then.
    if (const ir::IrExpr* built = ir::present_collection(expr)) return built->is<ir::IrExpr::Row>();
    const auto type = infer_ir_type(expr);
    if (!type || type->ends_with("[]")) return false;
    return type->starts_with(schema::tuple_type::kNamedTuplePrefix) || *type == "record";
}

}  // namespace

std::optional<ir::IrExpr> and_conditions(std::vector<ir::IrExpr> conditions) {
    if (conditions.empty()) return std::nullopt;
    ir::IrExpr out = std::move(conditions.front());
    for (std::size_t i = 1; i < conditions.size(); ++i) {
        out = ir::IrExpr(ir::IrBinOp{.left = std::move(out), .op = parse::BinOpKind::And, .right = std::move(conditions[i])});
    }
    return out;
}

void keep_rows_of_built_tuple(ir::IrPathSelect& rows) {
    auto* read = rows.result.get_if<ir::IrPathResult::Scalar>();
    if (read == nullptr || !ir::as_built(read->value).is<ir::IrExpr::Row>() ||
        ir::present_collection(read->value) == nullptr) {
        return;
    }
    ir::IrExpr present = std::move((*read->value.get_if<ir::Box<ir::IrIfElse>>())->condition);
    read->value = ir::take_built(std::move(read->value));
    rows.filter = rows.filter ? ir::build::and_(std::move(*rows.filter), std::move(present)) : std::move(present);
}

ir::IrExpr ir_is_not_null(ir::IrExpr expr) {
    ir::IrFunctionCall call;
    call.sql_template = is_stored_tuple(expr) ? "($1 IS DISTINCT FROM NULL)" : "($1 IS NOT NULL)";
    call.args.push_back(std::move(expr));
    call.return_pg_type = "boolean";
    return ir::IrExpr(std::move(call));
}

}  // namespace zorva::compiler
