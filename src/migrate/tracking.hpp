#pragma once
// The rows of _zorva."Migrations" as the migration tool reads them, and the applied tip:
// the applied migration that no other applied migration follows.
#include <asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pgcon/error.hpp"
#include "pgcon/pool.hpp"

namespace zorva::migrate {

// No ORDER BY: rows come as the server returns them.
inline constexpr std::string_view kReadTrackingSql =
    R"sql(SELECT (id, onto, (db_state::text), (schema_state::text), (applied_at IS NOT NULL)) AS result FROM _zorva."Migrations")sql";

struct TrackingRow {
    std::string id{};
    std::string onto{};
    std::optional<std::string> db_state{};      // JSON text; none when NULL
    std::optional<std::string> schema_state{};  // JSON text; none when NULL
    bool applied = false;                       // applied_at is set
    friend bool operator==(const TrackingRow&, const TrackingRow&) = default;
};

// Every row of the table; a row of an unexpected shape is skipped.
asio::awaitable<std::expected<std::vector<TrackingRow>, pgcon::Error>> read_tracking(pgcon::PgPool pool);

// Among the applied rows, those whose ID no applied row names as its parent; the smallest
// of their IDs (byte order), or none when there is no applied row or they form a ring.
std::optional<std::string> applied_tip(std::span<const TrackingRow> rows);

}  // namespace zorva::migrate
