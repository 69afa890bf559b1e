// CHECK constraints, domain checks, plain index bodies and the hidden vector and search indexes.
#include <gtest/gtest.h>

#include <string>

#include "builders.hpp"
#include "canned_compiler.hpp"
#include "core/export/checks.hpp"
#include "core/export/hidden_indexes.hpp"
#include "core/export/index_body.hpp"
#include "core/export/index_names.hpp"
#include "core/export/names.hpp"

namespace {

using namespace zorva::export_;
using namespace zorva::testing::build;
using zorva::testing::CannedCompiler;

// Equal check texts must still get different names, so the table and the property are hashed along
// with the text.
TEST(CheckConstraints, PropertyChecksAreNamedFromTableAndPropertyAndText) {
    TypeDescriptor a = type("default", "A", {prop("x", "int4"), prop("y", "int4")});
    a.properties[0].check_constraints = {"x > 0"};
    a.properties[1].check_constraints = {"x > 0"};
    TypeDescriptor b = type("default", "B", {prop("x", "int4")});
    b.properties[0].check_constraints = {"x > 0"};
    // The interface carries the same check but has no table to alter, which leaves three
    // constraints out of four.
    TypeDescriptor skipped = interface_type("default", "Skipped", {prop("x", "int4")});
    skipped.properties[0].check_constraints = {"x > 0"};
    const auto checks = check_constraints(schema_of({a, b, skipped})).value();
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0].name, "A_x_" + short_hash({"A", "x", "x > 0"}, 8) + "_check");
    EXPECT_EQ(checks[0].ddl, "ALTER TABLE \"public\".\"A\" ADD CONSTRAINT \"" + checks[0].name + "\" CHECK (x > 0);");
    EXPECT_EQ(checks[0].module, "default");
    EXPECT_EQ(checks[0].table, "A");
    // The prefixes A_x_, A_y_ and B_x_ are all four bytes long. Cutting them off leaves the hash
    // and the suffix, so the names are shown to differ in the hash and not just in the readable
    // part.
    EXPECT_NE(checks[0].name.substr(4), checks[1].name.substr(4));  // same check, other property
    EXPECT_NE(checks[0].name.substr(4), checks[2].name.substr(4));  // same property name, other table
}

// The name is hashed from the text as written in the schema, not from the compiled SQL, so a
// change in how the compiler writes an expression doesn't rename the constraint.
TEST(CheckConstraints, ExpressionConstraintsHashTheSourceText) {
    TypeDescriptor t = type("shop", "Item", {prop("price", "numeric")});
    t.constraints = {TypeConstraint{TypeConstraint::Expression{.expr = ".price > 0"}}};
    CannedCompiler compiler;
    compiler.expressions = {{".price > 0", "(\"price\" > 0)"}};
    const auto checks = check_constraints(schema_of({t}), compiler).value();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].name, "Item_" + short_hash({"Item", ".price > 0"}, 8) + "_check");
    // The parentheses are doubled because CHECK adds its own pair around the compiled text, which
    // already has one.
    EXPECT_EQ(checks[0].ddl, "ALTER TABLE \"shop\".\"Item\" ADD CONSTRAINT \"" + checks[0].name + "\" CHECK ((\"price\" > 0));");
}

TEST(CheckConstraints, DomainChecksIgnoreTheModule) {
    SchemaLists lists;
    lists.scalars = {ScalarDescriptor{.name = "Pos", .module = "a", .pg_type = "int4", .check_constraints = {"VALUE > 0"}},
                     ScalarDescriptor{.name = "Plain", .module = "a", .pg_type = "text"}};
    // The copy has to be taken before lists is moved into the first schema below.
    SchemaLists moved = lists;
    moved.scalars[0].module = "b";
    const auto schema = schema_of(std::move(lists));
    const auto checks = scalar_check_constraints(schema);
    ASSERT_EQ(checks.size(), 1u);
    // The module is reported in the result but is no part of the hash, so moving the scalar from a
    // to b keeps the constraint's name.
    EXPECT_EQ(checks[0], (ScalarCheck{"a", "Pos", "Pos_" + short_hash({"Pos", "VALUE > 0"}, 8) + "_check", "VALUE > 0"}));
    EXPECT_EQ(scalar_check_constraints(schema_of(std::move(moved)))[0].name, checks[0].name);
    // The clause starts with a line break and indentation, so it can be appended directly to a
    // domain's definition. A scalar without checks, or one looked up in the wrong module, adds
    // nothing.
    EXPECT_EQ(scalar_check_clauses(schema, "a", "Pos"), "\n    CONSTRAINT \"" + checks[0].name + "\" CHECK (VALUE > 0)");
    EXPECT_EQ(scalar_check_clauses(schema, "a", "Plain"), "");
    EXPECT_EQ(scalar_check_clauses(schema, "b", "Pos"), "");
}

