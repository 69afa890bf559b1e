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
// Texts read in all, a literal's text read both ways counting twice, before everything is taken
// to change.
constexpr int kMaxReadings = 256;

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

// Whether TEMP or TEMPORARY after these words makes something temporary: CREATE [OR REPLACE]
// [GLOBAL | LOCAL] TEMP …, SELECT … INTO TEMP …; not a table named temp that an INSERT or MERGE
// opening the statement writes into (SELECT 1 AS insert INTO TEMP t is a SELECT INTO).
bool makes_temporary(std::string_view previous, std::string_view earlier, std::string_view opener) noexcept {
    if (is(previous, "create") || is(previous, "replace") || is(previous, "global") || is(previous, "local")) {
        return true;
    }
    const bool writes_into = earlier.data() == opener.data() && (is(earlier, "insert") || is(earlier, "merge"));
    return is(previous, "into") && !writes_into;
}

bool is_literal(const Lexeme& t) noexcept { return t.is(Lexeme::Kind::String) || t.is(Lexeme::Kind::DollarString); }

// EXECUTE runs a text that is not here: EXECUTE name [(…)] a statement prepared by name, and
// PL/pgSQL's EXECUTE of anything but one literal (a variable, format(…), $1, a concatenation
// 'SELECT pg_advisory' || '_lock(1)', a parenthesised expression) a text built as it runs. Not
// GRANT EXECUTE ON …, EXECUTE FUNCTION in a trigger, nor EXECUTE '…' [INTO …] [USING …], whose
// text is here and is read.
bool runs_text_not_here(std::string_view sql, const sql::SqlLexer& lexer) noexcept {
    sql::SqlLexer ahead = lexer;
    const auto next = ahead.next();
    if (!next) return false;
    if (is_literal(*next)) {
        const auto after = ahead.next();
        return after && !sql::is_symbol(sql, *after, ";") && !sql::is_word(sql, *after, "into") &&
               !sql::is_word(sql, *after, "using");
    }
    if (next->is(Lexeme::Kind::QuotedName) || next->is(Lexeme::Kind::Parameter) || sql::is_symbol(sql, *next, "(")) {
        return true;
    }
    if (!next->is(Lexeme::Kind::Word)) return false;
    return !sql::is_word(sql, *next, "on") && !sql::is_word(sql, *next, "function") &&
           !sql::is_word(sql, *next, "procedure");
}

// set_config( whose setting's name is no literal: it may be standard_conforming_strings, built as
// it runs.
bool names_setting_as_it_runs(std::string_view sql, const sql::SqlLexer& lexer) noexcept {
    sql::SqlLexer ahead = lexer;
    const auto open = ahead.next();
    if (!open || !sql::is_symbol(sql, *open, "(")) return false;
    const auto name = ahead.next();
    const auto after = ahead.next();
    return !name || !is_literal(*name) || !after || !sql::is_symbol(sql, *after, ",");
}

// The setting that decides how a plain literal reads a backslash.
constexpr std::string_view kStringsSetting = "standard_conforming_strings";

// Whether the text holds the name of that setting anywhere, in any case: in a word, a quoted
// name, a literal, a body or a comment. Such a text may run what it holds under a value its
// reading cannot know: a DO block whose EXECUTE runs again after a SET LOCAL of it, a function
// whose SET clause follows its body, a body defined before the statement that changes it.
bool mentions_strings_setting(std::string_view text) noexcept {
    if (text.size() < kStringsSetting.size()) return false;
    for (std::size_t i = 0; i + kStringsSetting.size() <= text.size(); ++i) {
        if (lower(text[i]) == 's' && is(text.substr(i, kStringsSetting.size()), kStringsSetting)) return true;
    }
    return false;
}

// Not a change a reset clears: what the text does may change how a later text reads a plain
// '…' literal (standard_conforming_strings set, reset or rolled back).
constexpr SessionChanges kStringsMayChange = 0x80;

