/*
 * Parses a SQL expression or a type name into a form in which several spellings of one meaning
 * look alike, such as CAST(x AS t) and x::t. tokens_of splits the text and gives up on what it
 * cannot decode; Parser then climbs by precedence, expr reading an operand through prefix and
 * going on through infix while operators bind tightly enough. Errors set a flag and parsing may
 * run on a little, so a result counts only once run or run_type has found the flag clear and no
 * token left over. Nullopt means not understood, which valid SQL such as a subquery can be too.
 */
#include "core/diff/sql_expression.hpp"

#include <array>
#include <cstddef>
#include <limits>
#include <utility>

#include "common/sql_lexer.hpp"
#include "common/text/integer.hpp"
#include "core/diff/sql_constants.hpp"
#include "core/schema/pg_type_spelling.hpp"

namespace zorva::diff {
namespace sql_expression_detail {

using Kind = SqlExpr::Kind;

// Quoted is kept apart from Word so that a quoted "and" or "case" is a name: the keyword tests
// look at Word alone.
struct Token {
    enum class Type : unsigned char { Word, Quoted, String, Number, Parameter, Symbol };
    Type type = Type::Symbol;
    // A word in lower case, a quoted name or a string as the server decodes it, anything else
    // as written.
    std::string text{};
};

// One lexeme that cannot be read makes the whole text none; no token is skipped, so a tree stands
// for all of the text.
std::optional<std::vector<Token>> tokens_of(std::string_view sql) {
    using L = sql::Lexeme::Kind;
    std::vector<Token> out;
    sql::SqlLexer lexer(sql);
    std::string scratch;
    while (const auto t = lexer.next()) {
        if (t->unterminated || t->malformed) return std::nullopt;
        Token token;
        switch (t->kind) {
            case L::Word:
                token.type = Token::Type::Word;
                token.text = t->text(sql);
                // Only ASCII capitals are folded; the bytes of other letters stay as they are.
                for (char& c : token.text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                break;
            case L::QuotedName:
            case L::String:
            case L::DollarString: {
                // b'01' and x'1F' are bit strings. As plain String tokens they would look the same
                // as the text constants '01' and '1F'.
                if (t->form == sql::Lexeme::Form::Bit || t->form == sql::Lexeme::Form::Hex) return std::nullopt;
                // Decoding brings the ways of quoting together: 'it''s' and $$it's$$ give the same
                // token.
                const auto decoded = sql::lexeme_text(sql, *t, scratch);
                if (!decoded) return std::nullopt;
                token.type = t->kind == L::QuotedName ? Token::Type::Quoted : Token::Type::String;
                token.text = *decoded;
                break;
            }
            case L::Number:
                token.type = Token::Type::Number;
                token.text = t->text(sql);
                break;
            case L::Parameter:
                token.type = Token::Type::Parameter;
                token.text = t->text(sql);
                break;
            case L::Operator:
                token.type = Token::Type::Symbol;
                token.text = t->text(sql);
                break;
        }
        out.push_back(std::move(token));
    }
    // A comment yields no token, so one that is never closed shows only after the loop.
    if (lexer.comment_unterminated()) return std::nullopt;
    return out;
}

// The grammar's precedences, loosest first.
enum Precedence : int {
    // Also the answer for a token that is no infix operator, and the minimum that lets expr read a
    // whole expression. The order of the values matters: they are compared, and one is added to
    // get the next tighter level.
    kNone = 0,
    kOr,
    kAnd,
    kNot,
    kIs,
    kCompare,
    kLike,  // LIKE, ILIKE, SIMILAR, IN, BETWEEN
    kOp,    // any operator without a precedence of its own
    kAdd,
    kMul,
    kPow,
    kAt,
    kCollate,
    // Not the level of an infix operator: a sign reads its operand with this minimum, so only
    // subscripts and casts go inside it and -a::integer negates the cast's result.
    kUnary,
    kSubscript,
    kCast,
};

bool one_of(std::string_view s, std::initializer_list<std::string_view> list) {
    for (const auto item : list) {
        if (s == item) return true;
    }
    return false;
}

// Words that start a type name which a string constant may follow (date '2020-01-01').
bool starts_typed_literal(std::string_view w) {
    // Holds first words only. keyword_form reads the rest with type_name and goes back if no
    // string follows, so a column named date still parses as one.
    return one_of(w, {"bigint", "int8", "int", "int4", "integer", "smallint", "int2", "numeric", "decimal", "real",
                      "float4", "float8", "float", "double", "boolean", "bool", "text", "varchar", "character", "char",
                      "date", "time", "timestamp", "timestamptz", "timetz", "interval", "json", "jsonb", "uuid", "bytea"});
}

SqlExpr node(Kind kind, std::string text = {}, std::vector<SqlExpr> children = {}) {
    SqlExpr e;
    e.kind = kind;
    e.text = std::move(text);
    e.children = std::move(children);
    return e;
}

// A NULL written bare, which IS [NOT] DISTINCT FROM turns into a null test.
bool bare_null(const SqlExpr& e) { return e.kind == Kind::Constant && e.null && e.type.empty(); }

// An AND or OR with a left side of its own kind takes in that side's operands.
SqlExpr joined(Kind kind, SqlExpr left, SqlExpr right) {
    // a AND b AND c is parsed from the left and becomes one And with three children. A right side
    // of the same kind, as in a AND (b AND c), stays nested.
    if (left.kind == kind) {
        left.children.push_back(std::move(right));
        return left;
    }
    return node(kind, {}, {std::move(left), std::move(right)});
}

SqlExpr binary(std::string op, SqlExpr left, SqlExpr right) {
    return node(Kind::Operator, std::move(op), {std::move(left), std::move(right)});
}

// A minus before a numeric constant is the constant's own: an integer the scanner holds as one
// is negated as an integer, any other constant as its text.
SqlExpr negated(SqlExpr e) {
    // Anything but a literal keeps the minus as an operator with one child; the infix minus has
    // two, which tells them apart.
    if (e.kind != Kind::Number) return node(Kind::Operator, "-", {std::move(e)});
    // 2147483648 does not fit in 32 bits, so it comes here without int32, and its negative keeps
    // the text -2147483648 with int32 still false.
    if (e.int32) {
        const auto v = text::parse_int64(e.text);
        e.text.clear();
        text::append_int(e.text, v ? -*v : 0);
        return e;
    }
    std::string_view t = e.text;
    if (t.starts_with('+')) t.remove_prefix(1);
    // A minus already there is taken off, so - -1.5 becomes 1.5.
    e.text = t.starts_with('-') ? std::string(t.substr(1)) : "-" + std::string(t);
    return e;
}

// Reads one token list from front to back and is used up by one run. at_ is the next unread token;
// methods look ahead from it and move it past what they take. A loop over a list must also stop on
// failed_, since a failed read may not move at_.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    std::optional<SqlExpr> run() {
        SqlExpr e = expr(kNone);
        // In `a b` the expression ends before b. Accepting that would compare only a part of the
        // text.
        if (failed_ || at_ != t_.size()) return std::nullopt;
        return e;
    }

