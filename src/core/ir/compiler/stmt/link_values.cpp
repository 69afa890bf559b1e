// Link values: what an insert or an update assigns to a link names objects, not
// values. A multi-link value becomes the rows of target ids (with the link
// properties to store beside each) that a junction write reads; a single-link
// value of a form ordinary expressions do not cover becomes the key stored in
// the owner's column. Data-modifying statements among them are hoisted into
// CTEs first: the one SQL statement may only write in its outermost WITH.
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/nesting.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/dml_stmt.hpp"
#include "core/ir/compiler/stmt/link_values.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/ir/link_prop_names.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

using Source = ir::IrMultiLinkValueSource;

// Values that store no link properties of their own.
ir::IrMultiLinkValues values(Source source) { return ir::IrMultiLinkValues{std::move(source), {}}; }

// An expression that is no statement at all gives a null from sub_stmt and counts as not DML.
// compile_link_key asks this to decide whether the branches of a conditional must be hoisted.
bool is_dml_value(const parse::Expr& e) {
    const parse::Stmt* s = sub_stmt(e);
    return s != nullptr && is_dml(*s);
}

// The statement a select's result reads when it is `(dml)` or `(dml) { … }`.
const parse::Stmt* dml_result(const parse::Expr& result) {
    // Only the statement is returned; the shape around it and the select's modifiers are not.
    // Callers must look at the modifiers themselves before they hoist it, or a filter would vanish
    // without notice.
    const parse::Expr* e = &result;
    if (const auto* shape = result.get_if<parse::Box<parse::ShapeExpr>>()) {
        if (!(*shape)->expr) return nullptr;
        e = &*(*shape)->expr;
    }
    const parse::Stmt* s = sub_stmt(*e);
    return s != nullptr && is_dml(*s) ? s : nullptr;
}

// A call with another number of arguments is not matched, and then goes on as an ordinary function
// that may return objects.
bool is_assertion(const parse::FunctionCall& call) {
    return (!call.module || *call.module == "std") && (call.name == "assert_exists" || call.name == "assert_distinct") &&
           call.args.size() == 1;
}

// The path must be that one step and no more, which is what lets callers take `steps[0]` as a
// LinkProp without testing again.
bool is_link_prop_step(const parse::ShapeElement& e) {
    return e.path.steps.size() == 1 && std::holds_alternative<parse::PathStep::LinkProp>(e.path.steps[0].node);
}

// `(select X { @p := v } filter F)`: the link properties belong to the value,
// not to the objects the select reads.
std::optional<parse::ShapeExpr> lifted_link_props(const parse::Stmt& stmt) {
    // Gives nothing unless every element of a non-empty shape is a link property. A single
    // ordinary field keeps the statement whole, and it is then compiled as a plain subquery.
    const auto* select = stmt.get_if<parse::SelectStmt>();
    const auto* shape = select ? select->result.get_if<parse::Box<parse::ShapeExpr>>() : nullptr;
    if (shape == nullptr || !(*shape)->expr || (*shape)->elements.empty()) return std::nullopt;
    for (const auto& e : (*shape)->elements) {
        if (!is_link_prop_step(e)) return std::nullopt;
    }
    // The copy keeps the filter, order and page of the select and loses only its shape. `(select X
    // { @p := v } filter F)` thus becomes `(select X filter F) { @p := v }`, the form
    // compile_multilink_shape takes.
    parse::SelectStmt inner = *select;
    inner.result = *(*shape)->expr;
    parse::ShapeExpr out;
    out.expr = parse::Expr(parse::Expr::SubQuery{parse::Box<parse::Stmt>(parse::Stmt(std::move(inner)))});
    out.elements = (*shape)->elements;
    return out;
}

// Null for a select of no rows, of several, or of a row that is not bound to a source. Callers use
// it to accept only selects whose targets come from one source.
const ir::IrRowSource::Bound* only_bound_row(const ir::IrSelect& select) {
    return select.rows.size() == 1 ? select.rows.front().get_if<ir::IrRowSource::Bound>() : nullptr;
}

