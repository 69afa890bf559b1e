// What vector and full-text searches share: the call's reading, the searched
// type (a type name or a filtered sub-select of one), the rows searched with
// the result shape over the found object and the clauses of the enclosing
// select, and the top-level `with` that binds one search for the select after it.
#include "core/ir/compiler/read/search_call.hpp"

#include <fmt/format.h>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// The type name of a subject path: its plain names joined with "::".
std::string joined_names(const parse::Path& path) {
    // Starts empty and stays so for a path without plain names; resolve_search_subject then looks
    // that empty text up like any other type name.
    std::string out;
    for (const auto& step : path.steps) {
        const auto* n = std::get_if<parse::PathStep::Name>(&step.node);
        // A step of another kind is passed over without an error, so the joined text covers just
        // the plain names of the path.
        if (n == nullptr) continue;
        // The first name is taken as it stands, so no separator leads the result: steps `shop` and
        // `Product` give "shop", then "shop::Product".
        out = out.empty() ? n->name : schema::qualified_name(out, n->name);
    }
    return out;
}

// `with r := vector::search(…) select r { … }`: the one binding's call, and the
// shape the select after it reads the binding with.
struct BoundSearch {
    // The call, the shape and the select all point into the WithStmt's tree, so a BoundSearch must
    // not outlive the statement it was read from.
    const parse::FunctionCall* call = nullptr;
    std::span<const parse::ShapeElement> shape;
    const parse::SelectStmt* select = nullptr;
};

// Matches on syntax alone and compiles nothing, so a `with` that does not fit can be turned down
// and compiled another way without leaving anything behind.
std::optional<BoundSearch> bound_search(const parse::WithStmt& with) {
    // Two bindings are turned down even when one of them is a search, because nothing here would
    // carry the other one along.
    if (with.aliases.size() != 1) return std::nullopt;
    const auto& binding = with.aliases.front();
    const auto* call = binding.expr.get_if<parse::FunctionCall>();
    if (call == nullptr || !(is_call_of(*call, "vector", "search") || is_call_of(*call, "fts", "search"))) {
        return std::nullopt;
    }
    const auto* select = with.stmt->get_if<parse::SelectStmt>();
    if (select == nullptr) return std::nullopt;
    const parse::Expr* read = &select->result;
    std::span<const parse::ShapeElement> shape;
    // A shape is peeled off first, so `select r { object }` and a bare `select r` meet the same
    // name test below; the bare form leaves the shape empty.
    if (const auto* s = read->get_if<parse::Box<parse::ShapeExpr>>(); s && (*s)->expr) {
        read = &*(*s)->expr;
        shape = (*s)->elements;
    }
    const auto* path = read->get_if<parse::Path>();
    // The select must read the binding itself: `r.object` has two steps and `.r` is partial, so
    // neither is taken as a read of the search.
    if (path == nullptr || path->partial || path->steps.size() != 1) return std::nullopt;
    const auto* name = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    if (name == nullptr || name->name != binding.name) return std::nullopt;
    return BoundSearch{call, shape, select};
}

}  // namespace

// The module is tested before it is dereferenced, so a bare `search(…)` simply answers false.
bool is_call_of(const parse::FunctionCall& call, std::string_view ns, std::string_view name) noexcept {
    return call.module && *call.module == ns && call.name == name;
}

const parse::Expr* keyword_arg(const parse::FunctionCall& call, std::string_view name) noexcept {
    for (const auto& [key, value] : call.kwargs) {
        // Binding by reference matters: the address handed back is that of the call's own
        // argument, valid as long as the call. If a key is repeated, the first one is taken.
        if (key == name) return &value;
    }
    return nullptr;
}

std::optional<std::string> literal_keyword(const parse::FunctionCall& call, std::string_view name) {
    const parse::Expr* value = keyword_arg(call, name);
    // A missing argument, a parameter and a literal that is not text all end in the same empty
    // answer; a caller that must tell them apart has to ask keyword_arg.
    const auto* lit = value ? value->get_if<parse::Literal>() : nullptr;
    const auto* text = lit ? std::get_if<std::string>(&lit->value) : nullptr;
    if (text == nullptr) return std::nullopt;
    return *text;
}