    std::optional<std::string> run_type() {
        std::string type = type_name();
        if (failed_ || at_ != t_.size()) return std::nullopt;
        return type;
    }

private:
    // How many calls of expr may be open at once. Parentheses nested deeper make the parse fail
    // before they use up the stack.
    static constexpr int kDeepest = 400;

    // Null past the end, which the helpers below take as no match, so they may be asked at any
    // position.
    const Token* peek(std::size_t ahead = 0) const { return at_ + ahead < t_.size() ? &t_[at_ + ahead] : nullptr; }
    bool word_at(std::size_t ahead, std::string_view w) const {
        const Token* t = peek(ahead);
        return t != nullptr && t->type == Token::Type::Word && t->text == w;
    }
    bool symbol_at(std::size_t ahead, std::string_view s) const {
        const Token* t = peek(ahead);
        return t != nullptr && t->type == Token::Type::Symbol && t->text == s;
    }
    // Keywords count as names here; a caller that has to tell them apart tests for them first.
    bool name_at(std::size_t ahead) const {
        const Token* t = peek(ahead);
        return t != nullptr && (t->type == Token::Type::Word || t->type == Token::Type::Quoted);
    }
    // word and symbol move on only when they match, so they serve as tests for optional parts; the
    // forms ending in _at only look.
    bool word(std::string_view w) {
        if (!word_at(0, w)) return false;
        ++at_;
        return true;
    }
    bool symbol(std::string_view s) {
        if (!symbol_at(0, s)) return false;
        ++at_;
        return true;
    }
    // On a mismatch this sets the flag and moves nothing. The caller goes on and returns a node
    // that run later throws away.
    void expect_word(std::string_view w) {
        if (!word(w)) failed_ = true;
    }
    void expect_symbol(std::string_view s) {
        if (!symbol(s)) failed_ = true;
    }
    SqlExpr fail() {
        failed_ = true;
        return {};
    }

