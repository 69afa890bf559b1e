#include "core/sql/order_joins.hpp"

#include <algorithm>

#include "common/sql_quote.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/multi_link.hpp"
#include "core/sql/shape_pointer.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {
namespace {

using E = ir::IrExpr;

const E::ColumnRef* column_of(const ir::IrExpr& e, std::string_view alias) {
    const auto* c = e.get_if<E::ColumnRef>();
    return c != nullptr && c->alias == alias ? c : nullptr;
}

// `"alias"."id" = "outer".x`, either way round: the outer row's column x, or null.
const E::ColumnRef* keyed_by(const ir::IrExpr& filter, std::string_view alias, std::string_view outer_alias) {
    const auto* boxed = filter.get_if<ir::Box<ir::IrBinOp>>();
    if (boxed == nullptr || (*boxed)->op != ir::BinOpKind::Eq) return nullptr;
    const auto& op = **boxed;
    const auto keyed = [&](const ir::IrExpr& id, const ir::IrExpr& key) -> const E::ColumnRef* {
        const auto* target = column_of(id, alias);
        return target != nullptr && target->column == "id" ? column_of(key, outer_alias) : nullptr;
    };
    const auto* key = keyed(op.left, op.right);
    return key != nullptr ? key : keyed(op.right, op.left);
}

// Rows of one table, read as they are: a join of them finds the row a key names.
bool plain_table(const ir::IrSource& source) {
    return source.table() != nullptr && source_fanout(source) == nullptr;
}

// The key column and the target's rows of a single link of the shape whose record
// nothing but the link's key selects (no filter of the element, no link
// properties), a row of one table; none for any other.
std::optional<std::pair<std::string, const ir::IrRowSource::Bound*>> keyed_record(const ir::IrSingleLinkPointer& link) {
    const auto* fk = link.correlation.get_if<ir::IrSingleLinkCorrelation::Fk>();
    const ir::IrSelect& sub = link.subquery;
    if (fk == nullptr || fk->target_pk != "id" || !link.link_properties.empty() || sub.rows.size() != 1 || sub.filter ||
        sub.polymorphic) {
        return std::nullopt;
    }
    const auto* bound = sub.rows.front().get_if<ir::IrRowSource::Bound>();
    if (bound == nullptr || !plain_table(bound->source)) return std::nullopt;
    return std::pair{fk->fk_column, bound};
}

// One link joined: the target's row, found by the key that a row already there holds.
struct Hop {
    std::optional<std::size_t> from;  // the hop whose row holds the key; none: the outer row
    std::string key;                  // the key's column
    const ir::IrSource* target = nullptr;
    std::string alias;
    bool present = false;  // the key always names a row of the target's table
    bool inner = false;
};

// An ordering's value, read off a joined row.
struct Read {
    std::size_t hop = 0;
    std::string column;
    std::string pg_type;
};

}  // namespace

class OrderJoinPlan {
public:
    OrderJoinPlan(const ir::IrSource& outer, bool outer_is_table) : outer_(outer), outer_is_table_(outer_is_table) {}

    // The joins `key` reads through, added unless `joined_only` (then none where
    // one of them is not joined yet); none when it reads otherwise.
    std::optional<Read> read(const ir::IrExpr& key, bool joined_only = false) {
        if (const auto* sub = key.get_if<E::Subquery>()) return one_link(*sub->select, joined_only);
        if (const auto* walk = key.get_if<E::PathSubquery>()) return links(*walk->path, joined_only);
        return std::nullopt;
    }

    // The row a single link of the shape reads, joined by its key; none where the
    // link reads otherwise.
    std::optional<std::size_t> link(const ir::IrSingleLinkPointer& link) {
        const auto keyed = keyed_record(link);
        if (!keyed || keyed->second->source.alias == outer_.alias) return std::nullopt;
        // The record's own columns alone: a query nested in it keeps the plan node
        // of the link's rows, which `analyze` reports it under.
        const auto column = [](const ir::IrShapePointer& p) { return p.is<ir::IrScalarPointer>(); };
        if (!std::ranges::all_of(keyed->second->shape, column)) return std::nullopt;
        return hop(std::nullopt, keyed->first, keyed->second->source, link.subquery.keyed_row_present, false);
    }

