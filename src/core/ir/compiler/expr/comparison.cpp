// Comparisons with values that may be sets: the comparison at the end of a
// path, the test whether a compiled value holds the rows of a set, and the
// comparison of operands either of which may be a set of values.
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/aggregate_sql.hpp"
#include "core/ir/compiler/expr/arithmetic.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/row_calls.hpp"

namespace zorva::compiler {
namespace {

using parse::BinOpKind;

bool limited_to_one(const ir::IrPathSelect& path) {
    if (!path.limit) return false;
    const auto* lit = path.limit->get_if<ir::IrLiteral>();
    const auto* n = lit ? std::get_if<std::int64_t>(&lit->value) : nullptr;
    return n && *n == 1;
}

ir::IrExpr binop_expr(ir::IrExpr left, BinOpKind op, ir::IrExpr right) {
    return ir::IrExpr(ir::IrBinOp{.left = std::move(left), .op = op, .right = std::move(right)});
}

bool is_parameter(const ir::IrExpr& e) {
    if (const auto* cast = e.get_if<ir::Box<ir::IrTypeCast>>()) return is_parameter((*cast)->expr);
    return e.is<ir::IrExpr::Param>();
}

ir::IrExpr negated(ir::IrExpr e) { return ir::IrExpr(ir::IrUnaryOp{.op = parse::UnaryOpKind::Not, .operand = std::move(e)}); }

// The type an operand brings to a check: of its values, when it is a set.
std::optional<std::string> compared_type(const ir::IrExpr& e) {
    if (!yields_array(e)) {
        const auto t = infer_ir_type(e);
        return t ? std::optional<std::string>(*t) : std::nullopt;
    }
    return set_element_type(e);
}

}  // namespace

bool Compiler::is_set_expr(const ir::IrExpr& expr) const {
    if (yields_array(expr)) return true;
    // A CTE of a binding, whose statement may give several rows.
    auto many = [&](std::string_view cte) {
        const Binding* bound = scopes.find_cte(cte);
        return bound != nullptr && bound->cte()->many;
    };
    if (const auto* ref = expr.get_if<ir::IrExpr::CteRef>()) return many(ref->name);
    const ir::IrPathSelect* path = nullptr;
    if (const auto* p = expr.get_if<ir::IrExpr::PathSubquery>()) path = p->path.get();
    if (const auto* p = expr.get_if<ir::IrExpr::ObjectPathSubquery>()) path = p->path.get();
    const auto* cte = path ? path->root.cte() : nullptr;
    if (cte == nullptr) return false;
    return many(cte->name) && !limited_to_one(*path);
}

parse::BinOpKind Compiler::membership_op(parse::BinOpKind op, const ir::IrExpr& right) const {
    if (op != parse::BinOpKind::In && op != parse::BinOpKind::NotIn) return op;
    // A sub-select may yield several rows: ANY and ALL read them all.
    if (is_set_expr(right) || is_array_expr(right) || right.is<ir::IrExpr::Subquery>()) return op;
    // The rows of an unpacked array, typed as one of its elements.
    if (ir::unpacks_array(right)) return op;
    const auto type = infer_ir_type(right);
    if (!type || type->ends_with("[]")) return op;
    return op == parse::BinOpKind::In ? parse::BinOpKind::Eq : parse::BinOpKind::Ne;
}

void Compiler::check_operand_types(BinOpKind written, const ir::IrExpr& left, const ir::IrExpr& right) const {
    const auto lt = compared_type(left);
    const auto rt = compared_type(right);
    // `++` joins texts, byte strings, JSON values and arrays; PostgreSQL refuses `||`
    // of two numbers only when the statement runs.
    const bool joinable = written != BinOpKind::Concat || !lt || !rt || (!is_plain_scalar(*lt) && !is_plain_scalar(*rt));
    if (lt && rt &&
        ((!types_compatible(*lt, *rt) && !datetime_arithmetic_compatible(written, *lt, *rt)) || !joinable)) {
        fail(type_err(fmt::format("operator '{}' cannot be applied to operands of type '{}' and '{}'",
                                  parse::display_text(written), pg_type_to_vexl(*lt), pg_type_to_vexl(*rt))));
    }
}

bool Compiler::is_required_column(const ir::IrExpr::ColumnRef& column) const {
    return required_columns.contains(column.alias + "." + column.column);
}

ir::IrExpr Compiler::guard_missing(const ir::IrExpr& value, ir::IrExpr test, MissingValue missing, bool negated) const {
    // In a filter's condition, no answer drops the row as false does; only a
    // test that holds over none of the set would keep it.
    if (missing == MissingValue::IsFalse || (missing == MissingValue::DropsRow && !negated)) return test;
    return when_present(value, std::move(test), [this](const auto& column) { return is_required_column(column); });
}

ir::IrExpr Compiler::finish_path_comparison(const ShapeScope& shape_scope, const parse::Path& path,
                                            const schema::TypeDescriptor& subject, std::string_view alias,
                                            const parse::BinOp& comparison, const ir::IrExpr& compared,
                                            bool value_is_set, bool coalesce_eq, bool negated, ir::IrExpr some) {
    // The set `in` tests the path's values against is no value that may be
    // missing: an empty one holds none of them (`not in` it holds of each).
    const bool tested_set = (comparison.op == BinOpKind::In || comparison.op == BinOpKind::NotIn) &&
                            comparison.left.get_if<parse::Path>() == &path;
    if (tested_set) return some;
    if (!coalesce_eq) return guard_missing(compared, std::move(some), missing_value(comparison), negated);
    ir::IrExpr reached = compile_path(shape_scope, path, subject, alias);
    reached = yields_array(reached) ? value_exists(std::move(reached)) : ir_is_not_null(std::move(reached));
    if (value_is_set) {
        // Two sets: equal by their values where both have some, else where
        // both are empty.
        ir::IrExpr values = value_exists(compared);
        ir::IrExpr either = ir::build::bin(reached, BinOpKind::Or, values);
        return ir::build::if_else(ir::build::and_(std::move(reached), std::move(values)), std::move(some),
                                  negated ? std::move(either) : ir::build::not_(std::move(either)));
    }
    ir::IrExpr present = ir_is_not_null(compared);
    return ir::build::if_else(std::move(reached), std::move(some),
                              negated ? std::move(present) : ir::build::not_(std::move(present)));
}

ir::IrExpr Compiler::compare_values(ir::IrExpr left, BinOpKind op, ir::IrExpr right, MissingValue missing) {
    // Objects compare by their ids; the objects a walk may reach several of, as
    // a set of them.
    object_walk_as_set(left);
    object_walk_as_set(right);
    object_branches_by_id(left);
    object_branches_by_id(right);
    objects_by_id(left);
    objects_by_id(right);
    // `in` no value: in the empty set, of the value's type (of the tested
    // value's, when the set has none).
    if (op == BinOpKind::In || op == BinOpKind::NotIn) {
        const auto* array = right.get_if<ir::IrExpr::Array>();
        if (is_no_value(right) || (array != nullptr && array->elements.empty())) {
            const auto* typed = right.get_if<ir::Box<ir::IrTypeCast>>();
            std::optional<std::string> type = typed != nullptr ? std::optional<std::string>((*typed)->pg_type)
                                                               : compared_type(left);
            ir::IrExpr none(ir::IrExpr::Array{});
            right = type ? ir::build::cast(std::move(none), std::string(literal_sentinel_to_pg(*type)) + "[]")
                         : std::move(none);
        }
    }
    const bool left_values = yields_array(left);
    const bool right_values = yields_array(right);
    if (!left_values && !right_values) {
        // A binding of several rows, read as a whole: `=` is membership in it.
        if (op == BinOpKind::Eq || op == BinOpKind::Ne) {
            const bool left_set = is_set_expr(left);
            if (left_set != is_set_expr(right) && !is_array_expr(left_set ? right : left)) {
                const ir::IrExpr one = left_set ? right : left;
                ir::IrExpr in = left_set ? binop_expr(std::move(right), BinOpKind::In, std::move(left))
                                         : binop_expr(std::move(left), BinOpKind::In, std::move(right));
                const bool ne = op == BinOpKind::Ne;
                return guard_missing(one, ne ? negated(std::move(in)) : std::move(in), missing, ne);
            }
        }
        // A parameter bound to nothing is no element of a list: membership
        // tests the values that are there.
        if (op == BinOpKind::In || op == BinOpKind::NotIn) {
            const auto* list = right.get_if<ir::IrExpr::Array>();
            if (list != nullptr && std::ranges::any_of(list->elements, is_parameter)) {
                right = present_elements(std::move(right));
            }
        }
        BinOpKind written = membership_op(op, right);
        // Every value is not in a value that is missing: an empty set, not a
        // null to compare with.
        if (op == BinOpKind::NotIn && written == BinOpKind::Ne &&
            may_be_missing(right, [this](const auto& column) { return is_required_column(column); })) {
            right = as_array(std::move(right));
            written = BinOpKind::NotIn;
        }
        // Membership in an array or in the rows of a sub-select, either of which
        // may hold nothing.
        const auto* literal = right.get_if<ir::IrExpr::Array>();
        if ((written == BinOpKind::In || written == BinOpKind::NotIn) && (literal == nullptr || literal->elements.empty())) {
            const ir::IrExpr one = left;
            // `<> ALL` of nothing holds of a missing value too: where a missing
            // value must fail the test (a value a walk reaches), it is tested.
            const MissingValue guard =
                written == BinOpKind::NotIn && missing == MissingValue::IsFalse ? MissingValue::NoAnswer : missing;
            return guard_missing(one, binop_expr(std::move(left), written, std::move(right)), guard,
                                 written == BinOpKind::NotIn);
        }
        return binop_expr(std::move(left), written, std::move(right));
    }
    if (!compares_values(op)) {
        return per_value(std::move(left), std::move(right), [op](std::vector<ir::IrExpr> v) {
            return binop_expr(std::move(v[0]), op, std::move(v[1]));
        });
    }
    const SetComparison rule = set_comparison(op, left_values, right_values);
    if (rule.right_whole && left_values) {
        // Each value of the left set is or is not in the right operand, taken
        // whole: a set of answers; inside an existence test, whether one holds.
        ir::IrExpr answers = per_value(std::move(left), [&](std::vector<ir::IrExpr> v) {
            return compare_values(std::move(v[0]), op, right, MissingValue::IsFalse);
        });
        return missing == MissingValue::IsFalse ? any_true(std::move(answers)) : std::move(answers);
    }
    const bool each_left = left_values;
    const bool each_right = right_values && !rule.right_whole;
    // The one value compared with the values of a set.
    std::optional<ir::IrExpr> one;
    if (each_left != each_right) one = each_left ? right : left;
    const bool negated_rule = rule.negated || op == BinOpKind::NotIn;
    // `?=` and `?!=` take a missing value as a value: no guard.
    const bool missing_is_value = rule.per_value == BinOpKind::CoalesceEq;
    // `not in` a set holds of a missing value where the set is empty, as `<> ALL`
    // of nothing does: that value is tested, also where it is one a walk reaches.
    const MissingValue guard = op == BinOpKind::NotIn && missing == MissingValue::IsFalse ? MissingValue::NoAnswer
                                                                                        : missing;
    const auto guarded = [&](ir::IrExpr test) {
        return one && !missing_is_value ? guard_missing(*one, std::move(test), guard, negated_rule) : std::move(test);
    };
    // One value against the values of one set: membership, as `in` writes it.
    if (each_left != each_right && rule.per_value == BinOpKind::Eq) {
        if (op == BinOpKind::In || op == BinOpKind::NotIn) {
            return guarded(binop_expr(std::move(left), op, elements_array(std::move(right))));
        }
        ir::IrExpr in = each_left ? binop_expr(std::move(right), BinOpKind::In, elements_array(std::move(left)))
                                  : binop_expr(std::move(left), BinOpKind::In, elements_array(std::move(right)));
        return guarded(rule.negated ? negated(std::move(in)) : std::move(in));
    }
    // `?=` holds of an empty set only beside a missing value or another empty
    // set; a set decides by its values only where it has some (where "some value
    // is equal" would make the empty set unequal to everything).
    std::optional<ir::IrExpr> has_values;
    std::optional<ir::IrExpr> when_empty;
    if (missing_is_value) {
        if (each_left != each_right) {
            has_values = value_exists(each_left ? left : right);
            when_empty = negated(ir_is_not_null(*one));
        } else {
            ir::IrExpr l = value_exists(left);
            ir::IrExpr r = value_exists(right);
            has_values = ir::build::and_(l, r);
            when_empty = negated(ir::build::bin(std::move(l), BinOpKind::Or, std::move(r)));
        }
    }
    const BinOpKind per_value_op = rule.per_value;
    auto test = [&](ir::IrExpr l, ir::IrExpr r) {
        const BinOpKind written = membership_op(per_value_op, r);
        return binop_expr(std::move(l), written, std::move(r));
    };
    ir::IrExpr some = [&] {
        if (each_left != each_right) {
            // The values of one set, each read as the column of the unnested rows.
            ir::IrExpr& set = each_left ? left : right;
            ir::IrExpr value = ir::build::col("_unnested", "v", set_element_type(set).value_or(""));
            ir::IrExpr predicate = each_left ? test(std::move(value), std::move(right)) : test(std::move(left), std::move(value));
            return quantifier_over_unnested(true, std::move(predicate), std::move(set));
        }
        ir::IrExpr tests = per_value(std::move(left), std::move(right), [&](std::vector<ir::IrExpr> v) {
            return test(std::move(v[0]), std::move(v[1]));
        });
        return quantifier_over_tests(true, std::move(tests));
    }();
    if (has_values) some = ir::build::if_else(std::move(*has_values), std::move(some), std::move(*when_empty));
    return guarded(rule.negated ? negated(std::move(some)) : std::move(some));
}

ir::IrExpr Compiler::apply_comparison(ir::IrExpr expr, std::optional<PathComparison> comparison) {
    // Without a comparison, whether the path reaches anything: the rows of a
    // set of values, never the array that holds them (which is never null), and
    // those of a walk to objects, which may reach several.
    if (!comparison) return value_exists(std::move(expr));
    auto [left, right] = comparison->swapped ? std::pair(std::move(comparison->value), std::move(expr))
                                             : std::pair(std::move(expr), std::move(comparison->value));
    const parse::BinOpKind op = comparison->op;
    if (op == parse::BinOpKind::And || op == parse::BinOpKind::Or) {
        left = any_true(std::move(left));
        right = any_true(std::move(right));
    } else {
        check_operand_types(comparison->written.value_or(op), left, right);
    }
    return compare_values(std::move(left), op, std::move(right), MissingValue::IsFalse);
}

}  // namespace zorva::compiler
