// Paths as values of the current object: `.name` reads a column of its row,
// `.author.name` a column of the row a link points to, `User.email` the row of
// an enclosing select over User, `@note` the junction row of the link being
// compiled, `.[is Admin].level` a column of a subtype's table. Whatever cannot
// be read that directly becomes a path select tied to the current row.
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/path/link_target.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

// The result points into the step, so it is valid only while the step lives. Null marks a link
// property, a backlink or a type intersection, and callers use it to reject such a step or to send
// the path elsewhere.
const std::string* name_of(const parse::PathStep& step) {
    const auto* n = std::get_if<parse::PathStep::Name>(&step.node);
    return n ? &n->name : nullptr;
}

// Drops the head of an absolute path and marks the rest relative: `User.author.name` becomes
// `.author.name`. The path needs at least one step, since begin() + 1 is undefined on an empty
// vector; compile_path calls this only with two or more, so the rest always has a step.
parse::Path relative_rest(const parse::Path& path) {
    parse::Path rest;
    rest.steps.assign(path.steps.begin() + 1, path.steps.end());
    rest.partial = true;
    return rest;
}

// The first shape element in scope named by exactly the one name step `name`.
const parse::ShapeElement* shape_element_named(std::span<const parse::ShapeElement> scope, std::string_view name) {
    for (const auto& e : scope) {
        if (e.path.steps.size() != 1) continue;
        const std::string* n = name_of(e.path.steps[0]);
        if (n != nullptr && *n == name) return &e;
    }
    return nullptr;
}

// Looks at the syntax alone: only a literal set with no elements counts, not an expression that
// happens to give nothing when it runs.
bool is_empty_set(const parse::Expr& e) {
    const auto* set = e.get_if<parse::Expr::Set>();
    return set != nullptr && set->elements.empty();
}

// A branch of a conditional computed element, continued by the steps after the
// element's name; none when the branch is of a form that cannot be continued.
std::optional<parse::Expr> rebase(const parse::Expr& branch, std::span<const parse::PathStep> steps) {
    // The branch keeps its own steps and its own relative or absolute form, and the rest is
    // appended: branch `.author` continued by `.name` gives `.author.name`. The copy leaves the
    // declared shape untouched.
    if (const auto* p = branch.get_if<parse::Path>()) {
        parse::Path out = *p;
        out.steps.insert(out.steps.end(), steps.begin(), steps.end());
        return parse::Expr(std::move(out));
    }
    // A pointer read from nothing is nothing, so the steps are dropped.
    if (is_empty_set(branch)) return parse::Expr(parse::Expr::Set{});
    // The cast goes as well as the steps: it names the type of the element, not the type of the
    // pointer read from it.
    if (const auto* cast = branch.get_if<parse::Box<parse::TypeCast>>(); cast && is_empty_set((*cast)->expr)) {
        return parse::Expr(parse::Expr::Set{});
    }
    // A sub-select has no step list to extend, so each step wraps what was built so far: `(select
    // X)` continued by `.a.b` becomes field b of field a of the sub-select. A field access holds
    // just a name, so a link property, backlink or intersection among the steps gives none for the
    // whole branch.
    if (branch.is<parse::Expr::SubQuery>()) {
        parse::Expr out = branch;
        for (const auto& step : steps) {
            const std::string* n = name_of(step);
            if (n == nullptr) return std::nullopt;
            out = parse::Expr(parse::Expr::FieldAccess{std::move(out), *n});
        }
        return out;
    }
    return std::nullopt;
}

// The type and SQL row of `__new__` or `__old__` where the statement has it.
const Binding::RowVar& row_var(const Scopes& scopes, std::string_view name) {
    // A missing row variable is reported as an unknown name, so callers use the reference without
    // a test of their own. The reference points into the scopes and is not a copy.
    const auto* var = scopes.find_as<Binding::RowVar>(name);
    if (var == nullptr) {
        fail(error::VexlError::unknown(error::UnknownKind::Link,
                                       fmt::format("{} cannot be used in this expression", name)));
    }
    return *var;
}

}  // namespace

// Describes one column of a table as the output of a select, under the property's own name.
// compile_path_2step and compile_type_intersection_expr_steps use it as the single pointer of
// their sub-selects, which keeps those usable as one value.
ir::IrShapePointer Compiler::scalar_property_pointer(const schema::PropertyDescriptor& property) {
    return ir::IrScalarPointer{.alias = property.name, .column = property.name, .pg_type = property.pg_type,
                               .tuple_shape = resolve_property_tuple_shape(property), .marker_offset = std::nullopt,
                               .implicit_id = false};
}

