// Vector and full-text searches: the three-slot record, the found object's shape,
// the three forms of full-text search and the inference plans.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <variant>

#include "core/ir/build.hpp"
#include "core/sql/cte_source.hpp"
#include "core/sql/emit.hpp"
#include "sql/internal_error_message.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::IrStmt;

// Filters in these tests name their columns through col("t0", ...), so the alias given here has to
// match them. It is also written into each expected SQL text, so changing it means changing those
// literals too.
ir::IrSource search_posts() { return source("default::Post", "Post", "t0"); }

// Leaves the shape, filter, ordering, limit and inference fields unset, so a test adds what it
// examines. Parameter indexes count from zero while SQL placeholders count from one, which is why
// param(0) under the cast comes out as ($1)::vector.
ir::IrVectorSearch nearest_posts() {
    ir::IrVectorSearch v;
    v.source = search_posts();
    v.vector_col = "__vector__";
    v.distance_op = "<=>";
    v.query_expr = cast(param(0), "vector");
    return v;
}

// The result can be emitted as it stands for the Postgres backend only. The two external backends
// also need deferred_ids_param and deferred_scores_param, and emission throws without them. The
// shape has no id pointer, so the expected records hold just the type name and the title.
ir::IrFtsSearch search_of_posts(ir::SearchBackend backend) {
    ir::IrFtsSearch s;
    s.source = search_posts();
    s.backend = backend;
    s.search_col = "__search__";
    s.tsquery_fn = "websearch_to_tsquery";
    s.query_expr = param(0);
    s.object_shape = {scalar("title", "title", "text")};
    return s;
}

// Wraps the statement in an output with no bindings and no fan-out map. Tests pass IrStmt(v), a
// copy, so they can go on changing v and emit it again.
SqlOutput emit_search_stmt(IrStmt stmt) { return emit(output(std::move(stmt))); }

using testing::message_of;

// With an empty shape the record falls back to the type name and the bare id column, without the
// ::uuid cast an implicit id pointer gets. The described object lists id at position 1 but keeps
// has_implicit_id false, because no such pointer was asked for.
TEST(VectorSearch, WithoutObjectShapeTheObjectIsItsId) {
    auto v = nearest_posts();
    v.limit = int64(5);
    const auto out = emit_search_stmt(IrStmt(v));
    EXPECT_EQ(out.sql,
              "SELECT (\n    NULL::text,\n    ROW(\n    'default::Post'::text,\n    \"t0\".\"id\"\n    )::record,\n    "
              "\"t0\".\"__vector__\" <=> ($1)::vector\n) AS result\nFROM \"public\".\"Post\" AS \"t0\"\nLIMIT 5");
    EXPECT_EQ(shape_text(out.shape),
              "VectorSearch { object_position: 1, distance_position: 2, object_node: Object { name: \"object\", type_name: "
              "Some(\"default::Post\"), position: 1, cardinality: Many, pointers: [Scalar { name: \"id\", position: 1 }], "
              "has_implicit_id: false } }");
    EXPECT_FALSE(out.inference_plan.has_value());
}

