/*
 * Finds a trigger's table by linear scan, returning at the first match so later duplicates stay
 * untouched.
 */
#include "core/diff/db_state.hpp"

namespace zorva::diff {

void DbState::add_trigger(std::string_view schema, std::string_view table, std::string_view trigger) {
    for (auto& t : tables) {
        if (t.schema == schema && t.name == table) {
            t.triggers.emplace_back(trigger);
            return;
        }
    }
}

}  // namespace zorva::diff
