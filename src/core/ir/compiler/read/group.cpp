// `group … using … by …`: the rows of one object type (a with-binding's rows,
// or the objects a path reaches) partitioned by keys; a group bound in a `with`
// for a later `for` over its elements; and the rewriting of what a shape read
// through a group may say of it (`.key.<name>`, aggregates over `.elements`).
#include <algorithm>
#include <array>
#include <iterator>

#include <fmt/format.h>

#include "common/left_spine.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/stmt/written_reads.hpp"
#include "core/parse/ast_debug.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

// How many computed pointers a walk over the schema may expand.
constexpr std::uint32_t kTypeWalkDepth = 32;

const std::string* step_name(const parse::PathStep& step) {
    const auto* n = std::get_if<parse::PathStep::Name>(&step.node);
    return n ? &n->name : nullptr;
}

[[noreturn]] void unsupported_subject(const parse::Expr& subject) {
    fail(Compiler::type_err(fmt::format("unsupported group subject: {}", parse::debug_text(subject))));
}

[[noreturn]] void unsupported_key(const parse::Expr& key) {
    // A walk of several steps: what a key may be, and the way to group by it.
    if (const auto* path = key.get_if<parse::Path>(); path != nullptr && path->partial && path->steps.size() > 1) {
        const std::string written = Compiler::render_pointer_path(path->steps);
        const std::string* last = step_name(path->steps.back());
        const std::string name = last != nullptr ? *last : "k";
        fail(Compiler::type_err(fmt::format(
            "group by `{0}`: a key written as a path is one property or link of the grouped objects (`by .name`); "
            "name a longer path in `using` and group by that name: `using {1} := {0} by {1}`",
            written, name)));
    }
    fail(Compiler::type_err("group by: a key is a property or link of the grouped objects (`by .name`) or a name "
                            "bound in `using` (`using k := … by k`)"));
}

[[noreturn]] void no_such_pointer(std::string_view name) {
    fail(Compiler::type_err(
        fmt::format("a group has no pointer '{}' — read `.key.<name>` or aggregate over `.elements`", name)));
}

// The standard library's name for the mean is `mean`, also as `math::mean`;
// `avg` is kept for the message it gets, that no such function exists.
constexpr std::array kElementAggregates{"count", "sum", "min", "max", "avg", "mean", "all", "any", "array_agg"};

// `agg(.elements…)`: an aggregate of the standard library over one relative
// path that starts at the group's elements.
const parse::Path* aggregate_over_elements(const parse::FunctionCall& call) {
    if (call.args.size() != 1 || !call.kwargs.empty()) return nullptr;
    const bool mean_of_math = call.module == "math" && call.name == "mean";
    if (!is_std_call(call) && !mean_of_math) return nullptr;
    if (std::ranges::find(kElementAggregates, call.name) == kElementAggregates.end()) return nullptr;
    const auto* path = call.args.front().get_if<parse::Path>();
    if (path == nullptr || !path->partial || path->steps.empty()) return nullptr;
    const std::string* first = step_name(path->steps.front());
    return first != nullptr && *first == "elements" ? path : nullptr;
}

// Whether `using` entry `i` is what a key of `by` reads: named by a key, and
// not replaced by a later entry of the same name.
bool is_group_key(const parse::GroupStmt& group, std::size_t i) {
    const std::string& name = group.using_[i].first;
    for (std::size_t later = i + 1; later < group.using_.size(); ++later) {
        if (group.using_[later].first == name) return false;
    }
    return std::ranges::any_of(group.by, [&](const parse::Expr& key) {
        const auto* by = key.get_if<parse::Path>();
        const std::string* named = by != nullptr && !by->partial && by->steps.size() == 1 ? step_name(by->steps[0])
                                                                                          : nullptr;
        return named != nullptr && *named == name;
    });
}