    // Top-level pointer i of `shape` reads hop's row, which takes the pointer's alias.
    std::optional<std::size_t> claim(const ir::IrSingleLinkPointer& link) {
        const auto keyed = keyed_record(link);
        if (!keyed) return std::nullopt;
        for (std::size_t i = 0; i < hops_.size(); ++i) {
            Hop& hop = hops_[i];
            if (hop.from || hop.key != keyed->first || hop.target->from != keyed->second->source.from) continue;
            if (std::ranges::find(claimed_, i) != claimed_.end()) return std::nullopt;
            claimed_.push_back(i);
            hop.alias = keyed->second->source.alias;
            return i;
        }
        return std::nullopt;
    }

    // Whether hop i is an inner join: its key always names a row, and the row
    // holding the key is always there.
    bool inner(std::size_t i) const { return hops_[i].inner; }
    const std::string& alias(std::size_t i) const { return hops_[i].alias; }

    std::string joins() {
        for (Hop& hop : hops_) hop.inner = hop.present && (hop.from ? hops_[*hop.from].inner : outer_is_table_);
        std::string out;
        for (const Hop& hop : hops_) {
            const std::string ta = qi(hop.alias);
            out += hop.inner ? "\nJOIN " : "\nLEFT JOIN ";
            out += source_ref(*hop.target);
            out += " AS ";
            out += ta;
            out += " ON (";
            out += ta;
            out += ".\"id\" = ";
            out += qi(hop.from ? hops_[*hop.from].alias : outer_.alias);
            out += '.';
            out += qi(hop.key);
            out += ')';
        }
        return out;
    }

private:
    // `(SELECT "t1".x FROM T AS "t1" WHERE "t1"."id" = "t0".fk)`: one column of the
    // row a key of the outer row names, and nothing else.
    std::optional<Read> one_link(const ir::IrSelect& s, bool joined_only) {
        if (s.rows.size() != 1 || !s.order_by.empty() || s.offset || s.limit || s.distinct || s.dml_source ||
            s.polymorphic || s.lock || !s.filter) {
            return std::nullopt;
        }
        const auto* bound = s.rows.front().get_if<ir::IrRowSource::Bound>();
        if (bound == nullptr || bound->shape.size() != 1) return std::nullopt;
        const ir::IrSource& source = bound->source;
        if (!plain_table(source) || source.alias == outer_.alias) return std::nullopt;
        const auto* column = bound->shape.front().get_if<ir::IrScalarPointer>();
        if (column == nullptr || column->column == "__type__") return std::nullopt;
        const E::ColumnRef* key = keyed_by(*s.filter, source.alias, outer_.alias);
        if (key == nullptr) return std::nullopt;
        const auto at = hop(std::nullopt, key->column, source, s.keyed_row_present, joined_only);
        if (!at) return std::nullopt;
        return Read{*at, column->column, column->pg_type};
    }