ir::IrExpr Compiler::type_name_value(const schema::TypeDescriptor& subject, std::string_view alias) const {
    // Rows read through an abstract type or one with subtypes can differ in type, so the name has
    // to come from each row. Otherwise every row has the same type and a constant does, with no
    // column read.
    if (subject.abstract_ || has_subtypes(subject)) return ir::build::col(std::string(alias), "__type__", "text");
    return ir::build::str(schema::qualified_name(subject));
}

ir::IrExpr Compiler::compile_path(const ShapeScope& shape_scope, const parse::Path& path,
                                  const schema::TypeDescriptor& subject,
                                  std::string_view alias) {
    const ExprContext ctx = ExprContext::bound(subject, alias, shape_scope);
    const std::size_t g = path.steps.size();
    const std::string* first = g > 0 ? name_of(path.steps[0]) : nullptr;
    // This runs before any name is resolved, so no form of the path can reach a column of the
    // unfinished row. An empty inserting_alias means no insert is under way and must not match an
    // empty alias. `__subject__.title` passes here as an absolute path, and is caught when
    // compile_path calls itself with `.title` and the same alias.
    if (!inserting_alias.empty() && alias == inserting_alias &&
        (path.partial || (first != nullptr && (*first == subject.name || *first == schema::qualified_name(subject))))) {
        fail(type_err(fmt::format("'{}' reads the object this insert makes, which does not exist while its values are "
                                  "computed; assign the value itself, or read other objects through a sub-select",
                                  path.partial ? render_pointer_path(path.steps)
                                               : *first + render_pointer_path(std::span(path.steps).subspan(1)))));
    }

    if (path.partial) {
        // A path with no steps is handled first because the next line reads steps[0].
        if (g == 0) return compile_partial_path_as_subquery(shape_scope, path, subject, alias);
        const parse::PathStep& step = path.steps[0];
        if (const auto* prop = std::get_if<parse::PathStep::LinkProp>(&step.node); prop && g == 1) {
            return compile_link_prop_ref(prop->name);
        }
        if (std::holds_alternative<parse::PathStep::Backlink>(step.node)) {
            return compile_partial_path_as_subquery(shape_scope, path, subject, alias);
        }
        if (const auto* is = std::get_if<parse::PathStep::TypeIntersection>(&step.node)) {
            // The direct read fails when no name follows the intersection, or when the name is not
            // a property of the type, as with a link. The general walk is the alternative for
            // those paths.
            return or_else(
                [&] { return compile_type_intersection_expr_steps(is->type, std::span(path.steps).subspan(1), alias); },
                [&] { return compile_partial_path_as_subquery(shape_scope, path, subject, alias); });
        }
        // From here on, a path that starts with a name has at least two steps, which the
        // conditional and tuple cases below rely on.
        if (g == 1 && first != nullptr) return compile_relative_name(shape_scope, *first, subject, alias);
        // This lookup comes before the schema's, so a conditional element wins over a property or
        // link of the same name; compile_relative_name, for one step, asks the schema first.
        if (first != nullptr) {
            // A computed element of the shape that is a conditional: the rest of
            // the path continues each branch.
            const auto* element = shape_element_named(shape_scope.declared_shape, *first);
            const auto* ie = element && element->compexpr ? element->compexpr->get_if<parse::Box<parse::IfElse>>()
                                                          : nullptr;
            if (ie != nullptr) {
                const auto rest = std::span(path.steps).subspan(1);
                auto x = rebase((*ie)->if_expr, rest);
                auto y = x ? rebase((*ie)->else_expr, rest) : std::nullopt;
                // Both branches must take the rest, or neither is used and the path goes on to the
                // cases below. With `who := .author if .draft else .editor`, the path `.who.name`
                // compiles as `.author.name if .draft else .editor.name`. The condition is copied
                // as it stands, since the steps apply to the values alone.
                if (x && y) {
                    const parse::Expr rebased(parse::IfElse{std::move(*x), (*ie)->condition, std::move(*y)});
                    return compile_expr_ctx(rebased, ctx);
                }
            }
        }
        // A named tuple's members, off the property of the current row.
        if (const auto* p = first != nullptr ? resolve_property(subject, *first) : nullptr;
            p != nullptr && is_named_tuple_property(*p)) {
            return tuple_member_value(*p, subject, ir::build::col(std::string(alias), p->name, p->pg_type),
                                      std::span(path.steps).subspan(1));
        }
        // compile_path_2step accepts only names, so `.author[is Admin]` must not go there. It
        // takes the general walk, as paths of three or more steps do.
        if (g == 2 && !std::holds_alternative<parse::PathStep::TypeIntersection>(path.steps[1].node)) {
            return compile_path_2step(shape_scope, path, subject, alias);
        }
        return compile_partial_path_as_subquery(shape_scope, path, subject, alias);
    }

    // A bound name comes first and so hides the special names below. A single name that none of
    // these cases takes has only resolve_cte_path left before the failure at the end of the
    // method.
    if (g == 1 && first != nullptr) {
        if (auto bound = resolve_name_ref(*first)) return std::move(*bound);
        if (*first == "__type__") return type_name_value(subject, alias);
        // The written or previous row itself stands for its object, compared by id.
        if (*first == "__new__" || *first == "__old__") {
            return ir::build::col(row_var(scopes, *first).row, "id", "uuid");
        }
    }
    // For a path of two names the enum is tried before bindings and enclosing selects, so an
    // enum's name wins over theirs.
    if (g == 2 && first != nullptr) {
        const std::string* member = name_of(path.steps[1]);
        if (member != nullptr && resolve_enum(*first) != nullptr) return compile_enum_access(*first, *member);
    }
    if (auto value = resolve_cte_path(path)) return std::move(*value);
    if (g >= 2 && first != nullptr) {
        // The order of the cases below decides what a head name means when several could claim it:
        // a binding of objects, the written or previous row, the subject, the enclosing selects,
        // and last a loop variable. Moving a case changes which row such a path reads.
        const std::string& n = *first;
        if (cte_object_type(n)) {
            // The values of a binding that may hold several objects, or of a walk
            // through a multi-link, are a set, as in a free object's field.
            ir::IrPathSelect select = compile_path_select_with_tail(shape_scope, parse::SelectStmt{}, path, {}, false,
                                                                    0, {});
            const bool many = scopes.find(n)->cte()->many || std::ranges::any_of(select.joins, [](const auto& j) {
                                  return !j.template is<ir::IrPathJoin::Single>();
                              });
            // A subquery used as a value may give at most one row in PostgreSQL, so scalars that
            // may be several are gathered into an array. One object with a path through a
            // multi-link counts as many, because that join is not a Single. Objects stay a path
            // subquery even when there are several.
            if (many && select.result.is<ir::IrPathResult::Scalar>()) {
                return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(select)});
            }
            return ir::build::path_subquery(std::move(select));
        }
        if (n == "__new__" || n == "__old__") {
            const Binding::RowVar& var = row_var(scopes, n);
            // The head only selects a type and a row alias; the rest then compiles as a relative
            // path against them. `__old__.title` becomes `.title` on the previous row, so relative
            // paths have one set of rules whatever their head was.
            return compile_path(shape_scope, relative_rest(path), *var.type, var.row);
        }
        if (n == "__subject__") return compile_path(shape_scope, relative_rest(path), subject, alias);
        if (n == subject.name || n == schema::qualified_name(subject)) {
            // The subject's own name can still mean an outer row: where enclosing_anchor gives a
            // type and alias, they replace the current subject and its alias.
            if (auto outer = enclosing_anchor(n)) {
                const schema::TypeDescriptor& type = resolve_type(outer->first);
                return compile_path(shape_scope, relative_rest(path), type, outer->second);
            }
            return compile_path(shape_scope, relative_rest(path), subject, alias);
        }
        // Searched from the back, so with nested selects that answer to the same name the
        // innermost one is read.
        for (auto it = anchors.rbegin(); it != anchors.rend(); ++it) {
            if (!it->answers_to(n)) continue;
            // The anchor stack may change while the rest compiles: keep the alias.
            const std::string anchor_alias = it->alias;
            const schema::TypeDescriptor& type = resolve_type(it->qualified_name);
            return compile_path(shape_scope, relative_rest(path), type, anchor_alias);
        }
        if (loop_object_type(n)) return loop_object_path(shape_scope, path);
    }
    fail(type_err("absolute paths are not valid in expression context; use .name"));
}