// A text is cut into tokens as a whole under the setting in force when it is parsed (a query
// string as it arrives, a function body when it first runs, an EXECUTE's string when it runs):
// once the setting may have changed, the texts that run later are read both ways.
struct Reading {
    sql::LexOptions options;
    int depth = 0;
    bool both_ways = false;  // a literal's text may be parsed under either setting
    int* budget = nullptr;   // readings left before everything is taken to change
};

SessionChanges scan(std::string_view sql, const Reading& reading);

// The statements that a literal or a dollar-quoted string may hold, as the server decodes it: a
// function body or EXECUTE runs that text. A literal the server refuses fails its statement;
// one it takes but this reading cannot is taken to change everything, the safe side.
SessionChanges scan_quoted(std::string_view sql, const Lexeme& literal, const Reading& reading) {
    if (literal.form == Lexeme::Form::Bit || literal.form == Lexeme::Form::Hex) return 0;
    if (reading.depth >= kMaxQuoteDepth) return kEverything;
    std::string decoded;
    const auto text = sql::lexeme_text(sql, literal, decoded);
    if (!text) return kEverything;
    Reading inner = reading;
    ++inner.depth;
    // Without a backslash a text reads the same under either setting.
    if (!reading.both_ways || text->find('\\') == std::string_view::npos) return scan(*text, inner);
    inner.options.standard_conforming_strings = true;
    const SessionChanges on = scan(*text, inner);
    inner.options.standard_conforming_strings = false;
    return on | scan(*text, inner);
}

// Words that, opening a statement, may put standard_conforming_strings back to another value:
// the end of a transaction or savepoint that set it locally, RESET ALL, DISCARD ALL. END is
// COMMIT only in a query string; in a function body it closes a block.
bool may_restore_strings(std::string_view word, int depth) noexcept {
    constexpr std::array<std::string_view, 5> words = {"rollback", "abort", "commit", "reset", "discard"};
    for (const auto w : words) {
        if (is(word, w)) return true;
    }
    return depth == 0 && is(word, "end");
}

