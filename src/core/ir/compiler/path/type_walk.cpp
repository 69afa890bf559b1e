// Walks over the schema alone, without building IR: which object type a path
// reaches and whether it may yield several objects; whether a path ends on a
// stored property; and which path a computed pointer's expression reads from.
// None of these fails: whatever does not resolve ends the walk with no type.
#include "core/ir/compiler/compiler.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// Nested expansions of computed pointers that a walk may make. The walk for a computed pointer's
// path gets one less, so a pointer whose expression names itself runs out and ends with no type
// instead of recursing without end.
constexpr std::uint32_t kTypeWalkDepth = 32;

// An absent expression, a non-literal and a literal of another kind all give false, so `limit 1`
// is recognised when written out, while a limit computed from other values is not.
bool is_int_literal(const std::optional<parse::Expr>& e, std::int64_t value) {
    const auto* lit = e ? e->get_if<parse::Literal>() : nullptr;
    const auto* i = lit ? std::get_if<std::int64_t>(&lit->value) : nullptr;
    return i != nullptr && *i == value;
}

// The call a computed pointer's value is, directly or as the result of a select.
const parse::FunctionCall* value_call(const parse::Expr& e) {
    if (const auto* call = e.get_if<parse::FunctionCall>()) return call;
    const auto* sub = e.get_if<parse::Expr::SubQuery>();
    const auto* select = sub ? sub->stmt->get_if<parse::SelectStmt>() : nullptr;
    return select ? select->result.get_if<parse::FunctionCall>() : nullptr;
}

}  // namespace

// Finds the path a pointer's expression reads, with the shape and the select around it, or nothing
// when no path lies beneath. The path and select pointers lead into `expr`, which must outlive the
// result.
std::optional<PointerSubject> Compiler::pointer_subject(const parse::Expr& expr) {
    if (const auto* path = expr.get_if<parse::Path>()) return PointerSubject{path, {}, nullptr};
    if (const auto* shape = expr.get_if<parse::Box<parse::ShapeExpr>>()) {
        if (!(*shape)->expr) return std::nullopt;
        auto inner = pointer_subject(*(*shape)->expr);
        if (!inner) return std::nullopt;
        // The outer shape wins over the one found inside: `(select .p { a }) { b }` keeps `b`,
        // while an empty outer shape leaves `a` in place.
        if (!(*shape)->elements.empty()) inner->elements = (*shape)->elements;
        return inner;
    }
    const auto* sub = expr.get_if<parse::Expr::SubQuery>();
    const auto* select = sub ? sub->stmt->get_if<parse::SelectStmt>() : nullptr;
    if (select == nullptr) return std::nullopt;
    const parse::Expr* result = &select->result;
    while (const auto* d = result->get_if<parse::Expr::Detached>()) result = d->expr.get();
    if (const auto* path = result->get_if<parse::Path>()) return PointerSubject{path, {}, select};
    if (const auto* shape = result->get_if<parse::Box<parse::ShapeExpr>>()) {
        // A shape inside the select must lie directly on a path. There is no recursion here,
        // because the result has room for the clauses of one select, and those of a second one
        // further in would be lost.
        const auto* path = (*shape)->expr ? (*shape)->expr->get_if<parse::Path>() : nullptr;
        if (path != nullptr) return PointerSubject{path, (*shape)->elements, select};
    }
    return std::nullopt;
}

const schema::FunctionDescriptor* Compiler::computed_object_fn(const parse::Expr& value) const {
    const auto* call = value_call(value);
    return call != nullptr ? resolve_object_fn(*call) : nullptr;
}

