// The expression writer: one IR expression as one PostgreSQL value expression.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "common/sql_quote.hpp"
#include "common/text/float_text.hpp"
#include "core/error/internal_error.hpp"
#include "core/ir/integer_literal_array.hpp"
#include "core/ir/loop_rows.hpp"
#include "core/sql/array_source.hpp"
#include "core/sql/context.hpp"
#include "core/sql/expr_subselect.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/floor_div.hpp"
#include "core/sql/order_joins.hpp"
#include "core/sql/set_operand.hpp"
#include "core/sql/shape_build.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {
namespace {

using E = ir::IrExpr;

template <class T>
void append_int(std::string& out, T v) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion fits
    // and its error code need not be read.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void append_joined(std::string& out, const std::vector<ir::IrExpr>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        append_expr(out, items[i]);
    }
}

// NaN and the infinities have no numeric literal in PostgreSQL and are written as quoted text with
// a cast. The outer parentheses keep sign, number and cast together as one operand, since :: binds
// tighter than a leading minus.
void append_float(std::string& out, double v) {
    out += '(';
    if (std::isnan(v)) {
        out += "'NaN'";
    } else if (std::isinf(v)) {
        out += v > 0 ? "'Infinity'" : "'-Infinity'";
    } else {
        text::append_float(out, v, text::FloatLayout::PlainFraction);
    }
    out += "::float8)";
}

void append_literal(std::string& out, const ir::IrLiteral& lit) {
    // The cases are positions in the literal's variant: string, 64-bit integer, double, then bool.
    // Reordering its alternatives without these cases would make std::get throw.
    switch (lit.value.index()) {
        case 0: out += sql_str(std::get<std::string>(lit.value)); return;
        case 1: append_int(out, std::get<std::int64_t>(lit.value)); return;
        case 2: append_float(out, std::get<double>(lit.value)); return;
        default: out += std::get<bool>(lit.value) ? "TRUE" : "FALSE"; return;
    }
}

// JSON values that a cast to another type reads as text first.
bool is_jsonb_valued(const ir::IrExpr& e) {
    switch (e.kind()) {
        case E::kind_of<E::NamedTuple>:
        case E::kind_of<E::JsonbField>:
        case E::kind_of<E::JsonbIndex>: return true;
        case E::kind_of<E::ColumnRef>: return e.get_if<E::ColumnRef>()->pg_type == "jsonb";
        case E::kind_of<E::FnParam>: return e.get_if<E::FnParam>()->pg_type == "jsonb";
        case E::kind_of<ir::Box<ir::IrTypeCast>>: return (*e.get_if<ir::Box<ir::IrTypeCast>>())->pg_type == "jsonb";
        case E::kind_of<E::CteRef>: return e.get_if<E::CteRef>()->pg_type == "jsonb";
        case E::kind_of<E::ForVar>: return e.get_if<E::ForVar>()->pg_type == "jsonb";
        case E::kind_of<ir::IrFunctionCall>: {
            const auto& call = *e.get_if<ir::IrFunctionCall>();
            // A declared return type settles the question. Only without one, and without a schema,
            // is the bare function name looked up.
            if (call.return_pg_type) return *call.return_pg_type == "jsonb";
            return !call.schema && yields_jsonb(call.name);
        }
        default: return false;
    }
}

// An array written out; one of integer literals as an int8[] unless it is cast
// to a type of its own (`typed` false), as core/ir/integer_literal_array.hpp says.
void append_array(std::string& out, const E::Array& a, bool typed) {
    out += "ARRAY[";
    append_joined(out, a.elements);
    out += ']';
    // The test also holds for a list with no elements, so an empty array must not arrive here with
    // `typed` set; append_expr writes that one itself. For example, the literals 1 and 2 give
    // ARRAY[1, 2]::int8[].
    if (typed && std::ranges::all_of(a.elements, ir::is_integer_literal)) out += "::int8[]";
}