    // Looks at the next token without taking it. kNone makes expr stop and leave the token to
    // whoever called it.
    int infix_precedence() const {
        const Token* t = peek();
        if (t == nullptr) return kNone;
        if (t->type == Token::Type::Word) {
            const std::string& w = t->text;
            if (w == "or") return kOr;
            if (w == "and") return kAnd;
            if (w == "is" || w == "isnull" || w == "notnull") return kIs;
            if (w == "not") {
                // Behind an operand, NOT is an operator only as the start of one of these; the
                // word after it decides.
                if (word_at(1, "like") || word_at(1, "ilike") || word_at(1, "between") || word_at(1, "similar")) return kLike;
                return word_at(1, "in") && symbol_at(2, "(") ? kLike : kNone;
            }
            if (w == "like" || w == "ilike" || w == "between" || w == "similar") return kLike;
            // Without its parenthesis IN is left alone: in position(a in b) it ends the first
            // argument, and call takes it as the separator.
            if (w == "in") return symbol_at(1, "(") ? kLike : kNone;
            if (w == "at") return word_at(1, "time") ? kAt : kNone;
            if (w == "collate") return kCollate;
            return kNone;
        }
        if (t->type != Token::Type::Symbol) return kNone;
        const std::string& s = t->text;
        if (s == "::") return kCast;
        if (s == "[") return kSubscript;
        if (one_of(s, {"<", ">", "=", "<=", ">=", "<>", "!="})) return kCompare;
        if (s == "+" || s == "-") return kAdd;
        if (s == "*" || s == "/" || s == "%") return kMul;
        if (s == "^") return kPow;
        // Brackets and separators end an operand. Every symbol not named so far, such as || or ->,
        // shares the one level kOp.
        if (one_of(s, {"(", ")", ",", "]", ";", ":", ".", "=>", ":=", ".."})) return kNone;
        return kOp;
    }

    // Takes operators that bind at least as tightly as `min`. The right side of a + is read with
    // kAdd + 1: in a + b * c that still admits the *, while in a - b - c the second minus is left
    // to the outer loop, which groups to the left.
    SqlExpr expr(int min) {
        // depth_ is not lowered on this way out; the parse has failed by then.
        if (++depth_ > kDeepest) return fail();
        SqlExpr left = prefix();
        while (!failed_) {
            const int precedence = infix_precedence();
            if (precedence == kNone || precedence < min) break;
            left = infix(std::move(left), precedence);
        }
        --depth_;
        return left;
    }

