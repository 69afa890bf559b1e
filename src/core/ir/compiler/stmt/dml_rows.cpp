// The rows an update or a delete writes: the target table under a fresh alias,
// and one filter made of the written condition, the membership in an object
// binding's rows, the loop's object for a loop variable, the guard of an
// enclosing conditional and, for a path subject, the rows the path reaches.
// Also the search-index jobs the written rows need.
#include <utility>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/stmt/search_enqueue.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

DmlRows Compiler::compile_dml_rows(const ShapeScope& shape_scope, const parse::Expr& subject,
                                   const std::optional<parse::Expr>& filter,
                                   std::optional<parse::Expr> guard) {
    const std::string name = expr_as_type_name(subject);
    const bool binding = cte_object_type(name).has_value();
    const bool loop_variable = loop_object_type(name) != nullptr;
    const schema::TypeDescriptor& type = resolve_path_root(name);
    if (type.junction) refuse_junction_rows(type);
    const std::string qualified = schema::qualified_name(type);
    DmlRows out{.type = &type, .target = ir::build::source(qualified, type.table, fresh_alias()), .filter = {}};
    const ExprContext ctx = ExprContext::bound(type, out.target.alias, shape_scope);

    std::vector<ir::IrExpr> conditions;
    if (filter) conditions.push_back(compile_filter(*filter, ctx));
    if (binding) {
        ir::IrSelect rows = ir::IrSelect::schema_bound(
            ir::build::source(ir::RowKind::objects_of(qualified), cte_rows(cte_sql_name(name)), fresh_alias()), {},
            std::nullopt);
        conditions.push_back(ir::build::bin(ir::build::col(out.target.alias, "id", "uuid"), ir::BinOpKind::In,
                                            ir::build::array_from(ir::IrArraySource::Select{std::move(rows)})));
    }
    // A loop variable writes the loop's one object, not every row of its type.
    if (loop_variable) {
        conditions.push_back(ir::build::eq(ir::build::col(out.target.alias, "id", "uuid"), for_var_ref(name)));
    }
    if (guard) conditions.push_back(compile_filter(*guard, ctx));
    // A path names the type it reaches: only the rows it reaches are written,
    // not every row of that type.
    const parse::Expr* written = &subject;
    if (const auto* d = written->get_if<parse::Expr::Detached>()) written = d->expr.get();
    if (const auto* path = written->get_if<parse::Path>(); path != nullptr && path->steps.size() >= 2) {
        conditions.push_back(compile_subject_path_rows(shape_scope, path->steps, out.target.alias));
    }
    out.filter = and_conditions(std::move(conditions));
    return out;
}

std::vector<ir::SearchEnqueueInfo> Compiler::dml_search_jobs(const schema::TypeDescriptor& type,
                                                             const std::vector<ir::IrPolyImplementor>& implementors,
                                                             std::string_view operation) {
    if (!implementors.empty()) return collect_poly_search_enqueue(implementors, schema, operation);
    return collect_search_enqueue(type, schema::qualified_name(type), operation);
}

}  // namespace zorva::compiler
