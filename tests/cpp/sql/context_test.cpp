// The writer's per-thread maps: what each write installs, what it puts back, and
// that writes on different threads never meet.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/sql/context.hpp"
#include "core/sql/emit.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::IrStmt;

// correlated_to names the iterator; the writer later compares against that iterator's "v" column.
// The default statement reads, so a test that needs a writing step passes its own.
ir::IrCteDef correlated(std::string name, std::string to, IrStmt stmt = IrStmt(scalar_select(int64(1)))) {
    auto c = cte(std::move(name), std::move(stmt), ir::RowKind{});
    c.correlated_to = std::move(to);
    return c;
}

TEST(WriterContext, CorrelatedCtesAreCollectedFromBindingsAndTheListsInside) {
    auto ins = insert(source("default::User", "User", "t0"), {});
    ins.nested_ctes = {correlated("in_insert", "_for_a")};
    auto upd = update(source("default::User", "User", "t0"), std::nullopt, {});
    upd.nested_ctes = {correlated("in_update", "_for_b")};
    auto loop = for_values("x", {int64(1)}, "int8", IrStmt(scalar_select(int64(1))));
    // A reading body's steps that read run inside each iteration, joined back by no value.
    loop.body_ctes = {correlated("in_loop", "_for_c", IrStmt(insert(source("default::User", "User", "t0"), {}))),
                      correlated("read_in_loop", "_for_e")};
    // Puts a correlated binding one level deeper, inside the insert that a select reads from. It
    // is missing from the expected map: the collector does not go into dml_source.
    auto over_insert = scalar_select(int64(1));
    auto nested_in_select = insert(source("default::User", "User", "t0"), {});
    nested_in_select.nested_ctes = {correlated("in_select", "_for_d")};
    over_insert.dml_source = IrStmt(nested_in_select);

    context::CorrelatedMap map;
    context::collect_correlated_ctes(
        {cte("plain", IrStmt(scalar_select(int64(1))), ir::RowKind{}), correlated("twice", "_for_1"), cte("i", IrStmt(ins), ir::RowKind{}),
         cte("u", IrStmt(upd), ir::RowKind{}), cte("l", IrStmt(loop), ir::RowKind{}), cte("s", IrStmt(over_insert), ir::RowKind{}),
         correlated("twice", "_for_2")},
        map);
    // plain has no iterator and is left out, and in_loop counts because its step is an insert.
    // twice is declared two times, and the later binding's _for_2 replaces _for_1.
    EXPECT_EQ(map, (context::CorrelatedMap{
                       {"in_insert", "_for_a"}, {"in_loop", "_for_c"}, {"in_update", "_for_b"}, {"twice", "_for_2"}}));
}

// A write that reads the binding "w" and a User table, so its text shows which
// correlation and which fan-out it saw.
ir::IrOutput reader(std::vector<ir::IrCteDef> ctes = {}, ir::FanoutMap fanouts = {}) {
    // Two row sources in one select: w shows the correlation, and the User table t1 shows the
    // fan-out.
    auto s = select(cte_source("w", "default::User", "t0"), {});
    s.rows.push_back(ir::IrRowSource::Bound{source("default::User", "User", "t1"), {}});
    auto out = output(IrStmt(s));
    out.ctes = std::move(ctes);
    out.subtype_fanouts = std::make_shared<const ir::FanoutMap>(std::move(fanouts));
    return out;
}

// Reads the emitted SQL for two marks: _outer__w appears when w was treated as correlated, and
// 'default::Admin' when User was replaced by its implementor. Without either mark the answer is
// plain, so a test can compare one word for an empty context.
std::string sees(const ir::IrOutput& out) {
    const std::string sql = emit(out).sql;
    std::string seen;
    if (sql.find("\"_outer__w\"") != std::string::npos) seen += "correlated ";
    if (sql.find("'default::Admin'") != std::string::npos) seen += "fanned-out";
    return seen.empty() ? "plain" : seen;
}

// Admin is the sole implementor given for User, keyed by module and name, so its name shows up in
// a reader's text just when this map was in force.
ir::FanoutMap admin_fanout() {
    ir::FanoutMap map;
    map[{"default", "User"}] = ir::IrPolyFanout{{implementor("default::Admin", "Admin", "default")}, {}};
    return map;
}

