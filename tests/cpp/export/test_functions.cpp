// Schema functions as CREATE OR REPLACE FUNCTION statements.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "builders.hpp"
#include "canned_compiler.hpp"
#include "core/export/functions.hpp"
#include "support/compile.hpp"

namespace {

using namespace zorva::export_;
using namespace zorva::testing::build;
using zorva::testing::CannedCompiler;

// The body text is built before `name` is moved into the descriptor; built after the move, it
// would read a moved-from string. The module is fixed, so `fn("s", ...)` is known as `shop::s`,
// the key the tests use in `compiler.bodies`, and its body is `body of s`.
FunctionDescriptor fn(std::string name, std::string returns, std::string volatility = "stable") {
    std::string body = "body of " + name;
    return FunctionDescriptor{.name = std::move(name), .module = "shop", .return_pg_type = std::move(returns),
                              .volatility = std::move(volatility), .body = std::move(body)};
}

// Covers the column cases an object return has to spell out: `dims` becomes the composite type
// `"shop"."Dims_t"`, `maker` becomes `maker_id uuid`, and `through` adds no column because it goes
// through `shop::Made`. The expected column lists below therefore end at `maker_id`.
TypeDescriptor product() {
    TypeDescriptor t = type("shop", "Product", {id_prop(), prop("name"), prop("dims", "__nt__:shop::Dims", true)});
    t.links = {link_to("maker", "shop::Maker"), link_to("through", "shop::Maker")};
    t.links[1].through = "shop::Made";
    return t;
}

// The product type is in each schema built here, so `shop::Product` resolves as a return type
// while a name such as `shop::Nowhere` does not.
zorva::schema::SchemaDescriptor schema_with(std::vector<FunctionDescriptor> functions) {
    SchemaLists lists;
    lists.types = {product()};
    lists.functions = std::move(functions);
    return schema_of(std::move(lists));
}

TEST(SchemaFunctions, ScalarFunctionText) {
    FunctionDescriptor count = fn("count_above", "int8");
    // The embedded quote in the second name must come out doubled, as `"we""ird"`, or the
    // parameter list would not parse.
    count.params = {{"min", "numeric"}, {"we\"ird", "text"}};
    FunctionDescriptor none = fn("now_ish", "timestamptz", "immutable");
    FunctionDescriptor names = fn("names", "text", "Stable");
    names.return_is_set = true;
    const auto schema = schema_with({count, none, names});
    CannedCompiler compiler;
    // After the SQL come two flags. Only `count_above` sets the last one, and only its signature
    // gains `"__zorva_json_globals__" jsonb`, ahead of the declared parameters. `now_ish` and
    // `names` leave it false and take no parameters at all.
    compiler.bodies = {{"shop::count_above", {"SELECT count(*) FROM \"shop\".\"Product\" WHERE price > \"min\"", false, true}},
                       {"shop::now_ish", {"SELECT now()", false, false}},
                       {"shop::names", {"SELECT \"name\"\nFROM \"shop\".\"Product\"", false, false}}};
    EXPECT_EQ(emit_one_function(count, schema, compiler).value(),
              "CREATE OR REPLACE FUNCTION \"shop\".\"count_above\"(\"__zorva_json_globals__\" jsonb, \"min\" numeric, "
              "\"we\"\"ird\" text)\nRETURNS int8\nLANGUAGE SQL STABLE\nAS $$\n    SELECT count(*) FROM \"shop\".\"Product\" "
              "WHERE price > \"min\"\n$$;\n");
    EXPECT_EQ(emit_one_function(none, schema, compiler).value(),
              "CREATE OR REPLACE FUNCTION \"shop\".\"now_ish\"()\nRETURNS timestamptz\nLANGUAGE SQL IMMUTABLE\nAS $$\n"
              "    SELECT now()\n$$;\n");
    // Only the exact lower-case words are recognised; the body's own lines are not indented.
    EXPECT_EQ(emit_one_function(names, schema, compiler).value(),
              "CREATE OR REPLACE FUNCTION \"shop\".\"names\"()\nRETURNS SETOF text\nLANGUAGE SQL VOLATILE\nAS $$\n"
              "    SELECT \"name\"\nFROM \"shop\".\"Product\"\n$$;\n");
}

TEST(SchemaFunctions, ObjectFunctionsReturnTheTypesColumns) {
    FunctionDescriptor all = fn("all_products", "shop::Product");
    all.return_is_object = true;
    all.return_is_set = true;
    all.return_is_polymorphic = true;
    // Not a set, yet it still returns `TABLE(...)`, since an object result needs named columns. It
    // is not polymorphic either, so its list starts at `id`, without the `__type__ text` that
    // `all_products` carries.
    FunctionDescriptor add = fn("add_product", "shop::Product", "volatile");
    add.return_is_object = true;
    FunctionDescriptor lost = fn("lost", "shop::Nowhere");
    lost.return_is_object = true;
    const auto schema = schema_with({all, add, lost});
    CannedCompiler compiler;
    compiler.bodies = {{"shop::all_products", {"SELECT * FROM \"shop\".\"Product\"", false, false}},
                       {"shop::add_product", {"WITH i AS (INSERT INTO x DEFAULT VALUES RETURNING *) SELECT * FROM i", true, false}},
                       {"shop::lost", {"SELECT 1", false, false}}};
    // Postgres matches the final select of a SQL function to `RETURNS TABLE` by position. The
    // outer select therefore names the columns in the order of the signature, whatever order the
    // compiled body yields them in.
    EXPECT_EQ(emit_one_function(all, schema, compiler).value(),
              "CREATE OR REPLACE FUNCTION \"shop\".\"all_products\"()\n"
              "RETURNS TABLE(__type__ text, \"id\" uuid, \"name\" text, \"dims\" \"shop\".\"Dims_t\", \"maker_id\" uuid)\n"
              "LANGUAGE SQL STABLE\nAS $$\n"
              "    SELECT \"__type__\", \"id\", \"name\", \"dims\", \"maker_id\" FROM (\n    SELECT * FROM \"shop\".\"Product\"\n"
              "    ) AS \"_returned\"\n$$;\n");
    // A writing body is not wrapped, but still returns the type's columns.
    EXPECT_EQ(emit_one_function(add, schema, compiler).value(),
              "CREATE OR REPLACE FUNCTION \"shop\".\"add_product\"()\n"
              "RETURNS TABLE(\"id\" uuid, \"name\" text, \"dims\" \"shop\".\"Dims_t\", \"maker_id\" uuid)\n"
              "LANGUAGE SQL VOLATILE\nAS $$\n    WITH i AS (INSERT INTO x DEFAULT VALUES RETURNING *) SELECT * FROM i\n$$;\n");
    // The return type is not in the schema, so there are no columns to list. The signature falls
    // back to `__type__` and `id`, and the body is written without the wrapping select. Here the
    // fallback `id` is unquoted, unlike the column lists taken from a type.
    EXPECT_EQ(emit_one_function(lost, schema, compiler).value(),
              "CREATE OR REPLACE FUNCTION \"shop\".\"lost\"()\nRETURNS TABLE(__type__ text, id uuid)\nLANGUAGE SQL STABLE\n"
              "AS $$\n    SELECT 1\n$$;\n");
}

TEST(SchemaFunctions, ListFormsFilterAndFailAsAWhole) {
    FunctionDescriptor scalar = fn("s", "int8");
    FunctionDescriptor object = fn("o", "shop::Product");
    object.return_is_object = true;
    // No entry for `shop::broken` is put in `compiler.bodies`, so compiling it fails with a
    // message quoting its body. It is left out of the first schema and used only in the failing
    // one.
    FunctionDescriptor broken = fn("broken", "int8");
    CannedCompiler compiler;
    compiler.bodies = {{"shop::s", {"SELECT 1", false, false}}, {"shop::o", {"SELECT * FROM x", false, false}}};
    const auto schema = schema_with({scalar, object});
    const auto scalars = scalar_function_ddl_with_names(schema, compiler).value();
    ASSERT_EQ(scalars.size(), 1u);
    EXPECT_EQ(scalars[0].name, "s");
    EXPECT_EQ(scalars[0].module, "shop");
    ASSERT_EQ(object_function_ddl_with_names(schema, compiler).value().size(), 1u);
    EXPECT_EQ(function_ddl_with_names(schema, compiler).value().size(), 2u);

    const auto failing = schema_with({scalar, broken, object});
    // One body that fails turns the whole result into an error, with no partial list, although `s`
    // before it and `o` after it compile. The message names the function as `shop::broken` and
    // then gives the compiler's own text.
    const auto all = function_ddl_with_names(failing, compiler);
    ASSERT_FALSE(all.has_value());
    EXPECT_EQ(all.error().message(), "error in function 'shop::broken' body: cannot compile 'body of broken'");
    EXPECT_EQ(all.error().kind(), zorva::error::VexlError::Kind::Schema);
    EXPECT_FALSE(all.error().position().has_value());
    // The same schema still succeeds here: `broken` returns a scalar, so the object form passes
    // over it and its body's failure never surfaces.
    EXPECT_TRUE(object_function_ddl_with_names(failing, compiler).has_value());
}

}  // namespace

