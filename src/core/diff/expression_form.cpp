#include "core/diff/expression_form.hpp"

#include <array>
#include <cstddef>
#include <vector>

#include "common/sql_quote.hpp"
#include "common/pg_input.hpp"
#include "core/diff/sql_tokens.hpp"

namespace zorva::diff {
namespace {

using Kind = SqlToken::Kind;

// PostgreSQL's scanner ends an operator before a trailing + or - (so that `2*-7` is 2 times
// -7) unless the run holds one of these.
bool keeps_trailing_sign(std::string_view op) noexcept { return op.find_first_of("~!@#%^&|`?") != std::string_view::npos; }

// The tokens with every operator run cut where PostgreSQL's scanner cuts it.
std::vector<SqlToken> scanned(std::vector<SqlToken> tokens) {
    std::vector<SqlToken> out;
    for (auto& t : tokens) {
        if (t.kind != Kind::Symbol || t.text.size() < 2 || keeps_trailing_sign(t.text)) {
            out.push_back(std::move(t));
            continue;
        }
        std::string run = t.text;
        std::vector<SqlToken> signs;
        while (run.size() > 1 && (run.back() == '+' || run.back() == '-')) {
            signs.push_back(SqlToken{Kind::Symbol, std::string(1, run.back()), t.begin + run.size() - 1, t.begin + run.size()});
            run.pop_back();
        }
        out.push_back(SqlToken{Kind::Symbol, run, t.begin, t.begin + run.size()});
        for (auto s = signs.rbegin(); s != signs.rend(); ++s) out.push_back(std::move(*s));
    }
    return out;
}

// The catalogue prints `a IS NOT DISTINCT FROM b` as `(NOT (a IS DISTINCT FROM b))`: the tokens
// with each such NOT over a parenthesised IS DISTINCT FROM written back as IS NOT DISTINCT FROM.
std::vector<SqlToken> distinct_tests_unnegated(std::vector<SqlToken> t) {
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (!t[i].is_word("not") || !t[i + 1].is_symbol("(")) continue;
        // The IS DISTINCT FROM at the parenthesis' own depth, and the parenthesis closing it;
        // AND, OR or NOT there bind looser than IS, and the NOT is then no part of the test.
        std::size_t is = 0;
        std::size_t tests = 0;
        std::size_t close = 0;
        bool looser = false;
        int depth = 0;
        for (std::size_t j = i + 1; j < t.size() && close == 0; ++j) {
            if (t[j].is_symbol("(")) ++depth;
            if (t[j].is_symbol(")") && --depth == 0) close = j;
            if (depth != 1) continue;
            if (j + 2 < t.size() && t[j].is_word("is") && t[j + 1].is_word("distinct") && t[j + 2].is_word("from")) {
                is = j;
                ++tests;
            }
            looser = looser || t[j].is_word("and") || t[j].is_word("or") || (t[j].is_word("not") && !t[j - 1].is_word("is"));
        }
        if (close == 0 || tests != 1 || looser) continue;
        SqlToken negation = t[i];
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));  // the NOT; the parenthesis stays
        t.insert(t.begin() + static_cast<std::ptrdiff_t>(is), std::move(negation));  // after IS, one place back
    }
    return t;
}

// A number as numeric reads it: a sign, digits with a point, an exponent.
bool is_number(std::string_view s) noexcept { return pg_input::read_numeric(s).has_value(); }

// The words after which a minus sign starts an operand rather than subtracting.
bool opens_operand(const SqlToken& t) {
    static constexpr std::array kWords{"and",  "or",   "not",    "then", "else", "when", "case",  "in",  "is",
                                       "like", "ilike", "between", "any",  "all",  "some", "return", "as", "from"};
    if (t.kind == Kind::Name) {
        for (const char* w : kWords) {
            if (t.text == w) return true;
        }
        return false;
    }
    return t.kind == Kind::Symbol && t.text != ")" && t.text != "]";
}

// The words of a type's name past its first one: double precision, character varying,
// timestamp with time zone.
bool continues_type(const SqlToken& t) {
    for (const char* w : {"precision", "varying", "with", "without", "time", "zone"}) {
        if (t.is_word(w)) return true;
    }
    return false;
}

// Past the type at `i`: a name, qualified or not, its further words, a modifier in
// parentheses and any array brackets.
std::size_t skip_type(const std::vector<SqlToken>& t, std::size_t i) {
    const auto skip_balanced = [&](std::string_view open, std::string_view close) {
        int depth = 0;
        for (; i < t.size(); ++i) {
            if (t[i].is_symbol(open)) ++depth;
            if (t[i].is_symbol(close) && --depth == 0) return ++i;
        }
        return i;
    };
    if (i < t.size() && t[i].is_name()) ++i;
    while (i + 1 < t.size() && t[i].is_symbol(".") && t[i + 1].is_name()) i += 2;
    while (i < t.size() && continues_type(t[i])) ++i;
    if (i < t.size() && t[i].is_symbol("(")) i = skip_balanced("(", ")");
    while (i < t.size() && t[i].is_symbol("[")) i = skip_balanced("[", "]");
    return i;
}

// The content of a string constant as written (`'it''s'`); an E'' constant as written.
std::string string_content(std::string_view literal) {
    if (!literal.starts_with('\'')) return std::string(literal);
    std::string_view rest = literal;
    auto content = sql::read_quoted(rest, '\'');
    return content ? *content : std::string(literal);
}

