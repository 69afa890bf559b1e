// A path through links, ending on a property, read as one existence test per
// link: the target's row whose id the link's column holds (or, through a
// multi-link, a junction row of the object and its target's row), with the
// next level, or the condition on the property, as its filter. PostgreSQL
// turns such tests into semi-joins, which it can start from an index on the
// target (the unique index of `.member.email = $e`); a scalar sub-select
// compared with the value runs once for every row.
//
// A multi-valued path so compared holds when some value meets the comparison,
// as the comparison of its values does; `!=` is the negation of the `=` test. A test is false where the sub-select
// would be null (no link, no value), so it stands only where the two drop the
// same rows: as a condition of a filter (expr/filter.cpp), inside another
// existence test's filter, and as the test of `exists` itself.
#include <algorithm>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/path/link_target.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/schema_index.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/schema/through_links.hpp"

namespace zorva::compiler {
namespace {

using ir::build::uuid_col;

using parse::BinOpKind;

// The operators that are unknown whenever their path operand is: `?=` and
// `?!=` compare an absent value too, `and` and `or` are no comparisons.
bool strict_comparison(BinOpKind op) {
    switch (op) {
        case BinOpKind::Eq:
        case BinOpKind::Ne:
        case BinOpKind::Lt:
        case BinOpKind::Le:
        case BinOpKind::Gt:
        case BinOpKind::Ge:
        case BinOpKind::Like:
        case BinOpKind::Ilike:
        case BinOpKind::NotLike:
        case BinOpKind::NotIlike:
        case BinOpKind::In:
        case BinOpKind::NotIn: return true;
        default: return false;
    }
}

bool tuple_valued(const schema::PropertyDescriptor& p) {
    return p.pg_type.starts_with("__nt__:") || p.tuple_members.has_value();
}

}  // namespace

std::optional<LinkChain> Compiler::link_chain(const schema::TypeDescriptor& subject,
                                              std::span<const parse::PathStep> steps) {
    // The links and objects a statement wrote are not in the tables yet.
    if (steps.size() < 2 || reading_writes()) return std::nullopt;
    std::optional<LinkChain> chain = link_levels(subject, steps.first(steps.size() - 1));
    if (!chain) return std::nullopt;
    const schema::TypeDescriptor& current = *chain->links.back().target;
    const auto* last = std::get_if<parse::PathStep::Name>(&steps.back().node);
    if (!last) return std::nullopt;
    chain->property = resolve_property(current, last->name);
    if (!chain->property || tuple_valued(*chain->property)) return std::nullopt;
    // `.link.id` is the link's own column already.
    if (steps.size() == 2 && chain->property->name == "id") return std::nullopt;
    return chain;
}

std::optional<LinkChain> Compiler::link_levels(const schema::TypeDescriptor& subject,
                                               std::span<const parse::PathStep> steps) {
    if (steps.empty() || reading_writes()) return std::nullopt;
    LinkChain chain;
    const schema::TypeDescriptor* current = &subject;
    const SchemaIndex& index = schema_index(schema);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (const auto* back = std::get_if<parse::PathStep::Backlink>(&steps[i].node)) {
            // `.<wishlist[is Member]`, the owner named.
            const auto* is = i + 1 < steps.size() ? std::get_if<parse::PathStep::TypeIntersection>(&steps[i + 1].node)
                                                  : nullptr;
            auto level = is ? backward_level(*current, back->name, is->type.qualified_name()) : std::nullopt;
            if (!level) return std::nullopt;
            current = level->target;
            chain.links.push_back(std::move(*level));
            ++i;
            continue;
        }
        const auto* step = std::get_if<parse::PathStep::Name>(&steps[i].node);
        if (!step || resolve_property(*current, step->name)) return std::nullopt;
        LinkChain::Level level;
        std::string_view target_name;
        if (const schema::LinkDescriptor* link = resolve_link(*current, step->name)) {
            if (link->through) return std::nullopt;
            level.link = link;
            target_name = link->target;
        } else if (const schema::MultiLinkDescriptor* m = resolve_multilink(*current, step->name)) {
            level.junction = chain_junction(*current, m->name, m->target, m->through);
            if (!level.junction) return std::nullopt;
            target_name = m->target;
        } else {
            return std::nullopt;
        }
        const auto at = index.find(target_name);
        if (!at) return std::nullopt;
        const schema::TypeDescriptor* target = &schema.types[*at];
        // A target read through other tables (an abstract type's implementors, a
        // type and those extending it) is read as one relation of them, whose
        // rows the level finds by id as it finds a table's.
        const auto* is = i + 1 < steps.size() ? std::get_if<parse::PathStep::TypeIntersection>(&steps[i + 1].node)
                                              : nullptr;
        if (is != nullptr) {
            // `.event[is Concert]`: the objects of the link that are T's, T's own rows.
            const auto narrowed = unless_failed([&] { return &resolve_type(is->type.qualified_name()); });
            if (!narrowed || !is_or_implements(**narrowed, schema::qualified_name(*target))) return std::nullopt;
            target = *narrowed;
            level.narrowed = true;
            ++i;
        }
        level.target = target;
        chain.links.push_back(std::move(level));
        current = target;
    }
    return chain;
}

