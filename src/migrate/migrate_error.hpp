#pragma once
// The one error of the migration runner: applying and recording migrations, the
// migration lock and the internal schema.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "pgcon/error.hpp"

namespace zorva::migrate {

class MigrateError {
public:
    // A migration file that cannot be applied as it is (its content no longer matches its
    // ID): the file error's own text.
    struct Migration {
        std::string text;
    };
    // Two different migrations share one ID.
    struct IdCollision {
        std::string id;
        std::string recorded_onto;  // the parent recorded for the ID
        std::string file_onto;      // the parent the file claims
    };

    // The migration is recorded as applied already: running it again would run its
    // statements twice.
    struct AlreadyApplied {
        std::string id;
        std::string filename;  // the file being applied
    };

    // An index that a step builds concurrently is invalid once the step's statements ran:
    // the migration is not recorded as applied with it.
    struct InvalidIndex {
        std::string index;  // qualified, quoted as the server quotes it
        std::string id;
    };

    // Another run moved the migration on while this one applied it (a run whose migration
    // lock was lost meanwhile): this run's step is not run over it.
    struct MovedOn {
        std::string id;
    };

    // In the order of the payload's alternatives.
    enum class Kind : std::uint8_t { Migration, Db, IdCollision, AlreadyApplied, InvalidIndex, MovedOn };

    MigrateError(pgcon::Error error) : payload_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: a conversion
    static MigrateError migration(std::string text) { return MigrateError(Migration{std::move(text)}); }
    static MigrateError id_collision(std::string id, std::string recorded_onto, std::string file_onto) {
        return MigrateError(IdCollision{std::move(id), std::move(recorded_onto), std::move(file_onto)});
    }
    static MigrateError already_applied(std::string id, std::string filename) {
        return MigrateError(AlreadyApplied{std::move(id), std::move(filename)});
    }
    static MigrateError invalid_index(std::string index, std::string id) {
        return MigrateError(InvalidIndex{std::move(index), std::move(id)});
    }
    static MigrateError moved_on(std::string id) { return MigrateError(MovedOn{std::move(id)}); }

    Kind kind() const noexcept { return static_cast<Kind>(payload_.index()); }
    // The database error of the Db kind; null for the others.
    const pgcon::Error* db() const noexcept { return std::get_if<1>(&payload_); }

    // The text users read.
    std::string display() const;

private:
    // One per payload: an unconstrained template here would take part in every conversion to
    // MigrateError, std::expected's own checks included, which clang refuses as recursive.
    explicit MigrateError(Migration payload) : payload_(std::in_place_index<0>, std::move(payload)) {}
    explicit MigrateError(IdCollision payload) : payload_(std::in_place_index<2>, std::move(payload)) {}
    explicit MigrateError(AlreadyApplied payload) : payload_(std::in_place_index<3>, std::move(payload)) {}
    explicit MigrateError(InvalidIndex payload) : payload_(std::in_place_index<4>, std::move(payload)) {}
    explicit MigrateError(MovedOn payload) : payload_(std::in_place_index<5>, std::move(payload)) {}
    std::variant<Migration, pgcon::Error, IdCollision, AlreadyApplied, InvalidIndex, MovedOn> payload_;
};

}  // namespace zorva::migrate
