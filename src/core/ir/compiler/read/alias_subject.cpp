// A select whose subject names a schema alias or a global defined by a query:
// the stored select and the user's clauses are merged into one select, which
// compiles like any other. A global whose text holds no select declines.
#include <algorithm>

#include <fmt/format.h>

#include "core/error/internal_error.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

// The subject itself and the elements written over it; none of a shape
// without elements counts as a shape.
struct SplitSubject {
    const parse::Expr* subject = nullptr;
    std::span<const parse::ShapeElement> elements;
};

SplitSubject split_subject(const parse::Expr& result) {
    if (const auto* shape = result.get_if<parse::Box<parse::ShapeExpr>>()) {
        if (!(*shape)->expr) return {};
        return {&*(*shape)->expr, (*shape)->elements};
    }
    return {&result, {}};
}

template <class Item>
const Item* find_by_name(const std::vector<Item>& items, std::string_view name) {
    const auto it = std::ranges::find_if(items, [&](const Item& item) {
        return item.name == name || schema::is_qualified_name(name, item.module, item.name);
    });
    return it == items.end() ? nullptr : &*it;
}

// The stored query and the user's clauses compile as one statement, so an
// expansion cannot tell a reference written by the user (`select A filter .x in
// (select A).x`) from one in the stored text. The user's text is finite; a
// stored text that reaches itself expands without end. Nesting the same subject
// this deep is only ever the latter.
constexpr std::size_t kMaxSameExpansions = 8;

bool expanded_too_often(const std::vector<std::string>& expanding, const std::string& key) {
    return static_cast<std::size_t>(std::ranges::count(expanding, key)) >= kMaxSameExpansions;
}

parse::Stmt parse_stored(const std::string& text) {
    auto parsed = parse::parse(text);
    if (!parsed) fail(error::VexlError::syntax(std::move(parsed.error())));
    return std::move(*parsed);
}

// The stored select S under the user's select U: U's clauses win where given,
// the two filters both hold (S's first).
parse::SelectStmt merge_clauses(parse::SelectStmt stored, const parse::SelectStmt& user, parse::Expr result,
                                bool distinct) {
    parse::SelectStmt out = std::move(stored);
    out.result = distinct ? parse::Expr(parse::UnaryOp{parse::UnaryOpKind::Distinct, std::move(result)})
                          : std::move(result);
    if (out.filter && user.filter) {
        out.filter = parse::Expr(parse::BinOp{std::move(*out.filter), parse::BinOpKind::And, *user.filter});
    } else if (user.filter) {
        out.filter = user.filter;
    }
    if (!user.order_by.empty()) out.order_by = user.order_by;
    if (user.offset) out.offset = user.offset;
    if (user.limit) out.limit = user.limit;
    if (user.lock) out.lock = user.lock;
    return out;
}

}  // namespace

ir::IrStmt Compiler::compile_alias_select(const ShapeScope& shape_scope, const parse::SelectStmt& select,
                                          const parse::Expr& subject, bool distinct) {
    const auto [base, elements] = split_subject(subject);
    const std::string* name = base ? one_plain_name(*base) : nullptr;
    const schema::AliasDescriptor* alias = name ? find_by_name(schema.aliases, *name) : nullptr;
    if (alias == nullptr) error::unreachable("a select classified as one of an alias names none");

    parse::Stmt stored = parse_stored(alias->expr);
    auto* stored_select = stored.get_if<parse::SelectStmt>();
    if (stored_select == nullptr) fail(type_err(fmt::format("alias '{}' expression must be a select statement", alias->name)));

    parse::Expr result = [&] {
        if (elements.empty()) return std::move(stored_select->result);
        auto* shape = stored_select->result.get_if<parse::Box<parse::ShapeExpr>>();
        if (shape == nullptr) return shape_over(std::move(stored_select->result), {elements.begin(), elements.end()});
        // The alias's own elements give way to the user's.
        return shape_over(std::move((*shape)->expr), {elements.begin(), elements.end()});
    }();
    std::string key = fmt::format("alias {}::{}", alias->module, alias->name);
    if (expanded_too_often(expanding_subjects, key)) {
        fail(type_err(fmt::format("alias '{}' selects from itself — its query cannot be expanded", alias->name)));
    }
    Pushed expanding(expanding_subjects, std::move(key));
    return compile_stmt(shape_scope, merge_clauses(std::move(*stored_select), select, std::move(result), distinct));
}

std::optional<ir::IrStmt> Compiler::try_compile_global_select(const ShapeScope& shape_scope,
                                                              const parse::SelectStmt& select,
                                                              const parse::Expr& subject, bool distinct) {
    const auto [base, elements] = split_subject(subject);
    const auto* ref = base ? base->get_if<parse::Expr::Global>() : nullptr;
    if (ref == nullptr) return std::nullopt;
    const schema::GlobalDescriptor* global = find_by_name(schema.globals, ref->name);
    // A plain global is a value, compiled as one.
    if (global == nullptr || !global->computed_expr) return std::nullopt;
    // Met again while its value compiles, it reads itself: the value's
    // compile reports that.
    if (computed_globals_in_progress.contains(fmt::format("__global__{}::{}", global->module, global->name))) {
        return std::nullopt;
    }

    parse::Stmt stored = parse_stored(*global->computed_expr);
    auto* stored_select = stored.get_if<parse::SelectStmt>();
    if (stored_select == nullptr) return std::nullopt;

    parse::Expr result = elements.empty()
                             ? std::move(stored_select->result)
                             : shape_over(std::move(stored_select->result), {elements.begin(), elements.end()});
    std::string key = fmt::format("global {}::{}", global->module, global->name);
    if (expanded_too_often(expanding_subjects, key)) {
        fail(type_err(fmt::format("global '{}' reads itself — its query cannot be expanded", global->name)));
    }
    Pushed expanding(expanding_subjects, std::move(key));
    return compile_stmt(shape_scope, merge_clauses(std::move(*stored_select), select, std::move(result), distinct));
}

}  // namespace zorva::compiler
