#include "pgcon/session_state.hpp"

#include <array>

namespace zorva::pgcon {
namespace {

bool word_start(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool word_char(char c) noexcept { return word_start(c) || (c >= '0' && c <= '9') || c == '$'; }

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

// The words after which SET begins a statement of its own inside a
// function body or DO block.
bool opens_statement(std::string_view word) noexcept {
    constexpr std::array<std::string_view, 4> words = {"begin", "then", "else", "loop"};
    for (const auto w : words) {
        if (is(word, w)) return true;
    }
    return false;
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

}  // namespace

bool may_change_session(std::string_view sql) noexcept {
    // The last character before the current word that is neither blank nor
    // part of a word, and the word before it: SET opens a statement after a
    // semicolon, at the start, after a quote (EXECUTE 'SET ...') or a dollar
    // quote, or after BEGIN, THEN, ELSE or LOOP; elsewhere (UPDATE t SET,
    // ALTER ... SET) it changes no session. Comments count as blanks, so
    // that a SET after one still opens its statement; inside a quoted
    // literal there are none, but its words are read all the same.
    char before = ';';
    std::string_view previous;
    bool pending_set = false;  // SET seen; the next word tells whether it is LOCAL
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
        if (!word_start(c)) {
            if (c == '\'') quoted = !quoted;
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                if (pending_set) return true;
                before = c;
                previous = {};
            }
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < sql.size() && word_char(sql[end])) ++end;
        const std::string_view word = sql.substr(i, end - i);
        i = end;
        if (pending_set) {
            // SET LOCAL and SET TRANSACTION end with the transaction, SET
            // CONSTRAINTS concerns only it.
            if (!is(word, "local") && !is(word, "transaction") && !is(word, "constraints")) return true;
            pending_set = false;
        } else if (starts(word, "pg_advisory_lock") || starts(word, "pg_try_advisory_lock") ||
                   is(word, "set_config") || is(word, "listen") || is(word, "hold")) {
            return true;
        } else if (is(word, "set") && (previous.empty() ? before == ';' || before == '\'' || before == '$'
                                                        : opens_statement(previous))) {
            pending_set = true;
        }
        previous = word;
    }
    return pending_set;
}

}  // namespace zorva::pgcon
