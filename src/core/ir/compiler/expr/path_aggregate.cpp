// An expression over an absolute path computed where the path's rows are
// produced: one path select whose single result is the expression's value. An
// aggregate around the path aggregates the walk's rows; a comparison or
// arithmetic with the path is computed per row; anything else is compiled once
// per row of the path's root.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/aggregate_sql.hpp"
#include "core/ir/compiler/expr/arithmetic.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/per_element.hpp"
#include "core/ir/compiler/expr/quantified_walks.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/path/leading_index.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/ir/compiler/stmt/written_reads.hpp"
#include "core/ir/row_calls.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

using parse::BinOpKind;

constexpr std::uint32_t kElementWalkDepth = 32;

const parse::Path* absolute_path(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    return path && !path->partial ? path : nullptr;
}

bool is_assertion_name(std::string_view name) noexcept {
    return name == "assert_single" || name == "assert_exists" || name == "assert_distinct";
}

// The value a path select yields: its scalar, or the id of the objects reached.
ir::IrExpr path_value(ir::IrPathSelect& path) {
    if (auto* scalar = path.result.get_if<ir::IrPathResult::Scalar>()) return std::move(scalar->value);
    const auto& object = std::get<ir::IrPathResult::Object>(path.result.node);
    return ir::build::col(object.alias, "id", "uuid");
}

// Whether each row of the walk is one object it reaches: its result is an object
// read off the root or off a join of the target's own rows (a link, a multi-link
// or a backlink), whose key is never empty; not the rows of a function or of a
// computed pointer's own select.
bool counts_whole_rows(const ir::IrPathSelect& path) {
    const auto* object = path.result.get_if<ir::IrPathResult::Object>();
    if (object == nullptr) return false;
    if (path.joins.empty()) return object->alias == path.root.alias;
    const ir::IrPathJoin& last = path.joins.back();
    const ir::IrSource* target = nullptr;
    if (const auto* j = last.get_if<ir::IrPathJoin::Single>()) target = &j->target;
    if (const auto* j = last.get_if<ir::IrPathJoin::Multi>()) target = &j->target;
    if (const auto* j = last.get_if<ir::IrPathJoin::BacklinkSingle>()) target = &j->target;
    if (const auto* j = last.get_if<ir::IrPathJoin::BacklinkMulti>()) target = &j->target;
    return target != nullptr && target->alias == object->alias;
}

// The row source under `alias` among a walk's root and the targets of its
// single links and backlinks; null for any other.
const ir::IrSource* walk_source(const ir::IrPathSelect& path, std::string_view alias) {
    if (path.root.alias == alias) return &path.root;
    for (const auto& join : path.joins) {
        const ir::IrSource* target = nullptr;
        if (const auto* j = join.get_if<ir::IrPathJoin::Single>()) target = &j->target;
        if (const auto* j = join.get_if<ir::IrPathJoin::BacklinkSingle>()) target = &j->target;
        if (target != nullptr && target->alias == alias) return target;
    }
    return nullptr;
}

// `?=` or `?!=` beside a path of `root`, under `not` or not: it answers for an
// object where the path has no value, but the path standing alone reaches no
// value there, so the comparison alone gives no row for that object.
bool compares_root_path_optionally(const parse::Expr& e, std::string_view root) {
    const parse::Expr* at = &e;
    while (const auto* u = at->get_if<parse::Box<parse::UnaryOp>>()) {
        if ((*u)->op != parse::UnaryOpKind::Not) return false;
        at = &(*u)->operand;
    }
    const auto* b = at->get_if<parse::Box<parse::BinOp>>();
    if (b == nullptr || ((*b)->op != BinOpKind::CoalesceEq && (*b)->op != BinOpKind::CoalesceNe)) return false;
    return std::ranges::any_of(std::array{&(*b)->left, &(*b)->right}, [&](const parse::Expr* side) {
        const parse::Path* path = absolute_path(*side);
        const auto* first = path != nullptr ? std::get_if<parse::PathStep::Name>(&path->steps.front().node) : nullptr;
        return first != nullptr && path->steps.size() >= 2 && first->name == root;
    });
}

