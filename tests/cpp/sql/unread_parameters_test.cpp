// The step that reads the parameters a statement lists but its text does not: a
// parameter is read only by a $n outside strings, quoted names, dollar-quoted
// bodies and comments, and not by a name holding a dollar sign.
#include <gtest/gtest.h>

#include <string>

#include "core/sql/unread_parameters.hpp"

namespace zorva::sql {
namespace {

ir::IrOutput listing(std::size_t count) {
    ir::IrOutput out;
    for (std::size_t i = 0; i < count; ++i) out.param_names.push_back("p" + std::to_string(i));
    out.param_types = {std::string("int8"), std::nullopt};
    return out;
}

TEST(UnreadParameters, ReadsEachParameterTheTextDoesNot) {
    const ir::IrOutput two = listing(2);
    const std::pair<std::string, std::string> cases[] = {
        {"SELECT $1 + $2", "SELECT $1 + $2"},
        {"SELECT $1", "WITH \"_parameters\" AS (SELECT $2::text)\nSELECT $1"},
        {"SELECT 1", "WITH \"_parameters\" AS (SELECT $1::int8, $2::text)\nSELECT 1"},
        // Not reads: a string, an escape string, a quoted name, a dollar-quoted
        // body, comments, a name with a dollar sign, a parameter number past the list.
        {"SELECT '$1', E'\\'$2', \"$1\", $$ $2 $$, $q$ $1 $q$, a$1 -- $2\n/* $1 */ $12",
         "WITH \"_parameters\" AS (SELECT $1::int8, $2::text)\nSELECT '$1', E'\\'$2', \"$1\", $$ $2 $$, $q$ $1 $q$, "
         "a$1 -- $2\n/* $1 */ $12"},
        {"SELECT 'it''s', $2", "WITH \"_parameters\" AS (SELECT $1::int8)\nSELECT 'it''s', $2"},
        // A statement's own WITH list takes the step first.
        {"WITH\n\"x\" AS (SELECT $2)\nSELECT 1",
         "WITH \"_parameters\" AS (SELECT $1::int8),\n     \"x\" AS (SELECT $2)\nSELECT 1"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(with_unread_parameters(sql, two), expected) << sql;
    EXPECT_EQ(with_unread_parameters("SELECT 1", listing(0)), "SELECT 1");
}

}  // namespace
}  // namespace zorva::sql
