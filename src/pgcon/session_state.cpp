#include "pgcon/session_state.hpp"

#include <array>
#include <string>

#include "common/sql_lexer.hpp"
#include "common/text/ascii.hpp"

namespace zorva::pgcon {
namespace {

constexpr SessionChanges kEverything = kSessionSettings | kTemporaryObjects | kNamedStatements;
// Literals and dollar quotes are read as the statements that EXECUTE or a function body may run;
// quotes nested deeper than this are taken to change everything.
constexpr int kMaxQuoteDepth = 16;

using sql::Lexeme;

char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is(std::string_view word, std::string_view lower_word) noexcept {
    if (word.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower(word[i]) != lower_word[i]) return false;
    }
    return true;
}

bool starts(std::string_view word, std::string_view lower_prefix) noexcept {
    return word.size() >= lower_prefix.size() && is(word.substr(0, lower_prefix.size()), lower_prefix);
}

// The words after which SET or PREPARE begins a statement of its own inside
// a function body or DO block.
bool opens_statement(std::string_view word) noexcept {
    constexpr std::array<std::string_view, 4> words = {"begin", "then", "else", "loop"};
    for (const auto w : words) {
        if (is(word, w)) return true;
    }
    return false;
}

// Whether a name is `lower_word`: a word as the server folds it (in any case), a quoted name as it
// stands.
bool names(std::string_view name, std::string_view lower_word, bool quoted) noexcept {
    return quoted ? name == lower_word : is(name, lower_word);
}
bool names_prefix(std::string_view name, std::string_view lower_prefix, bool quoted) noexcept {
    return quoted ? name.starts_with(lower_prefix) : starts(name, lower_prefix);
}

// The session's temporary schema, as pg_temp or by its own name (pg_temp_3).
bool temporary_schema(std::string_view name, bool quoted) noexcept {
    if (name.empty() || lower(name[0]) != 'p') return false;
    if (names(name, "pg_temp", quoted)) return true;
    if (!names_prefix(name, "pg_temp_", quoted) || name.size() == 8) return false;
    for (const char c : name.substr(8)) {
        if (!text::is_digit(c)) return false;
    }
    return true;
}

// The functions whose effect outlives their statement: the session's advisory locks (the
// transaction's are pg_advisory_xact_lock…) and set_config.
bool session_function(std::string_view name, bool quoted) noexcept {
    if (name.empty() || (lower(name[0]) != 'p' && lower(name[0]) != 's')) return false;
    return names_prefix(name, "pg_advisory_lock", quoted) || names_prefix(name, "pg_try_advisory_lock", quoted) ||
           names(name, "set_config", quoted);
}

// Whether TEMP or TEMPORARY after these words makes something temporary:
// CREATE [OR REPLACE] [GLOBAL | LOCAL] TEMP …, SELECT … INTO TEMP …; not a
// table named temp that an INSERT or MERGE writes into.
bool makes_temporary(std::string_view previous, std::string_view earlier) noexcept {
    if (is(previous, "create") || is(previous, "replace") || is(previous, "global") || is(previous, "local")) {
        return true;
    }
    return is(previous, "into") && !is(earlier, "insert") && !is(earlier, "merge");
}

SessionChanges scan(std::string_view sql, sql::LexOptions options, int depth);

// The statements that a literal or a dollar-quoted string may hold, as the server decodes it: a
// function body or EXECUTE runs that text. A literal the server refuses fails its statement;
// one it takes but this reading cannot is taken to change everything, the safe side.
SessionChanges scan_quoted(std::string_view sql, const Lexeme& literal, sql::LexOptions options, int depth) {
    if (literal.form == Lexeme::Form::Bit || literal.form == Lexeme::Form::Hex) return 0;
    if (depth >= kMaxQuoteDepth) return kEverything;
    std::string decoded;
    const auto text = sql::lexeme_text(sql, literal, decoded);
    if (!text) return kEverything;
    return scan(*text, options, depth + 1);
}

SessionChanges scan(std::string_view sql, sql::LexOptions options, int depth) {
    // The last token that is neither a word nor a quoted name, and the two
    // words before the current one: SET and PREPARE open a statement after a
    // semicolon, at the start (also of a literal or dollar quote: EXECUTE
    // 'SET ...'), or after BEGIN, THEN, ELSE or LOOP; elsewhere (UPDATE t SET,
    // ALTER ... SET) SET changes no session. A quoted identifier is a name
    // that spells no keyword but names a function as the server decodes it. A
    // literal's or dollar quote's text is read as statements of its own.
    SessionChanges found = 0;
    bool boundary = true;  // at the start, after a semicolon, a literal or a dollar quote
    std::string_view previous;
    std::string_view earlier;
    // SET or PREPARE seen: the next word tells whether it is SET LOCAL or
    // PREPARE TRANSACTION, which end with the transaction.
    enum class Pending : std::uint8_t { None, Set, Prepare } pending = Pending::None;
    const auto settle = [&](bool ends_with_transaction) {
        if (!ends_with_transaction) found |= pending == Pending::Set ? kSessionSettings : kNamedStatements;
        pending = Pending::None;
    };
    // A token that is neither a word nor a name.
    const auto punctuation = [&](bool opens) {
        if (pending != Pending::None) settle(false);
        boundary = opens;
        previous = {};
        earlier = {};
    };
    sql::SqlLexer lexer(sql, options);
    std::string decoded;
    while (const auto t = lexer.next()) {
        switch (t->kind) {
            case Lexeme::Kind::QuotedName: {
                const auto name = sql::lexeme_text(sql, *t, decoded);
                if (pending != Pending::None) settle(false);
                if (name) {
                    if (temporary_schema(*name, true)) found |= kTemporaryObjects;
                    if (session_function(*name, true)) {
                        const auto after = lexer.peek();
                        if (after && sql::is_symbol(sql, *after, "(")) found |= kSessionSettings;
                    }
                }
                earlier = previous;
                previous = t->text(sql);  // its quotes keep it from spelling a keyword
                continue;
            }
            case Lexeme::Kind::String:
            case Lexeme::Kind::DollarString:
                found |= scan_quoted(sql, *t, options, depth);
                punctuation(true);
                continue;
            case Lexeme::Kind::Word: break;
            default: punctuation(sql::is_symbol(sql, *t, ";")); continue;
        }
        const std::string_view word = t->text(sql);
        const bool opening = previous.empty() ? boundary : opens_statement(previous);
        if (pending == Pending::Set) {
            // SET LOCAL and SET TRANSACTION end with the transaction, SET
            // CONSTRAINTS concerns only it.
            settle(is(word, "local") || is(word, "transaction") || is(word, "constraints"));
        } else if (pending == Pending::Prepare) {
            settle(is(word, "transaction"));
        } else if (session_function(word, false) || is(word, "listen")) {
            found |= kSessionSettings;
        } else if (is(word, "hold") && is(previous, "with") && is(earlier, "cursor")) {
            // DECLARE … CURSOR WITH HOLD, not the word in a name or a literal
            found |= kSessionSettings;
        } else if ((is(word, "temp") || is(word, "temporary")) && makes_temporary(previous, earlier)) {
            found |= kTemporaryObjects;
        } else if (temporary_schema(word, false)) {
            found |= kTemporaryObjects;
        } else if (is(word, "set") && opening) {
            pending = Pending::Set;
        } else if (is(word, "prepare") && opening) {
            pending = Pending::Prepare;
        }
        earlier = previous;
        previous = word;
    }
    if (pending != Pending::None) settle(false);
    return found;
}

}  // namespace

SessionChanges session_changes(std::string_view sql, bool standard_conforming_strings) noexcept {
    try {
        return scan(sql, sql::LexOptions{.standard_conforming_strings = standard_conforming_strings}, 0);
    } catch (...) {
        // Out of memory for a literal's text: a reset is the safe side.
        return kEverything;
    }
}

}  // namespace zorva::pgcon
