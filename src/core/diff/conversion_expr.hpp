#pragma once
// The conversion a migration proposes for a column whose type changes, used unless the user gives
// their own. An explicit cast changes some values without a word (2.5 to an integer is 2, text cut
// to fit a varchar(3), a timestamp to a date drops its time) and reads an array's text as a
// single value: the proposal keeps each value as it is or refuses the migration, naming the value,
// so that the user says how to convert it.
#include <string>
#include <string_view>

#include "core/schema/descriptors.hpp"

namespace zorva::diff {

// The expression converting the column `column` (its bare name) from the type `from` (as the
// state holds it) into `to` (as the column diff writes it); `what` names the pointer in a refusal
// ("property 'n' of object type 'default::Book'"). A value becomes an array of itself, and an
// array of one value that value.
std::string default_conversion_expr(const schema::SchemaDescriptor& schema, std::string_view column,
                                    std::string_view from, std::string_view to, std::string_view what);

}  // namespace zorva::diff