ir::IrPathResult scalar_result(ir::IrExpr value) {
    return ir::IrPathResult(ir::IrPathResult::Scalar{.value = std::move(value), .tuple_shape = std::nullopt});
}

}  // namespace

const schema::TypeDescriptor& Compiler::path_root_type(std::string_view root) {
    if (auto type = cte_object_type(root)) return resolve_type(*type);
    return resolve_type(root);
}

ir::IrPathSelect Compiler::compile_expr_as_path_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                       const parse::Expr& expr,
                                                       std::string_view root, bool distinct) {
    const auto from_root = [&](const parse::Expr& side) {
        const parse::Path* path = absolute_path(side);
        const auto* first = path != nullptr ? std::get_if<parse::PathStep::Name>(&path->steps.front().node) : nullptr;
        return first != nullptr && first->name == root;
    };
    // `?=` and `?!=` of two walks: an element that leads to no value adds no
    // answer, which the combinations of the walks' elements tell apart from a
    // missing value compared.
    if (const auto* b = expr.get_if<parse::Box<parse::BinOp>>();
        b != nullptr && ((*b)->op == BinOpKind::CoalesceEq || (*b)->op == BinOpKind::CoalesceNe)) {
        if (auto combinations = try_expr_per_root_combination(shape_scope, select, expr, root, distinct)) {
            return std::move(*combinations);
        }
    }
    if (auto per_element = try_expr_per_root_element(shape_scope, select, expr, root, distinct)) {
        return std::move(*per_element);
    }
    if (auto combinations = try_expr_per_root_combination(shape_scope, select, expr, root, distinct)) {
        return std::move(*combinations);
    }
    // `??` beside the path is each object's own, whether the path has a value
    // there or not: read off the object's row, below.
    if (const auto* b = expr.get_if<parse::Box<parse::BinOp>>(); b != nullptr && (*b)->op != BinOpKind::Coalesce) {
        // A path of another type beside it is read over every object of that type.
        const bool path_left = from_root((*b)->left);
        if (path_left || from_root((*b)->right)) return compile_binop_over_path(shape_scope, select, **b, path_left,
                                                                                root, distinct);
    }
    // `not` around such a comparison negates each of its answers: one per
    // value the path reaches, or per pair with another type's rows.
    if (const auto* u = expr.get_if<parse::Box<parse::UnaryOp>>(); u != nullptr && (*u)->op == parse::UnaryOpKind::Not) {
        const auto* b = (*u)->operand.get_if<parse::Box<parse::BinOp>>();
        if (b != nullptr && compares_values((*b)->op) && (from_root((*b)->left) || from_root((*b)->right))) {
            ir::IrPathSelect out = compile_expr_as_path_select(shape_scope, select, (*u)->operand, root, distinct);
            if (auto* read = out.result.get_if<ir::IrPathResult::Scalar>()) {
                // The answers per pair are read as rows of their own first: the
                // rows of the other type's values unnest where they are read,
                // which PostgreSQL takes under no NOT.
                ir::IrExpr answers = std::move(read->value);
                if (yields_array(answers)) answers = rows_as_set(unnest_set(std::move(answers)));
                read->value = negate_each(parse::UnaryOpKind::Not, std::move(answers));
            }
            return out;
        }
    }
    if (const auto* call = expr.get_if<parse::FunctionCall>()) {
        if (const auto [path, distinct_arg] = aggregated_path(*call); path) {
            return compile_aggregate_over_path(shape_scope, select, *call, *path, distinct_arg, distinct);
        }
    }
    return compile_expr_as_path_select_fallback(shape_scope, select, expr, root, distinct);
}

