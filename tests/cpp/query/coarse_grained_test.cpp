// Plans of `analyze` statements folded per result path, and the summary's JSON text.
#include <gtest/gtest.h>

#include <string>

#include "core/analyze/coarse_grained.hpp"

namespace zorva::analyze {
namespace {

using Aliases = std::vector<ShapePathAlias>;

// A failed fold is recorded with its error text and yields an empty node instead of ending the
// test, so the caller's own expectations still run against defaults. `error()` is only reached
// when there is no node.
CoarseGrainedNode fold(const std::string& text, const Aliases& aliases = {}) {
    auto node = build_coarse_grained(text, aliases);
    EXPECT_TRUE(node) << node.error();
    return node ? std::move(*node) : CoarseGrainedNode{};
}

// The counterpart of `fold` for texts that must be refused. An unexpected success prints the
// folded node and returns an empty string, which then also fails the caller's comparison. No
// aliases are passed, because these errors come from reading the text.
std::string error_of(const std::string& text) {
    auto node = build_coarse_grained(text, {});
    EXPECT_FALSE(node) << node->serialize();
    return node ? std::string() : node.error();
}

// A plan as PostgreSQL writes it: a nested-loop join of the posts with their
// authors, the authors' tags read by a sub-plan, and keys folding ignores.
const std::string kPlan = R"plan([
  {
    "Plan": {
      "Node Type": "Nested Loop", "Parallel Aware": false, "Startup Cost": 0.15, "Total Cost": 64.5,
      "Plan Rows": 12, "Plan Width": 72, "Actual Startup Time": 0.02, "Actual Total Time": 0.25,
      "Actual Rows": 3, "Actual Loops": 1, "Output": ["t0.title", "(SubPlan 1)"],
      "Plans": [
        {"Node Type": "Seq Scan", "Relation Name": "Post", "Schema": "public", "Alias": "t0",
         "Startup Cost": 0.0, "Total Cost": 20.7, "Plan Rows": 1070, "Plan Width": 40,
         "Actual Startup Time": 0.01, "Actual Total Time": 0.01, "Actual Rows": 3, "Actual Loops": 1},
        {"Node Type": "Hash Join", "Startup Cost": 1.5, "Total Cost": 30.25, "Plan Rows": 6, "Plan Width": 32,
         "Actual Startup Time": 0.03, "Actual Total Time": 0.04, "Actual Rows": 1, "Actual Loops": 3,
         "Plans": [
           {"Node Type": "Index Scan", "Relation Name": "User", "Alias": "t1", "Plan Width": 32},
           {"Node Type": "Hash", "Plans": [
             {"Node Type": "Seq Scan", "Relation Name": "User.tags", "Alias": "t2"},
             {"Node Type": "Seq Scan", "Relation Name": "Tag", "Alias": "t3"}]}]},
        {"Node Type": "Seq Scan", "Relation Name": "Post", "Alias": "t4"}
      ]
    },
    "Planning Time": 0.1, "Triggers": [], "Execution Time": 0.3
  }
])plan";

TEST(CoarseGrained, WithoutAliasesEveryTableFoldsIntoTheRootOnce) {
    const auto root = fold(kPlan);
    EXPECT_EQ(root.path, "root");
    // The order is that of a walk from each plan node down through its "Plans", first child first:
    // Post (t0), User (t1), User.tags (t2), Tag (t3). The last scan reads Post again as t4, and a
    // relation already in the list is not added twice.
    EXPECT_EQ(root.relations, (std::vector<std::string>{"Post", "User", "User.tags", "Tag"}));
    EXPECT_TRUE(root.children.empty());
    EXPECT_EQ(root.cost.total_cost, 64.5);
    EXPECT_EQ(root.cost.plan_width, 72);
    EXPECT_EQ(root.marker_offset, std::nullopt);
}