// A link property a loop's body sets on the targets it yields
// (`for x in … union (select T filter …) { @p := … }`), with the type that
// select reads when it names one.
struct LoopLinkProp {
    // Both pointers lead into the loop's syntax tree, so this must not outlive the statement it
    // was taken from. `target` stays null when no plain type name could be found, and the error
    // then shows a placeholder.
    const std::string* name = nullptr;
    const std::string* target = nullptr;
};

std::optional<LoopLinkProp> link_prop_in_loop(const parse::ForStmt& loop) {
    // Nested loops are peeled off until the innermost body, because that is where the yielded
    // targets are written: `for x … for y … (select T …)` ends at the select.
    const parse::Stmt* body = loop.body.get();
    while (const auto* inner = body->get_if<parse::ForStmt>()) body = inner->body.get();
    const auto* select = body->get_if<parse::SelectStmt>();
    const parse::Expr* result = select != nullptr ? &select->result : nullptr;
    // `(select T { @p := … } filter …)` as the body's one value.
    if (const parse::Stmt* s = result != nullptr ? sub_stmt(*result) : nullptr) {
        const auto* inner = s->get_if<parse::SelectStmt>();
        // The inner select replaces the result only when it carries a shape. Otherwise the outer
        // expression stays, to be tested as a shape below.
        if (inner != nullptr && inner->result.is<parse::Box<parse::ShapeExpr>>()) result = &inner->result;
    }
    const auto* shape = result != nullptr ? result->get_if<parse::Box<parse::ShapeExpr>>() : nullptr;
    if (shape == nullptr || !(*shape)->expr) return std::nullopt;
    // Only the first link property is reported, which is enough since a single one already makes
    // the loop invalid.
    const auto element = std::ranges::find_if((*shape)->elements, is_link_prop_step);
    if (element == (*shape)->elements.end()) return std::nullopt;
    LoopLinkProp out{.name = &std::get<parse::PathStep::LinkProp>(element->path.steps[0].node).name};
    // The type the select of the targets reads: `T` of `(select T filter …)` or of `T`.
    const parse::Expr* read = &*(*shape)->expr;
    // Looks through one select, so `(select T filter …)` and a bare `T` both lead to `T`. Anything
    // nested deeper leaves the target unnamed.
    if (const parse::Stmt* s = sub_stmt(*read); s != nullptr && s->is<parse::SelectStmt>()) {
        read = &s->get_if<parse::SelectStmt>()->result;
    }
    // A longer path such as `T.friends` is not a type name that could be put into the suggested
    // select, so it gives no target.
    if (const auto* path = read->get_if<parse::Path>(); path && !path->partial && path->steps.size() == 1) {
        if (const auto* n = std::get_if<parse::PathStep::Name>(&path->steps[0].node)) out.target = &n->name;
    }
    return out;
}

[[noreturn]] void fail_catch_all() {
    fail(Compiler::type_err("multilink value must be a CTE reference, parenthesised subquery, or type path"));
}


}  // namespace

// True as soon as one node of the value sets a link property, be it a union or one of its
// branches. The left side is handled by recursion and the right by the loop.
bool has_any_link_props(const ir::IrMultiLinkValues& values) {
    for (const ir::IrMultiLinkValues* v = &values;;) {
        if (!v->link_props.empty()) return true;
        // Unions are the only nodes looked through. An asserted value needs no visit, because
        // compiling an assertion already refuses an inner value that sets link properties.
        const auto* u = v->source.get_if<Source::Union>();
        if (u == nullptr) return false;
        if (has_any_link_props(*u->left)) return true;
        v = &*u->right;
    }
}