// Needs a name as first step and at least one step after it, which compile_path has checked:
// std::get throws on another kind of step, and steps[1] is read without a size test.
ir::IrExpr Compiler::loop_object_path(const ShapeScope& shape_scope, const parse::Path& path) {
    const std::string& n = std::get<parse::PathStep::Name>(path.steps[0].node).name;
    const auto* is = std::get_if<parse::PathStep::TypeIntersection>(&path.steps[1].node);
    if (is == nullptr) {
        return ir::build::path_subquery(compile_path_select_with_tail(shape_scope, parse::SelectStmt{}, path, {}, false,
                                                                      0, {}));
    }
    // `x[is T]…`: the rows of T, narrowed to the loop's object.
    const schema::TypeDescriptor& narrowed = resolve_type(is->type.qualified_name());
    if (path.steps.size() >= 3) {
        // The walk starts from the type instead of the loop variable, and an id test then ties it
        // to the loop's object: `x[is Admin].level` becomes `Admin.level` where the root's id
        // equals x. An object that is not an Admin matches no root row and gives nothing.
        parse::Path from_type = parse::Path::absolute(schema::qualified_name(narrowed));
        from_type.steps.insert(from_type.steps.end(), path.steps.begin() + 2, path.steps.end());
        ir::IrPathSelect select = compile_path_select_with_tail(shape_scope, parse::SelectStmt{}, from_type, {}, false,
                                                                0, {});
        std::vector<ir::IrExpr> conditions;
        // The walk may have brought a filter of its own; it is joined with the id test, as
        // overwriting it would let more rows through.
        if (select.filter) conditions.push_back(std::move(*select.filter));
        conditions.push_back(ir::build::eq(ir::build::col(select.root.alias, "id", "uuid"), for_var_ref(n)));
        select.filter = and_conditions(std::move(conditions));
        return ir::build::path_subquery(std::move(select));
    }
    // With nothing after the intersection the result is the object itself: a select over the
    // type's rows with the loop object's id, giving one row when the object is of that type and
    // none when it is not.
    const std::string qualified = schema::qualified_name(narrowed);
    ir::IrSource source = ir::build::source(qualified, narrowed.table, fresh_alias());
    source.poly = poly_fanout_for(qualified);
    ir::IrExpr filter = ir::build::eq(ir::build::col(source.alias, "id", "uuid"), for_var_ref(n));
    return ir::build::subquery(
        ir::IrSelect::schema_bound(std::move(source), pk_returning(narrowed.properties), std::move(filter)));
}

