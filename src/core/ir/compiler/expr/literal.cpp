// Literals and query parameters. A literal keeps its value as written; its SQL
// spelling is the writer's and its type is inferred where one is needed.
#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {

ir::IrExpr Compiler::compile_literal(const parse::Literal& literal) {
    static_assert(std::is_same_v<parse::Literal::Value, ir::IrLiteral::Value>);
    // The statement's text cannot carry one, and no PostgreSQL text can hold one.
    if (const auto* text = std::get_if<std::string>(&literal.value); text && text->find('\0') != std::string::npos) {
        fail(type_err(
            "a string literal cannot hold the NUL character (\\0 or \\u0000): PostgreSQL text cannot store it"));
    }
    return ir::IrExpr(ir::IrLiteral{literal.value});
}

// Positions follow the order of first use, not the number written after the
// dollar sign: `$2` used before `$1` is `$1` in the SQL.
std::uint64_t Compiler::param_index(std::string_view name) {
    if (const auto it = output.param_positions.find(name); it != output.param_positions.end()) return it->second;
    const std::uint64_t position = output.param_names.size();
    output.param_positions.emplace(name, position);
    output.param_names.emplace_back(name);
    output.param_tuple_types.emplace_back();
    output.param_types.emplace_back();
    return position;
}

ir::IrExpr Compiler::compile_parameter(const parse::Expr::Parameter& parameter) {
    return ir::IrExpr(ir::IrExpr::Param{param_index(parameter.name)});
}

}  // namespace zorva::compiler
