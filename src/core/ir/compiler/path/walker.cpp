// The path select walker: one absolute path (User.friends.name, Post.<author[is
// User].email) into one path select. The root row is the type the first step
// names; each step that reaches another object adds a join and moves on, and
// the step that reaches a value, or the last step, ends the walk with the
// result and the trailing clauses.
#include <fmt/format.h>

#include <algorithm>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/nesting.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

std::string qualified(const schema::TypeDescriptor& t) { return t.module + "::" + t.name; }

ir::IrSource object_source(const schema::TypeDescriptor& t, std::string alias) {
    return ir::IrSource{.type_name = qualified(t), .table = t.table, .alias = std::move(alias), .poly = std::nullopt};
}

bool is_named_tuple_property(const schema::PropertyDescriptor& p) {
    return (p.pg_type.starts_with("__nt__:") || p.tuple_members) && !p.pg_type.ends_with("[]");
}

class PathWalker {
public:
    PathWalker(Compiler& c, const parse::SelectStmt& tail, std::span<const parse::ShapeElement> shape, bool distinct,
               std::size_t tail_steps)
        : c_(c), tail_(tail), shape_(shape), distinct_(distinct), tail_steps_(tail_steps) {}

    ir::IrPathSelect walk(const parse::Path& path) {
        const auto* first = path.steps.empty() ? nullptr : std::get_if<parse::PathStep::Name>(&path.steps[0].node);
        if (first == nullptr) fail(Compiler::type_err("path traversal must start with a type name"));
        const schema::TypeDescriptor& root_type = c_.resolve_path_root(first->name);
        root_ = object_source(root_type, c_.fresh_alias());
        root_.table = c_.row_source_table(first->name, root_type);
        if (c_.for_var_types.contains(first->name)) not_built("paths rooted at loop variables");
        steps_.assign(path.steps.begin() + 1, path.steps.end());
        current_ = &root_type;
        alias_ = root_.alias;
        if (tail_steps_ > 0 && tail_steps_ >= steps_.size()) c_.tail_scope = std::pair{root_.type_name, root_.alias};
        if (steps_.empty()) fail(Compiler::type_err("empty path traversal"));

        for (std::size_t i = 0; i < steps_.size();) {
            if (tail_steps_ > 0 && tail_steps_ <= steps_.size() && i == steps_.size() - tail_steps_) {
                c_.tail_scope = std::pair{qualified(*current_), alias_};
            }
            compile_pending_filters(i);
            const bool last = i + 1 == steps_.size();
            const parse::PathStep& step = steps_[i];
            if (const auto* is = std::get_if<parse::PathStep::TypeIntersection>(&step.node)) {
                intersect(is->type);
                if (last) return object_result();
                ++i;
            } else if (const auto* back = std::get_if<parse::PathStep::Backlink>(&step.node)) {
                const std::size_t consumed = backlink(back->name, i);
                if (i + consumed == steps_.size()) return object_result();
                i += consumed;
            } else if (const auto* name = std::get_if<parse::PathStep::Name>(&step.node)) {
                if (auto done = name_step(name->name, i, last)) return std::move(*done);
                ++i;
            } else {
                fail(Compiler::type_err("only name steps are supported in path traversal"));
            }
        }
        // Only a trailing type intersection leaves the loop without a result.
        return object_result();
    }

private:
    void intersect(const parse::ObjectRef& ref) {
        const schema::TypeDescriptor& t = c_.resolve_type(ref.qualified_name());
        // A type with a table of its own holds its own columns: join it by id.
        if ((!t.abstract_ || t.materialized) && t.table != current_->table) {
            std::string a = c_.fresh_alias();
            joins_.push_back(ir::IrPathJoin::Single{alias_, "id", object_source(t, a)});
            alias_ = std::move(a);
        }
        current_ = &t;
    }

