/*
 * Checks the Python source text generated for schema objects: type hints made from PostgreSQL
 * types, and decorated class or function stubs. blog() supplies one schema and step() wraps a key;
 * python_snippet_for_step() finds the object behind that key in the schema and renders it. Results
 * are compared as whole strings, so spacing and line breaks count, and a key with nothing to show
 * must give nullopt. The named tuple and function renderers are also called directly for their
 * empty forms.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/diff/python_snippet.hpp"

namespace {

using namespace zorva;
using namespace zorva::python_snippet;
using diff::OpKey;

schema::PropertyDescriptor snippet_prop(std::string name, std::string pg_type, bool nullable = false,
                                std::optional<std::string> column_type = std::nullopt) {
    schema::PropertyDescriptor p;
    p.name = std::move(name);
    p.pg_type = std::move(pg_type);
    p.nullable = nullable;
    p.column_type = std::move(column_type);
    return p;
}

// The type Author lives in table authors, so the Table key has to match by table name while the
// class is named after the type. Mood is both an enum and a scalar, and the Scalar key for it
// yields the enum.
schema::SchemaDescriptor blog() {
    schema::SchemaDescriptor s;
    schema::TypeDescriptor author{.name = "Author", .module = "blog", .table = "authors"};
    // home has pg_type jsonb and a column_type naming Address_t; its hint follows the column type.
    author.properties = {snippet_prop("id", "uuid"), snippet_prop("karma", "int8", true), snippet_prop("tags", "text[]"),
                         snippet_prop("raw", "_int8"), snippet_prop("home", "jsonb", false, "\"default\".\"Address_t\"")};
    schema::TypeDescriptor post{.name = "Post", .module = "blog", .table = "Post"};
    post.properties = {snippet_prop("id", "uuid")};
    post.links = {{.name = "author", .target = "blog::Author", .nullable = true},
                  {.name = "editor", .target = "blog::Author"}};
    post.multilinks = {{.name = "readers", .target = "blog::Author", .nullable = true}};
    schema::TypeDescriptor empty{.name = "Empty", .module = "blog", .table = "Empty", .abstract_ = true};
    empty.properties = {snippet_prop("id", "uuid")};
    s.types = {author, post, empty};
    s.enums = {{.name = "Mood", .module = "blog", .members = {"happy", "sad"}}};
    s.scalars = {{.name = "Mood", .module = "blog", .base = "Int64"}, {.name = "Score", .module = "blog", .base = "Int64"}};
    schema::NamedTupleDescriptor pair{.name = "Pair", .module = "default"};
    // The third member has no name, so the snippet calls it _2, its position counted from 0.
    pair.members = {{.name = "x", .kind = {schema::TupleMemberKind::Scalar{"int4"}}},
                    {.name = "mood", .kind = {schema::TupleMemberKind::Enum{"blog", "Mood"}}},
                    {.name = std::nullopt, .kind = {schema::TupleMemberKind::NamedTuple{"default", "Point"}}},
                    {.name = "nested", .kind = {schema::TupleMemberKind::Tuple{}}}};
    s.named_tuples = {pair};
    schema::FunctionDescriptor posts{.name = "posts_of", .module = "blog"};
    posts.params = {{"who", "uuid"}, {"n", "int4"}};
    posts.return_pg_type = "blog::Post";
    posts.return_is_object = true;
    posts.return_is_set = true;
    // The ends of the body are trimmed, including the indent of its first line. The filter line
    // keeps its own two spaces, which become six under the docstring's four.
    posts.body = "\n  select Post\n\n  filter .author = who  \n";
    s.functions = {posts};
    return s;
}

diff::MigrationStep step(OpKey key) {
    // Only the key is set, so the text can come from nothing but the key and the schema.
    return diff::MigrationStep{.key = std::move(key), .prompt = {}, .object_desc = {}, .ops = {}, .required_input = {}};
}

TEST(PythonSnippet, TypeHints) {
    struct Case {
        std::string pg_type;
        std::optional<std::string> ref;
        std::string hint;
    };
    // Each [] suffix wraps the rest in a list, so text[][] gives list[list[str]] and a bare []
    // gives list[] with nothing inside. A reference wins over pg_type. Quoted and __nt__ names
    // keep their last part, and an unmapped name such as _int8 passes through.
    const std::vector<Case> cases{
        {"int8", std::nullopt, "zorva.Int64"},
        {"text[]", std::nullopt, "list[str]"},
        {"text[][]", std::nullopt, "list[list[str]]"},
        {"_int8", std::nullopt, "_int8"},
        {"jsonb", "\"default\".\"Address_t\"", "Address_t"},
        {"__nt__:geo::Point", std::nullopt, "Point"},
        {"__nt__:Point[]", std::nullopt, "list[Point]"},
        {"\"blog\".\"Mood\"", std::nullopt, "Mood"},
        {"", std::nullopt, ""},
        {"[]", std::nullopt, "list[]"},
        {"timestamptz", std::nullopt, "zorva.DateTime"},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> ref;
        if (c.ref) ref = *c.ref;
        EXPECT_EQ(python_type_hint(c.pg_type, ref), c.hint) << c.pg_type;
    }
}

TEST(PythonSnippet, IndentBlockKeepsEmptyLinesEmpty) {
    // The \r goes, the empty line gets no indent and the final newline is dropped.
    EXPECT_EQ(indent_block("a\r\n\nb\n", "  "), "  a\n\n  b");
    EXPECT_EQ(indent_block("", "  "), "");
}

TEST(PythonSnippet, Steps) {
    const auto s = blog();
    struct Case {
        OpKey key;
        std::optional<std::string> text;
    };
    // A Table key gives the properties without id, while a ForeignKey key gives the links. Empty
    // has id alone, so its body is pass. The tuple type of module default is found under schema
    // public and its name plus _t, so neither Pair in public nor Pair_t in blog matches.
    const std::vector<Case> cases{
        {OpKey::Table{"blog", "authors"},
         "@zorva.type\nclass Author:\n    karma: zorva.Int64 | None\n    tags: list[str]\n    raw: _int8\n"
         "    home: Address_t"},
        {OpKey::ForeignKey{"blog", "Post"},
         "@zorva.type\nclass Post:\n    author: Link[Author] | None\n    editor: Link[Author]\n"
         "    readers: MultiLink[Author]"},
        {OpKey::View{"blog", "Empty"}, "@zorva.interface\nclass Empty:\n    pass"},
        {OpKey::Scalar{"blog", "Mood"}, "@zorva.enum(\"happy\", \"sad\")\nclass Mood(zorva.Enum):\n    pass"},
        {OpKey::Scalar{"blog", "Score"}, "@zorva.scalar(zorva.Int64)\nclass Score(zorva.Scalar):\n    pass"},
        {OpKey::TupleType{"public", "Pair_t"},
         "@zorva.named_tuple\nclass Pair:\n    x: int\n    mood: Mood\n    _2: Point\n    nested: zorva.Tuple[...]"},
        {OpKey::Function{"blog", "posts_of"},
         "@zorva.function\ndef posts_of(who: zorva.UUID, n: int) -> set[Post]:\n    \"\"\"\n    select Post\n\n"
         "      filter .author = who\n    \"\"\""},
        {OpKey::TupleType{"public", "Pair"}, std::nullopt},
        {OpKey::TupleType{"blog", "Pair_t"}, std::nullopt},
        {OpKey::Module{"blog"}, std::nullopt},
        {OpKey::TupleTypeRebuild{}, std::nullopt},
        {OpKey::ForeignKey{"blog", "Post#checks"}, std::nullopt},
        {OpKey::Table{"blog", "Gone"}, std::nullopt},
        {OpKey::View{"blog", "authors"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(python_snippet_for_step(step(c.key), s), c.text) << c.key.kind();
    }
}

TEST(PythonSnippet, EmptyNamedTupleAndFunctionWithoutBody) {
    EXPECT_EQ(python_snippet_for_named_tuple({.name = "Unit", .module = "m"}), "@zorva.named_tuple\nclass Unit:\n    pass");
    schema::FunctionDescriptor f{.name = "now_", .module = "m", .return_pg_type = "timestamptz"};
    // Without a body the docstring still opens and closes, around one empty line.
    EXPECT_EQ(python_snippet_for_function(f), "@zorva.function\ndef now_() -> zorva.DateTime:\n    \"\"\"\n\n    \"\"\"");
}

}  // namespace
