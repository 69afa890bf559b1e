// `for x in <iterator> union (<body>)`: the body runs once per element of the
// iterator (rows of a select, a list of values, or the rows of a set-returning
// call). The loop's rows are a source of their own (ir/loop_rows.hpp) that the body
// reads its variable from; the body's CTEs are written inside the loop. Bodies
// the SQL writer cannot run once per iteration are refused here.

#include <fmt/format.h>

#include <algorithm>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/empty_set.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/range.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/binding_shape.hpp"
#include "core/ir/per_iteration_insert.hpp"
#include "core/ir/present_collection.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/stdlib/registry.hpp"

namespace zorva::compiler {
namespace {

// The iterator compiled, and what the variable is while the body compiles.
struct LoopRows {
    ir::IrForIterator iterator;
    std::string pg_type;
    std::optional<std::string> object_type;  // an object loop: its "module::Type"
    std::optional<std::string> row_source;   // a loop over a with-binding: its CTE
    std::vector<std::pair<std::string, std::string>> tuple_positions = {};  // a loop over tuple literals
};

// A tuple literal, compiled: a row, or a tuple or named tuple in JSON form.
bool is_tuple_value(const ir::IrExpr& value) {
    const ir::IrExpr& e = ir::as_built(value);
    return e.is<ir::IrExpr::Row>() || e.is<ir::IrExpr::Tuple>() || e.is<ir::IrExpr::NamedTuple>();
}

// The name and type of each position of a tuple literal, "" where none is known.
std::vector<std::pair<std::string, std::string>> tuple_positions(const ir::IrExpr& e) {
    std::vector<std::pair<std::string, std::string>> out;
    auto add = [&](std::string name, const ir::IrExpr& element) {
        const auto t = infer_ir_type(element);
        out.emplace_back(std::move(name), t && !is_tuple_value(element) ? literal_sentinel_to_pg(*t) : std::string_view());
    };
    if (const auto* row = ir::as_built(e).get_if<ir::IrExpr::Row>()) {
        for (std::size_t i = 0; i < row->elements.size(); ++i) {
            add(row->names && i < row->names->size() ? (*row->names)[i] : std::string(), row->elements[i]);
        }
    }
    if (const auto* tuple = e.get_if<ir::IrExpr::Tuple>()) {
        for (const auto& element : tuple->elements) add("", element);
    }
    if (const auto* named = e.get_if<ir::IrExpr::NamedTuple>()) {
        for (const auto& [name, element] : named->fields) add(name, element);
    }
    return out;
}

// The type of a value loop's element: literals as real types, none as text.
std::string value_type(std::optional<std::string_view> type) {
    if (!type || type->empty()) return "text";
    return std::string(literal_sentinel_to_pg(*type));
}

// The type of a value the loop takes as one element: an array is one value,
// of its array type.
std::string whole_value_type(const ir::IrExpr& value) {
    const auto type = ir_value_type(value);
    return value_type(type ? std::optional<std::string_view>(*type) : std::nullopt);
}

// A select's rows as the loop's rows, typed by the kind of the select's rows.
LoopRows query_rows(ir::IrStmt stmt, std::optional<std::string> row_source) {
    const ir::RowKind kind = Compiler::stmt_row_kind(stmt);
    // A search's hits are objects, read by their ids.
    const bool objects = kind.rows_by_id();
    LoopRows out{.iterator = {ir::IrForIterator::Query{std::move(stmt), !objects}},
                 .pg_type = objects ? "uuid" : value_type(kind.pg_type()),
                 .object_type = std::nullopt,
                 .row_source = std::move(row_source)};
    if (objects) out.object_type = std::string(kind.object_type_name());
    return out;
}

// The element type the standard library gives every overload of a set-returning
// call, when they agree on one scalar type.
std::optional<std::string> set_element_type(const parse::FunctionCall& call) {
    const auto overloads = stdlib::lookup(effective_namespace(call.module), call.name);
    std::optional<std::string_view> element;
    for (const stdlib::FnDescriptor* fn : overloads) {
        if (fn->return_type.kind() != stdlib::ZorvaType::Kind::Set) return std::nullopt;
        const auto pg = scalar_kind_pg(fn->return_type.element().kind());
        if (!pg || (element && *element != *pg)) return std::nullopt;
        element = pg;
    }
    return element ? std::optional<std::string>(*element) : std::nullopt;
}

// The name of a one-step path whose step is a plain name; empty otherwise.
std::string_view path_name(const parse::Path& path) {
    const auto* name = path.steps.size() == 1 ? std::get_if<parse::PathStep::Name>(&path.steps[0].node) : nullptr;
    return name != nullptr ? std::string_view(name->name) : std::string_view();
}

// Whether the expression walks from a sub-select's rows (`(select Post filter …).tags`),
// which a select of it reads as a path.
bool walks_from_subquery(const parse::Expr& e) {
    const parse::Expr* at = &e;
    for (;;) {
        if (const auto* field = at->get_if<parse::Expr::FieldAccess>()) {
            at = &*field->expr;
        } else if (const auto* step = at->get_if<parse::Expr::PathStepOn>()) {
            at = &*step->expr;
        } else {
            return at != &e && at->is<parse::Expr::SubQuery>();
        }
    }
}

// An append whose only target is the loop variable's object: the form a
// multi-link value naming an object loop variable compiles to.
bool adds_loop_object(const ir::IrMultiLinkMutation& append, std::string_view loop_source) {
    if (!append.values.link_props.empty()) return false;
    const auto* select = append.values.source.get_if<ir::IrMultiLinkValueSource::Select>();
    if (select == nullptr || !select->select->filter) return false;
    const auto* eq = select->select->filter->get_if<ir::Box<ir::IrBinOp>>();
    if (eq == nullptr || (*eq)->op != ir::BinOpKind::Eq) return false;
    const auto* col = (*eq)->left.get_if<ir::IrExpr::ColumnRef>();
    const auto* var = (*eq)->right.get_if<ir::IrExpr::ForVar>();
    return col != nullptr && col->column == "id" && var != nullptr && var->name == loop_source;
}

// Whether the writer can run the update once per iteration: one that writes no
// junction rows, or one that only links, to the loop's object or to objects an
// insert per iteration makes.
bool update_runs_per_iteration(const ir::IrUpdate& update, std::string_view loop_source) {
    const bool links = !update.multi_link_appends.empty() || !update.multi_link_clears.empty() ||
                       !update.multi_link_replaces.empty() || !update.multi_link_removals.empty();
    if (!links) return true;
    if (!update.assignments.empty() || !update.rewrites.empty() || !update.poly_implementors.empty() ||
        !update.multi_link_clears.empty() || !update.multi_link_replaces.empty() ||
        !update.multi_link_removals.empty()) {
        return false;
    }
    const auto& appends = update.multi_link_appends;
    return std::ranges::all_of(appends, [&](const auto& a) { return adds_loop_object(a, loop_source); }) ||
           std::ranges::all_of(appends, [&](const auto& a) {
               return ir::per_iteration_insert(a, update.nested_ctes) != nullptr;
           });
}

// The word a refused body is named by; none for a body the loop can run.
// `every_update_accepted` lets every update through (DebugSwitches).
std::optional<std::string_view> refused_body(const ir::IrStmt& body, std::string_view loop_source,
                                             bool every_update_accepted) {
    using S = ir::IrStmt;
    switch (body.kind()) {
        case S::kind_of<ir::IrSelect>:
        case S::kind_of<ir::IrPathSelect>:
        case S::kind_of<ir::IrInsert>: return std::nullopt;
        case S::kind_of<ir::IrUpdate>:
            if (every_update_accepted || update_runs_per_iteration(*body.get_if<ir::IrUpdate>(), loop_source)) {
                return std::nullopt;
            }
            return "update";
        case S::kind_of<ir::IrDelete>: return "delete";
        case S::kind_of<ir::IrFor>:
            if (body.get_if<ir::IrFor>()->body->is<ir::IrInsert>()) return std::nullopt;
            return "nested for";
        case S::kind_of<ir::IrGroup>: return "group";
        default: return "this statement";
    }
}

}  // namespace

ir::IrExpr Compiler::for_var_ref(std::string_view name) {
    const auto* var = scopes.find_as<Binding::LoopVar>(name);
    std::string loop = var != nullptr ? var->source : std::string(name);
    std::optional<std::string> pg_type;
    if (var != nullptr) pg_type = var->pg_type;
    scopes.read_loop_variable(loop);
    return ir::IrExpr(ir::IrExpr::ForVar{std::move(loop), std::move(pg_type)});
}

std::optional<ir::IrExpr> Compiler::loop_tuple_member(std::string_view name, std::span<const std::string> fields) {
    const auto* var = scopes.find_as<Binding::LoopVar>(name);
    const auto* tuple = var != nullptr ? named_tuple_of_value(var->pg_type) : nullptr;
    if (tuple == nullptr || fields.size() != 1) return std::nullopt;
    // A member by its name or its place.
    const auto& members = tuple->members;
    std::size_t at = 0;
    while (at < members.size() && members[at].name != fields.front() && std::to_string(at) != fields.front()) ++at;
    if (at == members.size()) {
        fail(type_err(fmt::format("{} is not a member of {}", fields.front(), schema::qualified_name(*tuple))));
    }
    return ir::IrExpr(ir::IrExpr::CompositeField{for_var_ref(name), members[at].name.value_or(fmt::format("f{}", at + 1)),
                                                 tuple_member_pg_type(members[at])});
}

ir::IrFor Compiler::compile_for(const ShapeScope& shape_scope, const parse::ForStmt& stmt) {
    // A bare name that no binding or variable takes: an object type's rows.
    auto names_object_type = [&](const parse::Path& path) {
        const std::string_view name = path_name(path);
        const Binding* bound = scopes.find(name);
        if (name.empty() || (bound != nullptr && (bound->is<Binding::LoopVar>() || bound->is<Binding::Value>() ||
                                                  bound->is<Binding::FnParam>()))) {
            return false;
        }
        return unless_failed([&] { return &resolve_type(name); }).has_value();
    };
    LoopRows rows = [&]() -> LoopRows {
        const parse::Expr& it = stmt.iterator;
        if (const auto* path = it.get_if<parse::Path>(); path != nullptr && !path->partial) {
            // A `with` binding compiled into a CTE: its rows.
            if (const ir::RowKind* type = path->steps.size() == 1 ? cte_binding_type(path_name(*path)) : nullptr) {
                const std::string cte = cte_sql_name(path_name(*path));
                ir::IrSource source{.row_kind = *type, .from = cte_rows(cte), .alias = fresh_alias(),
                                    .poly = std::nullopt};
                return query_rows(ir::IrSelect::schema_bound(std::move(source), {}, std::nullopt), cte);
            }
            if (path->steps.size() == 1 && scopes.find_as<Binding::Group>(path_name(*path))) {
                fail(type_err("for-loop iterator: a `group` binding is iterated only to select its elements, as in "
                              "`for g in G union (select g.elements { … })`"));
            }
            // A path of several steps, or the name of an object type: the rows a
            // select of it reads.
            if (path->steps.size() >= 2 || names_object_type(*path)) {
                parse::SelectStmt select;
                select.result = it;
                return query_rows(compile_stmt(shape_scope, parse::Stmt(std::move(select))), std::nullopt);
            }
        }
        if (walks_from_subquery(it)) {
            parse::SelectStmt select;
            select.result = it;
            return query_rows(compile_stmt(shape_scope, parse::Stmt(std::move(select))), std::nullopt);
        }
        if (const auto* set = it.get_if<parse::Expr::Set>()) {
            std::vector<ir::IrExpr> values = compile_expr_list(set->elements, ExprContext::free(shape_scope));
            // Tuples travel in their JSON form, whose positions the body reads;
            // a row of no declared type could not be read apart.
            if (!values.empty() && std::ranges::all_of(values, is_tuple_value)) {
                auto positions = tuple_positions(values.front());
                for (auto& v : values) v = as_jsonb_tuple(std::move(v));
                return LoopRows{.iterator = {ir::IrForIterator::Values{std::move(values), "jsonb"}},
                                .pg_type = "jsonb", .object_type = std::nullopt, .row_source = std::nullopt,
                                .tuple_positions = std::move(positions)};
            }
            std::string type = values.empty() ? value_type(std::nullopt) : whole_value_type(values.front());
            return LoopRows{.iterator = {ir::IrForIterator::Values{std::move(values), type}},
                            .pg_type = type, .object_type = std::nullopt, .row_source = std::nullopt};
        }
        if (const auto* sub = it.get_if<parse::Expr::SubQuery>()) {
            // A group's loop is the one over its elements (compile_group_elements).
            if (sub->stmt->is<parse::GroupStmt>()) {
                fail(type_err("for-loop iterator: a `group` is iterated only to select its elements, as in "
                              "`for g in (group …) union (select g.elements { … })`"));
            }
            ir::IrStmt compiled = compile_stmt(shape_scope, *sub->stmt);
            if (!compiled.is<ir::IrSelect>() && !compiled.is<ir::IrPathSelect>()) {
                fail(type_err("for-loop iterator: only a select can be iterated over — bind the statement in a "
                              "`with` first"));
            }
            return query_rows(std::move(compiled), std::nullopt);
        }
        // `<T>{}` is a set with no element: the body runs for none, and the
        // variable has the type the cast names.
        if (const auto* cast = it.get_if<parse::Box<parse::TypeCast>>(); cast && is_empty_set((*cast)->expr)) {
            std::string type = resolve_cast_pg_type((*cast)->ty);
            return LoopRows{.iterator = {ir::IrForIterator::Values{{}, type}},
                            .pg_type = type, .object_type = std::nullopt, .row_source = std::nullopt};
        }
        ir::IrExpr value = compile_expr_ctx(it, ExprContext::free(shape_scope));
        if (!expr_returns_set(it)) {
            std::string type = whole_value_type(value);
            std::vector<ir::IrExpr> one;
            one.push_back(std::move(value));
            return LoopRows{.iterator = {ir::IrForIterator::Values{std::move(one), type}},
                            .pg_type = type, .object_type = std::nullopt, .row_source = std::nullopt};
        }
        const auto& call = *it.get_if<parse::FunctionCall>();
        // `enumerate` gives (index, value) records: carried in their JSON form, as
        // tuples are, and read by position as their types.
        if (is_std_call(call) && call.name == "enumerate" && call.args.size() == 1) {
            const auto* helper = value.get_if<ir::IrFunctionCall>();
            auto array = helper != nullptr && !helper->args.empty() ? ir_value_type(helper->args.front()) : std::nullopt;
            std::string element = array && array->ends_with("[]") ? array->substr(0, array->size() - 2) : std::string();
            std::vector<ir::IrExpr> args;
            args.push_back(std::move(value));
            return LoopRows{
                .iterator = {ir::IrForIterator::SetReturning{ir::build::template_call("to_jsonb($1)", std::move(args)),
                                                             "jsonb"}},
                .pg_type = "jsonb", .object_type = std::nullopt, .row_source = std::nullopt,
                .tuple_positions = {{"index", "int8"}, {"value", std::string(literal_sentinel_to_pg(element))}}};
        }
        std::optional<std::string> type = set_element_type(call);
        if (!type && !call.args.empty()) {
            // The argument's own type: an array of integer literals is typed by
            // its first element, where the general inference tells nothing; a
            // range (unpacked with or without a step) by its element type.
            const auto first = ir_value_type(compile_expr_ctx(call.args.front(), ExprContext::free(shape_scope)));
            if (first && first->ends_with("[]") && call.args.size() == 1) {
                type = std::string(literal_sentinel_to_pg(std::string_view(*first).substr(0, first->size() - 2)));
            } else if (const auto element = first ? range_element_type(*first) : std::nullopt) {
                type = std::string(*element);
            }
        }
        if (!type) type = value_type(infer_ir_type(value));
        std::string pg_type = *type;
        return LoopRows{.iterator = {ir::IrForIterator::SetReturning{std::move(value), std::move(*type)}},
                        .pg_type = std::move(pg_type), .object_type = std::nullopt, .row_source = std::nullopt};
    }();

    const std::string loop = claim_loop_name(stmt.var);
    const std::size_t outer_ctes = output.cte_defs.size();
    // The variable is in scope for the body only.
    ir::IrStmt body = [&] {
        auto scope = open_scope();
        scopes.bind(stmt.var, Binding::LoopVar{.source = loop, .pg_type = std::move(rows.pg_type),
                                               .object_type = std::move(rows.object_type),
                                               .row_source = std::move(rows.row_source),
                                               .tuple_positions = std::move(rows.tuple_positions)});
        Pushed in_loop(loop_ctes, loop);
        return compile_stmt(shape_scope, *stmt.body);
    }();
    std::vector<ir::IrCteDef> body_ctes(std::make_move_iterator(output.cte_defs.begin() + static_cast<long>(outer_ctes)),
                                        std::make_move_iterator(output.cte_defs.end()));
    output.cte_defs.erase(output.cte_defs.begin() + static_cast<long>(outer_ctes), output.cte_defs.end());

    if (auto word = refused_body(body, loop, debug.every_update_accepted)) {
        fail(type_err(fmt::format("for-loop body: {} is not supported as a `for` body — use insert or select", *word)));
    }
    return ir::IrFor{.var_name = loop, .iterator = std::move(rows.iterator), .body = std::move(body),
                     .body_ctes = std::move(body_ctes)};
}

}  // namespace zorva::compiler
