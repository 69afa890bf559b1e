// `select assert_exists((select …))` and `assert_distinct`: the rows of the
// sub-select, read through the internal schema's function of the assertion's
// name, which raises the assertion's error when it does not hold.
#include <algorithm>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

ir::IrExpr assertion_over(const parse::FunctionCall& call, ir::IrExpr array, std::optional<ir::IrExpr> message) {
    ir::IrFunctionCall out;
    out.schema = "_zorva";
    out.name = call.name;
    out.args.push_back(std::move(array));
    if (message) out.args.push_back(std::move(*message));
    return ir::IrExpr(std::move(out));
}

}  // namespace

ir::IrStmt Compiler::compile_statement_assertion_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                        const parse::Expr& result,
                                                        bool distinct) {
    const auto* call = result.get_if<parse::FunctionCall>();
    const parse::Stmt& statement = *call->args.front().get_if<parse::Expr::SubQuery>()->stmt;

    std::optional<ir::IrExpr> offset;
    std::optional<ir::IrExpr> limit;
    if (select.offset) offset = compile_expr_ctx(*select.offset, ExprContext::free(shape_scope));
    if (select.limit) limit = compile_expr_ctx(*select.limit, ExprContext::free(shape_scope));
    std::optional<ir::IrExpr> message = assert_message(*call, ExprContext::free(shape_scope));

    const auto type_name = unless_failed([&] { return dml_subject_type(statement); });
    if (!type_name) {
        // Values: the checked array's elements are the rows.
        ir::IrExpr checked =
            assertion_over(*call, ir::build::array_from(compile_subquery_to_array_source(shape_scope, statement)),
                           std::move(message));
        ir::IrSelect out;
        out.rows.emplace_back(ir::IrFreeExpr(ir::IrFreeExpr::Scalar{ir::build::call("unnest", {std::move(checked)})}));
        out.offset = std::move(offset);
        out.limit = std::move(limit);
        out.distinct = distinct;
        return ir::IrStmt(std::move(out));
    }

    // Objects: those of the type whose key the checked array holds.
    const schema::TypeDescriptor& type = resolve_type(*type_name);
    const auto key = std::ranges::find_if(type.properties, &schema::PropertyDescriptor::is_pk);
    const std::string key_column = key == type.properties.end() ? "id" : key->name;
    const std::string key_type = key == type.properties.end() ? "uuid" : key->pg_type;
    ir::IrStmt rows = compile_stmt(shape_scope, statement);
    const std::string alias = fresh_alias();
    ir::IrExpr checked = assertion_over(
        *call, ir::build::array_from(ir::IrArraySource::StmtColumn{.stmt = std::move(rows), .column = key_column}),
        std::move(message));
    ir::IrExpr filter = ir::build::bin(ir::build::col(alias, key_column, key_type), ir::BinOpKind::In, std::move(checked));

    // The clauses written on the assertion apply to those objects.
    parse::SelectStmt clauses;
    clauses.filter = select.filter;
    clauses.order_by = select.order_by;
    PathModifiers written = compile_path_modifiers(shape_scope, clauses, type, alias);
    if (written.filter) filter = ir::build::and_(std::move(filter), std::move(*written.filter));

    const std::string qualified = schema::qualified_name(type);
    ir::IrSource source = ir::build::source(qualified, type.table, alias);
    source.poly = poly_fanout_for(qualified);
    // Over a type with subtypes, or an abstract one, each row names its own type.
    std::optional<ir::IrPolyFanout> own_types = source.poly;
    ir::IrSelect out = ir::IrSelect::schema_bound(std::move(source), compile_shape(shape_scope, {}, type, alias,
                                                                                   type.module),
                                                  std::move(filter));
    if (own_types) {
        out.polymorphic = true;
        out.poly_implementors = std::move(own_types->implementors);
        out.poly_columns = std::move(own_types->columns);
    }
    out.order_by = std::move(written.order_by);
    out.offset = std::move(offset);
    out.limit = std::move(limit);
    out.distinct = distinct;
    return ir::IrStmt(std::move(out));
}

}  // namespace zorva::compiler
