// The two other reads of a group: a shape over a group sub-query, computed once
// per group from its keys and aggregates over its elements; and a `for` over a
// group whose body selects the loop variable's `.elements`, which yields the
// elements of every group as plain rows, paged within each group.
#include <algorithm>

#include <fmt/format.h>

#include "common/left_spine.hpp"
#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/aggregate_sql.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/schema/descriptors.hpp"
#include "core/stdlib/registry.hpp"

namespace zorva::compiler {
namespace {

bool pages(const parse::SelectStmt& s) { return !s.order_by.empty() || s.offset || s.limit; }

bool pages(const ir::IrGroup& g) { return !g.order_by.empty() || g.offset || g.limit; }

// Whether a key reads a parameter of the statement, through operators, casts,
// conditionals and calls.
bool reads_parameter(const ir::IrExpr& e) {
    if (e.is<ir::IrExpr::Param>()) return true;
    if (const auto* cast = e.get_if<ir::Box<ir::IrTypeCast>>()) return reads_parameter((*cast)->expr);
    if (const auto* u = e.get_if<ir::Box<ir::IrUnaryOp>>()) return reads_parameter((*u)->operand);
    if (const auto* b = e.get_if<ir::Box<ir::IrBinOp>>()) {
        const auto operands = chain_operands(**b);
        return std::ranges::any_of(operands, [](const ir::IrExpr* operand) { return reads_parameter(*operand); });
    }
    if (const auto* ie = e.get_if<ir::Box<ir::IrIfElse>>()) {
        return reads_parameter((*ie)->condition) || reads_parameter((*ie)->if_) || reads_parameter((*ie)->else_);
    }
    if (const auto* call = e.get_if<ir::IrFunctionCall>()) return std::ranges::any_of(call->args, reads_parameter);
    if (const auto* row = e.get_if<ir::IrExpr::Row>()) return std::ranges::any_of(row->elements, reads_parameter);
    return false;
}

// `name := expr`: a computed pointer named by one plain name.
bool is_computed_pointer(const parse::ShapeElement& e) {
    return e.compexpr && !e.splat && !e.nested && e.path.steps.size() == 1 &&
           std::holds_alternative<parse::PathStep::Name>(e.path.steps[0].node);
}

// `v.elements`: two plain names, the loop variable and `elements`.
bool selects_elements_of(const parse::Expr& result, std::string_view var) {
    const auto* path = result.get_if<parse::Path>();
    if (path == nullptr || path->partial || path->steps.size() != 2) return false;
    const auto* head = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    const auto* tail = std::get_if<parse::PathStep::Name>(&path->steps[1].node);
    return head != nullptr && tail != nullptr && head->name == var && tail->name == "elements";
}

// The first pointer an order by over a group's projection reads that a group
// has none of: a relative path that starts with neither `key` nor `elements`.
const std::string* not_of_group(const parse::Expr& e) {
    if (const auto* path = e.get_if<parse::Path>()) {
        if (!path->partial || path->steps.empty()) return nullptr;
        const auto* first = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
        return first != nullptr && first->name != "key" && first->name != "elements" ? &first->name : nullptr;
    }
    const auto first_of = [](std::initializer_list<const parse::Expr*> operands) -> const std::string* {
        for (const parse::Expr* operand : operands) {
            if (const std::string* name = not_of_group(*operand)) return name;
        }
        return nullptr;
    };
    if (const auto* b = e.get_if<parse::Box<parse::BinOp>>()) return first_of({&(*b)->left, &(*b)->right});
    if (const auto* u = e.get_if<parse::Box<parse::UnaryOp>>()) return not_of_group((*u)->operand);
    if (const auto* c = e.get_if<parse::Box<parse::TypeCast>>()) return not_of_group((*c)->expr);
    if (const auto* i = e.get_if<parse::Box<parse::IfElse>>()) {
        return first_of({&(*i)->if_expr, &(*i)->condition, &(*i)->else_expr});
    }
    if (const auto* call = e.get_if<parse::FunctionCall>()) {
        for (const auto& arg : call->args) {
            if (const std::string* name = not_of_group(arg)) return name;
        }
    }
    return nullptr;
}

// The order by of a projection reads the group, not the shape: `.state`, named
// by the shape, is no pointer of it. Where the shape's element of that name is
// a key, the key is the order to write.
[[noreturn]] void order_not_of_group(const std::string& name, std::span<const parse::ShapeElement> shape) {
    for (const auto& element : shape) {
        const auto* own = element.path.steps.size() == 1 ? std::get_if<parse::PathStep::Name>(&element.path.steps[0].node)
                                                         : nullptr;
        const auto* value = element.compexpr ? element.compexpr->get_if<parse::Path>() : nullptr;
        if (own == nullptr || own->name != name || value == nullptr || !value->partial || value->steps.size() != 2) {
            continue;
        }
        const auto* key = std::get_if<parse::PathStep::Name>(&value->steps[0].node);
        const auto* field = std::get_if<parse::PathStep::Name>(&value->steps[1].node);
        if (key != nullptr && field != nullptr && key->name == "key") {
            fail(Compiler::type_err(fmt::format(
                "order by '.{0}': a group has no pointer '{0}', and order by reads the group, not the shape's "
                "elements — order by `.key.{1}`",
                name, field->name)));
        }
    }
    fail(Compiler::type_err(fmt::format(
        "order by '.{0}': a group has no pointer '{0}', and order by reads the group, not the shape's elements — "
        "order by `.key.<name>` or by an aggregate over `.elements`",
        name)));
}

const parse::GroupStmt* group_of(const parse::Expr& e) {
    const auto* sub = e.get_if<parse::Expr::SubQuery>();
    return sub ? sub->stmt->get_if<parse::GroupStmt>() : nullptr;
}

}  // namespace

ir::IrGroup Compiler::compile_group_projection(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                               const parse::GroupStmt& group,
                                               std::span<const parse::ShapeElement> shape) {
    if (select.filter) fail(type_err("a shape over a `group` does not support filter"));
    if (!group.order_by.empty() || group.offset || group.limit) {
        fail(type_err("a `group` read through a shape does not support order by, offset or limit on its elements"));
    }
    ir::IrGroup out = compile_group(shape_scope, group);
    std::vector<std::string> keys;
    keys.reserve(out.keys.size());
    for (const auto& key : out.keys) keys.push_back(key.first);
    // The keys that a projection's `.key.<name>` reads (rewrite_group_refs
    // marks each) are bound to their values while it compiles.
    auto scope = open_scope();
    for (const auto& [name, value] : out.keys) scopes.bind(name, Binding::GroupKey{value});
    const schema::TypeDescriptor& type = resolve_type(out.source.row_kind.object_type_name());

    std::vector<parse::ShapeElement> elements;
    elements.reserve(shape.size());
    for (const auto& element : shape) {
        if (!is_computed_pointer(element)) {
            fail(type_err("only computed pointers (`name := …`) can be read off a `group` — e.g. `k := .key.name`"));
        }
        parse::ShapeElement rewritten = element;
        rewritten.compexpr = rewrite_group_refs(*element.compexpr, keys, type);
        elements.push_back(std::move(rewritten));
    }
    Scoped grouped(grouped_alias, std::optional<std::string>(out.source.alias));
    ir::IrGroupProjection projection;
    {
        // An empty shape reads nothing of the group: no key of its elements either,
        // which no group could give as one value.
        const ShapeScope in_values = shape_scope.without_implicit_id();
        if (!elements.empty()) {
            projection.pointers = compile_shape(in_values, elements, type, out.source.alias, type.module);
        }
    }

    parse::SelectStmt clauses;
    clauses.result = parse::Path::absolute(std::string(out.source.row_kind.object_type_name()));
    clauses.order_by.reserve(select.order_by.size());
    for (const auto& item : select.order_by) {
        if (const std::string* name = not_of_group(item.expr)) order_not_of_group(*name, shape);
        clauses.order_by.push_back(
            parse::SortExpr{rewrite_group_refs(item.expr, keys, type), item.direction, item.nones});
    }
    clauses.offset = select.offset;
    clauses.limit = select.limit;
    PathModifiers modifiers = compile_path_modifiers(shape_scope, clauses, type, out.source.alias);
    projection.order_by = std::move(modifiers.order_by);
    projection.offset = std::move(modifiers.offset);
    projection.limit = std::move(modifiers.limit);
    out.output.node = ir::IrGroupOutput::Projection{std::move(projection)};
    return out;
}

// An aggregate of a projection over one property of the group's elements
// (`sum(.elements.age)`, rewritten to `sum(.age)`), computed per group over
// the grouped rows. As over any set, an element whose property is empty adds
// no value: array_agg leaves it out, and an aggregate over none has the value
// it has over an empty set.
std::optional<ir::IrExpr> Compiler::try_group_aggregate(const parse::FunctionCall& call, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    if (!grouped_alias || ctx.is_free() || ctx.alias != *grouped_alias) return std::nullopt;
    if (!is_std_call(call) || call.args.size() != 1 || !call.kwargs.empty()) return std::nullopt;
    const auto* path = call.args.front().get_if<parse::Path>();
    const auto* name = path != nullptr && path->partial && path->steps.size() == 1
                           ? std::get_if<parse::PathStep::Name>(&path->steps.front().node)
                           : nullptr;
    if (name == nullptr || resolve_property(*ctx.subject_type, name->name) == nullptr) return std::nullopt;
    const auto sql_name = aggregate_sql_name("std", call.name);
    if (!sql_name) return std::nullopt;

    ir::IrExpr value = compile_expr_ctx(call.args.front(), ctx);
    const auto type = infer_ir_type(value);
    ir::IrExpr aggregate = [&] {
        if (call.name == "any" || call.name == "all") {
            // Resolving would read a quantifier over one value as that value.
            if (type && *type != "bool" && *type != "boolean") {
                std::vector<ir::IrExpr> args;
                args.push_back(std::move(value));
                fail_unresolved_call(call.module, call.name, args, stdlib::lookup("std", call.name),
                                     stdlib::lookup("std", call.name));
            }
            return aggregate_call(*sql_name, std::move(value));
        }
        std::vector<ir::IrExpr> args;
        args.push_back(std::move(value));
        ir::IrExpr resolved = resolve_fn_call(shape_scope, call.module, call.name, std::move(args));
        if (call.name == "array_agg") {
            if (auto* collect = resolved.get_if<ir::IrFunctionCall>(); collect && !collect->sql_template) {
                collect->sql_template = collect->name + "($1) FILTER (WHERE $1 IS NOT NULL)";
            }
        }
        return resolved;
    }();
    return aggregate_over_nothing(call.name, std::move(aggregate));
}

std::optional<ir::IrGroup> Compiler::compile_group_elements(const ShapeScope& shape_scope, const parse::ForStmt& stmt) {
    const auto* body = stmt.body->get_if<parse::SelectStmt>();
    if (body == nullptr) return std::nullopt;
    std::span<const parse::ShapeElement> element_shape;
    bool shaped = false;
    if (!has_modifiers(*body)) {
        if (const auto* s = body->result.get_if<parse::Box<parse::ShapeExpr>>(); s && (*s)->expr) {
            const auto* sub = (*s)->expr->get_if<parse::Expr::SubQuery>();
            if (const auto* inner = sub ? sub->stmt->get_if<parse::SelectStmt>() : nullptr) {
                body = inner;
                element_shape = (*s)->elements;
                shaped = true;
            }
        }
    }
    // `select g.elements { name }`: the shape over the elements themselves, as
    // over the sub-select of them, the select's clauses being theirs.
    const auto* over_elements = body->result.get_if<parse::Box<parse::ShapeExpr>>();
    if (!shaped && over_elements != nullptr && (*over_elements)->expr &&
        selects_elements_of(*(*over_elements)->expr, stmt.var)) {
        element_shape = (*over_elements)->elements;
        shaped = true;
    } else if (!selects_elements_of(body->result, stmt.var)) {
        return std::nullopt;
    }

    ir::IrGroup out;
    if (const auto* name = stmt.iterator.get_if<parse::Path>();
        name && !name->partial && name->steps.size() == 1 &&
        std::holds_alternative<parse::PathStep::Name>(name->steps[0].node)) {
        const auto* bound = scopes.find_as<Binding::Group>(std::get<parse::PathStep::Name>(name->steps[0].node).name);
        if (bound == nullptr) return std::nullopt;
        out = bound->group;
    } else if (const auto* group = group_of(stmt.iterator)) {
        out = compile_group(shape_scope, *group);
    } else {
        return std::nullopt;
    }

    const bool body_pages = pages(*body);
    if (body_pages && pages(out)) {
        fail(type_err("a group that already orders or limits its elements cannot be ordered or limited again by a "
                      "`for` over it"));
    }
    const schema::TypeDescriptor& type = resolve_type(out.source.row_kind.object_type_name());
    parse::SelectStmt clauses = *body;
    clauses.result = parse::Path::absolute(std::string(out.source.row_kind.object_type_name()));
    PathModifiers modifiers = compile_path_modifiers(shape_scope, clauses, type, out.source.alias);

    std::vector<ir::IrExpr> conditions;
    if (out.filter) conditions.push_back(std::move(*out.filter));
    if (modifiers.filter) conditions.push_back(std::move(*modifiers.filter));
    if (body_pages) {
        out.order_by = std::move(modifiers.order_by);
        out.offset = std::move(modifiers.offset);
        out.limit = std::move(modifiers.limit);
    }
    // Without a page per group the keys play no part in the elements, but a
    // parameter a key reads (`using k := <str>$p by k`) is one the statement
    // takes, which the server then refused to bind: such keys stay in the
    // statement as a condition every row meets.
    if (!out.offset && !out.limit) {
        std::vector<ir::IrExpr> read;
        std::string held;
        for (const auto& [name, key] : out.keys) {
            if (!reads_parameter(key)) continue;
            held += held.empty() ? "$" : ", $";
            held += std::to_string(read.size() + 1);
            read.push_back(key);
        }
        if (!read.empty()) {
            conditions.push_back(ir::build::template_call("(num_nulls(" + held + ") >= 0)", std::move(read)));
        }
    }
    out.filter = and_conditions(std::move(conditions));
    if (shaped) out.shape = compile_shape(shape_scope, element_shape, type, out.source.alias, type.module);
    out.output.node = ir::IrGroupOutput::Elements{};
    return out;
}

ir::IrExpr Compiler::compile_group_key(std::string_view name) const {
    // Only the projection's rewrite writes a key, and only for a key it has.
    const auto* key = scopes.group_key(name);
    if (key == nullptr) error::unreachable("a group key read outside its projection");
    return key->value;
}

}  // namespace zorva::compiler
