#pragma once
// Reading the plain catalogue rows: a row whose value is not of the expected shape is
// skipped by its reader, never reported.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/catalogue_rows.hpp"

namespace zorva::live_state {

// The fields of a record of exactly N fields; none for a value that is not a record, or a
// record of another length.
template <std::size_t N>
std::optional<std::span<const Field, N>> fields(const Row& row) {
    if (!row.is_record || row.fields.size() != N) return std::nullopt;
    return std::span<const Field, N>(row.fields.data(), N);
}

// The text of a text field; none for any other field, NULL included.
inline std::optional<std::string> as_opt_str(const Field& field) {
    if (const auto* text = std::get_if<std::string>(&field)) return *text;
    return std::nullopt;
}

// The value of a boolean field; none for any other field.
inline std::optional<bool> as_bool(const Field& field) {
    if (const auto* flag = std::get_if<bool>(&field)) return *flag;
    return std::nullopt;
}

// The text of a row that is a single text value (not a record).
inline std::optional<std::string> as_opt_str(const Row& row) {
    if (row.is_record || row.fields.size() != 1) return std::nullopt;
    return as_opt_str(row.fields.front());
}

// Snapshots speak of modules: the schema public is the module "default".
inline std::string pg_to_module(std::string_view schema) {
    return schema == "public" ? std::string("default") : std::string(schema);
}

}  // namespace zorva::live_state