DeferredText deferred_text(const parse::Expr& value) {
    const parse::Expr* e = &value;
    while (const auto* cast = e->get_if<parse::Box<parse::TypeCast>>()) e = &(*cast)->expr;
    // One expression is either a parameter or a literal, so at most one of the two fields gets
    // filled. For `<str>$q` that is param_name; for a number neither is set, and the caller has to
    // handle that.
    DeferredText out;
    if (const auto* param = e->get_if<parse::Expr::Parameter>()) out.param_name = param->name;
    if (const auto* lit = e->get_if<parse::Literal>()) {
        if (const auto* text = std::get_if<std::string>(&lit->value)) out.literal = *text;
    }
    return out;
}

// Accepts a type name or a plain select of one, and ends in an error for anything else. The `call`
// text serves the messages alone. The inner filter in the result points into `subject`, which must
// stay alive until compile_search_rows has read it.
SearchSubject Compiler::resolve_search_subject(const parse::Expr& subject, std::string_view call) {
    SearchSubject out;
    std::string name;
    // A partial path such as `.name` fails this test and the sub-select test too, so it reaches
    // the error of the last branch.
    if (const auto* path = subject.get_if<parse::Path>(); path && !path->partial) {
        name = joined_names(*path);
    } else if (const auto* sub = subject.get_if<parse::Expr::SubQuery>()) {
        const auto* select = sub->stmt->get_if<parse::SelectStmt>();
        if (select == nullptr) fail(type_err(fmt::format("{}: subquery first argument must be a SELECT", call)));
        // The inner select has to name the type bare: in `select Product { name } filter …` the
        // result is a shape, not a path, and is refused.
        const auto* selected = select->result.get_if<parse::Path>();
        if (selected == nullptr || selected->partial) {
            fail(type_err(fmt::format(
                "{}: subquery first argument must select a single type (e.g. select Product filter …)", call)));
        }
        // Only the filter narrows the searched rows; the rest would be lost silently.
        auto refuse = [&](std::string_view clause) {
            fail(type_err(
                fmt::format("{}: subquery first argument does not support {}; only its filter applies", call, clause)));
        };
        if (!select->order_by.empty()) refuse("order by");
        if (select->offset) refuse("offset");
        if (select->limit) refuse("limit");
        if (select->lock) refuse("a lock");
        name = joined_names(*selected);
        // Kept as syntax for now, since the row alias it has to be compiled against is made later,
        // in compile_search_rows.
        if (select->filter) out.inner_filter = &*select->filter;
    } else {
        fail(type_err(fmt::format(
            "{}: first argument must be a type name or a filtered subquery (e.g. select Product filter …)", call)));
    }
    // A failed lookup is turned into null here, so the error below can name the search call along
    // with the type as it was written.
    out.type = unless_failed([&] { return &resolve_type(name); }).value_or(nullptr);
    if (out.type == nullptr) fail(type_err(fmt::format("{}: '{}' is not a known type", call, name)));
    // Taken from the resolved descriptor, so the rows carry the full name even if the query wrote
    // a shorter one.
    out.qualified = schema::qualified_name(*out.type);
    return out;
}

// Returns the pointers of the found object alone. The measure is accepted as a name but adds
// nothing to the result, so the caller has to produce it itself.
std::vector<ir::IrShapePointer> Compiler::compile_search_shape(const ShapeScope& shape_scope,
                                                               std::span<const parse::ShapeElement> shape,
                                                               std::string_view call, std::string_view measure,
                                                               const schema::TypeDescriptor& type,
                                                               std::string_view alias) {
    std::vector<ir::IrShapePointer> object;
    for (const auto& element : shape) {
        const auto* first = element.splat || element.path.steps.empty()
                                ? nullptr
                                : std::get_if<parse::PathStep::Name>(&element.path.steps.front().node);
        // Splats and elements that do not begin with a plain name are passed over here, before the
        // check that refuses unknown names.
        if (first == nullptr) continue;
        if (first->name == "object") {
            // A bare `object` passes an empty shape, for which compile_shape returns the key
            // columns. The result is assigned, not appended, so a repeated `object` replaces the
            // earlier one.
            object = compile_shape(shape_scope, element.nested ? std::span<const parse::ShapeElement>(*element.nested)
                                                  : std::span<const parse::ShapeElement>(),
                                   type, alias, type.module);
        } else if (first->name != measure) {
            fail(type_err(fmt::format("{} result has no pointer '{}'; valid pointers are 'object' and '{}'", call,
                                      first->name, measure)));
        }
    }
    // Without an `object` element this is empty, unlike a bare `object`, which asks for the key.
    return object;
}