std::optional<ir::IrPathSelect> Compiler::try_expr_per_root_combination(const ShapeScope& shape_scope,
                                                                        const parse::SelectStmt& select,
                                                                        const parse::Expr& expr, std::string_view root,
                                                                        bool distinct) {
    // A type's objects or a with-binding's, not a loop's variable nor a binding
    // of values; each value once is a set of values, not of each object's arrays.
    if (distinct || expr.is<parse::Path>() || (scopes.find(root) != nullptr && !cte_object_type(root))) {
        return std::nullopt;
    }
    if (const auto* b = expr.get_if<parse::Box<parse::BinOp>>(); b != nullptr && (*b)->op == BinOpKind::Coalesce) {
        return std::nullopt;
    }
    // A with-binding's objects are read as its rows.
    const auto* type = unless_failed([&] { return &resolve_path_root(root); }).value_or(nullptr);
    if (type == nullptr) return std::nullopt;
    const parse::Expr per_row = rewrite_abs_to_partial(expr, root);
    // Another type's paths, or the rows of a call or a sub-select, beside the
    // root's give every pair: read where they are.
    if (!root_reads(per_row, false).each.empty() || holds_rows(per_row)) return std::nullopt;
    // An attempt that gives nothing leaves the aliases as it found them.
    const auto aliases_before = alias_counter;
    std::string alias = fresh_alias();
    auto combinations = walk_combinations(per_row, ExprContext::bound(*type, alias, shape_scope), 2, false);
    if (!combinations) {
        alias_counter = aliases_before;
        return std::nullopt;
    }
    PathModifiers modifiers = compile_path_modifiers(shape_scope, select, *type, alias);
    ir::IrPathSelect out;
    out.root = ir::build::source(ir::RowKind::objects_of(schema::qualified_name(*type)), row_source_from(root, *type),
                                 std::move(alias));
    out.result = scalar_result(combination_values(std::move(*combinations)));
    out.filter = std::move(modifiers.filter);
    out.order_by = std::move(modifiers.order_by);
    out.offset = std::move(modifiers.offset);
    out.limit = std::move(modifiers.limit);
    return out;
}

std::optional<ir::IrPathSelect> Compiler::try_expr_per_root_element(const ShapeScope& shape_scope,
                                                                    const parse::SelectStmt& select,
                                                                    const parse::Expr& expr, std::string_view root,
                                                                    bool distinct) {
    // A type's objects, not those of a binding or a loop's variable.
    if (scopes.find(root) != nullptr) return std::nullopt;
    const auto* type = unless_failed([&] { return &resolve_type(root); }).value_or(nullptr);
    if (type == nullptr) return std::nullopt;
    const parse::Expr per_row = rewrite_abs_to_partial(expr, root);
    std::optional<PerElement> per = per_element_of_one_multilink(per_row, type->multilinks);
    if (!per || per->element_paths.size() < 2 || !root_reads(per->predicate, false).each.empty()) return std::nullopt;
    // Two walks on from the element through multi-valued steps pair the
    // elements of a step they share, which the predicate read per element
    // does not: they are read per combination.
    const schema::TypeDescriptor* element_type =
        unless_failed([&] { return walk_path_types(*type, per->prefix, kElementWalkDepth).reached; }).value_or(nullptr);
    if (element_type == nullptr) return std::nullopt;
    const auto passes_many = [&](const std::vector<parse::PathStep>& steps) {
        return unless_failed([&] { return walk_path_types(*element_type, steps, kElementWalkDepth).many; })
            .value_or(true);
    };
    if (std::ranges::count_if(per->element_paths, passes_many) >= 2) return std::nullopt;
    parse::Path walk = parse::Path::absolute(std::string(root));
    walk.steps.insert(walk.steps.end(), per->prefix.begin(), per->prefix.end());
    // The statement's clauses range over the root's objects, before the step.
    ir::IrPathSelect out =
        compile_path_select_with_tail(shape_scope, select, walk, {}, distinct, per->prefix.size(), {});
    const auto* element = out.result.get_if<ir::IrPathResult::Object>();
    if (element_type == nullptr) return std::nullopt;
    ExprContext each = ExprContext::bound(resolve_type(element->type_name), element->alias, shape_scope);
    each.each_value = true;
    out.result = scalar_result(compile_expr_ctx(per->predicate, each));
    return out;
}

