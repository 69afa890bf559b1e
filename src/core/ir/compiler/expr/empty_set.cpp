/*
 * Tells an element-less set literal, bare or under a cast, from other expressions, and builds its
 * rowless equivalent.
 */
#include "core/ir/compiler/expr/empty_set.hpp"

#include "core/ir/build.hpp"

namespace zorva::compiler {

bool is_empty_set(const parse::Expr& e) {
    const auto* set = e.get_if<parse::Expr::Set>();
    return set != nullptr && set->elements.empty();
}

bool is_empty_set_or_cast(const parse::Expr& e) {
    // Looks through one cast only: `<A><B>{}` gives false.
    if (const auto* cast = e.get_if<parse::Box<parse::TypeCast>>()) return is_empty_set((*cast)->expr);
    return is_empty_set(e);
}

ir::IrExpr no_rows_of(std::string pg_type) {
    std::vector<ir::IrExpr> none;
    // For `int8`, a null cast to `int8[]`: unnest of a null array yields no rows.
    none.push_back(ir::build::cast(ir::build::null(), pg_type + "[]"));
    return ir::build::call("unnest", std::move(none), std::move(pg_type));
}

}  // namespace zorva::compiler