// Fails when some target row would be written without a link property that has to have a value.
// The test is made per branch: in a union of `A { @p := 1 }` and `B`, a required `p` is present
// for A and missing for B, so the value is refused.
void refuse_missing_link_props(const ir::IrMultiLinkValues& values, const schema::TypeDescriptor* through,
                               const schema::TypeDescriptor& owner, std::string_view link, std::string_view target) {
    // A link without a through type stores no properties, so nothing can be missing.
    if (through == nullptr) return;
    std::vector<std::string_view> required;
    for (const auto& p : through->properties) {
        // A property is required only if nothing else can fill it: it may not be null, is no
        // primary key, and has neither an SQL default nor one in the schema language.
        if (!p.nullable && !p.is_pk && !p.default_sql && !p.default_vexl) required.emplace_back(p.name);
    }
    if (required.empty()) return;
    // Each leaf with the names set on it and on the unions above it.
    std::vector<std::pair<const ir::IrMultiLinkValues*, std::vector<std::string_view>>> pending{{&values, {}}};
    while (!pending.empty()) {
        // The entry is moved out before pop_back destroys its slot. The names are views into
        // `values` and into `through`, both of which outlive the walk.
        auto [v, named] = std::move(pending.back());
        pending.pop_back();
        // Names set on a union are added before it is split, so they count for both sides. `{A, B}
        // { @p := 1 }` therefore satisfies a required `p` for A as well as for B.
        for (const auto& [name, value] : v->link_props) named.emplace_back(name);
        if (const auto* u = v->source.get_if<Source::Union>()) {
            // The left side gets a copy and the right side, pushed last, takes the list itself.
            // Swapping the copy and the move would hand one side an emptied list.
            pending.emplace_back(&*u->left, named);
            pending.emplace_back(&*u->right, std::move(named));
            continue;
        }
        for (const std::string_view property : required) {
            if (std::ranges::find(named, property) != named.end()) continue;
            // The suggested select shows the type without its module; a name that cannot be split
            // is shown as it stands.
            const auto parts = schema::split_qualified_name(target);
            const std::string_view bare = parts ? parts->name : target;
            fail(Compiler::type_err(fmt::format(
                "missing value for required link property '{}' of link '{}' of '{}': set it on the link's value, as "
                "`(select {} filter …) {{ @{} := … }}`",
                property, link, schema::qualified_name(owner), bare, property)));
        }
    }
}

