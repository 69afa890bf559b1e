// A free select: its rows come from expressions alone, not from a table (a free
// object, literals, parameters, tuples, a set or union of values, a value
// binding, a conditional free object).
#include <algorithm>

#include <fmt/format.h>

#include "common/left_spine.hpp"
#include "common/sql_quote.hpp"

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/empty_set.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/ir/present_collection.hpp"
#include "core/ir/row_calls.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// A condition over the rows of a set-returning call (which a WHERE clause does
// not take) as the one test it stands for: some row passes it; for `!=` and
// `?!=`, no row is equal; `not`, `and` and `or` over the tests of their
// operands.
parse::Expr rows_condition_quantified(const parse::Expr& condition) {
    if (!holds_row_call(condition)) return condition;
    const auto any_of = [](parse::Expr predicate) {
        return parse::Expr(parse::FunctionCall{.module = std::nullopt, .name = "any", .args = {std::move(predicate)},
                                               .kwargs = {}});
    };
    if (const auto* u = condition.get_if<parse::Box<parse::UnaryOp>>(); u && (*u)->op == parse::UnaryOpKind::Not) {
        return parse::Expr(parse::UnaryOp{parse::UnaryOpKind::Not, rows_condition_quantified((*u)->operand)});
    }
    const auto* b = condition.get_if<parse::Box<parse::BinOp>>();
    const parse::BinOpKind op = b != nullptr ? (*b)->op : parse::BinOpKind::Add;
    if (op == parse::BinOpKind::And || op == parse::BinOpKind::Or) {
        return parse::Expr(parse::BinOp{rows_condition_quantified((*b)->left), op, rows_condition_quantified((*b)->right)});
    }
    if (op == parse::BinOpKind::Ne || op == parse::BinOpKind::CoalesceNe) {
        parse::BinOp equal = **b;
        equal.op = op == parse::BinOpKind::Ne ? parse::BinOpKind::Eq : parse::BinOpKind::CoalesceEq;
        return parse::Expr(parse::UnaryOp{parse::UnaryOpKind::Not, any_of(parse::Expr(std::move(equal)))});
    }
    return any_of(condition);
}

bool is_free_object(const parse::Expr& e) {
    const auto* shape = e.get_if<parse::Box<parse::ShapeExpr>>();
    return shape != nullptr && !(*shape)->expr;
}

// One outer `detached` or `distinct` does not change what a select yields.
const parse::Expr& unwrapped(const parse::Expr& e) {
    if (const auto* d = e.get_if<parse::Expr::Detached>()) return *d->expr;
    if (const auto* u = e.get_if<parse::Box<parse::UnaryOp>>(); u && (*u)->op == parse::UnaryOpKind::Distinct) {
        return (*u)->operand;
    }
    return e;
}

// Whether an expression reads a path of two steps or more written from a
// name (`Order.qty`), through operators, casts and calls.
bool reads_absolute_path(const parse::Expr& e) {
    if (const auto* path = e.get_if<parse::Path>()) return !path->partial && path->steps.size() >= 2;
    if (const auto* b = e.get_if<parse::Box<parse::BinOp>>()) {
        const auto operands = chain_operands(**b);
        return std::ranges::any_of(operands, [](const parse::Expr* operand) { return reads_absolute_path(*operand); });
    }
    if (const auto* u = e.get_if<parse::Box<parse::UnaryOp>>()) return reads_absolute_path((*u)->operand);
    if (const auto* cast = e.get_if<parse::Box<parse::TypeCast>>()) return reads_absolute_path((*cast)->expr);
    if (const auto* call = e.get_if<parse::FunctionCall>()) return std::ranges::any_of(call->args, reads_absolute_path);
    return false;
}

}  // namespace