void append_cast(std::string& out, const ir::IrTypeCast& cast) {
    if (cast.pg_type == "jsonb") {
        // No value has no JSON form to make: it is the null of the type.
        if (cast.expr.is<E::Param>() || cast.expr.is<E::Null>()) {
            out += '(';
            append_expr(out, cast.expr);
            out += ")::jsonb";
            return;
        }
        const auto* lit = cast.expr.get_if<ir::IrLiteral>();
        // to_jsonb takes a value of any type and cannot settle on one for a bare quoted literal,
        // so 'a' is written to_jsonb('a'::text).
        const bool string_literal = lit != nullptr && lit->value.index() == 0;
        out += "to_jsonb(";
        append_expr(out, cast.expr);
        out += string_literal ? "::text)" : ")";
        return;
    }
    if (is_jsonb_valued(cast.expr)) {
        // The operator #>> with an empty path gives the whole JSON value as text: a string loses
        // its quotes and a JSON null becomes an SQL null. The text is then cast, so x read as int8
        // becomes ((x) #>> '{}')::int8.
        out += "((";
        append_expr(out, cast.expr);
        out += ") #>> '{}')::";
    } else {
        out += '(';
        // The elements take the type of the outer cast, so no int8[] is put between. An empty
        // array goes through append_expr and is cast on from text[].
        if (const auto* array = cast.expr.get_if<E::Array>(); array != nullptr && !array->elements.empty()) {
            append_array(out, *array, false);  // of the type it is cast to
        } else {
            append_expr(out, cast.expr);
        }
        out += ")::";
    }
    out += cast.pg_type;
}

// The right side of "= ANY(...)": unnest(a) compares against a itself.
void append_any_operand(std::string& out, const ir::IrExpr& right) {
    // Rendered into a string of its own, because unwrap_unnest_for_any needs the finished operand
    // and not the output before it.
    std::string text;
    append_expr(text, right);
    out += unwrap_unnest_for_any(right, text);
}

// The operators written "(left op right)", and coalesce, written
// "COALESCE(left, right)": the two forms a chain of terms nests in.
struct Infix {
    // The closing is a single ')' in both forms, so only the opening and the separator are kept.
    std::string_view open;
    std::string_view between;
};

// Having a form here is what sends an operator to append_infix_chain. The operators without one,
// such as FloorDiv, Pow, In and NotIn, are written case by case in append_bin_op, so a new
// operator belongs in exactly one of the two places.
std::optional<Infix> infix_form(ir::BinOpKind op) {
    using K = ir::BinOpKind;
    switch (op) {
        case K::Add: return Infix{"(", " + "};
        case K::Sub: return Infix{"(", " - "};
        case K::Mul: return Infix{"(", " * "};
        case K::Div: return Infix{"(", " / "};
        case K::Mod: return Infix{"(", " % "};
        case K::Eq: return Infix{"(", " = "};
        case K::Ne: return Infix{"(", " <> "};
        case K::Lt: return Infix{"(", " < "};
        case K::Le: return Infix{"(", " <= "};
        case K::Gt: return Infix{"(", " > "};
        case K::Ge: return Infix{"(", " >= "};
        case K::And: return Infix{"(", " AND "};
        case K::Or: return Infix{"(", " OR "};
        case K::Like: return Infix{"(", " LIKE "};
        case K::Ilike: return Infix{"(", " ILIKE "};
        case K::NotLike: return Infix{"(", " NOT LIKE "};
        case K::NotIlike: return Infix{"(", " NOT ILIKE "};
        case K::Coalesce: return Infix{"COALESCE(", ", "};
        // These two comparisons never give null: two nulls count as equal, and a null differs from
        // any value.
        case K::CoalesceEq: return Infix{"(", " IS NOT DISTINCT FROM "};
        case K::CoalesceNe: return Infix{"(", " IS DISTINCT FROM "};
        case K::Concat: return Infix{"(", " || "};
        default: return std::nullopt;
    }
}

// A run of this many `and` or `or` operators, or fewer, nests in parentheses
// like any other chain; a longer one is one list in one pair, which PostgreSQL
// reads alike: the server takes a list of any length, where it refuses
// parentheses nested some ten thousand deep.
constexpr std::size_t kNestedRun = 64;

