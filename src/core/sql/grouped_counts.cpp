#include "core/sql/grouped_counts.hpp"

#include <vector>

#include "common/sql_quote.hpp"
#include "core/sql/conditions_of.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/exists_test.hpp"
#include "core/sql/path_select.hpp"
#include "core/sql/source_ref.hpp"
#include "core/sql/step_refs.hpp"

namespace zorva::sql {
namespace {

using E = ir::IrExpr;

bool reads_loop(const ir::IrExpr& e, const std::string& var) {
    StepReads reads;
    collect_step_column_refs(e, reads);
    return reads.loops.contains(var);
}

// Whether the expression reads the variable of any loop.
bool reads_any_loop(const ir::IrExpr& e) {
    StepReads reads;
    collect_step_column_refs(e, reads);
    return !reads.loops.empty();
}

std::string and_of(const std::vector<const ir::IrExpr*>& conditions) {
    std::string out;
    for (const ir::IrExpr* c : conditions) out += (out.empty() ? "" : " AND ") + emit_expr(*c);
    return out;
}

// The rows' value a condition ties to the loop's variable, and the rows of single
// links it is read through: `t2.country = c` under EXISTS (… t2.id = t1.author_id …).
struct Tie {
    std::string joins;
    std::string key;
};

bool is_loop_value(const ir::IrExpr& e, const std::string& var) {
    const auto* v = e.get_if<E::ForVar>();
    return v != nullptr && v->name == var && v->pg_type != "jsonb";
}

std::optional<Tie> tie_of(const ir::IrExpr& condition, const std::string& var) {
    if (const auto* b = condition.get_if<ir::Box<ir::IrBinOp>>(); b != nullptr && (*b)->op == ir::BinOpKind::Eq) {
        const ir::IrExpr& l = (*b)->left;
        const ir::IrExpr& r = (*b)->right;
        if (is_loop_value(r, var) && !reads_any_loop(l)) return Tie{"", emit_expr(l)};
        if (is_loop_value(l, var) && !reads_any_loop(r)) return Tie{"", emit_expr(r)};
        return std::nullopt;
    }
    const auto test = exists_test(condition);
    if (!test) return std::nullopt;
    const auto [rows, filter] = *test;
    // One row of a single link, found by its key: joined, it is one row or none.
    const std::string& alias = rows->alias;
    std::vector<const ir::IrExpr*> conditions;
    conditions_of(*filter, conditions);
    const ir::IrExpr* key = nullptr;
    const ir::IrExpr* tied = nullptr;
    std::vector<const ir::IrExpr*> others;
    for (const ir::IrExpr* c : conditions) {
        const auto* eq = c->get_if<ir::Box<ir::IrBinOp>>();
        const auto* id = eq != nullptr && (*eq)->op == ir::BinOpKind::Eq ? (*eq)->left.get_if<E::ColumnRef>() : nullptr;
        if (key == nullptr && id != nullptr && id->alias == alias && id->column == "id" &&
            (*eq)->right.is<E::ColumnRef>()) {
            key = c;
        } else if (reads_loop(*c, var)) {
            if (tied != nullptr) return std::nullopt;
            tied = c;
        } else {
            if (reads_any_loop(*c)) return std::nullopt;
            others.push_back(c);
        }
    }
    if (key == nullptr || tied == nullptr) return std::nullopt;
    auto inner = tie_of(*tied, var);
    if (!inner) return std::nullopt;
    others.insert(others.begin(), key);
    return Tie{"\nJOIN " + source_ref(*rows) + " AS " + qi(alias) + " ON " + and_of(others) + inner->joins,
               std::move(inner->key)};
}

// "SELECT k, count(…) … GROUP BY 1" of rows `from` (its FROM text) whose filter ties
// them to the loop's variable.
std::optional<std::string> counts_by_value(const std::string& from, const std::string& counted,
                                           const ir::IrExpr& filter, const std::string& var) {
    std::vector<const ir::IrExpr*> conditions;
    conditions_of(filter, conditions);
    std::optional<Tie> tie;
    std::vector<const ir::IrExpr*> others;
    for (const ir::IrExpr* c : conditions) {
        if (reads_loop(*c, var)) {
            if (tie) return std::nullopt;
            tie = tie_of(*c, var);
            if (!tie) return std::nullopt;
        } else {
            if (reads_any_loop(*c)) return std::nullopt;
            others.push_back(c);
        }
    }
    if (!tie) return std::nullopt;
    std::string sql = "SELECT " + tie->key + " AS \"k\", " + counted + " AS \"v\"\nFROM " + from + tie->joins;
    if (!others.empty()) sql += "\nWHERE " + and_of(others);
    return sql + "\nGROUP BY 1";
}

// `count(Book filter …)`: the rows of one bound source.
std::optional<std::string> counted_rows(const ir::IrExpr& value, const std::string& var) {
    const auto* agg = value.get_if<E::AggOverQuery>();
    if (agg == nullptr || agg->fn_name != "count") return std::nullopt;
    const ir::IrSelect& s = *agg->inner;
    const auto* bound = s.rows.size() == 1 ? s.rows.front().get_if<ir::IrRowSource::Bound>() : nullptr;
    if (bound == nullptr || !s.filter || s.distinct || !s.order_by.empty() || s.offset || s.limit || s.dml_source ||
        s.lock || s.polymorphic || !s.poly_implementors.empty()) {
        return std::nullopt;
    }
    return counts_by_value(source_ref(bound->source) + " AS " + qi(bound->source.alias), "count(*)", *s.filter, var);
}

// The junction's column that holds the id of the objects of a walk's last step,
// a multi-link whose own table always names a row of its target: the walk's
// joins without the targets' rows. None for any other walk, or where the filter
// reads more of the targets than their ids.
std::optional<std::string> targets_by_junction(std::vector<ir::IrPathJoin>& joins, const ir::IrExpr& counted,
                                               const ir::IrExpr& filter) {
    auto* last = joins.empty() ? nullptr : joins.back().get_if<ir::IrPathJoin::Multi>();
    const auto* id = counted.get_if<E::ColumnRef>();
    if (last == nullptr || !last->target_present || id == nullptr || id->alias != last->target.alias ||
        id->column != "id") {
        return std::nullopt;
    }
    StepNames read;
    collect_step_column_refs(filter, read);
    if (read.contains(last->target.alias)) return std::nullopt;
    const auto* through = last->join.get_if<ir::IrMultiLinkJoin::Through>();
    last->target_skipped = true;
    return qi(last->junction_alias) + "." + qi(through != nullptr ? through->target_col : "target");
}

// `count((select Book filter …).tags)`: the count of the values of a walk from
// them, counted where the walk reads them; of the objects of a multi-link, their
// ids in the link's own table, which names only rows its target's table holds.
std::optional<std::string> counted_values(const ir::IrExpr& value, const std::string& var) {
    const auto* walk = value.get_if<E::PathSubquery>();
    if (walk == nullptr) return std::nullopt;
    const ir::IrPathSelect& p = *walk->path;
    const auto* scalar = p.result.get_if<ir::IrPathResult::Scalar>();
    const auto* count = scalar != nullptr ? scalar->value.get_if<ir::IrFunctionCall>() : nullptr;
    if (count == nullptr || count->name != "count" || count->schema || count->args.size() != 1 ||
        count->sql_template || !p.filter || !p.order_by.empty() || p.offset || p.limit || p.distinct ||
        !p.poly_implementors.empty() || reads_any_loop(scalar->value)) {
        return std::nullopt;
    }
    std::vector<ir::IrPathJoin> joins = p.joins;
    if (auto ids = targets_by_junction(joins, count->args.front(), *p.filter)) {
        return counts_by_value(emit_path_joins(p.root, joins), "count(" + *ids + ")", *p.filter, var);
    }
    return counts_by_value(emit_path_joins(p.root, p.joins), emit_expr(scalar->value), *p.filter, var);
}

bool iterates_distinct(const ir::IrForIterator& iterator) {
    const auto* query = iterator.get_if<ir::IrForIterator::Query>();
    if (query == nullptr || !query->scalar) return false;
    // An ordered loop gives its rows in the order of its values, which the joins
    // need not keep.
    if (const auto* p = query->stmt->get_if<ir::IrPathSelect>()) return p->distinct && p->order_by.empty();
    const auto* s = query->stmt->get_if<ir::IrSelect>();
    return s != nullptr && s->distinct && s->order_by.empty();
}

// The values of the body's one row, in order: a free object's or a named
// tuple's fields, a tuple's elements; none for a row of any other form, or a
// tuple that gives other rows than one (elements unnested, or none at all).
std::vector<ir::IrExpr*> row_values(ir::IrFreeExpr& row) {
    std::vector<ir::IrExpr*> out;
    if (auto* object = row.get_if<ir::IrFreeExpr::FreeObject>()) {
        for (auto& field : object->fields) out.push_back(&field.second);
    } else if (auto* named = row.get_if<ir::IrFreeExpr::NamedTupleRow>(); named && named->unnested.empty() && !named->present) {
        for (auto& field : named->fields) out.push_back(&field.second);
    } else if (auto* tuple = row.get_if<ir::IrFreeExpr::Tuple>(); tuple && tuple->unnested.empty() && !tuple->present) {
        for (auto& element : tuple->elements) out.push_back(&element);
    }
    return out;
}

}  // namespace

std::optional<GroupedCounts> grouped_counts(const ir::IrFor& loop, const ir::IrSelect& body, const std::string& source) {
    if (!iterates_distinct(loop.iterator) || body.rows.size() != 1 || body.filter || !body.order_by.empty() ||
        body.offset || body.limit || body.distinct || !body.rows.front().is<ir::IrFreeExpr>()) {
        return std::nullopt;
    }
    GroupedCounts grouped{"", body};
    bool counted = false;
    const std::vector<ir::IrExpr*> values = row_values(*grouped.body.rows.front().get_if<ir::IrFreeExpr>());
    for (std::size_t i = 0; i < values.size(); ++i) {
        ir::IrExpr& value = *values[i];
        auto counts = counted_rows(value, loop.var_name);
        if (!counts) counts = counted_values(value, loop.var_name);
        if (!counts) continue;
        const std::string row = qi("_count" + std::to_string(i));
        grouped.joins += "\nLEFT JOIN (" + *counts + ") AS " + row + " ON " + row + ".\"k\" = " + qi(source) + ".\"v\"";
        value = ir::IrExpr(E::RawSql{"coalesce(" + row + ".\"v\", 0)"});
        counted = true;
    }
    if (!counted) return std::nullopt;
    return grouped;
}

}  // namespace zorva::sql
