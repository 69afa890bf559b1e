#include "core/sql/aggregate_passes.hpp"

#include <array>
#include <string_view>

#include "common/sql_quote.hpp"
#include "core/sql/context.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {
namespace {

using E = ir::IrExpr;

// One aggregate over every row of a table, filtered or not, read under `alias`.
struct Aggregate {
    std::size_t field = 0;
    const ir::IrSource* rows = nullptr;
    // count(*) of the rows that pass `filter` (AggOverQuery), or the value of a
    // walk of no step, an aggregate (`sum(Fee.amount)`), standing where `walk` is
    // in the field's value.
    const ir::IrExpr* filter = nullptr;
    const ir::IrExpr* value = nullptr;
    const ir::IrExpr* walk = nullptr;
};

bool is_aggregate_call(const ir::IrExpr& e) {
    static constexpr std::array<std::string_view, 8> kNames{"sum", "count", "min", "max", "avg", "bool_and", "bool_or",
                                                            "array_agg"};
    const ir::IrExpr* v = &e;
    // The default over no rows, and the declared type, around the call.
    while (true) {
        if (const auto* cast = v->get_if<ir::Box<ir::IrTypeCast>>()) {
            v = &(*cast)->expr;
            continue;
        }
        const auto* call = v->get_if<ir::IrFunctionCall>();
        if (call == nullptr) return false;
        if (call->sql_template) return *call->sql_template == "count(*)";
        if (call->schema) return false;
        if (call->name == "coalesce" && !call->args.empty()) {
            v = &call->args.front();
            continue;
        }
        return std::ranges::find(kNames, std::string_view(call->name)) != kNames.end();
    }
}

// `count(Loan …)`: the count of the rows of one bound source.
std::optional<Aggregate> counted_rows(std::size_t field, const ir::IrExpr& value) {
    const auto* agg = value.get_if<E::AggOverQuery>();
    if (agg == nullptr || agg->fn_name != "count") return std::nullopt;
    const ir::IrSelect& s = *agg->inner;
    if (s.rows.size() != 1 || s.distinct || !s.order_by.empty() || s.offset || s.limit || s.dml_source || s.lock ||
        s.polymorphic || !s.poly_implementors.empty()) {
        return std::nullopt;
    }
    const auto* bound = s.rows.front().get_if<ir::IrRowSource::Bound>();
    if (bound == nullptr) return std::nullopt;
    return Aggregate{.field = field, .rows = &bound->source, .filter = s.filter ? &*s.filter : nullptr};
}

// `sum(Fee.amount)`: an aggregate of a walk of no step, alone or with its default.
std::optional<Aggregate> walked_rows(std::size_t field, const ir::IrExpr& value) {
    const ir::IrExpr* walk = &value;
    if (const auto* call = value.get_if<ir::IrFunctionCall>();
        call != nullptr && !call->schema && !call->sql_template && call->name == "coalesce" && call->args.size() == 2) {
        walk = &call->args.front();
    }
    const auto* sub = walk->get_if<E::PathSubquery>();
    if (sub == nullptr) return std::nullopt;
    const ir::IrPathSelect& p = *sub->path;
    const auto* scalar = p.result.get_if<ir::IrPathResult::Scalar>();
    if (!p.joins.empty() || p.filter || !p.order_by.empty() || p.offset || p.limit || p.distinct ||
        !p.poly_implementors.empty() || scalar == nullptr || scalar->tuple_shape || !is_aggregate_call(scalar->value)) {
        return std::nullopt;
    }
    return Aggregate{.field = field, .rows = &p.root, .filter = nullptr, .value = &scalar->value, .walk = walk};
}

// The field's value with its walk read off the pass's column.
std::string read_off(const ir::IrExpr& field, const Aggregate& a, const std::string& column) {
    if (a.walk == &field || a.walk == nullptr) return column;
    ir::IrExpr with_default = field;
    with_default.get_if<ir::IrFunctionCall>()->args.front() = ir::IrExpr(ir::IrExpr::RawSql{column});
    return emit_expr(with_default);
}

}  // namespace

AggregatePasses aggregate_passes(const std::vector<ir::NamedIrExpr>& fields) {
    AggregatePasses out;
    out.values.resize(fields.size());
    // The aggregates by the rows they read, in the order the fields first read them.
    std::vector<std::pair<std::string, std::vector<Aggregate>>> tables;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto a = counted_rows(i, fields[i].second);
        if (!a) a = walked_rows(i, fields[i].second);
        if (!a) continue;
        std::string rows = source_ref(*a->rows);
        auto at = std::ranges::find(tables, rows, &std::pair<std::string, std::vector<Aggregate>>::first);
        if (at == tables.end()) {
            tables.emplace_back(std::move(rows), std::vector<Aggregate>{});
            at = std::prev(tables.end());
        }
        at->second.push_back(*a);
    }
    std::size_t passes = 0;
    for (const auto& [rows, aggregates] : tables) {
        if (aggregates.size() < 2) continue;
        const std::string pass = "_p" + std::to_string(passes++);
        const std::string& alias = aggregates.front().rows->alias;
        std::string columns;
        for (const Aggregate& a : aggregates) {
            // Each read its rows under its own alias: here they are the pass's.
            const context::RowAliasScope same_rows(a.rows->alias, alias);
            const std::string column = "_a" + std::to_string(a.field);
            if (!columns.empty()) columns += ", ";
            columns += a.value != nullptr ? emit_expr(*a.value) : "count(*)";
            if (a.filter != nullptr) columns += " FILTER (WHERE " + emit_expr(*a.filter) + ")";
            columns += " AS " + qi(column);
            out.values[a.field] = read_off(fields[a.field].second, a, qi(pass) + "." + qi(column));
        }
        if (!out.from.empty()) out.from += ", ";
        out.from += "(SELECT " + columns + " FROM " + rows + " AS " + qi(alias) + ") AS " + qi(pass);
    }
    return out;
}

}  // namespace zorva::sql