SessionChanges scan(std::string_view sql, const Reading& reading) {
    // The last token that is neither a word nor a quoted name, and the two
    // words before the current one: SET and PREPARE open a statement after a
    // semicolon, at the start (also of a literal or dollar quote: EXECUTE
    // 'SET ...'), or after BEGIN, THEN, ELSE or LOOP; elsewhere (UPDATE t SET,
    // ALTER ... SET) SET changes no session. A quoted identifier is a name
    // that spells no keyword but names a function as the server decodes it. A
    // literal's or dollar quote's text is read as statements of its own.
    if (*reading.budget <= 0) return kEverything;
    --*reading.budget;
    if (mentions_strings_setting(sql)) return kEverything;
    Reading inner = reading;
    SessionChanges found = 0;
    bool boundary = true;  // at the start, after a semicolon, a literal or a dollar quote
    bool started = true;   // at the start or after a semicolon, where a word surely opens a statement
    std::string_view previous;
    std::string_view earlier;
    std::string_view opener;  // the word that opened the current statement
    // SET or PREPARE seen: the next word tells whether it is SET LOCAL or
    // PREPARE TRANSACTION, which end with the transaction.
    enum class Pending : std::uint8_t { None, Set, Prepare } pending = Pending::None;
    const auto settle = [&](bool ends_with_transaction) {
        if (!ends_with_transaction) found |= pending == Pending::Set ? kSessionSettings : kNamedStatements;
        pending = Pending::None;
    };
    // A token that is neither a word nor a name.
    const auto punctuation = [&](bool opens, bool starts) {
        if (pending != Pending::None) settle(false);
        boundary = opens;
        started = starts;
        previous = {};
        earlier = {};
    };
    const auto strings_may_change = [&] {
        found |= kStringsMayChange;
        inner.both_ways = true;
    };
    sql::SqlLexer lexer(sql, reading.options);
    std::string decoded;
    while (const auto t = lexer.next()) {
        switch (t->kind) {
            case Lexeme::Kind::QuotedName: {
                const auto name = sql::lexeme_text(sql, *t, decoded);
                if (pending != Pending::None) settle(false);
                if (name) {
                    if (mentions_strings_setting(*name)) return kEverything;
                    if (temporary_schema(*name, true)) found |= kTemporaryObjects;
                    if (session_function(*name, true)) {
                        const auto after = lexer.peek();
                        if (after && sql::is_symbol(sql, *after, "(")) found |= kSessionSettings;
                    }
                    // set_config may set any setting, by a name built as it runs too.
                    if (*name == "set_config") {
                        if (names_setting_as_it_runs(sql, lexer)) return kEverything;
                        strings_may_change();
                    }
                }
                earlier = previous;
                previous = t->text(sql);  // its quotes keep it from spelling a keyword
                started = false;
                continue;
            }
            case Lexeme::Kind::String:
            case Lexeme::Kind::DollarString: {
                const SessionChanges held = scan_quoted(sql, *t, inner);
                if ((held & kStringsMayChange) != 0) strings_may_change();
                found |= held;
                punctuation(true, false);
                continue;
            }
            case Lexeme::Kind::Word: break;
            default: {
                const bool ends = sql::is_symbol(sql, *t, ";");
                punctuation(ends, ends);
                continue;
            }
        }
        const std::string_view word = t->text(sql);
        const bool opening = previous.empty() ? boundary : opens_statement(previous);
        if (previous.empty() ? started : opens_statement(previous)) opener = word;
        if (pending == Pending::Set) {
            // SET LOCAL and SET TRANSACTION end with the transaction, SET CONSTRAINTS concerns
            // only it; the same words before a dot, = or TO name a setting of the session
            // (local.x, transaction.x).
            const auto after = lexer.peek();
            const bool names_setting = after && (sql::is_symbol(sql, *after, ".") || sql::is_symbol(sql, *after, "=") ||
                                                 sql::is_word(sql, *after, "to"));
            settle(!names_setting && (is(word, "local") || is(word, "transaction") || is(word, "constraints")));
        } else if (pending == Pending::Prepare) {
            // PREPARE TRANSACTION 'id' ends the transaction; PREPARE transaction AS … names a
            // statement "transaction".
            const auto after = lexer.peek();
            const bool two_phase = after && (after->is(Lexeme::Kind::String) || after->is(Lexeme::Kind::DollarString));
            settle(is(word, "transaction") && two_phase);
        } else if (session_function(word, false) || is(word, "listen")) {
            found |= kSessionSettings;
        } else if (is(word, "hold") && is(previous, "with") && is(earlier, "cursor")) {
            // DECLARE … CURSOR WITH HOLD, not the word in a name or a literal
            found |= kSessionSettings;
        } else if ((is(word, "temp") || is(word, "temporary")) && makes_temporary(previous, earlier, opener)) {
            found |= kTemporaryObjects;
        } else if (temporary_schema(word, false)) {
            found |= kTemporaryObjects;
        } else if (is(word, "set") && opening) {
            pending = Pending::Set;
        } else if (is(word, "prepare") && opening) {
            pending = Pending::Prepare;
        } else if (is(word, "execute") && runs_text_not_here(sql, lexer)) {
            // A prepared statement (the pool's own included) or a built text may hold anything.
            found |= kEverything;
        }
        if (is(word, "set_config") && names_setting_as_it_runs(sql, lexer)) return kEverything;
        if (is(word, "set_config") || (opening && may_restore_strings(word, reading.depth))) strings_may_change();
        earlier = previous;
        previous = word;
        started = false;
    }
    if (pending != Pending::None) settle(false);
    return found;
}

}  // namespace

SessionChanges session_changes(std::string_view sql, bool standard_conforming_strings) noexcept {
    try {
        int budget = kMaxReadings;
        const Reading reading{.options = {.standard_conforming_strings = standard_conforming_strings},
                              .depth = 0, .both_ways = false, .budget = &budget};
        return scan(sql, reading) & kEverything;
    } catch (...) {
        // Out of memory for a literal's text: a reset is the safe side.
        return kEverything;
    }
}

}  // namespace zorva::pgcon
