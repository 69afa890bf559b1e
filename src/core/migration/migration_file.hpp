#pragma once
// Migration files: the header format, content-derived IDs, rendering and
// parsing. Everything here is pure and synchronous.
//
// A file is a header of comment lines followed by the SQL body:
//     -- migration: <id>
//     -- onto: <parent id, or "initial">
//     -- squashed: <id>, <id>        (only for a squash of several migrations)
//     <body>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/sha256.hpp"
#include "core/migration/migration_error.hpp"

namespace zorva::migration {

// The parent of the first migration of a chain.
inline constexpr std::string_view kInitial = "initial";

// The body of a migration the user writes by hand.
inline constexpr std::string_view kBlankBody = "\n-- TODO: write this migration's SQL by hand\n";

struct MigrationFile {
    std::string id;                     // as written in the header
    std::string onto;                   // parent ID or "initial"
    std::vector<std::string> squashed;  // IDs this squash replaces, usually none
    std::string filename;               // for error messages only
    std::string body;                   // the SQL after the header, byte for byte

    // The file-name form of the header ID: 8 bytes of an "m1" ID, else 14. An ID
    // too short for that, or whose cut would split a UTF-8 character, is
    // returned whole: parse accepts any ID, so this must not fail.
    std::string short_id() const;

    // True exactly for the parent "initial" (case-sensitive, untrimmed).
    bool is_first() const noexcept { return onto == kInitial; }

    friend bool operator==(const MigrationFile&, const MigrationFile&) = default;
};

// SHA-256 over body, 0x1F, onto, then 0x1F and each squashed ID.
Sha256Digest id_digest(std::string_view body, std::string_view onto,
                       std::span<const std::string> squashed);

// "m2" and 19 digest bytes in hex (40 characters).
std::string compute_id(std::string_view body, std::string_view onto,
                       std::span<const std::string> squashed);

// "m2" and 6 digest bytes in hex (14 characters): the full ID's prefix.
std::string compute_short_id(std::string_view body, std::string_view onto,
                             std::span<const std::string> squashed);

// The complete file text with a freshly computed ID.
std::string render_file(std::string_view onto, std::string_view body,
                        std::span<const std::string> squashed);

// Reads a file's text. Fails with NoHeader when the content has no line feed
// at all, MalformedHeader when line 1 lacks "-- migration:" or line 2 lacks
// "-- onto:". IDs are not checked here (see verify_integrity).
std::expected<MigrationFile, MigrationError> parse(std::string_view content,
                                                   std::string_view filename);

// The trimmed value of `line` when, trimmed, it begins with "-- <key>:".
std::optional<std::string> parse_header_line(std::string_view line, std::string_view key);

// The comma-separated IDs of a squashed line's value, trimmed, empties dropped.
std::vector<std::string> parse_squashed_lines(std::string_view list);

// Recomputes the file's ID from its content and compares it with the header.
// Legacy "m1" IDs hash the body alone; every other ID is checked as "m2".
std::expected<void, MigrationError> verify_integrity(const MigrationFile& file);

}  // namespace zorva::migration
