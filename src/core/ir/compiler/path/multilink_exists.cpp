// Comparisons whose path starts with a multi-link of the subject: `.tags.name =
// $n` holds when some junction row of the current object leads to a target
// whose name is $n. Each further single link of the path nests one more
// existence test over the next object table; the last step compares a column.
#include <algorithm>
#include <ranges>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

using ir::build::uuid_col;


ir::IrExpr exists(ir::IrSource source, ir::IrExpr filter) {
    return ir::build::unary(ir::UnaryOpKind::Exists,
                            ir::build::subquery(ir::IrSelect::schema_bound(std::move(source), {}, std::move(filter))));
}

// The relative path an operand reads when it starts with a multi-link of the
// subject.
const schema::MultiLinkDescriptor* leading_multilink(const Compiler& c, const parse::Path* path,
                                                     const schema::TypeDescriptor& subject) {
    if (!path || !path->partial || path->steps.empty()) return nullptr;
    const auto* first = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
    return first ? c.resolve_multilink(subject, first->name) : nullptr;
}

bool has_link_to(const schema::TypeDescriptor& type, std::string_view target) {
    for (const auto& l : type.links) {
        if (l.target == target) return true;
    }
    return false;
}

}  // namespace

std::optional<ir::IrExpr> Compiler::try_multilink_exists(const ShapeScope& shape_scope, const parse::BinOp& comparison,
                                                         const schema::TypeDescriptor& subject,
                                                         std::string_view alias) {
    // A path on the left is the only one considered, multi-link or not.
    const bool left = comparison.left.is<parse::Path>();
    const parse::Path* path = (left ? comparison.left : comparison.right).get_if<parse::Path>();
    const schema::MultiLinkDescriptor* m = leading_multilink(*this, path, subject);
    // A statement's writes are read through the path's own form, which takes
    // the links and the objects it made as it leaves them.
    if (!m || reading_writes()) return std::nullopt;
    // A walk on through a backlink is read as the path's values, by the one
    // rule for sets; the existence tests here nest links alone.
    const auto backlink = [](const parse::PathStep& s) { return std::holds_alternative<parse::PathStep::Backlink>(s.node); };
    if (std::ranges::any_of(path->steps | std::views::drop(1), backlink)) return std::nullopt;

    ir::IrExpr value = compile_comparison_value(left ? comparison.right : comparison.left, comparison.op,
                                                ExprContext::bound(subject, alias, shape_scope));
    if (any_or_all_depth == 0) {
        output.warnings.push_back(fmt::format("possibly more than one element returned by an expression in a FILTER clause "
                                       "(multi-link '{}'); wrap with any() to make intent explicit",
                                       render_pointer_path(path->steps)));
    }
    if (m->through) {
        const schema::TypeDescriptor& x = resolve_type(*m->through);
        if (!x.junction && !has_link_to(x, schema::qualified_name(subject))) {
            fail(type_err(fmt::format("through type {} has no link to {}", *m->through, schema::qualified_name(subject))));
        }
        if (!x.junction && !has_link_to(x, m->target)) {
            fail(type_err(fmt::format("through type {} has no link to {}", *m->through, m->target)));
        }
    }
    // The path's values compared by the rule for sets. A set on the left of
    // `not in` is read value by value, not the path's: both are arrays then.
    const bool value_is_set = yields_array(value);
    const ir::IrExpr compared = value;
    const SetComparison rule = set_comparison(comparison.op, left || value_is_set, !left || value_is_set);
    if (!left && rule.right_whole && comparison.op == parse::BinOpKind::NotIn) {
        ir::IrExpr values = compile_path(shape_scope, *path, subject, alias);
        return compare_values(std::move(value), comparison.op, std::move(values), missing_value(comparison));
    }
    const parse::BinOpKind per_value = !left && rule.right_whole ? parse::BinOpKind::Eq : value_by_value(rule.per_value);
    // The junction rows of the subject and of its subtypes, as every other read
    // of the link takes them.
    const JunctionInfo junction = junction_info_for(subject, m->name, m->target, m->through);
    std::string j = fresh_alias();
    ir::IrExpr key = ir::build::eq(uuid_col(j, junction.source_col), uuid_col(std::string(alias), "id"));
    ir::IrExpr tail = compile_path_tail_filter(shape_scope, std::span(path->steps).subspan(1),
                                               PathComparison{std::move(value), per_value, !left, comparison.op},
                                               m->target, j, junction.target_col);
    ir::IrExpr some = exists(junction_source(junction, j), ir::build::and_(std::move(key), std::move(tail)));
    if (rule.negated) some = ir::build::not_(std::move(some));
    return finish_path_comparison(shape_scope, *path, subject, alias, comparison, compared, value_is_set,
                                  rule.per_value == parse::BinOpKind::CoalesceEq, rule.negated, std::move(some));
}

