#include "core/sql/order_joins.hpp"

#include <algorithm>

#include "common/sql_quote.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {
namespace {

using E = ir::IrExpr;

const E::ColumnRef* column_of(const ir::IrExpr& e, std::string_view alias) {
    const auto* c = e.get_if<E::ColumnRef>();
    return c != nullptr && c->alias == alias ? c : nullptr;
}

// `"alias"."id" = "outer"."fk"`, either way round: the row the key names, at most one.
bool keyed_by_outer_row(const ir::IrExpr& filter, std::string_view alias, std::string_view outer_alias) {
    const auto* boxed = filter.get_if<ir::Box<ir::IrBinOp>>();
    if (boxed == nullptr || (*boxed)->op != ir::BinOpKind::Eq) return false;
    const auto& op = **boxed;
    const auto keyed = [&](const ir::IrExpr& id, const ir::IrExpr& fk) {
        const auto* target = column_of(id, alias);
        return target != nullptr && target->column == "id" && column_of(fk, outer_alias) != nullptr;
    };
    return keyed(op.left, op.right) || keyed(op.right, op.left);
}

// The sub-select's one column and its source, where the sub-select reads one column of
// one table's row that a key of the outer row names, and nothing else.
struct LinkColumn {
    const ir::IrSource* source = nullptr;
    const ir::IrScalarPointer* column = nullptr;
};

LinkColumn link_column(const ir::IrExpr& e, std::string_view outer_alias) {
    const auto* sub = e.get_if<E::Subquery>();
    if (sub == nullptr) return {};
    const ir::IrSelect& s = *sub->select;
    if (s.rows.size() != 1 || !s.order_by.empty() || s.offset || s.limit || s.distinct || s.dml_source ||
        s.polymorphic || s.lock || !s.filter) {
        return {};
    }
    const auto* bound = s.rows.front().get_if<ir::IrRowSource::Bound>();
    if (bound == nullptr || bound->shape.size() != 1) return {};
    const ir::IrSource& source = bound->source;
    if (source.table() == nullptr || source_fanout(source) != nullptr || source.alias == outer_alias) return {};
    const auto* column = bound->shape.front().get_if<ir::IrScalarPointer>();
    if (column == nullptr || column->column == "__type__") return {};
    if (!keyed_by_outer_row(*s.filter, source.alias, outer_alias)) return {};
    return {&source, column};
}

}  // namespace

std::optional<OrderJoins> join_order_links(const std::vector<ir::IrSort>& order_by, std::string_view outer_alias,
                                           bool outer_is_table) {
    if (std::none_of(order_by.begin(), order_by.end(),
                     [&](const ir::IrSort& s) { return link_column(s.expr, outer_alias).source != nullptr; })) {
        return std::nullopt;
    }
    OrderJoins out;
    out.order_by.reserve(order_by.size());
    std::vector<const std::string*> joined;
    for (const ir::IrSort& sort : order_by) {
        const LinkColumn link = link_column(sort.expr, outer_alias);
        const bool fresh = link.source != nullptr &&
                           std::none_of(joined.begin(), joined.end(),
                                        [&](const std::string* a) { return *a == link.source->alias; });
        if (!fresh) {
            out.order_by.push_back(sort);
            continue;
        }
        const ir::IrSource& source = *link.source;
        joined.push_back(&source.alias);
        const ir::IrSelect& read = *sort.expr.get_if<E::Subquery>()->select;
        out.joins += outer_is_table && read.keyed_row_present ? "\nJOIN " : "\nLEFT JOIN ";
        out.joins += source_ref(source);
        out.joins += " AS ";
        out.joins += qi(source.alias);
        out.joins += " ON ";
        append_expr(out.joins, *read.filter);
        out.order_by.push_back(
            ir::IrSort{E::ColumnRef{source.alias, link.column->column, link.column->pg_type}, sort.direction, sort.nulls});
    }
    return out;
}

}  // namespace zorva::sql
