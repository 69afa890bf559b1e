#include "core/migrate/concurrent_index.hpp"

#include <string>
#include <utility>
#include <vector>

#include "common/sql_quote.hpp"
#include "common/text/utf8.hpp"
#include "common/text/white_space.hpp"

namespace zorva::migrate {
namespace {

struct Token {
    enum class Kind { Word, Quoted, Dot, Other } kind;
    std::string text;  // a word as written; a quoted name without its quotes, doubled quotes undone
};

bool is_word_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           u >= 0x80;
}

class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    // The next token, or none at the end of the text or at something unreadable (an unclosed
    // quote or comment).
    std::optional<Token> next() {
        if (!skip_space_and_comments()) return std::nullopt;
        if (pos_ >= text_.size()) return std::nullopt;
        const char c = text_[pos_];
        if (c == '"') return quoted();
        if (c == '.') {
            ++pos_;
            return Token{Token::Kind::Dot, "."};
        }
        if (is_word_char(c)) {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && is_word_char(text_[pos_]) && !white_space_at(pos_)) ++pos_;
            return Token{Token::Kind::Word, std::string(text_.substr(start, pos_ - start))};
        }
        ++pos_;
        return Token{Token::Kind::Other, std::string(1, c)};
    }

private:
    // The length of the white space character at `at`, or 0.
    std::size_t white_space_at(std::size_t at) const {
        const auto c = text::decode_utf8(text_, at);
        return c && text::is_white_space(c->code) ? c->length : 0;
    }

    // False when a block comment never closes.
    bool skip_space_and_comments() {
        while (pos_ < text_.size()) {
            if (const std::size_t n = white_space_at(pos_); n > 0) {
                pos_ += n;
            } else if (text_.substr(pos_).starts_with("--")) {
                const std::size_t end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(pos_).starts_with("/*")) {
                std::size_t depth = 0;
                do {
                    if (pos_ + 1 >= text_.size()) return false;
                    if (text_.substr(pos_).starts_with("/*")) {
                        ++depth;
                        pos_ += 2;
                    } else if (text_.substr(pos_).starts_with("*/")) {
                        --depth;
                        pos_ += 2;
                    } else {
                        ++pos_;
                    }
                } while (depth > 0);
            } else {
                return true;
            }
        }
        return true;
    }

    std::optional<Token> quoted() {
        std::string_view rest = text_.substr(pos_);
        auto name = sql::read_quoted(rest, '"');
        if (!name) return std::nullopt;
        pos_ = text_.size() - rest.size();
        return Token{Token::Kind::Quoted, std::move(*name)};
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

bool is_keyword(const std::optional<Token>& token, std::string_view keyword) {
    if (!token || token->kind != Token::Kind::Word || token->text.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        char c = token->text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != keyword[i]) return false;
    }
    return true;
}

// A name as PostgreSQL stores it: a quoted one as it is, a plain one with ASCII letters in lower
// case; none for anything else, or for a plain name that begins with a digit or a dollar sign.
std::optional<std::string> name_of(const std::optional<Token>& token) {
    if (!token) return std::nullopt;
    if (token->kind == Token::Kind::Quoted) {
        if (token->text.empty()) return std::nullopt;
        return token->text;
    }
    if (token->kind != Token::Kind::Word) return std::nullopt;
    const char first = token->text.front();
    if ((first >= '0' && first <= '9') || first == '$') return std::nullopt;
    std::string out = token->text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

std::optional<ConcurrentIndex> concurrent_index(std::string_view statement) {
    Lexer lexer(statement);
    if (!is_keyword(lexer.next(), "CREATE")) return std::nullopt;
    auto token = lexer.next();
    if (is_keyword(token, "UNIQUE")) token = lexer.next();
    if (!is_keyword(token, "INDEX") || !is_keyword(lexer.next(), "CONCURRENTLY")) return std::nullopt;
    token = lexer.next();
    if (is_keyword(token, "IF")) {
        if (!is_keyword(lexer.next(), "NOT") || !is_keyword(lexer.next(), "EXISTS")) return std::nullopt;
        token = lexer.next();
    }
    // ON is a reserved word: written bare here, the index has no name of its own.
    if (is_keyword(token, "ON")) return std::nullopt;
    auto name = name_of(token);
    if (!name || !is_keyword(lexer.next(), "ON")) return std::nullopt;
    token = lexer.next();
    if (is_keyword(token, "ONLY")) token = lexer.next();
    std::vector<std::string> parts;
    for (;;) {
        auto part = name_of(token);
        if (!part) return std::nullopt;
        parts.push_back(std::move(*part));
        token = lexer.next();
        if (!token || token->kind != Token::Kind::Dot) break;
        token = lexer.next();
    }
    if (parts.size() > 2) return std::nullopt;
    std::string table = sql::qi(parts.back());
    if (parts.size() == 2) table = sql::qi(parts.front()) + "." + table;
    return ConcurrentIndex{std::move(*name), std::move(table)};
}

}  // namespace zorva::migrate