// A chain of terms, `a + b + c + ...` or `a or b or ...`, nests as deep as it is
// long on its left side; it is written along that side in a loop, so that its
// length costs no stack: every opening from the outermost in, the innermost
// left operand, then each right operand with its closing from the inside out.
void append_infix_chain(std::string& out, const ir::IrBinOp& b) {
    // From the outermost operator down the left side. For a + b + c, spine[0] adds c and spine[1]
    // is a + b. The walk stops at a left operand that is no infix operator, which append_expr then
    // writes as an ordinary expression.
    std::vector<const ir::IrBinOp*> spine{&b};
    for (;;) {
        const auto* left = spine.back()->left.get_if<ir::Box<ir::IrBinOp>>();
        if (left == nullptr || !infix_form((*left)->op)) break;
        spine.push_back(&**left);
    }
    // listed[i]: the operator at i is written in the parentheses of the one above it.
    std::vector<bool> listed(spine.size(), false);
    // Splits the spine into runs of the same operator. In a run of 65 `and` operators the
    // outermost keeps its parentheses and the 64 below it are marked as listed; a run of 64 stays
    // nested. Other operators are left nested whatever their length, since only `and` and `or` are
    // tested for.
    for (std::size_t first = 0; first < spine.size();) {
        const ir::BinOpKind op = spine[first]->op;
        std::size_t end = first + 1;
        while (end < spine.size() && spine[end]->op == op) ++end;
        if ((op == ir::BinOpKind::And || op == ir::BinOpKind::Or) && end - first > kNestedRun) {
            std::fill(listed.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                      listed.begin() + static_cast<std::ptrdiff_t>(end), true);
        }
        first = end;
    }
    // For a + b + c this writes "((", then a, then " + b)" and " + c)" in the loop below. A
    // coalesce chain comes out as COALESCE(COALESCE(a, b), c). Openings and closings skip the same
    // listed operators, which keeps them balanced.
    for (std::size_t i = 0; i < spine.size(); ++i) {
        if (!listed[i]) out += infix_form(spine[i]->op)->open;
    }
    append_expr(out, spine.back()->left);
    for (std::size_t i = spine.size(); i-- > 0;) {
        out += infix_form(spine[i]->op)->between;
        append_expr(out, spine[i]->right);
        if (!listed[i]) out += ')';
    }
}

void append_bin_op(std::string& out, const ir::IrBinOp& b) {
    using K = ir::BinOpKind;
    // Taken before the switch, so the cases below see only operators without an infix form; the
    // default marks a broken invariant and not a missing feature.
    if (infix_form(b.op)) return append_infix_chain(out, b);
    switch (b.op) {
        case K::FloorDiv: return append_floor_div(out, b);
        case K::Pow:
            out += "power(";
            append_expr(out, b.left);
            out += ", ";
            append_expr(out, b.right);
            out += ')';
            return;
        case K::In:
        case K::NotIn:
            out += '(';
            append_expr(out, b.left);
            // A set of tuples is a list of rows: the server compares rows
            // member by member, each member's literal taking the other's type,
            // where an array of records compares only records of one type.
            if (const auto* rows = b.right.get_if<E::Array>();
                rows && !rows->elements.empty() &&
                std::ranges::all_of(rows->elements, [](const ir::IrExpr& e) { return e.is<E::Row>(); })) {
                // Reached only with at least one element, all of them rows: IN () is not valid
                // SQL, so an empty array falls through to the array form below.
                out += b.op == K::In ? " IN (" : " NOT IN (";
                for (std::size_t i = 0; i < rows->elements.size(); ++i) {
                    if (i) out += ", ";
                    append_expr(out, rows->elements[i]);
                }
                out += "))";
                return;
            }
            // A value none of a walk's values is equal to: the walk's select, hashed
            // once, where ALL compared the row with each element of its array.
            if (auto rows = b.op == K::NotIn ? scalar_path_values(b.right) : std::nullopt) {
                // Only the negated form takes this way; a plain In over the same walk goes on to =
                // ANY.
                out += " NOT IN (";
                out += *rows;
                out += "))";
                return;
            }
            // Membership in an array: x in 1 and 2 becomes (x = ANY(ARRAY[1, 2]::int8[])). Of the
            // two closing parentheses, one ends the operand and the other the whole test.
            out += b.op == K::In ? " = ANY(" : " <> ALL(";
            append_any_operand(out, b.right);
            out += "))";
            return;
        default: error::unreachable("every other operator is written as a chain");
    }
}