// An implicit id as first pointer is cast to uuid and sets has_implicit_id; the title moves to
// position 2. The distance expression is written twice, once as the record's third slot and once
// as the sort key.
TEST(VectorSearch, ShapeFilterAndOrdering) {
    auto v = nearest_posts();
    v.object_shape = {implicit_id(), scalar("title", "title", "text")};
    v.filter = eq(col("t0", "title", "text"), str("x"));
    // The expected sort key is the distance plus 0. The sum has the same value, but it is no
    // longer the bare operator expression that a vector index can serve, so the server has to
    // compute and sort the distances itself.
    v.order_by_distance = ir::IrSortDir::Desc;
    v.offset = int64(2);
    const auto out = emit_search_stmt(IrStmt(v));
    EXPECT_EQ(out.sql,
              "SELECT (\n"
              "    NULL::text,\n"
              "    ROW(\n"
              "    'default::Post'::text,\n"
              "    \"t0\".\"id\"::uuid,\n"
              "    \"t0\".\"title\"::text\n"
              "    )::record,\n"
              "    \"t0\".\"__vector__\" <=> ($1)::vector\n"
              ") AS result\n"
              "FROM \"public\".\"Post\" AS \"t0\"\n"
              "WHERE (\"t0\".\"title\" = 'x')\n"
              "ORDER BY (\"t0\".\"__vector__\" <=> ($1)::vector) + 0 DESC\n"
              "OFFSET 2");
    EXPECT_EQ(shape_text(out.shape),
              "VectorSearch { object_position: 1, distance_position: 2, object_node: Object { name: "
              "\"object\", type_name: Some(\"default::Post\"), position: 1, cardinality: Many, pointers: "
              "[Scalar { name: \"__type__\", position: 0 }, Scalar { name: \"id\", position: 1 }, Scalar { "
              "name: \"title\", position: 2 }], has_implicit_id: true } }");
    v.order_by_distance = ir::IrSortDir::Asc;
    EXPECT_TRUE(emit_search_stmt(IrStmt(v)).sql.ends_with("<=> ($1)::vector) + 0 ASC\nOFFSET 2"));

    // The index stops at its candidates before a filter or an offset reads them:
    // only the first page of an unfiltered search, no longer than the
    // candidates, is left to it.
    struct Case {
        // Says which clauses the page gets, while exact tells whether the sort key must be the "+
        // 0" form. A missing limit is nullopt, which differs from a limit passed as a parameter.
        bool filter, offset;
        std::optional<ir::IrExpr> limit;
        bool exact;
    };
    // The boundary lies between 40 and 41: a literal limit of 40 is still left to the index, 41 is
    // sorted exactly. A parameter's value is unknown while the SQL is written, so param(1) counts
    // as too long, just as no limit at all does.
    const Case cases[] = {{false, false, int64(10), false}, {false, false, int64(40), false},
                          {false, false, int64(41), true},  {false, false, param(1), true},
                          {false, false, std::nullopt, true}, {true, false, int64(10), true},
                          {false, true, int64(10), true}};
    for (const auto& c : cases) {
        auto page = nearest_posts();
        page.order_by_distance = ir::IrSortDir::Asc;
        if (c.filter) page.filter = eq(col("t0", "title", "text"), str("x"));
        // An offset of literal 0 skips nothing, yet its mere presence is enough to select the
        // exact form.
        if (c.offset) page.offset = int64(0);
        page.limit = c.limit;
        const std::string sql = emit_search_stmt(IrStmt(page)).sql;
        // Only the exact form opens a parenthesis right after ORDER BY, so finding that text tells
        // the two forms apart. The SQL is streamed into the failure message because the loop does
        // not otherwise say which case failed.
        EXPECT_EQ(sql.find("ORDER BY (") != std::string::npos, c.exact) << sql;
    }
}

// Setting inference_model is what the plan here depends on; the searches above leave it unset and
// get no plan. The remaining inference fields are carried into the Embedding alternative.
TEST(VectorSearch, EmbeddingPlan) {
    auto v = nearest_posts();
    v.inference_model = "text-embedding-3-small";
    v.inference_query_param_name = "__deferred_vec__";
    v.inference_query_literal = "hello";
    // The field is an optional inside an optional, so the inner one is built explicitly. The plan
    // flattens the two levels: a missing outer or a missing inner value both end as nullopt.
    v.inference_index_name = std::optional<std::string>("by_title");
    v.inference_type_name = "default::Post";
    auto plan = emit_search_stmt(IrStmt(v)).inference_plan;
    ASSERT_TRUE(plan.has_value());
    const auto* e = std::get_if<InferencePlan::Embedding>(&plan->node);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->model_name, "text-embedding-3-small");
    EXPECT_EQ(e->type_name, "default::Post");
    EXPECT_EQ(e->index_name, "by_title");
    EXPECT_EQ(e->query_param_name, "__deferred_vec__");
    EXPECT_EQ(e->query_literal, "hello");

    // The index's name only when both levels are present; absent texts are empty.
    v.inference_index_name = std::optional<std::string>();
    // The type name and the parameter's name become empty strings in the plan, while the literal
    // stays optional, so a caller can still tell an absent literal from an empty one.
    v.inference_type_name.reset();
    v.inference_query_param_name.reset();
    v.inference_query_literal.reset();
    plan = emit_search_stmt(IrStmt(v)).inference_plan;
    // The pointer refers to the inside of plan, which was just assigned anew, so it is taken again
    // before use.
    e = std::get_if<InferencePlan::Embedding>(&plan->node);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type_name, "");
    EXPECT_EQ(e->index_name, std::nullopt);
    EXPECT_EQ(e->query_param_name, "");
    EXPECT_EQ(e->query_literal, std::nullopt);
    // Here the outer level goes away, whereas the step above kept it with nothing inside.
    v.inference_index_name.reset();
    plan = emit_search_stmt(IrStmt(v)).inference_plan;
    EXPECT_EQ(std::get<InferencePlan::Embedding>(plan->node).index_name, std::nullopt);
}

