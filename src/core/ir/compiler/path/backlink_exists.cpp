// Existence tests over backlinks: `.<author[is Post].title = $t` holds when some
// Post whose author is the current row has that title. Without a narrowing type,
// every type that owns the backlink contributes one test, joined by OR.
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


// The path operand of a comparison whose path starts with a backlink.
const parse::Path* backlink_path(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    // Only a relative path qualifies, and only its first step is looked at: `.<author.title` is
    // taken, while `.editor.<author.title` gives null here although a backlink comes later in it.
    if (path == nullptr || !path->partial || path->steps.empty()) return nullptr;
    return std::holds_alternative<parse::PathStep::Backlink>(path->steps.front().node) ? path : nullptr;
}

ir::IrExpr exists(ir::IrSelect select) {
    return ir::build::unary(ir::UnaryOpKind::Exists, ir::build::subquery(std::move(select)));
}

}  // namespace

// Turns a comparison with a backlink path into an existence test over the owners' rows, or returns
// nullopt when the operand examined is no such path. The right operand is examined only when the
// left is not a path. `swapped` records that the path stands on the right, so that `$t <
// .<author.score` keeps its operand order further down.
std::optional<ir::IrExpr> Compiler::try_backlink_exists(const ShapeScope& shape_scope, const parse::BinOp& comparison,
                                                        const schema::TypeDescriptor& subject,
                                                        std::string_view alias) {
    const parse::Path* path = nullptr;
    const parse::Expr* other = nullptr;
    bool swapped = false;
    if (comparison.left.is<parse::Path>()) {
        path = backlink_path(comparison.left);
        other = &comparison.right;
    } else {
        path = backlink_path(comparison.right);
        other = &comparison.left;
        swapped = true;
    }
    if (path == nullptr) return std::nullopt;

    // The warning changes nothing in the result: the comparison still compiles as an existence
    // test. Inside any() or all() the query has already said how several values are meant, so
    // nothing is reported there.
    if (any_or_all_depth == 0 && walk_path_types(subject, path->steps, 32).many) {
        output.warnings.push_back(fmt::format("possibly more than one element returned by an expression in a FILTER clause "
                                       "(backlink '{}'); wrap with any() to make intent explicit",
                                       render_pointer_path(path->steps)));
    }
    // The other operand is read from the current row (`subject`, `alias`), not from an owner's
    // row, so it is compiled here, before any owner alias exists.
    ir::IrExpr value = compile_comparison_value(*other, comparison.op, ExprContext::bound(subject, alias, shape_scope));
    // The path's values compared by the rule for sets, as over a multi-link.
    const bool value_is_set = yields_array(value);
    // A copy, since `value` is moved into the comparison handed to the owners' tests and
    // finish_path_comparison needs the same expression afterwards.
    const ir::IrExpr compared = value;
    // The two flags say which side holds a set: the path's side does, and so do both when the
    // value is an array. With a scalar `$t`, `.<author.title = $t` passes true, false and `$t =
    // .<author.title` passes false, true.
    const SetComparison rule = set_comparison(comparison.op, !swapped || value_is_set, swapped || value_is_set);
    // `$t not in .<author.title` is compared with all the path's values at once, so the path is
    // compiled as an ordinary expression and no existence test is built.
    if (swapped && rule.right_whole && comparison.op == parse::BinOpKind::NotIn) {
        ir::IrExpr values = compile_path(shape_scope, *path, subject, alias);
        return compare_values(std::move(value), comparison.op, std::move(values), missing_value(comparison));
    }
    // With the path as the whole right-hand set, membership is met by one equal element: `$t in
    // .<author.title` asks for some owner whose title equals `$t`, hence Eq for each value.
    const parse::BinOpKind per_value = swapped && rule.right_whole ? parse::BinOpKind::Eq : value_by_value(rule.per_value);
    ir::IrExpr some = compile_backlink_as_exists(shape_scope, path->steps,
                                                 PathComparison{std::move(value), per_value, swapped, comparison.op},
                                                 schema::qualified_name(subject), alias);
    // The negation goes around the finished test, after the owners were joined by OR: with owners
    // A and B it reads not (A or B), so no owner of either type may match.
    if (rule.negated) some = ir::build::not_(std::move(some));
    return finish_path_comparison(shape_scope, *path, subject, alias, comparison, compared, value_is_set,
                                  rule.per_value == parse::BinOpKind::CoalesceEq, rule.negated, std::move(some));
}

