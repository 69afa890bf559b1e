// The root of the first absolute path inside an expression that starts at an
// object type or a with-binding of objects: the rows such an expression ranges
// over.
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/overloads.hpp"

namespace zorva::compiler {
namespace {

// An aggregate inside an expression is one value, whatever rows its argument
// reads: its paths are not the rows the expression ranges over. (An aggregate
// that is the whole expression is read where its path's rows are.)
bool is_aggregate_call(const parse::Expr& e) {
    const auto* call = e.get_if<parse::FunctionCall>();
    return call != nullptr && aggregate_sql_name(effective_namespace(call->module), call->name).has_value();
}

}  // namespace

std::optional<std::string> Compiler::find_path_root_in_expr(const parse::Expr& expr) {
    const parse::Expr* e = &expr;
    while (const auto* unary = e->get_if<parse::Box<parse::UnaryOp>>()) e = &(*unary)->operand;
    if (const auto* path = e->get_if<parse::Path>()) {
        if (path->partial || path->steps.size() < 2) return std::nullopt;
        const auto* first = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
        if (first == nullptr) return std::nullopt;
        if (cte_object_type(first->name) || unless_failed([&] { return &resolve_type(first->name); })) {
            return first->name;
        }
        return std::nullopt;
    }
    if (const auto* bin = e->get_if<parse::Box<parse::BinOp>>()) {
        for (const parse::Expr* side : {&(*bin)->left, &(*bin)->right}) {
            if (is_aggregate_call(*side)) continue;
            if (auto root = find_path_root_in_expr(*side)) return root;
        }
        return std::nullopt;
    }
    if (const auto* call = e->get_if<parse::FunctionCall>()) {
        for (const auto& arg : call->args) {
            if (is_aggregate_call(arg)) continue;
            if (auto root = find_path_root_in_expr(arg)) return root;
        }
    }
    return std::nullopt;
}

bool Compiler::root_path_reads_many(const parse::Expr& expr, std::string_view root) {
    const parse::Expr* e = &expr;
    while (const auto* unary = e->get_if<parse::Box<parse::UnaryOp>>()) e = &(*unary)->operand;
    if (const auto* path = e->get_if<parse::Path>()) {
        if (path->partial || path->steps.size() < 2) return false;
        const auto* first = std::get_if<parse::PathStep::Name>(&path->steps.front().node);
        if (first == nullptr || first->name != root) return false;
        return walk_path_types(path_root_type(root), std::span(path->steps).subspan(1), 32).many;
    }
    if (const auto* bin = e->get_if<parse::Box<parse::BinOp>>()) {
        for (const parse::Expr* side : {&(*bin)->left, &(*bin)->right}) {
            if (!is_aggregate_call(*side) && root_path_reads_many(*side, root)) return true;
        }
        return false;
    }
    if (const auto* call = e->get_if<parse::FunctionCall>()) {
        for (const auto& arg : call->args) {
            if (!is_aggregate_call(arg) && root_path_reads_many(arg, root)) return true;
        }
    }
    return false;
}

}  // namespace zorva::compiler
