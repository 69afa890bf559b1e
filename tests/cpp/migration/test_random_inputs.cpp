// Random inputs built from the tokens the migration code reacts to: no input
// may crash, loop or read out of bounds, and results keep their promises.
// Each --gtest_repeat round uses a new seed; the first round is always the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/migration/chain.hpp"
#include "core/migration/migration_file.hpp"
#include "core/migration/steps.hpp"

namespace {

namespace mig = zorva::migration;

// Some entries are broken UTF-8: a byte that begins nothing, a character cut short and a lone
// continuation byte. The NUL needs its length given, since a string_view made from the plain
// literal would be empty. The step markers are whole entries because the other tokens cannot spell
// them.
const std::vector<std::string_view> kTokens = {
    "-- ", "--", "-", "migration:", "onto:", "squashed:", " m2a", "m1", "initial", "\n", "\r\n",
    "\r", ",", " ", "\t", "$$", "$a$", "$", "$1", "'", "''", "\"", "/*", "*/", "/", "*", ";",
    "\xc3\xa9", "\xe3\x80\x80", "\xc2\xa0", "\xff", "\xe2\x80", "\x80", std::string_view("\0", 1),
    "-- zorva:step", "-- zorva:step non-transactional", "x",
};

std::string random_text(std::mt19937& rng) {
    std::uniform_int_distribution<std::size_t> length(0, 40);
    std::uniform_int_distribution<std::size_t> pick(0, kTokens.size() - 1);
    std::string out;
    for (std::size_t n = length(rng); n > 0; --n) out += kTokens[pick(rng)];
    return out;
}

void check_one(std::string_view input) {
    if (auto parsed = mig::parse(input, "r.sql")) {
        const mig::MigrationFile& f = *parsed;
        // The header comes off the front and the body is kept as it is, so it must be a tail of
        // the input.
        ASSERT_TRUE(input.ends_with(f.body));
        (void)f.short_id();
        // Random IDs rarely match their hash, so a mismatch is no failure here; the point is that
        // checking and printing it work.
        if (auto r = mig::verify_integrity(f); !r) (void)r.error().display();
        auto again = mig::parse(mig::render_file(f.onto, f.body, f.squashed), "again.sql");
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->onto, f.onto);
    } else {
        EXPECT_FALSE(parsed.error().display().empty());
    }

    std::size_t total = 0;
    // Marker lines belong to no step, so the sum may fall short of the input but not exceed it.
    for (const auto& step : mig::parse_steps(input)) total += step.sql.size();
    ASSERT_LE(total, input.size());

    for (const auto& stmt : mig::split_statements(input)) {
        ASSERT_FALSE(stmt.empty());
        ASSERT_NE(input.find(stmt), std::string_view::npos) << stmt;
    }
}

TEST(MigrationRandomInputs, FilesStepsAndStatements) {
    static unsigned round = 0;
    std::mt19937 rng(20240601u + round++);
    for (int i = 0; i < 20000; ++i) {
        const std::string input = random_text(rng);
        check_one(input);
        // A fatal assertion returns from check_one only, so the loop has to look for it. Stopping
        // at once ties the printed input to the failure.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "input: " << ::testing::PrintToString(input);
            return;
        }
    }
}

TEST(MigrationRandomInputs, Chains) {
    // Small ID alphabets make forks, rings, self-parents and shared IDs common.
    static unsigned round = 0;
    std::mt19937 rng(777u + round++);
    const std::vector<std::string> ids = {"initial", "A", "B", "C", "D", "E"};
    std::uniform_int_distribution<std::size_t> pick(0, ids.size() - 1);
    std::uniform_int_distribution<std::size_t> count(0, 6);
    for (int i = 0; i < 20000; ++i) {
        std::vector<mig::MigrationFile> files;
        for (std::size_t n = count(rng); n > 0; --n)
            files.push_back(mig::MigrationFile{ids[pick(rng)], ids[pick(rng)], {}, "f", ""});
        // The result points into files, so that vector must not change while the chain is in use.
        const auto chain = mig::validate_chain(files);
        if (!chain) continue;
        ASSERT_EQ(chain->size(), files.size());
        // Every file exactly once, each following the one before it.
        std::vector<bool> seen(files.size(), false);
        for (std::size_t k = 0; k < chain->size(); ++k) {
            // The pointer's distance from the start of files is the file's index. No index twice,
            // together with equal sizes, means none is missing.
            const std::size_t at = static_cast<std::size_t>((*chain)[k] - files.data());
            ASSERT_FALSE(seen[at]);
            seen[at] = true;
            EXPECT_EQ((*chain)[k]->onto, k == 0 ? std::string("initial") : (*chain)[k - 1]->id);
        }
    }
}

}  // namespace