void append_unary(std::string& out, const ir::IrUnaryOp& u) {
    using K = ir::UnaryOpKind;
    switch (u.op) {
        case K::Not:
            out += "(NOT ";
            append_expr(out, u.operand);
            out += ')';
            return;
        case K::Minus: {
            // Rendered apart first, because the choice of opening depends on its first character:
            // the literal -5 negated becomes (- -5).
            std::string operand;
            append_expr(operand, u.operand);
            // "--" would start a comment: a negative literal gets a blank between.
            out += operand.starts_with('-') ? "(- " : "(-";
            out += operand;
            out += ')';
            return;
        }
        case K::Exists:
            out += "EXISTS(";
            append_expr(out, u.operand);
            out += ')';
            return;
        // Adds no text of its own: the operand is written as it stands.
        case K::Distinct: append_expr(out, u.operand); return;
    }
}

void append_call(std::string& out, const ir::IrFunctionCall& call) {
    // A template takes precedence over schema and name. Its arguments are rendered separately,
    // since a placeholder may stand at any place in the template.
    if (call.sql_template) {
        std::vector<std::string> args;
        args.reserve(call.args.size());
        for (const auto& a : call.args) args.push_back(emit_expr(a));
        out += fill_template(*call.sql_template, args);
        return;
    }
    if (call.schema) {
        out += pg_schema(*call.schema);
        out += '.';
        out += qi(call.name);
    } else {
        // Without a schema the name is written unquoted, so it has to be valid SQL as it stands.
        out += call.name;
    }
    out += '(';
    append_joined(out, call.args);
    out += ')';
}

void append_subscript(std::string& out, const E::Subscript& s) {
    out += s.is_array ? "_zorva.array_subscript(" : "_zorva.str_subscript(";
    append_expr(out, *s.expr);
    // The index is parenthesised before its cast, so that the cast covers the whole index
    // expression and not just its last operand.
    out += ", (";
    append_expr(out, *s.index);
    out += ")::bigint)";
}

void append_slice(std::string& out, const E::Slice& s) {
    const std::string expr = emit_expr(*s.expr);
    // Slice bounds count from 0 and leave the upper one out, where SQL counts from 1. The lower
    // bound therefore gets 1 added, and a missing one starts at 1.
    std::string start = "1";
    if (s.lower) {
        start = "(";
        append_expr(start, **s.lower);
        start += ") + 1";
    }
    // An SQL array slice includes its upper bound, so the upper bound needs no shift: bounds 1 and
    // 3 give (x)[(1) + 1:3], the second and third elements. A missing upper bound leaves the place
    // after the colon empty, which PostgreSQL reads as the array's end.
    if (s.is_array) {
        const std::string upper = s.upper ? emit_expr(**s.upper) : std::string();
        out += '(';
        out += expr;
        out += ")[";
        out += start;
        out += ':';
        out += upper;
        out += ']';
        return;
    }
    out += "substr(";
    out += expr;
    out += ", ";
    out += start;
    if (s.upper) {
        // substr takes a length, upper minus lower: bounds 1 and 3 give 2 characters from position
        // 2. A negative length is an error in PostgreSQL, so bounds the wrong way round, such as 3
        // and 1, are raised to 0 and give an empty string.
        out += ", GREATEST(0, (";
        append_expr(out, **s.upper);
        out += ") - (";
        if (s.lower) {
            append_expr(out, **s.lower);
        } else {
            out += '0';
        }
        out += "))";
    }
    out += ')';
}

// Each operand stands in its own parentheses, so that its clauses and any set operation within it
// stay its own. The mode then decides how the combined rows become one value: an array, an
// existence test or an aggregate.
void append_set_op(std::string& out, const E::SetOp& s) {
    std::string body = "(";
    body += set_operand(*s.left);
    body += s.op == ir::SetOpKind::Intersect ? ") INTERSECT (" : ") EXCEPT (";
    body += set_operand(*s.right);
    body += ')';
    if (s.mode.is<ir::SetOpMode::Array>()) {
        out += "ARRAY(" + body + ")";
    } else if (s.mode.is<ir::SetOpMode::Exists>()) {
        out += "EXISTS(" + body + ")";
    } else {
        out += "(SELECT ";
        out += s.mode.get_if<ir::SetOpMode::Aggregate>()->fn_name;
        // The column list after the alias renames the operands' column to "v", so the aggregate
        // does not depend on what they call it.
        out += "(\"_s\".\"v\") FROM (" + body + ") AS \"_s\"(\"v\"))";
    }
}

}  // namespace

