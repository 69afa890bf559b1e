// An `order by` list: each item in written order, its direction and the place
// of empty values copied (left unstated where the key cannot be empty); the first
// item that fails ends the list.
#include <algorithm>
#include <string_view>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/schema_index.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// A constant orders nothing. Written bare, PostgreSQL would read an integer as a
// position in the select list and refuse any other constant, so it is left out
// and the other keys give the order.
bool is_constant(const ir::IrExpr& e) {
    if (e.is<ir::IrLiteral>() || is_no_value(e)) return true;
    const auto* u = e.get_if<ir::Box<ir::IrUnaryOp>>();
    return u != nullptr && (*u)->op == parse::UnaryOpKind::Minus && is_constant((*u)->operand);
}

// Whether `type` has a required property that is this column, as read.
bool is_required_property(const schema::TypeDescriptor& type, std::string_view column, std::string_view pg_type) {
    return std::ranges::any_of(type.properties, [&](const schema::PropertyDescriptor& p) {
        return p.name == column && !p.nullable && p.pg_type == pg_type;
    });
}

// A required property of the row being ordered is never empty: stating where empty
// values go would only keep an index on the column from serving the order.
bool is_required_column_of_row(const ir::IrExpr& key, const ExprContext& ctx) {
    const auto* col = key.get_if<ir::IrExpr::ColumnRef>();
    if (col == nullptr || ctx.is_free() || col->alias.empty() || col->alias != ctx.alias) return false;
    return is_required_property(*ctx.subject_type, col->column, col->pg_type);
}

// A required property of the row a required link names (`.member.email`), where the
// link always names a row (ir::IrSelect::keyed_row_present): never empty either.
bool is_required_column_of_link_target(const ir::IrExpr& key, const schema::SchemaDescriptor& schema) {
    const auto* sub = key.get_if<ir::IrExpr::Subquery>();
    if (sub == nullptr || !sub->select->keyed_row_present || sub->select->rows.size() != 1) return false;
    const auto* bound = sub->select->rows.front().get_if<ir::IrRowSource::Bound>();
    if (bound == nullptr || bound->shape.size() != 1) return false;
    const auto* column = bound->shape.front().get_if<ir::IrScalarPointer>();
    const auto at = schema_index(schema).find_qualified(bound->source.type_name);
    return column != nullptr && at && is_required_property(schema.types[*at], column->column, column->pg_type);
}

}  // namespace

std::vector<ir::IrSort> Compiler::compile_order_by(const std::vector<parse::SortExpr>& items, ExprContext ctx) {
    std::vector<ir::IrSort> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        ir::IrExpr key = compile_expr_ctx(item.expr, ctx);
        if (is_constant(key)) continue;
        const bool never_empty =
            is_required_column_of_row(key, ctx) || is_required_column_of_link_target(key, schema);
        const auto nulls = never_empty                                  ? ir::IrNulls::Unstated
                           : item.nones == parse::NonesOrder::First ? ir::IrNulls::First
                                                                    : ir::IrNulls::Last;
        out.push_back(ir::IrSort{
            .expr = std::move(key),
            .direction = item.direction == parse::SortDirection::Asc ? ir::IrSortDir::Asc : ir::IrSortDir::Desc,
            .nulls = nulls,
        });
    }
    return out;
}

}  // namespace zorva::compiler