// The match condition comes first in WHERE and the filter follows it in parentheses of its own, so
// an OR inside a filter could not loosen the match. The tsquery call is written three times, in
// the rank slot, the match and the sort key, with the same $1 each time.
TEST(FtsSearch, PostgresMatchesThenFiltersAndRanks) {
    auto s = search_of_posts(ir::SearchBackend::Postgres);
    s.filter = eq(col("t0", "title", "text"), str("Hello"));
    s.order_by_rank = ir::IrSortDir::Desc;
    s.limit = int64(10);
    const auto out = emit_search_stmt(IrStmt(s));
    EXPECT_EQ(out.sql,
              "SELECT (\n    NULL::text,\n    ROW(\n    'default::Post'::text,\n    \"t0\".\"title\"::text\n    )::record,\n"
              "    ts_rank(\"t0\".\"__search__\", websearch_to_tsquery('english', $1))\n) AS result\nFROM "
              "\"public\".\"Post\" AS \"t0\"\nWHERE \"t0\".\"__search__\" @@ websearch_to_tsquery('english', $1) AND "
              "((\"t0\".\"title\" = 'Hello'))\nORDER BY ts_rank(\"t0\".\"__search__\", websearch_to_tsquery('english', $1)) "
              "DESC\nLIMIT 10");
    EXPECT_EQ(shape_text(out.shape),
              "FtsSearch { object_position: 1, rank_position: 2, object_node: Object { name: \"object\", type_name: "
              "Some(\"default::Post\"), position: 1, cardinality: Many, pointers: [Scalar { name: \"__type__\", position: 0 "
              "}, Scalar { name: \"title\", position: 1 }], has_implicit_id: false } }");
    EXPECT_FALSE(out.inference_plan.has_value());

    s.filter.reset();
    s.order_by_rank.reset();
    // The function's name is printed as given. With filter and ordering gone the match condition
    // still stands alone in WHERE, since without it the search would return the whole table.
    s.tsquery_fn = "phraseto_tsquery";
    EXPECT_TRUE(emit_search_stmt(IrStmt(s)).sql.ends_with(
        "\nWHERE \"t0\".\"__search__\" @@ phraseto_tsquery('english', $1)\nLIMIT 10"));
}