void append_expr(std::string& out, const ir::IrExpr& e) {
    switch (e.kind()) {
        case E::kind_of<E::ColumnRef>: {
            const auto& c = *e.get_if<E::ColumnRef>();
            if (c.column == "__type__") {
                // Inside a ConcreteTypeScope, as emit_delete_stmt opens for each implementor, the
                // row's type is known while writing and becomes a text literal. Otherwise
                // "__type__" is read like any other column.
                if (const std::string* type = context::concrete_row_type(c.alias)) {
                    out += sql_str(*type);
                    out += "::text";
                    return;
                }
            }
            // A trigger's row names must stay unquoted: PostgreSQL folds them to lower case, and a
            // quoted "NEW" would be a different name.
            if (c.alias == "NEW" || c.alias == "OLD") {
                out += c.alias;
                out += '.';
            } else if (!c.alias.empty()) {
                // The surrounding write may have the rows read under another name; that name then
                // replaces the alias. An empty alias leaves the column unqualified.
                const std::string* pass = context::row_read_as(c.alias);
                out += qi(pass != nullptr ? *pass : c.alias);
                out += '.';
            }
            out += qi(c.column);
            return;
        }
        case E::kind_of<E::Param>:
            out += '$';
            // Stored from 0, while PostgreSQL counts parameters from 1: index 0 is $1.
            append_int(out, e.get_if<E::Param>()->index + 1);
            return;
        case E::kind_of<ir::IrLiteral>: append_literal(out, *e.get_if<ir::IrLiteral>()); return;
        case E::kind_of<ir::Box<ir::IrBinOp>>: append_bin_op(out, **e.get_if<ir::Box<ir::IrBinOp>>()); return;
        case E::kind_of<ir::Box<ir::IrUnaryOp>>: append_unary(out, **e.get_if<ir::Box<ir::IrUnaryOp>>()); return;
        case E::kind_of<ir::IrFunctionCall>: append_call(out, *e.get_if<ir::IrFunctionCall>()); return;
        case E::kind_of<ir::Box<ir::IrTypeCast>>: append_cast(out, **e.get_if<ir::Box<ir::IrTypeCast>>()); return;
        case E::kind_of<ir::Box<ir::IrIfElse>>: {
            const auto& ie = **e.get_if<ir::Box<ir::IrIfElse>>();
            out += "CASE WHEN ";
            append_expr(out, ie.condition);
            out += " THEN ";
            append_expr(out, ie.if_);
            out += " ELSE ";
            append_expr(out, ie.else_);
            out += " END";
            return;
        }
        case E::kind_of<E::Subquery>:
            // If the value is already available from a joined link, its column is read in place of
            // a subquery. The column goes back through append_expr, so alias replacement still
            // applies to it.
            if (auto joined = joined_link_column(e)) {
                append_expr(out, E(std::move(*joined)));
                return;
            }
            append_subquery(out, *e.get_if<E::Subquery>()->select);
            return;
        case E::kind_of<E::Array>: {
            const auto& a = *e.get_if<E::Array>();
            if (a.elements.empty()) {
                // PostgreSQL refuses an empty ARRAY[] whose element type it cannot determine,
                // hence the cast.
                out += "ARRAY[]::text[]";
                return;
            }
            append_array(out, a, true);
            return;
        }
        case E::kind_of<E::Null>: out += "NULL"; return;
        case E::kind_of<E::AggOverSet>: {
            const auto& a = *e.get_if<E::AggOverSet>();
            out += "(SELECT ";
            out += a.fn_name;
            out += "(v) FROM (";
            for (std::size_t i = 0; i < a.elems.size(); ++i) {
                // UNION ALL keeps equal elements apart: the sum of 2 and 2 is 4, where a plain
                // UNION would make it 2.
                if (i) out += " UNION ALL ";
                out += "SELECT ";
                append_expr(out, a.elems[i]);
            }
            out += ") AS _set(v))";
            return;
        }
        case E::kind_of<E::AggOverQuery>: {
            const auto& a = *e.get_if<E::AggOverQuery>();
            out += "(SELECT ";
            out += a.fn_name;
            // The argument is a fixed *, which counts rows whether or not their columns are null.
            out += "(*) FROM (";
            out += inner_select_text(*a.inner);
            out += ") _agg)";
            return;
        }
        case E::kind_of<E::AggOverCte>: {
            const auto& a = *e.get_if<E::AggOverCte>();
            out += "(SELECT ";
            out += a.fn_name;
            out += '(';
            // Naming a column makes a difference for count, which then leaves out the rows where
            // it is null.
            out += a.column ? qi(*a.column) : std::string("*");
            out += ") FROM ";
            out += cte_rows_ref(a.cte);
            out += ')';
            return;
        }
        case E::kind_of<E::ExistsOverCte>: {
            const auto& x = *e.get_if<E::ExistsOverCte>();
            out += "EXISTS(SELECT 1 FROM ";
            out += cte_rows_ref(x.cte);
            // With a column named, a row holding null there does not count as existing.
            if (x.column) {
                out += " WHERE ";
                out += qi(*x.column);
                out += " IS NOT NULL";
            }
            out += ')';
            return;
        }
        case E::kind_of<E::SetOp>: append_set_op(out, *e.get_if<E::SetOp>()); return;
        case E::kind_of<E::CteRef>: {
            const auto& c = *e.get_if<E::CteRef>();
            // A scalar binding exposes its value as "v", one of objects exposes "id". The
            // reference is a scalar subquery, so more than one row would be a runtime error.
            out += c.scalar ? "(SELECT \"v\" FROM " : "(SELECT \"id\" FROM ";
            out += qi(c.name);
            // A binding computed once per loop row: the rows of this iteration.
            if (const std::string* loop = context::installed_correlation(c.name)) {
                out += " WHERE ";
                out += qi(c.name);
                out += '.';
                // The binding carries the loop value it was computed for in a column named after
                // itself: for a binding x, the filter compares "x"."_outer__x" with the current
                // value. Without it, the rows of other iterations would be read as well.
                out += qi("_outer__" + c.name);
                out += " = ";
                out += context::loop_value(*loop);
            }
            out += ')';
            return;
        }
        case E::kind_of<E::CteFieldRef>: {
            const auto& c = *e.get_if<E::CteFieldRef>();
            out += "(SELECT ";
            out += qi(c.field);
            out += " FROM ";
            out += qi(c.name);
            out += ')';
            return;
        }
        case E::kind_of<E::ForVar>: {
            // The name goes through loop_rows_name, as it does in emit_for_stmt, so the reference
            // and the step holding the loop's rows agree.
            out += context::loop_value(ir::loop_rows_name(e.get_if<E::ForVar>()->name));
            return;
        }
        case E::kind_of<E::ArrayFromSelect>: out += emit_array_source(*e.get_if<E::ArrayFromSelect>()->source); return;
        case E::kind_of<E::ScalarSubquery>:
            // The inner select has to name its column "v", as the outer one reads it by that name.
            out += "(SELECT \"v\" FROM (\n";
            out += inner_select_text(*e.get_if<E::ScalarSubquery>()->select);
            out += "\n) AS \"_scalar_sub\")";
            return;
        case E::kind_of<E::EnumLiteral>: {
            const auto& l = *e.get_if<E::EnumLiteral>();
            out += sql_str(l.variant);
            out += "::";
            out += l.pg_type;
            return;
        }
        case E::kind_of<E::NamedTuple>: {
            const auto& t = *e.get_if<E::NamedTuple>();
            out += "jsonb_build_object(";
            // Names and values alternate as arguments: fields a and b give jsonb_build_object('a',
            // x, 'b', y), in the order of the list.
            for (std::size_t i = 0; i < t.fields.size(); ++i) {
                if (i) out += ", ";
                out += sql_str(t.fields[i].first);
                out += ", ";
                append_expr(out, t.fields[i].second);
            }
            out += ')';
            return;
        }
        case E::kind_of<E::ObjectPathUnion>: append_object_path_union(out, *e.get_if<E::ObjectPathUnion>()); return;
        case E::kind_of<E::ObjectPathSubquery>:
            append_object_path_subquery(out, *e.get_if<E::ObjectPathSubquery>()->path);
            return;
        case E::kind_of<E::ObjectSubquery>: append_object_subquery(out, *e.get_if<E::ObjectSubquery>()->select); return;
        case E::kind_of<E::Tuple>:
            // A tuple as a value is a JSON array. The Row case below gives an SQL record instead,
            // the form append_bin_op looks for in a list of rows.
            out += "jsonb_build_array(";
            append_joined(out, e.get_if<E::Tuple>()->elements);
            out += ')';
            return;
        case E::kind_of<E::CompositeField>: {
            const auto& c = *e.get_if<E::CompositeField>();
            // The parentheses are needed: without them PostgreSQL would take the name before the
            // dot for a table and not for a composite value.
            out += '(';
            append_expr(out, *c.expr);
            out += ").";
            out += qi(c.field);
            return;
        }
        case E::kind_of<E::Row>:
            out += "ROW(";
            append_joined(out, e.get_if<E::Row>()->elements);
            out += ')';
            return;
        case E::kind_of<E::GlobalParam>: {
            const auto& g = *e.get_if<E::GlobalParam>();
            // Counted from 0 like Param. The cast states the parameter's type, which PostgreSQL
            // might otherwise be unable to infer from where it stands.
            out += "($";
            append_int(out, g.index + 1);
            out += "::";
            out += g.pg_type;
            out += ')';
            return;
        }
        case E::kind_of<E::GlobalRef>:
            out += "(SELECT \"value\" FROM ";
            out += qi(e.get_if<E::GlobalRef>()->cte_name);
            out += ')';
            return;
        case E::kind_of<E::Subscript>: append_subscript(out, *e.get_if<E::Subscript>()); return;
        case E::kind_of<E::JsonbField>: {
            const auto& j = *e.get_if<E::JsonbField>();
            out += '(';
            append_expr(out, *j.expr);
            // The operator -> gives jsonb and not text, so fields can be chained; is_jsonb_valued
            // lists this kind so that a cast reads it as text first.
            out += "->";
            out += sql_str(j.field);
            out += ')';
            return;
        }
        case E::kind_of<E::JsonbIndex>: {
            const auto& j = *e.get_if<E::JsonbIndex>();
            out += '(';
            append_expr(out, *j.expr);
            out += "->";
            append_int(out, j.index);
            out += ')';
            return;
        }
        case E::kind_of<E::Slice>: append_slice(out, *e.get_if<E::Slice>()); return;
        case E::kind_of<E::FnSubquery>: append_fn_subquery(out, *e.get_if<E::FnSubquery>()->select); return;
        case E::kind_of<E::PathSubquery>:
            if (auto joined = joined_link_column(e)) {
                append_expr(out, E(std::move(*joined)));
                return;
            }
            append_path_subquery(out, *e.get_if<E::PathSubquery>()->path);
            return;
        case E::kind_of<E::FnParam>:
            out += '$';
            // Positions of function parameters already count from 1, so nothing is added, unlike
            // Param and GlobalParam.
            append_int(out, e.get_if<E::FnParam>()->position);
            return;
        case E::kind_of<E::RawSql>:
            // Parenthesised because the raw text may hold operators that bind more loosely than
            // those around it.
            out += '(';
            out += e.get_if<E::RawSql>()->sql;
            out += ')';
            return;
    }
}

std::string emit_expr(const ir::IrExpr& expr) {
    std::string out;
    append_expr(out, expr);
    return out;
}

std::string emit_expr_with_fanouts(const ir::IrExpr& expr, const ir::FanoutMap& fanouts) {
    // The scope must outlive the call, as interface reads look the map up while they are being
    // written; it ends once the text has been built.
    context::FanoutScope scope(fanouts);
    return emit_expr(expr);
}

}  // namespace zorva::sql