    // `(SELECT "t4".x FROM T AS "t2" JOIN ... JOIN ... AS "t4" ... WHERE "t2"."id" =
    // "t0"."id")`: the outer row read again from its own table, then single links
    // one after the other to a column of the last one's row; or the same walk
    // started from the object of the outer row's first link (`WHERE "t2"."id" =
    // "t0"."book_id"`), that link a hop of its own.
    std::optional<Read> links(const ir::IrPathSelect& p, bool joined_only) {
        if (!outer_is_table_ || !p.order_by.empty() || p.offset || p.limit || p.distinct ||
            !p.poly_implementors.empty() || !p.filter || !plain_table(p.root)) {
            return std::nullopt;
        }
        const E::ColumnRef* same = keyed_by(*p.filter, p.root.alias, outer_.alias);
        if (same == nullptr) return std::nullopt;
        const bool from_link = same->column != "id";
        if (!from_link && (p.joins.empty() || p.root.from != outer_.from)) return std::nullopt;
        const auto* scalar = p.result.get_if<ir::IrPathResult::Scalar>();
        if (scalar == nullptr || scalar->tuple_shape) return std::nullopt;
        std::string at = p.root.alias;
        for (const ir::IrPathJoin& join : p.joins) {
            const auto* single = join.get_if<ir::IrPathJoin::Single>();
            // A link to a type read through several tables joins their union:
            // the key names one row of it, as of one table.
            if (single == nullptr || single->source_alias != at || single->fk_col == "id" ||
                single->target.table() == nullptr) {
                return std::nullopt;
            }
            at = single->target.alias;
        }
        const E::ColumnRef* column = column_of(scalar->value, at);
        if (column == nullptr) return std::nullopt;
        std::optional<std::size_t> from;
        if (from_link) {
            from = hop(std::nullopt, same->column, p.root, p.keyed_row_present, joined_only);
            if (!from) return std::nullopt;
        }
        for (const ir::IrPathJoin& join : p.joins) {
            const auto& single = *join.get_if<ir::IrPathJoin::Single>();
            from = hop(from, single.fk_col, single.target, single.target_present, joined_only);
            if (!from) return std::nullopt;
        }
        return Read{*from, column->column, column->pg_type};
    }

    std::optional<std::size_t> hop(std::optional<std::size_t> from, const std::string& key,
                                   const ir::IrSource& target, bool present, bool joined_only) {
        for (std::size_t i = 0; i < hops_.size(); ++i) {
            Hop& hop = hops_[i];
            if (hop.from == from && hop.key == key && hop.target->from == target.from) {
                if (!joined_only) hop.present = hop.present && present;
                return i;
            }
        }
        if (joined_only) return std::nullopt;
        hops_.push_back(Hop{from, key, &target, target.alias, present, false});
        return hops_.size() - 1;
    }

    const ir::IrSource& outer_;
    bool outer_is_table_;
    std::vector<Hop> hops_;
    std::vector<std::size_t> claimed_;
};

namespace {

using Plan = OrderJoinPlan;

// The joins of the select whose filter is being written, innermost first.
thread_local const JoinedLinksScope* t_joined = nullptr;

}  // namespace

std::optional<OrderJoins> join_order_links(const std::vector<ir::IrSort>& order_by, const ir::IrSource& outer,
                                           bool outer_is_table, const std::vector<ir::IrShapePointer>& shape,
                                           bool every_row) {
    Plan plan(outer, outer_is_table);
    std::vector<std::optional<Read>> reads;
    reads.reserve(order_by.size());
    for (const ir::IrSort& sort : order_by) reads.push_back(plan.read(sort.expr));
    bool linked = false;
    // (pointer, read): a computed value of the shape read off the joins.
    std::vector<std::pair<std::size_t, Read>> computed;
    if (every_row) {
        for (std::size_t i = 0; i < shape.size(); ++i) {
            if (const auto* link = shape[i].get_if<ir::IrSingleLinkPointer>()) {
                if (plan.link(*link)) linked = true;
            } else if (const auto* value = shape[i].get_if<ir::IrComputedPointer>()) {
                if (auto read = plan.read(value->expr)) {
                    computed.emplace_back(i, *read);
                    linked = true;
                }
            }
        }
    }
    if (!linked && std::ranges::none_of(reads, [](const auto& r) { return r.has_value(); })) return std::nullopt;

    std::vector<std::pair<std::size_t, std::size_t>> claimed;  // (pointer, hop)
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const auto* link = shape[i].get_if<ir::IrSingleLinkPointer>();
        if (link == nullptr) continue;
        if (const auto hop = plan.claim(*link)) claimed.emplace_back(i, *hop);
    }

    OrderJoins out;
    out.joins = plan.joins();
    out.plan = std::make_shared<Plan>(std::move(plan));
    out.order_by.reserve(order_by.size());
    for (std::size_t i = 0; i < order_by.size(); ++i) {
        const ir::IrSort& sort = order_by[i];
        if (!reads[i]) {
            out.order_by.push_back(sort);
            continue;
        }
        const Read& read = *reads[i];
        out.order_by.push_back(ir::IrSort{E::ColumnRef{out.plan->alias(read.hop), read.column, read.pg_type},
                                          sort.direction, sort.nulls, std::nullopt});
    }
    for (const auto& [pointer, hop] : claimed) {
        const auto& link = *shape[pointer].get_if<ir::IrSingleLinkPointer>();
        const auto& bound = *link.subquery.rows.front().get_if<ir::IrRowSource::Bound>();
        const auto [slots, nodes] = linked_record(bound.source, bound.shape, link.link_properties);
        std::string record;
        append_record(record, slots, "        ", "    ");
        // A LEFT JOIN without the row reads NULL for every column: no object.
        out.shape_links.emplace_back(pointer, out.plan->inner(hop) ? std::move(record)
                                                                   : "CASE WHEN " + qi(out.plan->alias(hop)) +
                                                                    ".\"id\" IS NULL THEN NULL ELSE " + record +
                                                                    " END");
    }
    // A LEFT JOIN without the row reads NULL, as the sub-select that finds none.
    for (const auto& [pointer, read] : computed) {
        out.shape_links.emplace_back(pointer, qi(out.plan->alias(read.hop)) + "." + qi(read.column));
    }
    return out;
}

