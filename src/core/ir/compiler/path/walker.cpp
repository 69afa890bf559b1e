// The path select walker: one absolute path (User.friends.name, Post.<author[is
// User].email) into one path select. The root row is the type the first step
// names; each step that reaches another object adds a join and moves on, and
// the step that reaches a value, or the last step, ends the walk with the
// result and the trailing clauses.
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/nesting.hpp"
#include "core/ir/compiler/path/link_target.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/written_reads.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {


ir::IrSource object_source(const Compiler& c, const schema::TypeDescriptor& t, std::string alias) {
    return ir::IrSource{.row_kind = ir::RowKind::objects_of(schema::qualified_name(t)), .from = c.table_of(t),
                        .alias = std::move(alias), .poly = std::nullopt};
}

// The junction table the schema's DDL makes for one owner's link (its own, or
// that of a link's junction type), read as it is: its source column names a row
// of the owner's own table, with a foreign key checked at once.
bool junction_names_owner_rows(const schema::TypeDescriptor& owner, const JunctionInfo& info) {
    return !owner.abstract_ && (info.through == nullptr || info.through->junction) &&
           std::holds_alternative<ir::IrSource::Table>(info.rows) && info.source_col == "source";
}

// The multi-link's own table (a plain link's, or that of a link through a
// junction type), read as it is: its target column names a row of the target's
// table, with a foreign key checked at once.
bool junction_names_target_rows(const schema::SchemaDescriptor& schema, const schema::MultiLinkDescriptor& link,
                                const schema::TypeDescriptor& target, const ir::IrMultiLinkJoin& join) {
    if (!multilink_names_target_rows(schema, link, target)) return false;
    if (const auto* standard = join.get_if<ir::IrMultiLinkJoin::Standard>()) {
        return std::holds_alternative<ir::IrSource::Table>(standard->junction);
    }
    const auto* through = join.get_if<ir::IrMultiLinkJoin::Through>();
    return through != nullptr && std::holds_alternative<ir::IrSource::Table>(through->junction) &&
           through->source_col == "source" && through->target_col == "target";
}

}  // namespace

// Out of the anonymous namespace: a friend of Compiler, whose state it walks with.
class PathWalker {
public:
    PathWalker(Compiler& c, const ShapeScope& shape_scope, const parse::SelectStmt& tail,
               std::span<const parse::ShapeElement> shape, bool distinct, std::size_t tail_steps)
        : c_(c), shape_scope_(shape_scope), tail_(tail), shape_(shape), distinct_(distinct), tail_steps_(tail_steps) {}