// Uses up the leading backlink and a type intersection right after it, then passes the remaining
// steps on: `.<author[is Post].title` leaves `title`, two steps in, and `.<author.title` leaves it
// one step in. tail_condition calls back here for a further backlink, with the owner as the new
// current row. Without a comparison the test is plain existence.
ir::IrExpr Compiler::compile_backlink_as_exists(const ShapeScope& shape_scope, std::span<const parse::PathStep> steps,
                                                std::optional<PathComparison> comparison, std::string_view current,
                                                std::string_view alias) {
    const auto* back = steps.empty() ? nullptr : std::get_if<parse::PathStep::Backlink>(&steps.front().node);
    if (back == nullptr) fail(type_err("internal: expected backlink step"));
    const auto* narrowed =
        steps.size() > 1 ? std::get_if<parse::PathStep::TypeIntersection>(&steps[1].node) : nullptr;
    if (narrowed == nullptr) {
        return backlink_exists_over_owners(shape_scope, std::nullopt, back->name, steps.subspan(1),
                                           std::move(comparison), current,
                                           alias);
    }
    const schema::TypeDescriptor& t = resolve_type(narrowed->type.qualified_name());
    // A type that declares the link itself is read alone. Otherwise the name acts as a filter, and
    // the types under it that declare the link are tested, one by one.
    if (declares_backlink(t, back->name, current)) {
        return backlink_exists_for_owner(shape_scope, t, back->name, steps.subspan(2), std::move(comparison), current,
                                         alias);
    }
    return backlink_exists_over_owners(shape_scope, schema::qualified_name(t), back->name, steps.subspan(2),
                                       std::move(comparison), current,
                                       alias);
}

ir::IrExpr Compiler::backlink_exists_over_owners(const ShapeScope& shape_scope, std::optional<std::string_view> filter,
                                                 std::string_view link,
                                                 std::span<const parse::PathStep> rest,
                                                 std::optional<PathComparison> comparison, std::string_view current,
                                                 std::string_view alias) {
    const auto owners = backlink_candidate_owners(link, current, filter);
    // No owner is a user error, not a false test. The message names the narrowing type when there
    // was one, as the link may well exist on types outside it.
    if (owners.empty()) {
        if (filter) {
            fail(type_err(fmt::format("type {} has no link or multi-link '{}' pointing to {}", *filter, link, current)));
        }
        fail(type_err(fmt::format("no type has a link or multi-link '{}' pointing to {}", link, current)));
    }
    std::optional<ir::IrExpr> out;
    for (const auto* owner : owners) {
        // `comparison` is copied for each owner, not moved: the next round of the loop needs it
        // whole.
        ir::IrExpr test = backlink_exists_for_owner(shape_scope, *owner, link, rest, comparison, current, alias);
        // Owners A, B and C give (A or B) or C, and a single owner gives its test with no OR
        // around it. The empty case has failed above, so `out` holds a value after the loop.
        out = out ? ir::build::bin(std::move(*out), ir::BinOpKind::Or, std::move(test)) : std::move(test);
    }
    return std::move(*out);
}

ir::IrExpr Compiler::backlink_exists_for_owner(const ShapeScope& shape_scope, const schema::TypeDescriptor& owner,
                                               std::string_view link,
                                               std::span<const parse::PathStep> rest,
                                               std::optional<PathComparison> comparison, std::string_view current,
                                               std::string_view alias) {
    // Each owner row gets an alias of its own, since the same table can occur again in one path,
    // as when a type links to itself.
    std::string n = fresh_alias();
    ir::IrSource owners = ir::build::source(schema::qualified_name(owner), owner.table, n);

    // The owner's rows that link the current row: by the link's column, or
    // through a junction.
    std::optional<JunctionInfo> junction;
    std::optional<ir::IrExpr> link_condition;
    // A single link is looked up before a multi-link. One kept in a junction (`through`) has no
    // column on the owner to compare, so it takes the same route as a multi-link.
    if (const auto* l = backlink_link(owner, link, current)) {
        if (!l->through) {
            link_condition = ir::build::eq(uuid_col(n, schema::link_column(l->name)), uuid_col(std::string(alias), "id"));
        } else {
            junction = junction_info_for(owner, l->name, l->target, l->through);
        }
    } else if (const auto* m = backlink_multilink(owner, link, current)) {
        junction = junction_info_for(owner, m->name, m->target, m->through);
    } else {
        fail(type_err(
            fmt::format("type {} has no link or multi-link '{}' pointing to {}", schema::qualified_name(owner), link, current)));
    }
    // Exactly one of `junction` and `link_condition` is set by now, as the remaining case failed;
    // that is what makes the dereference of `link_condition` below valid.
    if (!junction) {
        std::optional<ir::IrExpr> tail = tail_condition(shape_scope, owner, n, rest, std::move(comparison));
        ir::IrExpr filter = tail ? ir::build::and_(std::move(*link_condition), std::move(*tail)) : std::move(*link_condition);
        return exists(ir::IrSelect::schema_bound(std::move(owners), {}, std::move(filter)));
    }
    // Through a junction, the test starts from its rows that name the current
    // row, which the index on their target finds, and reads each owner by its
    // key: `.<tags[is Book].author.country = $c` is one semi-join of the
    // junction, the book and the author, where the owners' whole table was read
    // for a junction row of each.
    std::string m = fresh_alias();
    // The tail reads the owner's alias `n`, so it belongs in the inner test, where that row is in
    // scope; the outer one sees only the junction row `m` and the current row.
    std::optional<ir::IrExpr> tail = tail_condition(shape_scope, owner, n, rest, std::move(comparison));
    ir::IrExpr owner_row = ir::build::eq(uuid_col(n, "id"), uuid_col(m, junction->source_col));
    if (tail) owner_row = ir::build::and_(std::move(owner_row), std::move(*tail));
    ir::IrExpr filter = ir::build::and_(
        ir::build::eq(uuid_col(m, junction->target_col), uuid_col(std::string(alias), "id")),
        exists(ir::IrSelect::schema_bound(std::move(owners), {}, std::move(owner_row))));
    // `m` may be moved only here, once the filter that names its columns is built.
    return exists(ir::IrSelect::schema_bound(junction_source(*junction, std::move(m)), {}, std::move(filter)));
}

