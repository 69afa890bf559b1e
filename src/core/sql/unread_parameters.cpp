#include "core/sql/unread_parameters.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "common/text/ascii.hpp"
#include "core/sql/with_list.hpp"

namespace zorva::sql {
namespace {

// A character an unquoted name may hold after its first: a dollar sign there is
// part of the name, no parameter.
bool in_name(char c) noexcept {
    return text::is_digit(c) || c == '_' || c == '$' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Where the section quoted with `quote` that opens at `at` ends (past its closing
// quote): a doubled quote stands for itself, and a backslash escapes the next
// character in an escape string (E'…'). The text's end when it never closes.
std::size_t quoted_end(std::string_view sql, std::size_t at, char quote, bool escapes) noexcept {
    for (std::size_t i = at + 1; i < sql.size(); ++i) {
        if (escapes && sql[i] == '\\') {
            ++i;
        } else if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                ++i;
            } else {
                return i + 1;
            }
        }
    }
    return sql.size();
}

// Which of the `count` parameters the statement's text reads, by their $n
// outside strings, quoted names, dollar-quoted bodies and comments.
std::vector<bool> parameters_read(std::string_view sql, std::size_t count) {
    std::vector<bool> read(count, false);
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
        if (c == '\'' || c == '"') {
            const bool escapes = c == '\'' && i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') &&
                                 (i < 2 || !in_name(sql[i - 2]));
            i = quoted_end(sql, i, c, escapes);
        } else if (c == '-' && next == '-') {
            const std::size_t end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (c == '/' && next == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '$' && (i == 0 || !in_name(sql[i - 1]))) {
            if (const std::size_t tag = dollar_tag_length(sql, i); tag != 0) {
                const std::size_t close = sql.find(sql.substr(i, tag), i + tag);
                i = close == std::string_view::npos ? sql.size() : close + tag;
                continue;
            }
            std::size_t end = i + 1;
            std::size_t n = 0;
            while (end < sql.size() && text::is_digit(sql[end]) && n <= count) n = n * 10 + (sql[end++] - '0');
            if (n >= 1 && n <= count) read[n - 1] = true;
            i = end;
        } else if (in_name(c)) {
            // A name or a number: a dollar sign inside it is part of it.
            while (i < sql.size() && in_name(sql[i])) ++i;
        } else {
            ++i;
        }
    }
    return read;
}

}  // namespace

std::string with_unread_parameters(std::string sql, const ir::IrOutput& output) {
    const std::size_t count = output.param_names.size();
    if (count == 0) return sql;
    const std::vector<bool> read = parameters_read(sql, count);
    std::string values;
    for (std::size_t i = 0; i < count; ++i) {
        if (read[i]) continue;
        const auto* type = i < output.param_types.size() && output.param_types[i] ? &*output.param_types[i] : nullptr;
        if (!values.empty()) values += ", ";
        // A parameter the text gives no type is read as text, as the server reads
        // an untyped literal.
        values += fmt::format("${}::{}", i + 1, type != nullptr ? std::string_view(*type) : std::string_view("text"));
    }
    if (values.empty()) return sql;
    std::vector<std::string> steps{qi("_parameters") + " AS (SELECT " + values + ")"};
    if (auto merged = merge_into_existing_with(sql, steps)) return std::move(*merged);
    return "WITH " + steps.front() + "\n" + sql;
}

}  // namespace zorva::sql
