// The export driver: section order, separators and the statements it writes itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builders.hpp"
#include "canned_compiler.hpp"
#include "core/export/export_schema.hpp"

namespace {

using namespace zorva::export_;
using namespace zorva::testing::build;
using zorva::testing::CannedCompiler;

// Runs the exporter over small schemas and checks the script it returns, sometimes whole but
// mostly by fragments. This helper is for exports expected to succeed: an error is reported as a
// test failure and an empty script is returned, so the caller's comparisons still run. The
// fragment finder below it returns positions, which the section order test then compares. Tests
// about failures, or about the exporter's default compiler, call export_schema directly. Where a
// test needs fixed SQL for query texts it passes a canned compiler, whose tables map source text
// to the answer.
std::string exported(const zorva::schema::SchemaDescriptor& schema, const SchemaCompiler& compiler = query_compiler()) {
    auto script = export_schema(schema, compiler);
    EXPECT_TRUE(script.has_value()) << (script ? "" : script.error().message());
    return script.value_or("");
}

// Uses EXPECT because the fatal ASSERT macros of gtest work only in functions that return void. A
// missing fragment therefore fails the test but still returns npos to the caller, with the whole
// script in the message.
std::size_t at(const std::string& script, std::string_view text) {
    const auto pos = script.find(text);
    EXPECT_NE(pos, std::string::npos) << "missing: " << text << "\nin:\n" << script;
    return pos;
}

// The first statement of every script that relies on the internal schema.
const char* const kInternalSchemaCheck =
    "DO $$ BEGIN\n    IF to_regnamespace('_zorva') IS NULL THEN\n"
    "        RAISE EXCEPTION USING ERRCODE = 'invalid_schema_name',\n"
    "            MESSAGE = 'schema \"_zorva\" does not exist: run the DDL of export_stdlib() before this script';\n"
    "    END IF;\nEND $$;\n\n";

// The trigger is per statement because PostgreSQL allows TRUNCATE triggers in no other form.
const char* const kUserCacheTrigger =
    "CREATE OR REPLACE TRIGGER zorva_cache_invalidate\n    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON \"public\".\"User\"\n"
    "    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();\n\n";

// With nothing to create, even the check for the internal schema is left out.
TEST(ExportSchema, EmptySchemaIsTheEmptyScript) { EXPECT_EQ(exported(zorva::schema::SchemaDescriptor{}), ""); }

TEST(ExportSchema, DefaultModuleOnlyWholeScript) {
    TypeDescriptor user = type("default", "User", {id_prop(), prop("name")});
    // User is not polymorphic, so one unique index on its table is enough and no trigger function
    // appears in the script.
    user.properties[1].is_exclusive = true;
    SchemaLists lists;
    lists.types = {user};
    lists.enums = {EnumDescriptor{.name = "Role", .module = "default", .members = {"admin", "it's"}}};
    // Comparing the full text also proves that nothing else is written, such as a CREATE SCHEMA
    // for public. CREATE TYPE has no IF NOT EXISTS, so the DO block swallows duplicate_object to
    // let the statement run again. Types come before tables because columns may use them.
    EXPECT_EQ(exported(schema_of(std::move(lists))),
              std::string(kInternalSchemaCheck) +
                  "DO $$ BEGIN CREATE TYPE \"public\".\"Role\" AS ENUM ('admin', 'it''s'); EXCEPTION WHEN "
                  "duplicate_object THEN NULL; END $$;\n\n"
                  "CREATE TABLE \"public\".\"User\" (\n    \"id\" uuid NOT NULL DEFAULT uuidv7(),\n"
                  "    \"name\" text NOT NULL,\n    PRIMARY KEY (\"id\")\n);\n\n" +
                  kUserCacheTrigger + "CREATE UNIQUE INDEX ON \"public\".\"User\" (\"name\");\n\n");
}

TEST(ExportSchema, SchemasScalarsAndCompositeTypes) {
    SchemaLists lists;
    // The type has no id property, so its table gets no primary key, and the optional property
    // gets no NOT NULL.
    lists.types = {type("zeta", "Z", {prop("n", "int8", true)})};
    // An enum alone is enough for its module to need a schema.
    lists.enums = {EnumDescriptor{.name = "E", .module = "alpha", .members = {"x"}}};
    // A sequence scalar yields two statements, the sequence and a domain over its base type; the
    // other scalar puts its checks on the domain.
    lists.scalars = {ScalarDescriptor{.name = "Counter", .module = "alpha", .pg_type = "int8", .is_sequence = true},
                     ScalarDescriptor{.name = "Pos", .module = "default", .pg_type = "int4",
                                      .check_constraints = {"VALUE > 0", "VALUE < 10"}}};
    // The quote in the module name has to be doubled wherever the schema appears as an identifier.
    lists.named_tuples = {NamedTupleDescriptor{
        .name = "Pair", .module = "we\"ird",
        .members = {TupleMemberDescriptor{.name = "a", .kind = {TupleMemberKind::Scalar{"int4"}}},
                    TupleMemberDescriptor{.name = "b", .kind = {TupleMemberKind::Scalar{"text"}}}}}};
    // A channel creates no object in its module, so that module must not show up among the schemas
    // below.
    lists.channels = {ChannelDescriptor{.name = "c", .module = "channels_do_not_count"}};
    const std::string script = exported(schema_of(std::move(lists)));
    // This has to be fatal: the next line cuts off the length of the check and would slice at the
    // wrong place if the script began differently.
    ASSERT_TRUE(script.starts_with(kInternalSchemaCheck));
    const std::string sections = script.substr(std::string_view(kInternalSchemaCheck).size());
    // The internal check itself starts with DO $$, so it is removed before searching for the next
    // block. What remains before that block is the list of schemas, sorted by name although zeta
    // was declared first, with default left out.
    EXPECT_EQ(sections.substr(0, sections.find("DO $$")),
              "CREATE SCHEMA IF NOT EXISTS \"alpha\";\nCREATE SCHEMA IF NOT EXISTS \"we\"\"ird\";\n"
              "CREATE SCHEMA IF NOT EXISTS \"zeta\";\n\n");
    // The fragment stops inside the constraint name, leaving its middle part unpinned.
    at(script,
       "CREATE SEQUENCE \"alpha\".\"Counter_seq\";\nCREATE DOMAIN \"alpha\".\"Counter\" AS int8;\n"
       "CREATE DOMAIN \"public\".\"Pos\" AS int4\n    CONSTRAINT \"Pos_");
    at(script, "_check\" CHECK (VALUE < 10);\n\n");
    // The composite type takes the suffix _t, and a comment on it records the member names and
    // types as a tuple. It is written before the tables.
    at(script,
       "DO $$ BEGIN CREATE TYPE \"we\"\"ird\".\"Pair_t\" AS (\"a\" int4, \"b\" text); EXCEPTION WHEN duplicate_object "
       "THEN NULL; END $$;\nCOMMENT ON TYPE \"we\"\"ird\".\"Pair_t\" IS 'tuple<a: int4, b: text>';\n\n"
       "CREATE TABLE \"zeta\".\"Z\" (\n    \"n\" int8\n);\n\n");
}

TEST(ExportSchema, PartitionedTable) {
    // The quote in the name stays single in identifiers but is doubled where the table name is
    // passed as a string.
    TypeDescriptor event = type("default", "Ev'ent", {id_prop(), prop("at", "timestamptz")});
    event.partition = PartitionDescriptor{.pointer = "at", .interval = PartitionInterval::Monthly, .premake = 4};
    TypeDescriptor kept = type("logs", "Kept", {prop("day", "date")});
    // Retention counts partition intervals, so 3 with weekly partitions becomes '3 weeks'.
    kept.partition = PartitionDescriptor{.pointer = "day", .interval = PartitionInterval::Weekly, .premake = 2,
                                         .retention = 3u};
    const std::string script = exported(schema_of({event, kept}));
    // PostgreSQL requires the primary key of a partitioned table to contain the partition column,
    // hence id and at together. The parent is registered only if it is not configured yet, but the
    // UPDATE stands outside that condition, so a changed or removed retention also takes effect
    // when the script is run again.
    at(script,
       "CREATE TABLE \"public\".\"Ev'ent\" (\n    \"id\" uuid NOT NULL DEFAULT uuidv7(),\n    \"at\" timestamptz NOT NULL,\n"
       "    PRIMARY KEY (\"id\", \"at\")\n) PARTITION BY RANGE (\"at\");\n\n"
       "DO $$ BEGIN\n"
       "    IF NOT EXISTS (SELECT 1 FROM partman.part_config WHERE parent_table = 'public.Ev''ent') THEN\n"
       "        PERFORM partman.create_parent(\n            p_parent_table := 'public.Ev''ent',\n"
       "            p_control := 'at',\n            p_interval := '1 month',\n            p_premake := 4\n        );\n"
       "    END IF;\nEND $$;\nUPDATE partman.part_config\n    SET retention = NULL\n"
       "    WHERE parent_table = 'public.Ev''ent';\n\n"
       "CREATE OR REPLACE TRIGGER zorva_cache_invalidate\n");
    // Without an id, the partition column alone forms the primary key.
    at(script,
       "    \"day\" date NOT NULL,\n    PRIMARY KEY (\"day\")\n) PARTITION BY RANGE (\"day\");\n\n");
    at(script, "p_interval := '1 week',\n            p_premake := 2\n");
    // Setting retention_keep_table to false makes partman drop expired partitions instead of just
    // detaching them.
    at(script,
       "UPDATE partman.part_config\n    SET retention = '3 weeks', retention_keep_table = false\n"
       "    WHERE parent_table = 'logs.Kept';\n\n");
}

TEST(ExportSchema, ForeignKeysSkipPolymorphicAndUnknownTargets) {
    TypeDescriptor post = type("default", "Post", {id_prop()});
    // The four links cover the four cases: a required link to a table, a link to an interface, a
    // link to an unknown type, and a link whose target may be deleted.
    post.links = {link_to("author", "default::User", {}, false), link_to("owner", "default::Named"),
                  link_to("ghost", "default::Missing"), link_to("pinned", "default::User", {target_side(DeleteAction::Allow)})};
    TypeDescriptor user = type("default", "User", {id_prop()});
    user.interfaces = {"default::Named"};
    const std::string script = exported(schema_of({interface_type("default", "Named"), post, user}));
    // A link without a foreign key still has its column. Only author, declared as not optional, is
    // NOT NULL.
    at(script, "    \"author_id\" uuid NOT NULL,\n    \"owner_id\" uuid,\n");
    // No policy means RESTRICT. Allow means SET NULL, which works because pinned_id is nullable.
    // The constraints are added by ALTER TABLE after the tables, so Post can refer to User
    // although it is declared first.
    at(script,
       "ALTER TABLE \"public\".\"Post\" ADD CONSTRAINT \"Post_author_fkey\" FOREIGN KEY (\"author_id\") REFERENCES "
       "\"public\".\"User\"(id) ON DELETE RESTRICT;\n"
       "ALTER TABLE \"public\".\"Post\" ADD CONSTRAINT \"Post_pinned_fkey\" FOREIGN KEY (\"pinned_id\") REFERENCES "
       "\"public\".\"User\"(id) ON DELETE SET NULL;\n\n");
    // A foreign key needs one referenced table, which neither the interface nor the missing type
    // can offer.
    EXPECT_EQ(script.find("Post_owner_fkey"), std::string::npos);
    EXPECT_EQ(script.find("Post_ghost_fkey"), std::string::npos);
    // The interface view over its one implementor.
    at(script, "CREATE VIEW \"public\".\"Named\" AS\n    SELECT  FROM \"public\".\"User\";\n\n");
}

TEST(ExportSchema, QueryLanguageTextsThroughTheCompiler) {
    TypeDescriptor item = type("default", "Item", {id_prop(), prop("sku"), prop("price", "numeric")});
    item.properties[2].default_vexl = "0";
    item.properties.push_back(prop("note", "text", true));
    // This text is in none of the canned tables, so compiling it fails. For a default the failure
    // is tolerated: the column is written without one.
    item.properties[3].default_vexl = "broken";
    // The first unless compiles and the second does not, which shows the two outcomes for an
    // exclusive rule side by side; the third is a plain check.
    item.constraints = {
        TypeConstraint{TypeConstraint::Exclusive{.pointers = {"sku"}, .unless = ".price = 0"}},
        TypeConstraint{TypeConstraint::Exclusive{.pointers = {"sku", "price"}, .unless = "broken"}},
        TypeConstraint{TypeConstraint::Expression{.expr = ".price >= 0"}},
    };
    // Indexes over pointers are named after them, those over expressions after their zero-based
    // place in this list. The second entry is therefore expr1, and the broken third one would have
    // been expr2.
    item.indexes = {IndexDescriptor{.pointers = {"sku"}},
                    IndexDescriptor{.expression = "str_lower(.sku)", .unique = true, .unless = ".price = 0"},
                    IndexDescriptor{.expression = "broken"}};
    CannedCompiler compiler;
    compiler.defaults = {{"0", "0"}};
    compiler.expressions = {{".price = 0", "\"price\" = 0"}, {".price >= 0", "(\"price\" >= 0)"},
                            {"str_lower(.sku)", "lower(\"sku\")"}};
    const std::string script = exported(schema_of({item}), compiler);
    at(script, "    \"price\" numeric NOT NULL DEFAULT 0,\n    \"note\" text,\n");
    // The unless condition becomes a partial index: items priced 0 are not in it, so they may
    // share a sku.
    at(script, "CREATE UNIQUE INDEX ON \"public\".\"Item\" (\"sku\") WHERE NOT (\"price\" = 0);\n\n");
    // Keeping the index without its condition would reject rows that the schema exempts, so the
    // whole index goes.
    EXPECT_EQ(script.find("(\"sku\", \"price\")"), std::string::npos) << "an unless that does not compile drops the index";
    at(script, "ALTER TABLE \"public\".\"Item\" ADD CONSTRAINT \"Item_");
    at(script, "_check\" CHECK ((\"price\" >= 0));\n\n");
    at(script,
       "CREATE INDEX IF NOT EXISTS \"Item__sku_idx\" ON \"public\".\"Item\" (\"sku\");\n"
       "CREATE UNIQUE INDEX IF NOT EXISTS \"Item__expr1_idx\" ON \"public\".\"Item\" (lower(\"sku\")) WHERE NOT (\"price\" "
       "= 0);\n\n");
    // An index expression that does not compile costs only that index; its neighbours are still
    // written.
    EXPECT_EQ(script.find("Item__expr2_idx"), std::string::npos);
}

TEST(ExportSchema, SectionOrder) {
    TypeDescriptor doc = type("default", "Doc", {id_prop(), prop("title")});
    // Implementing Named gives the script an interface view to place among the other sections.
    doc.interfaces = {"default::Named"};
    doc.search_indexes = {SearchIndexDescriptor{.pointers = {{"title", SearchWeight::A}}}};
    doc.vector_indexes = {VectorIndexDescriptor{.metric = "cosine", .dimensions = 3}};
    doc.signals = {SignalEntry{.on = 1}};
    doc.triggers = {TriggerDescriptor{.on = 1, .timing = "After", .handler = "h"}};
    TypeDescriptor named = interface_type("default", "Named", {prop("title")});
    SchemaLists lists;
    lists.types = {named, doc};
    // The list deliberately names docs first, though count_docs must come out first. What decides
    // is the return type: docs returns Doc objects and needs the table, while count_docs returns
    // an int8 and can precede it.
    lists.functions = {
        FunctionDescriptor{.name = "docs", .module = "default", .return_pg_type = "default::Doc", .return_is_object = true,
                           .return_is_set = true, .volatility = "stable", .body = "select Doc"},
        FunctionDescriptor{.name = "count_docs", .module = "default", .return_pg_type = "int8", .volatility = "stable",
                           .body = "select count(Doc)"},
    };
    CannedCompiler compiler;
    // Both bodies select from Doc. For count_docs this happens before the table exists, so body
    // checking is switched off around it.
    compiler.bodies = {{"default::docs", {"SELECT * FROM \"public\".\"Doc\"", false, false}},
                       {"default::count_docs", {"SELECT count(*) FROM \"public\".\"Doc\"", false, false}}};
    compiler.handlers = {{"h", "SELECT 1"}};
    const std::string script = exported(schema_of(std::move(lists)), compiler);

    // Each entry is the position of one section's fragment, listed in the order the script must
    // have. A fragment that is missing fails by itself inside the helper.
    const std::vector<std::size_t> order = {
        at(script, "SET check_function_bodies = off;\nCREATE OR REPLACE FUNCTION \"public\".\"count_docs\"()"),
        at(script, "$$;\n\nRESET check_function_bodies;\nCREATE TABLE \"public\".\"Doc\""),
        at(script, "CREATE OR REPLACE TRIGGER \"Doc_signal_"),
        at(script, "\t_zorva_trigger_result record;"),  // the user trigger
        at(script, "CREATE VIEW \"public\".\"Named\" AS\n    SELECT \"title\" FROM \"public\".\"Doc\";\n\n"),
        at(script, "CREATE OR REPLACE FUNCTION \"public\".\"docs\"()"),
        at(script, "ALTER TABLE \"public\".\"Doc\" ADD COLUMN IF NOT EXISTS \"__vector__\" vector(3);\n\n"
                   "CREATE INDEX IF NOT EXISTS \"Doc__vector__\" ON \"public\".\"Doc\" USING hnsw (\"__vector__\" "
                   "vector_cosine_ops);\n"
                   "ALTER TABLE \"public\".\"Doc\" ADD COLUMN IF NOT EXISTS \"__search__\" tsvector GENERATED ALWAYS AS "
                   "(setweight(to_tsvector('english', coalesce(\"title\", '')), 'A')) STORED;\n\n"
                   "CREATE INDEX IF NOT EXISTS \"Doc__search__\" ON \"public\".\"Doc\" USING gin (\"__search__\");\n"),
    };
    EXPECT_TRUE(std::ranges::is_sorted(order));
    // The search index closes the script, so nothing may follow it, not even an extra blank line.
    EXPECT_TRUE(script.ends_with("USING gin (\"__search__\");\n"));
    // First and last occurrence coincide, so there is exactly one RESET. The later docs function
    // is written with body checking on, since its table exists by then.
    EXPECT_EQ(script.find("RESET check_function_bodies"), script.rfind("RESET check_function_bodies"));
}

TEST(ExportSchema, FirstFailureEndsTheExport) {
    TypeDescriptor t = type("shop", "Item", {id_prop(), prop("price", "numeric")});
    // Both this constraint and the function body below are broken, so the error that comes back
    // tells which one is compiled first.
    t.constraints = {TypeConstraint{TypeConstraint::Expression{.expr = ".price >"}}};
    SchemaLists lists;
    lists.types = {t};
    lists.functions = {FunctionDescriptor{.name = "f", .module = "shop", .return_pg_type = "int8", .body = "select 1 +"}};
    const auto schema = schema_of(std::move(lists));
    CannedCompiler compiler;
    // The compiler has no answers yet, so every text fails. The function is reported, and the
    // constraint is not mentioned, because the export stops at the first error.
    auto failed = export_schema(schema, compiler);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind(), zorva::error::VexlError::Kind::Schema);
    EXPECT_EQ(failed.error().message(), "error in function 'shop::f' body: cannot compile 'select 1 +'");
    EXPECT_EQ(failed.error().subject(), "shop::f");