    SqlExpr infix(SqlExpr left, int precedence) {
        switch (precedence) {
            case kOr:
                ++at_;
                return joined(Kind::Or, std::move(left), expr(kOr + 1));
            case kAnd:
                ++at_;
                return joined(Kind::And, std::move(left), expr(kAnd + 1));
            case kIs: return is_test(std::move(left));
            case kLike: return like_level(std::move(left));
            case kAt: {
                // infix_precedence has seen AT TIME only, so ZONE is still to be checked.
                at_ += 1;
                expect_word("time");
                expect_word("zone");
                return node(Kind::AtTimeZone, {}, {std::move(left), expr(kAt + 1)});
            }
            case kCollate: {
                ++at_;
                SqlExpr e = node(Kind::Collate, qualified_name(), {std::move(left)});
                return e;
            }
            case kCast: {
                ++at_;
                // The same node as keyword_form builds for CAST, with the type in `type` and the
                // value as the one child.
                SqlExpr e = node(Kind::Cast, {}, {std::move(left)});
                e.type = type_name();
                return e;
            }
            case kSubscript: return subscript(std::move(left));
            default: break;
        }
        std::string op = t_[at_++].text;
        // Two spellings of one operator; <> is the one kept.
        if (op == "!=") op = "<>";
        if ((word_at(0, "any") || word_at(0, "all") || word_at(0, "some")) && symbol_at(1, "(")) {
            // SOME is another word for ANY, so x = SOME (y) and x = ANY (y) both give the text `=
            // any`.
            const std::string quantifier = word_at(0, "all") ? "all" : "any";
            at_ += 2;
            SqlExpr inner = expr(kNone);
            expect_symbol(")");
            return node(Kind::Quantified, op + " " + quantifier, {std::move(left), std::move(inner)});
        }
        return binary(std::move(op), std::move(left), expr(precedence + 1));
    }

    // ISNULL and NOTNULL give the same Test nodes as IS NULL and IS NOT NULL.
    SqlExpr is_test(SqlExpr left) {
        if (word("isnull")) return node(Kind::Test, "is null", {std::move(left)});
        if (word("notnull")) return node(Kind::Test, "is not null", {std::move(left)});
        expect_word("is");
        const bool negated = word("not");
        const std::string is = negated ? "is not " : "is ";
        for (const char* w : {"null", "true", "false", "unknown"}) {
            if (word(w)) return node(Kind::Test, is + w, {std::move(left)});
        }
        if (!word("distinct")) return fail();
        expect_word("from");
        // Read above kIs, so that an AND after it is left to the outer expression.
        SqlExpr right = expr(kIs + 1);
        // x IS DISTINCT FROM NULL holds just where x is not null, so the form without NOT becomes
        // `is not null`. This works with the NULL on either side, but not for NULL::text, which is
        // a Cast.
        if (bare_null(right)) return node(Kind::Test, negated ? "is null" : "is not null", {std::move(left)});
        if (bare_null(left)) return node(Kind::Test, negated ? "is null" : "is not null", {std::move(right)});
        SqlExpr distinct = node(Kind::Distinct, {}, {std::move(left), std::move(right)});
        // There is no kind of its own for the negated form: it is the tree that NOT (a IS DISTINCT
        // FROM b) gives.
        return negated ? node(Kind::Not, {}, {std::move(distinct)}) : distinct;
    }