bool Compiler::is_free_result(const parse::Expr& expr) const {
    const parse::Expr& e = unwrapped(expr);
    if (const auto* path = e.get_if<parse::Path>()) {
        if (path->partial) return true;
        if (path->steps.size() != 1) return false;
        const auto* n = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
        if (n == nullptr) return false;
        if (const auto* var = scopes.find_as<Binding::LoopVar>(n->name)) return !var->object_type;
        return is_value_binding(n->name) || scopes.find_as<Binding::FnParam>(n->name);
    }
    if (const auto* shape = e.get_if<parse::Box<parse::ShapeExpr>>()) return !(*shape)->expr;
    // A sub-select of values (`(select Order.qty * 10)`) gives values; one of
    // a type, a path or a shape gives objects or is read as its statement.
    if (const auto* sub = e.get_if<parse::Expr::SubQuery>()) {
        const auto* select = sub->stmt->get_if<parse::SelectStmt>();
        if (select == nullptr) return false;
        const parse::Expr& inner = unwrapped(select->result);
        // The values of a with-binding, filtered, ordered or not.
        if (value_binding_name(inner) != nullptr) return true;
        // With a filter, an ordering or a page, only values read off a type's
        // rows are rows of their own; other values are one scalar sub-select.
        return !inner.is<parse::Path>() && !inner.is<parse::Box<parse::ShapeExpr>>() &&
               !inner.is<parse::Expr::SubQuery>() && !inner.is<parse::FunctionCall>() && is_free_result(inner) &&
               (!has_modifiers(*select) || reads_absolute_path(inner));
    }
    if (const auto* u = e.get_if<parse::Expr::Union>()) return is_free_result(*u->left) && is_free_result(*u->right);
    if (const auto* ie = e.get_if<parse::Box<parse::IfElse>>()) {
        const bool if_empty = is_empty_set((*ie)->if_expr);
        const bool else_empty = is_empty_set((*ie)->else_expr);
        if (if_empty && else_empty) return true;
        return (!if_empty && is_free_result((*ie)->if_expr)) || (!else_empty && is_free_result((*ie)->else_expr));
    }
    return true;
}

ir::IrSelect Compiler::compile_free_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                           const parse::Expr& result, bool distinct, bool each_value) {
    if (const auto* ie = result.get_if<parse::Box<parse::IfElse>>()) {
        const parse::Expr& x = (*ie)->if_expr;
        const parse::Expr& y = (*ie)->else_expr;
        if ((is_empty_set(x) && is_free_object(y)) || (is_empty_set(y) && is_free_object(x))) {
            ir::IrExpr condition = compile_expr_ctx((*ie)->condition, ExprContext::free(shape_scope));
            if (is_empty_set(x)) condition = ir::build::not_(std::move(condition));
            ir::IrSelect out = compile_free_select(shape_scope, select, is_empty_set(x) ? y : x, distinct, each_value);
            out.filter = out.filter ? ir::build::and_(std::move(*out.filter), std::move(condition)) : std::move(condition);
            return out;
        }
    }

    ir::IrSelect out;
    // `with v := {3, 1, 2} select v filter v > 1 order by v`: the clauses read
    // each row's own value, the column the rows carry, not the binding's whole set.
    const std::string* own = select.filter || !select.order_by.empty() ? value_binding_name(result) : nullptr;
    auto scope = open_scope();
    // Tuples, of no type the binding names, keep their rows as it gave them.
    if (own != nullptr && cte_binding_type(*own)->is_none()) own = nullptr;
    if (own != nullptr) {
        const std::string type(literal_sentinel_to_pg(cte_binding_type(*own)->pg_type()));
        ir::IrExpr values = compile_expr_ctx(result, ExprContext::free(shape_scope));
        if (yields_array(values)) {
            std::vector<ir::IrExpr> set;
            set.push_back(std::move(values));
            values = ir::build::call("unnest", std::move(set), type);
        }
        out.rows.emplace_back(ir::IrFreeExpr(ir::IrFreeExpr::Scalar{std::move(values)}));
        scopes.bind(*own, Binding::Value{ir::build::col("", "v", type)});
    } else {
        out.rows = free_rows(shape_scope, result, each_value);
    }
    out.order_by = compile_order_by(select.order_by, ExprContext::free(shape_scope));
    if (select.offset) out.offset = compile_expr_ctx(*select.offset, ExprContext::free(shape_scope));
    if (select.limit) out.limit = compile_expr_ctx(*select.limit, ExprContext::free(shape_scope));
    if (select.filter) out.filter = compile_free_filter(shape_scope, *select.filter);
    // The rows are made distinct as a whole, below the ordering: PostgreSQL then
    // takes no ordering by an expression of its own.
    if (distinct && !out.order_by.empty()) {
        fail(type_err("distinct with an ordering by another expression is not supported here"));
    }
    out.distinct = distinct;
    return out;
}

