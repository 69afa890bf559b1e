/*
 * Decides from an expression's tree alone whether its value is an integer. Leaves answer by
 * literal kind or by recorded PostgreSQL type name, while operators recurse into their operands.
 * Kinds without a case answer false, so false means "not shown to be integer" rather than "some
 * other type".
 */
#include "core/ir/integer_expr.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "common/left_spine.hpp"

namespace zorva::ir {
namespace {

using E = IrExpr;

// Names are matched exactly, so "int8[]" or "numeric" gives false.
bool is_integer_type(std::string_view t) {
    return t == "int2" || t == "int4" || t == "int8" || t == "bigint" || t == "integer" || t == "smallint";
}

// An absent type counts as not integer.
bool is_integer_type(const std::optional<std::string>& t) { return t && is_integer_type(std::string_view(*t)); }

// The operators whose result over integers is an integer in SQL: not a
// comparison's or a test's boolean, nor power()'s double precision.
bool keeps_integers(BinOpKind op) {
    return op == BinOpKind::Coalesce || (parse::is_arithmetic(op) && op != BinOpKind::Pow);
}

}  // namespace

bool is_integer_expr(const IrExpr& e) {
    switch (e.kind()) {
        // Index 1 is the int64 alternative of IrLiteral::Value, so reordering that variant would
        // silently change this answer.
        case E::kind_of<IrLiteral>: return e.get_if<IrLiteral>()->value.index() == 1;
        case E::kind_of<E::ColumnRef>: return is_integer_type(std::string_view(e.get_if<E::ColumnRef>()->pg_type));
        case E::kind_of<Box<IrBinOp>>: {
            // A left-nested chain can be as long as the query text, so its operators are checked
            // in a flat pass and recursion enters only the operands. For a - 2 + 2.5 the operators
            // pass, but the double 2.5 makes the whole chain false.
            const auto spine = left_spine(**e.get_if<Box<IrBinOp>>());
            return std::ranges::all_of(spine, [](const IrBinOp* op) { return keeps_integers(op->op); }) &&
                   std::ranges::all_of(chain_operands(**e.get_if<Box<IrBinOp>>()),
                                       [](const IrExpr* operand) { return is_integer_expr(*operand); });
        }
        case E::kind_of<Box<IrUnaryOp>>: {
            const auto& u = **e.get_if<Box<IrUnaryOp>>();
            return u.op == UnaryOpKind::Minus && is_integer_expr(u.operand);
        }
        case E::kind_of<Box<IrTypeCast>>:
            // The target type alone decides; the operand is not examined.
            return is_integer_type(std::string_view((*e.get_if<Box<IrTypeCast>>())->pg_type));
        case E::kind_of<E::FnParam>: return is_integer_type(std::string_view(e.get_if<E::FnParam>()->pg_type));
        case E::kind_of<E::GlobalParam>: return is_integer_type(std::string_view(e.get_if<E::GlobalParam>()->pg_type));
        case E::kind_of<E::CteRef>: return is_integer_type(e.get_if<E::CteRef>()->pg_type);
        case E::kind_of<E::ForVar>: return is_integer_type(e.get_if<E::ForVar>()->pg_type);
        case E::kind_of<IrFunctionCall>: return is_integer_type(e.get_if<IrFunctionCall>()->return_pg_type);
        default: return false;
    }
}

bool is_numeric_cast(const IrExpr& e) {
    const auto* cast = e.get_if<Box<IrTypeCast>>();
    return cast != nullptr && ((*cast)->pg_type == "numeric" || (*cast)->pg_type == "decimal");
}

}  // namespace zorva::ir
