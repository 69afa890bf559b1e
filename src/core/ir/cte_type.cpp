#include "core/ir/cte_type.hpp"

#include <variant>

namespace zorva::ir {
namespace {

std::string value_type_of(const IrExpr& e, ValueTypeFn value_type) {
    if (value_type == nullptr) return {};
    return value_type(e).value_or(std::string{});
}

struct TagOf {
    ValueTypeFn value_type;

    std::string operator()(const IrSelect& s) const {
        if (s.rows.empty()) return {};
        const IrRowSource& first = s.rows.front();
        if (const auto* bound = first.get_if<IrRowSource::Bound>()) return bound->source.type_name;
        const auto& free = std::get<IrFreeExpr>(first.node);
        if (const auto* scalar = free.get_if<IrFreeExpr::Scalar>()) return value_type_of(scalar->value, value_type);
        return {};
    }
    std::string operator()(const IrPathSelect& p) const {
        if (const auto* obj = p.result.get_if<IrPathResult::Object>()) return obj->type_name;
        return value_type_of(std::get<IrPathResult::Scalar>(p.result.node).value, value_type);
    }
    std::string operator()(const IrInsert& s) const { return s.target.type_name; }
    std::string operator()(const IrUpdate& s) const { return s.target.type_name; }
    std::string operator()(const IrDelete& s) const { return s.target.type_name; }
    std::string operator()(const IrFor& f) const {
        if (f.body.get() == nullptr) return {};
        return std::visit(*this, f.body->node);
    }
    std::string operator()(const IrGroup& g) const { return g.source.type_name; }
    std::string operator()(const IrFunctionSelect& f) const { return f.type_name; }
    std::string operator()(const IrVectorSearch& v) const { return "__vs__" + v.source.type_name; }
    std::string operator()(const IrFtsSearch& f) const { return "__fts__" + f.source.type_name; }
    std::string operator()(const IrStmt::ScalarUnion& u) const {
        if (u.operands.empty()) return {};
        return std::visit(*this, u.operands.front().node);
    }
};

}  // namespace

std::string cte_stmt_type(const IrStmt& stmt, ValueTypeFn value_type) {
    return std::visit(TagOf{value_type}, stmt.node);
}

}  // namespace zorva::ir