std::optional<JunctionInfo> Compiler::chain_junction(const schema::TypeDescriptor& owner, std::string_view link,
                                                     std::string_view target,
                                                     const std::optional<std::string>& through) {
    // However the link is declared, its pairs are rows of one table (or of its
    // owner's and subtypes' tables) with a column for each side, which the
    // test reads by either; a through type that names neither side is left to
    // the walk, which says so.
    if (through) {
        const auto x = unless_failed([&] { return &resolve_type(*through); });
        if (!x) return std::nullopt;
        if (!(*x)->junction) {
            const schema::ThroughLinks sides = schema::through_links(**x, schema::qualified_name(owner), target);
            if (sides.owner == nullptr || sides.target == nullptr) return std::nullopt;
        }
    }
    return junction_info_for(owner, link, target, through);
}

std::optional<LinkChain::Level> Compiler::backward_level(const schema::TypeDescriptor& current, std::string_view link,
                                                         std::string_view owner_name) {
    const auto owner = unless_failed([&] { return &resolve_type(owner_name); });
    const std::string current_name = schema::qualified_name(current);
    // The one owner the walk reads, from its own table alone.
    if (!owner || !declares_backlink(**owner, link, current_name) ||
        poly_fanout_for(schema::qualified_name(**owner))) {
        return std::nullopt;
    }
    LinkChain::Level level{.link = nullptr, .junction = std::nullopt, .target = *owner, .backward = true};
    if (const schema::LinkDescriptor* l = backlink_link(**owner, link, current_name)) {
        if (l->through) return std::nullopt;
        level.link = l;
        return level;
    }
    const schema::MultiLinkDescriptor* m = backlink_multilink(**owner, link, current_name);
    level.junction = chain_junction(**owner, m->name, m->target, m->through);
    if (!level.junction) return std::nullopt;
    return level;
}