// Picks the route by the form of the syntax and calls itself for the parts of conditionals,
// unions, sets and assertions, so these may be nested in one another. Each route ends in a source
// of target rows or in an error. `through` is null when the link has no type to store link
// properties in.
ir::IrMultiLinkValues Compiler::compile_multilink_values_inner(const ShapeScope& shape_scope, const parse::Expr& value,
                                                               const schema::TypeDescriptor& owner,
                                                               std::string_view owner_alias,
                                                               const schema::TypeDescriptor* through) {
    NestingGuard level(nesting_depth);
    const ShapeScope in_values = shape_scope.without_implicit_id();
    auto inner = [&](const parse::Expr& e) { return compile_multilink_values_inner(in_values, e, owner, owner_alias,
                                                                                   through); };

    if (value.is<parse::Box<parse::IfElse>>()) {
        // The branches become a union, each filtered on its side of the condition.
        auto united = object_if_else_as_union(value);
        if (!united) fail(type_err("multilink value must be a CTE reference, parenthesised subquery, or type path"));
        return inner(*united);
    }
    if (const auto* u = value.get_if<parse::Expr::Union>()) {
        // The left side is compiled in a statement of its own, ahead of the right, so that
        // whatever the two hoist is produced in the order it was written.
        ir::IrMultiLinkValues left = inner(*u->left);
        return values(Source::Union{std::move(left), inner(*u->right)});
    }
    if (const auto* set = value.get_if<parse::Expr::Set>(); set && !set->elements.empty()) {
        // The union is built from the left: `{a, b, c}` becomes Union(Union(a, b), c), and a set
        // of one is just its element. An empty set does not enter here and ends in the error at
        // the bottom.
        ir::IrMultiLinkValues out = inner(set->elements.front());
        for (std::size_t i = 1; i < set->elements.size(); ++i) {
            out = values(Source::Union{std::move(out), inner(set->elements[i])});
        }
        return out;
    }
    if (const auto* sub = value.get_if<parse::Expr::SubQuery>()) {
        // Must be tried before the plain subquery route, which has no place to keep link
        // properties and would compile the shape as part of the select.
        if (auto lifted = lifted_link_props(*sub->stmt)) {
            return compile_multilink_shape(in_values, *lifted, owner, owner_alias, through);
        }
        return compile_multilink_subquery(in_values, *sub->stmt, owner, owner_alias, through);
    }
    if (const auto* shape = value.get_if<parse::Box<parse::ShapeExpr>>()) {
        return compile_multilink_shape(in_values, **shape, owner, owner_alias, through);
    }
    if (const auto* call = value.get_if<parse::FunctionCall>()) {
        if (is_assertion(*call)) {
            ir::IrMultiLinkValues checked = inner(call->args.front());
            std::vector<std::string> names;
            // Collects the properties set anywhere inside the checked value, so the error can list
            // them all, as in `p, q`.
            ir::collect_link_prop_names(checked, names);
            if (!names.empty()) {
                std::string list;
                for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
                fail(type_err(fmt::format("'{}' cannot be applied to a link that carries link properties ({}) —{}the "
                                          "check reads the targets alone",
                                          call->name, list, std::string(22, ' '))));
            }
            // The message is compiled against the owner's row, so it may refer to the owner's
            // fields.
            auto message = assert_message(*call, ExprContext::bound(owner, owner_alias, in_values));
            return values(Source::Asserted{call->name, std::move(checked), std::move(message)});
        }
        // An empty result means the call is no function returning objects, and the value is then
        // refused.
        if (auto rows = try_compile_fn_object_select(in_values, *call, {}, parse::SelectStmt{}, false)) {
            return values(Source::Function{std::move(*rows)});
        }
        fail_catch_all();
    }
    // A relative path such as `.link` is not taken bare; written inside a select it is handled by
    // compile_multilink_subquery.
    if (const auto* path = value.get_if<parse::Path>(); path && !path->partial && !path->steps.empty()) {
        return compile_multilink_path(in_values, *path);
    }
    fail_catch_all();
}

