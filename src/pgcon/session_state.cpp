#include "pgcon/session_state.hpp"

#include <array>

namespace zorva::pgcon {
namespace {

bool word_start(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool word_char(char c) noexcept { return word_start(c) || (c >= '0' && c <= '9') || c == '$'; }
bool blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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

// The session's temporary schema, as pg_temp or by its own name (pg_temp_3).
bool temporary_schema(std::string_view word) noexcept {
    if (is(word, "pg_temp")) return true;
    if (!starts(word, "pg_temp_") || word.size() == 8) return false;
    for (const char c : word.substr(8)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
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

// Where the block comment opening at `i` ends; comments nest.
std::size_t past_block_comment(std::string_view sql, std::size_t i) noexcept {
    std::size_t depth = 0;
    while (i + 1 < sql.size()) {
        if (sql[i] == '/' && sql[i + 1] == '*') {
            ++depth;
            i += 2;
        } else if (sql[i] == '*' && sql[i + 1] == '/') {
            i += 2;
            if (--depth == 0) return i;
        } else {
            ++i;
        }
    }
    return sql.size();
}

// Where the quoted identifier opening at `i` ends; a doubled quote stays inside.
std::size_t past_identifier(std::string_view sql, std::size_t i) noexcept {
    for (++i; i < sql.size(); ++i) {
        if (sql[i] != '"') continue;
        if (i + 1 < sql.size() && sql[i + 1] == '"') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return sql.size();
}

}  // namespace

SessionChanges session_changes(std::string_view sql) noexcept {
    // The last character before the current word that is neither blank nor
    // part of a word, and the two words before it: SET and PREPARE open a
    // statement after a semicolon, at the start, after a quote (EXECUTE
    // 'SET ...') or a dollar quote, or after BEGIN, THEN, ELSE or LOOP;
    // elsewhere (UPDATE t SET, ALTER ... SET) SET changes no session. Comments
    // count as blanks, so that a SET after one still opens its statement, and
    // a quoted identifier is a name that spells no keyword; inside a quoted
    // literal there are neither, but its words are read all the same.
    SessionChanges found = 0;
    char before = ';';
    std::string_view previous;
    std::string_view earlier;
    // SET or PREPARE seen: the next word tells whether it is SET LOCAL or
    // PREPARE TRANSACTION, which end with the transaction.
    enum class Pending : std::uint8_t { None, Set, Prepare } pending = Pending::None;
    const auto settle = [&](bool ends_with_transaction) {
        if (!ends_with_transaction) found |= pending == Pending::Set ? kSessionSettings : kNamedStatements;
        pending = Pending::None;
    };
    bool quoted = false;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (!quoted && c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            i = sql.find('\n', i);
            if (i == std::string_view::npos) break;
            continue;
        }
        if (!quoted && c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            i = past_block_comment(sql, i);
            continue;
        }
        if (!quoted && c == '"') {
            const std::size_t end = past_identifier(sql, i);
            const std::string_view name = sql.substr(i, end - i);  // its quotes keep it from spelling a keyword
            i = end;
            if (pending != Pending::None) settle(false);
            if (name == "\"pg_temp\"") found |= kTemporaryObjects;
            earlier = previous;
            previous = name;
            continue;
        }
        if (!word_start(c)) {
            if (c == '\'') quoted = !quoted;
            if (!blank(c)) {
                if (pending != Pending::None) settle(false);
                before = c;
                previous = {};
                earlier = {};
            }
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < sql.size() && word_char(sql[end])) ++end;
        const std::string_view word = sql.substr(i, end - i);
        i = end;
        const bool opening = previous.empty() ? before == ';' || before == '\'' || before == '$' : opens_statement(previous);
        if (pending == Pending::Set) {
            // SET LOCAL and SET TRANSACTION end with the transaction, SET
            // CONSTRAINTS concerns only it.
            settle(is(word, "local") || is(word, "transaction") || is(word, "constraints"));
        } else if (pending == Pending::Prepare) {
            settle(is(word, "transaction"));
        } else if (starts(word, "pg_advisory_lock") || starts(word, "pg_try_advisory_lock") ||
                   is(word, "set_config") || is(word, "listen")) {
            found |= kSessionSettings;
        } else if (is(word, "hold") && is(previous, "with") && is(earlier, "cursor")) {
            // DECLARE … CURSOR WITH HOLD, not the word in a name or a literal
            found |= kSessionSettings;
        } else if ((is(word, "temp") || is(word, "temporary")) && makes_temporary(previous, earlier)) {
            found |= kTemporaryObjects;
        } else if (temporary_schema(word)) {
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

}  // namespace zorva::pgcon