std::vector<ir::IrRowSource> Compiler::free_rows(const ShapeScope& shape_scope, const parse::Expr& result,
                                                 bool each_value) {
    std::vector<ir::IrRowSource> rows;
    auto row = [&](ir::IrFreeExpr free) { rows.emplace_back(std::move(free)); };
    const ExprContext free = ExprContext::free(shape_scope);

    if (const auto* shape = result.get_if<parse::Box<parse::ShapeExpr>>(); shape && !(*shape)->expr) {
        std::vector<ir::NamedIrExpr> fields;
        for (const auto& e : (*shape)->elements) {
            const auto* n = e.path.steps.size() == 1 ? std::get_if<parse::PathStep::Name>(&e.path.steps[0].node)
                                                     : nullptr;
            if (n == nullptr) fail(type_err("expected a simple pointer name in shape element"));
            if (!e.compexpr) fail(type_err("free object field must have a value expression (':= expr')"));
            fields.emplace_back(n->name, free_object_tuple_field(n->name, free_object_field(shape_scope, *e.compexpr)));
        }
        row(ir::IrFreeExpr::FreeObject{std::move(fields)});
    } else if (const auto* named = result.get_if<parse::Expr::NamedTuple>()) {
        ir::IrFreeExpr::NamedTupleRow out;
        for (const auto& [name, value] : named->elements) {
            out.fields.emplace_back(name, statement_tuple_element(shape_scope, value, out.unnested));
        }
        std::vector<ir::IrExpr*> elements;
        for (auto& field : out.fields) elements.push_back(&field.second);
        tuple_over_sets(elements, out.unnested, out.present);
        row(std::move(out));
    } else if (const auto* tuple = result.get_if<parse::Expr::Tuple>()) {
        ir::IrFreeExpr::Tuple out;
        for (const auto& value : tuple->elements) {
            out.elements.push_back(statement_tuple_element(shape_scope, value, out.unnested));
        }
        std::vector<ir::IrExpr*> elements;
        for (auto& element : out.elements) elements.push_back(&element);
        tuple_over_sets(elements, out.unnested, out.present);
        row(std::move(out));
    } else if (result.is<parse::Expr::Set>() || result.is<parse::Expr::Union>()) {
        std::vector<ir::IrFreeExpr> items;
        collect_union_items(shape_scope, result, items);
        check_union_member_types(items);
        if (auto one = plain_rows_as_one(items)) {
            row(std::move(*one));
        } else {
            for (auto& item : items) row(std::move(item));
        }
    } else if (is_value_set_conditional(result)) {
        row(ir::IrFreeExpr::Scalar{value_set_rows(shape_scope, result)});
    } else if (const auto* name = value_binding_name(result)) {
        // The binding's rows are passed through as they are.
        row(ir::IrFreeExpr::CtePassthrough{cte_sql_name(*name)});
    } else if (auto chosen = coalesced_array_rows(shape_scope, result)) {
        for (ir::IrExpr& value : *chosen) row(ir::IrFreeExpr::Scalar{std::move(value)});
    } else {
        // A set of values is the statement's rows, one per value; an array of
        // objects (array_agg of them) is one value.
        ExprContext values = free;
        values.each_value = each_value;
        values.statement_rows = true;
        ir::IrExpr value = compile_expr_ctx(result, values);
        // The empty set, of a type or not, is no row, not a row holding a null.
        if (is_no_value(value)) {
            const auto* cast = value.get_if<ir::Box<ir::IrTypeCast>>();
            if (cast == nullptr) return rows;
            value = no_rows_of((*cast)->pg_type);
        }
        if (yields_array(value) && !gathers_objects(value)) {
            std::optional<std::string> element = set_element_type(value);
            std::vector<ir::IrExpr> values;
            values.push_back(std::move(value));
            value = ir::build::call("unnest", std::move(values), std::move(element));
        }
        row(ir::IrFreeExpr::Scalar{std::move(value)});
    }
    return rows;
}