    // Turns these words into the operators and functions PostgreSQL itself uses for them, so that
    // a LIKE b and a ~~ b give one tree; NOT ILIKE becomes `!~~*`.
    SqlExpr like_level(SqlExpr left) {
        const bool negated = word("not");
        if (word_at(0, "like") || word_at(0, "ilike")) {
            const bool ilike = word_at(0, "ilike");
            ++at_;
            SqlExpr pattern = expr(kLike + 1);
            // ESCAPE has no place in the operator, so it wraps the pattern in a call with the
            // escape as second argument.
            if (word("escape")) pattern = node(Kind::Call, "like_escape", {std::move(pattern), expr(kLike + 1)});
            std::string op = std::string(negated ? "!~~" : "~~") + (ilike ? "*" : "");
            return binary(std::move(op), std::move(left), std::move(pattern));
        }
        if (word("similar")) {
            expect_word("to");
            SqlExpr pattern = node(Kind::Call, "similar_to_escape", {expr(kLike + 1)});
            if (word("escape")) pattern.children.push_back(expr(kLike + 1));
            return binary(negated ? "!~" : "~", std::move(left), std::move(pattern));
        }
        if (word("in")) {
            expect_symbol("(");
            // The first child is the value tested, the others are the list's entries in their
            // written order. A subquery in place of the list fails at its first word, in
            // keyword_form.
            SqlExpr in = node(Kind::In, negated ? "not in" : "in", {std::move(left)});
            do {
                in.children.push_back(expr(kNone));
            } while (!failed_ && symbol(","));
            expect_symbol(")");
            return in;
        }
        expect_word("between");
        const bool symmetric = word("symmetric");
        // ASYMMETRIC is the default, so it is stepped over and leaves no trace.
        if (!symmetric) word("asymmetric");
        // The bounds are read above kLike so that the AND between them is left for expect_word;
        // read with kNone, it would join them into a conjunction.
        SqlExpr low = expr(kLike + 1);
        expect_word("and");
        SqlExpr high = expr(kLike + 1);
        // BETWEEN is within both bounds, NOT BETWEEN outside either; SYMMETRIC tries the bounds
        // both ways round.
        const auto within = [&](const SqlExpr& lo, const SqlExpr& hi) {
            // The tested value is copied into both comparisons. a BETWEEN 1 AND 5 thus gives the
            // tree of a >= 1 AND a <= 5, and NOT BETWEEN that of a < 1 OR a > 5.
            if (negated) return node(Kind::Or, {}, {binary("<", left, lo), binary(">", left, hi)});
            return node(Kind::And, {}, {binary(">=", left, lo), binary("<=", left, hi)});
        };
        if (!symmetric) return within(low, high);
        // One order of the bounds is enough for BETWEEN SYMMETRIC, hence Or; its negation has to
        // lie outside under both, hence And.
        return node(negated ? Kind::And : Kind::Or, {}, {within(low, high), within(high, low)});
    }

    SqlExpr subscript(SqlExpr base) {
        expect_symbol("[");
        SqlExpr e = node(Kind::Subscript, "[]", {std::move(base)});
        // A bound left out becomes an Empty node, so that a[:3] and a[3:] differ. a[2] has two
        // children and a slice three, the base included.
        e.children.push_back(symbol_at(0, ":") ? node(Kind::Empty) : expr(kNone));
        if (symbol(":")) {
            e.text = "[:]";
            e.children.push_back(symbol_at(0, "]") ? node(Kind::Empty) : expr(kNone));
        }
        expect_symbol("]");
        return e;
    }

    SqlExpr prefix() {
        const Token* t = peek();
        if (t == nullptr) return fail();
        if (t->type == Token::Type::Word && t->text == "not") {
            ++at_;
            // Read from kNot up: NOT a = b negates the comparison, while NOT a AND b negates only
            // a.
            return node(Kind::Not, {}, {expr(kNot)});
        }
        // The range leaves out `::`, `[` and the separators, which cannot open an operand and fail
        // in primary; an opening parenthesis goes there too and is read.
        if (t->type == Token::Type::Symbol && infix_precedence() >= kCompare && infix_precedence() <= kPow) {
            std::string op = t->text;
            ++at_;
            if (op == "-") return negated(expr(kUnary));
            if (op == "+") return node(Kind::Operator, "+", {expr(kUnary)});
            // The operand takes in arithmetic, as that binds tighter than kOp: @ a + b is @
            // applied to the sum.
            return node(Kind::Operator, std::move(op), {expr(kOp + 1)});
        }
        return primary();
    }

