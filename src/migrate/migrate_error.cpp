/*
 * Turns each kind of runner error into the text users read. The kind comes from the index of the
 * payload's active alternative, and each case then fetches that alternative by type, so the enum
 * and the variant must keep the same order. A mismatch would make std::get throw
 * std::bad_variant_access instead of giving a message.
 */
#include "migrate/migrate_error.hpp"

#include <fmt/format.h>

namespace zorva::migrate {

std::string MigrateError::display() const {
    // There is no default case, so compilers that check enum switches can point out a newly added
    // kind that has no text here.
    switch (kind()) {
        case Kind::Migration: return std::get<Migration>(payload_).text;
        case Kind::Db: return std::get<pgcon::Error>(payload_).display();
        case Kind::IdCollision: {
            const auto& c = std::get<IdCollision>(payload_);
            // The parent already recorded comes first and the file's own claim second; swapping
            // them would still compile, as both are strings.
            return fmt::format(
                "migration {} is already recorded as applied onto {}, but the file being applied claims onto {} "
                "\u2014 two different migrations share one ID",
                c.id, c.recorded_onto, c.file_onto);
        }
        case Kind::AlreadyApplied: {
            const auto& a = std::get<AlreadyApplied>(payload_);
            return fmt::format(
                "migration {} ({}) is already recorded as applied; it is not run again, since that would run its "
                "statements twice",
                a.id, a.filename);
        }
        case Kind::InvalidIndex: {
            const auto& i = std::get<InvalidIndex>(payload_);
            return fmt::format(
                "the index {} is invalid after the statement that builds it concurrently (a failed build left it "
                "behind, or it is another table's index of that name); migration {} is not recorded as applied: "
                "drop that index, then apply the migration again",
                i.index, i.id);
        }
        case Kind::MovedOn:
            return fmt::format(
                "migration {} was moved on by another run while this one applied it (this run's migration lock "
                "was lost); this run stops before its next step: apply the pending migrations again",
                std::get<MovedOn>(payload_).id);
    }
    // Reached only when no case matches: a variant left valueless by an exception has index npos,
    // which narrows to 255 as a Kind.
    return {};
}

}  // namespace zorva::migrate