TEST(IndexBody, ColumnsExpressionsPathsAndPredicates) {
    TypeDescriptor t = type("default", "Post", {prop("title")});
    t.links = {link_to("author", "default::User")};
    t.multilinks = {multi("tags", "default::Tag")};
    const auto schema = schema_of({t});
    CannedCompiler compiler;
    compiler.expressions = {{".tags", "(SELECT 1)"}, {"lower(.title)", "lower(\"title\")"}, {".title = ''", "\"title\" = ''"}};
    // A link stands for its stored column, so author becomes author_id, and the order of the
    // pointers is kept.
    EXPECT_EQ(index_body_and_predicate(t, {"title", "author"}, std::nullopt, std::nullopt, schema, compiler).value(),
              (IndexBody{"(\"title\", \"author_id\")", ""}));
    // The expression takes the place of the pointers, and title is not added as a second column.
    // The unless text is negated, since an index predicate names the rows to keep.
    EXPECT_EQ(index_body_and_predicate(t, {"title"}, "lower(.title)", ".title = ''", schema, compiler).value(),
              (IndexBody{"(lower(\"title\"))", " WHERE NOT (\"title\" = '')"}));
    // A multilink has no column in this table, so its path .tags goes through the compiler. Of the
    // three pairs of parentheses, the innermost comes from the compiled text and the other two are
    // added around it.
    EXPECT_EQ(index_body_and_predicate(t, {"tags"}, std::nullopt, std::nullopt, schema, compiler).value(),
              (IndexBody{"(((SELECT 1)))", ""}));
    // A text that can't be compiled fails the whole index, and the compiler's error is passed on
    // with its message and kind unchanged.
    const auto failed = index_body_and_predicate(t, {"title"}, std::nullopt, "nope", schema, compiler);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "cannot compile 'nope'");
    EXPECT_EQ(failed.error().kind(), zorva::error::VexlError::Kind::Type);
}

TEST(IndexNames, PlainAndExpressionIndexes) {
    using zorva::indexes::plain_index_name;
    // The position 5 is ignored when columns can name the index. An expression has no usable name,
    // so there the position is used, even if pointers are given as well.
    EXPECT_EQ(plain_index_name("t", IndexDescriptor{.pointers = {"a", "b"}}, 5), "t__a_b_idx");
    EXPECT_EQ(plain_index_name("t", IndexDescriptor{.expression = "x"}, 0), "t__expr0_idx");
    EXPECT_EQ(plain_index_name("t", IndexDescriptor{.pointers = {"a"}, .expression = "x"}, 3), "t__expr3_idx");
    // The full name would be 60 + 7 = 67 bytes, over PostgreSQL's limit of 63. It is cut to 54
    // bytes, followed by an underscore and eight characters of hash: 54 + 1 + 8 = 63.
    const std::string long_name = plain_index_name(std::string(60, 'p'), IndexDescriptor{.pointers = {"a"}}, 0);
    EXPECT_EQ(long_name.size(), 63u);
    EXPECT_EQ(long_name.substr(0, 55), std::string(54, 'p') + "_");
}

TEST(IndexNames, TsvectorExpression) {
    // Each column goes through coalesce because joining a null with || makes the whole vector
    // null, so one missing summary would hide the title as well.
    SearchIndexDescriptor s{.pointers = {{"title", SearchWeight::A}, {"summary", SearchWeight::C}}};
    EXPECT_EQ(zorva::indexes::tsvector_expr(s),
              "setweight(to_tsvector('english', coalesce(\"title\", '')), 'A') || "
              "setweight(to_tsvector('english', coalesce(\"summary\", '')), 'C')");
    EXPECT_EQ(zorva::indexes::tsvector_expr(SearchIndexDescriptor{}), "");
}

