// Provisional writer; see emit.hpp.
#include "core/sql/emit.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdint>

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"

namespace zorva::sql {
namespace {

[[noreturn]] void not_written(std::string_view what) {
    error::unreachable(fmt::format("the SQL writer does not write {} yet", what));
}

// The expression is read as the value itself, not wrapped in a record.
bool is_raw_scalar(const ir::IrExpr& e) {
    if (const auto* cast = e.get_if<ir::Box<ir::IrTypeCast>>()) return (*cast)->pg_type == "jsonb";
    return false;
}

std::string emit_cast(const ir::IrTypeCast& cast) {
    const std::string inner = emit_expr(cast.expr);
    if (cast.pg_type == "jsonb") {
        if (cast.expr.is<ir::IrExpr::Param>()) return fmt::format("({})::jsonb", inner);
        const auto* lit = cast.expr.get_if<ir::IrLiteral>();
        if (lit && std::holds_alternative<std::string>(lit->value)) return fmt::format("to_jsonb({}::text)", inner);
        return fmt::format("to_jsonb({})", inner);
    }
    return fmt::format("({})::{}", inner, cast.pg_type);
}

// "$N" stands for argument N (from 1); any other "$" and digits are copied.
std::string fill_template(std::string_view tmpl, const std::vector<std::string>& args) {
    std::string out;
    std::size_t i = 0;
    while (i < tmpl.size()) {
        std::size_t j = i + 1;
        while (tmpl[i] == '$' && j < tmpl.size() && tmpl[j] >= '0' && tmpl[j] <= '9') ++j;
        if (j == i + 1) {
            out += tmpl[i++];
            continue;
        }
        std::uint64_t n = 0;
        bool fits = true;
        for (std::size_t k = i + 1; k < j && fits; ++k) {
            const unsigned d = static_cast<unsigned>(tmpl[k] - '0');
            fits = n <= (UINT64_MAX - d) / 10;
            n = n * 10 + d;
        }
        if (fits && n >= 1 && n <= args.size()) {
            out += args[n - 1];
        } else {
            out += tmpl.substr(i, j - i);
        }
        i = j;
    }
    return out;
}

}  // namespace

std::string emit_expr(const ir::IrExpr& e) {
    if (const auto* lit = e.get_if<ir::IrLiteral>()) {
        if (const auto* s = std::get_if<std::string>(&lit->value)) return sql_str(*s);
        if (const auto* i = std::get_if<std::int64_t>(&lit->value)) return fmt::format("{}", *i);
        if (const auto* b = std::get_if<bool>(&lit->value)) return *b ? "TRUE" : "FALSE";
        not_written("float literals");
    }
    if (const auto* p = e.get_if<ir::IrExpr::Param>()) return fmt::format("${}", p->index + 1);
    if (e.is<ir::IrExpr::Null>()) return "NULL";
    if (const auto* cast = e.get_if<ir::Box<ir::IrTypeCast>>()) return emit_cast(**cast);
    if (const auto* ie = e.get_if<ir::Box<ir::IrIfElse>>()) {
        return fmt::format("CASE WHEN {} THEN {} ELSE {} END", emit_expr((*ie)->condition), emit_expr((*ie)->if_),
                           emit_expr((*ie)->else_));
    }
    if (const auto* call = e.get_if<ir::IrFunctionCall>()) {
        std::vector<std::string> args;
        for (const auto& a : call->args) args.push_back(emit_expr(a));
        if (call->sql_template) return fill_template(*call->sql_template, args);
        const std::string name = call->schema ? fmt::format("{}.{}", pg_schema(*call->schema), qi(call->name)) : call->name;
        return fmt::format("{}({})", name, fmt::join(args, ", "));
    }
    not_written("this expression kind");
}

SqlOutput emit(const ir::IrOutput& output) {
    if (!output.ctes.empty() || !output.global_ctes.empty()) not_written("WITH lists");
    const auto* select = output.stmt.get_if<ir::IrSelect>();
    if (!select || select->rows.size() != 1) not_written("this statement kind");
    const auto* free = select->rows[0].get_if<ir::IrFreeExpr>();
    const auto* scalar = free ? free->get_if<ir::IrFreeExpr::Scalar>() : nullptr;
    if (!scalar) not_written("these row sources");
    if (select->filter || select->distinct) not_written("filters and DISTINCT of free rows");

    const std::string value = emit_expr(scalar->value);
    std::string sql = is_raw_scalar(scalar->value)
                          ? fmt::format("SELECT v AS result, v FROM (SELECT {} AS v) AS _raw", value)
                          : fmt::format("SELECT ROW(v) AS result, v FROM (SELECT {} AS v) AS _scalar", value);
    if (!select->order_by.empty()) {
        std::vector<std::string> items;
        for (const auto& s : select->order_by) {
            items.push_back(fmt::format("{} {} {}", emit_expr(s.expr), s.direction == ir::IrSortDir::Asc ? "ASC" : "DESC",
                                        s.nulls == ir::IrNulls::First ? "NULLS FIRST" : "NULLS LAST"));
        }
        sql += fmt::format("\nORDER BY {}", fmt::join(items, ", "));
    }
    if (select->offset) sql += fmt::format("\nOFFSET {}", emit_expr(*select->offset));
    if (select->limit) sql += fmt::format("\nLIMIT {}", emit_expr(*select->limit));
    return SqlOutput{std::move(sql)};
}

}  // namespace zorva::sql