std::optional<OrderJoins> join_filter_links(const ir::IrExpr& filter, const ir::IrSource& outer) {
    if (!plain_table(outer)) return std::nullopt;
    Plan plan(outer, true);
    bool joined = false;
    // The values the filter computes over, not the sub-selects' own clauses.
    std::vector<const ir::IrExpr*> todo{&filter};
    while (!todo.empty()) {
        const ir::IrExpr& e = *todo.back();
        todo.pop_back();
        switch (e.kind()) {
            case E::kind_of<E::Subquery>:
            case E::kind_of<E::PathSubquery>:
                if (plan.read(e)) joined = true;
                break;
            case E::kind_of<ir::Box<ir::IrBinOp>>: {
                const auto& b = **e.get_if<ir::Box<ir::IrBinOp>>();
                todo.push_back(&b.right);
                todo.push_back(&b.left);
                break;
            }
            case E::kind_of<ir::Box<ir::IrUnaryOp>>: todo.push_back(&(*e.get_if<ir::Box<ir::IrUnaryOp>>())->operand); break;
            case E::kind_of<ir::Box<ir::IrTypeCast>>: todo.push_back(&(*e.get_if<ir::Box<ir::IrTypeCast>>())->expr); break;
            case E::kind_of<ir::Box<ir::IrIfElse>>: {
                const auto& i = **e.get_if<ir::Box<ir::IrIfElse>>();
                todo.push_back(&i.else_);
                todo.push_back(&i.if_);
                todo.push_back(&i.condition);
                break;
            }
            case E::kind_of<ir::IrFunctionCall>:
                for (const auto& a : e.get_if<ir::IrFunctionCall>()->args) todo.push_back(&a);
                break;
            default: break;
        }
    }
    if (!joined) return std::nullopt;
    OrderJoins out;
    out.joins = plan.joins();
    out.plan = std::make_shared<Plan>(std::move(plan));
    return out;
}

JoinedLinksScope::JoinedLinksScope(const OrderJoins& joins) : joins_(joins), saved_(t_joined) { t_joined = this; }
JoinedLinksScope::~JoinedLinksScope() { t_joined = saved_; }

std::optional<ir::IrExpr::ColumnRef> joined_link_column(const ir::IrExpr& value) {
    if (t_joined == nullptr || (!value.is<E::Subquery>() && !value.is<E::PathSubquery>())) return std::nullopt;
    Plan& plan = *t_joined->joins_.plan;
    const auto read = plan.read(value, true);
    if (!read) return std::nullopt;
    return E::ColumnRef{plan.alias(read->hop), read->column, read->pg_type};
}

}  // namespace zorva::sql