TEST(WriterContext, EachWriteSeesOnlyItsOwnMapsAndPutsTheOuterOnesBack) {
    // No write is under way, so the lookup is empty; the same check after sees shows that emit
    // removed what it installed.
    EXPECT_EQ(correlated_cte_iterator("w"), std::nullopt);
    const auto own = reader({correlated("w", "_for_x")}, admin_fanout());
    EXPECT_EQ(sees(own), "correlated fanned-out");
    EXPECT_EQ(correlated_cte_iterator("w"), std::nullopt);

    // A write nested in another: the inner sees its own (empty) maps, and the
    // outer's are back when it returns.
    context::CorrelatedMap outer{{"w", "_for_outer"}};
    // Installs outer for the scope's lifetime. Locals are destroyed in reverse order, so both
    // maps, declared before their scopes, outlive them.
    context::CorrelatedScope correlation(outer);
    const ir::FanoutMap outer_fanouts = admin_fanout();
    context::FanoutScope fanouts(outer_fanouts);
    // emit replaces the installed maps instead of adding to them: reader() brings empty ones, so
    // the outer correlation and Admin do not show.
    EXPECT_EQ(sees(reader()), "plain");
    EXPECT_EQ(correlated_cte_iterator("w"), "_for_outer");
    // emit_expr installs no fan-outs of its own and works with those of the thread, so here User
    // turns into a sub-select over Admin.
    EXPECT_EQ(emit_expr(subquery(select(source("default::User", "User", "t9"), {}))),
              "(SELECT 1\nFROM (\n    SELECT 'default::Admin'::text AS \"__type__\" FROM \"public\".\"Admin\"\n) AS \"t9\")");

    // An expression written with given fan-outs sees those alone.
    EXPECT_EQ(emit_expr_with_fanouts(subquery(select(source("default::User", "User", "t9"), {})), {}),
              "(SELECT 1\nFROM \"public\".\"User\" AS \"t9\")");
    // After the call with an empty map the outer fan-outs are in force again.
    EXPECT_NE(emit_expr(subquery(select(source("default::User", "User", "t9"), {}))).find("Admin"), std::string::npos);
}

TEST(WriterContext, AnInternalErrorLeavesTheThreadAsItWas) {
    auto broken = reader({correlated("w", "_for_x")}, admin_fanout());
    // A single link needs a sub-select over a schema type; a bare scalar select breaks that rule,
    // so the writer throws part-way through.
    broken.stmt = IrStmt(select(source("default::User", "User", "t0"),
                                {single_link("bf", "best_friend_id", scalar_select(int64(1)))}));
    EXPECT_THROW(emit(broken), error::InternalError);
    EXPECT_EQ(correlated_cte_iterator("w"), std::nullopt);
    EXPECT_EQ(sees(reader()), "plain");

    context::CorrelatedMap outer{{"w", "_for_outer"}};
    context::CorrelatedScope scope(outer);
    // Here the unwinding must bring back the outer map, not merely empty the thread's state.
    EXPECT_THROW(emit(broken), error::InternalError);
    EXPECT_EQ(correlated_cte_iterator("w"), "_for_outer");
}

