// The object type whose rows a statement yields, told from its text before it
// is compiled, and the rows a path subject reaches.
#include <algorithm>
#include <ranges>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// A path of at least two steps that starts with a plain name.
const std::string* walk_root(const parse::Path* path) {
    // A single step is left to the lookups by name, and a partial path has no root to start from.
    if (path == nullptr || path->partial || path->steps.size() < 2) return nullptr;
    const auto* first = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    return first ? &first->name : nullptr;
}

}  // namespace

std::string Compiler::dml_subject_type(const parse::Stmt& stmt) { return dml_subject_type(stmt, {}); }

// Peels `with`, `for` and `analyze` off the statement, noting the names they bind, and then
// decides by the kind of statement left. Nothing is compiled: names pairs each name with its
// expression in the syntax tree. It is taken by value because each nested statement extends or
// shortens its own copy.
std::string Compiler::dml_subject_type(const parse::Stmt& stmt, StatementNames names) {
    const parse::Stmt* s = &stmt;
    for (;;) {
        if (const auto* with = s->get_if<parse::WithStmt>()) {
            for (const auto& binding : with->aliases) names.emplace_back(binding.name, &binding.expr);
            s = with->stmt.get();
        } else if (const auto* loop = s->get_if<parse::ForStmt>()) {
            // Names are added from the outside in, so the innermost binding stands last;
            // named_in_statement relies on that order.
            names.emplace_back(loop->var, &loop->iterator);
            s = loop->body.get();
        } else if (const auto* analyze = s->get_if<parse::Stmt::Analyze>()) {
            s = analyze->stmt.get();
        } else {
            break;
        }
    }
    if (const auto* select = s->get_if<parse::SelectStmt>()) {
        if (const auto* cast = select->result.get_if<parse::Box<parse::TypeCast>>()) {
            const auto* named = std::get_if<parse::TypeExpr::Named>(&(*cast)->ty.node);
            // A cast written without a module, or with `std`, does not settle the type and falls
            // through to the tests below.
            if (named != nullptr && named->module && *named->module != "std") return named->name;
        }
        const auto* path = select->result.get_if<parse::Path>();
        // For `select Post.author` the answer is the type `author` reaches, not `Post`. The root
        // is resolved without unless_failed here, so a failure leaves this method, whereas
        // subject_type_name carries on. A walk that reaches no object type goes on to the tests
        // below.
        if (const std::string* root = walk_root(path)) {
            const schema::TypeDescriptor& type = resolve_path_root(*root);
            if (const auto* reached = walk_path_types(type, std::span(path->steps).subspan(1), 32).reached) {
                return schema::qualified_name(*reached);
            }
        }
        // The shape is taken off first, so `select b { x }` is looked up as `b`. A shape with no
        // subject stays as it is.
        const parse::Expr* base = &select->result;
        if (const auto* shape = base->get_if<parse::Box<parse::ShapeExpr>>(); shape && (*shape)->expr) {
            base = &*(*shape)->expr;
        }
        if (auto local = named_in_statement(*base, names)) return std::move(*local);
        // `select (update b set …)`: the rows of the statement selected, which may
        // name the bindings around it.
        if (const auto* sub = base->get_if<parse::Expr::SubQuery>()) return dml_subject_type(*sub->stmt, std::move(names));
        return extract_type_and_shape(select->result).type_name;
    }
    if (const auto* insert = s->get_if<parse::InsertStmt>()) return insert->subject.qualified_name();
    const parse::Expr* subject = nullptr;
    if (const auto* update = s->get_if<parse::UpdateStmt>()) subject = &update->subject;
    if (const auto* del = s->get_if<parse::DeleteStmt>()) subject = &del->subject;
    if (subject != nullptr) {
        if (auto local = named_in_statement(*subject, names)) return std::move(*local);
        return subject_type_name(*subject);
    }
    // Whatever was not handled above is taken to be a group, and the pointer is not tested: a new
    // kind of statement needs its own branch before this line.
    return expr_as_type_name(s->get_if<parse::GroupStmt>()->subject);
}

// A subject that names a `with` binding or the loop variable of the statement
// itself, not yet bound while the statement is read before it compiles: the
// type of the objects that binding's value yields.
std::optional<std::string> Compiler::named_in_statement(const parse::Expr& subject, StatementNames names) {
    const std::string* name = one_plain_name(subject);
    if (name == nullptr) return std::nullopt;
    // Searched from the back, so that of two bindings with the same name the inner one wins.
    const auto bound = std::ranges::find(names | std::views::reverse, std::string_view(*name),
                                         &StatementNames::value_type::first);
    if (bound == names.rend()) return std::nullopt;
    const parse::Expr& value = *bound->second;
    // Drops the found binding and those after it, since a value may refer only to names bound
    // before it. With a, b, c and a match on b, base() points at c, the step back lands on b, and
    // a alone remains. This also makes `x := x` look for an outer x and ends the recursion, as the
    // list shrinks each time. value stays valid because it refers to the syntax tree, not to the
    // list.
    names.erase(std::prev(bound.base()), names.end());
    if (const auto* sub = value.get_if<parse::Expr::SubQuery>()) return dml_subject_type(*sub->stmt, std::move(names));
    // A value may itself be just another bound name, so `with a := User, b := a` leads from b
    // through a to User.
    if (auto local = named_in_statement(value, names)) return local;
    return subject_type_name(value);
}

std::string Compiler::subject_type_name(const parse::Expr& subject) {
    const auto* path = subject.get_if<parse::Path>();
    if (const std::string* root = walk_root(path)) {
        // A root that cannot be resolved is no error here: the subject falls through to the
        // lookups below.
        if (const auto type = unless_failed([&] { return &resolve_path_root(*root); })) {
            if (const auto* reached = walk_path_types(**type, std::span(path->steps).subspan(1), 32).reached) {
                return schema::qualified_name(*reached);
            }
        }
    }
    if (path != nullptr && !path->partial && path->steps.size() == 1) {
        if (const auto* n = std::get_if<parse::PathStep::Name>(&path->steps[0].node)) {
            // A lone name is tried as a registered CTE before it is read as a type name, so a CTE
            // hides a type of the same name.
            if (auto object_type = cte_object_type(n->name)) return std::move(*object_type);
        }
    }
    return expr_as_type_name(subject);
}

ir::IrExpr Compiler::compile_subject_path_rows(const ShapeScope& shape_scope, std::span<const parse::PathStep> steps,
                                               std::string_view alias) {
    // The path starts as `id` alone and the given steps are put in front of it: `Post.author`
    // becomes `Post.author.id`. The result is the condition that the row under alias has its id
    // among those the path reaches. The select passed along is empty, so no filter, ordering or
    // limit narrows them.
    parse::Path path = parse::Path::absolute("id");
    path.steps.insert(path.steps.begin(), steps.begin(), steps.end());
    ir::IrPathSelect rows = compile_path_select_with_tail(shape_scope, parse::SelectStmt{}, path, {}, false, 0, {});
    return ir::build::bin(ir::build::col(std::string(alias), "id", "uuid"), ir::BinOpKind::In,
                          ir::build::array_from(ir::IrArraySource::PathSelect{std::move(rows)}));
}

}  // namespace zorva::compiler
