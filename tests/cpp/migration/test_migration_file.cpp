/*
 * Pins the text format of migration files and the IDs computed over them. A file is two or three
 * header lines followed by a body, and a current ID hashes body, parent and squashed list
 * together. Text either goes from render_file through parse to verify_integrity, which has to
 * accept it, or is written by hand to probe one parsing rule. Both helpers parse under the name
 * f.sql, which is why it turns up in expected fields and messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/migration/migration_file.hpp"

namespace {

using zorva::migration::MigrationError;
using zorva::migration::MigrationFile;
namespace mig = zorva::migration;

// The known, rendered and legacy ID checks below hash these exact bytes, the final line feed
// included, so an edit here calls for new values there.
const std::string kBody = "CREATE TABLE t (id int);\n";
const std::vector<std::string> kNone;
const std::vector<std::string> kAB = {"m2aaaa", "m2bbbb"};

// Records a failure without stopping, because the fatal ASSERT macros need a function returning
// void. The caller then compares against an empty MigrationFile instead of reading a missing
// result.
MigrationFile parse_ok(const std::string& content) {
    auto r = mig::parse(content, "f.sql");
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().display());
    return r ? *r : MigrationFile{};
}

std::string parse_error(const std::string& content) {
    auto r = mig::parse(content, "f.sql");
    EXPECT_FALSE(r.has_value()) << content;
    return r ? "" : r.error().display();
}

// Written-out values fix the hash itself: a round trip alone would still pass if rendering and
// checking changed together. A full ID is "m2" plus 38 digits, the short form "m2" plus the first
// 12.
TEST(MigrationId, KnownValues) {
    EXPECT_EQ(mig::compute_id(kBody, "initial", kNone), "m2a7bd642dcd6f86a1861d00c279593fccab51ee");
    EXPECT_EQ(mig::compute_short_id(kBody, "initial", kNone), "m2a7bd642dcd6f");
    EXPECT_EQ(mig::compute_id(kBody, "initial", kAB), "m2ef84e9bc9900ca4ff45f49153ac6b63d31a465");
    EXPECT_EQ(mig::compute_short_id(kBody, "initial", kAB), "m2ef84e9bc9900");
}

TEST(MigrationId, DependsOnParentAndSquashedOrder) {
    const std::vector<std::string> ba = {"m2bbbb", "m2aaaa"};
    EXPECT_NE(mig::compute_id(kBody, "initial", kAB), mig::compute_id(kBody, "initial", ba));
    EXPECT_NE(mig::compute_id(kBody, "initial", kNone), mig::compute_id(kBody, "m2x", kNone));
    // The separator keeps field boundaries apart: moving text between body and
    // parent changes the ID.
    EXPECT_NE(mig::compute_id("ab", "c", kNone), mig::compute_id("a", "bc", kNone));
}

TEST(MigrationFileText, RenderWithSquashedRoundTrips) {
    const std::string text = mig::render_file("initial", kBody, kAB);
    EXPECT_EQ(text,
              "-- migration: m2ef84e9bc9900ca4ff45f49153ac6b63d31a465\n"
              "-- onto: initial\n"
              "-- squashed: m2aaaa, m2bbbb\n"
              "CREATE TABLE t (id int);\n");
    const MigrationFile f = parse_ok(text);
    EXPECT_EQ(f.id, "m2ef84e9bc9900ca4ff45f49153ac6b63d31a465");
    EXPECT_EQ(f.onto, "initial");
    EXPECT_EQ(f.squashed, kAB);
    EXPECT_EQ(f.body, kBody);
    EXPECT_EQ(f.filename, "f.sql");
    EXPECT_TRUE(mig::verify_integrity(f).has_value());
}

TEST(MigrationFileText, RenderBlankAndOddBodiesRoundTrip) {
    // 43 characters of comment plus a line feed at each end. The leading one becomes the empty
    // line after the header.
    EXPECT_EQ(mig::kBlankBody.size(), 45u);
    const std::string blank(mig::kBlankBody);
    const std::string rendered = mig::render_file("initial", blank, kNone);
    EXPECT_EQ(rendered, "-- migration: " + mig::compute_id(blank, "initial", kNone) +
                            "\n-- onto: initial\n\n-- TODO: write this migration's SQL by hand\n");

    // Bodies that look like header lines or keep CRLF and trailing blanks
    // must come back byte for byte.
    const std::vector<std::string> bodies = {
        "", blank, "-- comment\nSELECT 1;", "SELECT 1;\n-- squashed: m2zz\n",
        "SELECT 1;\r\n\r\n  ", "\n\n", "\u00e9;\t",
    };
    const std::vector<std::vector<std::string>> squashes = {kNone, kAB};
    for (const auto& body : bodies) {
        for (const auto& sq : squashes) {
            const MigrationFile f = parse_ok(mig::render_file("m2parent", body, sq));
            EXPECT_EQ(f.body, body);
            EXPECT_EQ(f.onto, "m2parent");
            EXPECT_EQ(f.squashed, sq);
            EXPECT_TRUE(mig::verify_integrity(f).has_value()) << body;
        }
    }
}

TEST(MigrationFileText, NoHeader) {
    // None of these holds a line feed, so there is no second line, and even a well-formed first
    // line is not enough. With a line feed after it, the same line counts as a malformed header
    // instead.
    for (const char* content : {"", "-- migration: m2x", "SELECT 1;"}) {
        EXPECT_EQ(parse_error(content), "migration file has no header: f.sql");
        const auto r = mig::parse(content, "f.sql");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind(), MigrationError::Kind::NoHeader);
    }
}

TEST(MigrationFileText, MalformedHeaderCarriesTheQuotedLine) {
    struct Case {
        std::string content;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"-- migration: m2x\n", R"(migration file has malformed header line: "")"},
        {"-- onto: initial\n-- migration: m2x\n",
         R"(migration file has malformed header line: "-- onto: initial")"},
        {"-- migration: m2x\r\n-- onto initial\r\n",
         R"(migration file has malformed header line: "-- onto initial\r")"},
        {"--migration: m2x\n-- onto: initial\n",
         R"(migration file has malformed header line: "--migration: m2x")"},
        {"-- Migration: m2x\n-- onto: initial\n",
         R"(migration file has malformed header line: "-- Migration: m2x")"},
        {"--  migration: m2x\n-- onto: initial\n",
         R"(migration file has malformed header line: "--  migration: m2x")"},
        {"-- migration: m2x\n\t-- \"it's\" \\ \x01\n",
         R"(migration file has malformed header line: "\t-- \"it's\" \\ \u{1}")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_error(c.content), c.message) << c.content;
        const auto r = mig::parse(c.content, "f.sql");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind(), MigrationError::Kind::MalformedHeader);
    }
}

TEST(MigrationFileText, HeaderLineVariantsParseTrimmed) {
    // The line and its value are both trimmed, and the space after the colon may be missing. Two
    // spaces after the dashes are still refused, as the test above shows.
    const std::vector<std::string> lines = {
        "-- migration:m2x",
        "  \t-- migration:   m2x  ",
        "-- migration: m2x\r",
        "\u00a0-- migration: m2x\u3000",  // Unicode white space counts too
    };
    for (const auto& line : lines) {
        const MigrationFile f = parse_ok(line + "\n-- onto: initial\nBODY");
        EXPECT_EQ(f.id, "m2x") << line;
        EXPECT_EQ(f.body, "BODY");
    }
    // Empty values are accepted here; integrity checking rejects them later.
    const MigrationFile empty = parse_ok("-- migration:\n-- onto:");
    EXPECT_EQ(empty.id, "");
    EXPECT_EQ(empty.onto, "");
    EXPECT_EQ(empty.body, "");
    EXPECT_FALSE(mig::verify_integrity(empty).has_value());
}

TEST(MigrationFileText, ParseHeaderLineAndSquashedList) {
    EXPECT_EQ(mig::parse_header_line("-- onto: m2a", "onto"), "m2a");
    // An empty value is a match; a line with another name gives nullopt. The two results must stay
    // distinct.
    EXPECT_EQ(mig::parse_header_line("-- onto:", "onto"), "");
    EXPECT_EQ(mig::parse_header_line("-- onto: m2a", "migration"), std::nullopt);
    // Blank items are dropped and the others trimmed, but order and repeats are kept, since the ID
    // depends on the order.
    EXPECT_EQ(mig::parse_squashed_lines("a,, b ,c,"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(mig::parse_squashed_lines("a, a"), (std::vector<std::string>{"a", "a"}));
    EXPECT_TRUE(mig::parse_squashed_lines(" , ,").empty());
}

TEST(MigrationFileText, SquashedLine) {
    const std::string head = "-- migration: m2x\n-- onto: m2p\n";
    struct Case {
        std::string rest;  // after the first two header lines
        std::vector<std::string> squashed;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"-- squashed: a, b\nSELECT 1;\n", {"a", "b"}, "SELECT 1;\n"},
        {"-- squashed: a,, b ,c,\nX", {"a", "b", "c"}, "X"},
        {"-- squashed:\nX", {}, "X"},
        {"-- squashed: a", {"a"}, ""},
        {"-- squashed: a\r\nX\r\n", {"a"}, "X\r\n"},
        {"  -- squashed: a\nX", {}, "  -- squashed: a\nX"},  // not in the "-- " run
        // Found after a free comment line, but only line 3 belongs to the header.
        {"-- note\n-- squashed: a, b\nX", {"a", "b"}, "-- note\n-- squashed: a, b\nX"},
        {"SELECT 1;\n-- squashed: a\n", {}, "SELECT 1;\n-- squashed: a\n"},
        {"\n-- squashed: a\n", {}, "\n-- squashed: a\n"},
        {"--\n-- squashed: a\n", {}, "--\n-- squashed: a\n"},
        {"-- squashed: a\n-- squashed: b\n", {"a"}, "-- squashed: b\n"},
        {"-- squashedx\nX", {}, "-- squashedx\nX"},
    };
    for (const auto& c : cases) {
        const MigrationFile f = parse_ok(head + c.rest);
        EXPECT_EQ(f.squashed, c.squashed) << c.rest;
        EXPECT_EQ(f.body, c.body) << c.rest;
    }
    // A header of two lines whose second has no line feed: the body is empty.
    EXPECT_EQ(parse_ok("-- migration: m2x\n-- onto: m2p").body, "");
}

TEST(MigrationFileText, Integrity) {
    MigrationFile f = parse_ok(mig::render_file("m2p", kBody, kNone));
    ASSERT_TRUE(mig::verify_integrity(f).has_value());

    MigrationFile edited = f;
    edited.body += "-- edited\n";
    auto r = mig::verify_integrity(edited);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), MigrationError::Kind::IdMismatch);
    EXPECT_EQ(r.error().display(),
              "migration ID mismatch in f.sql: header says " + f.id + ", body hashes to " +
                  mig::compute_id(edited.body, "m2p", kNone));

    // Legacy IDs hash the body alone, so their parent may change.
    MigrationFile legacy{"m112c83f983b0c94b9c7010dcc92149589d5fb01", "m2anything", {}, "old.sql", kBody};
    // The ID is that of kBody, so the parent "m2anything" does not matter, while the single space
    // added next does.
    EXPECT_TRUE(mig::verify_integrity(legacy).has_value());
    legacy.body += " ";
    EXPECT_FALSE(mig::verify_integrity(legacy).has_value());

    // Any other prefix is checked as an "m2" ID.
    MigrationFile m3 = f;
    m3.id = "m3" + f.id.substr(2);
    r = mig::verify_integrity(m3);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(),
              "migration ID mismatch in f.sql: header says " + m3.id + ", body hashes to " + f.id);
}

TEST(MigrationFileFields, ShortIdAndIsFirst) {
    struct Case {
        std::string id;
        std::string short_id;
    };
    // The cut is by bytes: 8 for an "m1" ID, 14 for the others. After "m2a" the two-byte
    // characters begin at bytes 3, 5, up to 13, so a cut after 14 bytes would split the sixth. Two
    // three-byte characters after "m1" end exactly at 8.
    const std::vector<Case> cases = {
        {"m2a7bd642dcd6f86a1861d00c279593fccab51ee", "m2a7bd642dcd6f"},
        {"m112c83f983b0c94b9c7010dcc92149589d5fb01", "m112c83f"},
        {"x2a7bd642dcd6f86a", "x2a7bd642dcd6f"},
        // Too short for a short form: the whole ID.
        {"m2abc", "m2abc"},
        {"m1abc", "m1abc"},
        {"", ""},
        {"m2a7bd642dcd6f", "m2a7bd642dcd6f"},
        // A cut inside a multi-byte character: the whole ID.
        {"m2a\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "m2a\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
        {"m1\u20ac\u20acxyz", "m1\u20ac\u20ac"},  // cut on a character boundary
    };
    for (const auto& c : cases) {
        MigrationFile f{c.id, "initial", {}, "f.sql", ""};
        EXPECT_EQ(f.short_id(), c.short_id) << c.id;
    }

    // The parent has to be exactly "initial": case and trailing spaces count.
    EXPECT_TRUE((MigrationFile{"m2x", "initial", {}, "", ""}).is_first());
    EXPECT_FALSE((MigrationFile{"m2x", "Initial", {}, "", ""}).is_first());
    EXPECT_FALSE((MigrationFile{"m2x", "initial ", {}, "", ""}).is_first());
}

}  // namespace
