/*
 * Builds the names that the export gives to columns and triggers. Trigger names join readable
 * parts with a cut-off hash of the definition, so the order of the hashed fields and the digit
 * counts are part of the format: changing either renames existing triggers.
 */
#include "core/export/names.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "common/name_hash.hpp"
#include "common/sql_quote.hpp"

namespace zorva::export_ {

std::string constraint_column(const schema::TypeDescriptor& type, std::string_view pointer) {
    const bool is_link_column = std::ranges::any_of(
        type.links, [&](const schema::LinkDescriptor& l) { return l.name == pointer && !l.through; });
    return is_link_column ? link_column(pointer) : std::string(pointer);
}

std::string short_hash(std::initializer_list<std::string_view> fields, std::size_t digits) {
    std::string h = sql::name_hash(fields);
    // `digits` must not exceed the hash's length, because resize would then pad the name with NUL
    // characters.
    h.resize(digits);
    return h;
}

TriggerName trigger_names(std::string_view module, std::string_view table, std::string_view link,
                          std::string_view kind, std::string_view body) {
    TriggerName out;
    out.name = fmt::format("{}_{}_{}", table, link, short_hash({table, link, kind, body}, 8));
    out.qualified = sql::qn(module, out.name);
    return out;
}

std::string trigger_ddl_name(std::string_view table, const schema::TriggerDescriptor& trigger,
                             std::string_view handler_sql, std::string_view guard) {
    const std::string on = std::to_string(static_cast<unsigned>(trigger.on));
    // The guard joins the hashed fields only when there is one, so a trigger without a guard is
    // named from the first five fields alone.
    const std::string hash = guard.empty() ? short_hash({table, on, trigger.timing, trigger.handler, handler_sql}, 12)
                                           : short_hash({table, on, trigger.timing, trigger.handler, handler_sql, guard}, 12);
    return fmt::format("{}_{}", table, hash);
}

std::string event_words(std::uint8_t on) {
    std::string out;
    // The separator goes in only once a word is present: 5 (bits 1 and 4) gives "INSERT OR
    // DELETE".
    const auto add = [&](std::uint8_t bit, std::string_view word) {
        if ((on & bit) == 0) return;
        if (!out.empty()) out += " OR ";
        out += word;
    };
    add(schema::kOnInsert, "INSERT");
    add(schema::kOnUpdate, "UPDATE");
    add(schema::kOnDelete, "DELETE");
    return out;
}

std::string in_format_template(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        // The percent sign is written once here and once below, so "a%b" becomes "a%%b".
        if (c == '%') out += c;
        out += c;
    }
    return out;
}

}  // namespace zorva::export_
