/*
 * Walks a chain of field accesses inward to its base, returned as a reference into the caller's
 * expression.
 */
#include "core/ir/compiler/stmt/field_chain.hpp"

namespace zorva::compiler {

const parse::Expr& peel_fields(const parse::Expr& e, std::vector<std::string>& names) {
    const parse::Expr* x = &e;
    std::vector<std::string> reversed;
    while (const auto* access = x->get_if<parse::Expr::FieldAccess>()) {
        reversed.push_back(access->field);
        x = access->expr.get();
    }
    // `(x).a.b` is met as b, then a.
    names.assign(reversed.rbegin(), reversed.rend());
    return *x;
}

}  // namespace zorva::compiler