SearchRows Compiler::compile_search_rows(const ShapeScope& shape_scope, const SearchSubject& subject,
                                         std::span<const parse::ShapeElement> shape,
                                         const parse::SelectStmt& select, std::string_view call,
                                         std::string_view measure) {
    const schema::TypeDescriptor& type = *subject.type;
    SearchRows out;
    out.source = ir::IrSource{.row_kind = ir::RowKind::objects_of(subject.qualified), .from = table_of(type),
                              .alias = fresh_alias(), .poly = std::nullopt};
    // A reference into `out`, which every context below shares; out.source must not be replaced
    // while they are in use.
    const std::string& alias = out.source.alias;
    // Pushed before the first expression is compiled and kept to the end of the function, so both
    // filters, the shape and the page see the searched type as the current row.
    Pushed anchor(anchors, SelectAnchor{.type_name = type.name, .qualified_name = subject.qualified, .alias = alias,
                                        .declaring = std::nullopt, .detached = shape_scope.take_detached()});
    const ExprContext row = ExprContext::bound(type, alias, shape_scope);
    std::vector<ir::IrExpr> filters;
    // The subject's own filter and the enclosing select's are gathered in one list and joined
    // further down, so a row has to pass both.
    if (subject.inner_filter != nullptr) filters.push_back(compile_filter(*subject.inner_filter, row));
    out.object_shape = compile_search_shape(shape_scope, shape, call, measure, type, alias);

    for (const auto& item : select.order_by) {
        const auto* path = item.expr.get_if<parse::Path>();
        // Just the one-step partial form counts as a sort key: `.score` passes if that is the
        // measure, while `r.score` and `.object.name` leave `name` null and are refused.
        const auto* name = path && path->partial && path->steps.size() == 1
                               ? std::get_if<parse::PathStep::Name>(&path->steps[0].node)
                               : nullptr;
        if (name == nullptr || name->name != measure) {
            fail(type_err(fmt::format("{}: only 'order by .{}' is supported as a sort key", call, measure)));
        }
        // Without an `order by` the loop never runs and the direction keeps the default of
        // SearchRows.
        out.direction = item.direction == parse::SortDirection::Asc ? ir::IrSortDir::Asc : ir::IrSortDir::Desc;
    }
    // The enclosing filter reads the searched object's row, like the filter of a select of it.
    if (select.filter) filters.push_back(compile_filter(*select.filter, row));
    out.filter = and_conditions(std::move(filters));
    // Offset and limit are compiled in a free context, not against `row` as the filters are,
    // because a page is one value for the whole search and not one per row.
    if (select.offset) out.offset = compile_expr_ctx(*select.offset, ExprContext::free(shape_scope));
    if (select.limit) out.limit = compile_expr_ctx(*select.limit, ExprContext::free(shape_scope));
    return out;
}

std::optional<ir::IrStmt> Compiler::try_compile_search_binding(const ShapeScope& shape_scope,
                                                               const parse::WithStmt& with) {
    const auto bound = bound_search(with);
    if (!bound) return std::nullopt;
    // If the vector attempt returns nothing, the same call goes to the full-text one, whose answer
    // is passed on as it is, an empty one included.
    if (auto vector = try_compile_vector_search(shape_scope, *bound->call, bound->shape, *bound->select)) return vector;
    return try_compile_fts_search(shape_scope, *bound->call, bound->shape, *bound->select);
}

}  // namespace zorva::compiler
