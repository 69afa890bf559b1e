// SQLSTATE codes to the outcome classes the query metrics label failures with.
#include <gtest/gtest.h>

#include <string_view>

#include "core/query/error_class.hpp"

namespace zorva::query {
namespace {

TEST(ErrorClass, FromSqlstate) {
    const struct {
        std::string_view code;
        std::string_view label;
    } cases[] = {
        {"40P01", "contention"},
        {"40001", "contention"},
        {"40002", "contention"},  // by its class
        {"23505", "constraint_violation"},
        {"08006", "connection"},
        {"57014", "timeout"},
        {"57000", "other"},
        {"55P03", "timeout"},
        {"55000", "other"},
        {"XX000", "other"},
        {"4", "other"},
        {"", "other"},
        {"23", "constraint_violation"},
        {"40p01", "contention"},  // case-sensitive: only the class matches
        {" 40001", "other"},      // no trimming
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorClass::from_sqlstate(c.code).text(), c.label) << c.code;
}

}  // namespace
}  // namespace zorva::query
