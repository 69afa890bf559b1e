// A statement whose result is `A ?? B` or `A if C else B` over sets of values
// (set literals, unions, sub-selects, paths of a type's rows and, beside `??`,
// expressions over them, unpacked arrays):
// the values of the chosen set, one per row. Each set is an array while the
// choice is made, and the chosen array is unnested into the statement's rows.
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/row_calls.hpp"

namespace zorva::compiler {
namespace {

constexpr std::uint32_t kTypeWalkDepth = 32;

const parse::BinOp* coalesce_of(const parse::Expr& e) {
    const auto* b = e.get_if<parse::Box<parse::BinOp>>();
    return b != nullptr && (*b)->op == parse::BinOpKind::Coalesce ? &**b : nullptr;
}

const parse::Path* absolute_walk(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    return path != nullptr && !path->partial && path->steps.size() >= 2 ? path : nullptr;
}

const parse::Expr* array_unpacked(const parse::Expr& e) {
    const auto* call = e.get_if<parse::FunctionCall>();
    if (call == nullptr || !is_std_call(*call) || call->name != "array_unpack" || call->args.size() != 1 ||
        !call->kwargs.empty()) {
        return nullptr;
    }
    return &call->args.front();
}

// An expression that reads a type's rows whole rather than row by row: a test
// of existence or of membership, an aggregate.
bool read_whole(const parse::Expr& e) {
    if (const auto* u = e.get_if<parse::Box<parse::UnaryOp>>()) return (*u)->op == parse::UnaryOpKind::Exists;
    if (const auto* b = e.get_if<parse::Box<parse::BinOp>>()) {
        return (*b)->op == parse::BinOpKind::In || (*b)->op == parse::BinOpKind::NotIn;
    }
    const auto* call = e.get_if<parse::FunctionCall>();
    return call != nullptr && takes_set_first(*call);
}

// The type of the values an array holds, when it can be told.
std::optional<std::string> element_type(const ir::IrExpr& array) {
    auto type = ir_value_type(array);
    if (!type || !type->ends_with("[]")) return std::nullopt;
    type->resize(type->size() - 2);
    return type;
}

void check_same_values(std::string_view op, const ir::IrExpr& a, const ir::IrExpr& b) {
    const auto left = element_type(a);
    const auto right = element_type(b);
    if (left && right && !types_compatible(*left, *right)) {
        fail(Compiler::type_err(fmt::format("operator '{}' cannot be applied to operands of type '{}' and '{}'", op,
                                            pg_type_to_vexl(*left), pg_type_to_vexl(*right))));
    }
}

// One value as a set: without it when it is empty.
ir::IrExpr values_array(std::vector<ir::IrExpr> values) {
    std::string slots;
    for (std::size_t i = 0; i < values.size(); ++i) slots += fmt::format("{}${}", i ? ", " : "", i + 1);
    std::optional<std::string> type;
    for (const auto& v : values) {
        if (const auto t = infer_ir_type(v)) {
            type = std::string(literal_sentinel_to_pg(*t)) + "[]";
            break;
        }
    }
    ir::IrFunctionCall call;
    call.name = "array_remove";
    call.args = std::move(values);
    call.sql_template = fmt::format("array_remove(ARRAY[{}], NULL)", slots);
    call.return_pg_type = std::move(type);
    return ir::IrExpr(std::move(call));
}

ir::IrExpr concatenated(ir::IrExpr a, ir::IrExpr b) {
    if (is_no_value(a)) return b;
    if (is_no_value(b)) return a;
    return ir::build::bin(std::move(a), parse::BinOpKind::Concat, std::move(b));
}

}  // namespace

// What a leaf of the conditional is: a set of several values, a set of
// objects (which the object conditionals compile), or anything else.
ValueSetLeaf Compiler::value_set_leaf(const parse::Expr& e) {
    if (const auto* set = e.get_if<parse::Expr::Set>()) {
        ValueSetLeaf out = set->elements.size() >= 2 ? ValueSetLeaf::Values : ValueSetLeaf::One;
        for (const auto& element : set->elements) {
            const ValueSetLeaf inner = value_set_leaf(element);
            if (inner == ValueSetLeaf::Objects) return inner;
            if (inner == ValueSetLeaf::Values) out = inner;
        }
        return out;
    }
    if (const auto* u = e.get_if<parse::Expr::Union>()) {
        const ValueSetLeaf left = value_set_leaf(*u->left);
        const ValueSetLeaf right = value_set_leaf(*u->right);
        return left == ValueSetLeaf::Objects || right == ValueSetLeaf::Objects ? ValueSetLeaf::Objects
                                                                               : ValueSetLeaf::Values;
    }
    if (array_unpacked(e) != nullptr) return ValueSetLeaf::Values;
    if (const parse::Path* path = absolute_walk(e)) {
        const auto* root = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
        const schema::TypeDescriptor* type =
            root ? unless_failed([&] { return &resolve_path_root(root->name); }).value_or(nullptr) : nullptr;
        if (type == nullptr) return ValueSetLeaf::One;
        return walk_path_types(*type, std::span(path->steps).subspan(1), kTypeWalkDepth).reached != nullptr
                   ? ValueSetLeaf::Objects
                   : ValueSetLeaf::Values;
    }
    if (is_object_branch(e)) return ValueSetLeaf::Objects;
    if (e.is<parse::Expr::SubQuery>()) return ValueSetLeaf::Values;
    return ValueSetLeaf::One;
}

bool Compiler::is_value_set_conditional(const parse::Expr& result) {
    bool values = false;
    bool objects = false;
    bool per_object = false;
    auto visit = [&](auto& self, const parse::Expr& e, bool coalesced) -> void {
        if (const auto* ie = e.get_if<parse::Box<parse::IfElse>>()) {
            // A condition over a type's paths chooses for each object, not
            // between two sets.
            per_object = per_object || !root_reads((*ie)->condition).each.empty();
            self(self, (*ie)->if_expr, coalesced);
            self(self, (*ie)->else_expr, coalesced);
        } else if (const parse::BinOp* c = coalesce_of(e)) {
            self(self, c->left, true);
            self(self, c->right, true);
        } else {
            ValueSetLeaf leaf = value_set_leaf(e);
            // A side of `??` over a path of a type's rows (`str_upper(Comment.parent.title)`)
            // is the set of the values it takes over every row.
            if (leaf == ValueSetLeaf::One && coalesced && !read_whole(e) && find_path_root_in_expr(e)) {
                leaf = ValueSetLeaf::Values;
            }
            values = values || leaf == ValueSetLeaf::Values;
            objects = objects || leaf == ValueSetLeaf::Objects;
        }
    };
    if (!result.is<parse::Box<parse::IfElse>>() && coalesce_of(result) == nullptr) return false;
    // `T.x ?? T.y`, both sides over one type's rows, is read for each of its rows, as
    // any operator over them is.
    if (const parse::BinOp* c = coalesce_of(result)) {
        const auto left = find_path_root_in_expr(c->left);
        if (left && left == find_path_root_in_expr(c->right)) return false;
    }
    visit(visit, result, false);
    return values && !objects && !per_object;
}

// The set as an array of its values, without empty ones; null for the empty set.
ir::IrExpr Compiler::compile_value_set(const ShapeScope& shape_scope, const parse::Expr& e) {
    const ExprContext free = ExprContext::free(shape_scope);
    if (const auto* ie = e.get_if<parse::Box<parse::IfElse>>()) {
        ir::IrExpr condition = any_true(compile_expr_ctx(whole_sets_as_subselects((*ie)->condition, {}), free));
        ir::IrExpr a = compile_value_set(shape_scope, (*ie)->if_expr);
        ir::IrExpr b = compile_value_set(shape_scope, (*ie)->else_expr);
        // A condition of several rows chooses for each of them.
        if (ir::runs_row_call(condition)) {
            return chosen_per_condition(rows_as_array(std::move(condition)), std::move(a), std::move(b));
        }
        return ir::build::if_else(std::move(condition), std::move(a), std::move(b));
    }
    if (const parse::BinOp* c = coalesce_of(e)) {
        ir::IrExpr a = compile_value_set(shape_scope, c->left);
        ir::IrExpr b = compile_value_set(shape_scope, c->right);
        check_same_values("??", a, b);
        if (is_no_value(a)) return b;
        if (is_no_value(b)) return a;
        return first_nonempty(std::move(a), std::move(b));
    }
    if (const auto* set = e.get_if<parse::Expr::Set>()) {
        if (set->elements.empty()) return ir::IrExpr(ir::IrExpr::Null{});
        const bool one_each = std::ranges::all_of(
            set->elements, [&](const parse::Expr& element) { return value_set_leaf(element) == ValueSetLeaf::One; });
        if (one_each) {
            std::vector<ir::IrExpr> values = compile_expr_list(set->elements, free);
            std::vector<const ir::IrExpr*> members;
            for (const auto& v : values) members.push_back(&v);
            check_union_value_types(members);
            return values_array(std::move(values));
        }
        ir::IrExpr out(ir::IrExpr::Null{});
        for (const auto& element : set->elements) {
            ir::IrExpr next = compile_value_set(shape_scope, element);
            check_same_values("UNION", out, next);
            out = concatenated(std::move(out), std::move(next));
        }
        return out;
    }
    if (const auto* u = e.get_if<parse::Expr::Union>()) {
        ir::IrExpr a = compile_value_set(shape_scope, *u->left);
        ir::IrExpr b = compile_value_set(shape_scope, *u->right);
        check_same_values("UNION", a, b);
        return concatenated(std::move(a), std::move(b));
    }
    if (const parse::Expr* array = array_unpacked(e)) return compile_expr_ctx(*array, free);
    if (absolute_walk(e) != nullptr || (!read_whole(e) && find_path_root_in_expr(e))) {
        // The values the path, or the expression over it, reaches over all of
        // its root's rows.
        parse::SelectStmt walk;
        walk.result = e;
        return compile_value_set(
            shape_scope, parse::Expr(parse::Expr::SubQuery{parse::Box<parse::Stmt>(parse::Stmt(std::move(walk)))}));
    }
    ir::IrExpr value = compile_expr_ctx(e, free);
    // The empty set of a type (`<str>{}`) is no array of that type, which a
    // branch beside an array of it takes.
    if (const auto* cast = value.get_if<ir::Box<ir::IrTypeCast>>(); cast != nullptr && is_no_value(value)) {
        return ir::build::cast(ir::build::null(), (*cast)->pg_type + "[]");
    }
    if (is_no_value(value) || yields_array(value)) return value;
    std::vector<ir::IrExpr> one;
    one.push_back(std::move(value));
    return values_array(std::move(one));
}

ir::IrExpr Compiler::value_set_rows(const ShapeScope& shape_scope, const parse::Expr& result) {
    ir::IrExpr values = compile_value_set(shape_scope, result);
    std::optional<std::string> type = element_type(values);
    std::vector<ir::IrExpr> args;
    args.push_back(std::move(values));
    return ir::build::call("unnest", std::move(args), std::move(type));
}

}  // namespace zorva::compiler