    ir::IrPathSelect walk(const parse::Path& path) {
        const auto* first = path.steps.empty() ? nullptr : std::get_if<parse::PathStep::Name>(&path.steps[0].node);
        if (first == nullptr) fail(Compiler::type_err("path traversal must start with a type name"));
        // A trigger's or a rewrite's row is a value, not its table's row: in a trigger
        // before the write the table holds no such row yet, or the row as it was.
        const auto* row_var = c_.scopes.find_as<Binding::RowVar>(first->name);
        const schema::TypeDescriptor& root_type =
            row_var != nullptr ? *row_var->type : c_.resolve_path_root(first->name);
        root_ = object_source(c_, root_type, c_.fresh_alias());
        if (row_var != nullptr) {
            root_.from = ir::IrSource::LoopRow{row_var->row};
            root_.poly.reset();
        } else {
            root_.from = c_.row_source_from(first->name, root_type);
        }
        // From the rows of an insert or an update: the walk sees what it wrote.
        reading_.emplace(c_, root_);
        // A loop variable's path starts at the loop's own object.
        if (c_.loop_object_type(first->name)) {
            filters_.push_back(ir::build::eq(ir::build::col(root_.alias, "id", "uuid"), c_.for_var_ref(first->name)));
        }
        steps_.assign(path.steps.begin() + 1, path.steps.end());
        current_ = &root_type;
        alias_ = root_.alias;
        if (tail_steps_ > 0 && tail_steps_ >= steps_.size()) {
            tail_object_ = std::pair{std::string(root_.row_kind.object_type_name()), root_.alias};
        }
        if (steps_.empty()) fail(Compiler::type_err("empty path traversal"));

        for (std::size_t i = 0; i < steps_.size();) {
            if (tail_steps_ > 0 && tail_steps_ <= steps_.size() && i == steps_.size() - tail_steps_) {
                tail_object_ = std::pair{schema::qualified_name(*current_), alias_};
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
                // A computed pointer spliced in place: its first step is taken next.
                if (!std::exchange(respliced_, false)) ++i;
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
            if (reads_root_subtype(t)) return;
            std::string a = c_.fresh_alias();
            joins_.push_back(ir::IrPathJoin::Single{alias_, "id", object_source(c_, t, a), false, true});
            alias_ = std::move(a);
        }
        current_ = &t;
    }

    // `Fee[is LateFee]`: the root's rows of a type that its read takes from a table of
    // its own (a subtype, an implementor) are that table's rows, and its subtypes':
    // the walk starts there, where it read the union of every table of the root's
    // type and joined it back to the type's own. Each row still names its own type.
    bool reads_root_subtype(const schema::TypeDescriptor& t) {
        if (!joins_.empty() || alias_ != root_.alias || !filters_.empty() || root_.table() == nullptr ||
            c_.reading_writes()) {
            return false;
        }
        const auto fanout = c_.poly_fanout_for(root_.row_kind.object_type_name());
        if (!fanout) return false;
        // Every table the type's read takes is one the root's read takes.
        const auto read_by_root = [&](const ir::IrTable& table) {
            return std::ranges::any_of(fanout->implementors, [&](const auto& i) { return i.table == table; });
        };
        const auto own_fanout = c_.poly_fanout_for(schema::qualified_name(t));
        if (!read_by_root(c_.table_of(t)) ||
            (own_fanout && !std::ranges::all_of(own_fanout->implementors, [&](const auto& i) { return read_by_root(i.table); }))) {
            return false;
        }
        const ir::IrTable own = c_.table_of(t);
        if (tail_object_ && tail_object_->second == root_.alias) tail_object_->first = schema::qualified_name(t);
        root_.row_kind = ir::RowKind::objects_of(schema::qualified_name(t));
        root_.from = own;
        current_ = &t;
        return true;
    }

    // The backlink at step i, with the type intersection after it when there is
    // one; the number of steps taken.
    std::size_t backlink(const std::string& link, std::size_t i) {
        const std::string current_name = schema::qualified_name(*current_);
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
                const auto owners = c_.backlink_candidate_owners(link, current_name, schema::qualified_name(s));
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
        ir::IrSource owner_source = object_source(c_, *owner, o);
        if (const auto* l = c_.resolve_link(*owner, link)) {
            if (!l->through) {
                joins_.push_back(ir::IrPathJoin::BacklinkSingle{alias_, schema::link_column(link), std::move(owner_source),
                                                                link_column_indexed(*owner, *l)});
            } else {
                std::string j = c_.fresh_alias();
                JunctionInfo info = c_.junction_info_for(*owner, link, l->target, l->through);
                const bool present = junction_names_owner_rows(*owner, info);
                joins_.push_back(ir::IrPathJoin::BacklinkMulti{alias_, std::move(j), std::move(info.rows),
                                                               std::move(info.source_col), std::move(info.target_col),
                                                               std::move(owner_source), present});
            }
        } else {
            const auto* m = c_.resolve_multilink(*owner, link);
            if (m == nullptr) error::unreachable("a backlink owner declares neither a link nor a multi-link of its name");
            std::string j = c_.fresh_alias();
            JunctionInfo info = c_.junction_info_for(*owner, link, m->target, m->through);
            const bool present = junction_names_owner_rows(*owner, info);
            joins_.push_back(ir::IrPathJoin::BacklinkMulti{alias_, std::move(j), std::move(info.rows),
                                                           std::move(info.source_col), std::move(info.target_col),
                                                           std::move(owner_source), present});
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
                return scalar_result(ir::build::str(schema::qualified_name(*current_)), std::nullopt);
            }
            if (joins_.empty() && root_.cte() == nullptr) {
                poly_implementors_ = c_.find_poly_implementors(root_.row_kind.object_type_name());
            }
            return scalar_result(ir::build::col(alias_, "__type__", "text"), std::nullopt);
        }
        if (const auto* p = c_.resolve_property(*current_, name)) {
            if (last) return scalar_result(ir::build::col(alias_, p->name, p->pg_type), c_.resolve_property_tuple_shape(*p));
            if (Compiler::is_named_tuple_property(*p)) return tuple_walk(*p, i);
            fail(Compiler::type_err(fmt::format("'{}' is a scalar property, not a link — cannot traverse further", name)));
        }
        if (const auto* l = c_.resolve_link(*current_, name)) {
            const schema::TypeDescriptor& target = c_.resolve_type(l->target);
            std::string a = c_.fresh_alias();
            if (!l->through) {
                // Rows of subtypes hold links of their own declaring.
                const bool present = target_row_always_present(c_.schema, *l, target) &&
                                     !c_.poly_fanout_for(schema::qualified_name(*current_)) &&
                                     !c_.poly_fanout_for(schema::qualified_name(target));
                joins_.push_back(ir::IrPathJoin::Single{alias_, schema::link_column(name), object_source(c_, target, a),
                                                        present, link_column_indexed(*current_, *l)});
            } else {
                ir::IrSource target_source = object_source(c_, target, a);
                ir::IrMultiLinkJoin join = c_.build_multilink_join(*current_, name, l->target, l->through, &target_source);
                std::string j = c_.fresh_alias();
                link_props_ = LinkPropScope{std::pair{*l->through, j}};
                joins_.push_back(ir::IrPathJoin::Multi{alias_, std::move(j), std::move(join), std::move(target_source),
                                                       false, false});
            }
            return move_to(target, std::move(a), last);
        }
        if (const auto* m = c_.resolve_multilink(*current_, name)) {
            const schema::TypeDescriptor& target = c_.resolve_type(m->target);
            std::string a = c_.fresh_alias();
            std::string j = c_.fresh_alias();
            ir::IrSource target_source = object_source(c_, target, a);
            ir::IrMultiLinkJoin join = c_.build_multilink_join(*current_, name, m->target, m->through, &target_source);
            link_props_ = m->through ? LinkPropScope{std::pair{*m->through, j}} : LinkPropScope{};
            const bool present = junction_names_target_rows(c_.schema, *m, target, join);
            joins_.push_back(ir::IrPathJoin::Multi{alias_, std::move(j), std::move(join), std::move(target_source),
                                                   present, false});
            return move_to(target, std::move(a), last);
        }
        if (const auto computed = c_.resolve_computed(*current_, name)) {
            auto parsed = parse::parse_pointer_expr(computed->expression);
            if (!parsed) fail(error::VexlError::syntax(std::move(parsed.error())));
            return computed_step(name, *parsed, i, last);
        }
        if (i == 0) {
            if (const auto* element = shape_element(name); element && element->compexpr) {
                const parse::Expr value = *element->compexpr;
                return computed_step(name, value, i, last);
            }
        }
        fail(c_.field_err(name, schema::qualified_name(*current_)));
    }

