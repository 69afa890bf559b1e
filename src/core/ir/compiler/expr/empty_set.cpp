#include "core/ir/compiler/expr/empty_set.hpp"

namespace zorva::compiler {

bool is_empty_set(const parse::Expr& e) {
    const auto* set = e.get_if<parse::Expr::Set>();
    return set != nullptr && set->elements.empty();
}

bool is_empty_set_or_cast(const parse::Expr& e) {
    if (const auto* cast = e.get_if<parse::Box<parse::TypeCast>>()) return is_empty_set((*cast)->expr);
    return is_empty_set(e);
}

}  // namespace zorva::compiler