// `A ?? B` where A gives rows that are arrays (re_match_all's, an array over
// a set), which no array holds to choose from: A's rows, then B where A gives
// none, as two parts of the statement's rows. None for any other result.
std::optional<std::vector<ir::IrExpr>> Compiler::coalesced_array_rows(const ShapeScope& shape_scope,
                                                                      const parse::Expr& result) {
    const auto* b = result.get_if<parse::Box<parse::BinOp>>();
    if (b == nullptr || (*b)->op != parse::BinOpKind::Coalesce ||
        (!gives_array_rows((*b)->left) && !(*b)->left.is<parse::Expr::Array>())) {
        return std::nullopt;
    }
    ExprContext rows = ExprContext::free(shape_scope);
    rows.statement_rows = true;
    const auto aliases_before = alias_counter;
    ir::IrExpr first = compile_expr_ctx((*b)->left, rows);
    const auto type = ir_value_type(first);
    if (!ir::runs_row_call(first) || !type || !type->ends_with("]")) {
        alias_counter = aliases_before;
        return std::nullopt;
    }
    ir::IrExpr otherwise = compile_expr_ctx((*b)->right, rows);
    std::vector<ir::IrExpr> probe;
    probe.push_back(first);
    ir::IrExpr none = ir::build::select_template_call("(NOT EXISTS (SELECT $1))", std::move(probe));
    none.get_if<ir::IrFunctionCall>()->return_pg_type = "boolean";
    if (ir::runs_row_call(otherwise)) {
        rows_only_where(none, otherwise);
    } else if (first.is<ir::IrExpr::Array>()) {
        otherwise = ir::build::if_else(std::move(none), std::move(otherwise), ir::build::null());
    } else {
        // Read back as the call's rows are, not as an array built here.
        std::vector<ir::IrExpr> args;
        args.push_back(std::move(none));
        args.push_back(std::move(otherwise));
        otherwise = ir::build::template_call("CASE WHEN $1 THEN $2 END", std::move(args));
        otherwise.get_if<ir::IrFunctionCall>()->return_pg_type = type;
    }
    std::vector<ir::IrExpr> out;
    out.push_back(std::move(first));
    out.push_back(std::move(otherwise));
    return out;
}

// A field's tuple is one value: none where an element has none; one per value
// of an element that is a set would be a set of them, which a field does not
// hold yet.
ir::IrExpr Compiler::free_object_tuple_field(std::string_view name, ir::IrExpr value) const {
    // A walk that may reach several values is a set, never one value of it;
    // whether each element is there is asked again of the elements so read.
    const auto as_sets = [](auto& self, ir::IrExpr& e) -> void {
        e = ir::take_built(std::move(e));
        auto* row = e.get_if<ir::IrExpr::Row>();
        if (row == nullptr || row->is_free_object) return;
        for (auto& element : row->elements) {
            walk_as_set(element);
            self(self, element);
        }
    };
    as_sets(as_sets, value);
    if (tuple_holds_set(value)) {
        fail(type_err(fmt::format("the tuple of '{}' has an element that is a set of values, which a free object's "
                                  "field does not take; select the tuples in a `for` loop",
                                  name)));
    }
    return present_when_complete(std::move(value));
}

// A tuple is built of one value of each element: of a set, one tuple per
// value (per combination of values, for several); of a value that is missing,
// none.
void Compiler::tuple_over_sets(std::span<ir::IrExpr* const> elements, std::vector<ir::NamedIrExpr>& unnested,
                               std::optional<ir::IrExpr>& present) {
    const auto unnest_sets = [&](auto& self, ir::IrExpr* element) -> void {
        // A tuple inside is built of one value of each of its elements too.
        *element = ir::take_built(std::move(*element));
        if (auto* row = element->get_if<ir::IrExpr::Row>(); row != nullptr && !row->is_free_object) {
            for (auto& inner : row->elements) self(self, &inner);
            return;
        }
        walk_as_set(*element);
        // An array of objects (array_agg of them) is one value.
        if (!yields_array(*element) || gathers_objects(*element)) {
            return;
        }
        const std::string type = set_element_type(*element).value_or("");
        const bool is_enum = std::ranges::any_of(schema.enums, [&](const schema::EnumDescriptor& e) {
            return sql::qn(e.module, e.name) == type;
        });
        if (type.contains('"') && !is_enum) {
            fail(type_err("a tuple whose element is a set of tuples is not supported; make the tuples in a `for` "
                          "loop over that set"));
        }
        std::string alias = fresh_alias();
        ir::IrExpr array = std::move(*element);
        *element = ir::build::col(alias, "v", type);
        unnested.emplace_back(std::move(alias), std::move(array));
    };
    // Set-returning calls side by side in one row would be read in step, the
    // first value of each together: each is unnested on its own instead, one
    // tuple per combination.
    const auto row_calls = std::ranges::count_if(elements, [](const ir::IrExpr* e) { return ir::runs_row_call(*e); });
    std::vector<ir::IrExpr> values;
    for (ir::IrExpr* element : elements) {
        if (row_calls > 1 && ir::runs_row_call(*element)) {
            std::string alias = fresh_alias();
            std::optional<std::string> type = ir_value_type(*element);
            // Rows that are arrays are read as the call gives them: gathered
            // into one array they would be one array of two dimensions.
            ir::IrExpr rows = type && type->ends_with("[]") ? std::move(*element) : rows_as_array(std::move(*element));
            *element = ir::build::col(alias, "v", type.value_or(""));
            unnested.emplace_back(std::move(alias), std::move(rows));
        } else {
            unnest_sets(unnest_sets, element);
        }
        values.push_back(*element);
    }
    present = elements_present(values);
}