    // With the body answered, the same schema gets as far as the constraint. Unlike a broken
    // default, unless or index expression, a broken check is an error and not something to leave
    // out.
    compiler.bodies = {{"shop::f", {"SELECT 1", false, false}}};
    failed = export_schema(schema, compiler);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "error in constraint on 'shop::Item': cannot compile '.price >'");
    EXPECT_EQ(failed.error().subject(), "shop::Item");

    // A tuple that has itself as a member can have no composite type, since a member's type must
    // exist before the type that uses it. No query text is involved, so the compiler cannot be the
    // cause of this failure.
    SchemaLists cyclic;
    cyclic.named_tuples = {NamedTupleDescriptor{
        .name = "Loop", .module = "default",
        .members = {TupleMemberDescriptor{.name = "again", .kind = {TupleMemberKind::NamedTuple{"default", "Loop"}}}}}};
    failed = export_schema(schema_of(std::move(cyclic)), compiler);
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().message().find("contains itself"), std::string::npos) << failed.error().message();
}

// Expressions of a schema are compiled by the query compiler; a schema without such text exports
// as usual.
TEST(ExportSchema, IndexExpressionsAreCompiled) {
    TypeDescriptor t = type("default", "T", {id_prop()});
    t.indexes = {IndexDescriptor{.expression = ".id"}};
    // Only the schema is passed, so the exporter's own default compiler is at work. The local
    // variable hides the helper of the same name.
    const auto exported = export_schema(schema_of({t}));
    ASSERT_TRUE(exported.has_value()) << exported.error().message();
    // The path .id has to arrive as the quoted column "id", which shows that the expression was
    // translated and not copied.
    EXPECT_NE(exported->find("ON \"public\".\"T\" (\"id\");"), std::string::npos) << *exported;
    TypeDescriptor plain = type("default", "T", {id_prop()});
    plain.properties[0].rewrites = {};  // nothing to compile
    EXPECT_TRUE(export_schema(schema_of({plain})).has_value());
}

