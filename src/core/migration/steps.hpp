#pragma once
// Dividing a migration body into steps, and a step into single statements for
// the cases where statements must run one by one.
#include <string>
#include <string_view>
#include <vector>

#include "common/sql_lexer.hpp"

namespace zorva::migration {

// Marker lines (compared after trimming) that open the next step.
inline constexpr std::string_view kStepMarker = "-- zorva:step";
inline constexpr std::string_view kNonTransactionalStepMarker =
    "-- zorva:step non-transactional";

struct Step {
    bool transactional = true;
    std::string sql;  // the body's lines between markers, line endings kept
    friend bool operator==(const Step&, const Step&) = default;
};

// n marker lines give n + 1 steps; step 0 (the text before the first marker)
// is always transactional. A marker is a line of its own between statements,
// read as a session with standard strings reads the body: a marker line inside
// a dollar-quoted body, a literal, a quoted name or a block comment is a line
// of that, kept in its step.
std::vector<Step> parse_steps(std::string_view body);

// Cuts SQL text at the semicolons the server reads as ending a statement:
// never inside a literal (E'it\'s; fine' included), a quoted name, a
// dollar-quoted body or a comment, each read as a session with `options` reads
// it, nor inside parentheses or a routine's BEGIN ATOMIC … END body, as psql
// cuts them (sql::StatementEnds). Statements are trimmed of white space and lose their semicolon; empty
// ones are dropped. A literal, name or dollar-quoted body that never closes
// makes the rest of the text, from its statement's start, the last statement.
std::vector<std::string> split_statements(std::string_view sql, sql::LexOptions options = {});

}  // namespace zorva::migration