ir::IrPathSelect Compiler::compile_binop_over_path(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                   const parse::BinOp& b,
                                                   bool path_left, std::string_view root, bool distinct) {
    const schema::TypeDescriptor& type = path_root_type(root);
    const parse::Path& path = *absolute_path(path_left ? b.left : b.right);
    ir::IrPathSelect out = compile_path_select_with_tail(shape_scope, select, path, {}, distinct, 0, {});
    // The other operand reads the path's root off the same row, also inside an
    // aggregate.
    ir::IrExpr other = compile_over_root_row(shape_scope, path_left ? b.right : b.left, root, type, out.root.alias);
    BinOpKind compared = b.op;
    if (const auto* object = out.result.get_if<ir::IrPathResult::Object>()) {
        // Objects beside objects (`User.best_friend in (select User filter
        // .active)`) compare by their ids, as in a filter; `=` with a sub-select
        // of objects is membership in its rows there too.
        const auto t = yields_array(other) ? set_element_type(other) : infer_ir_type(other).transform([](auto v) {
            return std::string(v);
        });
        const bool by_id = compares_values(b.op) && b.op != BinOpKind::Like && b.op != BinOpKind::Ilike &&
                           b.op != BinOpKind::NotLike && b.op != BinOpKind::NotIlike && (!t || *t == "uuid");
        if (!by_id) fail(type_err(fmt::format("operator '{}' cannot be applied to operands of type '{}' and '{}'",
                                  parse::display_text(b.op), object->type_name,
                                  t ? pg_type_to_vexl(*t) : std::string_view("unknown"))));
        if (other.is<ir::IrExpr::Subquery>() && (b.op == BinOpKind::Eq || b.op == BinOpKind::Ne)) {
            compared = b.op == BinOpKind::Eq ? BinOpKind::In : BinOpKind::NotIn;
        }
    }
    // Another type's rows on the other side (`User.age = Post.views`), or the
    // rows of a call (`User.age = array_unpack(…)`): two sets of rows, which
    // compare pair by pair, as any operator combines them. The set `in` tests
    // against is whole for each value.
    const parse::Expr& other_side = path_left ? b.right : b.left;
    const bool call_rows =
        b.op != BinOpKind::In && b.op != BinOpKind::NotIn && holds_row_call(other_side);
    if (call_rows && !yields_array(other)) other = rows_as_set(std::move(other));
    const bool other_rows =
        yields_array(other) && (call_rows || !root_reads(rewrite_abs_to_partial(other_side, root)).each.empty());
    ir::IrExpr value = path_value(out);
    // Membership is asked of the path's object, whichever side it stands on.
    auto [left, right] = path_left || compared != b.op ? std::pair(std::move(value), std::move(other))
                                   : std::pair(std::move(other), std::move(value));
    if (compares_values(compared)) {
        if (other_rows) {
            out.result = scalar_result(per_value(std::move(left), std::move(right), [this, compared](std::vector<ir::IrExpr> v) {
                return compare_values(std::move(v[0]), compared, std::move(v[1]));
            }));
            return out;
        }
        out.result = scalar_result(compare_values(std::move(left), compared, std::move(right)));
        return out;
    }
    const BinOpKind op = b.op;
    out.result = scalar_result(per_value(std::move(left), std::move(right), [op](std::vector<ir::IrExpr> v) {
        ir::IrExpr lhs = true_division_operand(op, std::move(v[0]), v[1]);
        return operator_node(op, std::move(lhs), std::move(v[1]));
    }));
    return out;
}

ir::IrPathSelect Compiler::compile_aggregate_over_path(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                       const parse::FunctionCall& call,
                                                       const parse::Path& path, bool distinct_arg, bool distinct) {
    ir::IrPathSelect out = compile_path_select_with_tail(shape_scope, select, path, {}, distinct, 0, {});
    if (is_std_call(call) && call.name == "count" && call.kwargs.empty() && !has_modifiers(select)) {
        count_link_column(out, path);
    }
    ir::IrExpr value = aggregate_of_path_rows(shape_scope, call, out, distinct_arg);
    // The values of a named tuple's property gathered into an array are that
    // tuple's values, as the property read alone is.
    if (is_std_call(call) && call.name == "array_agg" && !distinct_arg) {
        if (const auto* p = property_at_path_end(parse::Expr(path), nullptr)) {
            if (auto composite = property_composite(*p)) {
                out.result = ir::IrPathResult(ir::IrPathResult::Scalar{
                    .value = ir::build::cast(std::move(value), composite->first + "[]", composite->second),
                    .tuple_shape = std::move(composite->second)});
                return out;
            }
        }
    }
    out.result = scalar_result(std::move(value));
    return out;
}