ir::IrExpr Compiler::statement_tuple_element(const ShapeScope& shape_scope, const parse::Expr& value,
                                             std::vector<ir::NamedIrExpr>& unnested) {
    const auto* shape = value.get_if<parse::Box<parse::ShapeExpr>>();
    const parse::Expr* base = shape == nullptr ? &value : (*shape)->expr ? &*(*shape)->expr : nullptr;
    const auto name = base != nullptr ? object_set_name(*base) : std::nullopt;
    ir::IrExpr element = free_object_field(shape_scope, value, true);
    if (!name) return element;
    const std::string row = fresh_alias();
    ir::IrExpr id = ir::build::col(row, "v", "uuid");
    if (auto* objects = element.get_if<ir::IrExpr::ObjectSubquery>()) {
        ir::IrSelect& select = *objects->select;
        auto* bound = select.rows.size() == 1 ? select.rows.front().get_if<ir::IrRowSource::Bound>() : nullptr;
        if (bound == nullptr) error::unreachable("a shape over a type's or binding's objects reads one row source");
        ir::IrSelect ids = select;
        ids.rows.front().get_if<ir::IrRowSource::Bound>()->shape.clear();
        unnested.emplace_back(row, ir::build::array_from(ir::IrArraySource::Select{std::move(ids)}));
        ir::IrExpr same = ir::build::eq(ir::build::col(bound->source.alias, "id", "uuid"), std::move(id));
        select.filter = select.filter ? ir::build::and_(std::move(*select.filter), std::move(same)) : std::move(same);
        return element;
    }
    // A binding's objects without a shape: each one's id, as one object is read.
    if (const auto* rows = element.get_if<ir::IrExpr::CteRef>(); rows != nullptr && !rows->scalar) {
        ir::IrSource source{.row_kind = *cte_binding_type(*name), .from = cte_rows(rows->name),
                            .alias = fresh_alias(), .poly = std::nullopt};
        unnested.emplace_back(row, ir::build::array_from(ir::IrArraySource::Select{
                                       ir::IrSelect::schema_bound(std::move(source), {}, std::nullopt)}));
        return id;
    }
    return element;
}

const std::string* Compiler::value_binding_name(const parse::Expr& result) const {
    const auto* path = result.get_if<parse::Path>();
    if (path == nullptr || path->partial || path->steps.size() != 1) return nullptr;
    const auto* n = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    if (n == nullptr) return nullptr;
    const ir::RowKind* type = cte_binding_type(n->name);
    return type != nullptr && !type->rows_by_id() ? &n->name : nullptr;
}

void Compiler::check_union_member_types(const std::vector<ir::IrFreeExpr>& items) {
    std::vector<const ir::IrExpr*> values;
    for (const auto& item : items) {
        if (const auto* scalar = item.get_if<ir::IrFreeExpr::Scalar>()) values.push_back(&scalar->value);
    }
    check_union_value_types(values);
}

void Compiler::check_union_value_types(std::span<const ir::IrExpr* const> values) {
    std::optional<std::string> reference;
    for (const ir::IrExpr* value : values) {
        const auto type = infer_ir_type(*value);
        if (!type) continue;
        if (!reference) {
            reference = std::string(*type);
        } else if (!types_compatible(*reference, *type)) {
            fail(type_err(fmt::format("operator 'UNION' cannot be applied to operands of type '{}' and '{}'",
                                      pg_type_to_vexl(*reference), pg_type_to_vexl(*type))));
        }
    }
}