ir::IrExpr Compiler::compile_path_tail_filter(const ShapeScope& shape_scope, std::span<const parse::PathStep> steps,
                                              PathComparison comparison,
                                              std::string_view type_name, std::string_view alias,
                                              std::string_view column) {
    if (steps.empty()) return apply_comparison(uuid_col(std::string(alias), std::string(column)), std::move(comparison));
    if (const auto* is = std::get_if<parse::PathStep::TypeIntersection>(&steps.front().node)) {
        const schema::TypeDescriptor& t = resolve_type(is->type.qualified_name());
        return compile_path_tail_filter(shape_scope, steps.subspan(1), std::move(comparison), schema::qualified_name(t),
                                        alias, column);
    }
    const auto* step = std::get_if<parse::PathStep::Name>(&steps.front().node);
    if (!step) fail(type_err("expected a property or link name in path"));
    const std::string& n = step->name;
    const schema::TypeDescriptor& x = resolve_type(type_name);

    // K: the row of X is the object the column holds.
    auto level = [&](const std::string& a, ir::IrExpr condition) {
        ir::IrExpr key = ir::build::eq(uuid_col(a, "id"), uuid_col(std::string(alias), std::string(column)));
        return exists(ir::build::source(std::string(type_name), x.table, a),
                      ir::build::and_(std::move(key), std::move(condition)));
    };
    auto compared = [&](ir::IrExpr target) { return apply_comparison(std::move(target), std::move(comparison)); };

    if (steps.size() == 1) {
        if (n == "id") return compile_path_tail_filter(shape_scope, {}, std::move(comparison), type_name, alias,
                                                       column);
        bool foreign_key = false;
        for (const auto& l : x.links) {
            if (l.name == n && !l.through) {
                foreign_key = true;
                break;
            }
        }
        if (!foreign_key && resolve_multilink(x, n)) {
            fail(type_err(fmt::format("operator '{}' cannot be applied to operands of type '{}' and the value type",
                                      parse::display_text(comparison.op), type_name)));
        }
        const schema::PropertyDescriptor* p = foreign_key ? nullptr : resolve_property(x, n);
        const bool computed = !foreign_key && !p && resolve_computed(x, n);
        if (!foreign_key && !p && !computed) fail(field_err(n, type_name));
        std::string a = fresh_alias();
        // A computed pointer is compiled over the target's row, as anywhere else.
        ir::IrExpr target = computed ? compile_relative_name(shape_scope, n, x, a)
                            : p      ? ir::build::col(a, p->name, p->pg_type)
                                     : uuid_col(a, schema::link_column(n));
        return level(a, compared(std::move(target)));
    }

    // A further multi-link: some junction row of this object leads on.
    if (const schema::MultiLinkDescriptor* inner = resolve_multilink(x, n)) {
        const JunctionInfo junction = junction_info_for(x, inner->name, inner->target, inner->through);
        std::string j = fresh_alias();
        ir::IrExpr key = ir::build::eq(uuid_col(j, junction.source_col), uuid_col(std::string(alias), std::string(column)));
        ir::IrExpr tail = compile_path_tail_filter(shape_scope, steps.subspan(1), std::move(comparison), inner->target, j,
                                                   junction.target_col);
        return exists(junction_source(junction, j), ir::build::and_(std::move(key), std::move(tail)));
    }
    const schema::LinkDescriptor* link = resolve_link(x, n);
    if (!link) fail(field_err(n, type_name));
    if (link->through) {
        fail(type_err(fmt::format("filtering through a junction-backed single link ('{0}') nested inside a multi-link "
                                  "path comparison is not yet supported — filter on '.{0}' directly instead",
                                  n)));
    }
    std::string a = fresh_alias();
    const auto* next = std::get_if<parse::PathStep::Name>(&steps[1].node);
    if (steps.size() == 2 && next && next->name == "id") return level(a, compared(uuid_col(a, schema::link_column(n))));
    ir::IrExpr nested = compile_path_tail_filter(shape_scope, steps.subspan(1), std::move(comparison), link->target, a,
                                                 schema::link_column(n));
    return level(a, std::move(nested));
}

}  // namespace zorva::compiler
