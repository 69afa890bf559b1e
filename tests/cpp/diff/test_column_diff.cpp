/*
 * Checks the statements that bring one table's columns in line with its type, along with the
 * inputs a type conversion asks for. No server takes part: col() and literal DbView values
 * describe the current database, column_diff() runs emit_column_diff on them, and the tests
 * compare the resulting SQL text and its order. The last two tests call the type comparison and
 * the tuple conversion directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diff/column_diff.hpp"
#include "core/diff/ddl_hash.hpp"
#include "core/export/interface_views.hpp"
#include "diff_support.hpp"

namespace {

using namespace zorva::diff;
using namespace zorva::testing;
using namespace zorva::testing::build;

// The statements in the order they were emitted, and the inputs that fill the \(name) placeholders
// inside them.
struct Outcome {
    std::vector<std::string> sql;
    std::vector<RequiredInput> inputs;
};

// type_index is a position in schema.types, so it depends on the order given to schema_of: tests
// that list interfaces first pass 1 or 2 to reach the table's type. With the default arguments
// nothing is filled and the database has no interface views.
Outcome column_diff(const SchemaDescriptor& schema, std::size_t type_index, const std::vector<DbColumn>& current,
                    bool migration, const FillSet& fills = {}, const std::vector<DbView>& views = {},
                    const zorva::export_::SchemaCompiler& compiler = zorva::export_::query_compiler()) {
    std::vector<DiffOp> ops;
    Outcome out;
    // Pairs the schema's interface views with those the database has, which is how the diff can
    // tell an unchanged view from one that is to be rewritten.
    const TargetViews target_views(schema, views);
    emit_column_diff(schema.types[type_index], current, ops, migration, fills, schema, out.inputs, target_views, compiler);
    for (const auto& op : ops) {
        // Outcome keeps the SQL text alone, so the transaction flag has to be checked here, before
        // it is lost.
        EXPECT_FALSE(op.non_transactional);
        out.sql.push_back(op.sql);
    }
    return out;
}

// A column is NOT NULL and without a default unless the test says otherwise, so a forgotten
// argument shows up as an additional ALTER statement.
DbColumn col(std::string name, std::string pg_type, bool nullable = false, std::optional<std::string> def = {}) {
    return DbColumn{.name = std::move(name), .pg_type = std::move(pg_type), .nullable = nullable, .column_default = std::move(def)};
}

// A required column that has a fill is added without NOT NULL, since the rows have no value until
// the fill runs. One without a fill is added as NOT NULL, with its default if it has one.
TEST(ColumnDiff, NewColumnsFollowTheFillRulesInMigrations) {
    TypeDescriptor t = type("default", "T", {prop("id", "uuid"), prop("filled", "int4"), prop("unfilled", "int4"),
                                             prop("defaulted", "int4"), prop("optional", "int4", true)});
    t.properties[3].default_sql = "0";
    // The last argument makes owner required, while maybe keeps the helper's default and is
    // optional. Links follow the properties in the output, and their columns take the suffix _id.
    t.links = {link_to("owner", "default::T", {}, false), link_to("maybe", "default::T")};
    const auto schema = schema_of({t});
    const std::vector<DbColumn> current = {col("id", "uuid")};
    // Fills name columns, not links, hence owner_id rather than owner.
    const FillSet fills = {"filled", "owner_id"};

    EXPECT_EQ(column_diff(schema, 0, current, true, fills).sql,
              (std::vector<std::string>{
                  "ALTER TABLE \"public\".\"T\" ADD COLUMN IF NOT EXISTS \"filled\" int4;",
                  "ALTER TABLE \"public\".\"T\" ADD COLUMN IF NOT EXISTS \"unfilled\" int4 NOT NULL;",
                  "ALTER TABLE \"public\".\"T\" ADD COLUMN IF NOT EXISTS \"defaulted\" int4 NOT NULL DEFAULT 0;",
                  "ALTER TABLE \"public\".\"T\" ADD COLUMN IF NOT EXISTS \"optional\" int4;",
                  "ALTER TABLE \"public\".\"T\" ADD COLUMN IF NOT EXISTS \"owner_id\" uuid;",
                  "ALTER TABLE \"public\".\"T\" ADD COLUMN IF NOT EXISTS \"maybe_id\" uuid;",
              }));
    // Outside a migration nothing is filled: required is NOT NULL.
    EXPECT_EQ(column_diff(schema, 0, current, false, fills).sql[0],
              "ALTER TABLE \"public\".\"T\" ADD COLUMN IF NOT EXISTS \"filled\" int4 NOT NULL;");
    // Index 4 is the owner_id statement: four added properties come before it, as id is already
    // there.
    EXPECT_EQ(column_diff(schema, 0, current, false, fills).sql[4],
              "ALTER TABLE \"public\".\"T\" ADD COLUMN IF NOT EXISTS \"owner_id\" uuid NOT NULL;");
}

// Covers defaults written in the query language, on a property and on a link, where the compiler
// knows the link's text and not the id's.
TEST(ColumnDiff, LinkDefaultsComeFromTheCompiler) {
    TypeDescriptor t = type("default", "T", {prop("id", "uuid")});
    t.links = {link_to("owner", "default::T", {}, false)};
    t.links[0].default_vexl = "global me";
    t.properties[0].default_vexl = "uuid_generate()";
    CannedCompiler compiler;
    compiler.defaults = {{"global me", "'00000000-0000-0000-0000-000000000000'::uuid"}};  // the id's text does not compile
    const auto schema = schema_of({t});
    // No column exists yet, so both are added. The default that did not compile is left out of the
    // id's statement and raises no error, while the compiled one becomes owner_id's DEFAULT.
    EXPECT_EQ(column_diff(schema, 0, {}, true, {}, {}, compiler).sql,
              (std::vector<std::string>{"ALTER TABLE \"public\".\"T\" ADD COLUMN IF NOT EXISTS \"id\" uuid NOT NULL;",
                                        "ALTER TABLE \"public\".\"T\" ADD COLUMN IF NOT EXISTS \"owner_id\" uuid NOT NULL "
                                        "DEFAULT '00000000-0000-0000-0000-000000000000'::uuid;"}));
    // With the columns in place the same rules give ALTER statements. The id's stored default x
    // has no counterpart in the target and is dropped; owner_id is nullable in the database and
    // gets NOT NULL first, then its default.
    EXPECT_EQ(column_diff(schema, 0, {col("id", "uuid", false, "x"), col("owner_id", "uuid", true)}, false, {}, {}, compiler).sql,
              (std::vector<std::string>{
                  "ALTER TABLE \"public\".\"T\" ALTER COLUMN \"id\" DROP DEFAULT;",
                  "ALTER TABLE \"public\".\"T\" ALTER COLUMN \"owner_id\" SET NOT NULL;",
                  "ALTER TABLE \"public\".\"T\" ALTER COLUMN \"owner_id\" SET DEFAULT "
                  "'00000000-0000-0000-0000-000000000000'::uuid;"}));
}

// A query-language default the table can evaluate becomes the column's DEFAULT; one that reads
// the row does not.
TEST(ColumnDiff, AQueryLanguageDefaultThroughTheCompiler) {
    // The text 1 + 1 reads no column and ends up as DEFAULT (1 + 1), in parentheses. The text
    // <str>.n needs the row's n, which a column default in PostgreSQL may not refer to, so m is
    // added without one.
    TypeDescriptor t = type("default", "T", {id_prop(), prop("n", "int8"), prop("m", "text")});
    t.properties[1].default_vexl = "1 + 1";
    t.properties[2].default_vexl = "<str>.n";
    const auto schema = schema_of({t});
    // The id's current default matches the one id_prop() gives it, so no statement mentions id.
    EXPECT_EQ(column_diff(schema, 0, {col("id", "uuid", false, "uuidv7()")}, false).sql,
              (std::vector<std::string>{"ALTER TABLE \"public\".\"T\" ADD COLUMN IF NOT EXISTS \"n\" int8 NOT NULL DEFAULT (1 + 1);",
                                        "ALTER TABLE \"public\".\"T\" ADD COLUMN IF NOT EXISTS \"m\" text NOT NULL;"}));
}

// Runs one table through a widened number, a shorter text, an enum, an enum array and a named
// tuple. The property same is the control: int4 and integer are one type, so it yields neither a
// statement nor an input.
TEST(ColumnDiff, TypeChangesWithTheirConversionInputs) {
    SchemaLists lists;
    TypeDescriptor t = type("shop", "Item", {prop("n", "int8"), prop("label", "varchar(10)"), prop("same", "int4"),
                                             prop("status", "\"shop\".\"Status\""), prop("tags", "\"Status\"[]"),
                                             prop("dims", "__nt__:shop::Dims")});
    // The table name differs from the type name on purpose: statements must use items, while
    // prompts speak of shop::Item.
    t.table = "items";
    // Gives n a default that the database also has, so that it has to be taken off before the type
    // change and set again after it. USING converts the stored rows but not the default, which
    // PostgreSQL must be able to cast by itself.
    t.properties[0].default_sql = "0";
    lists.types = {t};
    lists.enums = {EnumDescriptor{.name = "Status", .module = "shop", .members = {"a"}}};
    lists.named_tuples = {NamedTupleDescriptor{
        .name = "Dims", .module = "shop", .members = {TupleMemberDescriptor{.name = "w", .kind = {TupleMemberKind::Scalar{"int4"}}}}}};
    const auto schema = schema_of(std::move(lists));
    const auto out = column_diff(schema, 0,
                                 {col("n", "integer", false, "0"), col("label", "text"), col("same", "integer"),
                                  col("status", "text"), col("tags", "text[]"), col("dims", "text")},
                                 true);
    EXPECT_EQ(out.sql,
              (std::vector<std::string>{
                  "ALTER TABLE \"shop\".\"items\" ALTER COLUMN \"n\" DROP DEFAULT;",
                  "ALTER TABLE \"shop\".\"items\" ALTER COLUMN \"n\" TYPE int8 USING \\(cast_expr__n);",
                  "ALTER TABLE \"shop\".\"items\" ALTER COLUMN \"label\" TYPE varchar(10) USING \\(cast_expr__label);",
                  "ALTER TABLE \"shop\".\"items\" ALTER COLUMN \"status\" TYPE \"shop\".\"Status\" USING \\(cast_expr__status);",
                  "ALTER TABLE \"shop\".\"items\" ALTER COLUMN \"tags\" TYPE \"Status\"[] USING \\(cast_expr__tags);",
                  "ALTER TABLE \"shop\".\"items\" ALTER COLUMN \"dims\" TYPE \"shop\".\"Dims_t\" USING \\(cast_expr__dims);",
                  // The default the type change dropped is set again.
                  "ALTER TABLE \"shop\".\"items\" ALTER COLUMN \"n\" SET DEFAULT 0;",
              }));
    // Six properties and five inputs, as same needs no conversion. The inputs come in the order of
    // the TYPE statements, so index 2 belongs to status.
    ASSERT_EQ(out.inputs.size(), 5u);
    EXPECT_EQ(out.inputs[0], (RequiredInput{"cast_expr__n",
                                            "Please specify a conversion expression to alter the type of property 'n' of "
                                            "object type 'shop::Item'",
                                            "\"n\"::int8", "shop::Item"}));
    // The conversion goes through text because PostgreSQL has no built-in direct cast between two
    // enum types, whereas a label can be read from its text. The array form below does the same
    // for its elements.
    EXPECT_EQ(out.inputs[2].default_expr, "\"status\"::text::\"shop\".\"Status\"");
    EXPECT_EQ(out.inputs[3].default_expr, "\"tags\"::text[]::\"Status\"[]");
    // A row type cannot be reached by a plain cast from other shapes, so the value passes through
    // jsonb. The typed NULL tells the function which composite to build.
    EXPECT_EQ(out.inputs[4].default_expr, "_zorva.populate_tuple(NULL::\"shop\".\"Dims_t\", to_jsonb(\"dims\"))");

    // Resolved, the placeholder takes the default or the user's text.
    const MigrationStep step{.key = OpKey::Table{"shop", "items"}, .prompt = {}, .object_desc = {},
                             .ops = {DiffOp{out.sql[1]}}, .required_input = out.inputs};
    // The step holds just the TYPE statement for n. The answer given for cast_expr__n replaces
    // \(cast_expr__n) and takes precedence over the suggested "n"::int8.
    EXPECT_EQ(step.resolved_ddl({{"cast_expr__n", "round(\"n\")"}})[0].sql,
              "ALTER TABLE \"shop\".\"items\" ALTER COLUMN \"n\" TYPE int8 USING round(\"n\");");
}

// PostgreSQL refuses to change the type of a column that a view uses, so the views have to go
// first. Two columns change here, yet each view must be dropped once, before the first of them.
TEST(ColumnDiff, ViewsAroundTypeChangesDroppedOnceAndPutBackUnlessRewritten) {
    TypeDescriptor named = interface_type("default", "Named", {prop("id", "uuid"), prop("a", "int8"), prop("b", "int8")});
    // The view's name in the database now differs from its type's name. The DROP has to use
    // named_view, while the DbView entries below still refer to the type as Named.
    named.table = "named_view";
    TypeDescriptor other = interface_type("default", "Other", {prop("id", "uuid")});
    TypeDescriptor t = type("default", "T", {prop("id", "uuid"), prop("a", "int8"), prop("b", "int8")});
    // Other exposes just the id, which does not change, and the expected statements still drop it
    // and put it back along with Named.
    t.interfaces = {"default::Named", "default::Other"};
    const auto schema = schema_of({named, other, t});
    const auto views = zorva::export_::interface_view_ddl_with_names(schema);
    ASSERT_EQ(views.size(), 2u);
    // The id matches the schema, while a and b are still int4, which makes two type changes.
    const std::vector<DbColumn> current = {col("id", "uuid"), col("a", "int4"), col("b", "int4")};
    // Unchanged views, in a migration: put back right after the changes.
    const std::vector<DbView> same = {{"default", "Named", ddl_hash(views[0].ddl)}, {"default", "Other", ddl_hash(views[1].ddl)}};
    // Both stored hashes equal those of the target DDL, so nothing else in the diff would create
    // these views again, and the column diff has to restore them itself.
    EXPECT_EQ(column_diff(schema, 2, current, true, {}, same).sql,
              (std::vector<std::string>{
                  "DROP VIEW IF EXISTS \"public\".\"named_view\";",
                  "DROP VIEW IF EXISTS \"public\".\"Other\";",
                  "ALTER TABLE \"public\".\"T\" ALTER COLUMN \"a\" TYPE int8 USING \\(cast_expr__a);",
                  "ALTER TABLE \"public\".\"T\" ALTER COLUMN \"b\" TYPE int8 USING \\(cast_expr__b);",
                  views[0].ddl,
                  views[1].ddl,
              }));
    // A view the view sections write again is left to them.
    const std::vector<DbView> changed = {{"default", "Named", "0"}, {"default", "Other", ddl_hash(views[1].ddl)}};
    // The stored hash "0" does not match Named's DDL, so Named counts as rewritten. That leaves
    // two drops, two type changes and one view put back, Other's: five statements.
    const auto out = column_diff(schema, 2, current, true, {}, changed).sql;
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[4], views[1].ddl);
    EXPECT_EQ(column_diff(schema, 2, current, false, {}, same).sql.size(), 6u);  // a plain diff puts them back too
}

// A column that a view reads cannot be dropped while the view stands, so a view that is about to
// change goes first and is not put back here. The columns __search__ and __vector_title__ are
// missing from the schema as well, yet the column diff leaves them in place.
TEST(ColumnDiff, DroppedColumnsDropTheViewsThatChange) {
    TypeDescriptor named = interface_type("default", "Named", {prop("id", "uuid")});
    TypeDescriptor t = type("default", "T", {prop("id", "uuid")});
    t.interfaces = {"default::Named"};
    const auto schema = schema_of({named, t});
    const std::vector<DbColumn> current = {col("id", "uuid"), col("gone", "text"), col("__search__", "tsvector"),
                                           col("__vector_title__", "vector(3)")};
    EXPECT_EQ(column_diff(schema, 1, current, true, {}, {{"default", "Named", "old"}}).sql,
              (std::vector<std::string>{"DROP VIEW IF EXISTS \"public\".\"Named\";",
                                        "ALTER TABLE \"public\".\"T\" DROP COLUMN IF EXISTS \"gone\";"}));
    const auto views = zorva::export_::interface_view_ddl_with_names(schema);
    // With an equal hash the view's text is already the target's, which does not mention gone, so
    // the column can be dropped underneath it.
    EXPECT_EQ(column_diff(schema, 1, current, true, {}, {{"default", "Named", ddl_hash(views[0].ddl)}}).sql,
              (std::vector<std::string>{"ALTER TABLE \"public\".\"T\" DROP COLUMN IF EXISTS \"gone\";"}));
}

// Apart from req and opt, which differ in nullability, the columns differ at most in their
// default. d1 gains one, d2 loses one, d3 goes from 0 to 3, and d4 and d5 already match and must
// yield nothing.
TEST(ColumnDiff, NullabilityAndDefaults) {
    TypeDescriptor t = type("default", "T", {prop("req", "int4"), prop("opt", "int4", true), prop("d1", "int4", true),
                                             prop("d2", "int4", true), prop("d3", "int4", true), prop("d4", "int4", true),
                                             prop("d5", "int4", true)});
    // The indices count from req at 0, so 2 is d1 and 4 to 6 are d3 to d5. Index 3, d2, is skipped
    // so that its target has no default.
    t.properties[2].default_sql = "1";
    t.properties[4].default_sql = "3";
    t.properties[5].default_sql = "4";
    t.properties[6].default_sql = "-1";
    const auto schema = schema_of({t});
    const std::vector<DbColumn> current = {col("req", "int4", true), col("opt", "int4"), col("d1", "int4", true),
                                           col("d2", "int4", true, "2"), col("d3", "int4", true, "0"),
                                           col("d4", "int4", true, "4"),
                                           col("d5", "integer", true, "'-1'::integer")};  // as the catalogue prints -1
    EXPECT_EQ(column_diff(schema, 0, current, false).sql,
              (std::vector<std::string>{"ALTER TABLE \"public\".\"T\" ALTER COLUMN \"req\" SET NOT NULL;",
                                        "ALTER TABLE \"public\".\"T\" ALTER COLUMN \"opt\" DROP NOT NULL;",
                                        "ALTER TABLE \"public\".\"T\" ALTER COLUMN \"d1\" SET DEFAULT 1;",
                                        "ALTER TABLE \"public\".\"T\" ALTER COLUMN \"d2\" DROP DEFAULT;",
                                        "ALTER TABLE \"public\".\"T\" ALTER COLUMN \"d3\" SET DEFAULT 3;"}));
    // In a migration the fill makes a column NOT NULL, not the column diff; without a fill the
    // column diff does, as outside one, and the server refuses it while a row holds no value.
    EXPECT_EQ(column_diff(schema, 0, current, true).sql.size(), 5u);
    // The fill takes over SET NOT NULL for req, which removes the first of the five statements and
    // leaves opt's at the front.
    const auto filled = column_diff(schema, 0, current, true, {"req"}).sql;
    EXPECT_EQ(filled.size(), 4u);
    EXPECT_EQ(filled.front(), "ALTER TABLE \"public\".\"T\" ALTER COLUMN \"opt\" DROP NOT NULL;");
}

// A generated column is passed over even where its type, nullability and default all differ from
// the schema, as they do here for g.
TEST(ColumnDiff, GeneratedColumnsAreLeftAloneAndNoColumnsMeanOnlyAdditions) {
    TypeDescriptor t = type("default", "T", {prop("g", "int8")});
    t.properties[0].default_sql = "1";
    const auto schema = schema_of({t});
    DbColumn generated = col("g", "tsvector", true);
    generated.is_generated = true;
    EXPECT_TRUE(column_diff(schema, 0, {generated}, false).sql.empty());
    // An empty list of current columns gives an addition and nothing else, since there is nothing
    // to alter or drop.
    EXPECT_EQ(column_diff(schema, 0, {}, false).sql,
              (std::vector<std::string>{"ALTER TABLE \"public\".\"T\" ADD COLUMN IF NOT EXISTS \"g\" int8 NOT NULL DEFAULT 1;"}));
}

// The target is spelled as the schema writes it and the current type as the catalogue prints it,
// so the comparison must see through aliases, letter case and quoting. A false difference would
// ask for a conversion with no purpose; a missed one would leave the column with its old type.
TEST(PgTypeChanged, CanonicalNamesAndQuotedReferences) {
    struct Case {
        const char* target;
        const char* current;
        bool changed;
    };
    // Length and precision count as part of the type: varchar(200) differs from character
    // varying(100), and timestamptz(3) from the form without a precision. The number of array
    // dimensions does not count, as PostgreSQL does not keep it: int4[][] equals integer[]. An
    // array still differs from its element type.
    const Case cases[] = {
        {"int4", "integer", false},
        {"int8[]", "bigint[]", false},
        {"timestamptz", "timestamp with time zone", false},
        {"float8", "double precision", false},
        {"bool", "boolean", false},  // the catalogue's name for the schema's bool
        {"bool[]", "boolean[]", false},
        {"varchar(10)", "text", true},
        {"INT4", "integer", false},  // PostgreSQL folds unquoted names
        {"varchar(200)", "character varying(200)", false},
        {"varchar(200)", "character varying(100)", true},
        {"timestamptz(3)", "timestamp(3) with time zone", false},
        {"timestamptz(3)", "timestamp with time zone", true},
        {"int4[][]", "integer[]", false},
        {"\"public\".\"address_t\"", "address_t", false},
        {"\"shop\".\"Dims_t\"", "shop.\"Dims_t\"", false},
        // The catalogue names a schema only when it is not on the search path (public): a type
        // of another schema that it prints bare is another type, moved there from public.
        {"\"shop\".\"Dims_t\"[]", "shop.\"Dims_t\"[]", false},
        {"\"shop\".\"Dims_t\"[]", "\"Dims_t\"[]", true},
        {"\"public\".\"Dims_t\"[]", "\"Dims_t\"[]", false},
        {"\"public\".\"address_t\"[]", "address_t[]", false},
        {"\"public\".\"address_t\"[]", "address_t", true},
        {"\"public\".\"status\"", "\"other\".status", true},  // an enum moved to another module
        {"\"lib\".\"status\"", "\"public\".\"status\"", true},
        {"\"public\".\"status\"", "text", true},
    };
    for (const auto& c : cases) EXPECT_EQ(pg_type_changed(c.target, c.current), c.changed) << c.target << " / " << c.current;
    // The canonical form is the catalogue's spelling, with one pair of brackets however many the
    // schema wrote. A bare time or timestamp means the type without a time zone, and surrounding
    // space such as the one before int4 below is ignored.
    EXPECT_EQ(canonical_pg_type("int2[][]"), "smallint[]");
    EXPECT_EQ(canonical_pg_type("time"), "time without time zone");
    EXPECT_EQ(canonical_pg_type("timestamp"), "timestamp without time zone");
    EXPECT_EQ(canonical_pg_type("float4"), "real");
    EXPECT_EQ(canonical_pg_type(" int4"), "integer");
}

// A target ending in [] selects populate_tuples, with the brackets removed from the typed NULL,
// since that argument describes one element. A quote inside the column name is doubled, so we"ird
// becomes "we""ird".
TEST(TupleConversion, OneValueOrAnArray) {
    EXPECT_EQ(tuple_conversion_expr("we\"ird", "\"m\".\"P_t\""), "_zorva.populate_tuple(NULL::\"m\".\"P_t\", to_jsonb(\"we\"\"ird\"))");
    EXPECT_EQ(tuple_conversion_expr("ps", "\"m\".\"P_t\"[]"), "_zorva.populate_tuples(NULL::\"m\".\"P_t\", to_jsonb(\"ps\"))");
}

}  // namespace
