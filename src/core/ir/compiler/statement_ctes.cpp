/*
 * Keeps one record of facts per CTE name: `of` adds a missing one, while both `find`s return null
 * and leave the map unchanged.
 */
#include "core/ir/compiler/statement_ctes.hpp"

namespace zorva::compiler {

CteFacts& StatementCtes::of(std::string_view cte) {
    auto it = facts_.find(cte);
    // The key string is built only on a miss.
    if (it == facts_.end()) it = facts_.emplace(std::string(cte), CteFacts{}).first;
    return it->second;
}

const CteFacts* StatementCtes::find(std::string_view cte) const noexcept {
    auto it = facts_.find(cte);
    return it == facts_.end() ? nullptr : &it->second;
}

CteFacts* StatementCtes::find(std::string_view cte) noexcept {
    auto it = facts_.find(cte);
    return it == facts_.end() ? nullptr : &it->second;
}

}  // namespace zorva::compiler
