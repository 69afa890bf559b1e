#pragma once
// SQL text cut into tokens as PostgreSQL's scanner cuts it (common/sql_lexer.hpp), in the form
// comparing two spellings of one definition needs: the text the export writes and the one the
// catalogue prints back differ in white space, quoting and the case of unquoted words, never in
// their tokens' meaning.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::diff {

struct SqlToken {
    enum class Kind : unsigned char {
        Name,        // an unquoted word, keywords included
        QuotedName,  // a double-quoted identifier
        Symbol,      // punctuation, or a run of operator characters
        Literal,     // a number, a string constant or a parameter ($1)
        DollarBody,  // a dollar-quoted string
    };
    Kind kind = Kind::Symbol;
    // A Name folded to lower case as PostgreSQL folds it (ASCII letters only), a QuotedName as the
    // server decodes it, a DollarBody's text between its tags; anything else as written.
    std::string text{};
    // Where it stands in the scanned text.
    std::size_t begin = 0;
    std::size_t end = 0;

    bool is_name() const noexcept { return kind == Kind::Name || kind == Kind::QuotedName; }
    // An unquoted word equal to `lower` (given in lower case).
    bool is_word(std::string_view lower) const noexcept { return kind == Kind::Name && text == lower; }
    bool is_symbol(std::string_view symbol) const noexcept { return kind == Kind::Symbol && text == symbol; }
};

// The tokens of `text`, white space and comments left out; none when a quoted name, a string, a
// dollar-quoted body or a comment never closes.
std::optional<std::vector<SqlToken>> sql_tokens(std::string_view text);

// Reads tokens in order: each test takes the next token only when it is what was asked for.
class SqlCursor {
public:
    using Tokens = std::span<const SqlToken>;

    explicit SqlCursor(Tokens tokens) : tokens_(tokens) {}

    bool done() const noexcept { return at_ >= tokens_.size(); }

    bool word(std::string_view lower) {
        if (done() || !tokens_[at_].is_word(lower)) return false;
        ++at_;
        return true;
    }

    bool symbol(std::string_view s) {
        if (done() || !tokens_[at_].is_symbol(s)) return false;
        ++at_;
        return true;
    }

    // The next token when it is a name, quoted or not.
    const SqlToken* name() {
        if (done() || !tokens_[at_].is_name()) return nullptr;
        return &tokens_[at_++];
    }

    // The next token whatever it is; null at the end.
    const SqlToken* take() { return done() ? nullptr : &tokens_[at_++]; }

    // A name, or a schema and a name.
    bool qualified_name() {
        if (name() == nullptr) return false;
        return !symbol(".") || name() != nullptr;
    }

    // The tokens up to the first one at parenthesis depth 0 that `stop` accepts, or to the end.
    template <class Stop>
    Tokens until(Stop stop) {
        const std::size_t from = at_;
        int depth = 0;
        for (; !done(); ++at_) {
            const SqlToken& t = tokens_[at_];
            if (depth == 0 && stop(t)) break;
            if (t.is_symbol("(")) ++depth;
            if (t.is_symbol(")")) --depth;
        }
        return tokens_.subspan(from, at_ - from);
    }

private:
    Tokens tokens_;
    std::size_t at_ = 0;
};

}  // namespace zorva::diff
