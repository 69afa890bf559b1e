/*
 * Checks the SHA-256 helper against known digests, and that the test server is recent enough and
 * generates version 7 UUIDs.
 */
#include <gtest/gtest.h>

#include <regex>

#include "common/sha256.hpp"
#include "support/pg.hpp"

namespace {

TEST(Sha256, HexOfKnownInputs) {
    struct Case {
        const char* input;
        const char* hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const auto& c : cases) EXPECT_EQ(zorva::sha256_hex(c.input), c.hex) << c.input;
}

class ServerTest : public zorva::testing::PgTest {};

TEST_F(ServerTest, RunsOnPostgres18WithUuidv7) {
    const auto version = zorva::testing::query_scalar(dsn(), "SHOW server_version_num");
    // The number is the major version times 10000 plus the minor one, so 18.0 gives 180000.
    EXPECT_GE(std::stoi(version), 180000);
    const auto id = zorva::testing::query_scalar(dsn(), "SELECT uuidv7()::text");
    // The 7 that opens the third group is the UUID's version digit.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}"))) << id;
}

}  // namespace