    SqlExpr primary() {
        // prefix has made sure that there is a token here. The reference stays valid while at_
        // moves, since t_ does not change during the parse.
        const Token& t = t_[at_];
        switch (t.type) {
            case Token::Type::Number: {
                ++at_;
                SqlExpr e = node(Kind::Number, t.text);
                // The scanner reads digits alone (or 0x, 0o, 0b and theirs) as an integer, and
                // keeps one that does not fit in 32 bits as its text.
                const bool integer = t.text.find('.') == std::string::npos &&
                                     (t.text.find_first_of("eE") == std::string::npos || t.text.starts_with("0x") ||
                                      t.text.starts_with("0X"));
                // An integer that fits is written again in decimal: 0x1F becomes 31 with int32
                // set. 3000000000 and 1.0 keep their text, and int32 stays false.
                if (const auto v = integer ? read_sql_integer(t.text) : std::nullopt;
                    v && *v >= std::numeric_limits<std::int32_t>::min() && *v <= std::numeric_limits<std::int32_t>::max()) {
                    e.int32 = true;
                    e.text.clear();
                    text::append_int(e.text, *v);
                }
                return e;
            }
            case Token::Type::String: ++at_; return node(Kind::Constant, t.text);
            case Token::Type::Parameter: ++at_; return node(Kind::Parameter, t.text);
            case Token::Type::Symbol:
                if (t.text == "(") return parenthesized();
                return fail();
            case Token::Type::Word:
            case Token::Type::Quoted: break;
        }
        if (t.type == Token::Type::Word) {
            // Asked of unquoted words only. It has moved at_ past the construct when it returns a
            // node, and left it in place when it returns none.
            if (auto keyword = keyword_form(t.text)) return std::move(*keyword);
        }
        std::vector<std::string> parts;
        parts.push_back(t.text);
        ++at_;
        while (symbol_at(0, ".") && name_at(1)) {
            parts.push_back(t_[at_ + 1].text);
            at_ += 2;
        }
        if (symbol_at(0, ".")) return fail();  // a.* and the like
        if (symbol_at(0, "(")) return call(std::move(parts));
        std::string name;
        for (const auto& p : parts) name += (name.empty() ? "" : ".") + p;
        return node(Kind::Column, std::move(name));
    }

    // The constructs a keyword opens; none for a word that is a name here.
    std::optional<SqlExpr> keyword_form(std::string_view w) {
        if (w == "true" || w == "false") {
            ++at_;
            SqlExpr e = node(Kind::Constant, std::string(w));
            e.type = "boolean";
            return e;
        }
        if (w == "null") {
            ++at_;
            // The type stays empty, by which bare_null knows this NULL from one that was given a
            // type.
            SqlExpr e = node(Kind::Constant);
            e.null = true;
            return e;
        }
        if (w == "case") return case_form();
        if (w == "cast" && symbol_at(1, "(")) {
            at_ += 2;
            SqlExpr e = node(Kind::Cast, {}, {expr(kNone)});
            expect_word("as");
            e.type = type_name();
            expect_symbol(")");
            return e;
        }
        if (w == "array") {
            ++at_;
            // ARRAY(SELECT ...) ends here as a failure.
            if (!symbol_at(0, "[")) return fail();
            return array_body();
        }
        // ROW(1, 2) gives the same node as (1, 2). With the word, the list may also be empty or
        // hold a single value, which parentheses alone cannot say.
        if (w == "row" && symbol_at(1, "(")) {
            at_ += 2;
            SqlExpr e = node(Kind::Row);
            if (!symbol(")")) {
                do {
                    e.children.push_back(expr(kNone));
                } while (!failed_ && symbol(","));
                expect_symbol(")");
            }
            return e;
        }
        if (w == "exists" || w == "select" || w == "values") return fail();
        // failed_ is tested because the way back below clears it: an error made earlier must not
        // be lost there.
        if (starts_typed_literal(w) && !failed_) {
            const std::size_t start = at_;
            std::string type = type_name();
            if (!failed_ && peek() != nullptr && peek()->type == Token::Type::String) {
                // date '2020-01-01' becomes the node that '2020-01-01'::date gives.
                SqlExpr e = node(Kind::Cast, {}, {node(Kind::Constant, t_[at_].text)});
                ++at_;
                e.type = std::move(type);
                return e;
            }
            // No typed constant after all: type_name may have stopped inside date(x) or read the
            // column in text || 'a'. Flag and position go back to where they were, and primary
            // reads the word as a name.
            failed_ = false;
            at_ = start;
        }
        return std::nullopt;
    }

    SqlExpr parenthesized() {
        expect_symbol("(");
        // Plain parentheses leave no node, so (a) and a are the same tree; only a comma makes a
        // Row.
        SqlExpr e = expr(kNone);
        if (symbol(",")) {
            SqlExpr row = node(Kind::Row, {}, {std::move(e)});
            do {
                row.children.push_back(expr(kNone));
            } while (!failed_ && symbol(","));
            e = std::move(row);
        }
        expect_symbol(")");
        // A field is taken this way only behind parentheses, as in (c).f. Without them primary
        // reads c.f as the name of a column.
        while (!failed_ && symbol_at(0, ".") && name_at(1)) {
            e = node(Kind::Field, t_[at_ + 1].text, {std::move(e)});
            at_ += 2;
        }
        return e;
    }

