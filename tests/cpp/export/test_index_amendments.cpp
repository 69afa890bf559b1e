// Deferred indexes, their backfill statement, and the amendments of changed index footprints.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "builders.hpp"
#include "canned_compiler.hpp"
#include "core/diff/deferred_index.hpp"
#include "core/diff/index_amendments.hpp"

namespace {

using namespace zorva::indexes;
using namespace zorva::testing::build;
using zorva::diff::DiffOp;
using zorva::testing::CannedCompiler;

// Each index covers the single pointer `body`, so two indexes built here can differ only in name,
// engine and weight.
SearchIndexDescriptor search(std::optional<std::string> name, SearchBackend backend, SearchWeight weight = SearchWeight::A) {
    return SearchIndexDescriptor{.index_name = std::move(name), .backend = backend, .pointers = {{"body", weight}}};
}

// The model defaults to `m1`, which lets a test change the metric, the dimensions or the model
// alone and see what that one change causes.
VectorIndexDescriptor vector(std::optional<std::string> name, std::string metric, std::uint32_t dims,
                             std::string model = "m1") {
    return VectorIndexDescriptor{.index_name = std::move(name), .pointers = {"body"}, .model = std::move(model),
                                 .metric = std::move(metric), .dimensions = dims};
}

// The search indexes are declared around a Postgres one and the vector index is set last, yet the
// vector comes first in the result. The outside engines follow in declaration order. The Postgres
// index is not listed, and neither is the vector index of the interface type `Skipped`.
TEST(DeferredIndexes, VectorsFirstThenOutsideSearchEngines) {
    TypeDescriptor doc = type("default", "Doc");
    doc.search_indexes = {search("ext", SearchBackend::OpenSearch), search(std::nullopt, SearchBackend::Postgres),
                          search(std::nullopt, SearchBackend::Meilisearch)};
    doc.vector_indexes = {vector(std::nullopt, "cosine", 3)};
    TypeDescriptor skipped = interface_type("default", "Skipped");
    skipped.vector_indexes = {vector(std::nullopt, "cosine", 3)};
    EXPECT_EQ(deferred_indexes(schema_of({skipped, doc})),
              (std::vector<DeferredIndex>{{"default::Doc", "default", "Doc", "Vector", std::nullopt},
                                          {"default::Doc", "default", "Doc", "OpenSearch", "ext"},
                                          {"default::Doc", "default", "Doc", "Meilisearch", std::nullopt}}));
}

TEST(DeferredIndexes, BackfillStatement) {
    // The apostrophe is doubled inside the string literal, `'default::O''Doc'`, but stays single
    // inside the quoted identifier `"O'Doc"`. The module `default` is written as the schema
    // `public` in `FROM`, while the literal keeps the type's own qualified name. An index without
    // a name gives a bare `NULL`. On a conflict the existing outbox row is put back to `Pending`
    // with its attempts cleared, so running the statement again queues the work anew.
    EXPECT_EQ(index_backfill_sql({"default::O'Doc", "default", "O'Doc", "Vector", std::nullopt}),
              "INSERT INTO _zorva.\"IndexOutbox\"\n"
              "    (object_id, type_name, index_kind, index_name, operation)\n"
              "SELECT \"id\", 'default::O''Doc', 'Vector'::_zorva.\"IndexKind\", NULL, 'index'\n"
              "FROM \"public\".\"O'Doc\"\n"
              "ON CONFLICT (object_id, index_kind, index_name)\n"
              "DO UPDATE SET status = 'Pending', operation = EXCLUDED.operation,\n"
              "              attempts = 0, next_attempt = NULL, enqueued_at = now();");
    // A module other than `default` is its own schema, and a given index name becomes a quoted
    // literal in place of `NULL`.
    EXPECT_NE(index_backfill_sql({"app::Doc", "app", "Doc", "OpenSearch", "it's"}).find(
                  "SELECT \"id\", 'app::Doc', 'OpenSearch'::_zorva.\"IndexKind\", 'it''s', 'index'\nFROM \"app\".\"Doc\"\n"),
              std::string::npos);
}

TEST(DeferredIndexes, ChangedSinceThePreviousSchema) {
    TypeDescriptor doc = type("default", "Doc");
    doc.vector_indexes = {vector(std::nullopt, "cosine", 3), vector("a", "cosine", 3), vector("b", "cosine", 3)};
    doc.search_indexes = {search("ext", SearchBackend::OpenSearch), search("moved", SearchBackend::Meilisearch)};
    TypeDescriptor before = doc;
    before.vector_indexes[0].metric = "euclidean";  // metric alone: not a content change
    before.vector_indexes[1].model = "m0";          // model: a content change
    before.vector_indexes.pop_back();                // b is new
    before.search_indexes[1].backend = SearchBackend::OpenSearch;  // moved to another engine
    const auto target = schema_of({doc});
    const auto previous = schema_of({before});
    std::vector<std::optional<std::string>> changed;
    // Only the names are collected, so an unnamed index would show up as `nullopt`. That is how
    // the expected list proves the metric change on the unnamed vector index was passed over.
    for (const auto& d : changed_deferred_indexes(target, &previous)) changed.push_back(d.index_name);
    // `a` has another model, `b` has no counterpart in the previous schema, and `moved` has one
    // only under another engine. `ext` is the same on both sides and is absent. The order is again
    // vectors, then search engines.
    EXPECT_EQ(changed, (std::vector<std::optional<std::string>>{"a", "b", "moved"}));
    // Without a previous schema nothing counts as changed, rather than everything counting as new.
    EXPECT_TRUE(changed_deferred_indexes(target, nullptr).empty());
    EXPECT_TRUE(changed_deferred_indexes(target, &target).empty());

    // The fingerprint holds what decides the stored content. The dimensions are in it and the
    // metric is not, which is why changing the metric from `euclidean` to `cosine` was no content
    // change above.
    const auto fingerprint = stored_content_fingerprint(target, {"default::Doc", "default", "Doc", "Vector", std::nullopt});
    ASSERT_TRUE(fingerprint.has_value());
    EXPECT_FALSE(fingerprint->contains("metric"));
    EXPECT_EQ(fingerprint->at("dimensions"), 3);
    EXPECT_FALSE(stored_content_fingerprint(target, {"default::Gone", "default", "Gone", "Vector", std::nullopt}));
    // `ext` exists on the type, but under OpenSearch. The kind is part of the lookup, so asking
    // for it under Meilisearch finds nothing, just as asking for a type that is gone does.
    EXPECT_FALSE(stored_content_fingerprint(target, {"default::Doc", "default", "Doc", "Meilisearch", "ext"}));
}

TEST(IndexAmendments, NothingWithoutAPreviousSchemaOrForNewAndAbstractTypes) {
    TypeDescriptor doc = type("default", "Doc");
    doc.vector_indexes = {vector(std::nullopt, "cosine", 3)};
    TypeDescriptor abstract_doc = interface_type("default", "Doc");
    const auto target = schema_of({doc});
    EXPECT_TRUE(index_amendment_ops(target, nullptr, true).empty());
    // With an empty previous schema `Doc` is new, and a new type gets no amendments even though it
    // declares a vector index.
    const auto empty = schema_of(std::vector<TypeDescriptor>{});
    EXPECT_TRUE(index_amendment_ops(target, &empty, true).empty());
    const auto abstract_target = schema_of({abstract_doc});
    const auto previous = schema_of({doc});
    EXPECT_TRUE(index_amendment_ops(abstract_target, &previous, false).empty());
}

TEST(IndexAmendments, VectorIndexes) {
    TypeDescriptor doc = type("app", "Doc");
    // Each index shows one degree of change. The unnamed one changes its metric, so only the index
    // is rebuilt and the column stays. `wide` goes from 4 to 8 dimensions, which the column type
    // `vector(8)` fixes, so the column is dropped and added again. `same` changes only its model,
    // which alters neither column nor index and gives no statement.
    doc.vector_indexes = {vector(std::nullopt, "euclidean", 3), vector("wide", "cosine", 8), vector("same", "x", 2, "new")};
    TypeDescriptor before = type("app", "Doc");
    before.vector_indexes = {vector(std::nullopt, "cosine", 3), vector("wide", "cosine", 4), vector("same", "x", 2),
                             vector("old", "cosine", 2)};
    const auto target = schema_of({doc});
    const auto previous = schema_of({before});
    // The flag beside each statement is true exactly for those with `CONCURRENTLY`, which Postgres
    // refuses to run inside a transaction block. For `wide` no index is dropped by name, because
    // Postgres drops an index along with its column. The index of `old`, missing from the target,
    // is dropped explicitly before its column. Changed indexes come first and removed ones last.
    EXPECT_EQ(index_amendment_ops(target, &previous, true),
              (std::vector<DiffOp>{
                  {"DROP INDEX CONCURRENTLY IF EXISTS \"app\".\"Doc__vector__\";", true},
                  {"CREATE INDEX CONCURRENTLY IF NOT EXISTS \"Doc__vector__\" ON \"app\".\"Doc\" USING hnsw (\"__vector__\" "
                   "vector_l2_ops);",
                   true},
                  {"ALTER TABLE \"app\".\"Doc\" DROP COLUMN IF EXISTS \"__vector_wide__\";", false},
                  {"ALTER TABLE \"app\".\"Doc\" ADD COLUMN IF NOT EXISTS \"__vector_wide__\" vector(8);", false},
                  {"CREATE INDEX CONCURRENTLY IF NOT EXISTS \"Doc__vector_wide__\" ON \"app\".\"Doc\" USING hnsw "
                   "(\"__vector_wide__\" vector_cosine_ops);",
                   true},
                  {"DROP INDEX CONCURRENTLY IF EXISTS \"app\".\"Doc__vector_old__\";", true},
                  {"ALTER TABLE \"app\".\"Doc\" DROP COLUMN IF EXISTS \"__vector_old__\";", false},
              }));
    // Without concurrency the same seven statements remain, in the same places, but with the
    // keyword gone and the flag false.
    const auto plain = index_amendment_ops(target, &previous, false);
    ASSERT_EQ(plain.size(), 7u);
    EXPECT_EQ(plain[0], (DiffOp{"DROP INDEX IF EXISTS \"app\".\"Doc__vector__\";", false}));
    EXPECT_EQ(plain[4].sql.rfind("CREATE INDEX IF NOT EXISTS \"Doc__vector_wide__\"", 0), 0u);
}

TEST(IndexAmendments, SearchIndexes) {
    TypeDescriptor doc = type("default", "Doc");
    // The weight is part of the generated column's expression, so moving `body` from A to B means
    // dropping the column, adding it again and rebuilding the GIN index that went with it. `moved`
    // leaves Postgres for OpenSearch, so its column is dropped and nothing is created in its
    // place.
    doc.search_indexes = {search("body", SearchBackend::Postgres, SearchWeight::B), search("same", SearchBackend::Postgres),
                          search("moved", SearchBackend::OpenSearch)};
    TypeDescriptor before = type("default", "Doc");
    // `gone` is absent from the target and loses its column. `outside` is absent too, but it was
    // held by Meilisearch, so there is no column to drop and no statement.
    before.search_indexes = {search("body", SearchBackend::Postgres), search("same", SearchBackend::Postgres),
                             search("moved", SearchBackend::Postgres), search("gone", SearchBackend::Postgres),
                             search("outside", SearchBackend::Meilisearch)};
    const auto target = schema_of({doc});
    const auto previous = schema_of({before});
    EXPECT_EQ(index_amendment_ops(target, &previous, true),
              (std::vector<DiffOp>{
                  {"ALTER TABLE \"public\".\"Doc\" DROP COLUMN IF EXISTS \"__search_body__\";", false},
                  {"ALTER TABLE \"public\".\"Doc\" ADD COLUMN IF NOT EXISTS \"__search_body__\" tsvector GENERATED ALWAYS AS "
                   "(setweight(to_tsvector('english', coalesce(\"body\", '')), 'B')) STORED;",
                   false},
                  {"CREATE INDEX CONCURRENTLY IF NOT EXISTS \"Doc__search_body__\" ON \"public\".\"Doc\" USING gin "
                   "(\"__search_body__\");",
                   true},
                  {"ALTER TABLE \"public\".\"Doc\" DROP COLUMN IF EXISTS \"__search_moved__\";", false},
                  {"ALTER TABLE \"public\".\"Doc\" DROP COLUMN IF EXISTS \"__search_gone__\";", false},
              }));
}

TEST(IndexAmendments, PlainIndexes) {
    TypeDescriptor doc = type("default", "Doc", {prop("a"), prop("b")});
    // Index names come from the pointers, as in `Doc__a_idx`, or from the position in the list for
    // an expression, as in `Doc__expr2_idx` for the third entry. An index can thus keep its name
    // while its definition changes, which is the case this test is about.
    doc.indexes = {IndexDescriptor{.pointers = {"a"}, .unique = true}, IndexDescriptor{.pointers = {"b"}},
                   IndexDescriptor{.expression = "lower(.a)"}, IndexDescriptor{.pointers = {"a", "b"}, .unless = "x"}};
    TypeDescriptor before = type("default", "Doc", {prop("a"), prop("b")});
    before.indexes = {IndexDescriptor{.pointers = {"a"}}, IndexDescriptor{.pointers = {"a", "c"}},
                      IndexDescriptor{.expression = "lower(.b)"}, IndexDescriptor{.pointers = {"a", "b"}, .unless = "x"}};
    CannedCompiler compiler;
    compiler.expressions = {{"lower(.a)", "lower(\"a\")"}, {"lower(.b)", "lower(\"b\")"}, {".c", "(SELECT 1)"}};
    const auto target = schema_of({doc});
    const auto previous = schema_of({before});
    // Doc__a_b_idx has a predicate that does not compile on either side: left alone.
    EXPECT_EQ(plain_indexes(target, target.types[0], compiler)[3],
              (PlainIndex{"Doc__a_b_idx", std::nullopt}));
    // `Doc__a_c_idx` exists only in the previous schema and is dropped first. `Doc__a_idx` becomes
    // unique and `Doc__expr2_idx` moves from `lower("b")` to `lower("a")`. Both keep their names,
    // so each needs its drop first: `CREATE ... IF NOT EXISTS` alone would find the old index and
    // do nothing. `Doc__b_idx` exists only in the target and gets no statement here.
    EXPECT_EQ(index_amendment_ops(target, &previous, false, compiler),
              (std::vector<DiffOp>{
                  {"DROP INDEX IF EXISTS \"public\".\"Doc__a_c_idx\";", false},
                  {"DROP INDEX IF EXISTS \"public\".\"Doc__a_idx\";", false},
                  {"CREATE UNIQUE INDEX IF NOT EXISTS \"Doc__a_idx\" ON \"public\".\"Doc\" (\"a\");", false},
                  {"DROP INDEX IF EXISTS \"public\".\"Doc__expr2_idx\";", false},
                  {"CREATE INDEX IF NOT EXISTS \"Doc__expr2_idx\" ON \"public\".\"Doc\" (lower(\"a\"));", false},
              }));
}

// A junction type's indexes are amended on each junction table of a link through it, never on a
// table of the type's own name; the index on target goes where the link becomes exclusive, and a
// declared one that stood in its place gives it back.
TEST(IndexAmendments, JunctionTypeIndexesOnTheirJunctionTables) {
    // Builds both sides of the comparison, which differ only in the indexes of `Rated` and in
    // whether `plain` is exclusive. `rated` goes through `Rated` and carries its indexes on
    // `Post.rated`; `plain` has only the index on target.
    const auto schema = [](std::vector<IndexDescriptor> indexes, bool exclusive) {
        TypeDescriptor rated = type("default", "Rated", {prop("id", "uuid"), prop("stars", "int4")});
        rated.junction = true;
        rated.indexes = std::move(indexes);
        TypeDescriptor post = type("default", "Post");
        post.multilinks = {multi("rated", "default::Tag"), multi("plain", "default::Tag")};
        post.multilinks[0].through = "default::Rated";
        post.multilinks[1].is_exclusive = exclusive;
        return schema_of({type("default", "Tag"), rated, post});
    };
    // The declared unique index on target takes the name `Post.rated__target_idx`, the one the
    // ordinary target index would have. When the target schema no longer declares it, that name is
    // dropped and created again without `UNIQUE`.
    const auto previous = schema({IndexDescriptor{.pointers = {"stars"}}, IndexDescriptor{.pointers = {"target"}, .unique = true},
                                  IndexDescriptor{.pointers = {"source", "stars"}}},
                                 false);
    const auto target = schema({IndexDescriptor{.pointers = {"stars"}, .unique = true}}, true);
    // The index on `source, stars` is gone and is dropped first. The target index is replaced by
    // the ordinary one, and the `stars` index turns unique under the same name. On `Post.plain`
    // the target index is only dropped, because the link has become exclusive. None of the names
    // starts with `Rated`.
    EXPECT_EQ(index_amendment_ops(target, &previous, true),
              (std::vector<DiffOp>{
                  {"DROP INDEX CONCURRENTLY IF EXISTS \"public\".\"Post.rated__source_stars_idx\";", true},
                  {"DROP INDEX CONCURRENTLY IF EXISTS \"public\".\"Post.rated__target_idx\";", true},
                  {"CREATE INDEX CONCURRENTLY IF NOT EXISTS \"Post.rated__target_idx\" ON \"public\".\"Post.rated\" (\"target\");",
                   true},
                  {"DROP INDEX CONCURRENTLY IF EXISTS \"public\".\"Post.rated__stars_idx\";", true},
                  {"CREATE UNIQUE INDEX CONCURRENTLY IF NOT EXISTS \"Post.rated__stars_idx\" ON \"public\".\"Post.rated\" "
                   "(\"stars\");",
                   true},
                  {"DROP INDEX CONCURRENTLY IF EXISTS \"public\".\"Post.plain__target_idx\";", true},
              }));
    // A schema compared with itself gives no statements, so unchanged junction indexes are not
    // rebuilt.
    EXPECT_TRUE(index_amendment_ops(target, &target, true).empty());
}

}  // namespace
