/*
 * Loads the migration records and works out which applied migration is the latest. Reading turns
 * each decoded record into a TrackingRow; finding the tip is a separate step over rows already in
 * memory, with no database access.
 */
#include "migrate/tracking.hpp"

#include <set>
#include <utility>

#include "migrate/calls.hpp"

namespace zorva::migrate {
namespace {

// Gives none for NULL and for any other value that is not text, so an absent state does not cost
// the row.
std::optional<std::string> text_of(const value::DecodedValue& v) {
    if (const auto* s = v.get_if<value::Str>()) return s->value;
    return std::nullopt;
}

std::optional<TrackingRow> tracking_row(const value::DecodedValue& v) {
    const auto* record = v.get_if<value::Composite>();
    // The five fields are taken by position, in the order of the SELECT list in kReadTrackingSql;
    // a change there must be matched here. ID, parent and the applied flag are required, the two
    // states are not.
    if (record == nullptr || record->items.size() != 5) return std::nullopt;
    const auto& f = record->items;
    const auto* id = f[0].get_if<value::Str>();
    const auto* onto = f[1].get_if<value::Str>();
    const auto* applied = f[4].get_if<value::Bool>();
    if (id == nullptr || onto == nullptr || applied == nullptr) return std::nullopt;
    return TrackingRow{id->value, onto->value, text_of(f[2]), text_of(f[3]), applied->value};
}

}  // namespace

asio::awaitable<std::expected<std::vector<TrackingRow>, pgcon::Error>> read_tracking(pgcon::PgPool pool) {
    auto rows = co_await calls::query(pool, std::string(kReadTrackingSql));
    if (!rows) co_return std::unexpected(std::move(rows.error()));
    std::vector<TrackingRow> out;
    out.reserve(rows->size());
    for (const value::DecodedValue& row : *rows) {
        if (auto tracked = tracking_row(row)) out.push_back(std::move(*tracked));
    }
    co_return out;
}

std::optional<std::string> applied_tip(std::span<const TrackingRow> rows) {
    // The views point into the strings of the caller's rows, which stay in place for the whole
    // call.
    std::set<std::string_view> parents;
    for (const TrackingRow& row : rows) {
        // A pending child must not count, or it would hide the applied parent it follows.
        if (row.applied) parents.insert(row.onto);
    }
    const TrackingRow* tip = nullptr;
    for (const TrackingRow& row : rows) {
        if (!row.applied || parents.contains(row.id)) continue;
        // If B and C are both applied onto A, A is ruled out as a parent and B wins over C,
        // whatever order the rows came in.
        if (tip == nullptr || row.id < tip->id) tip = &row;
    }
    if (tip == nullptr) return std::nullopt;
    return tip->id;
}

}  // namespace zorva::migrate