// Function bodies are compiled by the query compiler.
TEST(ExportSchema, FunctionBodiesAreCompiled) {
    SchemaLists lists;
    lists.functions = {FunctionDescriptor{.name = "f", .module = "default", .return_pg_type = "int8", .body = "select 1"}};
    const auto exported = export_schema(schema_of(std::move(lists)));
    ASSERT_TRUE(exported.has_value()) << exported.error().message();
    EXPECT_NE(exported->find("CREATE OR REPLACE FUNCTION \"public\".\"f\"()\nRETURNS int8\n"), std::string::npos)
        << *exported;
    // The query keyword was written in lower case and comes back as SQL in upper case, indented
    // inside the dollar-quoted body.
    EXPECT_NE(exported->find("    SELECT 1\n$$;"), std::string::npos) << *exported;
}

// The script checks for the internal schema only where a statement or a function body names one
// of its objects: a user's literal that spells its name names none.
TEST(ExportSchema, TheInternalSchemaCheckOnlyWhereTheScriptUsesIt) {
    SchemaLists lists;
    // The two literals spell the internal schema once bare and once in double quotes, so a plain
    // text search for either form would be misled.
    lists.functions = {FunctionDescriptor{.name = "f", .module = "default", .return_pg_type = "text",
                                          .body = "select '_zorva.notes' ++ '\"_zorva\".x'"}};
    lists.enums = {EnumDescriptor{.name = "Origin", .module = "default", .members = {"_zorva.audit"}}};
    // Passed as a copy, because the same lists are extended with a table further down.
    const std::string plain = exported(schema_of(lists));
    EXPECT_FALSE(plain.starts_with(kInternalSchemaCheck)) << plain;
    // Makes sure the misleading text really reached the script; otherwise the missing check would
    // prove nothing.
    EXPECT_NE(plain.find("'_zorva.notes'"), std::string::npos) << plain;
    // A table's cache trigger calls one of its functions.
    lists.types = {type("default", "User", {id_prop()})};
    // The added type is the only difference from the schema above, so it alone brings in the
    // check.
    EXPECT_TRUE(exported(schema_of(std::move(lists))).starts_with(kInternalSchemaCheck));
}

}  // namespace