namespace {

// The bodies as the query compiler compiles them: a function that reads a
// global, directly or through another, takes the globals JSON first.
TEST(SchemaFunctions, BodiesCompiledByTheQueryCompiler) {
    // The golden cases of the folder call these functions on the server: its
    // setup creates them with this text, after a comment of two lines.
    const auto schema = zorva::testing::golden_schema("fn_body");
    // Binary mode keeps line endings as they are on disk, since the text is compared byte for
    // byte.
    std::ifstream in(std::filesystem::path(ZORVA_SOURCE_DIR) / "tests/compile/fn_body/setup.sql", std::ios::binary);
    std::string setup{std::istreambuf_iterator<char>(in), {}};
    // Drops the leading comment, so the comparison starts at the first statement. If the file had
    // no `CREATE`, `find` would give `npos` and the whole text would be erased.
    setup.erase(0, setup.find("CREATE"));
    // No compiler is passed, unlike in the tests above, so the default one compiles the bodies.
    // The statements are joined in the order returned, which makes that order part of what is
    // checked.
    const auto ddl = function_ddl_with_names(schema).value();
    std::string all;
    for (const auto& d : ddl) all += d.ddl;
    EXPECT_EQ(all, setup);

    FunctionDescriptor broken{.name = "f", .module = "default", .return_pg_type = "text", .body = "global nosuch"};
    const auto failed = emit_one_function(broken, schema);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "error in function 'default::f' body: unknown global: \"nosuch\"");
}

}  // namespace