// The base is compiled first, since the assignments may need the alias of a junction that exists
// only once that is done. The properties are then attached to the compiled value, one by one and
// in the order written.
ir::IrMultiLinkValues Compiler::compile_multilink_shape(const ShapeScope& shape_scope, const parse::ShapeExpr& shape,
                                                        const schema::TypeDescriptor& owner,
                                                        std::string_view owner_alias,
                                                        const schema::TypeDescriptor* through) {
    if (!shape.expr) fail(type_err("multilink value shape must have a base expression"));
    ir::IrMultiLinkValues out = compile_multilink_values_inner(shape_scope, *shape.expr, owner, owner_alias, through);

    // `(select .link) { @p := @p + 1 }` reads the link row each target came by.
    LinkPropScope scope;
    // A scope is set up only if all of this holds: the base selects exactly `.link`, the compiled
    // path ends in a multi-link join, and that link has a through type. In other cases no link row
    // is offered here for `@p` to be read from.
    if (const parse::Stmt* s = sub_stmt(*shape.expr)) {
        const auto* select = s->get_if<parse::SelectStmt>();
        const auto* path = select ? select->result.get_if<parse::Path>() : nullptr;
        const auto* compiled = out.source.get_if<Source::PathSelect>();
        const auto* last = compiled && !compiled->path->joins.empty()
                               ? compiled->path->joins.back().get_if<ir::IrPathJoin::Multi>()
                               : nullptr;
        const auto* name = path && path->partial && path->steps.size() == 1
                               ? std::get_if<parse::PathStep::Name>(&path->steps[0].node)
                               : nullptr;
        const auto* link = name && last ? resolve_multilink(owner, name->name) : nullptr;
        // The pair ties the through type to the alias of the last junction join, which is the row
        // that led to the target. An earlier join's alias would read the properties of another
        // link.
        if (link != nullptr && link->through) scope = std::pair{*link->through, last->junction_alias};
    }

    if (through == nullptr) {
        fail(type_err("link properties (`@prop := value`) are only valid on a multi-link declared with `Through[...]`"));
    }
    const std::string through_name = schema::qualified_name(*through);
    for (const auto& e : shape.elements) {
        if (!is_link_prop_step(e)) fail(type_err("only `@prop := value` link-property assignments are valid here"));
        const std::string& name = std::get<parse::PathStep::LinkProp>(e.path.steps[0].node).name;
        const auto* property = resolve_property(*through, name);
        if (property == nullptr) fail(field_err(name, through_name));
        // This comes after the lookup, so an unknown name is reported as unknown and only a
        // declared one as read-only.
        if (property->is_readonly) {
            fail(type_err(fmt::format("cannot set link property '{}': it is declared as read-only", name)));
        }
        if (!e.compexpr) fail(type_err(fmt::format("link property '{}' must be assigned a value", name)));
        ir::IrExpr v = [&] {
            std::optional<Pushed<LinkPropScope>> in_scope;
            // The scope is pushed for this one expression and popped when the lambda returns, even
            // on failure, so it cannot leak into the compilation of anything else.
            if (scope) in_scope.emplace(link_prop_scopes, scope);
            return compile_expr_ctx(*e.compexpr, ExprContext::bound(owner, owner_alias, shape_scope));
        }();
        // Set over a value that sets it already (`{X { @p := 1 }} { @p := 2 }`): this one.
        std::erase_if(out.link_props, [&](const ir::NamedIrExpr& p) { return p.first == name; });
        // Only a value set on this same node has been replaced. If the node is a union, properties
        // set on its branches stay with the branches.
        out.link_props.emplace_back(name, std::move(v));
    }
    return out;
}

