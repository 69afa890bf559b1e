#include "core/sql/distinct_walk.hpp"

#include <algorithm>
#include <vector>

#include "common/sql_quote.hpp"
#include "core/sql/conditions_of.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/multi_link.hpp"
#include "core/sql/path_select.hpp"
#include "core/sql/source_ref.hpp"
#include "core/sql/step_refs.hpp"

namespace zorva::sql {
namespace {

using J = ir::IrPathJoin;

struct Column {
    std::string alias;
    std::string name;
    std::string text() const { return qi(alias) + "." + qi(name); }
};

// One row of the walk: a root, an object or a junction row, read from `ref`
// under `alias`, tied to the row before it by `own` = `before`.
struct Level {
    std::string ref;
    std::string alias;
    Column own;
    Column before;
    std::vector<const ir::IrExpr*> conditions;  // the filter's conditions on this row alone
    // An object row of a type's own tables: a junction of that type after it names
    // only rows that are there, so that the row need not be read for its id.
    bool typed_rows = false;
    // A junction whose `source` is the row before it, of a table (or tables) whose
    // rows name rows of that type's tables.
    bool owned_junction = false;
    // An index finds the rows of the level before by `before`.
    bool before_indexed = true;
};

Level level(std::string ref, std::string alias, Column own, Column before) {
    Level out;
    out.ref = std::move(ref);
    out.alias = std::move(alias);
    out.own = std::move(own);
    out.before = std::move(before);
    return out;
}

bool plain_junction(const ir::IrSource::From& junction) {
    return std::holds_alternative<ir::IrSource::Table>(junction) ||
           std::holds_alternative<ir::IrSource::Inherited>(junction);
}

// The levels of the walk, root first; none for a step that is no link followed
// forward (a walk back through a backlink gathers no rows into fewer objects).
std::optional<std::vector<Level>> levels_of(const ir::IrPathSelect& path) {
    std::vector<Level> out;
    out.push_back(level(source_ref(path.root), path.root.alias, {}, {}));
    out.back().typed_rows = path.root.table() != nullptr;
    for (const ir::IrPathJoin& join : path.joins) {
        const std::string before = out.back().alias;
        const ir::IrSource& target = join_target(join);
        Level object = level(source_ref(target), target.alias, {target.alias, "id"}, {});
        switch (join.kind()) {
            case J::kind_of<J::Single>: {
                const auto& j = *join.get_if<J::Single>();
                if (j.source_alias != before) return std::nullopt;
                object.before = {before, j.fk_col};
                object.before_indexed = j.source_indexed;
                object.typed_rows = target.table() != nullptr;
                break;
            }
            case J::kind_of<J::Multi>: {
                const auto& j = *join.get_if<J::Multi>();
                if (j.source_alias != before) return std::nullopt;
                Level junction = level({}, j.junction_alias, {}, {before, "id"});
                std::string target_col;
                if (const auto* s = j.join.get_if<ir::IrMultiLinkJoin::Standard>()) {
                    junction.ref = junction_ref(s->junction);
                    junction.own = {j.junction_alias, "source"};
                    junction.owned_junction = plain_junction(s->junction);
                    target_col = "target";
                } else if (const auto* t = j.join.get_if<ir::IrMultiLinkJoin::Through>()) {
                    junction.ref = junction_ref(t->junction);
                    junction.own = {j.junction_alias, t->source_col};
                    target_col = t->target_col;
                    object.before_indexed = false;
                } else {
                    return std::nullopt;
                }
                out.push_back(std::move(junction));
                object.before = {j.junction_alias, target_col};
                object.typed_rows = target.table() != nullptr;
                break;
            }
            default: return std::nullopt;
        }
        out.push_back(std::move(object));
    }
    return out;
}

// Each condition to the one row it reads (a condition reading none, to the last);
// false where one reads two rows of the walk.
bool place_conditions(const ir::IrPathSelect& path, std::vector<Level>& levels) {
    if (!path.filter) return true;
    std::vector<const ir::IrExpr*> conditions;
    conditions_of(*path.filter, conditions);
    for (const ir::IrExpr* c : conditions) {
        StepNames read;
        collect_step_column_refs(*c, read);
        Level* at = nullptr;
        for (Level& level : levels) {
            if (!read.contains(level.alias)) continue;
            if (at != nullptr) return false;
            at = &level;
        }
        (at != nullptr ? *at : levels.back()).conditions.push_back(c);
    }
    return true;
}

// `Loan.book.tags`: the loan's `book_id` is the junction's `source` already, and
// `Member.wishlist`'s `source` a member's id.
void skip_id_rows(std::vector<Level>& levels) {
    for (std::size_t i = 0; i + 1 < levels.size();) {
        Level& row = levels[i];
        Level& next = levels[i + 1];
        if (row.typed_rows && row.conditions.empty() && next.owned_junction && (i == 0 || row.own.name == "id") &&
            next.before.alias == row.alias && next.before.name == "id") {
            next.before = row.before;
            next.before_indexed = row.before_indexed;
            levels.erase(levels.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// Whether each level is best read once per row of the level after it, by an
// index, stopping at its first row: where the walk goes through two single links
// or more, each gathering many rows into one object (`Loan.book.author`), from
// every row of the root's table (a walk from a few of them is left to the
// planner, which may start there), and an index finds every level's rows. The
// planner's own choice, hashing every row of each level, reads the whole walk
// there; elsewhere it is the better one.
bool probed_back(const ir::IrPathSelect& path, const std::vector<Level>& levels) {
    if (path.root.table() == nullptr || path.joins.size() < 2 ||
        !std::ranges::all_of(path.joins, [](const ir::IrPathJoin& j) { return j.is<J::Single>(); })) {
        return false;
    }
    for (const Level& level : levels) {
        if (level.alias == path.root.alias && !level.conditions.empty()) return false;
        if (&level != &levels.front() && !level.before_indexed) return false;
    }
    return true;
}

// "EXISTS (…)" of the rows from level `i` back to the root, tied to level i + 1;
// `probed`: each kept a sub-plan of its own (OFFSET 0), which stops at its first row.
std::string exists_back(const std::vector<Level>& levels, std::size_t i, bool probed) {
    const Level& row = levels[i];
    const Level& after = levels[i + 1];
    std::string out = "EXISTS (SELECT 1 FROM " + row.ref + " AS " + qi(row.alias) + " WHERE " + after.own.text() +
                      " = " + after.before.text();
    for (const ir::IrExpr* c : row.conditions) out += " AND " + emit_expr(*c);
    if (i > 0) out += " AND " + exists_back(levels, i - 1, probed);
    out += probed ? " OFFSET 0)" : ")";
    return out;
}

}  // namespace

std::optional<std::string> distinct_walk_from(const ir::IrPathSelect& path) {
    const auto* scalar = path.result.get_if<ir::IrPathResult::Scalar>();
    const auto* value = scalar != nullptr ? scalar->value.get_if<ir::IrExpr::ColumnRef>() : nullptr;
    if (value == nullptr || path.joins.empty() || !path.poly_implementors.empty()) return std::nullopt;
    auto levels = levels_of(path);
    if (!levels || levels->back().alias != value->alias || !place_conditions(path, *levels)) return std::nullopt;
    skip_id_rows(*levels);
    const bool probed = probed_back(path, *levels);
    const Level& last = levels->back();
    std::string out = "\nFROM " + last.ref + " AS " + qi(last.alias) + "\nWHERE ";
    for (const ir::IrExpr* c : last.conditions) out += emit_expr(*c) + " AND ";
    out += exists_back(*levels, levels->size() - 2, probed);
    return out;
}

}  // namespace zorva::sql
