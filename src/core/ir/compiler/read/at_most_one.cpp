#include "core/ir/compiler/read/at_most_one.hpp"

#include <algorithm>
#include <vector>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// A property that holds a different value in every row.
bool is_unique(const schema::TypeDescriptor& type, std::string_view name) {
    return std::ranges::any_of(type.properties, [&](const schema::PropertyDescriptor& p) {
        return p.name == name && (p.is_exclusive || p.is_pk);
    });
}

// Whether `holds` holds for one of the conditions that `and` joins in `filter`, a
// syntax tree or an IR expression whose operators are boxed as `Boxed`. The
// conditions are taken from a list of their own: a chain of them is as long as
// the text makes it.
template <class Boxed, class Expr, class Holds>
bool some_condition(const Expr& filter, const Holds& holds) {
    std::vector<const Expr*> todo{&filter};
    while (!todo.empty()) {
        const auto* bin = todo.back()->template get_if<Boxed>();
        todo.pop_back();
        if (bin == nullptr) continue;
        if ((*bin)->op == parse::BinOpKind::And) {
            todo.push_back(&(*bin)->right);
            todo.push_back(&(*bin)->left);
        } else if (holds(**bin)) {
            return true;
        }
    }
    return false;
}

bool pins(const parse::Expr& filter, const schema::TypeDescriptor& type) {
    auto unique = [&](const parse::Expr& side) {
        const std::string* name = relative_name(side);
        return name != nullptr && is_unique(type, *name);
    };
    return some_condition<parse::Box<parse::BinOp>>(filter, [&](const parse::BinOp& b) {
        return b.op == parse::BinOpKind::Eq && (unique(b.left) || unique(b.right));
    });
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
    return some_condition<ir::Box<ir::IrBinOp>>(filter, [&](const ir::IrBinOp& b) {
        if (b.op != ir::BinOpKind::Eq) return false;
        const auto* col = b.left.get_if<ir::IrExpr::ColumnRef>();
        if (col == nullptr) col = b.right.get_if<ir::IrExpr::ColumnRef>();
        return col != nullptr && is_unique(type, col->column);
    });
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