// The cases go from special to general: loops, data-modifying statements, selects that merely wrap
// a set or a statement, the owner's own links, and last an ordinary compiled select. The early
// ones must come first because they are hoisted or split up and not compiled in place.
ir::IrMultiLinkValues Compiler::compile_multilink_subquery(const ShapeScope& shape_scope, const parse::Stmt& stmt,
                                                           const schema::TypeDescriptor& owner,
                                                           std::string_view owner_alias,
                                                           const schema::TypeDescriptor* through) {
    if (const auto* loop = stmt.get_if<parse::ForStmt>()) {
        // The loop's rows are the targets alone, nothing stored beside them: a
        // link property its body sets is refused with the form that takes one.
        if (const auto prop = link_prop_in_loop(*loop)) {
            fail(type_err(fmt::format(
                "link property '@{0}' cannot be set on the targets a `for` loop yields; a link property is set on a "
                "select in the link's value, as `(select {1} filter …) {{ @{0} := … }}`",
                *prop->name, prop->target != nullptr ? *prop->target : "…")));
        }
        // Every loop is hoisted, whether or not it writes, and the link then reads its targets
        // from the resulting CTE by name.
        return values(Source::CteRef{hoist_dml_as_cte(shape_scope, stmt).first});
    }
    if (is_dml(stmt)) return values(Source::CteRef{hoist_nested_dml(shape_scope, stmt)});
    if (const auto* select = stmt.get_if<parse::SelectStmt>()) {
        const parse::Expr& result = select->result;
        // Without modifiers the select adds nothing, so each element can be compiled by its own
        // route and keep its own link properties. A filter or page applies to the set as a whole,
        // and splitting would change what it selects.
        if (!has_modifiers(*select) && (result.is<parse::Expr::Set>() || result.is<parse::Expr::Union>())) {
            return compile_multilink_values_inner(shape_scope, result, owner, owner_alias, through);
        }
        if (const parse::Stmt* dml = dml_result(result)) {
            // Only the inner statement is hoisted below, so a filter here would be dropped and
            // every row written would be linked. It is refused for that reason.
            if (has_modifiers(*select)) {
                fail(type_err("a filter or a page over nested DML is not a multilink value; bind the statement with "
                              "`with` and narrow that instead"));
            }
            return values(Source::CteRef{hoist_nested_dml(shape_scope, *dml)});
        }
        // A path that starts at the owner has no source of its own and needs the owner's alias. If
        // relative_subselect declines, the general route below is tried.
        if (const auto* path = result.get_if<parse::Path>(); path && path->partial) {
            // The owner's own links, read from the owner row.
            if (auto rows = relative_subselect(stmt, ExprContext::bound(owner, owner_alias, shape_scope))) {
                return values(Source::PathSelect{std::move(*rows)});
            }
        }
    }
    ir::IrStmt compiled = compile_stmt(shape_scope, stmt);
    if (auto* select = compiled.get_if<ir::IrSelect>()) {
        // Tested before the row source, so that this more exact message wins over the general one
        // at the end.
        if (select->dml_source) {
            fail(type_err("nested DML cannot be read as a multilink value here; bind the statement with `with` and use "
                          "that name"));
        }
        // A select of several rows, or of free expressions, is not accepted and falls to the error
        // below.
        if (only_bound_row(*select) != nullptr) return values(Source::Select{std::move(*select)});
    }
    if (auto* path = compiled.get_if<ir::IrPathSelect>()) return values(Source::PathSelect{std::move(*path)});
    fail(type_err("multilink value must resolve to a SELECT or path query"));
}

// A single name may be a `with` binding and is then read from its CTE. Any other path is treated
// as if it had been written as a select of itself.
ir::IrMultiLinkValues Compiler::compile_multilink_path(const ShapeScope& shape_scope, const parse::Path& path) {
    if (path.steps.size() == 1) {
        const auto* name = std::get_if<parse::PathStep::Name>(&path.steps[0].node);
        // The CTE the binding compiled into, which a rebinding may have renamed.
        if (name != nullptr && cte_binding_type(name->name)) {
            return values(Source::CteRef{cte_sql_name(name->name)});
        }
    }
    // Wrapping the path in an empty select reuses compile_stmt, so a bare path and `(select path)`
    // resolve alike.
    parse::SelectStmt select;
    select.result = path;
    ir::IrStmt compiled = compile_stmt(shape_scope, parse::Stmt(std::move(select)));
    if (auto* s = compiled.get_if<ir::IrSelect>(); s && only_bound_row(*s) != nullptr) {
        return values(Source::Select{std::move(*s)});
    }
    if (auto* p = compiled.get_if<ir::IrPathSelect>()) return values(Source::PathSelect{std::move(*p)});
    fail(type_err("expected a path expression for multilink value"));
}