    SqlExpr array_body() {
        expect_symbol("[");
        SqlExpr e = node(Kind::Array);
        if (!symbol("]")) {
            do {
                // The inner lists carry no word ARRAY of their own: ARRAY[[1,2],[3,4]] is an Array
                // of two Arrays.
                e.children.push_back(symbol_at(0, "[") ? array_body() : expr(kNone));
            } while (!failed_ && symbol(","));
            expect_symbol("]");
        }
        return e;
    }

    SqlExpr case_form() {
        expect_word("case");
        // The children form one flat list: the operand if any, each WHEN with its THEN, the ELSE
        // if any. The text says which ends are there; without it CASE a WHEN b THEN c END and CASE
        // WHEN a THEN b ELSE c END would have the same three children.
        SqlExpr e = node(Kind::Case, "case");
        if (!word_at(0, "when")) {
            e.text += " operand";
            e.children.push_back(expr(kNone));
        }
        if (!word_at(0, "when")) return fail();
        while (!failed_ && word("when")) {
            e.children.push_back(expr(kNone));
            expect_word("then");
            e.children.push_back(expr(kNone));
        }
        if (word("else")) {
            e.text += " else";
            e.children.push_back(expr(kNone));
        }
        expect_word("end");
        return e;
    }

    SqlExpr call(std::vector<std::string> parts) {
        // A function of public or pg_catalog is printed without its schema.
        if (parts.size() == 2 && (parts[0] == "public" || parts[0] == "pg_catalog")) parts.erase(parts.begin());
        std::string name;
        for (const auto& p : parts) name += (name.empty() ? "" : ".") + p;
        SqlExpr e = node(Kind::Call, std::move(name));
        expect_symbol("(");
        if (symbol(")")) return e;
        // A Call node has no place for these. Passed over, count(DISTINCT a) would look the same
        // as count(a), so they fail the parse.
        if (word_at(0, "distinct") || word_at(0, "all") || word_at(0, "variadic") || symbol_at(0, "*")) return fail();
        for (const char* w : {"both", "leading", "trailing"}) {
            // The word is a keyword only with something to trim behind it; before a comma or the
            // closing parenthesis it is an argument of that name.
            if (word_at(0, w) && !symbol_at(1, ",") && !symbol_at(1, ")")) {
                e.text += std::string("|") + w;
                ++at_;
            }
        }
        while (!failed_) {
            if (name_at(0) && symbol_at(1, "=>")) {
                std::string arg = t_[at_].text;
                at_ += 2;
                // Named arguments stay in the order they are written.
                e.children.push_back(node(Kind::Named, std::move(arg), {expr(kNone)}));
            } else {
                e.children.push_back(expr(kNone));
            }
            if (symbol(",")) continue;
            bool separated = false;
            // These words part arguments as a comma does and are noted in the text: substring(a
            // from 2 for 3) becomes `substring|from|for` with three children, and so stays apart
            // from substring(a, 2, 3).
            for (const char* w : {"from", "for", "in", "placing"}) {
                if (word(w)) {
                    e.text += std::string("|") + w;
                    separated = true;
                    break;
                }
            }
            if (!separated) break;
        }
        if (word_at(0, "order")) return fail();
        // What may follow a call, such as FILTER or OVER, is not read here, so those tokens are
        // left over and the parse fails.
        expect_symbol(")");
        return e;
    }

    std::string qualified_name() {
        if (!name_at(0)) {
            failed_ = true;
            return {};
        }
        std::string name = t_[at_++].text;
        while (symbol_at(0, ".") && name_at(1)) {
            name += "." + t_[at_ + 1].text;
            at_ += 2;
        }
        return name;
    }

