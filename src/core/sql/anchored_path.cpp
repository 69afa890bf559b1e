#include "core/sql/anchored_path.hpp"

#include "common/sql_lexer.hpp"
#include "core/ir/build.hpp"
#include "core/sql/fanout.hpp"

namespace zorva::sql {
namespace {

using E = ir::IrExpr;
using J = ir::IrPathJoin;

const E::ColumnRef* id_column(const ir::IrExpr& e) {
    const auto* c = e.get_if<E::ColumnRef>();
    return c != nullptr && c->column == "id" ? c : nullptr;
}

// The enclosing row's column that names the root in `"root"."id" = "outer"."id"`
// (the row itself) or `"root"."id" = "outer"."route_id"` (the object of the row's
// link), or null.
const E::ColumnRef* outer_id(const ir::IrExpr& e, const std::string& root) {
    const auto* op = e.get_if<ir::Box<ir::IrBinOp>>();
    if (op == nullptr || (*op)->op != ir::BinOpKind::Eq) return nullptr;
    const auto* left = id_column((*op)->left);
    const auto* right = (*op)->right.get_if<E::ColumnRef>();
    if (left == nullptr || right == nullptr || left->alias != root || right->alias == root) return nullptr;
    return right;
}

// The enclosing row a select of a walk from a fresh read of it (or of the object
// its link names) is tied to, and the walk's own filter after the tie; none for
// any other select.
struct RootTie {
    const E::ColumnRef* outer = nullptr;
    const ir::IrExpr* rest = nullptr;
};

std::optional<RootTie> root_tie(const ir::IrPathSelect& path) {
    if (path.root.table() == nullptr || source_fanout(path.root) != nullptr || !path.poly_implementors.empty() ||
        path.joins.empty() || !path.filter) {
        return std::nullopt;
    }
    // The tie alone, or the tie and the walk's own filter.
    const ir::IrExpr* tie = &*path.filter;
    const ir::IrExpr* rest = nullptr;
    if (const auto* op = path.filter->get_if<ir::Box<ir::IrBinOp>>(); op && (*op)->op == ir::BinOpKind::And) {
        tie = &(*op)->left;
        rest = &(*op)->right;
    }
    const E::ColumnRef* outer = outer_id(*tie, path.root.alias);
    if (outer == nullptr) return std::nullopt;
    return RootTie{outer, rest};
}

}  // namespace

std::optional<ir::IrPathSelect> from_first_backlink(const ir::IrPathSelect& path, bool skip_owner) {
    const auto tied_to = root_tie(path);
    if (!tied_to) return std::nullopt;
    const auto* backlink = path.joins.front().get_if<J::BacklinkSingle>();
    const auto* junction = path.joins.front().get_if<J::BacklinkMulti>();
    if (junction != nullptr && !junction->owner_present) junction = nullptr;
    if (skip_owner && junction == nullptr) return std::nullopt;
    if (backlink != nullptr ? backlink->source_alias != path.root.alias
                            : junction == nullptr || junction->source_alias != path.root.alias) {
        return std::nullopt;
    }
    const auto [outer, rest] = *tied_to;
    ir::IrPathSelect out = path;
    const auto tied = [&](std::string alias, std::string column) {
        ir::IrExpr keyed = ir::build::eq(ir::build::col(std::move(alias), std::move(column), "uuid"),
                                         ir::build::col(outer->alias, outer->column, outer->pg_type));
        out.filter = rest != nullptr ? ir::build::and_(std::move(keyed), *rest) : std::move(keyed);
    };
    if (backlink != nullptr) {
        tied(backlink->target.alias, backlink->fk_col);
        out.root = backlink->target;
        out.joins.erase(out.joins.begin());
        return out;
    }
    // From the junction's rows that name the row; the owners are joined by the
    // junction's other column, or not at all where nothing reads more than their id.
    tied(junction->junction_alias, junction->current_col);
    out.root = ir::IrSource{.row_kind = junction->target.row_kind, .from = junction->junction,
                            .alias = junction->junction_alias, .poly = std::nullopt};
    if (skip_owner) {
        // The step starts from the junction's row, the root, and joins neither.
        auto& first = *out.joins.front().get_if<J::BacklinkMulti>();
        first.source_alias = junction->junction_alias;
        first.owner_skipped = true;
    } else {
        out.joins.front() =
            ir::IrPathJoin(J::Single{junction->junction_alias, junction->owner_col, junction->target, true, false});
    }
    return out;
}

std::optional<ir::IrPathSelect> from_first_junction(const ir::IrPathSelect& path) {
    const auto tied_to = root_tie(path);
    if (!tied_to) return std::nullopt;
    const auto* multi = path.joins.front().get_if<J::Multi>();
    const auto* standard = multi != nullptr ? multi->join.get_if<ir::IrMultiLinkJoin::Standard>() : nullptr;
    if (standard == nullptr || multi->source_alias != path.root.alias ||
        (!std::holds_alternative<ir::IrSource::Table>(standard->junction) &&
         !std::holds_alternative<ir::IrSource::Inherited>(standard->junction))) {
        return std::nullopt;
    }
    const auto [outer, rest] = *tied_to;
    ir::IrPathSelect out = path;
    ir::IrExpr keyed = ir::build::eq(ir::build::col(multi->junction_alias, "source", "uuid"),
                                     ir::build::col(outer->alias, outer->column, outer->pg_type));
    out.filter = rest != nullptr ? ir::build::and_(std::move(keyed), *rest) : std::move(keyed);
    out.root = ir::IrSource{.row_kind = multi->target.row_kind, .from = standard->junction,
                            .alias = multi->junction_alias, .poly = std::nullopt};
    out.joins.front() = ir::IrPathJoin(J::Single{multi->junction_alias, "target", multi->target, false, false});
    return out;
}

std::string render_from_first_backlink(const ir::IrPathSelect& path,
                                       const std::function<std::string(const ir::IrPathSelect&)>& render) {
    // Without the owners' rows where nothing reads them but their ids.
    if (const auto direct = from_first_backlink(path, true)) {
        std::string text = render(*direct);
        const auto& owner = path.joins.front().get_if<J::BacklinkMulti>()->target.alias;
        if (!names_quoted(text, path.root.alias) && !names_quoted(text, owner)) return text;
    }
    if (const auto direct = from_first_backlink(path, false)) {
        std::string text = render(*direct);
        if (!names_quoted(text, path.root.alias)) return text;
    }
    return render(path);
}

}  // namespace zorva::sql
