// A shape over fields of a data-modifying statement, `select (insert …).a.b
// { … }`: the statement becomes a CTE of its own and the walk starts from that
// CTE by name. The links the statement writes are read from the junction rows
// it adds, and their targets from the CTE that made them: the tables do not
// show either yet.
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/dml_stmt.hpp"
#include "core/ir/compiler/stmt/field_chain.hpp"

namespace zorva::compiler {
namespace {

// A select whose rows are of no type a name gives: a free object, a global,
// a function's objects.
bool select_without_subject_name(Compiler& c, const parse::Stmt& stmt) {
    return stmt.is<parse::SelectStmt>() && !unless_failed([&] { return c.dml_subject_type(stmt); });
}

}  // namespace

std::optional<ir::IrStmt> Compiler::try_select_over_statement_subject(const parse::SelectStmt& select,
                                                                      const parse::Expr& result, bool distinct) {
    const auto* shape = result.get_if<parse::Box<parse::ShapeExpr>>();
    if (shape == nullptr || !(*shape)->expr) return std::nullopt;
    std::vector<std::string> fields;
    const auto* sub = peel_fields(*(*shape)->expr, fields).get_if<parse::Expr::SubQuery>();
    // A shape straight over a data-modifying statement is the select's own
    // subject; a select whose subject type has no name is read like this, from
    // its CTE.
    if (sub == nullptr) return std::nullopt;
    if (fields.empty() ? !select_without_subject_name(*this, *sub->stmt) : !is_dml(*sub->stmt)) return std::nullopt;

    ir::IrStmt dml = compile_stmt(*sub->stmt);
    std::string name = fresh_nested_cte_name();
    NameMap<JunctionReadOverride> overrides = junction_overrides_for(dml, name);
    std::string type = register_cte(name, dml);
    ir::IrStmt written = dml;
    cte_defs.push_back(ir::IrCteDef{name, std::move(dml), std::move(type), std::nullopt});

    parse::Path path = parse::Path::absolute(name);
    for (auto& f : fields) path.steps.push_back(parse::PathStep{parse::PathStep::Name{std::move(f)}});
    parse::SelectStmt rewritten;
    rewritten.result = parse::Expr(parse::ShapeExpr{.expr = parse::Expr(std::move(path)),
                                                    .elements = (*shape)->elements,
                                                    .marker_offset = (*shape)->marker_offset});
    if (distinct) {
        rewritten.result = parse::Expr(parse::UnaryOp{parse::UnaryOpKind::Distinct, std::move(rewritten.result)});
    }
    rewritten.filter = select.filter;
    rewritten.order_by = select.order_by;
    rewritten.offset = select.offset;
    rewritten.limit = select.limit;
    rewritten.lock = select.lock;

    ir::IrStmt out = [&] {
        Scoped redirected(junction_overrides, std::move(overrides));
        return compile_stmt(parse::Stmt(std::move(rewritten)));
    }();
    if (auto* walk = out.get_if<ir::IrPathSelect>()) read_nested_keys_from_their_ctes(written, *walk);
    return out;
}

}  // namespace zorva::compiler