// Every broken invariant the writer can meet through its entry: the exact
// message, and the thread's maps are gone again afterwards.
TEST(WriterContext, EveryBrokenInvariantEndsTheWriteAndPutsTheMapsBack) {
    const std::string prefix = "internal error: entered unreachable code: ";
    auto user = [](std::string alias) { return source("default::User", "User", std::move(alias)); };
    // This helper and the next wrap the faulty part in a valid select over User, so it is reached
    // through emit, the writer's entry, and not by a direct call.
    auto over_user = [&](ir::IrShapePointer p) { return IrStmt(select(user("t0"), {std::move(p)})); };
    auto computing = [&](ir::IrExpr e) { return over_user(computed("c", std::move(e))); };
    // Ends on a scalar, so it is wrong wherever a path must land on an object.
    auto scalar_path = path_select(user("t1"), {single_step("t1", "best_friend_id", user("t2"))}, scalar_result(int64(1)));

    ir::IrFunctionSelect fn;
    fn.shape = {scalar("n", "n", "int8")};
    ir::IrSingleLinkPointer junction_link{
        "bf", ir::IrSingleLinkCorrelation::Junction{ir::IrMultiLinkJoin::BacklinkFk{"x_id"}, "id"}, select(user("t1"), {}), {},
        std::nullopt};
    ir::IrSelect mixed;
    mixed.rows.emplace_back(ir::IrFreeExpr::Scalar{int64(1)});
    mixed.rows.emplace_back(ir::IrRowSource::Bound{user("t0"), {}});
    ir::IrSelect assert_among_rows;
    assert_among_rows.rows.emplace_back(ir::IrFreeExpr::Scalar{int64(1)});
    assert_among_rows.rows.emplace_back(ir::IrFreeExpr::AssertSet{
        "assert_exists", ir::IrArraySource(ir::IrArraySource::Select{select(user("t0"), {})}), std::nullopt});
    // Sets the step as a binding under a valid main statement, since the fault is in its use as a
    // CTE and not in the main statement.
    auto stepping_over = [&](IrStmt step) {
        ir::IrOutput out = output(IrStmt(scalar_select(int64(1))));
        out.ctes.push_back(cte("s", std::move(step), ir::RowKind{}));
        return out;
    };

    struct Case {
        ir::IrOutput broken;
        std::string reason;
    };
    std::vector<Case> cases;
    auto add = [&](IrStmt stmt, std::string reason) { cases.push_back({output(std::move(stmt)), std::move(reason)}); };
    add(computing(subquery(scalar_select(int64(1)))), "scalar/exists subquery is always schema-bound");
    add(computing(object_subquery(ir::IrSelect{})), "an object subquery is always schema-bound");
    add(computing(object_path_subquery(scalar_path)), "an object path subquery always lands on an object");
    add(computing(ir::IrExpr::ObjectPathUnion{{scalar_path}, std::nullopt, false}),
        "an object path union's branches always land on objects");
    add(computing(ir::IrExpr::FnSubquery{fn}), "a function scalar subquery always projects exactly one computed pointer");
    add(computing(array_from(ir::IrArraySource::Select{scalar_select(int64(1))})),
        "IrArraySource::Select is always schema-bound");
    add(computing(array_from(ir::IrArraySource::ObjectSelect{scalar_select(int64(1))})),
        "IrArraySource::ObjectSelect is always schema-bound");
    add(over_user(single_link("bf", "best_friend_id", scalar_select(int64(1)))), "single-link subquery is always schema-bound");
    add(over_user(ir::IrShapePointer(junction_link)),
        "a junction-backed single link's own forward join is always Standard or Through");
    add(over_user(multi_link("fr", junction("User.friends", "default"), scalar_select(int64(1)))),
        "multi-link subquery is always schema-bound");
    add(IrStmt(mixed), "mixed Bound/Free rows rejected at compile time");
    add(IrStmt(assert_among_rows), "AssertSet is handled by early return above");
    add(IrStmt(path_select(user("t0"), {ir::IrPathJoin::Multi{"t0", "j1", ir::IrMultiLinkJoin::BacklinkFk{"x_id"}, user("t1")}},
                           scalar_result(int64(1)))),
        "a forward multi-link path step never uses a backlink join variant");
    add(IrStmt(path_select(user("t0"), {ir::IrPathJoin::Lateral{scalar_path, cte_source("x", "default::User", "t3")}},
                           scalar_result(int64(1)))),
        "a lateral step is only built for an object-valued computed");
    cases.push_back({stepping_over(IrStmt(ir::IrVectorSearch{})), "cannot appear as a CTE source"});
    auto postgres_search = insert(user("t0"), {});
    postgres_search.enqueue_search = {ir::SearchEnqueueInfo{"default::User", std::nullopt, "index", ir::SearchBackend::Postgres}};
    add(IrStmt(postgres_search), "Postgres-backed search indexes are never collected into SearchEnqueueInfo");

    for (auto& c : cases) {
        // Gives the output a correlation and a fan-out, so there is something to put back when the
        // write fails.
        c.broken.ctes.push_back(correlated("w", "_for_x"));
        c.broken.subtype_fanouts = std::make_shared<const ir::FanoutMap>(admin_fanout());
        try {
            emit(c.broken);
            // Records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error: " << c.reason;
        } catch (const error::InternalError& e) {
            EXPECT_EQ(std::string(e.what()), prefix + c.reason);
        }
        EXPECT_EQ(correlated_cte_iterator("w"), std::nullopt) << c.reason;
        // A fresh write must also come out plain: this catches a fan-out left behind, which the
        // lookup above cannot see.
        EXPECT_EQ(sees(reader()), "plain") << c.reason;
    }
}

TEST(WriterContext, ThreadsWritingAtOnceEachGetTheirOwnText) {
    constexpr int kThreads = 8;
    // Threads only count their mismatches, and the one expectation runs after the joins.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop variable changes while the thread runs; mismatches is
        // shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([t, &mismatches] {
            const std::string n = std::to_string(t);
            ir::FanoutMap map;
            // Names differ by thread, so text taken from another thread's map is recognisable:
            // thread 2 may write 'default::Kind2' and no other Kind.
            map[{"default", "User"}] = ir::IrPolyFanout{{implementor("default::Kind" + n, "Kind" + n, "default")}, {}};
            auto out = reader({correlated("w", "_for_" + n)}, map);
            // Odd threads use no fan-outs; any Kind in their text must have come from another
            // thread.
            const bool mine_fanned = t % 2 == 0;
            if (!mine_fanned) out.subtype_fanouts = ir::no_fanouts();
            for (int i = 0; i < 300; ++i) {
                const std::string sql = emit(out).sql;
                const bool correlation_ok = sql.find("= \"_for_" + n + "\".\"v\"") != std::string::npos;
                // Only this thread's implementor, and only when this thread has one.
                const auto any = sql.find("'default::Kind");
                const bool fanout_ok = mine_fanned ? any != std::string::npos && any == sql.find("'default::Kind" + n + "'") &&
                                                         sql.find("'default::Kind", any + 1) == std::string::npos
                                                   : any == std::string::npos;
                if (!correlation_ok || !fanout_ok || correlated_cte_iterator("w").has_value()) ++mismatches;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace zorva::sql
