// An `order by` list: each item in written order, its direction and the place
// of empty values copied (left unstated where the key cannot be empty); the first
// item that fails ends the list.
#include <algorithm>
#include <string_view>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/schema_index.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/parse/parse.hpp"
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
    const auto at = schema_index(schema).find_qualified(bound->source.row_kind.object_type_name());
    return column != nullptr && at && is_required_property(schema.types[*at], column->column, column->pg_type);
}

// An aggregate of the set a path or a sub-select reads (each value once or not):
// one value, the same in a shape as in a clause (where an operator over a path may read otherwise).
bool is_one_value_aggregate(const parse::Expr& e) {
    const auto* call = e.get_if<parse::FunctionCall>();
    if (call == nullptr || call->args.size() != 1 || !call->kwargs.empty() || call->name == "array_agg") return false;
    const parse::Expr* set = &call->args.front();
    if (const auto* u = set->get_if<parse::Box<parse::UnaryOp>>(); u != nullptr && (*u)->op == parse::UnaryOpKind::Distinct) {
        set = &(*u)->operand;
    }
    return (set->is<parse::Path>() || set->is<parse::Expr::SubQuery>()) &&
           aggregate_sql_name(effective_namespace(call->module), call->name).has_value();
}

// The output name of a shape pointer of any kind.
std::string_view pointer_name(const ir::IrShapePointer& p) {
    if (const auto* x = p.get_if<ir::IrScalarPointer>()) return x->alias;
    if (const auto* x = p.get_if<ir::IrSingleLinkPointer>()) return x->alias;
    if (const auto* x = p.get_if<ir::IrMultiLinkPointer>()) return x->alias;
    if (const auto* x = p.get_if<ir::IrComputedPointer>()) return x->alias;
    if (const auto* x = p.get_if<ir::IrScalarSetPointer>()) return x->alias;
    if (const auto* x = p.get_if<ir::Box<ir::IrAssertedPointer>>()) return pointer_name((*x)->inner);
    return {};
}

// A key that is a set held as an array (`.email ?? (select …).email`, a walk's
// values) is empty as `{}`, which an array comparison puts before every value
// whatever NULLS says: empty is made null, so that it goes where empty values go.
ir::IrExpr empty_set_as_null(ir::IrExpr key) {
    if (!yields_array(key)) return key;
    std::vector<ir::IrExpr> args;
    args.push_back(std::move(key));
    args.push_back(ir::build::raw("'{}'"));
    return ir::build::call("nullif", std::move(args));
}

}  // namespace

std::optional<std::string> Compiler::shape_value_of(const parse::Expr& key, const ExprContext& ctx,
                                                    std::span<const ir::IrShapePointer> shape) {
    if (ctx.is_free() || shape.empty()) return std::nullopt;
    const std::string* n = relative_name(key);
    if (n == nullptr) return shape_value_written_again(key, ctx, shape);
    const schema::TypeDescriptor& subject = *ctx.subject_type;
    // `.n` reads what it names in this order: a property, a link, a computed
    // pointer of the type, a multi-link, then a computed element of the shape.
    if (resolve_property(subject, *n) != nullptr || resolve_link(subject, *n) != nullptr) return std::nullopt;
    const auto computed = resolve_computed(subject, *n);
    if (!computed && resolve_multilink(subject, *n) != nullptr) return std::nullopt;
    // The shape's value of the name is the same expression only when no element
    // in scope gives the name another (or a second) one.
    std::vector<const parse::Expr*> given;
    for (const auto& e : ctx.shape->declared_shape) {
        const std::string* own = single_step_name(e.path);
        if (e.compexpr && own != nullptr && *own == *n) given.push_back(&*e.compexpr);
    }
    std::optional<parse::Expr> stored;
    if (computed) {
        if (!given.empty()) return std::nullopt;
        auto parsed = parse::parse_pointer_expr(computed->expression);
        if (!parsed) return std::nullopt;
        stored = std::move(*parsed);
    } else if (given.size() != 1) {
        return std::nullopt;
    }
    if (!is_one_value_aggregate(stored ? *stored : *given.front())) return std::nullopt;
    // One pointer of the name, a computed one.
    const auto named = [&](const ir::IrShapePointer& p) { return pointer_name(p) == *n; };
    const auto at = std::ranges::find_if(shape, named);
    if (at == shape.end() || !at->is<ir::IrComputedPointer>() || std::ranges::count_if(shape, named) != 1) {
        return std::nullopt;
    }
    return *n;
}

// `{ n := count(…) } order by count(…)`: the key written as the value of one
// computed element of the shape is that element's value.
std::optional<std::string> Compiler::shape_value_written_again(const parse::Expr& key, const ExprContext& ctx,
                                                               std::span<const ir::IrShapePointer> shape) {
    if (!is_one_value_aggregate(key)) return std::nullopt;
    const std::string* n = nullptr;
    for (const auto& e : ctx.shape->declared_shape) {
        const std::string* own = single_step_name(e.path);
        if (own == nullptr || !e.compexpr || *e.compexpr != key) continue;
        if (n != nullptr) return std::nullopt;
        n = own;
    }
    if (n == nullptr) return std::nullopt;
    // The name is given that value alone, by one computed pointer.
    for (const auto& e : ctx.shape->declared_shape) {
        const std::string* own = single_step_name(e.path);
        if (own != nullptr && *own == *n && (!e.compexpr || *e.compexpr != key)) return std::nullopt;
    }
    const auto named = [&](const ir::IrShapePointer& p) { return pointer_name(p) == *n; };
    const auto at = std::ranges::find_if(shape, named);
    if (at == shape.end() || !at->is<ir::IrComputedPointer>() || std::ranges::count_if(shape, named) != 1) {
        return std::nullopt;
    }
    return *n;
}

std::vector<ir::IrSort> Compiler::compile_order_by(const std::vector<parse::SortExpr>& items, ExprContext ctx,
                                                   std::span<const ir::IrShapePointer> shape) {
    std::vector<ir::IrSort> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        ir::IrExpr key = empty_set_as_null(compile_expr_ctx(item.expr, ctx));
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
            .shape_value = shape_value_of(item.expr, ctx, shape),
        });
    }
    return out;
}

}  // namespace zorva::compiler
