/*
 * Makes the errors of reading and ordering migration files and words them for the user. Each
 * factory moves its arguments into one payload struct, and display picks the wording by the
 * payload held, so the fields stay separate until the text is needed.
 */
#include "core/migration/migration_error.hpp"

#include <fmt/format.h>

#include "common/text/quote.hpp"

namespace zorva::migration {

MigrationError MigrationError::no_header(std::string filename) {
    return MigrationError(NoHeader{std::move(filename)});
}

MigrationError MigrationError::malformed_header(std::string line) {
    return MigrationError(MalformedHeader{std::move(line)});
}

// Both IDs are strings, so swapping them would still compile: the one from the header comes first,
// the one computed from the body second.
MigrationError MigrationError::id_mismatch(std::string filename, std::string header_id,
                                           std::string computed_id) {
    return MigrationError(
        IdMismatch{std::move(filename), std::move(header_id), std::move(computed_id)});
}

MigrationError MigrationError::chain_conflict(std::string message) {
    return MigrationError(ChainConflict{std::move(message)});
}

// validate_chain passes the shared parent, then the two files in the order it met them: a and b,
// both onto initial, read as "both a and b claim onto initial".
MigrationError MigrationError::fork(std::string parent, std::string earlier_id,
                                    std::string later_id) {
    return MigrationError(Fork{std::move(parent), std::move(earlier_id), std::move(later_id)});
}

std::string MigrationError::display() const {
    // std::visit needs a call operator for every alternative of the payload, so a new kind of
    // error does not compile until it has its wording here.
    struct Visitor {
        std::string operator()(const NoHeader& e) const {
            return fmt::format("migration file has no header: {}", e.filename);
        }
        std::string operator()(const MalformedHeader& e) const {
            // Raw bytes show as themselves in hex so that nothing of a broken line is hidden.
            return fmt::format("migration file has malformed header line: {}",
                               text::quoted(e.line, {.bad_byte = text::BadByte::HexBraced}));
        }
        std::string operator()(const IdMismatch& e) const {
            return fmt::format("migration ID mismatch in {}: header says {}, body hashes to {}",
                               e.filename, e.header_id, e.computed_id);
        }
        std::string operator()(const ChainConflict& e) const {
            return fmt::format("migration chain conflict: {}", e.message);
        }
        std::string operator()(const Fork& e) const {
            return fmt::format("migration chain has a fork: both {} and {} claim onto {}",
                               e.earlier_id, e.later_id, e.parent);
        }
    };
    return std::visit(Visitor{}, payload_);
}

}  // namespace zorva::migration