ir::IrExpr Compiler::compile_relative_name(const ShapeScope& shape_scope, const std::string& name,
                                           const schema::TypeDescriptor& subject,
                                           std::string_view alias) {
    // Names are tried in a fixed order: property, link, computed pointer, multi-link, and only
    // then an element of the shape. Because the schema comes first, `title := str_upper(.title)`
    // reads the column inside its own expression and does not lead back to the element.
    if (name == "__type__") return type_name_value(subject, alias);
    if (const auto* p = resolve_property(subject, name)) {
        // Just columns declared non-null are recorded, keyed by alias and column, such as
        // `u.title`, so the same column read through two aliases makes two entries.
        if (!p->nullable) required_columns.insert(fmt::format("{}.{}", alias, p->name));
        return ir::build::col(std::string(alias), p->name, p->pg_type);
    }
    if (const auto* l = resolve_link(subject, name)) {
        // A link through a junction has no column on this row. Its id comes from the junction, so
        // it must return before the column is recorded or read.
        if (l->through) return junction_target_id_expr(subject, *l, alias);
        if (!l->nullable) required_columns.insert(fmt::format("{}.{}", alias, schema::link_column(name)));
        return ir::build::col(std::string(alias), schema::link_column(name), "uuid");
    }
    if (const auto computed = resolve_computed(subject, name)) {
        // The stored expression is compiled in place; one that leads back to
        // itself would expand without end.
        std::string key = fmt::format("{}.{}", schema::qualified_name(subject), name);
        // With `a := .b` and `b := .a`, compiling a pushes its key, b pushes its own, and the
        // second visit to a finds its key and fails. The key includes the type, so pointers of the
        // same name on different types do not clash.
        if (std::ranges::find(computed_stack, key) != computed_stack.end()) {
            fail(type_err(fmt::format("computed pointer '{}' expands into itself — a path cannot be resolved through "
                                      "a cycle of computed pointers",
                                      name)));
        }
        auto parsed = parse::parse_pointer_expr(computed->expression);
        if (!parsed) fail(error::VexlError::syntax(std::move(parsed.error())));
        // The objects a function gives for this row, read by id like a link's.
        if (computed_object_fn(*parsed) != nullptr) {
            return compile_partial_path_as_subquery(shape_scope, parse::Path::relative(name), subject, alias);
        }
        // The guard has to be a named local: the key must stay on the stack during the nested
        // compile, and a temporary would be destroyed before that starts.
        Pushed expanding(computed_stack, std::move(key));
        return compile_expr_ctx(*parsed, ExprContext::bound(subject, alias, shape_scope));
    }
    if (resolve_multilink(subject, name) != nullptr) {
        return compile_partial_path_as_subquery(shape_scope, parse::Path::relative(name), subject, alias);
    }
    if (const auto* element = shape_element_named(shape_scope.declared_shape, name); element && element->compexpr) {
        return compile_expr_ctx(*element->compexpr, ExprContext::bound(subject, alias, shape_scope));
    }
    fail(field_err(name, schema::qualified_name(subject)));
}

