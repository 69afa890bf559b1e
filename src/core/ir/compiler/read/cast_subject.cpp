// Select subjects read as object types: a cast `<module::User>$id` is the User
// whose id is that value, and the subject of a select, update or delete is read
// as the name of the type whose rows it yields.
#include <cstdio>

#include <fmt/format.h>

#include "common/backtrace.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/parse/ast_debug.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

[[noreturn]] void not_a_subject() { fail(Compiler::type_err("expected a type name as SELECT subject")); }

// Each subject read with where it was read from (DebugSwitches::trace_subjects).
void print_subject(const parse::Expr& subject) {
    std::string out = "DBG subj ";
    parse::append_debug(out, subject);
    out += '\n';
    out += current_backtrace();
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace

ir::IrSelect Compiler::compile_schema_cast_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                                  const parse::TypeCast& cast) {
    parse::Expr condition(parse::BinOp{parse::Path::relative("id"), parse::BinOpKind::Eq, cast.expr});
    if (select.filter) condition = parse::Expr(parse::BinOp{std::move(condition), parse::BinOpKind::And, *select.filter});
    const auto* named = std::get_if<parse::TypeExpr::Named>(&cast.ty.node);
    if (named == nullptr) fail(type_err("cannot use a tuple or array type as a schema object cast"));
    parse::SelectStmt built = with_result(
        select, parse::Path::absolute(named->module ? schema::qualified_name(*named->module, named->name) : named->name),
        false);
    built.filter = std::move(condition);
    return compile_select(shape_scope, built, built.result, false);
}

std::string Compiler::expr_as_type_name(const parse::Expr& subject) {
    if (debug.trace_subjects) print_subject(subject);
    const parse::Expr* e = &subject;
    if (const auto* d = e->get_if<parse::Expr::Detached>()) e = d->expr.get();
    if (e->is<parse::Expr::Union>()) {
        const auto branches = object_union_branches(*e);
        const auto common = branches ? common_union_type(*branches) : std::nullopt;
        if (!common) not_a_subject();
        return *common;
    }
    const auto* path = e->get_if<parse::Path>();
    if (path == nullptr || path->partial || path->steps.empty()) not_a_subject();
    const auto* first = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    if (path->steps.size() == 1) {
        if (first == nullptr) fail(type_err("expected a type name"));
        return first->name;
    }
    if (first == nullptr) not_a_subject();
    const auto root = unless_failed([&] { return &resolve_path_root(first->name); });
    if (!root) not_a_subject();
    const PathWalk walk = walk_path_types(**root, std::span(path->steps).subspan(1), 32);
    if (walk.reached == nullptr) not_a_subject();
    return schema::qualified_name(*walk.reached);
}

}  // namespace zorva::compiler
