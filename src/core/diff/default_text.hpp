#pragma once
// Whether two texts of a column default give the column the same value. The catalogue prints a
// default back in its own words: 'draft' as 'draft'::text, '{}' on jsonb as '{}'::jsonb, -1 as
// '-1'::integer. Comparing the texts as written would set every such default again on every
// diff against a live database.
#include <string_view>

namespace zorva::diff {

// True when the texts are equal; when both are one literal (a number, or a string, plain or
// E'…') with the same value, either bare or cast to the column's own type (`column_type`, any
// spelling; its modifier and, between the string types, the type itself not counting) or, for a
// number, to a number type; or when both draw from the same sequence (nextval, the name quoted
// or not, with or without ::regclass); or when the target is no one literal and they are one
// expression (`same_expression`).
bool same_default(std::string_view target, std::string_view current, std::string_view column_type);

}  // namespace zorva::diff
