#pragma once
// Generated names of the export: link columns, the columns behind pointers, and the names of the
// generated triggers, which carry a short hash of what the trigger does so that a changed
// definition gives a new name. The schema diff compares these names with a database's, so every
// character is a format.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"

namespace zorva::export_ {

// "{link}_id": the column of a single link stored in its owner's table.
using schema::link_column;

// The column behind a pointer name of a type: "{pointer}_id" for a single link without
// `through`, otherwise the name itself (a property, a multi-link, a link through a junction
// type). Unquoted.
std::string constraint_column(const schema::TypeDescriptor& type, std::string_view pointer);

// The first `digits` hex digits of the name hash of the fields.
std::string short_hash(std::initializer_list<std::string_view> fields, std::size_t digits);

struct TriggerName {
    std::string name;       // "{table}_{link}_{8 digits}", unquoted
    std::string qualified;  // the trigger function: qn(module, name)
};

// The name of a deletion-policy trigger and its function. `kind` and `body` enter the hash only.
TriggerName trigger_names(std::string_view module, std::string_view table, std::string_view link,
                          std::string_view kind, std::string_view body);

// "{table}_{12 digits}": the name of a user trigger, hashed over the table, `on` in decimal, the
// timing, the handler's text and its compiled SQL, then the guard that skips it when it has one:
// a trigger whose guard changes gets a new name, which a diff of names then writes.
std::string trigger_ddl_name(std::string_view table, const schema::TriggerDescriptor& trigger,
                             std::string_view handler_sql, std::string_view guard = {});

// "INSERT", "UPDATE" and "DELETE" for the bits 1, 2 and 4 of `on`, in that order, joined by
// " OR "; empty when none of them is set.
std::string event_words(std::uint8_t on);

// Whether `on` names any event at all: a trigger without one would be invalid DDL.
constexpr bool has_event(std::uint8_t on) noexcept {
    return (on & (schema::kOnInsert | schema::kOnUpdate | schema::kOnDelete)) != 0;
}

// A name written inside a format() template, which reads '%' as the start of a placeholder:
// '%' doubled. The template is then quoted whole as a literal (sql::sql_str).
std::string in_format_template(std::string_view name);

}  // namespace zorva::export_
