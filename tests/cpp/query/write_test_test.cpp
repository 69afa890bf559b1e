// Which compiled statements write: the walk through DML sources, loop bodies and
// `with` bindings, and the places it does not look.
#include <gtest/gtest.h>

#include "core/ir/build.hpp"
#include "core/query/write_test.hpp"

namespace zorva::query {
namespace {

using namespace ir::build;
using ir::IrStmt;

ir::IrSource note(std::string alias = "t0") { return source("default::Note", "Note", std::move(alias)); }

TEST(Mutates, WritesFoundThroughSourcesBodiesAndBindings) {
    EXPECT_TRUE(mutates(output(insert(note(), {}))));
    EXPECT_TRUE(mutates(output(update(note(), std::nullopt, {}))));
    EXPECT_TRUE(mutates(output(delete_(note(), std::nullopt))));

    auto bound = output(select(note(), {}));
    bound.ctes.push_back(cte("n", IrStmt(select(note("t1"), {})), ir::RowKind::objects_of("default::Note")));
    bound.ctes.push_back(cte("w", IrStmt(insert(note("t2"), {})), ir::RowKind::objects_of("default::Note")));
    EXPECT_TRUE(mutates(bound));

    EXPECT_TRUE(mutates(output(for_values("x", {int64(1)}, "int8", update(note(), std::nullopt, {})))));

    // A body that selects what it writes keeps the write in a CTE of the loop.
    auto selecting = for_values("x", {int64(1)}, "int8", select(note(), {}));
    selecting.body_ctes.push_back(cte("d", IrStmt(delete_(note("t1"), std::nullopt)), ir::RowKind::objects_of("default::Note")));
    EXPECT_TRUE(mutates(output(std::move(selecting))));
    auto reading = for_values("x", {int64(1)}, "int8", select(note(), {}));
    reading.body_ctes.push_back(cte("r", IrStmt(select(note("t1"), {})), ir::RowKind::objects_of("default::Note")));
    EXPECT_FALSE(mutates(output(std::move(reading))));

    auto over_dml = select(note(), {});
    over_dml.dml_source = IrStmt(delete_(note("t1"), std::nullopt));
    EXPECT_TRUE(mutates(output(std::move(over_dml))));
}

TEST(Mutates, ReadsAndWritesOutsideTheWalkDoNot) {
    EXPECT_FALSE(mutates(output(select(note(), {}))));
    EXPECT_FALSE(mutates(output(IrStmt::ScalarUnion{{IrStmt(insert(note(), {}))}})));
    // A write inside a link's sub-select is not looked at.
    auto linked = select(note(), {multi_link("refs", junction("Note.refs", "default"), select(note("t1"), {}))});
    EXPECT_FALSE(mutates(output(std::move(linked))));
}

}  // namespace
}  // namespace zorva::query
