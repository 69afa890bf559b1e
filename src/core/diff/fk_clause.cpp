/*
 * Translates foreign key actions and timings between the export's suffix, the catalogue's codes
 * and one clause text. Both readers end in with_timing, so equal keys give equal clauses whichever
 * side they come from, and fk_suffix_of_clause turns such a clause back into a suffix.
 */
#include "core/diff/fk_clause.hpp"

#include <algorithm>
#include <array>

#include "common/text/ascii.hpp"

namespace zorva::diff {
namespace {

constexpr std::array<std::string_view, 5> kActions = {"NO ACTION", "RESTRICT", "CASCADE", "SET NULL", "SET DEFAULT"};
constexpr std::string_view kDeferrable = "DEFERRABLE";
constexpr std::string_view kDeferred = "DEFERRABLE INITIALLY DEFERRED";

// Spellings of an immediate check add nothing, as that is the default; "SET NULL" with "INITIALLY
// DEFERRED" becomes "SET NULL DEFERRABLE INITIALLY DEFERRED".
std::optional<std::string> with_timing(std::string_view action, std::string_view timing) {
    if (timing.empty() || timing == "NOT DEFERRABLE" || timing == "INITIALLY IMMEDIATE" ||
        timing == "NOT DEFERRABLE INITIALLY IMMEDIATE") {
        return std::string(action);
    }
    if (timing == kDeferrable || timing == "DEFERRABLE INITIALLY IMMEDIATE") return std::string(action) + " " + std::string(kDeferrable);
    if (timing == kDeferred || timing == "INITIALLY DEFERRED") return std::string(action) + " " + std::string(kDeferred);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> fk_clause_of_suffix(std::string_view suffix) {
    std::string_view rest = text::trim_ascii_space(suffix);
    std::string_view action = kActions[0];
    if (constexpr std::string_view on_delete = "ON DELETE "; rest.starts_with(on_delete)) {
        rest.remove_prefix(on_delete.size());
        const auto* found = std::ranges::find_if(kActions, [&](std::string_view a) {
            // The action must end the text or be followed by a blank, so "CASCADED" is not taken
            // for CASCADE.
            return rest.starts_with(a) && (rest.size() == a.size() || rest[a.size()] == ' ');
        });
        if (found == kActions.end()) return std::nullopt;
        action = *found;
        rest = text::trim_ascii_space(rest.substr(action.size()));
    }
    return with_timing(action, rest);
}

std::optional<std::string> fk_clause_of_catalogue(std::string_view deletion_type, bool deferrable, bool deferred) {
    // Each letter stands at the index of its action in kActions: 'n' is at 3, SET NULL. Reordering
    // one means reordering the other.
    static constexpr std::string_view kCodes = "arcnd";
    if (deletion_type.size() != 1) return std::nullopt;
    const auto code = kCodes.find(deletion_type[0]);
    if (code == std::string_view::npos) return std::nullopt;
    return with_timing(kActions[code], deferred ? kDeferred : deferrable ? kDeferrable : std::string_view());
}

std::string fk_suffix_of_clause(std::string_view clause) {
    std::string_view action = clause;
    std::string_view timing;
    // The timing keeps its leading blank, so "NO ACTION DEFERRABLE" gives " DEFERRABLE" and
    // "CASCADE DEFERRABLE" gives " ON DELETE CASCADE DEFERRABLE".
    if (const auto space = clause.find(" DEFERRABLE"); space != std::string_view::npos) {
        action = clause.substr(0, space);
        timing = clause.substr(space);
    }
    std::string out;
    if (action != kActions[0]) out = " ON DELETE " + std::string(action);
    return out + std::string(timing);
}

}  // namespace zorva::diff