// Gives nothing when the value has no special form, which tells the caller to compile it as an
// ordinary expression; a form that is recognised but invalid fails outright. The key of a hoisted
// statement comes back as the `id` column of its CTE, and the conditional and union cases below
// look for exactly that.
std::optional<ir::IrExpr> Compiler::compile_link_key(const ShapeScope& shape_scope, const parse::Expr& value,
                                                     const schema::TypeDescriptor& owner,
                                                     std::string_view owner_alias) {
    NestingGuard level(nesting_depth);
    const parse::Expr* v = &value;
    if (const auto* set = v->get_if<parse::Expr::Set>()) {
        // Only a set of one is unwrapped, and only one level deep: `{x}` is treated as `x`, while
        // `{}` and `{x, y}` are left to the caller.
        if (set->elements.size() != 1) return std::nullopt;
        v = &set->elements.front();
    }
    if (const auto* call = v->get_if<parse::FunctionCall>()) {
        static const std::string kId[] = {"id"};
        // Only the `id` of the returned object is asked for, since that is what the owner's column
        // stores.
        return try_compile_fn_scalar_subquery(*call, kId, nullptr, ExprContext::bound(owner, owner_alias, shape_scope));
    }
    if (const auto* ie = v->get_if<parse::Box<parse::IfElse>>()) {
        // A statement cannot be run conditionally from inside an expression, as it has to be
        // hoisted. One such branch is enough to turn the whole conditional into a union whose
        // branches carry the condition themselves.
        if (is_dml_value((*ie)->if_expr) || is_dml_value((*ie)->else_expr)) {
            auto united = object_if_else_as_union(*v);
            if (!united) return std::nullopt;
            auto key = compile_link_key(shape_scope, *united, owner, owner_alias);
            // A guarded statement may write no row: its key is then no object,
            // not a reason to drop the row this value belongs to.
            const auto* col = key ? key->get_if<ir::IrExpr::ColumnRef>() : nullptr;
            // This applies when the union came down to a lone statement. With two branches the key
            // is already a coalesce call, which is no column reference and is returned unchanged.
            if (col != nullptr && col->column == "id") return ir::build::cte_ref(col->alias);
            return key;
        }
        // If neither branch is a function call, ordinary expressions cover the conditional. This
        // is decided before the condition is compiled, so no work is done here that the caller
        // would repeat.
        if (!(*ie)->if_expr.is<parse::FunctionCall>() && !(*ie)->else_expr.is<parse::FunctionCall>()) {
            return std::nullopt;
        }
        ir::IrExpr condition = compile_expr_ctx((*ie)->condition, ExprContext::bound(owner, owner_alias, shape_scope));
        ir::IrExpr if_ = compile_link_branch(shape_scope, (*ie)->if_expr, owner, owner_alias);
        ir::IrExpr else_ = compile_link_branch(shape_scope, (*ie)->else_expr, owner, owner_alias);
        return ir::build::if_else(std::move(condition), std::move(if_), std::move(else_));
    }
    if (const parse::Stmt* s = sub_stmt(*v)) {
        const auto* select = s->get_if<parse::SelectStmt>();
        // A select of a set literal yields values and not rows of one type, so it cannot take the
        // type-reading route of compile_link_subquery.
        if (select != nullptr && select->result.is<parse::Expr::Set>()) {
            ir::IrStmt compiled = compile_stmt(shape_scope, *s);
            auto* rows = compiled.get_if<ir::IrSelect>();
            if (rows == nullptr || rows->rows.empty()) return std::nullopt;
            for (const auto& row : rows->rows) {
                // One row that is not a scalar free expression is enough to decline, because a
                // scalar subquery needs the same single column from each row.
                const auto* free = row.get_if<ir::IrFreeExpr>();
                if (free == nullptr || !free->is<ir::IrFreeExpr::Scalar>()) return std::nullopt;
            }
            return ir::build::scalar_subquery(std::move(*rows));
        }
        return compile_link_subquery(shape_scope, *s);
    }
    if (const auto* u = v->get_if<parse::Expr::Union>()) {
        // Both sides must have a key of their own; if either is an ordinary expression, the whole
        // union is left to the caller.
        auto left = compile_link_key(shape_scope, *u->left, owner, owner_alias);
        auto right = compile_link_key(shape_scope, *u->right, owner, owner_alias);
        if (!left || !right) return std::nullopt;
        // A hoisted statement's key stands for the whole CTE: the first of its rows.
        auto as_cte = [](ir::IrExpr key) {
            const auto* col = key.get_if<ir::IrExpr::ColumnRef>();
            if (col == nullptr || col->column != "id") return key;
            return ir::build::cte_ref(col->alias);
        };
        // SQL's coalesce returns its first non-null argument, so the left side wins and the right
        // is used only when the left finds no object. Unions nest: `a union b union c`, grouped
        // from the left, gives coalesce(coalesce(a, b), c).
        return ir::build::call("coalesce", {as_cte(std::move(*left)), as_cte(std::move(*right))});
    }
    return std::nullopt;
}

