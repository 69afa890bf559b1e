#pragma once
// An SQL expression read into a tree as PostgreSQL's grammar reads it: operators bind as the
// grammar's precedences say, parentheses only group, and what the grammar itself rewrites is
// rewritten here the same way. A minus before a numeric constant, directly or through
// parentheses, is part of the constant (-(2) is the constant -2, -(-(2)) is 2, - -2 is 2; an
// integer constant is negated as an integer, so -0 is 0, any other as its text, so -1.5 is
// "-1.5"); a minus before anything else is an operator. != is <>; LIKE, ILIKE and their NOT
// forms are ~~, ~~*, !~~ and !~~*, an ESCAPE clause a call of like_escape; BETWEEN is two
// comparisons joined by AND (NOT BETWEEN: by OR); IS NOT DISTINCT FROM is NOT over IS DISTINCT
// FROM, and either against a bare NULL is IS NULL or IS NOT NULL; ISNULL and NOTNULL are IS NULL
// and IS NOT NULL; an AND (OR) whose left side is an AND (OR) is one AND (OR) of them all;
// CAST(x AS t) and a type name before a string (date '…') are x::t.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::diff {

struct SqlExpr {
    enum class Kind : std::uint8_t {
        Number,      // a numeric constant as the scanner reads it (`text`), see `int32`
        Constant,    // a string, boolean or null constant: `text` its content, `type` its type
                     // (empty for a string or NULL, whose type its context gives); see `null`
        Parameter,   // $n
        Column,      // `text`: the name's parts as the server reads them, joined by '.'
        Operator,    // `text`: the operator; one operand (prefix) or two
        And,         // two or more operands
        Or,          // two or more operands
        Not,
        Test,        // `text`: "is null", "is not null", "is true", "is not true", …
        Distinct,    // IS DISTINCT FROM
        Quantified,  // `text`: the operator, a blank and "any" or "all"
        In,          // `text`: "in" or "not in"; the tested value, then the listed ones
        Call,        // `text`: the function's name, qualified only by a schema other than
                     // public or pg_catalog; keywords written between arguments follow it,
                     // each after a '|' (extract|from)
        Cast,        // `type`: the target type (parse_sql_type)
        Case,        // `text`: "case", then " operand" and " else" where written; children:
                     // [operand] (when, then)… [else]
        Array,       // ARRAY[…]
        Row,         // ROW(…) or (a, b, …)
        Subscript,   // `text`: "[]" or "[:]"; the value, then the subscripts (Empty where left out)
        Field,       // (x).name: `text` the name
        Collate,     // `text`: the collation's name
        AtTimeZone,  // x AT TIME ZONE zone
        Named,       // a named argument: `text` the name
        Empty,       // a bound a slice leaves out
    };
    Kind kind = Kind::Empty;
    std::string text{};
    std::string type{};
    // A Number the scanner holds as an integer, as PostgreSQL holds an integer constant that
    // fits in 32 bits; any other Number is kept as the text it reads (an integer that does not
    // fit, a fraction, an exponent).
    bool int32 = false;
    bool null = false;
    std::vector<SqlExpr> children{};

    friend bool operator==(const SqlExpr&, const SqlExpr&) = default;
};

// The tree of one expression; none for text that is no expression this reader knows (a
// subquery, an aggregate's clauses, unbalanced text, a B'' or X'' string).
std::optional<SqlExpr> parse_sql_expression(std::string_view sql);

// A type's name as a cast in such a tree holds it (`SqlExpr::type`): a built-in type in its
// catalogue spelling with its modifier ("character varying(20)"), any other by its parts as the
// server reads them, without a schema of public or pg_catalog; one "[]" for any array form.
std::optional<std::string> parse_sql_type(std::string_view sql);

}  // namespace zorva::diff