    // The steps after the tuple-valued property at step i, each a member of the
    // one before: they take the rest of the path.
    ir::IrPathSelect tuple_walk(const schema::PropertyDescriptor& p, std::size_t i) {
        return scalar_result(c_.tuple_member_value(p, *current_, ir::build::col(alias_, p.name, p.pg_type),
                                                   std::span(steps_).subspan(i + 1)),
                             std::nullopt);
    }

    // A computed pointer met as step i: its path spliced into the walk, read
    // through a lateral select, or its value ending the walk.
    std::optional<ir::IrPathSelect> computed_step(const std::string& name, const parse::Expr& written, std::size_t i,
                                                  bool last) {
        // `(select .p …).f` reads as the select of `.p.f`, whose clauses apply
        // `names` steps before its end.
        std::size_t names = 0;
        std::optional<parse::Expr> over_select;
        if (auto over = Compiler::field_access_over_select(written)) {
            names = over->second;
            over_select.emplace(parse::Expr::SubQuery{parse::Box<parse::Stmt>(parse::Stmt(std::move(over->first)))});
        }
        const parse::Expr& value = over_select ? *over_select : written;
        const auto subject = Compiler::pointer_subject(value);
        const parse::Path* p = subject ? subject->path : nullptr;
        if (p != nullptr && p->partial && !p->steps.empty() &&
            (!last || c_.walk_path_types(*current_, p->steps, 32).reached != nullptr)) {
            const parse::SelectStmt* s = subject->select;
            if (s != nullptr && (!s->order_by.empty() || s->offset || s->limit)) {
                return lateral_step(name, *p, *s, names, last);
            }
            splice(name, *p, s, names, i);
            return std::nullopt;
        }
        const parse::SelectStmt* around = nullptr;
        const auto* call = value.get_if<parse::FunctionCall>();
        if (const auto* sub = value.get_if<parse::Expr::SubQuery>(); call == nullptr && sub != nullptr) {
            around = sub->stmt->get_if<parse::SelectStmt>();
            call = around != nullptr ? around->result.get_if<parse::FunctionCall>() : nullptr;
        }
        if (const auto* fn = call != nullptr ? c_.resolve_object_fn(*call) : nullptr) {
            return function_step(name, *fn, *call, around, last);
        }
        if (!last) {
            fail(Compiler::type_err(fmt::format(
                "'{}' is a computed pointer — it has no stored column to traverse further through", name)));
        }
        std::string key = fmt::format("{}.{}", schema::qualified_name(*current_), name);
        if (std::ranges::find(c_.computed_stack, key) != c_.computed_stack.end()) expands_into_itself(name);
        // Expanding only while the value compiles: the walk's clauses may read
        // the same pointer again (`User.shout order by .shout`).
        ir::IrExpr compiled = [&] {
            Pushed expanding(c_.computed_stack, std::move(key));
            return c_.compile_expr_ctx(value, ExprContext::bound(*current_, alias_, shape_scope_));
        }();
        return scalar_result(std::move(compiled), std::nullopt);
    }

