// A condition of a filter whose every path from the current object starts with the
// same single link is tested on that link's object: an existence test of the
// target's row from the link's column, as a comparison of one path is
// (link_chain.cpp), with the condition, its paths read from there, as its filter.
// `.route.base.code ?= 'D13'`, `(.route.base.code ?? 'none') = 'none'` or
// `count(.route.stops) > 5` over shipments are
// `EXISTS (SELECT 1 FROM "Route" AS t1 WHERE t1.id = t0.route_id AND …)`: the
// condition is worked out once per route, and PostgreSQL joins the routes that meet
// it to the shipments by their index, where a sub-select per shipment read the
// shipment again by its id and walked from there.
//
// The test is the condition exactly where the link always names one row (required,
// its foreign key checked at once): the condition reads that one object either
// way. Where the link may name none (optional, or to a type with no foreign key to
// it, or narrowed to a subtype's rows) the test is false there, which a filter
// reads as it reads the condition only where the condition has no answer without
// the object: a comparison whose operands are the paths' values, literals and
// parameters under arithmetic and casts.
#include <algorithm>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/marked_condition.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/path/link_target.hpp"
#include "core/ir/compiler/schema_index.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

using parse::BinOpKind;
using parse::ExprKind;

// How deep the schema walk that tells a path of many values goes.
constexpr std::uint32_t kConditionWalkDepth = 32;

// The relative paths of a condition, every one read from the current object.
struct ConditionPaths {
    std::vector<parse::Path*> relative;
};

bool names_current_row(std::string_view name) {
    return name == "__subject__" || name == "__new__" || name == "__old__" || name == "__type__";
}

// The relative paths of `root`; none where a part of it reads another object's
// paths (a sub-select, a shape) or names a type or the current row, which would
// read another row once the condition is read on the link's object.
template <class TypeName>
std::optional<ConditionPaths> condition_paths(parse::Expr& root, const TypeName& type_name) {
    ConditionPaths out;
    // A loop, not recursion: a chain of `++` may run to hundreds of terms.
    std::vector<parse::Expr*> todo{&root};
    const auto push = [&](parse::Expr& e) { todo.push_back(&e); };
    while (!todo.empty()) {
        parse::Expr& e = *todo.back();
        todo.pop_back();
        switch (e.kind()) {
            case ExprKind::Path: {
                auto& path = *e.get_if<parse::Path>();
                if (path.partial) {
                    out.relative.push_back(&path);
                    break;
                }
                const auto* first =
                    path.steps.empty() ? nullptr : std::get_if<parse::PathStep::Name>(&path.steps.front().node);
                if (first == nullptr || names_current_row(first->name) || type_name(first->name)) {
                    return std::nullopt;
                }
                break;
            }
            case ExprKind::BinOp: {
                auto& b = **e.get_if<parse::Box<parse::BinOp>>();
                push(b.right);
                push(b.left);
                break;
            }
            case ExprKind::UnaryOp: push((*e.get_if<parse::Box<parse::UnaryOp>>())->operand); break;
            case ExprKind::TypeCast: push((*e.get_if<parse::Box<parse::TypeCast>>())->expr); break;
            case ExprKind::IfElse: {
                auto& i = **e.get_if<parse::Box<parse::IfElse>>();
                push(i.else_expr);
                push(i.condition);
                push(i.if_expr);
                break;
            }
            case ExprKind::FunctionCall: {
                auto& call = *e.get_if<parse::FunctionCall>();
                for (auto& a : call.args) push(a);
                for (auto& [name, a] : call.kwargs) push(a);
                break;
            }
            case ExprKind::Tuple:
                for (auto& x : e.get_if<parse::Expr::Tuple>()->elements) push(x);
                break;
            case ExprKind::NamedTuple:
                for (auto& [name, x] : e.get_if<parse::Expr::NamedTuple>()->elements) push(x);
                break;
            case ExprKind::Array:
                for (auto& x : e.get_if<parse::Expr::Array>()->elements) push(x);
                break;
            case ExprKind::Set:
                for (auto& x : e.get_if<parse::Expr::Set>()->elements) push(x);
                break;
            case ExprKind::Index: {
                auto& i = *e.get_if<parse::Expr::Index>();
                push(*i.index);
                push(*i.expr);
                break;
            }
            case ExprKind::Slice: {
                auto& s = *e.get_if<parse::Expr::Slice>();
                if (s.upper) push(**s.upper);
                if (s.lower) push(**s.lower);
                push(*s.expr);
                break;
            }
            case ExprKind::FieldAccess: push(*e.get_if<parse::Expr::FieldAccess>()->expr); break;
            case ExprKind::TupleIndex: push(*e.get_if<parse::Expr::TupleIndex>()->expr); break;
            case ExprKind::TypeIs: push(*e.get_if<parse::Expr::TypeIs>()->expr); break;
            case ExprKind::Literal:
            case ExprKind::Parameter:
            case ExprKind::Global: break;
            default: return std::nullopt;  // a shape, a sub-select, a set operation…
        }
    }
    return out;
}