parse::Expr rewrite_relative_path(const parse::Path& path, const std::vector<std::string>& keys,
                                  const schema::TypeDescriptor& subject) {
    const std::string* first = path.steps.empty() ? nullptr : step_name(path.steps.front());
    if (first == nullptr) no_such_pointer("");
    if (*first == "elements") {
        fail(Compiler::type_err("`.elements` of a group can only be read through an aggregate over one of their "
                                "properties — e.g. `count(.elements)`, `sum(.elements.amount)`"));
    }
    if (*first == "key" && path.steps.size() == 2) {
        if (const std::string* key = step_name(path.steps[1])) {
            if (std::ranges::find(keys, *key) == keys.end()) {
                fail(Compiler::type_err(fmt::format("'{}' is not a key of this group", *key)));
            }
            return parse::Expr(parse::Expr::GroupKey{*key});
        }
    }
    // `.key.course.code`: a key is one value, not walked further.
    if (const std::string* key = *first == "key" && path.steps.size() > 2 ? step_name(path.steps[1]) : nullptr;
        key != nullptr && std::ranges::find(keys, *key) != keys.end()) {
        const std::string rest = Compiler::render_pointer_path(std::span(path.steps).subspan(2));
        const std::string* last = step_name(path.steps.back());
        const std::string name = last != nullptr ? *last : "k";
        const bool link = std::ranges::any_of(subject.links, [&](const auto& l) { return l.name == *key; }) ||
                          std::ranges::any_of(subject.multilinks, [&](const auto& m) { return m.name == *key; });
        if (link) {
            fail(Compiler::type_err(fmt::format(
                "`.key.{0}{1}`: a key that is a link reads as the object's id and is not walked further — group "
                "`using {2} := .{0}{1} by {2}` and read `.key.{2}`",
                *key, rest, name)));
        }
        fail(Compiler::type_err(fmt::format(
            "`.key.{0}{1}`: the key '{0}' is one value, read as `.key.{0}`, and is not walked further", *key, rest)));
    }
    no_such_pointer(*first);
}

parse::Expr rewrite_call(const parse::FunctionCall& call, const std::vector<std::string>& keys,
                         const schema::TypeDescriptor& subject) {
    if (const parse::Path* over = aggregate_over_elements(call)) {
        const std::string* property = over->steps.size() == 2 ? step_name(over->steps[1]) : nullptr;
        const bool declared = property != nullptr && std::ranges::any_of(subject.properties, [&](const auto& p) {
                                  return p.name == *property;
                              });
        if (over->steps.size() != 1 && !declared) {
            fail(Compiler::type_err(
                fmt::format("'{}' over a group's elements only reads one of their own properties", call.name)));
        }
        // Each element is a row of the grouped type: the aggregate reads it per group.
        return parse::FunctionCall{.module = call.module, .name = call.name,
                                   .args = {parse::Path::relative(property ? *property : "id")}, .kwargs = {}};
    }
    parse::FunctionCall out{.module = call.module, .name = call.name, .args = {}, .kwargs = {}};
    out.args.reserve(call.args.size());
    for (const auto& arg : call.args) out.args.push_back(Compiler::rewrite_group_refs(arg, keys, subject));
    for (const auto& [name, arg] : call.kwargs) out.kwargs.emplace_back(name, Compiler::rewrite_group_refs(arg, keys, subject));
    return out;
}

}  // namespace