    [[noreturn]] static void expands_into_itself(std::string_view name) {
        fail(Compiler::type_err(fmt::format(
            "computed pointer '{}' expands into itself — a path cannot be resolved through a cycle of computed pointers",
            name)));
    }

    // The objects a schema function returns for the current object, joined
    // by a call per row; a filter of the select around the call applies to them.
    std::optional<ir::IrPathSelect> function_step(const std::string& name, const schema::FunctionDescriptor& fn,
                                                  const parse::FunctionCall& call, const parse::SelectStmt* around,
                                                  bool last) {
        Compiler::check_object_call(call, fn);
        if (around != nullptr && (!around->order_by.empty() || around->offset || around->limit)) {
            fail(Compiler::type_err(fmt::format("computed pointer '{}' orders or pages the objects of function "
                                                "'{}::{}', which a path cannot walk through",
                                                name, fn.module, fn.name)));
        }
        std::vector<ir::IrExpr> args = c_.compiled_args(call, fn, ExprContext::bound(*current_, alias_, shape_scope_));
        const schema::TypeDescriptor& target = c_.resolve_type(fn.return_pg_type);
        std::string a = c_.fresh_alias();
        ir::IrSource rows = object_source(c_, target, a);
        // A polymorphic function's rows name their concrete type.
        if (fn.return_is_polymorphic) rows.poly = c_.poly_fanout_for(rows.row_kind.object_type_name());
        joins_.push_back(ir::IrPathJoin::Function{fn.module, fn.name, std::move(args), std::move(rows)});
        if (around != nullptr && around->filter) {
            filters_.push_back(c_.compile_expr_ctx(*around->filter, ExprContext::bound(target, a, shape_scope_)));
        }
        return move_to(target, std::move(a), last);
    }

