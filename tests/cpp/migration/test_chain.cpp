/*
 * Checks that migration files given in any order are put in sequence by following onto from
 * "initial", and that sets which form no single chain are refused with a fixed message and kind.
 * chain_ids folds both outcomes into a list of strings, so one comparison covers success and
 * failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/migration/chain.hpp"

namespace {

using zorva::migration::MigrationError;
using zorva::migration::MigrationFile;
using zorva::migration::validate_chain;
using Strings = std::vector<std::string>;

MigrationFile file(std::string id, std::string onto) {
    return MigrationFile{std::move(id), std::move(onto), {}, id + ".sql", ""};
}

// The chain's IDs, or the error's display text as the only element.
Strings chain_ids(const std::vector<MigrationFile>& files) {
    const auto r = validate_chain(files);
    if (!r) return {r.error().display()};
    Strings ids;
    for (const MigrationFile* f : *r) {
        // The result must point into the caller's vector, not at copies, so that vector has to
        // outlive it and must not be resized meanwhile.
        EXPECT_GE(f, files.data());
        EXPECT_LT(f, files.data() + files.size());
        ids.push_back(f->id);
    }
    return ids;
}

const std::string kNoFirst = "migration chain conflict: no migration with onto=initial";

// The first number counts the files reached from "initial", the second all files given; they
// differ when some file is never reached.
std::string count_message(int walked, int files) {
    return "migration chain conflict: chain has " + std::to_string(walked) + " entries but " +
           std::to_string(files) + " files exist \u2014 possible cycle or orphan";
}

TEST(MigrationChain, Orders) {
    // No files at all is a valid, empty chain and not the missing-first error.
    EXPECT_EQ(chain_ids({}), Strings{});
    EXPECT_EQ(chain_ids({file("A", "initial")}), Strings{"A"});
    EXPECT_EQ(chain_ids({file("C", "B"), file("B", "A"), file("A", "initial")}),
              (Strings{"A", "B", "C"}));
    EXPECT_EQ(chain_ids({file("B", "A"), file("A", "initial"), file("C", "B")}),
              (Strings{"A", "B", "C"}));
}

TEST(MigrationChain, Errors) {
    struct Case {
        std::vector<MigrationFile> files;
        std::string message;
        MigrationError::Kind kind;
    };
    const auto fork = MigrationError::Kind::Fork;
    const auto conflict = MigrationError::Kind::ChainConflict;
    // The parent is matched exactly, so "Initial" starts no chain. A fork names its two files in
    // input order, which is why swapping A and B swaps them in the message. With the ring, only A
    // is reached from "initial", hence 1 of 3.
    const std::vector<Case> cases = {
        {{file("A", "m2other")}, kNoFirst, conflict},
        {{file("A", "Initial")}, kNoFirst, conflict},
        {{file("A", "initial"), file("B", "initial")},
         "migration chain has a fork: both A and B claim onto initial", fork},
        {{file("B", "initial"), file("A", "initial")},
         "migration chain has a fork: both B and A claim onto initial", fork},
        {{file("A", "initial"), file("B", "A"), file("C", "A")},
         "migration chain has a fork: both B and C claim onto A", fork},
        // The fork check runs before the others.
        {{file("B", "X"), file("C", "X")}, "migration chain has a fork: both B and C claim onto X",
         fork},
        // An unknown parent leaves its file unreached.
        {{file("A", "initial"), file("B", "A"), file("C", "m2missing")}, count_message(2, 3),
         conflict},
        // A ring beside a valid chain.
        {{file("A", "initial"), file("B", "C"), file("C", "B")}, count_message(1, 3), conflict},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chain_ids(c.files), Strings{c.message});
        const auto r = validate_chain(c.files);
        // ASSERT stops the test here, since reading error() from a successful result would not be
        // valid.
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind(), c.kind);
    }
}

TEST(MigrationChain, WalkThatComesBackEnds) {
    // A file whose own ID is "initial" follows itself; the walk takes it once.
    EXPECT_EQ(chain_ids({file("initial", "initial")}), Strings{"initial"});
    // The self-following file counts once, and B is never reached, so 1 of 2 is reported.
    EXPECT_EQ(chain_ids({file("initial", "initial"), file("B", "m2x")}), Strings{count_message(1, 2)});
    // Two files sharing one ID, one following the other: each is walked once.
    EXPECT_EQ(chain_ids({file("X", "initial"), file("X", "X")}), (Strings{"X", "X"}));
    EXPECT_EQ(chain_ids({file("X", "initial"), file("X", "X"), file("Y", "m2z")}),
              Strings{count_message(2, 3)});
}

}  // namespace