// Reads a pointer through a link in the cheapest form that fits: `.author.id` from the link alone,
// `.author.name` by a sub-select of the target row, and the general walk when the first step is
// not a single link or the second is not a property.
ir::IrExpr Compiler::compile_path_2step(const ShapeScope& shape_scope, const parse::Path& path,
                                        const schema::TypeDescriptor& subject,
                                        std::string_view alias) {
    const std::string* a = name_of(path.steps[0]);
    const std::string* b = name_of(path.steps[1]);
    if (a == nullptr || b == nullptr) fail(type_err("type intersections are not valid in expression context"));
    const auto* link = resolve_link(subject, *a);
    if (link == nullptr) return compile_partial_path_as_subquery(shape_scope, path, subject, alias);
    // Builds a fresh expression on each call. The id is in the link's column of the current row,
    // or in the junction when the link goes through one.
    auto target_id = [&] {
        if (link->through) return junction_target_id_expr(subject, *link, alias);
        return ir::build::col(std::string(alias), schema::link_column(*a), "uuid");
    };
    // The link already holds the target's id, so the target's table is not read at all.
    if (*b == "id") return target_id();
    const schema::TypeDescriptor& target = resolve_type(link->target);
    const auto* property = resolve_property(target, *b);
    if (property == nullptr) return compile_partial_path_as_subquery(shape_scope, path, subject, alias);
    std::string x = fresh_alias();
    // The alias is copied into the filter here, before it is moved into the source below; the
    // other order would build the filter from a moved-from string.
    ir::IrExpr filter = ir::build::eq(ir::build::col(x, "id", "uuid"), target_id());
    std::vector<ir::IrShapePointer> shape;
    shape.push_back(scalar_property_pointer(*property));
    ir::IrSource source = ir::build::source(schema::qualified_name(target), target.table, std::move(x));
    // A junction link has no column on the current row to pass here, so only a link held in a
    // column takes this step.
    if (!link->through) link_target_as_read(alias, schema::link_column(*a), source);
    ir::IrSelect select = ir::IrSelect::schema_bound(std::move(source), std::move(shape), std::move(filter));
    // Rows of subtypes hold links of their own declaring.
    select.keyed_row_present = target_row_always_present(schema, *link, target) &&
                               !poly_fanout_for(schema::qualified_name(subject)) &&
                               !poly_fanout_for(schema::qualified_name(target));
    return ir::build::subquery(std::move(select));
}

// Reads a property of a narrower type by looking up the row of that type with the current object's
// id: `.[is Admin].level` on alias u selects level from Admin's rows x where x.id = u.id. An
// object that is not of the type has no such row, so the value is null rather than an error.
ir::IrExpr Compiler::compile_type_intersection_expr_steps(const parse::ObjectRef& type,
                                                          std::span<const parse::PathStep> steps,
                                                          std::string_view alias) {
    const schema::TypeDescriptor& u = resolve_type(type.qualified_name());
    const std::string q = schema::qualified_name(u);
    const std::string* p = steps.empty() ? nullptr : name_of(steps.front());
    if (p == nullptr) fail(type_err("type intersection must be followed by a pointer name, e.g. [is Type].name"));
    const auto* property = resolve_property(u, *p);
    // A link or computed pointer of the type also fails here, since only properties are looked up;
    // compile_path catches that case with its general walk.
    if (property == nullptr) fail(field_err(*p, q));
    std::string x = fresh_alias();
    ir::IrExpr filter = ir::build::eq(ir::build::col(x, "id", "uuid"), ir::build::col(std::string(alias), "id", "uuid"));
    ir::IrSource source = ir::build::source(q, u.table, std::move(x));
    source.poly = poly_fanout_for(q);
    intersection_as_read(alias, source);
    std::vector<ir::IrShapePointer> shape;
    shape.push_back(scalar_property_pointer(*property));
    return ir::build::subquery(ir::IrSelect::schema_bound(std::move(source), std::move(shape), std::move(filter)));
}

