// Defaults an insert writes itself because no column DEFAULT can hold them.
// Such a default may read other pointers of the new row, which `INSERT …
// VALUES` cannot name: a read of `.p` takes instead the value this insert
// assigns to `p`, copied. A value that calls a function or selects would then
// run twice (a random or a sequence call giving two different answers), so only
// plain values are copied.
#include <fmt/format.h>

#include "common/left_spine.hpp"
#include "core/error/internal_error.hpp"

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/stmt/assignments.hpp"
#include "core/ir/compiler/stmt/ir_operands.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// Whether the value is made only of operators over constants, parameters and
// columns: the same answer each time it is evaluated.
bool is_plain_value(const ir::IrExpr& expr) {
    std::vector<const ir::IrExpr*> pending{&expr};
    while (!pending.empty()) {
        const ir::IrExpr& e = *pending.back();
        pending.pop_back();
        if (e.is<ir::IrFunctionCall>()) return false;
        if (push_operands(e, pending)) continue;
        const bool plain_leaf = e.is<ir::IrExpr::ColumnRef>() || e.is<ir::IrExpr::Param>() || e.is<ir::IrLiteral>() ||
                                e.is<ir::IrExpr::Null>() || e.is<ir::IrExpr::EnumLiteral>() ||
                                e.is<ir::IrExpr::GlobalParam>() || e.is<ir::IrExpr::FnParam>() ||
                                e.is<ir::IrExpr::ForVar>() || e.is<ir::IrExpr::RawSql>();
        if (!plain_leaf) return false;
    }
    return true;
}

std::string step_name(const parse::PathStep& step) {
    if (const auto* n = std::get_if<parse::PathStep::Name>(&step.node)) return n->name;
    if (const auto* l = std::get_if<parse::PathStep::LinkProp>(&step.node)) return l->name;
    if (const auto* b = std::get_if<parse::PathStep::Backlink>(&step.node)) return b->name;
    if (const auto* t = std::get_if<parse::PathStep::TypeIntersection>(&step.node)) return t->type.qualified_name();
    return {};
}

// Calls `on_row_read` with every relative path that reads the row the
// expression compiles against, to replace it in place. Statements and shape
// elements inside have a subject of their own; their relative paths are left.
template <class F>
void replace_row_reads(parse::Expr& e, const F& on_row_read) {
    const auto each = [&](std::vector<parse::Expr>& items) {
        for (auto& item : items) replace_row_reads(item, on_row_read);
    };
    const auto both = [&](parse::Expr& left, parse::Expr& right) {
        replace_row_reads(left, on_row_read);
        replace_row_reads(right, on_row_read);
    };
    if (auto* p = e.get_if<parse::Path>()) {
        if (p->partial && !p->steps.empty()) on_row_read(e);
    } else if (auto* shape = e.get_if<parse::Box<parse::ShapeExpr>>()) {
        if ((*shape)->expr) replace_row_reads(*(*shape)->expr, on_row_read);
    } else if (auto* b = e.get_if<parse::Box<parse::BinOp>>()) {
        const auto spine = left_spine(**b);
        replace_row_reads(spine.back()->left, on_row_read);
        for (auto it = spine.rbegin(); it != spine.rend(); ++it) replace_row_reads((*it)->right, on_row_read);
    } else if (auto* u = e.get_if<parse::Box<parse::UnaryOp>>()) {
        replace_row_reads((*u)->operand, on_row_read);
    } else if (auto* call = e.get_if<parse::FunctionCall>()) {
        each(call->args);
        for (auto& kw : call->kwargs) replace_row_reads(kw.second, on_row_read);
    } else if (auto* c = e.get_if<parse::Box<parse::TypeCast>>()) {
        replace_row_reads((*c)->expr, on_row_read);
    } else if (auto* i = e.get_if<parse::Box<parse::IfElse>>()) {
        replace_row_reads((*i)->if_expr, on_row_read);
        replace_row_reads((*i)->condition, on_row_read);
        replace_row_reads((*i)->else_expr, on_row_read);
    } else if (auto* t = e.get_if<parse::Expr::Tuple>()) {
        each(t->elements);
    } else if (auto* n = e.get_if<parse::Expr::NamedTuple>()) {
        for (auto& field : n->elements) replace_row_reads(field.second, on_row_read);
    } else if (auto* a = e.get_if<parse::Expr::Array>()) {
        each(a->elements);
    } else if (auto* s = e.get_if<parse::Expr::Set>()) {
        each(s->elements);
    } else if (auto* op = e.get_if<parse::Expr::Union>()) {
        both(*op->left, *op->right);
    } else if (auto* op = e.get_if<parse::Expr::Except>()) {
        both(*op->left, *op->right);
    } else if (auto* op = e.get_if<parse::Expr::Intersect>()) {
        both(*op->left, *op->right);
    } else if (auto* x = e.get_if<parse::Expr::Index>()) {
        both(*x->expr, *x->index);
    } else if (auto* x = e.get_if<parse::Expr::Slice>()) {
        replace_row_reads(*x->expr, on_row_read);
        if (x->lower) replace_row_reads(**x->lower, on_row_read);
        if (x->upper) replace_row_reads(**x->upper, on_row_read);
    } else if (auto* x = e.get_if<parse::Expr::FieldAccess>()) {
        replace_row_reads(*x->expr, on_row_read);
    } else if (auto* x = e.get_if<parse::Expr::PathStepOn>()) {
        replace_row_reads(*x->expr, on_row_read);
    } else if (auto* x = e.get_if<parse::Expr::TupleIndex>()) {
        replace_row_reads(*x->expr, on_row_read);
    } else if (auto* x = e.get_if<parse::Expr::Detached>()) {
        replace_row_reads(*x->expr, on_row_read);
    } else if (auto* x = e.get_if<parse::Expr::TypeIs>()) {
        replace_row_reads(*x->expr, on_row_read);
    }
}