    void splice(const std::string& name, const parse::Path& p, const parse::SelectStmt* s, std::size_t names,
                std::size_t i) {
        if (expansions_ == kMaxExpansions) expands_into_itself(name);
        ++expansions_;
        const std::size_t m = p.steps.size();
        const std::size_t remaining = steps_.size();
        if (tail_steps_ > 0 && i + tail_steps_ >= remaining) tail_steps_ += m - 1;
        for (auto& [index, filter] : pending_filters_) {
            if (index > i) index += m - 1;
        }
        steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(i));
        steps_.insert(steps_.begin() + static_cast<std::ptrdiff_t>(i), p.steps.begin(), p.steps.end());
        // The select's filter is on the object its own path reaches, before the names read off it.
        if (s != nullptr && s->filter) pending_filters_.emplace_back(i + m - 1 - names, *s->filter);
        respliced_ = true;
    }

    std::optional<ir::IrPathSelect> lateral_step(const std::string& name, const parse::Path& p,
                                                 const parse::SelectStmt& s, std::size_t names, bool last) {
        parse::Path path = parse::Path::absolute(schema::qualified_name(*current_));
        path.steps.insert(path.steps.end(), p.steps.begin(), p.steps.end());
        parse::SelectStmt tail;
        tail.result = parse::Expr(path);
        tail.filter = s.filter;
        tail.order_by = s.order_by;
        tail.offset = s.offset;
        tail.limit = s.limit;
        ir::IrPathSelect inner = c_.compile_path_select_with_tail(shape_scope_, tail, path, {}, false, names, {});
        c_.correlate_path_select(inner, alias_);
        const auto* object = inner.result.get_if<ir::IrPathResult::Object>();
        if (object == nullptr) {
            fail(Compiler::type_err(
                fmt::format("computed pointer '{}' is a scalar — a path cannot continue through it", name)));
        }
        const schema::TypeDescriptor& target = c_.resolve_type(object->type_name);
        std::string a = c_.fresh_alias();
        joins_.push_back(ir::IrPathJoin::Lateral{std::move(inner), object_source(c_, target, a)});
        return move_to(target, std::move(a), last);
    }

    const parse::ShapeElement* shape_element(std::string_view name) const {
        for (const auto& e : shape_scope_.declared_shape) {
            const auto* n = e.path.steps.size() == 1 ? std::get_if<parse::PathStep::Name>(&e.path.steps[0].node)
                                                     : nullptr;
            if (n != nullptr && n->name == name) return &e;
        }
        return nullptr;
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
        return c_.compile_expr_ctx(filter, ExprContext::bound(*current_, alias_, shape_scope_));
    }

    ir::IrPathSelect object_result() {
        // `User.friends { name, @since }`: the link properties of the link the
        // walk ended on, read from its junction row, after the object's pointers.
        std::vector<parse::ShapeElement> pointers;
        std::vector<std::string> link_props;
        for (const auto& e : shape_) {
            const auto* prop = e.path.steps.size() == 1 && !e.compexpr
                                   ? std::get_if<parse::PathStep::LinkProp>(&e.path.steps[0].node)
                                   : nullptr;
            if (prop != nullptr && link_props_) {
                link_props.push_back(prop->name);
            } else {
                pointers.push_back(e);
            }
        }
        std::vector<ir::IrShapePointer> shape =
            c_.compile_shape_anchored(shape_scope_, pointers, *current_, alias_, current_->module);
        if (!link_props.empty()) {
            Pushed scope(c_.link_prop_scopes, *link_props_);
            for (const auto& name : link_props) {
                shape.push_back(ir::IrComputedPointer{
                    .alias = "@" + name, .expr = c_.compile_link_prop_ref(name), .marker_offset = std::nullopt});
            }
        }
        return finish(ir::IrPathResult::Object{alias_, schema::qualified_name(*current_), std::move(shape)});
    }

    ir::IrPathSelect scalar_result(ir::IrExpr value, std::optional<ir::TupleCastShape> tuple_shape) {
        return finish(ir::IrPathResult::Scalar{std::move(value), std::move(tuple_shape)});
    }

    ir::IrPathSelect finish(ir::IrPathResult result) {
        PathModifiers modifiers =
            c_.compile_path_modifiers_scoped(shape_scope_, tail_, *current_, alias_, link_props_, shape_, tail_object_);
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
        c_.read_walk_from_written_rows(out, out.root.alias);
        return out;
    }

    Compiler& c_;
    // The scope the walk's shapes and clauses compile in.
    const ShapeScope& shape_scope_;
    const parse::SelectStmt& tail_;
    std::span<const parse::ShapeElement> shape_;
    bool distinct_;
    std::size_t tail_steps_;

    ir::IrSource root_;
    std::optional<ReadingWrites> reading_;
    const schema::TypeDescriptor* current_ = nullptr;
    std::string alias_;
    std::vector<parse::PathStep> steps_;
    std::vector<ir::IrPathJoin> joins_;
    std::vector<ir::IrExpr> filters_;
    // Conditions on the object reached after the step with that index.
    std::vector<std::pair<std::size_t, parse::Expr>> pending_filters_;
    // Set by a link step with a through type and by every multi-link step.
    std::optional<LinkPropScope> link_props_;
    // The object the trailing clauses (the last tail_steps_ names) refer to.
    std::optional<std::pair<std::string, std::string>> tail_object_;
    std::vector<ir::IrPolyImplementor> poly_implementors_;
    // Computed pointers expanded in place by this walk; a pointer whose path
    // names itself stops at the bound.
    static constexpr std::size_t kMaxExpansions = 32;
    std::size_t expansions_ = 0;
    bool respliced_ = false;
};

ir::IrPathSelect Compiler::compile_path_select_inner(const ShapeScope& shape_scope, const parse::SelectStmt& tail,
                                                     const parse::Path& path,
                                                     std::span<const parse::ShapeElement> shape, bool distinct,
                                                     std::size_t tail_steps) {
    NestingGuard level(nesting_depth, kPathSelectLevels);
    return PathWalker(*this, shape_scope, tail, shape, distinct, tail_steps).walk(path);
}

}  // namespace zorva::compiler