// Builds what the path's remaining steps ask of owner row `n`, trying the direct forms first and a
// general path last. Nullopt for no steps and no comparison means the link condition alone
// decides. Each branch that moves `comparison` out also returns, so a later branch still finds it
// intact; keep that when adding one.
std::optional<ir::IrExpr> Compiler::tail_condition(const ShapeScope& shape_scope, const schema::TypeDescriptor& owner,
                                                   const std::string& n,
                                                   std::span<const parse::PathStep> rest,
                                                   std::optional<PathComparison> comparison) {
    if (rest.empty()) {
        if (!comparison) return std::nullopt;
        // A path that ends at the owner compares the owner's id, as in `.<author[is Post] = $id`.
        return apply_comparison(uuid_col(n, "id"), std::move(comparison));
    }
    if (std::holds_alternative<parse::PathStep::Backlink>(rest.front().node)) {
        return compile_backlink_as_exists(shape_scope, rest, std::move(comparison), schema::qualified_name(owner), n);
    }
    const auto* first = std::get_if<parse::PathStep::Name>(&rest.front().node);
    if (rest.size() == 1 && first != nullptr) {
        if (const auto* p = resolve_property(owner, first->name)) {
            return apply_comparison(ir::build::col(n, p->name, p->pg_type), std::move(comparison));
        }
        // A path that ends at a link compares the target's id, taken from the link's column or its
        // junction, without reading the target's own row.
        if (const auto* l = resolve_link(owner, first->name)) {
            ir::IrExpr target =
                l->through ? junction_target_id_expr(owner, *l, n) : uuid_col(n, schema::link_column(l->name));
            return apply_comparison(std::move(target), std::move(comparison));
        }
    }
    const auto* second = rest.size() == 2 ? std::get_if<parse::PathStep::Name>(&rest[1].node) : nullptr;
    if (first != nullptr && second != nullptr) {
        if (const auto* l = resolve_link(owner, first->name)) {
            ir::IrExpr target_id =
                l->through ? junction_target_id_expr(owner, *l, n) : uuid_col(n, schema::link_column(l->name));
            const schema::TypeDescriptor& target = resolve_type(l->target);
            // For `.<tags[is Book].author.country`, the author is found by its id in a nested test
            // and `country` is compared on that row. A second step that is no property falls
            // through to the forms below.
            if (const auto* p = resolve_property(target, second->name)) {
                std::string k = fresh_alias();
                ir::IrExpr filter = ir::build::and_(
                    ir::build::eq(uuid_col(k, "id"), std::move(target_id)),
                    apply_comparison(ir::build::col(k, p->name, p->pg_type), std::move(comparison)));
                return exists(ir::IrSelect::schema_bound(ir::build::source(schema::qualified_name(target), target.table, k), {},
                                                         std::move(filter)));
            }
        }
    }
    // In the test's filter, a null is a row not found: the path through
    // single links may be a test of its own.
    if (auto chain = link_chain(owner, rest)) {
        // The callback moves `comparison` out, so it can serve one chain end only.
        return link_chain_condition(shape_scope, *chain, n, [&](LinkChainEnd end) -> std::optional<ir::IrExpr> {
            return apply_comparison(std::move(*end.column), std::move(comparison));
        });
    }
    // Whatever is left is compiled as a relative path starting at the owner's row: `partial` makes
    // its first step a pointer of `owner` and not the name of a type.
    parse::Path relative;
    relative.steps.assign(rest.begin(), rest.end());
    relative.partial = true;
    return apply_comparison(compile_path(shape_scope, relative, owner, n), std::move(comparison));
}

}  // namespace zorva::compiler
