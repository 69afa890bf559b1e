// A compiled `analyze` statement run under EXPLAIN through the pool, its plan
// folded per result path.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/analyze/coarse_grained.hpp"
#include "core/query/compile.hpp"
#include "pgcon/pgcon_support.hpp"
#include "pgcon/pool.hpp"
#include "support/compile.hpp"

namespace {

using namespace zorva::testing::requests;
using zorva::analyze::CoarseGrainedNode;
using zorva::testing::ok;
using zorva::testing::run;

// The fixture adds nothing to PgTest: it gives the suite its name and inherits `dsn()`, which both
// the setup and the pool use, so that they reach the same database.
class CoarseGrainedServer : public zorva::testing::PgTest {};

// Compares whole names, so a node that lists only "User.friends" does not count as listing "User".
bool lists(const CoarseGrainedNode& node, std::string_view relation) {
    return std::find(node.relations.begin(), node.relations.end(), relation) != node.relations.end();
}

TEST_F(CoarseGrainedServer, AnalyzedSelectFoldsIntoItsResultPaths) {
    // The tables must exist before the statement is explained, and the setup and the schema share
    // the name "select" so that the compiled SQL matches them.
    zorva::testing::exec(dsn(), zorva::testing::golden_setup("select"));
    const auto schema = zorva::testing::golden_schema("select");
    const auto compiled =
        zorva::query::compile_with_config("analyze select Post { title, author: { name, friends: { name } } }", schema, false);
    ASSERT_TRUE(compiled) << compiled.error().message();
    ASSERT_TRUE((*compiled)->analyze_paths);
    // A reference into `compiled`, which therefore has to stay alive and unmoved until the folding
    // and the marker check below are done.
    const auto& aliases = *(*compiled)->analyze_paths;
    ASSERT_FALSE(aliases.empty());
    ASSERT_EQ(aliases.front().path, "root");
    ASSERT_TRUE(aliases.front().marker_offset);

    auto pool = ok(run(zorva::pgcon::PgPool::connect(dsn(), 1)));
    const auto plan = ok(run(query_explain(pool, (*compiled)->sql, {})));
    // The aliases come from the same compile as the SQL: they tie each table alias in the plan to
    // a result path.
    auto folded = zorva::analyze::build_coarse_grained(plan, aliases);
    ASSERT_TRUE(folded) << folded.error() << "\n" << plan;
    const CoarseGrainedNode& root = *folded;
    SCOPED_TRACE(root.serialize());

    EXPECT_EQ(root.path, "root");
    EXPECT_EQ(root.marker_offset, aliases.front().marker_offset);
    EXPECT_TRUE(lists(root, "Post"));
    EXPECT_FALSE(lists(root, "User"));
    // Only nested shapes become children: `title` is a scalar of Post and adds none, which leaves
    // `author`.
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].name, "author");
    const CoarseGrainedNode& author = root.children[0].node;
    EXPECT_EQ(author.path, "root.author");
    EXPECT_TRUE(lists(author, "User"));
    ASSERT_EQ(author.children.size(), 1u);
    EXPECT_EQ(author.children[0].name, "friends");
    const CoarseGrainedNode& friends = author.children[0].node;
    EXPECT_EQ(friends.path, "root.author.friends");
    EXPECT_TRUE(lists(friends, "User.friends"));
    EXPECT_TRUE(friends.children.empty());
    // Every node carries the numbers of the plan node where its path starts,
    // with the ANALYZE timings.
    for (const CoarseGrainedNode* node : {&root, &author, &friends}) {
        // Folding reads a missing number as zero, so a strict comparison also shows that the plan
        // had the number.
        EXPECT_GT(node->cost.total_cost, 0.0) << node->path;
        EXPECT_GT(node->cost.plan_width, 0) << node->path;
        EXPECT_TRUE(node->cost.actual_total_time) << node->path;
        EXPECT_TRUE(node->cost.actual_loops) << node->path;
    }
    EXPECT_EQ(root.cost.actual_rows, 1.0);
}

}  // namespace