// Whether `e` has no value where a path of the current object it reads has none:
// the path's value itself, and literals, parameters and globals (which do not
// depend on the object) under arithmetic, `++`, minus and casts.
bool empty_with_its_paths(const parse::Expr& e) {
    switch (e.kind()) {
        case ExprKind::Path:
        case ExprKind::Literal:
        case ExprKind::Parameter:
        case ExprKind::Global: return true;
        case ExprKind::TypeCast: return empty_with_its_paths((*e.get_if<parse::Box<parse::TypeCast>>())->expr);
        case ExprKind::UnaryOp: {
            const auto& u = **e.get_if<parse::Box<parse::UnaryOp>>();
            return u.op == parse::UnaryOpKind::Minus && empty_with_its_paths(u.operand);
        }
        case ExprKind::BinOp: {
            const auto& b = **e.get_if<parse::Box<parse::BinOp>>();
            return (parse::is_arithmetic(b.op) || b.op == BinOpKind::Concat) && empty_with_its_paths(b.left) &&
                   empty_with_its_paths(b.right);
        }
        default: return false;
    }
}

bool reads_relative_path(const parse::Expr& e) {
    parse::Expr copy = e;
    const auto paths = condition_paths(copy, [](std::string_view) { return false; });
    return !paths || !paths->relative.empty();
}

// A comparison that has no answer where the paths it reads have no value (each
// reaching one value at most): the filter drops the row either way.
bool drops_row_without_paths(const parse::BinOp& b) {
    if (!compares_values(b.op) || b.op == BinOpKind::CoalesceEq || b.op == BinOpKind::CoalesceNe) return false;
    if (b.op == BinOpKind::In || b.op == BinOpKind::NotIn) {
        // `x in {}` is false and `x not in {}` true: the set holds no path.
        const auto* set = b.right.get_if<parse::Expr::Set>();
        const bool values = set != nullptr ? !reads_relative_path(b.right) : b.right.is<parse::Expr::Parameter>();
        return values && empty_with_its_paths(b.left);
    }
    return empty_with_its_paths(b.left) && empty_with_its_paths(b.right);
}

const std::string* name_at(const parse::Path& path, std::size_t i) {
    if (i >= path.steps.size()) return nullptr;
    const auto* n = std::get_if<parse::PathStep::Name>(&path.steps[i].node);
    return n != nullptr ? &n->name : nullptr;
}

const parse::PathStep::TypeIntersection* intersection_at(const parse::Path& path, std::size_t i) {
    return i < path.steps.size() ? std::get_if<parse::PathStep::TypeIntersection>(&path.steps[i].node) : nullptr;
}

}  // namespace