ir::IrGroup Compiler::compile_group(const ShapeScope& shape_scope, const parse::GroupStmt& group) {
    const auto* path = group.subject.get_if<parse::Path>();
    if (const auto* sub = group.subject.get_if<parse::Expr::SubQuery>(); sub && sub->stmt->is<parse::SelectStmt>()) {
        fail(type_err("group subject must be a type name or a `with` binding: bind the select first, as `with s := "
                      "(select …) group s using … by …`"));
    }
    if (path == nullptr || path->partial) fail(type_err("group subject must be a type name"));
    const std::string* first = path->steps.empty() ? nullptr : step_name(path->steps.front());
    if (first == nullptr) unsupported_subject(group.subject);

    std::string type_name = *first;
    std::optional<std::string> binding;
    if (path->steps.size() == 1) {
        if (const ir::RowKind* type = cte_binding_type(*first)) {
            // Rows of objects are grouped; the type named for any other's fails below.
            if (const std::string* objects = type->objects()) type_name = *objects;
            if (type->is_values()) type_name = type->pg_type();
            binding = *first;
        }
    } else {
        // The objects the path reaches are grouped: the type is the one it ends on.
        const auto* reached = unless_failed([&]() -> const schema::TypeDescriptor* {
                                  const schema::TypeDescriptor& root = resolve_path_root(*first);
                                  return walk_path_types(root, std::span(path->steps).subspan(1), kTypeWalkDepth).reached;
                              }).value_or(nullptr);
        if (reached == nullptr) unsupported_subject(group.subject);
        type_name = schema::qualified_name(*reached);
    }

    const schema::TypeDescriptor& type = resolve_type(type_name);
    const std::string alias = fresh_alias();
    const std::string qualified = schema::qualified_name(type);
    ir::IrGroup out;
    out.source = ir::IrSource{.row_kind = ir::RowKind::objects_of(qualified),
                              .from = binding ? ir::IrSource::From(cte_rows(cte_sql_name(*binding)))
                                              : ir::IrSource::From(table_of(type)),
                              .alias = alias,
                              .poly = poly_fanout_for(qualified)};
    // A binding's rows carry their type only when its statement gave it them
    // (an insert's rows are all of the type it wrote).
    if (binding && !cte_rows_carry_type(cte_sql_name(*binding))) out.source.poly.reset();
    // A statement's own rows are grouped with the links it wrote.
    const ReadingWrites reading(*this, out.source);
    out.shape = compile_shape(shape_scope, group.shape ? std::span<const parse::ShapeElement>(*group.shape)
                                          : std::span<const parse::ShapeElement>(),
                              type, alias, type.module);

    const ExprContext row = ExprContext::bound(type, alias, shape_scope);
    struct UsingValue {
        std::string name;
        const parse::Expr* written;
        ir::IrExpr value;
    };
    std::vector<UsingValue> using_values;  // a later name replaces an earlier one
    for (std::size_t i = 0; i < group.using_.size(); ++i) {
        const auto& [name, expr] = group.using_[i];
        if (!is_group_key(group, i)) {
            // Compiled for its errors alone: nothing of it is written, but the
            // parameters it names are the statement's all the same (the writer
            // reads each one its SQL leaves out).
            compile_expr_ctx(expr, row);
            continue;
        }
        std::optional<ir::IrExpr> joined = try_group_key_join(shape_scope, expr, type, out.source, out.key_links);
        ir::IrExpr value = joined ? std::move(*joined) : compile_expr_ctx(expr, row);
        auto same = std::ranges::find(using_values, name, &UsingValue::name);
        if (same != using_values.end()) {
            same->written = &expr;
            same->value = std::move(value);
        } else {
            using_values.push_back(UsingValue{name, &expr, std::move(value)});
        }
    }

    for (const auto& key : group.by) {
        const auto* by = key.get_if<parse::Path>();
        if (by == nullptr) unsupported_key(key);
        if (by->steps.size() != 1) unsupported_key(key);
        const std::string* name = step_name(by->steps.front());
        if (by->partial) {
            if (name == nullptr) fail(type_err("group by path must be a simple property"));
            out.keys.emplace_back(*name, group_key_value(*name, key, compile_expr_ctx(key, row), type));
            continue;
        }
        if (name == nullptr) fail(type_err("group by identifier must be a simple name"));
        auto value = std::ranges::find(using_values, *name, &UsingValue::name);
        if (value == using_values.end()) {
            fail(type_err(fmt::format("group by references unknown alias '{}'", *name)));
        }
        out.keys.emplace_back(*name, group_key_value(*name, *value->written, value->value, type));
    }

    parse::SelectStmt clauses;
    clauses.result = group.subject;
    clauses.filter = group.filter;
    clauses.order_by = group.order_by;
    clauses.offset = group.offset;
    clauses.limit = group.limit;
    PathModifiers modifiers = compile_path_modifiers(shape_scope, clauses, type, alias);
    out.filter = std::move(modifiers.filter);
    out.order_by = std::move(modifiers.order_by);
    out.offset = std::move(modifiers.offset);
    out.limit = std::move(modifiers.limit);
    if (path->steps.size() >= 2) {
        std::vector<ir::IrExpr> conditions;
        if (out.filter) conditions.push_back(std::move(*out.filter));
        conditions.push_back(compile_subject_path_rows(shape_scope, path->steps, alias));
        out.filter = and_conditions(std::move(conditions));
    }
    out.output.node = ir::IrGroupOutput::Groups{};
    return out;
}