// A sequence's name as nextval reads it: its schema, public when none is written (the
// catalogue leaves out a schema on its search path), and its name, each part as the scanner
// reads a name; none for text that is no such name.
std::optional<std::string> relation_name(std::string_view text) {
    const auto tokens = sql_tokens(text);
    if (!tokens || tokens->empty()) return std::nullopt;
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < tokens->size(); i += 2) {
        if (!(*tokens)[i].is_name()) return std::nullopt;
        parts.push_back((*tokens)[i].text);
        if (i + 1 < tokens->size() && !(*tokens)[i + 1].is_symbol(".")) return std::nullopt;
    }
    if (tokens->back().is_symbol(".") || parts.size() > 2) return std::nullopt;
    if (parts.size() == 1) parts.insert(parts.begin(), "public");
    return std::to_string(parts[0].size()) + ":" + parts[0] + parts[1];
}

bool reads_sequence(const std::vector<SqlToken>& t, std::size_t literal) {
    if (literal < 2 || !t[literal - 1].is_symbol("(")) return false;
    const SqlToken& fn = t[literal - 2];
    return fn.is_word("nextval") || fn.is_word("currval") || fn.is_word("setval");
}

class Form {
public:
    void add(char kind, std::string_view text) {
        out_ += kind;
        out_ += std::to_string(text.size());
        out_ += ':';
        out_ += text;
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

}  // namespace

std::optional<std::string> expression_form(std::string_view sql) {
    auto read = sql_tokens(sql);
    if (!read) return std::nullopt;
    const std::vector<SqlToken> t = distinct_tests_unnegated(scanned(std::move(*read)));
    Form form;
    // Per open parenthesis: whether it is CAST's, whose `AS type` is left out.
    std::vector<bool> casts;
    // Whether the token before stands where an operand may start (a minus there is a sign).
    bool operand_may_start = true;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const SqlToken& tok = t[i];
        const bool next_opens = i + 1 < t.size() && t[i + 1].is_symbol("(");
        if (tok.is_symbol("(")) {
            casts.push_back(i > 0 && t[i - 1].is_word("cast"));
            operand_may_start = true;
            continue;
        }
        if (tok.is_symbol(")")) {
            if (!casts.empty()) casts.pop_back();
            operand_may_start = false;
            continue;
        }
        if (tok.is_symbol("::")) {
            i = skip_type(t, i + 1) - 1;
            operand_may_start = false;
            continue;
        }
        if (tok.is_word("cast") && next_opens) continue;
        if (tok.is_word("as") && !casts.empty() && casts.back()) {
            // To the parenthesis that closes the CAST.
            int depth = 0;
            while (i + 1 < t.size() && !(depth == 0 && t[i + 1].is_symbol(")"))) {
                if (t[i + 1].is_symbol("(")) ++depth;
                if (t[i + 1].is_symbol(")")) --depth;
                ++i;
            }
            continue;
        }
        if ((tok.is_symbol("-") || tok.is_symbol("+")) && operand_may_start) {
            // Signs before a number, through parentheses, are the number's own: the server's
            // parser folds -(-7) into 7 and prints -7 as '-7'::integer.
            bool negative = false;
            std::size_t j = i;
            std::size_t opened = 0;
            for (; j < t.size(); ++j) {
                if (t[j].is_symbol("(")) {
                    ++opened;
                } else if (t[j].is_symbol("-") || t[j].is_symbol("+")) {
                    negative = negative != t[j].is_symbol("-");
                } else {
                    break;
                }
            }
            if (j < t.size() && t[j].kind == Kind::Literal && is_number(t[j].text)) {
                form.add('n', (negative ? "-" : "") + t[j].text);
                casts.insert(casts.end(), opened, false);
                i = j;
                operand_may_start = false;
                continue;
            }
        }
        if (tok.kind == Kind::Literal) {
            if (tok.text.starts_with('$')) {
                form.add('p', tok.text);
            } else if (is_number(tok.text)) {
                form.add('n', tok.text);
            } else {
                const std::string content = string_content(tok.text);
                if (reads_sequence(t, i)) {
                    const auto relation = relation_name(content);
                    if (!relation) return std::nullopt;
                    form.add('r', *relation);
                } else if (is_number(content)) {
                    form.add('n', content.starts_with('+') ? std::string_view(content).substr(1) : content);
                } else {
                    form.add('s', content);
                }
            }
            operand_may_start = false;
            continue;
        }
        if (tok.is_name()) {
            // A function of public or pg_catalog is printed without its schema.
            if ((tok.is_word("public") || tok.is_word("pg_catalog") ||
                 (tok.kind == Kind::QuotedName && (tok.text == "public" || tok.text == "pg_catalog"))) &&
                i + 3 < t.size() && t[i + 1].is_symbol(".") && t[i + 2].is_name() && t[i + 3].is_symbol("(")) {
                ++i;
                continue;
            }
            if (tok.is_word("not") && i + 1 < t.size() && (t[i + 1].is_word("like") || t[i + 1].is_word("ilike"))) {
                form.add('o', t[i + 1].is_word("like") ? "!~~" : "!~~*");
                ++i;
                operand_may_start = true;
                continue;
            }
            if (tok.is_word("like") || tok.is_word("ilike")) {
                form.add('o', tok.is_word("like") ? "~~" : "~~*");
                operand_may_start = true;
                continue;
            }
            form.add('w', tok.text);
            operand_may_start = opens_operand(tok);
            continue;
        }
        if (tok.kind == Kind::DollarBody) {
            form.add('d', tok.text);
            operand_may_start = false;
            continue;
        }
        form.add('o', tok.is_symbol("!=") ? std::string_view("<>") : std::string_view(tok.text));
        operand_may_start = opens_operand(tok);
    }
    return form.take();
}

bool same_expression(std::string_view a, std::string_view b) {
    if (a == b) return true;
    const auto fa = expression_form(a);
    return fa && fa == expression_form(b);
}

}  // namespace zorva::diff