ir::IrExpr Compiler::compile_link_prop_ref(std::string_view name) {
    // The stack has two distinct empty states: no entry means no link is being compiled, while an
    // entry without a value means the innermost link has no junction type. Only the innermost
    // entry is asked, so inside a nested plain link `@note` fails even if an outer link has that
    // property.
    if (link_prop_scopes.empty()) {
        fail(type_err(fmt::format("'@{}' is a link property, so it is only valid in the modifiers or shape of the link "
                                  "it belongs to, e.g. 'locators: {{ … }} filter @{}'",
                                  name, name)));
    }
    if (!link_prop_scopes.back()) {
        fail(type_err(fmt::format("this link has no link properties, so '@{}' cannot be read — declare the link with "
                                  "a `Through[...]` type to give it some",
                                  name)));
    }
    const auto [through, junction_alias] = *link_prop_scopes.back();
    const schema::TypeDescriptor& type = resolve_type(through);
    // The name is looked up on the junction type, not on the link's target, and the column is read
    // from the junction's alias.
    const auto* property = resolve_property(type, name);
    if (property == nullptr) fail(field_err(name, through));
    return ir::build::col(junction_alias, property->name, property->pg_type);
}

// Compiles a sub-select that starts from the current object, with or without a shape, such as
// `(select .friends { name } filter …)`. It gives none without a current object, for a statement
// other than a select, and for a path that is not relative, so the caller can compile those
// another way.
std::optional<ir::IrPathSelect> Compiler::relative_subselect(const parse::Stmt& stmt, ExprContext ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const auto* select = stmt.get_if<parse::SelectStmt>();
    if (ctx.is_free() || select == nullptr) return std::nullopt;
    const parse::Path* path = select->result.get_if<parse::Path>();
    std::span<const parse::ShapeElement> elements;
    if (const auto* shape = select->result.get_if<parse::Box<parse::ShapeExpr>>()) {
        // A shape with no expression before it leaves the path null, which the test below
        // declines.
        path = (*shape)->expr ? (*shape)->expr->get_if<parse::Path>() : nullptr;
        elements = (*shape)->elements;
    }
    if (path == nullptr || !path->partial) return std::nullopt;
    const RowWalk walk = walk_from_row(shape_scope, *ctx.subject_type, ctx.alias, path->steps);
    // The path and the shape elements are passed on their own, so this statement carries just the
    // clauses. They are copied because the parsed statement is const.
    parse::SelectStmt clauses;
    clauses.filter = select->filter;
    clauses.order_by = select->order_by;
    clauses.offset = select->offset;
    clauses.limit = select->limit;
    ir::IrPathSelect out = compile_path_select_with_tail(shape_scope, clauses, walk.path, elements, false, 0, {});
    // The same walk must serve both the compile and the tie: its path is what was compiled, and
    // the tie connects that result to the current row's alias.
    tie_walk(out, ctx.alias, walk);
    return out;
}

// Writes steps back as source text for error messages: a name, an intersection and a name give
// `.author[is Admin].level`, a backlink gives `.<author` and a link property `@note`. The last
// branch takes whatever remains to be an intersection, so a new kind of step needs a branch before
// it, or std::get throws.
std::string Compiler::render_pointer_path(std::span<const parse::PathStep> steps) {
    std::string out;
    for (const auto& step : steps) {
        if (const auto* n = std::get_if<parse::PathStep::Name>(&step.node)) {
            out += "." + n->name;
        } else if (const auto* p = std::get_if<parse::PathStep::LinkProp>(&step.node)) {
            out += "@" + p->name;
        } else if (const auto* b = std::get_if<parse::PathStep::Backlink>(&step.node)) {
            out += ".<" + b->name;
        } else {
            out += "[is " + std::get<parse::PathStep::TypeIntersection>(step.node).type.qualified_name() + "]";
        }
    }
    return out;
}

}  // namespace zorva::compiler