    // The backlink at step i, with the type intersection after it when there is
    // one; the number of steps taken.
    std::size_t backlink(const std::string& link, std::size_t i) {
        const std::string current_name = qualified(*current_);
        const auto* narrowed = i + 1 < steps_.size()
                                   ? std::get_if<parse::PathStep::TypeIntersection>(&steps_[i + 1].node)
                                   : nullptr;
        const schema::TypeDescriptor* owner = nullptr;
        if (narrowed != nullptr) {
            const std::string written = narrowed->type.qualified_name();
            const schema::TypeDescriptor& s = c_.resolve_type(written);
            if (c_.declares_backlink(s, link, current_name)) {
                owner = &s;
            } else {
                const auto owners = c_.backlink_candidate_owners(link, current_name, qualified(s));
                if (owners.size() != 1) {
                    fail(Compiler::type_err(fmt::format("link '{}::{}' does not target '{}'; backlink is not valid here",
                                                        written, link, current_name)));
                }
                owner = owners.front();
            }
        } else {
            owner = first_declaring_owner(link, current_name);
            if (owner == nullptr) {
                fail(Compiler::type_err(fmt::format("no type has a link '{}' targeting '{}'", link, current_name)));
            }
        }

        std::string o = c_.fresh_alias();
        ir::IrSource owner_source = object_source(*owner, o);
        if (const auto* l = c_.resolve_link(*owner, link)) {
            if (!l->through) {
                joins_.push_back(ir::IrPathJoin::BacklinkSingle{alias_, link + "_id", std::move(owner_source)});
            } else {
                std::string j = c_.fresh_alias();
                JunctionInfo info = c_.junction_info_for(*owner, link, l->target, l->through);
                joins_.push_back(ir::IrPathJoin::BacklinkMulti{alias_, std::move(j), std::move(info.table),
                                                               std::move(info.module), std::move(info.source_col),
                                                               std::move(info.target_col), std::move(owner_source)});
            }
        } else {
            const auto* m = c_.resolve_multilink(*owner, link);
            if (m == nullptr) error::unreachable("a backlink owner declares neither a link nor a multi-link of its name");
            std::string j = c_.fresh_alias();
            JunctionInfo info = c_.junction_info_for(*owner, link, m->target, m->through);
            joins_.push_back(ir::IrPathJoin::BacklinkMulti{alias_, std::move(j), std::move(info.table),
                                                           std::move(info.module), std::move(info.source_col),
                                                           std::move(info.target_col), std::move(owner_source)});
        }
        current_ = owner;
        alias_ = std::move(o);
        return narrowed != nullptr ? 2 : 1;
    }

    // The first type that declares the backlink itself rather than inheriting the
    // link from a base.
    const schema::TypeDescriptor* first_declaring_owner(std::string_view link, std::string_view current_name) {
        for (const auto& t : c_.schema.types) {
            if (!c_.declares_backlink(t, link, current_name)) continue;
            const bool inherited = std::ranges::any_of(t.bases, [&](const std::string& base) {
                const auto b = unless_failed([&] { return &c_.resolve_type(base); });
                return b && (c_.resolve_link(**b, link) != nullptr || c_.resolve_multilink(**b, link) != nullptr);
            });
            if (!inherited) return &t;
        }
        return nullptr;
    }

    // A name step; the finished select when the step ends the walk.
    std::optional<ir::IrPathSelect> name_step(const std::string& name, std::size_t i, bool last) {
        if (name == "__type__") {
            if (!last) {
                fail(Compiler::type_err(
                    "'__type__' is the type's name, not an object — it cannot be traversed further"));
            }
            if (!current_->abstract_ && !c_.has_subtypes(*current_)) {
                return scalar_result(ir::build::str(qualified(*current_)), std::nullopt);
            }
            if (joins_.empty() && !root_.table.starts_with("@cte:")) {
                poly_implementors_ = c_.find_poly_implementors(root_.type_name);
            }
            return scalar_result(ir::build::col(alias_, "__type__", "text"), std::nullopt);
        }
        if (const auto* p = c_.resolve_property(*current_, name)) {
            if (last) return scalar_result(ir::build::col(alias_, p->name, p->pg_type), c_.resolve_property_tuple_shape(*p));
            if (is_named_tuple_property(*p)) not_built("paths into tuple-valued properties");
            fail(Compiler::type_err(fmt::format("'{}' is a scalar property, not a link — cannot traverse further", name)));
        }
        if (const auto* l = c_.resolve_link(*current_, name)) {
            const schema::TypeDescriptor& target = c_.resolve_type(l->target);
            std::string a = c_.fresh_alias();
            if (!l->through) {
                joins_.push_back(ir::IrPathJoin::Single{alias_, name + "_id", object_source(target, a)});
            } else {
                ir::IrMultiLinkJoin join = c_.build_multilink_join(*current_, name, l->target, l->through);
                std::string j = c_.fresh_alias();
                link_props_ = LinkPropScope{std::pair{*l->through, j}};
                joins_.push_back(ir::IrPathJoin::Multi{alias_, std::move(j), std::move(join), object_source(target, a)});
            }
            return move_to(target, std::move(a), last);
        }
        if (const auto* m = c_.resolve_multilink(*current_, name)) {
            const schema::TypeDescriptor& target = c_.resolve_type(m->target);
            std::string a = c_.fresh_alias();
            std::string j = c_.fresh_alias();
            ir::IrSource target_source = object_source(target, a);
            // Inside a statement that adds rows to this junction, the targets it
            // added are read from that statement's rows.
            if (!c_.junction_overrides.empty()) {
                auto it = c_.junction_overrides.find(c_.owner_junction(*current_, name, nullptr));
                if (it != c_.junction_overrides.end() && it->second.values_cte) target_source.table = *it->second.values_cte;
            }
            ir::IrMultiLinkJoin join = c_.build_multilink_join(*current_, name, m->target, m->through);
            link_props_ = m->through ? LinkPropScope{std::pair{*m->through, j}} : LinkPropScope{};
            joins_.push_back(ir::IrPathJoin::Multi{alias_, std::move(j), std::move(join), std::move(target_source)});
            return move_to(target, std::move(a), last);
        }
        if (c_.resolve_computed(*current_, name) || (i == 0 && names_shape_element(name))) {
            not_built("computed pointers in path walks");
        }
        fail(c_.field_err(name, qualified(*current_)));
    }

