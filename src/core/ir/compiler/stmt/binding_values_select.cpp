// An expression over a with-binding of values, with a filter or an ordering:
// the statement ranges over the binding's rows, and the result and the clauses
// read each row's own value (`with v := {3, 1, 2} select v + 1 order by v` is
// ordered by v), as a select of the binding alone reads them.
#include "common/left_spine.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/set_values.hpp"

namespace zorva::compiler {

const std::string* Compiler::binding_read_per_value(const parse::Expr& expr) const {
    // An element of a binding of tuples (`v.0`, `v.name`): that of each row.
    const auto tuples = [&](const parse::Expr& e) -> const std::string* {
        const auto* path = e.get_if<parse::Path>();
        const auto* first = path != nullptr && !path->partial && !path->steps.empty()
                                ? std::get_if<parse::PathStep::Name>(&path->steps.front().node)
                                : nullptr;
        const auto* values = first != nullptr ? scopes.find_as<Binding::CteValues>(first->name) : nullptr;
        return values != nullptr && !values->tuple_elements.empty() ? &first->name : nullptr;
    };
    if (const auto* path = expr.get_if<parse::Path>(); path != nullptr && path->steps.size() >= 2) return tuples(expr);
    // Through tuples nested in the binding's (`(v.1).0`, `(v.b).c`) too.
    if (expr.is<parse::Expr::TupleIndex>() || expr.is<parse::Expr::FieldAccess>()) {
        const parse::Expr* at = &expr;
        while (true) {
            if (const auto* index = at->get_if<parse::Expr::TupleIndex>()) {
                at = index->expr.get();
            } else if (const auto* field = at->get_if<parse::Expr::FieldAccess>()) {
                at = field->expr.get();
            } else {
                break;
            }
        }
        return tuples(*at);
    }
    if (expr.is<parse::Path>()) {
        const std::string* name = value_binding_name(expr);
        // A binding of other values with no one type has no one value column to range over.
        return name != nullptr && (!cte_binding_type(*name)->is_none() || tuples(expr) != nullptr) ? name : nullptr;
    }
    if (const auto* b = expr.get_if<parse::Box<parse::BinOp>>()) {
        for (const parse::Expr* operand : chain_operands(**b)) {
            if (const std::string* name = binding_read_per_value(*operand)) return name;
        }
        return nullptr;
    }
    if (const auto* u = expr.get_if<parse::Box<parse::UnaryOp>>()) {
        // `exists v` and `distinct v` read the binding's whole set.
        const bool whole = (*u)->op == parse::UnaryOpKind::Exists || (*u)->op == parse::UnaryOpKind::Distinct;
        return whole ? nullptr : binding_read_per_value((*u)->operand);
    }
    if (const auto* cast = expr.get_if<parse::Box<parse::TypeCast>>()) return binding_read_per_value((*cast)->expr);
    if (const auto* ie = expr.get_if<parse::Box<parse::IfElse>>()) {
        for (const parse::Expr* part : {&(*ie)->if_expr, &(*ie)->condition, &(*ie)->else_expr}) {
            if (const std::string* name = binding_read_per_value(*part)) return name;
        }
        return nullptr;
    }
    if (const auto* tuple = expr.get_if<parse::Expr::Tuple>()) {
        for (const auto& element : tuple->elements) {
            if (const std::string* name = binding_read_per_value(element)) return name;
        }
        return nullptr;
    }
    if (const auto* named = expr.get_if<parse::Expr::NamedTuple>()) {
        for (const auto& element : named->elements) {
            if (const std::string* name = binding_read_per_value(element.second)) return name;
        }
        return nullptr;
    }
    if (const auto* call = expr.get_if<parse::FunctionCall>()) {
        // An aggregate reads the whole set, one value for every row.
        if (aggregate_sql_name(effective_namespace(call->module), call->name)) return nullptr;
        for (const auto& arg : call->args) {
            if (const std::string* name = binding_read_per_value(arg)) return name;
        }
    }
    return nullptr;
}

ir::IrPathSelect Compiler::binding_values_path(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                               const parse::Expr& result, const std::string& name) {
    const ir::RowKind& rows = *cte_binding_type(name);
    const std::string type(literal_sentinel_to_pg(rows.pg_type()));
    ir::IrPathSelect out;
    out.root = ir::build::source(rows, cte_rows(cte_sql_name(name)), fresh_alias());
    auto scope = open_scope();
    // A binding of tuples reads its elements off the row; any other binding is the row's value.
    if (const auto* values = scopes.find_as<Binding::CteValues>(name);
        values != nullptr && !values->tuple_elements.empty()) {
        Binding::CteValues row = *values;
        row.row = out.root.alias;
        scopes.bind(name, std::move(row));
    } else {
        scopes.bind(name, Binding::Value{ir::build::col(out.root.alias, "v", type)});
    }
    const ExprContext free = ExprContext::free(shape_scope);
    ir::IrExpr value = compile_expr_ctx(result, free);
    if (yields_array(value)) {
        fail(type_err("a set of values for each value of a with-binding, filtered or ordered, is not supported; "
                      "make the values in a `for` loop over the binding"));
    }
    out.result = ir::build::scalar_result(std::move(value));
    if (select.filter) out.filter = compile_expr_ctx(*select.filter, free);
    out.order_by = compile_order_by(select.order_by, free);
    if (select.offset) out.offset = compile_expr_ctx(*select.offset, free);
    if (select.limit) out.limit = compile_expr_ctx(*select.limit, free);
    keep_rows_of_built_tuple(out);
    return out;
}

ir::IrStmt Compiler::compile_binding_values_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                   const parse::Expr& result, bool distinct) {
    ir::IrPathSelect out = binding_values_path(shape_scope, select, result, *binding_read_per_value(result));
    out.distinct = distinct;
    return out;
}

}  // namespace zorva::compiler
