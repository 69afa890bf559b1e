#include "core/sql/shared_values.hpp"

#include <algorithm>

#include "common/sql_lexer.hpp"
#include "common/sql_quote.hpp"
#include "core/ir/holds_query.hpp"
#include "core/ir/aggregate_value.hpp"
#include "core/sql/anchored_path.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/expr_text.hpp"
#include "core/sql/path_select.hpp"

namespace zorva::sql {
namespace {

using E = ir::IrExpr;

bool counts_rows(const ir::IrExpr& e) {
    const auto* call = e.get_if<ir::IrFunctionCall>();
    return call != nullptr && call->sql_template == "count(*)" && call->args.empty();
}

// The rows a walk tied to the outer row reads, started from its first step's rows
// (a backlink's owners or their junction, a multi-link's junction), which name
// the outer row by a key; each form, the aliases it must read for nothing else (a
// literal that spells one reads nothing), and whether an index gives its rows in the
// key's order (a backlink's owners' indexed link column, a junction's key, whose
// first column is its source).
struct KeyedForm {
    ir::IrPathSelect keyed;
    std::vector<std::string> unread;
    bool key_ordered = false;
};

std::vector<KeyedForm> keyed_forms(const ir::IrPathSelect& path) {
    std::vector<KeyedForm> out;
    for (const bool skip_owner : {true, false}) {
        auto keyed = from_first_backlink(path, skip_owner);
        if (!keyed) continue;
        std::vector<std::string> unread{path.root.alias};
        // The owners skipped.
        const auto* junction = path.joins.front().get_if<ir::IrPathJoin::BacklinkMulti>();
        if (skip_owner) unread.push_back(junction->target.alias);
        const auto* backlink = path.joins.front().get_if<ir::IrPathJoin::BacklinkSingle>();
        const bool ordered = backlink != nullptr && backlink->owner_indexed;
        out.push_back(KeyedForm{std::move(*keyed), std::move(unread), ordered});
    }
    if (auto keyed = from_first_junction(path)) out.push_back(KeyedForm{std::move(*keyed), {path.root.alias}, true});
    return out;
}

// `(SELECT k, v ... GROUP BY k)` of an aggregate of a walk tied to the outer row
// by the key k of its first step's rows, and the value read off its joined row
// `row` (what the value has over no rows where the row found none): a count of
// the walk's rows, or an aggregate with its default (`coalesce(sum(…), 0)`); none
// for any other value, or where the walk reads the outer row otherwise.
std::optional<std::pair<std::string, std::string>> grouped_by_key(const ir::IrExpr& value,
                                                                  const std::string& outer_alias,
                                                                  const std::string& row) {
    const ir::IrExpr* walk = &value;
    const auto* with_default = value.get_if<ir::IrFunctionCall>();
    if (with_default != nullptr && with_default->name == "coalesce" && !with_default->schema &&
        !with_default->sql_template && with_default->args.size() == 2) {
        walk = &with_default->args.front();
    } else {
        with_default = nullptr;
    }
    const auto* sub = walk->get_if<E::PathSubquery>();
    if (sub == nullptr) return std::nullopt;
    const ir::IrPathSelect& path = *sub->path;
    const auto* scalar = path.result.get_if<ir::IrPathResult::Scalar>();
    if (scalar == nullptr || !path.order_by.empty() || path.offset || path.limit || path.distinct) return std::nullopt;
    const bool counted = with_default == nullptr && counts_rows(scalar->value);
    if (!counted && (with_default == nullptr || !ir::is_aggregate_value(scalar->value))) return std::nullopt;
    for (auto& [keyed, unread, key_ordered] : keyed_forms(path)) {
        // The tie, `"owner"."key" = "outer"."id"`, then the walk's own filter.
        const ir::IrExpr* tie = &*keyed.filter;
        const ir::IrExpr* rest = nullptr;
        if (const auto* op = tie->get_if<ir::Box<ir::IrBinOp>>(); op && (*op)->op == ir::BinOpKind::And) {
            tie = &(*op)->left;
            rest = &(*op)->right;
        }
        const auto& eq = **tie->get_if<ir::Box<ir::IrBinOp>>();
        const auto* outer = eq.right.get_if<E::ColumnRef>();
        if (outer == nullptr || outer->alias != outer_alias) return std::nullopt;
        std::string text = "SELECT ";
        if (counted && key_ordered && keyed.joins.empty() && rest == nullptr) {
            // Only the keys are counted: read in their order off the key's index,
            // they are counted as they come, without the rows, where hashing every
            // row's key cost more than the counts of an index's ranges.
            text += "\"k\", count(*) AS \"v\"\nFROM (SELECT ";
            append_expr(text, eq.left);
            text += " AS \"k\" FROM " + emit_path_joins(keyed.root, keyed.joins) + " ORDER BY 1) AS \"_keys\"";
        } else {
            append_expr(text, eq.left);
            text += " AS \"k\", ";
            append_expr(text, scalar->value);
            text += " AS \"v\"\nFROM ";
            text += emit_path_joins(keyed.root, keyed.joins);
            if (rest != nullptr) {
                text += "\nWHERE ";
                append_expr(text, *rest);
            }
        }
        text += "\nGROUP BY 1";
        // Read for nothing else: the outer row, the walk's first row, the owners skipped.
        unread.push_back(outer_alias);
        if (std::ranges::any_of(unread, [&](const std::string& a) { return names_quoted(text, a); })) {
            continue;
        }
        const std::string read = row + ".\"v\"";
        if (counted) return std::pair{std::move(text), "COALESCE(" + read + ", 0)"};
        ir::IrFunctionCall around = *with_default;
        around.args.front() = ir::IrExpr(E::RawSql{read});
        return std::pair{std::move(text), emit_expr(ir::IrExpr(std::move(around)))};
    }
    return std::nullopt;
}

}  // namespace

std::optional<SharedValues> share_shape_values(const std::vector<ir::IrSort>& order_by, const ir::IrSelect& select,
                                               const ir::IrSource& source,
                                               const std::vector<ir::IrShapePointer>& shape,
                                               std::vector<std::string>& slots) {
    std::optional<SharedValues> out;
    std::vector<std::pair<std::string_view, std::string>> shared;  // (pointer name, its value's column)
    for (std::size_t k = 0; k < order_by.size(); ++k) {
        const ir::IrSort& sort = order_by[k];
        if (!sort.shape_value) continue;
        std::string column;
        if (const auto seen = std::ranges::find(shared, *sort.shape_value, [](const auto& s) { return s.first; });
            seen != shared.end()) {
            column = seen->second;
        } else {
            const auto at = std::ranges::find_if(shape, [&](const ir::IrShapePointer& p) {
                const auto* c = p.get_if<ir::IrComputedPointer>();
                return c != nullptr && c->alias == *sort.shape_value;
            });
            if (at == shape.end()) continue;
            const ir::IrExpr& value = at->get_if<ir::IrComputedPointer>()->expr;
            if (!ir::holds_query(value)) continue;
            const std::size_t slot = static_cast<std::size_t>(at - shape.begin()) + 1;
            if (!out) out.emplace(SharedValues{"", order_by});
            const std::string row = qi("_value" + std::to_string(shared.size()));
            // Every row's count is wanted: counted once, grouped.
            if (auto grouped = select.filter ? std::nullopt : grouped_by_key(value, source.alias, row)) {
                out->joins += "\nLEFT JOIN (" + grouped->first + ") AS " + row + " ON " + row + ".\"k\" = " +
                              qi(source.alias) + ".\"id\"";
                column = std::move(grouped->second);
            } else {
                // OFFSET 0 keeps the planner from pulling the value up into both places again.
                out->joins += "\nCROSS JOIN LATERAL (SELECT " + slots[slot] + " AS \"v\" OFFSET 0) AS " + row;
                column = row + ".\"v\"";
            }
            slots[slot] = column;
            shared.emplace_back(*sort.shape_value, column);
        }
        out->order_by[k] = ir::IrSort{ir::IrExpr::RawSql{column}, sort.direction, sort.nulls, std::nullopt};
    }
    return out;
}

}  // namespace zorva::sql
