#include "core/sql/aggregate_passes.hpp"

#include <vector>

#include "common/sql_quote.hpp"
#include "core/ir/aggregate_value.hpp"
#include "core/sql/conditions_of.hpp"
#include "core/sql/context.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/exists_test.hpp"
#include "core/sql/source_ref.hpp"
#include "core/sql/step_refs.hpp"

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

// `max(Loan.due_on)` over a column an index leads: one probe of the index alone,
// which the pass would replace by a read of every row.
bool is_index_probe(const ir::IrExpr& value) {
    const ir::IrExpr* v = &value;
    while (const auto* cast = v->get_if<ir::Box<ir::IrTypeCast>>()) v = &(*cast)->expr;
    const auto* call = v->get_if<ir::IrFunctionCall>();
    return call != nullptr && call->index_probe;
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
        !p.poly_implementors.empty() || scalar == nullptr || scalar->tuple_shape || !ir::is_aggregate_value(scalar->value) ||
        is_index_probe(scalar->value)) {
        return std::nullopt;
    }
    return Aggregate{.field = field, .rows = &p.root, .filter = nullptr, .value = &scalar->value, .walk = walk};
}

// `EXISTS (SELECT 1 FROM "Book" AS "t5" WHERE "t5"."id" = "t4"."book_id" AND …)`,
// a test through a link of the row `alias` that reads that row for its key alone,
// as `"t4"."book_id" IN (SELECT "t5"."id" … WHERE …)`: the server runs the
// sub-select once and hashes it, where it ran the test once for every row of the
// pass. A row without the key is not counted either way.
std::optional<std::string> membership(const ir::IrExpr& condition, const std::string& alias) {
    const auto test = exists_test(condition);
    if (!test) return std::nullopt;
    const auto [rows, filter] = *test;
    std::vector<const ir::IrExpr*> conditions;
    conditions_of(*filter, conditions);
    std::optional<std::string> key;
    std::string rest;
    for (const ir::IrExpr* c : conditions) {
        const auto* eq = c->get_if<ir::Box<ir::IrBinOp>>();
        const auto* inner = eq != nullptr && (*eq)->op == ir::BinOpKind::Eq ? (*eq)->left.get_if<E::ColumnRef>() : nullptr;
        const auto* outer = inner != nullptr ? (*eq)->right.get_if<E::ColumnRef>() : nullptr;
        if (!key && outer != nullptr && inner->alias == rows->alias && outer->alias == alias) {
            key = emit_expr((*eq)->right) + " IN (SELECT " + emit_expr((*eq)->left);
            continue;
        }
        StepNames read;
        collect_step_column_refs(*c, read);
        if (read.contains(alias)) return std::nullopt;
        rest += (rest.empty() ? "" : " AND ") + emit_expr(*c);
    }
    if (!key) return std::nullopt;
    std::string out = *key + " FROM " + source_ref(*rows) + " AS " + qi(rows->alias);
    if (!rest.empty()) out += " WHERE " + rest;
    return out + ")";
}

// The condition of one aggregate of the pass, each test through a link as membership.
std::string filter_text(const ir::IrExpr& filter, const std::string& alias) {
    std::vector<const ir::IrExpr*> conditions;
    conditions_of(filter, conditions);
    std::string out;
    for (const ir::IrExpr* c : conditions) {
        if (!out.empty()) out += " AND ";
        auto in = membership(*c, alias);
        out += in ? *in : emit_expr(*c);
    }
    return out;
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
            if (a.filter != nullptr) columns += " FILTER (WHERE " + filter_text(*a.filter, a.rows->alias) + ")";
            columns += " AS " + qi(column);
            out.values[a.field] = read_off(fields[a.field].second, a, qi(pass) + "." + qi(column));
        }
        if (!out.from.empty()) out.from += ", ";
        out.from += "(SELECT " + columns + " FROM " + rows + " AS " + qi(alias) + ") AS " + qi(pass);
    }
    return out;
}

}  // namespace zorva::sql