// The name a copied value is bound to while the default compiles; no written
// name can take this form.
std::string copied_value_name(std::string_view pointer) { return fmt::format("<inserted {}>", pointer); }

}  // namespace

ir::NamedIrExpr Compiler::compile_inlined_default_row(const ShapeScope& shape_scope, const parse::ShapeElement& element,
                                                      std::span<const AssignedValue> assigned,
                                                      const schema::TypeDescriptor& owner, std::string_view alias) {
    const std::string* pointer = assigned_pointer_name(element);
    if (pointer == nullptr || !element.compexpr) error::unreachable("an inlined default is a named pointer's value");
    parse::ShapeElement substituted = element;
    // The copies of the values read are bound while this default compiles.
    auto scope = open_scope();
    replace_row_reads(*substituted.compexpr, [&](parse::Expr& read) {
        const auto& steps = read.get_if<parse::Path>()->steps;
        std::string read_name = step_name(steps.front());
        const AssignedValue* source = nullptr;
        if (steps.size() == 1 && std::holds_alternative<parse::PathStep::Name>(steps.front().node)) {
            for (const auto& a : assigned) {
                if (a.pointer == read_name) {
                    source = &a;
                    break;
                }
            }
        }
        // An optional property the insert leaves unset, with no default of its
        // own, is empty in the new row: the default reads no value there.
        const schema::PropertyDescriptor* unset =
            source == nullptr && steps.size() == 1 && std::holds_alternative<parse::PathStep::Name>(steps.front().node)
                ? resolve_property(owner, read_name)
                : nullptr;
        if (unset != nullptr && (!unset->nullable || unset->is_pk || unset->default_sql || unset->default_vexl)) {
            unset = nullptr;
        }
        if (unset == nullptr && (source == nullptr || !is_plain_value(*source->value))) {
            fail(type_err(fmt::format("default of '{}' reads '{}', which this insert does not set to a plain value",
                                      *pointer, read_name)));
        }
        std::string name = copied_value_name(read_name);
        if (!scopes.find_as<Binding::Value>(name)) {
            scopes.bind(name, Binding::Value{source != nullptr ? *source->value
                                                               : ir::IrExpr(ir::IrTypeCast{.expr = ir::IrExpr::Null{},
                                                                                           .pg_type = unset->pg_type,
                                                                                           .tuple_shape = std::nullopt})});
        }
        read = parse::Expr(parse::Path::absolute(std::move(name)));
    });
    auto rows = compile_assignments_rows(shape_scope, std::span(&substituted, 1), owner, false, alias);
    return std::move(rows.front());
}

}  // namespace zorva::compiler