    // A type name as format_type spells it: a built-in one in its catalogue name, any other by its
    // parts as the server reads them, a schema of public or pg_catalog left out; a modifier in
    // parentheses; one "[]" for any array form.
    std::string type_name() {
        if (!name_at(0)) {
            failed_ = true;
            return {};
        }
        const bool quoted = t_[at_].type == Token::Type::Quoted;
        std::vector<std::string> parts{t_[at_++].text};
        while (symbol_at(0, ".") && name_at(1)) {
            parts.push_back(t_[at_ + 1].text);
            at_ += 2;
        }
        if (parts.size() == 2 && (parts[0] == "public" || parts[0] == "pg_catalog")) parts.erase(parts.begin());
        std::string written;
        for (const auto& p : parts) written += (written.empty() ? "" : ".") + p;
        // Settled on the bare name, before further words, a modifier or brackets add spaces and
        // marks to `written`.
        const bool plain = parts.size() == 1 &&
                           written.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
        if (plain && !quoted) {
            // Takes each listed word that comes next, once and in the list's order: for national
            // character varying it picks up character and then varying.
            const auto words = [&](std::initializer_list<const char*> list) {
                for (const char* w : list) {
                    if (word(w)) written += std::string(" ") + w;
                }
            };
            if (written == "double") words({"precision"});
            if (one_of(written, {"character", "char", "bit", "national"})) words({"character", "char", "varying"});
            if (one_of(written, {"time", "timestamp"})) {
                // The modifier stands in the middle of these names, as in timestamp(3) with time
                // zone, so it is read before the words; the later call then finds no parenthesis.
                modifier(written);
                if (word_at(0, "with") || word_at(0, "without")) {
                    // The comma expression steps over WITHOUT, which word_at has just seen.
                    written += word("with") ? " with" : (++at_, " without");
                    expect_word("time");
                    expect_word("zone");
                    written += " time zone";
                }
            }
        }
        modifier(written);
        bool array = false;
        while (symbol("[")) {
            // The length in integer[3] is dropped: PostgreSQL neither enforces it nor prints it.
            if (peek() != nullptr && peek()->type == Token::Type::Number) ++at_;
            expect_symbol("]");
            array = true;
        }
        if (word("array")) {
            array = true;
            if (symbol("[")) {
                if (peek() != nullptr && peek()->type == Token::Type::Number) ++at_;
                expect_symbol("]");
            }
        }
        if (array) written += "[]";
        return plain ? schema::canonical_pg_type(written) : written;
    }

    // A modifier list in parentheses, appended to `written` as "(a,b)".
    void modifier(std::string& written) {
        if (!symbol("(")) return;
        written += "(";
        while (!failed_ && !symbol(")")) {
            const Token* t = peek();
            // Numbers and commas only, put together without spaces, so numeric(10, 2) gives
            // numeric(10,2). Failing on anything else is also how keyword_form finds out that
            // date(x) is a call.
            if (t == nullptr || (t->type != Token::Type::Number && !symbol_at(0, ","))) {
                failed_ = true;
                return;
            }
            written += t->text;
            ++at_;
        }
        written += ")";
    }

    std::vector<Token> t_;
    std::size_t at_ = 0;
    int depth_ = 0;
    // Once set it stays set, except where keyword_form takes back its own attempt at a typed
    // constant.
    bool failed_ = false;
};

}  // namespace sql_expression_detail

std::optional<SqlExpr> parse_sql_expression(std::string_view sql) {
    auto tokens = sql_expression_detail::tokens_of(sql);
    // Blank text, or text of comments alone, has no tokens and is none.
    if (!tokens || tokens->empty()) return std::nullopt;
    return sql_expression_detail::Parser(std::move(*tokens)).run();
}

std::optional<std::string> parse_sql_type(std::string_view sql) {
    auto tokens = sql_expression_detail::tokens_of(sql);
    if (!tokens || tokens->empty()) return std::nullopt;
    // Runs the same type_name that casts use, so a type given alone and the type of a cast come
    // out in one spelling and can be compared as strings.
    return sql_expression_detail::Parser(std::move(*tokens)).run_type();
}

}  // namespace zorva::diff
