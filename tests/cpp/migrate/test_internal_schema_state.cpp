/*
 * Pins how an optional stored version number is classified, and whether the resulting state is
 * fatal and what message it carries. The expected texts take 1 as the version this build supports.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/migrate/internal_schema_state.hpp"

namespace {

using zorva::migrate::InternalSchemaState;

TEST(InternalSchemaState, ClassifiesTheStoredVersion) {
    struct Case {
        std::optional<std::int32_t> stored;
        bool fatal;
        std::optional<std::string> message;
    };
    const std::string older0 =
        "this database's internal schema (version 0) is older than this version of Zorva supports (version 1); run "
        "`zorva migration apply` to bring it up to date";
    // No version and an equal one are both silent, a lower one is fatal, and a higher one only
    // warns: 3 gives a message while fatal stays false. A negative number counts as older, not as
    // absent.
    const std::vector<Case> cases = {
        {std::nullopt, false, std::nullopt},
        {1, false, std::nullopt},
        {0, true, older0},
        {-7, true,
         "this database's internal schema (version -7) is older than this version of Zorva supports (version 1); "
         "run `zorva migration apply` to bring it up to date"},
        {3, false,
         "this database's internal schema (version 3) was written by a newer version of Zorva than this one "
         "(version 1); continuing, but this build may not understand everything it finds"},
    };
    for (const auto& c : cases) {
        const auto state = InternalSchemaState::classify(c.stored);
        // The fallback -1000 only labels a failure of the case with no version; no case stores
        // that number.
        EXPECT_EQ(state.is_fatal(), c.fatal) << c.stored.value_or(-1000);
        EXPECT_EQ(state.message(), c.message) << c.stored.value_or(-1000);
    }
    // Absent and Current look the same through is_fatal and message, so the loop above cannot tell
    // them apart; only the held alternative does.
    EXPECT_TRUE(std::holds_alternative<InternalSchemaState::Absent>(InternalSchemaState::classify({}).state));
    EXPECT_TRUE(std::holds_alternative<InternalSchemaState::Current>(InternalSchemaState::classify(1).state));
}

}  // namespace
