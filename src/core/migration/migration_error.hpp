#pragma once
// The error of reading migration files and of ordering them into a chain.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace zorva::migration {

// The messages a chain conflict carries.
inline constexpr const char* kNoInitialMigration = "no migration with onto=initial";

class MigrationError {
public:
    // Payloads, one per kind; every text is kept raw and only formatted by
    // display().
    struct NoHeader {
        std::string filename;
    };
    struct MalformedHeader {
        std::string line;  // as in the file: no line feed, not trimmed
    };
    struct IdMismatch {
        std::string filename;
        std::string header_id;
        std::string computed_id;
    };
    struct ChainConflict {
        std::string message;
    };
    struct Fork {
        std::string parent;
        std::string earlier_id;
        std::string later_id;
    };
    using Payload = std::variant<NoHeader, MalformedHeader, IdMismatch, ChainConflict, Fork>;

    // In the order of Payload's alternatives.
    enum class Kind : std::uint8_t { NoHeader, MalformedHeader, IdMismatch, ChainConflict, Fork };

    static MigrationError no_header(std::string filename);
    static MigrationError malformed_header(std::string line);
    static MigrationError id_mismatch(std::string filename, std::string header_id,
                                      std::string computed_id);
    static MigrationError chain_conflict(std::string message);
    static MigrationError fork(std::string parent, std::string earlier_id, std::string later_id);

    Kind kind() const noexcept { return static_cast<Kind>(payload_.index()); }
    const Payload& payload() const noexcept { return payload_; }

    // The message users see; Python raises it as the ValueError's text.
    std::string display() const;

private:
    explicit MigrationError(Payload p) : payload_(std::move(p)) {}
    Payload payload_;
};

}  // namespace zorva::migration
