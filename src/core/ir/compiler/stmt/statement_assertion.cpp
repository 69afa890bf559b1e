// `select assert_exists((select …))` and `assert_distinct`: the rows of the
// sub-select, read through the internal schema's function of the assertion's
// name, which raises the assertion's error when it does not hold.
#include <algorithm>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/stmt/dml_stmt.hpp"
#include "core/ir/compiler/stmt/written_reads.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

// Builds `_zorva.<name>(array)` or `_zorva.<name>(array, message)`. A missing message is left out
// of the arguments, not passed as null.
ir::IrExpr assertion_over(const parse::FunctionCall& call, ir::IrExpr array, std::optional<ir::IrExpr> message) {
    ir::IrFunctionCall out;
    out.schema = "_zorva";
    out.name = call.name;
    out.args.push_back(std::move(array));
    if (message) out.args.push_back(std::move(*message));
    return ir::IrExpr(std::move(out));
}

}  // namespace

// Takes one of three ways: a write goes to compile_assertion_over_write, a statement of no
// nameable type yields values, and otherwise the objects are read again by key. The caller must
// already know that result is a call whose first argument is a parenthesised statement, since
// neither pointer is tested here.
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

    // Must come before the type is asked for: dml_subject_type names a type for an insert, update
    // or delete too, and the write would then take the object branch below.
    if (is_dml(statement) || is_writing_loop(statement)) return compile_assertion_over_write(shape_scope, select, *call, statement, distinct);
    // A failure to tell the type is not reported; it only chooses the branch for values.
    const auto type_name = unless_failed([&] { return dml_subject_type(statement); });
    if (!type_name) {
        // Values: the checked array's elements are the rows.
        ir::IrExpr checked =
            assertion_over(*call, ir::build::array_from(compile_subquery_to_array_source(shape_scope, statement)),
                           std::move(message));
        ir::IrSelect out;
        // unnest turns the array the function returns back into rows, one for each element, so
        // three values give three rows. Offset, limit and distinct then apply to those rows, after
        // the check.
        out.rows.emplace_back(ir::IrFreeExpr(ir::IrFreeExpr::Scalar{ir::build::call("unnest", {std::move(checked)})}));
        out.offset = std::move(offset);
        out.limit = std::move(limit);
        out.distinct = distinct;
        return ir::IrStmt(std::move(out));
    }

    // Objects: those of the type whose key the checked array holds.
    const schema::TypeDescriptor& type = resolve_type(*type_name);
    const auto key = std::ranges::find_if(type.properties, &schema::PropertyDescriptor::is_pk);
    // A type with no property marked as its key is taken to be keyed by `id` of type uuid. The
    // same column is read from the sub-select and compared on the outer row, so both sides must
    // use this name.
    const std::string key_column = key == type.properties.end() ? "id" : key->name;
    const std::string key_type = key == type.properties.end() ? "uuid" : key->pg_type;
    ir::IrStmt rows = compile_stmt(shape_scope, statement);
    const std::string alias = fresh_alias();
    ir::IrExpr checked = assertion_over(
        *call, ir::build::array_from(ir::IrArraySource::StmtColumn{.stmt = std::move(rows), .column = key_column}),
        std::move(message));
    // The outer select reads the type's rows anew and keeps those whose key is in the checked
    // array. Being a membership test, it returns an object once however often its key occurs, and
    // an ordering inside the sub-select does not order the outer rows.
    ir::IrExpr filter = ir::build::bin(ir::build::col(alias, key_column, key_type), ir::BinOpKind::In, std::move(checked));

    // The clauses written on the assertion apply to those objects.
    parse::SelectStmt clauses;
    // Only the filter and the ordering are handed on, since the offset and limit were compiled
    // above for both branches. The filter is joined to the key test outside the array, so it
    // narrows the rows returned and not the rows the assertion checks.
    clauses.filter = select.filter;
    clauses.order_by = select.order_by;
    PathModifiers written = compile_path_modifiers(shape_scope, clauses, type, alias);
    if (written.filter) filter = ir::build::and_(std::move(filter), std::move(*written.filter));

    const std::string qualified = schema::qualified_name(type);
    ir::IrSource source = ir::build::source(qualified, type.table, alias);
    source.poly = poly_fanout_for(qualified);
    // Over a type with subtypes, or an abstract one, each row names its own type.
    std::optional<ir::IrPolyFanout> own_types = source.poly;
    // The source is moved away here, which is why its fanout was copied into own_types beforehand;
    // the polymorphic fields below are filled from that copy.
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