// A key has one value per element. A constant is typed, since PostgreSQL
// reads a bare constant in GROUP BY as a position in the select list (an
// integer) or refuses it (any other).
ir::IrExpr Compiler::group_key_value(std::string_view name, const parse::Expr& written, ir::IrExpr value,
                                     const schema::TypeDescriptor& subject) {
    const auto* path = written.get_if<parse::Path>();
    const bool walks_many = path != nullptr && path->partial && walk_path_types(subject, path->steps, kTypeWalkDepth).many;
    const auto* union_ = value.get_if<ir::IrExpr::ObjectPathUnion>();
    if (walks_many || yields_array(value) || (union_ != nullptr && union_->multi)) {
        fail(type_err(fmt::format("group key '{}' may have more than one value for an element — a key has one: "
                                  "group by a property, a single link or a `using` expression of one value",
                                  name)));
    }
    // A number under any run of minus signs is a constant too: the server's
    // parser folds each sign into it (`--1` is the position 1).
    const ir::IrExpr* signed_ = &value;
    while (const auto* negative = signed_->get_if<ir::Box<ir::IrUnaryOp>>()) {
        if ((*negative)->op != parse::UnaryOpKind::Minus) break;
        signed_ = &(*negative)->operand;
    }
    if (signed_->is<ir::IrLiteral>()) {
        std::string type(literal_sentinel_to_pg(infer_ir_type(value).value_or("text")));
        return ir::build::cast(std::move(value), std::move(type));
    }
    // No type reaches a parameter the text does not cast: the server would find
    // none for it in GROUP BY.
    if (value.is<ir::IrExpr::Null>() || value.is<ir::IrExpr::Param>()) return ir::build::cast(std::move(value), "text");
    // A named tuple read off the element is that tuple, as the property read in a
    // shape is: its composite type carries the tuple's layout to the readers.
    if (const auto* col = value.get_if<ir::IrExpr::ColumnRef>()) {
        const auto* p = resolve_property(subject, col->column);
        if (auto composite = p != nullptr ? property_composite(*p) : std::nullopt) {
            return ir::build::cast(std::move(value), std::move(composite->first), std::move(composite->second));
        }
    }
    // A tuple or array with an element that has no value has none itself, and
    // the rows are grouped by the very value a projection reads back as the key.
    return present_when_complete(std::move(value));
}

