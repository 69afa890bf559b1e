#include "core/sql/floor_div.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "core/ir/integer_expr.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/order_joins.hpp"

namespace zorva::sql {
namespace {

using E = ir::IrExpr;

// A value that is the same each time it is computed and cheap to compute again:
// columns (one a join holds, read in place of a sub-select, too), parameters,
// constants, and operators, casts, conditionals and calls of the library over
// them. A call that gives another value each time it runs (a sequence's next
// value, a random number) or a row per value, a sub-select, a function of the
// schema or a template that selects is computed once; so is an operand deeper
// than a few levels, each of whose copies would copy the operands inside it.
bool repeatable(const ir::IrExpr& e, int depth = 0) {
    if (joined_link_column(e)) return true;
    if (depth > 4) return false;
    switch (e.kind()) {
        case E::kind_of<E::ColumnRef>:
        case E::kind_of<E::Param>:
        case E::kind_of<E::GlobalParam>:
        case E::kind_of<E::FnParam>:
        case E::kind_of<E::ForVar>:
        case E::kind_of<E::Null>:
        case E::kind_of<E::EnumLiteral>:
        case E::kind_of<ir::IrLiteral>: return true;
        case E::kind_of<ir::Box<ir::IrTypeCast>>: return repeatable((*e.get_if<ir::Box<ir::IrTypeCast>>())->expr, depth + 1);
        case E::kind_of<ir::Box<ir::IrUnaryOp>>: {
            const auto& u = **e.get_if<ir::Box<ir::IrUnaryOp>>();
            return (u.op == ir::UnaryOpKind::Minus || u.op == ir::UnaryOpKind::Not) && repeatable(u.operand, depth + 1);
        }
        case E::kind_of<ir::Box<ir::IrBinOp>>: {
            const auto& b = **e.get_if<ir::Box<ir::IrBinOp>>();
            return repeatable(b.left, depth + 1) && repeatable(b.right, depth + 1);
        }
        case E::kind_of<ir::Box<ir::IrIfElse>>: {
            const auto& i = **e.get_if<ir::Box<ir::IrIfElse>>();
            return repeatable(i.condition, depth + 1) && repeatable(i.if_, depth + 1) && repeatable(i.else_, depth + 1);
        }
        case E::kind_of<E::Subscript>: {
            const auto& s = *e.get_if<E::Subscript>();
            return repeatable(*s.expr, depth + 1) && repeatable(*s.index, depth + 1);
        }
        case E::kind_of<E::Array>: {
            const auto& elements = e.get_if<E::Array>()->elements;
            return std::ranges::all_of(elements, [&](const ir::IrExpr& x) { return repeatable(x, depth + 1); });
        }
        case E::kind_of<ir::IrFunctionCall>: {
            const auto& call = *e.get_if<ir::IrFunctionCall>();
            if (call.volatile_call || call.gives_rows || call.template_selects ||
                (call.schema && *call.schema != "_zorva")) {
                return false;
            }
            return std::ranges::all_of(call.args, [&](const ir::IrExpr& a) { return repeatable(a, depth + 1); });
        }
        default: return false;
    }
}

// The integer constant a divisor is written as (`2`, `-2`), if it is one.
std::optional<std::int64_t> constant(const ir::IrExpr& e) {
    if (const auto* lit = e.get_if<ir::IrLiteral>()) {
        if (const auto* v = std::get_if<std::int64_t>(&lit->value)) return *v;
        return std::nullopt;
    }
    const auto* u = e.get_if<ir::Box<ir::IrUnaryOp>>();
    if (u == nullptr || (*u)->op != ir::UnaryOpKind::Minus) return std::nullopt;
    const auto v = constant((*u)->operand);
    return v && *v > 0 ? std::optional<std::int64_t>(-*v) : std::nullopt;
}

// Typed int8 already: no cast needed to divide in int8.
bool int8_typed(const ir::IrExpr& e) {
    const auto int8 = [](std::string_view t) { return t == "int8" || t == "bigint"; };
    if (const auto* c = e.get_if<E::ColumnRef>()) return int8(c->pg_type);
    if (const auto c = joined_link_column(e)) return int8(c->pg_type);
    if (const auto* c = e.get_if<ir::Box<ir::IrTypeCast>>()) return int8((*c)->pg_type);
    if (const auto* p = e.get_if<E::GlobalParam>()) return int8(p->pg_type);
    if (const auto* p = e.get_if<E::FnParam>()) return int8(p->pg_type);
    return false;
}

std::string text_of(const ir::IrExpr& e) {
    std::string out = "(";
    append_expr(out, e);
    out += ')';
    return out;
}

}  // namespace

void append_floor_div(std::string& out, const ir::IrBinOp& b) {
    if (ir::is_numeric_cast(b.left) && ir::is_numeric_cast(b.right)) {
        const std::string a = text_of(b.left);
        const std::string d = text_of(b.right);
        if (repeatable(b.left) && repeatable(b.right)) {
            // Exact: div() truncates without rounding, and a remainder whose sign
            // is not the divisor's takes one off.
            fmt::format_to(std::back_inserter(out),
                           "(div({0}, {1}) - (mod({0}, {1}) <> 0 AND (mod({0}, {1}) < 0) <> ({1} < 0))::int4)", a, d);
            return;
        }
        // Each operand once. The server rounds a quotient to at least the
        // dividend's scale, at most 1000 places: a quotient that is no integer
        // lies further than that from the nearest for any decimal short of a
        // thousand digits, so its floor is right.
        fmt::format_to(std::back_inserter(out), "floor(round({}, 1000) / {})", a, d);
        return;
    }
    if (!ir::is_integer_expr(b.left) || !ir::is_integer_expr(b.right)) {
        out += "floor(";
        out += text_of(b.left);
        out += " / ";
        out += text_of(b.right);
        out += ')';
        return;
    }
    if (!repeatable(b.left) || !repeatable(b.right)) {
        // Each operand once. The quotient of two int8 values at scale 20 is
        // floored right: one that is no integer lies at least 1/|b|, above
        // 10^-19, from the nearest.
        out += "(floor(";
        out += text_of(b.left);
        out += "::numeric(39,20) / ";
        out += text_of(b.right);
        out += "))::int8";
        return;
    }
    // The truncated quotient, one less where the remainder is not zero and its
    // sign is not the divisor's; in int8, as the quotient of any two integers is
    // typed. A zero divisor raises "division by zero", as any division does.
    const std::string a = text_of(b.left);
    const std::string d = text_of(b.right);
    const std::string remainder = fmt::format("{} % {}", a, d);
    const auto k = constant(b.right);
    const std::string wrong_sign = k && *k != 0 ? fmt::format("{} {} 0", remainder, *k > 0 ? "<" : ">")
                                                : fmt::format("{0} <> 0 AND ({0} < 0) <> ({1} < 0)", remainder, d);
    fmt::format_to(std::back_inserter(out), "({}{} / {} - ({})::int4)", a, int8_typed(b.left) ? "" : "::int8", d,
                   wrong_sign);
}

}  // namespace zorva::sql