ir::IrExpr Compiler::aggregate_of_path_rows(const ShapeScope& shape_scope, const parse::FunctionCall& call,
                                            ir::IrPathSelect& out, bool distinct_arg) {
    std::vector<ir::IrExpr> args;
    args.push_back(path_value(out));
    if (!call.kwargs.empty()) {
        if (!is_assertion_name(call.name)) {
            fail(type_err(fmt::format("function '{}' does not take named arguments, got '{}'", call.name,
                                      call.kwargs.front().first)));
        }
        if (auto message = assert_message(call, ExprContext::free(shape_scope))) args.push_back(std::move(*message));
    }
    // any and all of one value are that value, but here they aggregate the rows.
    const bool quantifier =
        !distinct_arg && is_std_call(call) && (call.name == "any" || call.name == "all") && args.size() == 1;
    ir::IrExpr aggregate = quantifier
                               ? aggregate_call(call.name == "any" ? "bool_or" : "bool_and", std::move(args.front()))
                               : resolve_fn_call(shape_scope, call.module, call.name, std::move(args));
    if (!distinct_arg && is_std_call(call) && call.name == "count" && counts_whole_rows(out)) {
        // Every row the walk reaches is one object with an id: counted as rows,
        // which an index alone can give, where count of the id reads each row.
        if (auto* c = aggregate.get_if<ir::IrFunctionCall>(); c != nullptr && c->name == "count" && !c->schema &&
                                                              !c->sql_template && c->args.size() == 1) {
            c->args.clear();
            c->sql_template = "count(*)";
        }
    }
    if (distinct_arg) aggregate_distinct(aggregate, call.name);
    mark_index_probe(aggregate, out);
    // The internal schema's assertions and enumerate take an array: that of the
    // walk's values.
    if (auto* c = aggregate.get_if<ir::IrFunctionCall>(); c != nullptr && c->schema == "_zorva" && !c->args.empty() &&
                                                          (is_assertion_name(c->name) || c->name == "enumerate")) {
        std::vector<ir::IrExpr> values;
        values.push_back(std::move(c->args.front()));
        c->args.front() = ir::build::template_call("coalesce(array_agg($1), '{}')", std::move(values));
    }
    return aggregate_over_nothing(call.name, std::move(aggregate));
}

void Compiler::mark_index_probe(ir::IrExpr& aggregate, const ir::IrPathSelect& rows) {
    auto* call = aggregate.get_if<ir::IrFunctionCall>();
    if (call == nullptr || (call->name != "min" && call->name != "max") || call->schema || call->sql_template ||
        call->args.size() != 1 || !rows.joins.empty() || rows.root.poly || !rows.poly_implementors.empty() ||
        rows.root.table() == nullptr) {
        return;
    }
    const auto* column = call->args.front().get_if<ir::IrExpr::ColumnRef>();
    const std::string* type_name = rows.root.row_kind.objects();
    if (column == nullptr || column->alias != rows.root.alias || type_name == nullptr) return;
    const schema::TypeDescriptor& type = resolve_type(*type_name);
    const schema::PropertyDescriptor* property = resolve_property(type, column->column);
    call->index_probe = property != nullptr && property_leads_index(type, *property);
}

