#include "pgcon/session_state.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "common/sql_quote.hpp"
#include "common/text/ascii.hpp"

namespace zorva::pgcon {
namespace {

constexpr SessionChanges kEverything = kSessionSettings | kTemporaryObjects | kNamedStatements;
// Literals and dollar quotes are read as the statements that EXECUTE or a function body may run;
// quotes nested deeper than this are taken to change everything.
constexpr int kMaxQuoteDepth = 16;

// As the server's scanner has them: bytes past ASCII are letters.
bool word_start(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool word_char(char c) noexcept { return word_start(c) || (c >= '0' && c <= '9') || c == '$'; }
bool blank(char c) noexcept { return text::is_ascii_space(c); }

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

// Where the blanks and comments from `i` on end.
std::size_t past_blanks(std::string_view sql, std::size_t i) noexcept {
    while (i < sql.size()) {
        if (blank(sql[i])) {
            ++i;
        } else if (sql[i] != '-' && sql[i] != '/') {
            break;
        } else if (sql.substr(i, 2) == "--") {
            i = sql.find('\n', i);
            if (i == std::string_view::npos) return sql.size();
        } else if (sql.substr(i, 2) == "/*") {
            i = past_block_comment(sql, i);
        } else {
            break;
        }
    }
    return i;
}

// The name that the quoted identifier at `i` (U&"…" when `unicode`, `i` at its quote) stands
// for, as the server decodes it (into `decoded` where it differs from its text), and `i` moved
// past it and past its UESCAPE clause; none when the server refuses it. A name that never
// closes runs to the end.
std::optional<std::string_view> quoted_name(std::string_view sql, std::size_t& i, bool unicode,
                                            std::string& decoded) {
    const std::size_t start = i + 1;
    std::size_t close = start;
    bool doubled = false;
    for (;; ++close) {
        if (close >= sql.size()) {
            i = sql.size();
            return std::nullopt;
        }
        if (sql[close] != '"') continue;
        if (close + 1 >= sql.size() || sql[close + 1] != '"') break;
        doubled = true;
        ++close;
    }
    i = close + 1;
    std::string_view name = sql.substr(start, close - start);
    if (doubled) {
        std::string_view quoted = sql.substr(start - 1, close + 2 - start);
        decoded = *sql::read_quoted(quoted, '"');
        name = decoded;
    }
    if (!unicode) return name;
    char escape = '\\';
    const std::size_t after = past_blanks(sql, i);
    std::size_t end = after;
    while (end < sql.size() && word_char(sql[end])) ++end;
    if (is(sql.substr(after, end - after), "uescape")) {
        const std::size_t at = past_blanks(sql, end);
        if (sql.substr(at).size() < 3 || sql[at] != '\'' || sql[at + 2] != '\'') return std::nullopt;
        escape = sql[at + 1];
        i = at + 3;
    }
    auto unescaped = sql::decode_unicode_escapes(name, escape);
    if (!unescaped) return std::nullopt;
    decoded = std::move(*unescaped);
    return std::string_view(decoded);
}

// The text that a string literal opening at `i` stands for, and `i` moved past it: a doubled
// quote is one, and in an E'…' literal (`escapes`) so is a quote or backslash after a
// backslash. A literal that never closes runs to the end.
std::string_view literal_text(std::string_view sql, std::size_t& i, bool escapes, std::string& decoded) {
    const std::size_t start = i + 1;
    bool copied = false;  // `decoded` holds the text so far
    std::size_t j = start;
    const auto copy = [&](std::size_t upto) {
        if (!copied) decoded.assign(sql.substr(start, upto - start));
        copied = true;
    };
    for (; j < sql.size(); ++j) {
        const char c = sql[j];
        if (escapes && c == '\\' && j + 1 < sql.size()) {
            copy(j);
            const char next = sql[++j];
            if (next != '\'' && next != '\\') decoded += c;
            decoded += next;
            continue;
        }
        if (c == '\'') {
            if (j + 1 < sql.size() && sql[j + 1] == '\'') {
                copy(j);
                decoded += c;
                ++j;
                continue;
            }
            break;
        }
        if (copied) decoded += c;
    }
    i = j < sql.size() ? j + 1 : sql.size();
    return copied ? std::string_view(decoded) : sql.substr(start, j - start);
}

SessionChanges scan(std::string_view sql, int depth);

// The statements that a literal or dollar-quoted text may hold.
SessionChanges scan_quoted(std::string_view body, int depth) {
    return depth >= kMaxQuoteDepth ? kEverything : scan(body, depth + 1);
}

SessionChanges scan(std::string_view sql, int depth) {
    // The last character before the current word that is neither blank nor
    // part of a word, and the two words before it: SET and PREPARE open a
    // statement after a semicolon, at the start (also of a literal or dollar
    // quote: EXECUTE 'SET ...'), or after BEGIN, THEN, ELSE or LOOP;
    // elsewhere (UPDATE t SET, ALTER ... SET) SET changes no session. Comments
    // count as blanks, so that a SET after one still opens its statement. A
    // quoted identifier is a name that spells no keyword but names a function
    // as the server decodes it. A literal's or dollar quote's text is read as
    // statements of its own.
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
    // Something neither blank nor a word, `c` standing for it.
    const auto punctuation = [&](char c) {
        if (pending != Pending::None) settle(false);
        before = c;
        previous = {};
        earlier = {};
    };
    std::string decoded;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (blank(c)) {
            ++i;
            continue;
        }
        if ((c == '-' || c == '/') && i + 1 < sql.size() && sql[i + 1] == (c == '-' ? '-' : '*')) {
            i = past_blanks(sql, i);
            continue;
        }
        // U&"…" is one name.
        const bool unicode_name = (c == 'U' || c == 'u') && sql.substr(i + 1, 2) == "&\"";
        if (c == '"' || unicode_name) {
            const std::size_t start = i;
            if (unicode_name) i += 2;
            const auto name = quoted_name(sql, i, unicode_name, decoded);
            if (pending != Pending::None) settle(false);
            if (name) {
                if (temporary_schema(*name, true)) found |= kTemporaryObjects;
                if (session_function(*name, true)) {
                    const std::size_t next = past_blanks(sql, i);
                    if (next < sql.size() && sql[next] == '(') found |= kSessionSettings;
                }
            }
            earlier = previous;
            previous = sql.substr(start, i - start);  // its quotes keep it from spelling a keyword
            continue;
        }
        if (c == '\'') {
            // E'…' (the letter right before the quote) reads backslash escapes.
            const bool escapes = is(previous, "e") && previous.data() + 1 == sql.data() + i;
            found |= scan_quoted(literal_text(sql, i, escapes, decoded), depth);
            punctuation(c);
            continue;
        }
        if (c == '$') {
            if (const std::size_t tag = sql::dollar_tag_length(sql, i); tag != 0) {
                const std::size_t close = sql.find(sql.substr(i, tag), i + tag);
                const std::size_t end = close == std::string_view::npos ? sql.size() : close;
                found |= scan_quoted(sql.substr(i + tag, end - i - tag), depth);
                i = close == std::string_view::npos ? sql.size() : close + tag;
                punctuation(c);
                continue;
            }
        }
        if (!word_start(c)) {
            punctuation(c);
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

SessionChanges session_changes(std::string_view sql) noexcept {
    try {
        return scan(sql, 0);
    } catch (...) {
        // Out of memory for a literal's text: a reset is the safe side.
        return kEverything;
    }
}

}  // namespace zorva::pgcon