std::optional<ir::IrExpr> Compiler::try_condition_at_link(const parse::BinOp& b, const ExprContext& ctx) {
    if (ctx.is_free() || ctx.each_value || !filter_conditions.contains(&b) || b.op == BinOpKind::Coalesce ||
        reading_writes()) {
        return std::nullopt;
    }
    // The condition is read on the link's object from a copy whose paths start there.
    parse::Expr condition(b);
    auto& read = **condition.get_if<parse::Box<parse::BinOp>>();
    // `P ?= 'x'` of a path of one value at most is `P = 'x'` as a condition: false
    // (or no answer) where the path has no value, as the value is never missing.
    if (read.op == BinOpKind::CoalesceEq) {
        const auto one_value_path = [&](const parse::Expr& e) {
            const auto* p = e.get_if<parse::Path>();
            return p != nullptr && p->partial && !walk_path_types(*ctx.subject_type, p->steps, kConditionWalkDepth).many;
        };
        if ((read.left.is<parse::Literal>() && one_value_path(read.right)) ||
            (read.right.is<parse::Literal>() && one_value_path(read.left))) {
            read.op = BinOpKind::Eq;
        }
    }
    const SchemaIndex& index = schema_index(schema);
    auto paths = condition_paths(condition, [&](std::string_view name) { return index.find(name).has_value(); });
    if (!paths || paths->relative.empty()) return std::nullopt;
    std::vector<parse::Path*>& relative = paths->relative;
    const parse::Path& first = *relative.front();
    if (shadowed_by_shape(*ctx.shape, first)) return std::nullopt;
    const bool strict = drops_row_without_paths(read);
    // The longest run of single links every path starts with, each followed by a step.
    std::vector<parse::PathStep> prefix;
    const schema::TypeDescriptor* current = ctx.subject_type;
    std::size_t at = 0;
    while (true) {
        const std::string* name = name_at(first, at);
        const bool shared = name != nullptr && std::ranges::all_of(relative, [&](const parse::Path* p) {
                                const std::string* n = name_at(*p, at);
                                return n != nullptr && *n == *name && p->steps.size() > at + 1;
                            });
        if (!shared) break;
        const schema::LinkDescriptor* link = resolve_link(*current, *name);
        if (link == nullptr || link->through) break;
        const auto target = unless_failed([&] { return &resolve_type(link->target); });
        if (!target) break;
        // `.event[is Concert]` in every path: the level reaches the subtype's rows.
        const auto* is = intersection_at(first, at + 1);
        const bool narrowed = is != nullptr && std::ranges::all_of(relative, [&](const parse::Path* p) {
                                  const auto* other = intersection_at(*p, at + 1);
                                  return other != nullptr && other->type.qualified_name() == is->type.qualified_name() &&
                                         p->steps.size() > at + 2;
                              });
        const std::size_t taken = narrowed ? 2 : 1;
        std::vector<parse::PathStep> longer = prefix;
        longer.insert(longer.end(), first.steps.begin() + static_cast<std::ptrdiff_t>(at),
                      first.steps.begin() + static_cast<std::ptrdiff_t>(at + taken));
        const auto levels = link_levels(*ctx.subject_type, longer);
        if (!levels) break;
        const schema::TypeDescriptor& reached = *levels->links.back().target;
        // Where no object may be reached, only a comparison that has no answer
        // then, of paths that reach one value at most (`!=` and `not in` of a
        // path of many values are true where it reaches none).
        if (narrowed || !target_row_always_present(schema, *link, **target)) {
            const bool one_value = std::ranges::none_of(relative, [&](const parse::Path* p) {
                return walk_path_types(reached, std::span(p->steps).subspan(at + taken), kConditionWalkDepth).many;
            });
            if (!strict || !one_value) break;
        }
        prefix = std::move(longer);
        current = &reached;
        at += taken;
    }
    if (prefix.empty()) return std::nullopt;
    for (parse::Path* p : relative) p->steps.erase(p->steps.begin(), p->steps.begin() + static_cast<std::ptrdiff_t>(at));
    const LinkChain chain = *link_levels(*ctx.subject_type, prefix);
    // The shape's computed elements are the current object's, not the link's.
    const ShapeScope bare = ctx.shape->with_declared_shape({});
    bool one_answer = true;
    auto test = unless_failed([&] {
        return link_chain_condition(bare, chain, ctx.alias, [&](LinkChainEnd end) -> std::optional<ir::IrExpr> {
            // Read there, the condition is one of the test's filter, as it is one of this one's.
            const MarkedCondition marked(filter_conditions, read);
            ir::IrExpr there = compile_binop(read, ExprContext::bound(*end.at.subject_type, end.at.alias, bare));
            // An answer per value of a walk is the filter's to combine with its other conditions.
            one_answer = !yields_array(there);
            return there;
        });
    });
    if (!one_answer) return std::nullopt;
    return test;
}

}  // namespace zorva::compiler