// The objects a walk's last single link names are counted by the link's
// column: the link names an object whenever it is set, the database keeping it
// so (a foreign key, or the deletion triggers of a link to a type read through
// several tables), so that the target's rows, which a type read through several
// tables gives as their union, need not be read.
void Compiler::count_link_column(ir::IrPathSelect& walk, const parse::Path& path) {
    if (reading_writes() || walk.joins.empty() || !walk.order_by.empty() || walk.offset || walk.limit ||
        path.steps.empty() || !std::holds_alternative<parse::PathStep::Name>(path.steps.back().node)) {
        return;
    }
    const auto* last = walk.joins.back().get_if<ir::IrPathJoin::Single>();
    if (last == nullptr) return;
    // The walk reads its last target's id alone: as an object, or as the ids
    // a set of its objects is read by.
    const auto* object = walk.result.get_if<ir::IrPathResult::Object>();
    const auto* scalar = walk.result.get_if<ir::IrPathResult::Scalar>();
    const auto* id = scalar != nullptr ? scalar->value.get_if<ir::IrExpr::ColumnRef>() : nullptr;
    const bool reads_id = object != nullptr ? object->alias == last->target.alias
                                            : id != nullptr && id->alias == last->target.alias && id->column == "id";
    const auto name = schema::link_of_column(last->fk_col);
    const ir::IrSource* owner = reads_id && name ? walk_source(walk, last->source_alias) : nullptr;
    if (owner == nullptr || owner->table() == nullptr) return;
    const auto type = unless_failed([&] { return &resolve_type(owner->row_kind.object_type_name()); });
    const schema::LinkDescriptor* link = type ? resolve_link(**type, *name) : nullptr;
    if (link == nullptr || link->through) return;
    const schema::EffectiveDeletePolicy policy = schema::effective_delete_policy(link->on_delete);
    if (policy.deferred || policy.target_action == schema::DeleteAction::DeferredRestrict) return;
    ir::IrExpr column = ir::build::uuid_col(last->source_alias, last->fk_col);
    walk.joins.pop_back();
    walk.result = scalar_result(std::move(column));
}

ir::IrPathSelect Compiler::compile_expr_as_path_select_fallback(const ShapeScope& shape_scope,
                                                                const parse::SelectStmt& select,
                                                                const parse::Expr& expr, std::string_view root,
                                                                bool distinct) {
    const schema::TypeDescriptor& type = path_root_type(root);
    std::string alias = fresh_alias();
    ir::IrSource::From rows = cte_object_type(root) ? ir::IrSource::From(cte_rows(root)) : table_of(type);
    // An aggregate of the root's values aggregates the rows of this select,
    // unless another part of the expression reads them one by one: then each
    // row has its own.
    // (What is left of `??` beside a path here reads the row's own value.)
    const auto each = root_reads(expr, false).each;
    ir::IrExpr value = [&] {
        std::optional<std::string> rows_aggregated;
        if (std::ranges::find(each, root) == each.end()) rows_aggregated = alias;
        Scoped grouped(grouped_alias, std::move(rows_aggregated));
        return compile_over_root_row(shape_scope, expr, root, type, alias);
    }();
    PathModifiers modifiers = compile_path_modifiers(shape_scope, select, type, alias);
    ir::IrPathSelect out;
    out.root = ir::build::source(ir::RowKind::objects_of(schema::qualified_name(type)), std::move(rows), std::move(alias));
    out.result = scalar_result(std::move(value));
    out.filter = std::move(modifiers.filter);
    out.order_by = std::move(modifiers.order_by);
    out.offset = std::move(modifiers.offset);
    out.limit = std::move(modifiers.limit);
    out.distinct = distinct;
    return out;
}

ir::IrExpr Compiler::compile_over_root_row(const ShapeScope& shape_scope, const parse::Expr& expr,
                                           std::string_view root,
                                           const schema::TypeDescriptor& type, const std::string& alias) {
    const parse::Expr per_row = rewrite_abs_to_partial(expr, root);
    // Rows a statement of this one writes are read with the links it writes
    // and the objects it makes, which its CTE's tables do not show yet.
    const std::optional<ReadingWrites> reading = [&]() -> std::optional<ReadingWrites> {
        if (!cte_object_type(root)) return std::nullopt;
        return std::optional<ReadingWrites>(std::in_place, *this,
                                            ir::build::source(ir::RowKind::objects_of(schema::qualified_name(type)),
                                                              cte_rows(root), alias));
    }();
    std::vector<std::string> others;
    for (auto& other : root_reads(per_row, false).each) {
        const schema::TypeDescriptor* t = cte_object_type(other) ? nullptr : &resolve_type(other);
        if (t != nullptr && !t->abstract_ && !t->table.empty()) others.push_back(std::move(other));
    }
    // Every value the expression takes for the row is a row of its own.
    ExprContext each = ExprContext::bound(type, alias, shape_scope);
    each.each_value = true;
    return compile_over_other_roots(per_row, each, others);
}

