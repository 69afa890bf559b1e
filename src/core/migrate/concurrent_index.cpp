#include "core/migrate/concurrent_index.hpp"

#include <string>
#include <utility>
#include <vector>

#include "common/sql_lexer.hpp"
#include "common/sql_quote.hpp"

namespace zorva::migrate {
namespace {

// Reads a statement's tokens in order; a token the server refuses, or a comment that never
// closes, ends the reading.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text), lexer_(text) {}

    std::optional<sql::Lexeme> next() {
        auto t = lexer_.next();
        if (!t || t->unterminated || t->malformed || lexer_.comment_unterminated()) return std::nullopt;
        return t;
    }

    bool keyword(const std::optional<sql::Lexeme>& t, std::string_view lower) const {
        return t && sql::is_word(text_, *t, lower);
    }
    bool dot(const std::optional<sql::Lexeme>& t) const { return t && sql::is_symbol(text_, *t, "."); }

    // A name as PostgreSQL stores it: a quoted one as the server decodes it, a plain one with
    // ASCII letters in lower case; none for any other token.
    std::optional<std::string> name(const std::optional<sql::Lexeme>& t) const {
        if (!t) return std::nullopt;
        if (t->is(sql::Lexeme::Kind::QuotedName)) {
            std::string scratch;
            const auto decoded = sql::lexeme_text(text_, *t, scratch);
            if (!decoded) return std::nullopt;
            return std::string(*decoded);
        }
        if (!t->is(sql::Lexeme::Kind::Word)) return std::nullopt;
        std::string out(t->text(text_));
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }

private:
    std::string_view text_;
    sql::SqlLexer lexer_;
};

}  // namespace

std::optional<ConcurrentIndex> concurrent_index(std::string_view statement) {
    Reader r(statement);
    if (!r.keyword(r.next(), "create")) return std::nullopt;
    auto token = r.next();
    if (r.keyword(token, "unique")) token = r.next();
    if (!r.keyword(token, "index") || !r.keyword(r.next(), "concurrently")) return std::nullopt;
    token = r.next();
    const bool if_not_exists = r.keyword(token, "if");
    if (if_not_exists) {
        if (!r.keyword(r.next(), "not") || !r.keyword(r.next(), "exists")) return std::nullopt;
        token = r.next();
    }
    // ON is a reserved word: written bare here, the index has no name of its own and the server
    // chooses one (IF NOT EXISTS asks for a name).
    std::optional<std::string> name;
    if (r.keyword(token, "on")) {
        if (if_not_exists) return std::nullopt;
        name.emplace();
    } else {
        name = r.name(token);
        if (!name || !r.keyword(r.next(), "on")) return std::nullopt;
    }
    token = r.next();
    if (r.keyword(token, "only")) token = r.next();
    std::vector<std::string> parts;
    for (;;) {
        auto part = r.name(token);
        if (!part) return std::nullopt;
        parts.push_back(std::move(*part));
        token = r.next();
        if (!r.dot(token)) break;
        token = r.next();
    }
    if (parts.size() > 2) return std::nullopt;
    std::string table = sql::qi(parts.back());
    if (parts.size() == 2) table = sql::qi(parts.front()) + "." + table;
    return ConcurrentIndex{std::move(*name), std::move(table)};
}

}  // namespace zorva::migrate