// Over an insert, update or delete, or a loop of them: the write is a step of the statement, and
// its rows are those it gives back (as `select (update …)` reads them), each
// naming its own type. The assertion is a condition of no row of them, checked
// once whether the write gave any or none.
ir::IrStmt Compiler::compile_assertion_over_write(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                  const parse::FunctionCall& call, const parse::Stmt& statement,
                                                  bool distinct) {
    std::optional<ir::IrExpr> message = assert_message(call, ExprContext::free(shape_scope));
    const std::string cte = hoist_selected_dml(shape_scope, statement);
    // The definition is looked up by the name the hoist returned, not assumed to be the last one.
    // It is a reference into output.cte_defs, so its row kind and statement are read before the
    // shape and clauses compile, as a definition added there could invalidate it.
    const ir::IrCteDef& def = *std::ranges::find_if(output.cte_defs, [&](const ir::IrCteDef& d) { return d.name == cte; });
    const std::string qualified(def.row_kind.object_type_name());
    const bool typed_rows = rows_carry_type(def.stmt);
    const schema::TypeDescriptor& type = resolve_type(qualified);
    const auto key = std::ranges::find_if(type.properties, &schema::PropertyDescriptor::is_pk);
    const std::string key_column = key == type.properties.end() ? "id" : key->name;
    const std::string key_type = key == type.properties.end() ? "uuid" : key->pg_type;

    // The write's CTE is read twice under separate aliases: here for the keys to check, and below
    // as the source of the rows returned. The write itself stays a single step.
    ir::IrSource keys{.row_kind = def.row_kind, .from = cte_rows(cte), .alias = fresh_alias(), .poly = std::nullopt};
    std::vector<ir::IrShapePointer> key_only;
    key_only.emplace_back(ir::IrScalarPointer{.alias = key_column, .column = key_column, .pg_type = key_type,
                                              .tuple_shape = std::nullopt, .marker_offset = std::nullopt,
                                              .implicit_id = false});
    // The array holds the keys of all the rows the CTE gives back. The clauses on the outer select
    // are not part of it, so `filter`, `offset` and `limit` cannot make the assertion fail or
    // hold.
    ir::IrExpr checked = assertion_over(
        call, ir::build::array_from(ir::IrArraySource::Select{
                  ir::IrSelect::schema_bound(std::move(keys), std::move(key_only), std::nullopt)}),
        std::move(message));
    // Unlike the key test used over a read, this compares nothing with the outer row. The null
    // test is there to have the function evaluated; the rows already come from the write, so they
    // need no matching by key.
    std::optional<ir::IrExpr> filter = ir_is_not_null(std::move(checked));

    const std::string alias = fresh_alias();
    ir::IrSource source{.row_kind = def.row_kind, .from = cte_rows(cte), .alias = alias,
                        .poly = typed_rows ? poly_fanout_for(qualified) : std::nullopt};
    std::vector<ir::IrShapePointer> shape;
    PathModifiers written;
    {
        // The shape and the clauses must both compile while this guard is alive, so that their
        // paths read through the write. It is built from source, which is therefore moved only
        // after the block has closed.
        const ReadingWrites reading(*this, source);
        shape = compile_shape(shape_scope, {}, type, alias, type.module);
        parse::SelectStmt clauses;
        clauses.filter = select.filter;
        clauses.order_by = select.order_by;
        // Here the offset and limit go through compile_path_modifiers with the other clauses, so
        // they too compile under the guard.
        clauses.offset = select.offset;
        clauses.limit = select.limit;
        written = compile_path_modifiers(shape_scope, clauses, type, alias);
    }
    if (written.filter) filter = ir::build::and_(std::move(*filter), std::move(*written.filter));
    ir::IrSelect out = ir::IrSelect::schema_bound(std::move(source), std::move(shape), std::move(filter));
    // Both conditions are needed: the type must allow rows of more than one concrete type, and the
    // CTE's rows must carry their own type. When they do not, the select stays bound to the single
    // type named by the row kind.
    if ((type.abstract_ || has_subtypes(type)) && typed_rows) {
        out.polymorphic = true;
        out.poly_implementors = find_poly_implementors(qualified);
        out.poly_columns = poly_dml_columns(type);
    }
    out.order_by = std::move(written.order_by);
    out.offset = std::move(written.offset);
    out.limit = std::move(written.limit);
    out.distinct = distinct;
    return ir::IrStmt(std::move(out));
}

}  // namespace zorva::compiler