ir::IrExpr Compiler::compile_over_other_roots(const parse::Expr& expr, const ExprContext& ctx,
                                              std::span<const std::string> others) {
    if (others.empty()) return compile_expr_ctx(expr, ctx);
    const schema::TypeDescriptor& type = resolve_type(others.front());
    std::string alias = fresh_alias();
    ir::IrExpr value = [&] {
        Pushed anchor(anchors, SelectAnchor{.type_name = type.name, .qualified_name = schema::qualified_name(type),
                                            .alias = alias, .declaring = std::nullopt, .detached = false,
                                            .ranging = true});
        return compile_over_other_roots(expr, ctx, others.subspan(1));
    }();
    // One value for each object of the other type, none where it has none.
    ir::IrPathSelect rows;
    rows.root = ir::build::source(schema::qualified_name(type), type.table, std::move(alias));
    if (yields_array(value)) {
        std::vector<ir::IrExpr> args;
        args.push_back(std::move(value));
        value = ir::build::call("unnest", std::move(args));
    } else {
        rows.filter = ir_is_not_null(value);
    }
    rows.result = scalar_result(std::move(value));
    return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(rows)});
}

std::optional<ir::IrExpr> Compiler::aggregate_over_root_values(const ShapeScope& shape_scope,
                                                               const parse::SelectStmt& select,
                                                              const parse::Expr& expr, std::string_view root) {
    const auto* call = expr.get_if<parse::FunctionCall>();
    if (call == nullptr || call->args.size() != 1 || !call->kwargs.empty()) return std::nullopt;
    const std::string_view ns = effective_namespace(call->module);
    const auto sql_name = aggregate_sql_name(ns, call->name);
    if (!sql_name || aggregated_path(*call).first != nullptr) return std::nullopt;
    const parse::Expr* arg = &call->args.front();
    bool distinct_arg = false;
    if (const auto* u = arg->get_if<parse::Box<parse::UnaryOp>>(); u && (*u)->op == parse::UnaryOpKind::Distinct) {
        arg = &(*u)->operand;
        distinct_arg = true;
    }
    // Whatever the expression gives rows of beside the root's objects (a walk
    // through a multi-valued step, another type's paths, a call that gives
    // rows, a sub-select: `count(User.age = array_unpack(a))`) makes a row per
    // pair of their values, as the expression alone does; the aggregate reads
    // those rows.
    // So does `?=` beside the root's path: the aggregate reads the answers
    // that comparison gives alone, none for an object without the path's value.
    const bool optional_comparison = compares_root_path_optionally(*arg, root);
    if (!root_path_reads_many(*arg, root) && root_reads(*arg).each.size() < 2 && !holds_rows(*arg) &&
        !optional_comparison) {
        return std::nullopt;
    }
    // The values the expression takes at statement level, one row each, then
    // aggregated: an operator beside the path's values one per value it reaches
    // (a comparison as well, which over every root row would be one answer
    // for the row's set of values).
    ir::IrPathSelect rows = [&] {
        if (arg->is<parse::Box<parse::BinOp>>() || optional_comparison) {
            return compile_expr_as_path_select(shape_scope, select, *arg, root, distinct_arg);
        }
        if (auto combinations = try_expr_per_root_combination(shape_scope, select, *arg, root, distinct_arg)) {
            return std::move(*combinations);
        }
        return compile_expr_as_path_select_fallback(shape_scope, select, *arg, root, distinct_arg);
    }();
    auto* read = rows.result.get_if<ir::IrPathResult::Scalar>();
    if (read == nullptr) return std::nullopt;
    std::optional<std::string> element = set_element_type(read->value);
    if (!element) element = ir_value_type(read->value);
    if (yields_array(read->value)) {
        std::vector<ir::IrExpr> args;
        args.push_back(std::move(read->value));
        read->value = ir::build::call("unnest", std::move(args));
    } else {
        // A row where the expression has no value gives none to aggregate, as
        // it gives no row alone: array_agg would gather a null for it.
        ir::IrExpr present = ir_is_not_null(read->value);
        rows.filter = rows.filter ? ir::build::and_(std::move(*rows.filter), std::move(present)) : std::move(present);
    }
    return aggregate_of_set(shape_scope, *call, ir::build::array_from(ir::IrArraySource::PathSelect{std::move(rows)}),
                               std::move(element));
}