TEST(CoarseGrained, EachPathStartsAtTheNodeAboveItsFirstAlias) {
    // In the plan t4 comes after the whole author subtree and yet belongs to "root", so the walk
    // must return to the outer path once that subtree is done. t2 and t3 share one path and must
    // meet in one node.
    const Aliases aliases{{"t0", "root", 7},
                          {"t1", "root.author", std::nullopt},
                          {"t2", "root.author.tags", 31},
                          {"t3", "root.author.tags", 31},
                          {"t4", "root", 7}};
    const auto root = fold(kPlan, aliases);
    EXPECT_EQ(root.marker_offset, 7u);
    // Both t0 and t4 scan Post for the root, which lists it once. User, User.tags and Tag have
    // moved down to the paths of their aliases.
    EXPECT_EQ(root.relations, (std::vector<std::string>{"Post"}));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].name, "author");
    // The join without an alias starts the path its first aliased scan belongs to,
    // and carries its own numbers, not those of the scan.
    const auto& author = root.children[0].node;
    EXPECT_EQ(author.path, "root.author");
    EXPECT_EQ(author.marker_offset, std::nullopt);
    EXPECT_EQ(author.relations, (std::vector<std::string>{"User"}));
    // The 1.5 and the 3 loops are the Hash Join's. The index scan of t1 has neither number in the
    // plan, so taking the scan's figures would give 0 and null here.
    EXPECT_EQ(author.cost.startup_cost, 1.5);
    EXPECT_EQ(author.cost.actual_loops, 3.0);
    ASSERT_EQ(author.children.size(), 1u);
    EXPECT_EQ(author.children[0].name, "tags");
    const auto& tags = author.children[0].node;
    EXPECT_EQ(tags.path, "root.author.tags");
    EXPECT_EQ(tags.marker_offset, 31u);
    // Two scans under the Hash node fold into one child, with their relations in plan order.
    EXPECT_EQ(tags.relations, (std::vector<std::string>{"User.tags", "Tag"}));
    EXPECT_TRUE(tags.children.empty());
}

TEST(CoarseGrained, LaterAliasEntriesReplaceEarlierOnes) {
    // For one alias the last entry wins, so t1 belongs to "root.author" and "root.writer" never
    // appears. The marker follows the path rather than the alias: t9 occurs nowhere in the plan,
    // but its entry comes last for "root.author" and replaces the 9 with no marker. t2 and t3 have
    // no entry and start no path of their own.
    const Aliases aliases{{"t1", "root.writer", 5}, {"t1", "root.author", 9}, {"t0", "root", 1},
                          {"t9", "root.author", std::nullopt}};
    const auto root = fold(kPlan, aliases);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].node.path, "root.author");
    EXPECT_EQ(root.children[0].node.marker_offset, std::nullopt);
}

TEST(CoarseGrained, APathWithoutDotsIsItsOwnChildName) {
    // A child's name is the part of its path after the last dot, as "root.author.tags" gives
    // "tags"; without a dot it is the whole path. The node still hangs below the root, although
    // its path does not begin with "root".
    const auto root = fold(R"([{"Plan": {"Plans": [{"Alias": "x"}]}}])", {{"x", "other", std::nullopt}});
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].name, "other");
}

TEST(CoarseGrained, MissingNumbersAreZeroAndMissingActualsNull) {
    // An explicit null and an absent key both end as null for the actual figures, while the absent
    // estimates become zero. `plan_width` is an integer and prints as 0, not 0.0.
    const auto root = fold(R"([{"Plan": {"Node Type": "Result", "Actual Rows": null}}])");
    EXPECT_EQ(root.serialize(),
              R"({"path":"root","marker_offset":null,"relations":[],"cost":{"startup_cost":0.0,"total_cost":0.0,)"
              R"("plan_rows":0.0,"plan_width":0,"actual_startup_time":null,"actual_total_time":null,)"
              R"("actual_rows":null,"actual_loops":null},"children":[]})");
}

TEST(CoarseGrained, SummaryKeysAndNesting) {
    // Whole numbers such as 1, 3 and 7 are read into floating-point fields and come back as 1.0,
    // 3.0 and 7.0; only the width stays an integer, and it may be negative. Letters outside ASCII
    // are written as they are, while the quotes are escaped again.
    const auto root = fold(
        R"([{"Plan": {"Startup Cost": 1, "Total Cost": 2.5, "Plan Rows": 3, "Plan Width": -4,
                      "Actual Startup Time": 0.5, "Actual Total Time": 1e-7, "Actual Rows": 7, "Actual Loops": 1,
                      "Relation Name": "Ünïcode \"q\"", "Alias": "t0",
                      "Plans": [{"Alias": "t1", "Relation Name": "B"}]}}])",
        {{"t0", "root", 3}, {"t1", "root.b", std::nullopt}});
    EXPECT_EQ(root.serialize(),
              R"({"path":"root","marker_offset":3,"relations":["Ünïcode \"q\""],)"
              R"("cost":{"startup_cost":1.0,"total_cost":2.5,"plan_rows":3.0,"plan_width":-4,)"
              R"("actual_startup_time":0.5,"actual_total_time":1e-7,"actual_rows":7.0,"actual_loops":1.0},)"
              R"("children":[{"name":"b","node":{"path":"root.b","marker_offset":null,"relations":["B"],)"
              R"("cost":{"startup_cost":0.0,"total_cost":0.0,"plan_rows":0.0,"plan_width":0,)"
              R"("actual_startup_time":null,"actual_total_time":null,"actual_rows":null,"actual_loops":null},)"
              R"("children":[]}}]})");
}