    bool names_shape_element(std::string_view name) const {
        return std::ranges::any_of(c_.declared_shape, [&](const parse::ShapeElement& e) {
            const auto* n = e.path.steps.size() == 1 ? std::get_if<parse::PathStep::Name>(&e.path.steps[0].node)
                                                     : nullptr;
            return n != nullptr && n->name == name;
        });
    }

    std::optional<ir::IrPathSelect> move_to(const schema::TypeDescriptor& target, std::string alias, bool last) {
        current_ = &target;
        alias_ = std::move(alias);
        if (last) return object_result();
        return std::nullopt;
    }

    void compile_pending_filters(std::size_t i) {
        for (auto it = pending_filters_.begin(); it != pending_filters_.end();) {
            if (i == 0 || it->first != i - 1) {
                ++it;
                continue;
            }
            filters_.push_back(compile_filter(it->second));
            it = pending_filters_.erase(it);
        }
    }

    ir::IrExpr compile_filter(const parse::Expr& filter) {
        Scoped outside_shape(c_.in_shape_expr, false);
        return c_.compile_expr_ctx(filter, ExprContext::bound(*current_, alias_));
    }

    ir::IrPathSelect object_result() {
        std::vector<ir::IrShapePointer> shape = c_.compile_shape_anchored(shape_, *current_, alias_, current_->module);
        return finish(ir::IrPathResult::Object{alias_, qualified(*current_), std::move(shape)});
    }

    ir::IrPathSelect scalar_result(ir::IrExpr value, std::optional<ir::TupleCastShape> tuple_shape) {
        return finish(ir::IrPathResult::Scalar{std::move(value), std::move(tuple_shape)});
    }

    ir::IrPathSelect finish(ir::IrPathResult result) {
        PathModifiers modifiers = c_.compile_path_modifiers_scoped(tail_, *current_, alias_, link_props_, shape_);
        for (auto& [index, filter] : pending_filters_) filters_.push_back(compile_filter(filter));

        std::vector<ir::IrExpr> conditions;
        if (modifiers.filter) conditions.push_back(std::move(*modifiers.filter));
        for (auto& f : filters_) conditions.push_back(std::move(f));
        ir::IrPathSelect out;
        out.root = std::move(root_);
        out.joins = std::move(joins_);
        out.result = std::move(result);
        out.filter = and_conditions(std::move(conditions));
        out.order_by = std::move(modifiers.order_by);
        out.offset = std::move(modifiers.offset);
        out.limit = std::move(modifiers.limit);
        out.distinct = distinct_;
        out.poly_implementors = std::move(poly_implementors_);
        return out;
    }

    Compiler& c_;
    const parse::SelectStmt& tail_;
    std::span<const parse::ShapeElement> shape_;
    bool distinct_;
    std::size_t tail_steps_;

    ir::IrSource root_;
    const schema::TypeDescriptor* current_ = nullptr;
    std::string alias_;
    std::vector<parse::PathStep> steps_;
    std::vector<ir::IrPathJoin> joins_;
    std::vector<ir::IrExpr> filters_;
    // Conditions on the object reached after the step with that index.
    std::vector<std::pair<std::size_t, parse::Expr>> pending_filters_;
    // Set by a link step with a through type and by every multi-link step.
    std::optional<LinkPropScope> link_props_;
    std::vector<ir::IrPolyImplementor> poly_implementors_;
};

}  // namespace

ir::IrPathSelect Compiler::compile_path_select_inner(const parse::SelectStmt& tail, const parse::Path& path,
                                                     std::span<const parse::ShapeElement> shape, bool distinct,
                                                     std::size_t tail_steps) {
    NestingGuard level(nesting_depth, kPathSelectLevels);
    return PathWalker(*this, tail, shape, distinct, tail_steps).walk(path);
}

}  // namespace zorva::compiler