ir::IrExpr Compiler::aggregate_of_column(const ShapeScope& shape_scope, const parse::FunctionCall& call,
                                         std::optional<std::string> element) {
    const auto sql_name = aggregate_sql_name(effective_namespace(call.module), call.name);
    if (!sql_name) error::unreachable("an aggregate of values is an aggregate");
    std::vector<ir::IrExpr> args;
    args.push_back(ir::build::col("_s", "v", element.value_or("")));
    const bool quantifier = is_std_call(call) && (call.name == "any" || call.name == "all");
    return quantifier ? aggregate_call(*sql_name, std::move(args.front()))
                      : resolve_fn_call(shape_scope, call.module, call.name, std::move(args));
}

ir::IrExpr Compiler::aggregate_of_set(const ShapeScope& shape_scope, const parse::FunctionCall& call,
                                         ir::IrExpr values, std::optional<std::string> element) {
    if (!element) element = set_element_type(values);
    ir::IrExpr aggregate = aggregate_of_column(shape_scope, call, std::move(element));
    const auto type = infer_ir_type(aggregate);
    return aggregate_over_elements(call.name, std::move(aggregate), std::move(values),
                                   type ? std::optional<std::string>(*type) : std::nullopt);
}

ir::IrExpr Compiler::aggregate_of_one_value(const ShapeScope& shape_scope, const parse::FunctionCall& call,
                                            ir::IrExpr value) {
    // An array is no element of an array (ARRAY[ARRAY[…]] is one of two
    // dimensions, which array_remove refuses): it is aggregated as the one row it is.
    if (!is_array_expr(value)) {
        std::vector<ir::IrExpr> args;
        args.push_back(value_as_set(std::move(value)));
        return resolve_fn_call(shape_scope, call.module, call.name, std::move(args));
    }
    ir::IrExpr aggregate = aggregate_of_column(shape_scope, call, ir_value_type(value));
    const auto type = infer_ir_type(aggregate);
    return aggregate_over_one_value(call.name, std::move(aggregate), std::move(value),
                                    type ? std::optional<std::string>(*type) : std::nullopt);
}

std::optional<ir::IrExpr> Compiler::aggregate_over_unpacked(const ShapeScope& shape_scope,
                                                            const parse::SelectStmt& select, const parse::Expr& expr,
                                                            bool distinct) {
    const auto* call = expr.get_if<parse::FunctionCall>();
    if (!call || call->args.size() != 1 || !call->kwargs.empty()) return std::nullopt;
    const auto* unpack = call->args[0].get_if<parse::FunctionCall>();
    if (!unpack || !is_std_call(*unpack) || unpack->name != "array_unpack" || unpack->args.size() != 1 ||
        !unpack->kwargs.empty()) {
        return std::nullopt;
    }
    if (auto refused = set_of_other_type(*call)) fail(type_err(std::move(*refused)));
    const auto sql_name = aggregate_sql_name(effective_namespace(call->module), call->name);
    if (!sql_name) return std::nullopt;
    const parse::Expr& array = unpack->args[0];
    ir::IrExpr rows;
    if (const auto* path = absolute_path(array); path && path->steps.size() >= 2) {
        ir::IrPathSelect walk = compile_path_select_with_tail(shape_scope, select, *path, {}, distinct, 0, {});
        auto* scalar = walk.result.get_if<ir::IrPathResult::Scalar>();
        if (!scalar) return std::nullopt;
        std::vector<ir::IrExpr> args;
        args.push_back(std::move(scalar->value));
        walk.result = scalar_result(ir::build::call("unnest", std::move(args)));
        rows = ir::build::array_from(ir::IrArraySource::PathSelect{std::move(walk)});
    } else if (!select.filter && select.order_by.empty() && !select.offset && !select.limit && !distinct) {
        // The statement's array, over a set one per value: those arrays' rows
        // are aggregated as an expression's rows are.
        ExprContext statement = ExprContext::free(shape_scope);
        statement.statement_rows = true;
        rows = compile_expr_ctx(array, statement);
        if (ir::runs_row_call(rows)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return aggregate_over_array(*sql_name, call->name, std::move(rows));
}

}  // namespace zorva::compiler