TEST(HiddenIndexes, VectorAndSearchSections) {
    TypeDescriptor doc = type("default", "Doc");
    // The repeated first entry is written twice, and IF NOT EXISTS makes the second statement do
    // nothing. Metric names are matched by case: "Euclidean" is not recognised and gets the cosine
    // operators.
    doc.vector_indexes = {VectorIndexDescriptor{.metric = "euclidean", .dimensions = 3},
                          VectorIndexDescriptor{.metric = "euclidean", .dimensions = 3},
                          VectorIndexDescriptor{.index_name = "ip", .metric = "inner_product", .dimensions = 8},
                          VectorIndexDescriptor{.index_name = "odd", .metric = "Euclidean", .dimensions = 2}};
    // The index with the OpenSearch backend lives outside the database, so it adds neither a
    // column nor an index to the script.
    doc.search_indexes = {SearchIndexDescriptor{.pointers = {{"body", SearchWeight::B}}},
                          SearchIndexDescriptor{.index_name = "ext", .backend = SearchBackend::OpenSearch,
                                                .pointers = {{"body", SearchWeight::A}}}};
    TypeDescriptor skipped = interface_type("default", "Skipped");
    skipped.vector_indexes = doc.vector_indexes;
    const std::vector<TypeDescriptor> types = {skipped, doc};

    std::string script;
    // The emitters append to the script, so it is cleared before each one. A column section closes
    // with an empty line and an index section doesn't.
    emit_vector_columns(types, script);
    EXPECT_EQ(script,
              "ALTER TABLE \"public\".\"Doc\" ADD COLUMN IF NOT EXISTS \"__vector__\" vector(3);\n"
              "ALTER TABLE \"public\".\"Doc\" ADD COLUMN IF NOT EXISTS \"__vector__\" vector(3);\n"
              "ALTER TABLE \"public\".\"Doc\" ADD COLUMN IF NOT EXISTS \"__vector_ip__\" vector(8);\n"
              "ALTER TABLE \"public\".\"Doc\" ADD COLUMN IF NOT EXISTS \"__vector_odd__\" vector(2);\n\n");
    script.clear();
    emit_vector_indexes(types, script);
    EXPECT_EQ(script,
              "CREATE INDEX IF NOT EXISTS \"Doc__vector__\" ON \"public\".\"Doc\" USING hnsw (\"__vector__\" vector_l2_ops);\n"
              "CREATE INDEX IF NOT EXISTS \"Doc__vector__\" ON \"public\".\"Doc\" USING hnsw (\"__vector__\" vector_l2_ops);\n"
              "CREATE INDEX IF NOT EXISTS \"Doc__vector_ip__\" ON \"public\".\"Doc\" USING hnsw (\"__vector_ip__\" "
              "vector_ip_ops);\n"
              "CREATE INDEX IF NOT EXISTS \"Doc__vector_odd__\" ON \"public\".\"Doc\" USING hnsw (\"__vector_odd__\" "
              "vector_cosine_ops);\n");
    script.clear();
    emit_search_columns(types, script);
    EXPECT_EQ(script,
              "ALTER TABLE \"public\".\"Doc\" ADD COLUMN IF NOT EXISTS \"__search__\" tsvector GENERATED ALWAYS AS "
              "(setweight(to_tsvector('english', coalesce(\"body\", '')), 'B')) STORED;\n\n");
    script.clear();
    emit_search_indexes(types, script);
    EXPECT_EQ(script, "CREATE INDEX IF NOT EXISTS \"Doc__search__\" ON \"public\".\"Doc\" USING gin (\"__search__\");\n");

    // Nothing at all, not even a separator, for types without such indexes.
    script.clear();
    // The skipped interface has vector indexes but no search indexes, so it adds nothing to the
    // two search sections.
    const std::vector<TypeDescriptor> none = {type("default", "Plain"), skipped};
    emit_search_columns(none, script);
    emit_search_indexes(none, script);
    emit_vector_columns({type("default", "Plain")}, script);
    EXPECT_EQ(script, "");
}

TEST(HiddenIndexes, LongTableNamesCapTheIndexNameButNotTheColumn) {
    TypeDescriptor t = type("default", std::string(50, 't'));
    t.search_indexes = {SearchIndexDescriptor{.index_name = "body", .pointers = {{"body", SearchWeight::A}}}};
    std::string script;
    emit_search_indexes({t}, script);
    // The cut keeps the 50 letters and "__se", then adds an underscore and the hash of the full
    // name, which again makes 63 bytes. The column name doesn't contain the table's name, so it
    // stays short and is written in full.
    const std::string full = std::string(50, 't') + "__search_body__";  // 65 bytes
    EXPECT_EQ(script, "CREATE INDEX IF NOT EXISTS \"" + full.substr(0, 54) + "_" + short_hash({full}, 8) + "\" ON \"public\".\"" +
                          std::string(50, 't') + "\" USING gin (\"__search_body__\");\n");
}

}  // namespace
