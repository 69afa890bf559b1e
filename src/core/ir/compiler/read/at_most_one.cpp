#include "core/ir/compiler/read/at_most_one.hpp"

#include <algorithm>

#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// A property that holds a different value in every row.
bool is_unique(const schema::TypeDescriptor& type, std::string_view name) {
    return std::ranges::any_of(type.properties, [&](const schema::PropertyDescriptor& p) {
        return p.name == name && (p.is_exclusive || p.is_pk);
    });
}

// `.name`: a relative path of one plain name.
const std::string* relative_name(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    if (path == nullptr || !path->partial || path->steps.size() != 1) return nullptr;
    const auto* n = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    return n ? &n->name : nullptr;
}

bool pins(const parse::Expr& filter, const schema::TypeDescriptor& type) {
    const auto* bin = filter.get_if<parse::Box<parse::BinOp>>();
    if (bin == nullptr) return false;
    if ((*bin)->op == parse::BinOpKind::And) return pins((*bin)->left, type) || pins((*bin)->right, type);
    if ((*bin)->op != parse::BinOpKind::Eq) return false;
    auto unique = [&](const parse::Expr& side) {
        const std::string* name = relative_name(side);
        return name != nullptr && is_unique(type, *name);
    };
    return unique((*bin)->left) || unique((*bin)->right);
}

}  // namespace

bool selects_at_most_one(const parse::SelectStmt& select, const schema::TypeDescriptor& type) {
    if (select.limit) {
        const auto* lit = select.limit->get_if<parse::Literal>();
        const auto* one = lit ? std::get_if<std::int64_t>(&lit->value) : nullptr;
        if (one != nullptr && *one == 1) return true;
    }
    return select.filter && pins(*select.filter, type);
}

bool Compiler::pins_exclusive(const schema::TypeDescriptor& type, const ir::IrExpr& filter) {
    const auto* bin = filter.get_if<ir::Box<ir::IrBinOp>>();
    if (bin == nullptr) return false;
    if ((*bin)->op == ir::BinOpKind::And) {
        return pins_exclusive(type, (*bin)->left) || pins_exclusive(type, (*bin)->right);
    }
    if ((*bin)->op != ir::BinOpKind::Eq) return false;
    const auto* col = (*bin)->left.get_if<ir::IrExpr::ColumnRef>();
    if (col == nullptr) col = (*bin)->right.get_if<ir::IrExpr::ColumnRef>();
    return col != nullptr && is_unique(type, col->column);
}

void Compiler::set_mutation_guard(const parse::Expr& subject, const parse::Expr& guard) {
    const parse::Expr* e = &subject;
    if (const auto* shape = e->get_if<parse::Box<parse::ShapeExpr>>(); shape && (*shape)->expr) e = &*(*shape)->expr;
    const auto* sub = e->get_if<parse::Expr::SubQuery>();
    const auto kind = sub ? sub->stmt->kind() : parse::StmtKind::Insert;
    if (kind == parse::StmtKind::Update) {
        update_guard = guard;
    } else if (kind == parse::StmtKind::Delete) {
        delete_guard = guard;
    } else {
        insert_guard = guard;
    }
}

}  // namespace zorva::compiler
