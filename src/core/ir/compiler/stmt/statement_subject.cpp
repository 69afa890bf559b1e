// Fields of a data-modifying statement, `select (insert …).a.b { … }` or
// without the shape: the statement becomes a CTE of its own and the walk starts
// from that CTE by name. The walk reads the links the statement writes, and the
// objects it made, as it leaves them: the tables do not show either yet.
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/stmt/field_chain.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"

namespace zorva::compiler {

// classify_select sends here a shape straight over a select whose rows are of
// no type a name gives (a free object, a global, a function's objects), and
// fields of a data-modifying statement, with a shape or not.
ir::IrStmt Compiler::compile_statement_subject_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                      const parse::Expr& result,
                                                      bool distinct) {
    const auto* shape = result.get_if<parse::Box<parse::ShapeExpr>>();
    std::vector<std::string> fields;
    const auto& sub = *peel_fields(shape != nullptr ? *(*shape)->expr : result, fields).get_if<parse::Expr::SubQuery>();

    std::string name;
    if (fields.empty()) {
        ir::IrStmt rows = compile_stmt(shape_scope, *sub.stmt);
        name = fresh_nested_cte_name();
        ir::RowKind type = register_cte(name, name, rows);
        output.cte_defs.push_back(ir::IrCteDef{name, std::move(rows), std::move(type), std::nullopt});
    } else {
        name = hoist_selected_dml(shape_scope, *sub.stmt);
        ir::IrCteDef& def = output.cte_defs.back();
        def.row_kind = register_cte(name, name, def.stmt);
    }

    parse::Path path = parse::Path::absolute(name);
    for (auto& f : fields) path.steps.push_back(parse::PathStep{parse::PathStep::Name{std::move(f)}});
    parse::Expr walk(std::move(path));
    if (shape != nullptr) {
        walk = parse::Expr(parse::ShapeExpr{.expr = std::move(walk),
                                            .elements = (*shape)->elements,
                                            .marker_offset = (*shape)->marker_offset});
    }
    parse::SelectStmt rewritten = with_result(select, std::move(walk), distinct);

    // The walk from the statement's rows sees what it wrote (stmt/written_reads.cpp).
    return compile_stmt(shape_scope, parse::Stmt(std::move(rewritten)));
}

}  // namespace zorva::compiler