// Follows the steps from `start`, moving `current` from type to type and setting `many` once a
// step may yield several objects. No later step clears it. When a step does not resolve, the type
// is null and `many` holds what was known by then. With no steps the answer is `start` itself and
// a single object.
PathWalk Compiler::walk_path_types(const schema::TypeDescriptor& start, std::span<const parse::PathStep> steps,
                                   std::uint32_t depth) {
    const schema::TypeDescriptor* current = &start;
    bool many = false;
    auto resolved = [&](std::string_view name) -> const schema::TypeDescriptor* {
        // Resolving a type reports an unknown name as a failure, which is turned into null here so
        // that the walk can end quietly.
        return unless_failed([&] { return &resolve_type(name); }).value_or(nullptr);
    };

    for (std::size_t i = 0; i < steps.size(); ++i) {
        const parse::PathStep& step = steps[i];
        if (const auto* is = std::get_if<parse::PathStep::TypeIntersection>(&step.node)) {
            current = resolved(is->type.qualified_name());
            if (current == nullptr) return {many, nullptr};
        } else if (const auto* name = std::get_if<parse::PathStep::Name>(&step.node)) {
            // Stored links are tried before computed pointers and cost no depth, so a long path
            // over stored links is not cut short by the bound.
            if (const auto* m = resolve_multilink(*current, name->name)) {
                current = resolved(m->target);
                if (current == nullptr) return {true, nullptr};
                many = true;
                continue;
            }
            if (const auto* l = resolve_link(*current, name->name)) {
                current = resolved(l->target);
                if (current == nullptr) return {many, nullptr};
                continue;
            }
            if (depth == 0) return {many, nullptr};
            const auto computed = resolve_computed(*current, name->name);
            if (!computed) return {many, nullptr};
            auto parsed = parse::parse_pointer_expr(computed->expression);
            if (!parsed) return {many, nullptr};
            // `(select .p … limit 1).f`: the limit is on the objects of `.p`, before the names read off them.
            std::size_t names = 0;
            if (auto over = field_access_over_select(*parsed)) {
                names = over->second;
                parsed = parse::Expr(parse::Expr::SubQuery{parse::Box<parse::Stmt>(parse::Stmt(std::move(over->first)))});
            }
            // A relative path continues from the current type. An absolute one falls through to
            // the function test below, finds no call there and ends the walk.
            if (const auto subject = pointer_subject(*parsed); subject && subject->path->partial) {
                PathWalk nested = walk_path_types(*current, subject->path->steps, depth - 1);
                // `limit 1` leaves one object of the select's own path, so that path's reach no
                // longer counts and only the names read off the object can yield several. For
                // `(select .friends limit 1).posts` the steps are friends and posts with `names`
                // 1: friends gives the type, and posts alone decides. With `names` 0 the last walk
                // has no steps and the answer is single.
                if (subject->select != nullptr && is_int_literal(subject->select->limit, 1)) {
                    const auto own = std::span(subject->path->steps).first(subject->path->steps.size() - names);
                    const PathWalk head = walk_path_types(*current, own, depth - 1);
                    nested.many = head.reached != nullptr &&
                                  walk_path_types(*head.reached, std::span(subject->path->steps).last(names), depth - 1).many;
                }
                many = many || nested.many;
                if (nested.reached == nullptr) return {many, nullptr};
                current = nested.reached;
                continue;
            }
            const auto* fn = computed_object_fn(*parsed);
            if (fn == nullptr) return {many, nullptr};
            many = many || fn->return_is_set;
            current = resolved(fn->return_pg_type);
            if (current == nullptr) return {many, nullptr};
        } else if (const auto* back = std::get_if<parse::PathStep::Backlink>(&step.node)) {
            // The source type of a backlink is known here only from the type intersection written
            // after it. Without one the walk ends, counted as many.
            const auto* next = i + 1 < steps.size()
                                   ? std::get_if<parse::PathStep::TypeIntersection>(&steps[i + 1].node)
                                   : nullptr;
            if (next == nullptr) return {true, nullptr};
            if (const auto* source = resolved(next->type.qualified_name())) {
                // `current` stays on the target for this test, since the question is whether one
                // object of it can have several sources. The next turn of the loop takes the
                // intersection.
                many = many || !backlink_is_single(*source, back->name, schema::qualified_name(*current));
            } else {
                many = true;
            }
            // The intersection that follows moves to the source type.
        } else {
            return {many, nullptr};
        }
    }
    return {many, current};
}

// Whether an absolute path ends on values rather than objects. The first step is the root and the
// last the value, with the steps between walked as links: `User.friends.age` walks friends alone,
// and `User.age` needs no walk.
bool Compiler::is_scalar_walk(const parse::Expr& expr) {
    const auto* path = expr.get_if<parse::Path>();
    if (path == nullptr || path->partial || path->steps.size() < 2) return false;
    const auto* first = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
    const auto* last = std::get_if<parse::PathStep::Name>(&path->steps.back().node);
    if (first == nullptr || last == nullptr) return false;
    // The first name may be no type at all. That is an answer of false here, not an error for the
    // user.
    const auto root = unless_failed([&] { return &resolve_path_root(first->name); });
    if (!root) return false;
    const schema::TypeDescriptor* reached = *root;
    if (path->steps.size() > 2) {
        reached = walk_path_types(*reached, std::span(path->steps).subspan(1, path->steps.size() - 2), 32).reached;
        if (reached == nullptr) return false;
    }
    if (resolve_property(*reached, last->name) != nullptr) return true;
    // A computed pointer declared with a value type and no target reads values too.
    const auto computed = resolve_computed(*reached, last->name);
    return computed && computed->return_type && !computed->link_target;
}

// `(select User.age …)`: a sub-select whose rows are the values of a walk.
bool Compiler::is_value_subselect(const parse::Expr& expr) {
    // The select's own clauses play no part in the test. A result wrapped in a shape does not
    // count, since the result itself must be a path.
    const auto* sub = expr.get_if<parse::Expr::SubQuery>();
    const auto* select = sub != nullptr ? sub->stmt->get_if<parse::SelectStmt>() : nullptr;
    return select != nullptr && is_scalar_walk(select->result);
}

// The stored property a path ends on, or null. A relative path starts at `subject`, which may be
// null when there is none, and an absolute path at its own root. Unlike `is_scalar_walk`, a
// computed pointer at the end gives null, as there is no property to return.
const schema::PropertyDescriptor* Compiler::property_at_path_end(const parse::Expr& expr,
                                                                const schema::TypeDescriptor* subject) {
    const auto* path = expr.get_if<parse::Path>();
    if (path == nullptr || path->steps.empty()) return nullptr;
    std::span<const parse::PathStep> steps = path->steps;
    const schema::TypeDescriptor* start = subject;
    if (!path->partial) {
        const auto* root = std::get_if<parse::PathStep::Name>(&steps.front().node);
        // An absolute path needs a name after its root, as `User` alone ends on a type. A relative
        // path such as `.name` is complete with one step.
        if (root == nullptr || steps.size() < 2) return nullptr;
        start = unless_failed([&] { return &resolve_path_root(root->name); }).value_or(nullptr);
        steps = steps.subspan(1);
    }
    if (start == nullptr) return nullptr;
    const auto* last = std::get_if<parse::PathStep::Name>(&steps.back().node);
    if (last == nullptr) return nullptr;
    const schema::TypeDescriptor* owner =
        steps.size() == 1 ? start : walk_path_types(*start, steps.first(steps.size() - 1), kTypeWalkDepth).reached;
    return owner != nullptr ? resolve_property(*owner, last->name) : nullptr;
}

}  // namespace zorva::compiler