// Yields the key in one of two forms: the `id` column of a CTE for a data-modifying statement, or
// a subquery over the table of the selected type. No link properties are involved, as a single
// link is just a column of the owner.
ir::IrExpr Compiler::compile_link_subquery(const ShapeScope& shape_scope, const parse::Stmt& stmt) {
    // The CTE's name serves as the column's alias. compile_link_key relies on this to make a CTE
    // reference of it, and cte_rows_type to find the type of its rows.
    auto key_of = [](std::string cte) { return ir::build::col(std::move(cte), "id", "uuid"); };
    if (is_dml(stmt)) return key_of(hoist_nested_dml(shape_scope, stmt));
    const auto* select = stmt.get_if<parse::SelectStmt>();
    if (select == nullptr) {
        fail(type_err("only SELECT is valid as a link assignment value; use SELECT (INSERT …) { id } to assign from a "
                      "DML result"));
    }
    if (const parse::Stmt* dml = dml_result(select->result)) {
        // As with multi-links, hoisting the statement alone would lose the filter, and the link
        // could be given an object the filter excludes.
        if (has_modifiers(*select)) {
            fail(type_err("a filter or a page over nested DML is not a link value; bind the statement with `with` and "
                          "narrow that instead"));
        }
        return key_of(hoist_nested_dml(shape_scope, *dml));
    }
    const schema::TypeDescriptor& type = resolve_type(expr_as_type_name(select->result));
    const std::string type_name = schema::qualified_name(type);
    // A union is read here as one common type, which is right only if that type's rows are the
    // union's. The check has to come before the source is built from that type.
    if (select->result.is<parse::Expr::Union>()) refuse_union_read_as(select->result, type_name);
    // The alias is made here because the filter and order compiled next refer to the row by it.
    // They must be compiled before the source is moved into the select, while `source.alias` can
    // still be read.
    ir::IrSource source{.row_kind = ir::RowKind::objects_of(type_name), .from = table_of(type), .alias = fresh_alias(),
                        .poly = poly_fanout_for(type_name)};
    PathModifiers clauses = compile_path_modifiers(shape_scope, *select, type, source.alias);
    // Only the primary key is returned, whatever shape the select was written with, since the
    // subquery stands for a stored key.
    ir::IrSelect key = ir::IrSelect::schema_bound(std::move(source), pk_returning(type.properties),
                                                  std::move(clauses.filter));
    // Order and page are carried over together: with a limit, the order decides which object's key
    // is stored.
    key.order_by = std::move(clauses.order_by);
    key.offset = std::move(clauses.offset);
    key.limit = std::move(clauses.limit);
    return ir::build::subquery(std::move(key));
}

// Compiles one side of a conditional. Unlike compile_link_key it always gives an expression or
// fails, because if_else needs both sides.
ir::IrExpr Compiler::compile_link_branch(const ShapeScope& shape_scope, const parse::Expr& branch,
                                         const schema::TypeDescriptor& owner,
                                         std::string_view owner_alias) {
    // An empty set means no object, so this branch stores null in the link. It must be caught
    // first, as compile_link_key gives nothing for an empty set and it would go on as an ordinary
    // expression.
    if (const auto* set = branch.get_if<parse::Expr::Set>(); set && set->elements.empty()) return ir::build::null();
    if (auto key = compile_link_key(shape_scope, branch, owner, owner_alias)) return std::move(*key);
    // What has no special key form is compiled like any other value, with the owner's row in
    // scope.
    return compile_expr_ctx(branch, ExprContext::bound(owner, owner_alias, shape_scope));
}

}  // namespace zorva::compiler