ir::IrExpr Compiler::link_chain_condition(const ShapeScope& shape_scope, const LinkChain& chain, std::string_view alias,
                                          const std::function<std::optional<ir::IrExpr>(LinkChainEnd)>& at_end) {
    // A link's target whose junction comes next is read for its id alone, which
    // the link's column holds already: `.book.tags.name` reads the junction rows
    // whose source is the loan's `book_id`.
    const std::size_t n = chain.links.size();
    std::vector<bool> skipped(n, false);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const LinkChain::Level& level = chain.links[i];
        skipped[i] = level.link != nullptr && !level.backward && !level.narrowed && chain.links[i + 1].junction &&
                     link_names_target_rows(schema, *level.link, *level.target);
    }
    // Aliases from the outside in: a junction's before its target's.
    std::vector<std::string> junctions(n);
    std::vector<std::string> targets(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (chain.links[i].junction) junctions[i] = fresh_alias();
        if (!skipped[i]) targets[i] = fresh_alias();
    }
    // The id of the object before level i.
    auto id_before = [&](std::size_t i) {
        if (i == 0) return uuid_col(std::string(alias), "id");
        if (!skipped[i - 1]) return uuid_col(targets[i - 1], "id");
        return uuid_col(i == 1 ? std::string(alias) : targets[i - 2], schema::link_column(chain.links[i - 1].link->name));
    };
    auto exists = [](ir::IrSource source, ir::IrExpr key, std::optional<ir::IrExpr> condition) {
        ir::IrExpr filter = condition ? ir::build::and_(std::move(key), std::move(*condition)) : std::move(key);
        return std::optional(ir::build::unary(
            ir::UnaryOpKind::Exists,
            ir::build::subquery(ir::IrSelect::schema_bound(std::move(source), {}, std::move(filter)))));
    };
    LinkChainEnd end{.at = ExprContext::bound(*chain.links.back().target, targets.back(), shape_scope),
                     .column = std::nullopt, .link_props = std::nullopt};
    if (chain.property) end.column = ir::build::col(targets.back(), chain.property->name, chain.property->pg_type);
    // The walk reads the link properties of the last multi-link it went forward
    // through, whatever single links and backlinks come after it.
    for (std::size_t i = 0; i < n; ++i) {
        const LinkChain::Level& level = chain.links[i];
        if (!level.junction || level.backward) continue;
        end.link_props = level.junction->through
                             ? LinkPropScope{std::pair{schema::qualified_name(*level.junction->through), junctions[i]}}
                             : LinkPropScope{};
    }
    std::optional<ir::IrExpr> condition = at_end(std::move(end));
    for (std::size_t i = n; i-- > 0;) {
        if (skipped[i]) continue;
        const LinkChain::Level& level = chain.links[i];
        // Never a skipped level's: one is followed by a junction.
        const std::string owner = i == 0 ? std::string(alias) : targets[i - 1];
        ir::IrSource target = ir::build::source(schema::qualified_name(*level.target), level.target->table, targets[i]);
        if (!level.junction) {
            // A backlink's owners hold the link's column, naming the object before them.
            ir::IrExpr key = level.backward ? ir::build::eq(uuid_col(targets[i], schema::link_column(level.link->name)),
                                                            id_before(i))
                                            : ir::build::eq(uuid_col(targets[i], "id"),
                                                            uuid_col(owner, schema::link_column(level.link->name)));
            condition = exists(std::move(target), std::move(key), std::move(condition));
            continue;
        }
        const JunctionInfo& j = *level.junction;
        // The junction's two sides, the owner's first: for a backlink, the level's target.
        const std::string& from_col = level.backward ? j.target_col : j.source_col;
        const std::string& to_col = level.backward ? j.source_col : j.target_col;
        condition = exists(std::move(target), ir::build::eq(uuid_col(targets[i], "id"), uuid_col(junctions[i], to_col)),
                           std::move(condition));
        condition = exists(junction_source(j, junctions[i]), ir::build::eq(uuid_col(junctions[i], from_col), id_before(i)),
                           std::move(condition));
    }
    return std::move(*condition);
}

std::optional<ir::IrExpr> Compiler::try_link_chain_comparison(const parse::BinOp& b, const ExprContext& ctx) {
    if (ctx.is_free() || !strict_comparison(b.op) || !filter_conditions.contains(&b)) return std::nullopt;
    auto chain_of = [&](const parse::Expr& side) -> std::optional<LinkChain> {
        const auto* path = side.get_if<parse::Path>();
        if (!path || !path->partial || shadowed_by_shape(*ctx.shape, *path)) return std::nullopt;
        return link_chain(*ctx.subject_type, path->steps);
    };
    bool swapped = false;
    std::optional<LinkChain> chain = chain_of(b.left);
    // `$v in .book.tags.name`: some value of the path is the one tested, which a
    // set or a path on the left (one answer per value) is not.
    const bool tested_in = b.op == BinOpKind::In && !b.left.is<parse::Expr::Set>() && !b.left.is<parse::Path>();
    if (!chain && (tested_in || (b.op != BinOpKind::In && b.op != BinOpKind::NotIn))) {
        chain = chain_of(b.right);
        swapped = true;
    }
    if (!chain) return std::nullopt;
    // Over a walk that may reach several values (a multi-link or a backlink
    // on the way), `P != x` is `not (P = x)`: no value the walk reaches is x,
    // true where it reaches none, however each link of it is declared. Over
    // single links alone it compares the one value, none where there is none.
    const bool none_equal = b.op == BinOpKind::Ne && std::ranges::any_of(chain->links, [](const LinkChain::Level& l) {
                                return l.backward || l.junction.has_value();
                            });
    // Through a backlink, or a multi-link declared with a through type or read
    // with its owner's subtypes, the other tests that no value meets keep their
    // form (the values compared as a set).
    const bool no_value_meets = b.op == BinOpKind::NotIn || b.op == BinOpKind::NotLike || b.op == BinOpKind::NotIlike;
    const auto read_as_set = [](const LinkChain::Level& l) {
        return l.backward || (l.junction && (l.junction->through != nullptr ||
                                             !std::holds_alternative<ir::IrSource::Table>(l.junction->rows)));
    };
    if (no_value_meets && std::ranges::any_of(chain->links, read_as_set)) return std::nullopt;
    const parse::BinOp equal{b.left, BinOpKind::Eq, b.right};
    const parse::BinOp& compared = (swapped && b.op == BinOpKind::In) || none_equal ? equal : b;
    ir::IrExpr value = compile_comparison_value(swapped ? b.left : b.right, compared.op, ctx);
    const ir::IrExpr tested = value;
    ir::IrExpr some = link_chain_condition(*ctx.shape, *chain, ctx.alias, [&](LinkChainEnd end) -> std::optional<ir::IrExpr> {
        ir::IrExpr left = swapped ? std::move(value) : std::move(*end.column);
        ir::IrExpr right = swapped ? std::move(*end.column) : std::move(value);
        compile_binop_operands(compared, left, right, end.at);
        return left;
    });
    if (!none_equal) return some;
    // A missing x gives no answer, which drops the row.
    return guard_missing(tested, ir::build::not_(std::move(some)), MissingValue::DropsRow, true);
}