// The hits arrive as two parallel arrays that UNNEST pairs by position, so ids and scores must
// have the same order. The inner join then drops posts without a hit. The query text is absent
// from the SQL; the plan carries it by parameter name or literal instead.
TEST(FtsSearch, ExternalBackendsJoinTheBoundHits) {
    auto s = search_of_posts(ir::SearchBackend::OpenSearch);
    // Indexes 3 and 4 count from zero and are printed as $4 and $5.
    s.deferred_ids_param = 3;
    s.deferred_scores_param = 4;
    s.deferred_index_name = "default__post";
    s.deferred_query_param_name = "q";
    s.filter = eq(col("t0", "title", "text"), str("Hello"));
    s.order_by_rank = ir::IrSortDir::Asc;
    s.limit = int64(10);
    const auto out = emit_search_stmt(IrStmt(s));
    EXPECT_EQ(out.sql,
              "SELECT (\n    NULL::text,\n    ROW(\n    'default::Post'::text,\n    \"t0\".\"title\"::text\n    )::record,\n"
              "    \"_os\".\"score\"\n) AS result\nFROM \"public\".\"Post\" AS \"t0\"\nJOIN UNNEST($4::uuid[], $5::float8[]) AS "
              "\"_os\"(\"id\", \"score\")\n    ON \"_os\".\"id\" = \"t0\".\"id\"\nWHERE ((\"t0\".\"title\" = 'Hello'))\n"
              "ORDER BY \"_os\".\"score\" ASC\nLIMIT 10");
    EXPECT_EQ(out.shape.kind(), ShapeNode::kind_of<ShapeNode::FtsSearch>);
    ASSERT_TRUE(out.inference_plan.has_value());
    const auto& plan = std::get<InferencePlan::Search>(out.inference_plan->node);
    EXPECT_EQ(plan.backend, "opensearch");
    EXPECT_EQ(plan.index_name, "default__post");
    EXPECT_EQ(plan.query_param_name, "q");
    EXPECT_EQ(plan.query_literal, std::nullopt);
    // The filter drops hits the engine counted: no size fills the page.
    EXPECT_EQ(plan.size, std::nullopt);
    // Works on a copy, because s with its filter is needed again for the Meilisearch cases below.
    // Without the filter the literal limit of 10 becomes the plan's size.
    auto unfiltered = s;
    unfiltered.filter.reset();
    EXPECT_EQ(std::get<InferencePlan::Search>(emit_search_stmt(IrStmt(unfiltered)).inference_plan->node).size, 10u);

    // A parameter limit stays a LIMIT but sizes nothing; missing names are empty.
    auto meili = s;
    meili.backend = ir::SearchBackend::Meilisearch;
    meili.limit = param(2);
    meili.deferred_index_name.reset();
    meili.deferred_query_param_name.reset();
    meili.deferred_query_literal = "hello";
    const auto m = emit_search_stmt(IrStmt(meili));
    EXPECT_TRUE(m.sql.ends_with("\nLIMIT $3"));
    const auto& mplan = std::get<InferencePlan::Search>(m.inference_plan->node);
    EXPECT_EQ(mplan.backend, "meilisearch");
    EXPECT_EQ(mplan.index_name, "");
    EXPECT_EQ(mplan.query_param_name, "");
    EXPECT_EQ(mplan.query_literal, "hello");
    EXPECT_EQ(mplan.size, std::nullopt);

    // The hits cover the skipped ones too, or a later page would come back short.
    meili.filter.reset();
    // The size is limit plus offset: 10 + 20 = 30 hits, of which the statement itself skips the
    // first 20.
    meili.limit = int64(10);
    meili.offset = int64(20);
    EXPECT_EQ(std::get<InferencePlan::Search>(emit_search_stmt(IrStmt(meili)).inference_plan->node).size, 30u);
    // An offset known only at execution cannot be added to the limit, so the plan gives no size,
    // although the limit is a literal.
    meili.offset = param(2);
    EXPECT_EQ(std::get<InferencePlan::Search>(emit_search_stmt(IrStmt(meili)).inference_plan->node).size, std::nullopt);

    // The two external backends differ only in the plan's backend.
    meili = s;
    // Starting again from s restores the filter, limit and names changed above, which makes the
    // backend the only difference between the two statements.
    meili.backend = ir::SearchBackend::Meilisearch;
    const auto same = emit_search_stmt(IrStmt(meili));
    EXPECT_EQ(same.sql, out.sql);
    EXPECT_EQ(shape_text(same.shape), shape_text(out.shape));
    const auto& other = std::get<InferencePlan::Search>(same.inference_plan->node);
    EXPECT_EQ(other.backend, "meilisearch");
    EXPECT_EQ(std::tie(other.index_name, other.query_param_name, other.query_literal, other.size),
              std::tie(plan.index_name, plan.query_param_name, plan.query_literal, plan.size));
}

// The ids are checked before the scores, so the message names the ids both when neither parameter
// is set and when only the scores are.
TEST(FtsSearch, ExternalSearchNeedsBothParameters) {
    auto s = search_of_posts(ir::SearchBackend::Meilisearch);
    EXPECT_EQ(message_of([&] { emit_search_stmt(IrStmt(s)); }), "deferred_ids_param must be set for deferred backend");
    s.deferred_scores_param = 1;
    EXPECT_EQ(message_of([&] { emit_search_stmt(IrStmt(s)); }), "deferred_ids_param must be set for deferred backend");
    // Zero is a valid parameter index: the ids now count as set and the complaint moves on to the
    // scores. Presence decides, not the value.
    s.deferred_ids_param = 0;
    s.deferred_scores_param.reset();
    EXPECT_EQ(message_of([&] { emit_search_stmt(IrStmt(s)); }), "deferred_scores_param must be set for deferred backend");
}

// A search is rejected as the source of a CTE with the error kept for unreachable code. The
// Postgres backend needs no deferred parameters, so the message compared here cannot come from
// their checks.
TEST(Search, SearchesCannotBeSteps) {
    const std::string unreachable = "internal error: entered unreachable code: cannot appear as a CTE source";
    EXPECT_EQ(message_of([&] { emit_dml_as_cte_source(IrStmt(nearest_posts())); }), unreachable);
    EXPECT_EQ(message_of([&] { emit_dml_as_cte_source(IrStmt(search_of_posts(ir::SearchBackend::Postgres))); }), unreachable);
}

}  // namespace
}  // namespace zorva::sql
