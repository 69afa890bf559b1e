/*
 * Turns migration text into a MigrationFile and back, and ties a file's ID to its content.
 * Rendering hashes the body, parent and squashed IDs and writes the result into the header.
 * Parsing takes the header's ID as it stands, so a parsed file is unchecked until verify_integrity
 * has hashed the parsed fields again. The writing and reading sides must therefore agree on the
 * exact bytes of those fields, since one changed byte gives another ID. No state is kept between
 * calls.
 */
#include "core/migration/migration_file.hpp"

#include <fmt/format.h>

#include "common/text/utf8.hpp"
#include "common/text/white_space.hpp"

namespace zorva::migration {
namespace {

constexpr std::size_t kIdDigestBytes = 19;
// Two for the prefix and two hex digits per byte give 2 + 2 * 6 = 14, the cut short_id makes for
// IDs that are not legacy. The two must change together.
constexpr std::size_t kShortIdDigestBytes = 6;
constexpr std::string_view kSquashedPrefix = "-- squashed:";

std::string id_from(std::string_view prefix, const Sha256Digest& digest, std::size_t bytes) {
    std::string out(prefix);
    out += to_hex(digest.data(), bytes);
    return out;
}

// Tests the first two characters alone. The answer selects both the cut in short_id and the hash
// in verify_integrity.
bool is_legacy(std::string_view id) noexcept { return id.starts_with("m1"); }

}  // namespace

std::string MigrationFile::short_id() const {
    const std::size_t n = is_legacy(id) ? 8 : 14;
    // Also keeps id[n] below in range, since past this point the ID has at least n + 1 bytes.
    if (id.size() <= n) return id;
    // A UTF-8 continuation byte right after the cut means the cut splits a
    // character; there is no short form then.
    if (text::is_utf8_continuation(id[n])) return id;
    return id.substr(0, n);
}

Sha256Digest id_digest(std::string_view body, std::string_view onto,
                       std::span<const std::string> squashed) {
    // Joined by 0x1F with no length prefixes and no terminator: every ID
    // already written depends on exactly this byte sequence.
    std::string input;
    // Counts one separator before onto and one before each squashed ID: body "a", onto "initial"
    // and squashed {"x"} need 1 + 1 + 7 + 1 + 1 = 11 bytes.
    std::size_t size = body.size() + 1 + onto.size();
    for (const auto& s : squashed) size += 1 + s.size();
    input.reserve(size);
    input.append(body);
    input.push_back('\x1f');
    input.append(onto);
    for (const auto& s : squashed) {
        input.push_back('\x1f');
        input.append(s);
    }
    return sha256(input);
}

std::string compute_id(std::string_view body, std::string_view onto,
                       std::span<const std::string> squashed) {
    return id_from("m2", id_digest(body, onto, squashed), kIdDigestBytes);
}

std::string compute_short_id(std::string_view body, std::string_view onto,
                             std::span<const std::string> squashed) {
    return id_from("m2", id_digest(body, onto, squashed), kShortIdDigestBytes);
}

std::string render_file(std::string_view onto, std::string_view body,
                        std::span<const std::string> squashed) {
    std::string out =
        fmt::format("-- migration: {}\n-- onto: {}\n", compute_id(body, onto, squashed), onto);
    // Must come third, the one position where parse keeps this line out of the body. The order of
    // the IDs is kept because the hash depends on it.
    if (!squashed.empty()) out += fmt::format("-- squashed: {}\n", fmt::join(squashed, ", "));
    // Nothing is put between header and body, so parse can return the body from the byte after the
    // header's last line feed.
    out.append(body);
    return out;
}

std::optional<std::string> parse_header_line(std::string_view line, std::string_view key) {
    const std::string prefix = fmt::format("-- {}:", key);
    const std::string_view trimmed = text::trim_white_space(line);
    if (!trimmed.starts_with(prefix)) return std::nullopt;
    // A key with nothing after the colon gives an empty string, not nullopt, so callers accept an
    // empty value as present.
    return std::string(text::trim_white_space(trimmed.substr(prefix.size())));
}

std::vector<std::string> parse_squashed_lines(std::string_view list) {
    std::vector<std::string> out;
    while (true) {
        const std::size_t comma = list.find(',');
        // With no comma left, comma is npos and substr takes the whole rest. "a, ,b" yields "a"
        // and "b".
        const std::string_view piece = text::trim_white_space(list.substr(0, comma));
        if (!piece.empty()) out.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return out;
}

std::expected<MigrationFile, MigrationError> parse(std::string_view content,
                                                   std::string_view filename) {
    constexpr auto npos = std::string_view::npos;
    const std::size_t lf1 = content.find('\n');
    if (lf1 == npos) return std::unexpected(MigrationError::no_header(std::string(filename)));
    const std::string_view line1 = content.substr(0, lf1);
    const std::size_t lf2 = content.find('\n', lf1 + 1);
    const std::string_view line2 =
        content.substr(lf1 + 1, lf2 == npos ? npos : lf2 - (lf1 + 1));

    auto id = parse_header_line(line1, "migration");
    if (!id) return std::unexpected(MigrationError::malformed_header(std::string(line1)));
    auto onto = parse_header_line(line2, "onto");
    if (!onto) return std::unexpected(MigrationError::malformed_header(std::string(line2)));

    // The squashed line may be anywhere in the leading run of "-- " comment
    // lines, but only on line 3 is it part of the header.
    std::vector<std::string> squashed;
    std::size_t squashed_line_no = 0;
    std::size_t after_squashed = content.size();
    std::size_t pos = 0;
    for (std::size_t line_no = 1; pos < content.size(); ++line_no) {
        const std::size_t lf = content.find('\n', pos);
        std::string_view line = content.substr(pos, lf == npos ? npos : lf - pos);
        const std::size_t next = lf == npos ? content.size() : lf + 1;
        if (lf != npos && line.ends_with('\r')) line.remove_suffix(1);
        // Tested on the untrimmed line, so an indented comment or a bare "--" ends the run.
        if (line.size() < 3 || !line.starts_with("-- ")) break;
        const std::string_view trimmed = text::trim_white_space(line);
        if (trimmed.starts_with(kSquashedPrefix)) {
            squashed = parse_squashed_lines(trimmed.substr(kSquashedPrefix.size()));
            squashed_line_no = line_no;
            after_squashed = next;
            break;
        }
        pos = next;
    }

    std::string_view body;
    if (squashed_line_no == 3) {
        body = content.substr(after_squashed);
    } else if (lf2 != npos) {
        body = content.substr(lf2 + 1);
    }
    return MigrationFile{std::move(*id), std::move(*onto), std::move(squashed),
                         std::string(filename), std::string(body)};
}

std::expected<void, MigrationError> verify_integrity(const MigrationFile& file) {
    const std::string expected =
        is_legacy(file.id) ? id_from("m1", sha256(file.body), kIdDigestBytes)
                           : compute_id(file.body, file.onto, file.squashed);
    // Compares whole strings, so a header that holds just the short form is a mismatch.
    if (expected == file.id) return {};
    return std::unexpected(MigrationError::id_mismatch(file.filename, file.id, expected));
}

}  // namespace zorva::migration
