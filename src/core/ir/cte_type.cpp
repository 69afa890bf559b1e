#include "core/ir/cte_type.hpp"

namespace zorva::ir {
namespace {

std::string value_type_of(const IrExpr& e, ValueTypeFn value_type) {
    if (value_type == nullptr) return {};
    return value_type(e).value_or(std::string{});
}

std::string select_tag(const IrSelect& s, ValueTypeFn value_type) {
    if (s.rows.empty()) return {};
    const IrRowSource& first = s.rows.front();
    if (const auto* bound = first.get_if<IrRowSource::Bound>()) return bound->source.type_name;
    const auto* free = first.get_if<IrFreeExpr>();
    if (const auto* scalar = free != nullptr ? free->get_if<IrFreeExpr::Scalar>() : nullptr) {
        return value_type_of(scalar->value, value_type);
    }
    return {};
}

std::string path_tag(const IrPathSelect& p, ValueTypeFn value_type) {
    if (const auto* obj = p.result.get_if<IrPathResult::Object>()) return obj->type_name;
    if (const auto* scalar = p.result.get_if<IrPathResult::Scalar>()) return value_type_of(scalar->value, value_type);
    return {};
}

}  // namespace

std::string cte_stmt_type(const IrStmt& stmt, ValueTypeFn value_type) {
    // A loop's tag is its body's and a union's its first operand's: follow them.
    const IrStmt* s = &stmt;
    for (;;) {
        if (const auto* f = s->get_if<IrFor>()) {
            if (f->body.get() == nullptr) return {};
            s = f->body.get();
        } else if (const auto* u = s->get_if<IrStmt::ScalarUnion>()) {
            if (u->operands.empty()) return {};
            s = &u->operands.front();
        } else {
            break;
        }
    }
    switch (s->kind()) {
    case IrStmt::kind_of<IrSelect>: return select_tag(*s->get_if<IrSelect>(), value_type);
    case IrStmt::kind_of<IrPathSelect>: return path_tag(*s->get_if<IrPathSelect>(), value_type);
    case IrStmt::kind_of<IrInsert>: return s->get_if<IrInsert>()->target.type_name;
    case IrStmt::kind_of<IrUpdate>: return s->get_if<IrUpdate>()->target.type_name;
    case IrStmt::kind_of<IrDelete>: return s->get_if<IrDelete>()->target.type_name;
    case IrStmt::kind_of<IrGroup>: return s->get_if<IrGroup>()->source.type_name;
    case IrStmt::kind_of<IrFunctionSelect>: return s->get_if<IrFunctionSelect>()->type_name;
    case IrStmt::kind_of<IrVectorSearch>: return "__vs__" + s->get_if<IrVectorSearch>()->source.type_name;
    case IrStmt::kind_of<IrFtsSearch>: return "__fts__" + s->get_if<IrFtsSearch>()->source.type_name;
    default: return {};
    }
}

}  // namespace zorva::ir
