/*
 * Recognises a coalesce whose left side is `__subject__.link` and whose right side leads to an
 * insert, and hands back a copy of that right side. The text is parsed afresh on each call, and
 * text that does not parse counts as no match, not as an error.
 */
#include "core/ir/compiler/stmt/subject_default.hpp"

#include "core/parse/parse.hpp"

namespace zorva::compiler {
namespace {

bool holds_insert(const parse::Expr& e) {
    const auto* sub = e.get_if<parse::Expr::SubQuery>();
    if (sub == nullptr) return false;
    if (sub->stmt->kind() == parse::StmtKind::Insert) return true;
    const auto* select = sub->stmt->get_if<parse::SelectStmt>();
    // Looks through nested selects, so `(select (insert X))` holds an insert. A shape around the
    // inner insert is not looked through and gives false.
    return select != nullptr && holds_insert(select->result);
}

bool is_subject_link(const parse::Expr& e, std::string_view link) {
    const auto* path = e.get_if<parse::Path>();
    if (path == nullptr || path->steps.size() != 2) return false;
    const auto* first = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    const auto* second = std::get_if<parse::PathStep::Name>(&path->steps[1].node);
    return first != nullptr && second != nullptr && first->name == "__subject__" && second->name == link;
}

}  // namespace

std::optional<parse::Expr> subject_default_insert(std::string_view handler, std::string_view link) {
    auto parsed = parse::parse_pointer_expr(handler);
    if (!parsed) return std::nullopt;
    const auto* b = parsed->get_if<parse::Box<parse::BinOp>>();
    if (b == nullptr || (*b)->op != parse::BinOpKind::Coalesce) return std::nullopt;
    if (!is_subject_link((*b)->left, link) || !holds_insert((*b)->right)) return std::nullopt;
    return (*b)->right;
}

}  // namespace zorva::compiler