// A key through links is read from the links' targets joined to the rows:
// PostgreSQL groups a join by hashing both sides once, where a sub-select for
// the key of every row is run again for every row (and written twice, in the
// select list and in GROUP BY).
std::optional<ir::IrExpr> Compiler::try_group_key_join(const ShapeScope& shape_scope, const parse::Expr& written,
                                                       const schema::TypeDescriptor& subject,
                                                       const ir::IrSource& source,
                                                       std::vector<ir::IrPathJoin::Single>& links) {
    const auto* path = written.get_if<parse::Path>();
    if (path == nullptr || !path->partial || source.poly || shadowed_by_shape(shape_scope, *path)) return std::nullopt;
    std::optional<LinkChain> chain = link_chain(subject, path->steps);
    if (!chain) return std::nullopt;
    if (std::ranges::any_of(chain->links,
                            [](const LinkChain::Level& level) { return level.link == nullptr || level.backward; })) {
        return std::nullopt;
    }
    // A key of a built-in scalar type or of an enum, whose column reads as the
    // enum as the path's value does; one of an array, a tuple or a scalar type the
    // schema declares keeps the form (and the result shape) it has read through
    // the path.
    const schema::PropertyDescriptor& property = *chain->property;
    if (property.pg_type.ends_with("[]") || property.tuple_members || property_composite(property)) return std::nullopt;
    if (property.pg_type.starts_with('"') && resolve_enum(pg_type_to_vexl(property.pg_type)) == nullptr) {
        return std::nullopt;
    }
    std::string owner = source.alias;
    for (const LinkChain::Level& level : chain->links) {
        std::string column = schema::link_column(level.link->name);
        auto joined = std::ranges::find_if(links, [&](const ir::IrPathJoin::Single& link) {
            return link.source_alias == owner && link.fk_col == column;
        });
        if (joined == links.end()) {
            ir::IrSource target =
                ir::build::source(schema::qualified_name(*level.target), level.target->table, fresh_alias());
            links.push_back(ir::IrPathJoin::Single{owner, std::move(column), std::move(target), false, false});
            joined = std::prev(links.end());
        }
        owner = joined->target.alias;
    }
    return ir::build::col(std::move(owner), property.name, property.pg_type);
}

bool Compiler::bind_group(const ShapeScope& shape_scope, std::string_view name, const parse::Expr& expr) {
    const auto* sub = expr.get_if<parse::Expr::SubQuery>();
    const auto* group = sub ? sub->stmt->get_if<parse::GroupStmt>() : nullptr;
    if (group == nullptr) return false;
    ir::IrGroup compiled = compile_group(shape_scope, *group);
    scopes.bind(name, Binding::Group{std::move(compiled)});
    return true;
}

parse::Expr Compiler::rewrite_group_refs(const parse::Expr& expr, const std::vector<std::string>& keys,
                                         const schema::TypeDescriptor& subject) {
    switch (expr.kind()) {
        case parse::ExprKind::Path: {
            const auto& path = *expr.get_if<parse::Path>();
            if (!path.partial) return expr;
            return rewrite_relative_path(path, keys, subject);
        }
        case parse::ExprKind::BinOp:
            return rebuilt_chain(**expr.get_if<parse::Box<parse::BinOp>>(), [&](const parse::Expr& operand) {
                return rewrite_group_refs(operand, keys, subject);
            });
        case parse::ExprKind::UnaryOp: {
            const auto& u = **expr.get_if<parse::Box<parse::UnaryOp>>();
            return parse::UnaryOp{u.op, rewrite_group_refs(u.operand, keys, subject)};
        }
        case parse::ExprKind::TypeCast: {
            const auto& c = **expr.get_if<parse::Box<parse::TypeCast>>();
            return parse::TypeCast{rewrite_group_refs(c.expr, keys, subject), c.ty};
        }
        case parse::ExprKind::IfElse: {
            const auto& i = **expr.get_if<parse::Box<parse::IfElse>>();
            return parse::IfElse{rewrite_group_refs(i.if_expr, keys, subject), rewrite_group_refs(i.condition, keys, subject),
                                 rewrite_group_refs(i.else_expr, keys, subject)};
        }
        case parse::ExprKind::FunctionCall: return rewrite_call(*expr.get_if<parse::FunctionCall>(), keys, subject);
        default: return expr;  // literals, parameters, collections, sub-queries…: not searched
    }
}

}  // namespace zorva::compiler
