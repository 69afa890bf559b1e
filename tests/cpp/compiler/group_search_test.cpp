// What golden files cannot show of groups and searches: the searches' IR fields,
// their reserved parameters and inference plans, the index a metric or a name
// picks, and the group-key names a projection binds only while it compiles. The
// SQL and the rows are in tests/compile/{group,search}/.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/parse/parse.hpp"
#include "core/sql/emit.hpp"
#include "support/compile.hpp"
#include "support/compiler_probe.hpp"

namespace {

using Probe = zorva::compiler::CompilerProbe;

using zorva::compiler::Compiler;
// The scope a statement starts in: no construct around it.
const zorva::compiler::ShapeScope group_search_root_scope;
using zorva::ir::IrFtsSearch;
using zorva::ir::IrOutput;
using zorva::ir::IrSortDir;
using zorva::ir::IrVectorSearch;
using zorva::schema::SchemaDescriptor;
using zorva::schema::VectorIndexDescriptor;

// Loaded once and shared by the tests here, so it stays const. A test that needs other indexes
// copies the lists and builds a schema of its own.
const SchemaDescriptor& search_schema() {
    static const SchemaDescriptor schema = zorva::testing::golden_schema("search");
    return schema;
}

// A query that fails to parse or compile is reported with its text, and an empty output is
// returned so that the caller can go on. Results come back by value, and the caller must hold them
// in a local while it looks at the statement inside.
IrOutput compiled(const SchemaDescriptor& schema, const std::string& text) {
    auto stmt = zorva::parse::parse(text);
    if (!stmt) {
        ADD_FAILURE() << text << ": " << stmt.error().message;
        return {};
    }
    auto out = zorva::compiler::compile_with_config(*stmt, schema, false);
    if (!out) {
        ADD_FAILURE() << text << ": " << out.error().message();
        return {};
    }
    return std::move(*out);
}

// The reference points into `out`, so `out` must be a named local and not a temporary. It throws
// because gtest's ASSERT macros cannot be used in a function that returns a value; gtest reports
// the exception as a failure of the running test.
template <class T>
const T& stmt_of(const IrOutput& out, const std::string& text) {
    const T* s = out.stmt.get_if<T>();
    if (s == nullptr) throw std::runtime_error(text + ": not the statement expected");
    return *s;
}

using Strings = std::vector<std::string>;

TEST(VectorSearch, WrittenVectorOrTextToEmbed) {
    // `param_name` has three states: empty when the query gives a vector, a name when the text to
    // embed is one parameter, and "" when there is a text but no single parameter holds it.
    struct Case {
        std::string text;
        Strings params;
        // Empty when the query does not order by distance.
        std::optional<IrSortDir> order;
        // With a text to embed: its parameter's name and its literal.
        std::optional<std::string> param_name;
        std::optional<std::string> literal;
    };
    // Ordering by `.distance` twice keeps the last direction, so asc then desc gives Desc, and no
    // direction means Asc. With both `$v` and `query := $text` the text wins, and `v` is gone from
    // the parameters. A cast around `$text` changes nothing. `$a ++ $b` is neither one parameter
    // nor a literal, so its name is "" and its literal is empty.
    const Case cases[] = {
        {"select vector::search(Product, <array<float32>>$v) { object: { name }, distance } order by .distance desc "
         "limit 3",
         {"v"}, IrSortDir::Desc, std::nullopt, std::nullopt},
        {"select vector::search(Product, $v) order by .distance asc then .distance desc", {"v"}, IrSortDir::Desc,
         std::nullopt, std::nullopt},
        {"select vector::search(Product, $v) filter .price < $p", {"v", "p"}, std::nullopt, std::nullopt,
         std::nullopt},
        // The text is read by the runtime, never compiled; the statement reads the embedding.
        {"select vector::search(Product, query := $text) filter .price < $p limit $n", {"__deferred_vec__", "p", "n"},
         std::nullopt, "text", std::nullopt},
        {"select vector::search(Product, query := <str>$text)", {"__deferred_vec__"}, std::nullopt, "text",
         std::nullopt},
        {"select vector::search(Product, $v, query := $text) order by .distance", {"__deferred_vec__"},
         IrSortDir::Asc, "text", std::nullopt},
        {"select vector::search(Product, query := 'red shoes')", {"__deferred_vec__"}, std::nullopt, "",
         "red shoes"},
        {"select vector::search(Product, query := $a ++ $b)", {"__deferred_vec__"}, std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        const IrOutput out = compiled(search_schema(), c.text);
        const auto& s = stmt_of<IrVectorSearch>(out, c.text);
        EXPECT_EQ(out.param_names, c.params) << c.text;
        EXPECT_TRUE(out.ctes.empty()) << c.text;
        // No case names an index, so the column, the operator and the type are the same for the
        // whole table.
        EXPECT_EQ(s.distance_op, "<=>") << c.text;
        EXPECT_EQ(s.vector_col, "__vector__") << c.text;
        EXPECT_EQ(s.source.row_kind.object_type_name(), "default::Product") << c.text;
        EXPECT_EQ(s.order_by_distance, c.order) << c.text;
        EXPECT_EQ(s.inference_query_param_name, c.param_name) << c.text;
        EXPECT_EQ(s.inference_query_literal, c.literal) << c.text;
        // The plan is made when the SQL is emitted, so this checks that the fields set by the
        // compiler reach the runtime's side as well.
        const auto plan = zorva::sql::emit(out).inference_plan;
        // This asks whether the optional is set, not whether its text is empty: `'red shoes'` and
        // `$a ++ $b`, with "" for a name, go on to the embedding checks.
        if (!c.param_name) {
            EXPECT_FALSE(s.inference_model || s.inference_type_name || s.inference_index_name) << c.text;
            EXPECT_FALSE(plan) << c.text;
            continue;
        }
        EXPECT_EQ(s.inference_model, "m") << c.text;
        EXPECT_EQ(s.inference_type_name, "default::Product") << c.text;
        // The outer optional says whether there is a text to embed, the inner one whether its
        // index has a name. `std::in_place` builds a set outer around an empty inner, which is not
        // the same as `std::nullopt`.
        EXPECT_EQ(s.inference_index_name, std::optional<std::optional<std::string>>(std::in_place)) << c.text;
        ASSERT_TRUE(plan) << c.text;
        const auto& embedding = std::get<zorva::sql::InferencePlan::Embedding>(plan->node);
        EXPECT_EQ(embedding.model_name, "m");
        EXPECT_EQ(embedding.type_name, "default::Product");
        // The plan exists only with a text to embed, so here one optional is enough and empty
        // means the unnamed index.
        EXPECT_EQ(embedding.index_name, std::nullopt);
        EXPECT_EQ(embedding.query_param_name, *c.param_name);
        EXPECT_EQ(embedding.query_literal, c.literal);
    }
}

TEST(VectorSearch, TheIndexNamedOrTheUnnamedOneGivesColumnAndOperator) {
    // Copies the lists out of the shared schema, so the changes below do not reach the other
    // tests.
    zorva::schema::SchemaLists lists = search_schema();
    auto& indexes = lists.types.front().vector_indexes;
    // The type is picked by its place in the list, so its name is checked before its indexes are
    // replaced.
    ASSERT_EQ(lists.types.front().name, "Product");
    // The unnamed index stands last. A lookup that took the first entry would answer
    // `__vector_by_image__` for a search without a name, and `pop_back` further down removes just
    // this one.
    indexes = {VectorIndexDescriptor{.index_name = "by_image", .model = "img", .metric = "inner_product"},
               VectorIndexDescriptor{.index_name = "by_text", .model = "txt", .metric = "euclidean"},
               VectorIndexDescriptor{.index_name = std::nullopt, .model = "m", .metric = "Cosine"}};
    // Passed without a move, because the end of the test changes `lists` again through `indexes`
    // and builds a second schema from it.
    const SchemaDescriptor schema = SchemaDescriptor::make(lists).value();
    struct Case {
        std::string text;
        std::string column, op;
    };
    const Case cases[] = {
        {"select vector::search(Product, $v, index_name := 'by_image')", "__vector_by_image__", "<#>"},
        {"select vector::search(Product, $v, index_name := 'by_text')", "__vector_by_text__", "<->"},
        // Only the unnamed index answers without a name; a metric spelled otherwise is cosine.
        {"select vector::search(Product, $v)", "__vector__", "<=>"},
        // A name that is not a literal is no name.
        {"select vector::search(Product, $v, index_name := $i)", "__vector__", "<=>"},
    };
    for (const auto& c : cases) {
        const IrOutput out = compiled(schema, c.text);
        const auto& s = stmt_of<IrVectorSearch>(out, c.text);
        EXPECT_EQ(s.vector_col, c.column) << c.text;
        EXPECT_EQ(s.distance_op, c.op) << c.text;
    }
    // With a text to embed, the named index also decides the model: `txt` from `by_text`, not `m`
    // from the unnamed index. The name is then set in both layers of the optional.
    const IrOutput named = compiled(schema, "select vector::search(Product, query := $t, index_name := 'by_text')");
    const auto& s = stmt_of<IrVectorSearch>(named, "named");
    EXPECT_EQ(s.inference_model, "txt");
    EXPECT_EQ(s.inference_index_name, std::optional<std::optional<std::string>>("by_text"));
    const auto plan = zorva::sql::emit(named).inference_plan;
    ASSERT_TRUE(plan);
    EXPECT_EQ(std::get<zorva::sql::InferencePlan::Embedding>(plan->node).index_name, "by_text");

    // With two named indexes left, a search without a name fails instead of settling for one of
    // them, and the message has `<default>` where the name would be.
    indexes.pop_back();
    auto unnamed = zorva::testing::compile(SchemaDescriptor::make(lists).value(), "select vector::search(Product, $v)");
    ASSERT_FALSE(unnamed);
    EXPECT_EQ(unnamed.error().message(), "type 'default::Product' has no vector index '<default>'");
}

TEST(FtsSearch, ExternalIndexesReadTheHitsFromReservedParameters) {
    struct Case {
        std::string text;
        Strings params;
        std::optional<std::string> param_name, literal;
        // How many hits to ask the engine for: offset plus limit, since the skipped hits must be
        // fetched as well. Offset 10 and limit 5 give 15, limit 3 alone gives 3, and without a
        // limit it is empty.
        std::optional<std::size_t> size;
    };
    // The reserved parameters come first, so the filter's `$t` lands in third place. `$q` is not
    // among them, because the engine gets the query text and the statement reads its hits. A
    // filter inside the searched select leaves the size empty just as an outer one does.
    const Case cases[] = {
        {"select fts::search(Article, $q, index_name := 'ext') { object: { title }, score } order by .score desc",
         {"__deferred_ids__", "__deferred_scores__"}, "q", std::nullopt, std::nullopt},
        {"select fts::search(Article, <str>$q, index_name := 'ext') offset 10 limit 5",
         {"__deferred_ids__", "__deferred_scores__"}, "q", std::nullopt, 15},
        // A filter drops hits the engine counted: no size fills the page.
        {"select fts::search(Article, <str>$q, index_name := 'ext') filter .title != $t offset 10 limit 5",
         {"__deferred_ids__", "__deferred_scores__", "t"}, "q", std::nullopt, std::nullopt},
        {"select fts::search((select Article filter .title != 'x'), $q, index_name := 'ext') limit 5",
         {"__deferred_ids__", "__deferred_scores__"}, "q", std::nullopt, std::nullopt},
        {"select fts::search(Article, 'red shoes', index_name := 'ext') limit 3",
         {"__deferred_ids__", "__deferred_scores__"}, std::nullopt, "red shoes", 3},
    };
    for (const auto& c : cases) {
        const IrOutput out = compiled(search_schema(), c.text);
        const auto& s = stmt_of<IrFtsSearch>(out, c.text);
        EXPECT_EQ(out.param_names, c.params) << c.text;
        EXPECT_EQ(s.backend, zorva::schema::SearchBackend::OpenSearch) << c.text;
        // The name joins module, type and index with double underscores, in lower case:
        // `default::Article` and `ext` give `default__article__ext`.
        EXPECT_EQ(s.deferred_index_name, "default__article__ext") << c.text;
        // Places in `param_names`, counted from zero: the ids first, then their scores.
        EXPECT_EQ(s.deferred_ids_param, 0u) << c.text;
        EXPECT_EQ(s.deferred_scores_param, 1u) << c.text;
        EXPECT_EQ(s.deferred_query_param_name, c.param_name) << c.text;
        EXPECT_EQ(s.deferred_query_literal, c.literal) << c.text;
        const auto plan = zorva::sql::emit(out).inference_plan;
        ASSERT_TRUE(plan) << c.text;
        const auto& search = std::get<zorva::sql::InferencePlan::Search>(plan->node);
        EXPECT_EQ(search.backend, "opensearch");
        EXPECT_EQ(search.index_name, "default__article__ext");
        // The plan holds the parameter's name as a plain string, so for a literal query the empty
        // optional in the IR becomes "" here. The literal itself is in the next field.
        EXPECT_EQ(search.query_param_name, c.param_name.value_or(""));
        EXPECT_EQ(search.query_literal, c.literal);
        EXPECT_EQ(search.size, c.size) << c.text;
    }

    // A Postgres index runs the query in the statement: an ordinary parameter, no plan.
    const std::string text = "select fts::search(Article, $q) order by .score desc";
    const IrOutput local = compiled(search_schema(), text);
    const auto& s = stmt_of<IrFtsSearch>(local, text);
    EXPECT_EQ(local.param_names, Strings{"q"});
    EXPECT_EQ(s.order_by_rank, IrSortDir::Desc);
    // All the deferred fields stay empty together, so nothing in the IR asks the runtime to call
    // an engine.
    EXPECT_FALSE(s.deferred_index_name || s.deferred_query_param_name || s.deferred_ids_param ||
                 s.deferred_scores_param);
    EXPECT_FALSE(zorva::sql::emit(local).inference_plan);
}

TEST(GroupProjection, KeyNamesAreBoundOnlyWhileItCompiles) {
    const SchemaDescriptor schema = zorva::testing::golden_schema("select");
    const char* const texts[] = {
        "select (group User using e := exists .email by e) { k := .key.e }",
        // Fails after the keys were bound.
        "select (group User using e := exists .email by e) { k := .key.e, n := .name }",
    };
    for (const char* text : texts) {
        // A new compiler for each text, so that what the first one leaves in its scopes cannot
        // hide a failure of the second.
        Compiler c = Compiler::with_config(schema, false);
        // A key of that name from outside (an enclosing projection's) comes back as it was.
        Probe::scopes(c).bind("e", zorva::compiler::Binding::GroupKey{zorva::ir::IrExpr(zorva::ir::IrLiteral{std::int64_t{7}})});
        // The second text fails on `.name`, which is not a key of the group. The failure is
        // swallowed because the scopes are what is tested, and they must be restored when a
        // compile throws too.
        try {
            c.compile_stmt(group_search_root_scope, *zorva::parse::parse(text));
        } catch (const zorva::compiler::CompileFailure&) {
        }
        // The projection binds its own `e`, for `exists .email`. Finding the literal 7 shows that
        // this binding is gone and the outer one is back, which a check for the name alone would
        // not.
        const auto* key = Probe::scopes(c).group_key("e");
        ASSERT_NE(key, nullptr) << text;
        const auto* kept = key->value.get_if<zorva::ir::IrLiteral>();
        ASSERT_NE(kept, nullptr) << text;
        EXPECT_EQ(std::get<std::int64_t>(kept->value), 7) << text;
    }
}

TEST(GroupBinding, OnlyAGroupIsRecordedAndOnlyWhenItCompiles) {
    const SchemaDescriptor schema = zorva::testing::golden_schema("select");
    Compiler c = Compiler::with_config(schema, false);
    // bind_group takes an expression, so the text is parsed as the result of a select and that
    // result is returned as a copy, which outlives the parsed statement.
    auto value = [](const char* text) {
        auto stmt = zorva::parse::parse(std::string("select ") + text);
        return std::get<zorva::parse::SelectStmt>(stmt->node).result;
    };
    // The return value tells whether the expression was a group and was recorded. The number of
    // keys then tells which of the two bindings `g` stands for.
    EXPECT_TRUE(c.bind_group(group_search_root_scope, "g", value("(group User by .name)")));
    using Group = zorva::compiler::Binding::Group;
    EXPECT_EQ(Probe::scopes(c).find_as<Group>("g")->group.keys.size(), 1u);
    EXPECT_TRUE(c.bind_group(group_search_root_scope, "g", value("(group User by .name, .email)")));
    EXPECT_EQ(Probe::scopes(c).find_as<Group>("g")->group.keys.size(), 2u);  // the later binding replaces the earlier
    // Two ways not to bind: another kind of expression gives false, and a group that does not
    // compile throws.
    EXPECT_FALSE(c.bind_group(group_search_root_scope, "h", value("(select User)")));
    EXPECT_THROW(c.bind_group(group_search_root_scope, "h", value("(group User by .nosuch)")), zorva::compiler::CompileFailure);
    // After both attempts `h` is still unknown, so the failed group left no half-made binding
    // behind.
    EXPECT_EQ(Probe::scopes(c).find("h"), nullptr);
}

}  // namespace
