/*
 * Builds tokens with a payload, compares them and spells them for messages. Two tables hold the
 * fixed spellings and are indexed by the numeric value of the kind, so they depend on the
 * declaration order of TokenKind. A kind decides which payload field counts, both when comparing
 * and when printing.
 */
#include "core/parse/token.hpp"

#include <array>

#include "common/text/float_text.hpp"
#include "common/text/integer.hpp"
#include "common/text/quote.hpp"

namespace zorva::parse {
namespace {

// Entry n must spell the kind with value n. A missing entry would still compile and leave an empty
// string at the end, and a swapped pair would go unnoticed.
constexpr std::array<std::string_view, kKeywordCount> kKeywords{
    "select", "insert", "update",    "delete",  "filter",   "order",    "by",     "asc",
    "desc",   "first",  "last",      "limit",   "offset",   "with",     "for",    "in",
    "union",  "except", "intersect", "not",     "and",      "or",       "exists", "distinct",
    "if",     "then",   "else",      "like",    "ilike",    "set",      "true",   "false",
    "is",     "optional", "required", "unless", "conflict", "detached", "group",  "using",
};

// Display texts of the punctuation kinds, LBrace..Dollar in declaration order.
constexpr std::array<std::string_view, 33> kPunct{
    "'{'",  "'}'",  "'('",  "')'",  "'['",  "']'",  "'.'",  "','",  "';'",   "':'",  "'@'",
    "':='", "'::'", "'='",  "'!='", "'<'",  "'<='", "'>'",  "'>='", "'+'",   "'-'",  "'*'",
    "'/'",  "'//'", "'%'",  "'**'", "'?" "?'", "'?='", "'?!='", "'++'", "'+='", "'-='", "'$'",
};

// These checks tie the table length and the kind count to the enum, but not the order of the
// entries.
static_assert(static_cast<int>(TokenKind::Dollar) - static_cast<int>(TokenKind::LBrace) + 1 == kPunct.size());
static_assert(static_cast<int>(TokenKind::End) + 1 == kTokenKindCount);

}  // namespace

std::string_view keyword_spelling(TokenKind k) noexcept {
    // The test comes first because a larger kind would index past the table.
    return is_keyword(k) ? kKeywords[static_cast<std::size_t>(k)] : std::string_view{};
}

// Like the other factories, sets only the field its kind uses and leaves the rest at their
// defaults.
Token Token::ident(std::string name) {
    Token t(TokenKind::Ident);
    t.text = std::move(name);
    return t;
}

Token Token::integer(std::int64_t v) {
    Token t(TokenKind::Int);
    t.int_value = v;
    return t;
}

Token Token::floating(double v) {
    Token t(TokenKind::Float);
    t.float_value = v;
    return t;
}

Token Token::decimal(std::string digits) {
    Token t(TokenKind::Decimal);
    t.text = std::move(digits);
    return t;
}

Token Token::str(std::string content) {
    Token t(TokenKind::Str);
    t.text = std::move(content);
    return t;
}

bool operator==(const Token& a, const Token& b) noexcept {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case TokenKind::Ident:
        case TokenKind::Decimal:
        case TokenKind::Str: return a.text == b.text;
        case TokenKind::Int: return a.int_value == b.int_value;
        // Numeric equality makes 0.0 equal to -0.0, and a NaN token unequal even to itself.
        case TokenKind::Float: return a.float_value == b.float_value;
        default: return true;
    }
}

void Token::append_display(std::string& out) const {
    if (is_keyword(kind)) {
        out += '\'';
        out += kKeywords[static_cast<std::size_t>(kind)];
        out += '\'';
        return;
    }
    switch (kind) {
        case TokenKind::Ident:
            out += "identifier '";
            out += text;
            out += '\'';
            return;
        case TokenKind::Int:
            out += "integer literal '";
            // Before "::" only namespaces and types are looked up, so this is the namespace and
            // not the member text.
            text::append_int(out, int_value);
            out += '\'';
            return;
        case TokenKind::Float:
            out += "float literal '";
            text::append_float(out, float_value, text::FloatLayout::Plain);
            out += '\'';
            return;
        case TokenKind::Decimal:
            out += "decimal literal '";
            out += text;
            out += '\'';
            return;
        case TokenKind::Str:
            out += "string literal ";
            // Quoting escapes line breaks and control characters in the content, whereas
            // identifiers and decimals are written as they are.
            text::append_quoted(out, text);
            return;
        case TokenKind::End: out += "end of input"; return;
        // Only punctuation gets here, as keywords, payload kinds and End are handled above. The
        // index counts from LBrace, so Comma is entry 7.
        default: out += kPunct[static_cast<std::size_t>(kind) - static_cast<std::size_t>(TokenKind::LBrace)]; return;
    }
}

std::string Token::display() const {
    std::string out;
    append_display(out);
    return out;
}

}  // namespace zorva::parse
