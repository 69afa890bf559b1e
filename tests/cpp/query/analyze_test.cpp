// The row aliases of `analyze` statements by result path.
#include <gtest/gtest.h>

#include "core/analyze/path_aliases.hpp"
#include "core/ir/build.hpp"
#include "core/parse/parse.hpp"
#include "core/query/compile.hpp"
#include "support/compile.hpp"

namespace zorva::analyze {
namespace {

using namespace ir::build;
using ir::IrStmt;
using Paths = std::vector<ShapePathAlias>;

// The type is fixed, so the sources in these tests differ only in their alias.
ir::IrSource user(std::string alias) { return source("default::User", "User", std::move(alias)); }

TEST(AnalyzePaths, SelectRowsAndLinksByPath) {
    auto friends = multi_link("friends", junction("User.friends", "default"),
                              select(user("t2"), {single_link("best", "best_id", select(user("t3"), {}))}));
    // The marker is set by hand to show that it is carried along with the link's alias. std::get
    // throws if the node is not a multi link.
    std::get<ir::IrMultiLinkPointer>(friends.node).marker_offset = 17;
    // The assertion around "bf" adds no step to the path, which stays root.bf, and the scalar
    // gives no entry.
    auto s = select(user("t0"), {scalar("name", "name", "text"),
                                 asserted("assert_single", single_link("bf", "bf_id", select(user("t1"), {}))),
                                 std::move(friends)});
    s.rows.push_back(ir::IrFreeExpr(ir::IrFreeExpr::Scalar{int64(1)}));
    // A link comes before the links nested in it, so t2 precedes t3. The free row added last
    // leaves no trace.
    EXPECT_EQ(collect_shape_path_aliases(IrStmt(std::move(s))),
              (Paths{{"t0", "root", std::nullopt},
                     {"t1", "root.bf", std::nullopt},
                     {"t2", "root.friends", 17},
                     {"t3", "root.friends.best", std::nullopt}}));
}

TEST(AnalyzePaths, WritesPutTheirTargetFirst) {
    auto ins = insert(user("t0"), {});
    // Links of the returning shape hang below the root, just as those of a select do.
    ins.returning = {single_link("bf", "bf_id", select(user("t1"), {}))};
    EXPECT_EQ(collect_shape_path_aliases(IrStmt(std::move(ins))),
              (Paths{{"t0", "root", std::nullopt}, {"t1", "root.bf", std::nullopt}}));
    EXPECT_EQ(collect_shape_path_aliases(IrStmt(delete_(user("t4"), std::nullopt))),
              (Paths{{"t4", "root", std::nullopt}}));
    EXPECT_EQ(collect_shape_path_aliases(IrStmt(update(user("t5"), std::nullopt, {}))),
              (Paths{{"t5", "root", std::nullopt}}));
}

TEST(AnalyzePaths, FreeRowsAndOtherKindsRecordNothing) {
    EXPECT_TRUE(collect_shape_path_aliases(IrStmt(scalar_select(int64(1)))).empty());
    // Even a body that selects from a source gives nothing when a for statement wraps it.
    EXPECT_TRUE(collect_shape_path_aliases(IrStmt(for_values("x", {int64(1)}, "int8", select(user("t0"), {})))).empty());
}

TEST(AnalyzePaths, CompiledAnalyzeCarriesTheRootMarker) {
    const auto schema = testing::golden_schema("select");
    auto stmt = parse::parse("analyze select User { name, best_friend: { name } }");
    ASSERT_TRUE(stmt);
    // The offset is read from the parsed statement and must reappear on the root entry of the
    // compiled one.
    const auto root = root_marker_offset(*stmt);
    ASSERT_TRUE(root.has_value());
    auto compiled = query::compile_ast(*stmt, schema, false);
    ASSERT_TRUE(compiled) << compiled.error().message();
    ASSERT_TRUE(compiled->analyze_paths);
    const auto& paths = *compiled->analyze_paths;
    // Only the root and the link count; "name" adds no path.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].path, "root");
    EXPECT_EQ(paths[0].marker_offset, root);
    EXPECT_EQ(paths[1].path, "root.best_friend");

    auto plain = query::compile_ast(*parse::parse("select User { name, best_friend: { name } }"), schema, false);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->analyze_paths);
    // Asking for analysis must leave the SQL as it is without it; only the paths are added.
    EXPECT_EQ(plain->sql, compiled->sql);

    // A select of a bare value has no root shape to mark.
    EXPECT_FALSE(root_marker_offset(*parse::parse("analyze select 1")));
}

}  // namespace
}  // namespace zorva::analyze