ir::IrExpr Compiler::compile_free_filter(const ShapeScope& shape_scope, const parse::Expr& filter) {
    // A filter that is one aggregate or quantifier (`all(User.age > 20)`) is
    // one value over every row its argument reads, not a test of each object.
    const auto* call = filter.get_if<parse::FunctionCall>();
    const auto root = call != nullptr && takes_set_first(*call) ? std::nullopt : find_path_root_in_expr(filter);
    if (!root) {
        if (holds_row_call(filter)) return compile_expr_ctx(rows_condition_quantified(filter), ExprContext::free(shape_scope));
        return compile_expr_ctx(filter, ExprContext::free(shape_scope));
    }
    const schema::TypeDescriptor& type = resolve_path_root(*root);
    ir::IrSource::From rows = row_source_from(*root, type);
    std::string alias = fresh_alias();
    const parse::Expr relative = rewrite_abs_to_partial(filter, *root);
    ir::IrExpr condition = compile_expr_ctx(relative, ExprContext::bound(type, alias, shape_scope));
    output.warnings.push_back(fmt::format("possibly more than one element returned by an expression in a FILTER clause "
                                   "(every '{}'); wrap with any() to make intent explicit",
                                   *root));
    ir::IrSource source{.row_kind = ir::RowKind::objects_of(schema::qualified_name(type)), .from = std::move(rows),
                        .alias = std::move(alias), .poly = std::nullopt};
    return ir::build::unary(ir::UnaryOpKind::Exists,
                            ir::build::subquery(ir::IrSelect::schema_bound(std::move(source), {}, std::move(condition))));
}

parse::Expr Compiler::rewrite_abs_to_partial(const parse::Expr& expr, std::string_view type_name) {
    if (const auto* path = expr.get_if<parse::Path>()) {
        const auto* first = path->steps.empty() ? nullptr : std::get_if<parse::PathStep::Name>(&path->steps[0].node);
        if (path->partial || path->steps.size() < 2 || first == nullptr || first->name != type_name) return expr;
        parse::Path relative;
        relative.steps.assign(path->steps.begin() + 1, path->steps.end());
        relative.partial = true;
        return parse::Expr(std::move(relative));
    }
    if (const auto* bin = expr.get_if<parse::Box<parse::BinOp>>()) {
        return rebuilt_chain(**bin, [&](const parse::Expr& operand) { return rewrite_abs_to_partial(operand, type_name); });
    }
    if (const auto* unary = expr.get_if<parse::Box<parse::UnaryOp>>()) {
        return parse::Expr(parse::UnaryOp{(*unary)->op, rewrite_abs_to_partial((*unary)->operand, type_name)});
    }
    // A cast changes the value, not the row it is read from.
    if (const auto* cast = expr.get_if<parse::Box<parse::TypeCast>>()) {
        parse::TypeCast out = **cast;
        out.expr = rewrite_abs_to_partial((*cast)->expr, type_name);
        return parse::Expr(std::move(out));
    }
    if (const auto* call = expr.get_if<parse::FunctionCall>()) {
        parse::FunctionCall out = *call;
        for (auto& arg : out.args) arg = rewrite_abs_to_partial(arg, type_name);
        return parse::Expr(std::move(out));
    }
    if (const auto* tuple = expr.get_if<parse::Expr::Tuple>()) {
        parse::Expr::Tuple out = *tuple;
        for (auto& element : out.elements) element = rewrite_abs_to_partial(element, type_name);
        return parse::Expr(std::move(out));
    }
    if (const auto* named = expr.get_if<parse::Expr::NamedTuple>()) {
        parse::Expr::NamedTuple out = *named;
        for (auto& element : out.elements) element.second = rewrite_abs_to_partial(element.second, type_name);
        return parse::Expr(std::move(out));
    }
    if (const auto* ie = expr.get_if<parse::Box<parse::IfElse>>()) {
        return parse::Expr(parse::IfElse{rewrite_abs_to_partial((*ie)->if_expr, type_name),
                                         rewrite_abs_to_partial((*ie)->condition, type_name),
                                         rewrite_abs_to_partial((*ie)->else_expr, type_name)});
    }
    return expr;
}

}  // namespace zorva::compiler
