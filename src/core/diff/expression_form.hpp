#pragma once
// Whether two texts of one SQL expression (a column default, a check constraint's condition)
// say the same: the text the export writes, and the one PostgreSQL's catalogue prints back for
// it. The catalogue parenthesises every operator, casts every literal it does not print bare
// (-7 as '-7'::integer, 'a' as 'a'::text), drops a cast to the type a value has and shows none
// it made itself, spells a cast's type its own way, resolves names by the search path and
// prints a sequence's name as a regclass; none of this changes the value.
//
// The form compares the expressions' words, literals and operators in order, and leaves out
// parentheses and casts: two texts that differ only in how they group or cast are taken for
// the same expression. It reads any text that tokenizes; none for one that does not.
#include <optional>
#include <string>
#include <string_view>

namespace zorva::diff {

std::optional<std::string> expression_form(std::string_view sql);

// True when the texts are equal, or both have a form and the forms are equal.
bool same_expression(std::string_view a, std::string_view b);

}  // namespace zorva::diff