// The cases sit on both sides of the two switches of notation. 0.00001 is still written out and
// 0.000001 turns into 1e-6; 9999999999999998, the largest double below 1e16, is written out and
// 1e16 is not. Written-out whole numbers get ".0", and the sign of negative zero is kept.
TEST(CoarseGrained, FloatsAreShortestWithAFractionOrAnExponent) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12, "12.0"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {1e16, "1e16"},
        {9999999999999998, "9999999999999998.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {2.5e300, "2.5e300"},
        {-0.0, "-0.0"},
    };
    for (const auto& c : cases) {
        CoarseGrainedNode node;
        node.cost.total_cost = c.value;
        const auto json = node.serialize();
        // 13 is the length of `"total_cost":` with its quotes and colon, so `start` is the first
        // character of the number. Another cost field follows, so the value ends at the next
        // comma.
        const auto start = json.find("\"total_cost\":") + 13;
        EXPECT_EQ(json.substr(start, json.find(',', start) - start), c.text) << c.value;
    }
}

TEST(CoarseGrained, ErrorsNameTheReadersProblem) {
    // Each round adds an object and an array, two levels and ten characters. After the nine
    // characters of `[{"Plan":`, already two levels deep, the 63rd round's bracket opens level 2 +
    // 126 = 128 at column 9 + 630 = 639, which is where the expected error points.
    const std::string deep = [] {
        std::string plan = "{}";
        for (int i = 0; i < 70; ++i) plan = R"({"Plans":[)" + plan + "]}";
        return R"([{"Plan":)" + plan + "}]";
    }();
    // Columns count from 1 and name the last character read: `1.5` fills columns 26 to 28 and is
    // reported at 28, and a missing "Plan" is noticed at the brace that closes its object, column
    // 21. Column 0 stands for an error found before any character was consumed, as for an empty
    // text or a map at the top.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"[]", "EXPLAIN produced no plan"},
        {" [ ] ", "EXPLAIN produced no plan"},
        {R"([{"Planning Time": 1}])",
         "malformed EXPLAIN (FORMAT JSON) output: missing field `Plan` at line 1 column 21"},
        {"QUERY PLAN", "malformed EXPLAIN (FORMAT JSON) output: expected value at line 1 column 1"},
        {"", "malformed EXPLAIN (FORMAT JSON) output: EOF while parsing a value at line 1 column 0"},
        {R"([{"Plan": {}}] [])", "malformed EXPLAIN (FORMAT JSON) output: trailing characters at line 1 column 16"},
        {R"({"Plan": {}})", "malformed EXPLAIN (FORMAT JSON) output: invalid type: map, expected a sequence at line 1 column 0"},
        {R"([{"Plan": {"Alias": "a", "Alias": "b"}}])",
         "malformed EXPLAIN (FORMAT JSON) output: duplicate field `Alias` at line 1 column 32"},
        {R"([{"Plan": {"Plan Width": 1.5}}])",
         "malformed EXPLAIN (FORMAT JSON) output: invalid type: floating point `1.5`, expected i64 at line 1 column 28"},
        {R"([{"Plan": {"Total Cost": "2"}}])",
         "malformed EXPLAIN (FORMAT JSON) output: invalid type: string \"2\", expected f64 at line 1 column 28"},
        {deep, "malformed EXPLAIN (FORMAT JSON) output: recursion limit exceeded at line 1 column 639"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

TEST(CoarseGrained, NestingWithinTheLimitIsRead) {
    std::string plan = R"({"Relation Name": "deep"})";
    // Sixty rounds make 120 levels; with the two outside and the innermost object that is 123,
    // just under the 128 at which the reader gives up. The only relation sits in the innermost
    // object, so finding it proves that the whole depth was walked.
    for (int i = 0; i < 60; ++i) plan = R"({"Plans":[)" + plan + "]}";
    const auto root = fold(R"([{"Plan":)" + plan + "}]");
    EXPECT_EQ(root.relations, (std::vector<std::string>{"deep"}));
}

}  // namespace
}  // namespace zorva::analyze