std::optional<ir::IrExpr> Compiler::try_link_chain_exists(const parse::Path& path, const ExprContext& ctx) {
    if (ctx.is_free() || !path.partial || shadowed_by_shape(*ctx.shape, path)) return std::nullopt;
    std::optional<LinkChain> chain = link_chain(*ctx.subject_type, path.steps);
    if (!chain) {
        // A path ending on a link: whether the last link reaches an object.
        chain = path.steps.size() >= 2 ? link_levels(*ctx.subject_type, path.steps) : std::nullopt;
        if (!chain) return std::nullopt;
        return link_chain_condition(*ctx.shape, *chain, ctx.alias,
                                    [](LinkChainEnd) -> std::optional<ir::IrExpr> { return std::nullopt; });
    }
    // A required property is there whenever its row is.
    const bool required = !chain->property->nullable;
    return link_chain_condition(*ctx.shape, *chain, ctx.alias, [&](LinkChainEnd end) -> std::optional<ir::IrExpr> {
        if (required) return std::nullopt;
        return ir_is_not_null(std::move(*end.column));
    });
}

std::optional<ir::IrExpr> Compiler::try_link_chain_select_exists(const parse::SelectStmt& select, const parse::Path& path,
                                                                 const ExprContext& ctx) {
    // A row is there whatever the ordering; paging may leave none.
    if (ctx.is_free() || !path.partial || select.offset || select.limit || select.lock ||
        shadowed_by_shape(*ctx.shape, path)) {
        return std::nullopt;
    }
    std::optional<LinkChain> chain = link_levels(*ctx.subject_type, path.steps);
    if (!chain) return std::nullopt;
    parse::SelectStmt clauses;
    clauses.filter = select.filter;
    // The filter reads the last object as the walk's trailing clauses do.
    return link_chain_condition(*ctx.shape, *chain, ctx.alias, [&](LinkChainEnd end) -> std::optional<ir::IrExpr> {
        if (!clauses.filter) return std::nullopt;
        std::optional<Pushed<LinkPropScope>> scope;
        if (end.link_props) scope.emplace(link_prop_scopes, *end.link_props);
        return compile_path_modifiers(*ctx.shape, clauses, *end.at.subject_type, end.at.alias).filter;
    });
}

bool Compiler::shadowed_by_shape(const ShapeScope& shape_scope, const parse::Path& path) const {
    const auto* first = path.steps.empty() ? nullptr : std::get_if<parse::PathStep::Name>(&path.steps.front().node);
    if (!first) return false;
    for (const auto& element : shape_scope.declared_shape) {
        const auto& steps = element.path.steps;
        const auto* name = steps.size() == 1 ? std::get_if<parse::PathStep::Name>(&steps.front().node) : nullptr;
        if (name && name->name == first->name && element.compexpr) return true;
    }
    return false;
}

}  // namespace zorva::compiler
