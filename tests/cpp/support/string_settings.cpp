/*
 * Lexes the same text twice, once per setting, and walks both token streams in step until they
 * differ or both end. Dollar-quoted bodies are checked by recursion, and positions reported from
 * inside one count from that body's start.
 */
#include "support/string_settings.hpp"

#include <fmt/format.h>

#include "common/sql_lexer.hpp"

namespace zorva::testing {

std::optional<std::string> read_otherwise_without_standard_strings(std::string_view sql) {
    sql::SqlLexer on(sql, sql::LexOptions{.standard_conforming_strings = true});
    sql::SqlLexer off(sql, sql::LexOptions{.standard_conforming_strings = false});
    std::string scratch_on;
    std::string scratch_off;
    for (;;) {
        const auto a = on.next();
        const auto b = off.next();
        if (!a && !b) return std::nullopt;
        const std::size_t at = a ? a->begin : b->begin;
        const auto where = [&] {
            // A token at byte 100 is shown with bytes 60 to 179.
            const std::size_t from = at < 40 ? 0 : at - 40;
            return fmt::format("at byte {}: …{}…", at, sql.substr(from, 120));
        };
        if (!a || !b || a->kind != b->kind || a->begin != b->begin || a->end != b->end ||
            a->malformed != b->malformed || a->unterminated != b->unterminated) {
            return where();
        }
        // Equal bounds do not mean equal text: 'a\nb' spans six bytes in both readings, but its
        // value differs.
        if (a->is(sql::Lexeme::Kind::String) &&
            sql::lexeme_text(sql, *a, scratch_on) != sql::lexeme_text(sql, *b, scratch_off)) {
            return where();
        }
        if (a->is(sql::Lexeme::Kind::DollarString)) {
            if (auto inner = read_otherwise_without_standard_strings(a->body(sql))) return where() + " in " + *inner;
        }
    }
}

}  // namespace zorva::testing
