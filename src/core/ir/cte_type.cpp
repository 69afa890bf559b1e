#include "core/ir/cte_type.hpp"

namespace zorva::ir {
namespace {

// A value is a value whatever its type's text: a named tuple's ("__nt__:module::Name")
// names a type as an object type's name does, and is still no object.
RowKind value_kind(const IrExpr& e, ValueTypeFn value_type) {
    if (value_type == nullptr) return {};
    return RowKind::values_of(value_type(e).value_or(std::string{}));
}

RowKind select_kind(const IrSelect& s, ValueTypeFn value_type) {
    if (s.rows.empty()) return {};
    const IrRowSource& first = s.rows.front();
    if (const auto* bound = first.get_if<IrRowSource::Bound>()) return bound->source.row_kind;
    const auto* free = first.get_if<IrFreeExpr>();
    if (const auto* scalar = free != nullptr ? free->get_if<IrFreeExpr::Scalar>() : nullptr) {
        return value_kind(scalar->value, value_type);
    }
    return {};
}

// The hits of a search over the objects of `searched`.
RowKind hits(RowKind::Search search, const IrSource& searched) {
    return RowKind::SearchHits{search, std::string(searched.row_kind.object_type_name())};
}

RowKind path_kind(const IrPathSelect& p, ValueTypeFn value_type) {
    if (const auto* obj = p.result.get_if<IrPathResult::Object>()) return RowKind::objects_of(obj->type_name);
    if (const auto* scalar = p.result.get_if<IrPathResult::Scalar>()) return value_kind(scalar->value, value_type);
    return {};
}

}  // namespace

RowKind row_kind(const IrStmt& stmt, ValueTypeFn value_type) {
    // A loop's rows are its body's and a union's its first operand's: follow them.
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
    case IrStmt::kind_of<IrSelect>: return select_kind(*s->get_if<IrSelect>(), value_type);
    case IrStmt::kind_of<IrPathSelect>: return path_kind(*s->get_if<IrPathSelect>(), value_type);
    case IrStmt::kind_of<IrInsert>: return s->get_if<IrInsert>()->target.row_kind;
    case IrStmt::kind_of<IrUpdate>: return s->get_if<IrUpdate>()->target.row_kind;
    case IrStmt::kind_of<IrDelete>: return s->get_if<IrDelete>()->target.row_kind;
    case IrStmt::kind_of<IrGroup>: return s->get_if<IrGroup>()->source.row_kind;
    case IrStmt::kind_of<IrFunctionSelect>: return RowKind::objects_of(s->get_if<IrFunctionSelect>()->type_name);
    case IrStmt::kind_of<IrVectorSearch>: return hits(RowKind::Search::Vector, s->get_if<IrVectorSearch>()->source);
    case IrStmt::kind_of<IrFtsSearch>: return hits(RowKind::Search::Fts, s->get_if<IrFtsSearch>()->source);
    default: return {};
    }
}

}  // namespace zorva::ir
