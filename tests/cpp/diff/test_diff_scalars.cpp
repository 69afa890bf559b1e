// Schemas, enums, sequences, domains, domain checks and scalar functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diff/ddl_hash.hpp"
#include "core/export/checks.hpp"
#include "core/export/functions.hpp"
#include "diff_support.hpp"

namespace {

using namespace zorva::diff;
using namespace zorva::testing;
using namespace zorva::testing::build;

// Modules are gathered from types and functions alike, then those already in current.schemas and
// the module default are left out. Of default, zeta, alpha, known and fns, that leaves alpha, fns
// and zeta, in name order although zeta is declared before alpha.
TEST(DiffModules, NewModulesButNeitherDefaultNorKnownOnes) {
    SchemaLists lists;
    lists.types = {type("default", "A"), type("zeta", "Z"), type("alpha", "B"), type("known", "K")};
    lists.functions = {FunctionDescriptor{.name = "f", .module = "fns"}};
    const auto schema = schema_of(std::move(lists));
    DbState current;
    current.schemas = {"known"};
    // The function f is already recorded under fns, yet fns must still be created: only
    // current.schemas decides whether a module is known.
    current.functions = {DbFunction{"fns", "f", "x"}};
    CannedCompiler compiler;
    // The diff compiles the bodies of functions, and one the compiler cannot handle fails the
    // whole diff, so even this test of modules needs an entry for f.
    compiler.bodies["fns::f"] = {"SELECT 1", false, false};
    const auto steps = steps_of(schema, current, true, {}, compiler);
    std::vector<std::string> modules;
    // Tables and the function bring steps too; picking by the kind of the key leaves the order of
    // the module steps untouched.
    for (const auto& s : steps) {
        if (s.key.kind() == "module") modules.push_back(sqls(s)[0]);
    }
    // The order is the modules' own, stable from run to run.
    EXPECT_EQ(modules, (std::vector<std::string>{"CREATE SCHEMA IF NOT EXISTS \"alpha\";", "CREATE SCHEMA IF NOT EXISTS \"fns\";",
                                                 "CREATE SCHEMA IF NOT EXISTS \"zeta\";"}));
    const auto* alpha = find_step(steps, OpKey::Module{"alpha"});
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->verb, Verb::Create);
    EXPECT_EQ(alpha->prompt, "did you create module 'alpha'?");
    // Even against an empty state the module default needs no step, because its objects live in
    // the schema public.
    EXPECT_EQ(steps_of(schema_of({type("default", "A")}), DbState{}).size(), 1u);  // the table alone
}

TEST(DiffEnums, NewEnumsAndAddedMembersInSchemaOrder) {
    SchemaLists lists;
    // The type in the database holds b before a, and gone, which is not listed here. Only it's and
    // c are missing, so neither the swapped order nor the extra label may show up in the
    // statements.
    lists.enums = {EnumDescriptor{.name = "Status", .module = "shop", .members = {"a", "it's", "b", "c"}},
                   EnumDescriptor{.name = "Mood", .module = "default", .members = {"ok", "don't"}}};
    DbState current;
    // Listing shop as an existing schema keeps a step to create the module out of the count below.
    current.schemas = {"shop"};
    current.enums = {DbEnum{"shop", "Status", {"b", "a", "gone"}}};
    const auto steps = steps_of(schema_of(std::move(lists)), current);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].key, OpKey(OpKey::Scalar{"shop", "Status"}));
    EXPECT_EQ(steps[0].verb, Verb::Alter);
    EXPECT_EQ(steps[0].object_desc, "scalar type 'shop::Status'");
    // A label the schema lists before one the type holds goes before it; one listed after all
    // of them goes at the end.
    EXPECT_EQ(sqls(steps[0]),
              (std::vector<std::string>{"ALTER TYPE \"shop\".\"Status\" ADD VALUE IF NOT EXISTS 'it''s' BEFORE 'b';",
                                        "ALTER TYPE \"shop\".\"Status\" ADD VALUE IF NOT EXISTS 'c';"}));
    // PostgreSQL has no IF NOT EXISTS for CREATE TYPE, so the statement sits in a DO block that
    // swallows duplicate_object. The quote in don't is doubled, as it was for it's above.
    EXPECT_EQ(steps[1].verb, Verb::Create);
    EXPECT_EQ(sqls(steps[1]),
              (std::vector<std::string>{"DO $$ BEGIN CREATE TYPE \"public\".\"Mood\" AS ENUM ('ok', 'don''t'); EXCEPTION WHEN "
                                        "duplicate_object THEN NULL; END $$;"}));

    // Removed members and another order are left as they are.
    SchemaLists fewer;
    fewer.enums = {EnumDescriptor{.name = "Status", .module = "shop", .members = {"a", "b"}}};
    EXPECT_TRUE(steps_of(schema_of(std::move(fewer)), current).empty());
}

TEST(DiffSequencesAndDomains, SequenceBeforeItsDomainOrAloneWhenTheDomainExists) {
    SchemaLists lists;
    // Each scalar covers one case: Ticket has its domain but no sequence, Serial its sequence but
    // no domain, and Positive has neither and is no sequence at all.
    lists.scalars = {ScalarDescriptor{.name = "Ticket", .module = "default", .pg_type = "int8", .is_sequence = true},
                     ScalarDescriptor{.name = "Serial", .module = "default", .pg_type = "int8", .is_sequence = true},
                     ScalarDescriptor{.name = "Positive", .module = "default", .pg_type = "int4",
                                      .check_constraints = {"VALUE > 0"}}};
    const auto schema = schema_of(std::move(lists));
    DbState current;
    current.domains = {DbDomain{"default", "Ticket", {}}};
    current.sequences = {DbSequence{"default", "Serial_seq"}};
    const auto steps = steps_of(schema, current);
    ASSERT_EQ(steps.size(), 3u);
    // The verb follows the domain, not the sequence. Ticket's domain exists, so adding the
    // sequence is an alter; Serial's does not, so that step is a create even though its sequence
    // is already there.
    EXPECT_EQ(steps[0].verb, Verb::Alter);
    EXPECT_EQ(sqls(steps[0]), (std::vector<std::string>{"CREATE SEQUENCE IF NOT EXISTS \"public\".\"Ticket_seq\";"}));
    EXPECT_EQ(steps[1].key, OpKey(OpKey::Scalar{"default", "Serial"}));
    EXPECT_EQ(steps[1].verb, Verb::Create);
    EXPECT_EQ(sqls(steps[1]), (std::vector<std::string>{"DO $do$ BEGIN CREATE DOMAIN \"public\".\"Serial\" AS int8; EXCEPTION "
                                                        "WHEN duplicate_object THEN NULL; END $do$;"}));
    // The name is taken from the exporter, so the test holds the diff to the very name the export
    // would write. Positive has the only check in this schema, hence index 0.
    const std::string check = zorva::export_::scalar_check_constraints(schema)[0].name;
    EXPECT_EQ(sqls(steps[2]), (std::vector<std::string>{"DO $do$ BEGIN CREATE DOMAIN \"public\".\"Positive\" AS int4\n    "
                                                        "CONSTRAINT \"" + check + "\" CHECK (VALUE > 0); EXCEPTION WHEN "
                                                        "duplicate_object THEN NULL; END $do$;"}));

    // A new sequence scalar: its sequence, then its domain, in one create step.
    const auto fresh = steps_of(schema, DbState{});
    // Ticket is declared first, so its step is the first one. The sequence stands before the
    // domain inside it.
    EXPECT_EQ(sqls(fresh[0]), (std::vector<std::string>{
                                  "CREATE SEQUENCE IF NOT EXISTS \"public\".\"Ticket_seq\";",
                                  "DO $do$ BEGIN CREATE DOMAIN \"public\".\"Ticket\" AS int8; EXCEPTION WHEN "
                                  "duplicate_object THEN NULL; END $do$;"}));
}

TEST(DiffDomainChecks, ComparedByNameAndRewrittenWholeWithQuotedNames) {
    SchemaLists lists;
    // The quote in both names and the percent sign in the second test three kinds of quoting that
    // meet in one statement: identifiers, string literals and format patterns.
    lists.scalars = {ScalarDescriptor{.name = "Pos'it%ive", .module = "o'k", .pg_type = "int4",
                                      .check_constraints = {"VALUE > 0", "VALUE < 100"}}};
    const auto schema = schema_of(std::move(lists));
    const auto expected = zorva::export_::scalar_check_constraints(schema);
    ASSERT_EQ(expected.size(), 2u);
    DbState current;
    current.schemas = {"o'k"};
    // Equal names, whatever the expressions behind them: nothing.
    current.domains = {DbDomain{"o'k", "Pos'it%ive", {expected[1].name, expected[0].name}}};
    EXPECT_TRUE(steps_of(schema, current).empty());

    // One of two names is missing. That is enough to drop all checks of the domain and add both
    // again, including the one that was already there.
    current.domains[0].checks = {expected[0].name};
    const auto steps = steps_of(schema, current);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].verb, Verb::Alter);
    EXPECT_EQ(steps[0].object_desc, "scalar type 'o'k::Pos'it%ive'");
    // The block is one line of SQL in which runs of 18 spaces stand between its clauses, and the
    // comparison is exact.
    const std::string gap(18, ' ');
    EXPECT_EQ(sqls(steps[0]),
              (std::vector<std::string>{
                  "DO $do$ DECLARE existing record; BEGIN" + gap + "FOR existing IN SELECT conname FROM pg_constraint" + gap +
                      "WHERE contypid = '\"o''k\".\"Pos''it%ive\"'::regtype AND contype = 'c' LOOP" + gap +
                      "EXECUTE format('ALTER DOMAIN \"o''k\".\"Pos''it%%ive\" DROP CONSTRAINT %I', existing.conname);" + gap +
                      "END LOOP; END $do$;",
                  "ALTER DOMAIN \"o'k\".\"Pos'it%ive\" ADD CONSTRAINT \"" + expected[0].name + "\" CHECK (VALUE > 0);",
                  "ALTER DOMAIN \"o'k\".\"Pos'it%ive\" ADD CONSTRAINT \"" + expected[1].name + "\" CHECK (VALUE < 100);"}));

    // A domain the schema does not declare is the removals' business.
    current.domains.push_back(DbDomain{"o'k", "Other", {"x"}});
    // The rewrite of the first domain is still needed, so the drop of Other comes as the second
    // step.
    const auto with_other = steps_of(schema, current);
    ASSERT_EQ(with_other.size(), 2u);
    EXPECT_EQ(with_other[1].verb, Verb::Drop);
}

TEST(DiffScalarFunctions, HashesDecideOnlyInMigrations) {
    SchemaLists lists;
    lists.functions = {FunctionDescriptor{.name = "same", .module = "default", .return_pg_type = "int8", .body = "1"},
                       FunctionDescriptor{.name = "changed", .module = "default", .return_pg_type = "int8", .body = "2"},
                       FunctionDescriptor{.name = "added", .module = "default", .return_pg_type = "int8", .body = "3"}};
    const auto schema = schema_of(std::move(lists));
    CannedCompiler compiler;
    compiler.bodies = {{"default::same", {"SELECT 1", false, false}},
                       {"default::changed", {"SELECT 2", false, false}},
                       {"default::added", {"SELECT 3", false, false}}};
    const auto ddl = zorva::export_::scalar_function_ddl_with_names(schema, compiler).value();
    DbState current;
    // The third field is compared with the hash of the DDL the export would write. The entry for
    // same is computed from that DDL and matches; 0000 stands for an older definition of changed;
    // added has no entry and so must be created.
    current.functions = {DbFunction{"default", "same", ddl_hash(ddl[0].ddl)}, DbFunction{"default", "changed", "0000"}};

    const auto migration = steps_of(schema, current, true, {}, compiler);
    ASSERT_EQ(migration.size(), 2u);
    EXPECT_EQ(migration[0].key, OpKey(OpKey::Function{"default", "changed"}));
    EXPECT_EQ(migration[0].verb, Verb::Alter);
    EXPECT_EQ(migration[0].object_desc, "function 'default::changed'");
    // With check_function_bodies off, PostgreSQL does not validate the body when it creates the
    // function. SET LOCAL lasts until the end of the transaction, so it has to run in the same one
    // as the definition after it.
    EXPECT_EQ(sqls(migration[0]), (std::vector<std::string>{"SET LOCAL check_function_bodies = off;", ddl[1].ddl}));
    EXPECT_EQ(migration[1].verb, Verb::Create);

    // A plain diff leaves the unchanged one alike.
    EXPECT_EQ(steps_of(schema, current, false, {}, compiler), migration);

    // Without its canned body the function cannot be compiled. The whole diff then fails with a
    // message naming the function and its source text, instead of leaving that one step out, and
    // diff_schema passes the same error on.
    compiler.bodies.erase("default::added");
    const auto failed = diff_inner(schema, current, true, {}, compiler);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "error in function 'default::added' body: cannot compile '3'");
    const auto flat = diff_schema(schema, current, compiler);
    ASSERT_FALSE(flat.has_value());
    EXPECT_EQ(flat.error(), failed.error());
}

TEST(DiffSchema, StatementsOfEveryStepWithDefaultInputs) {
    TypeDescriptor t = type("app", "T", {id_prop(), prop("n", "int8")});
    DbState current;
    current.schemas = {"app"};
    // The table already has the column id with its default and the trigger, so the type of n is
    // the one thing left to change. The USING clause is there because PostgreSQL has no implicit
    // cast from text to int8.
    current.tables = {DbTable{.schema = "app", .name = "T",
                              .columns = {{.name = "id", .pg_type = "uuid", .column_default = "uuidv7()"},
                                          {.name = "n", .pg_type = "text"}},
                              .triggers = {"zorva_cache_invalidate"}}};
    const auto out = diff_schema(schema_of({t}), current);
    ASSERT_TRUE(out.has_value()) << out.error();
    EXPECT_EQ(*out, (std::vector<std::string>{"ALTER TABLE \"app\".\"T\" ALTER COLUMN \"n\" TYPE int8 USING \"n\"::int8;"}));
}

TEST(DiffScalars, BlocksTakeATagTheirBodyDoesNotHold) {
    SchemaLists lists;
    // A dollar-quoted body ends at the first repeat of its tag, so a tag that occurs in the body
    // would cut the block short. Enum blocks otherwise use $$ and domain blocks $do$. The label $$
    // moves the first to $z$, and the check holding $do$ moves the second to $$.
    lists.enums = {EnumDescriptor{.name = "Mark", .module = "default", .members = {"$$"}}};
    lists.scalars = {ScalarDescriptor{.name = "Code", .module = "default", .pg_type = "text",
                                      .check_constraints = {"VALUE <> '$do$'"}}};
    const auto schema = schema_of(std::move(lists));
    const auto steps = steps_of(schema, DbState{});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(sqls(steps[0]), (std::vector<std::string>{"DO $z$ BEGIN CREATE TYPE \"public\".\"Mark\" AS ENUM ('$$'); "
                                                        "EXCEPTION WHEN duplicate_object THEN NULL; END $z$;"}));
    const std::string check = zorva::export_::scalar_check_constraints(schema)[0].name;
    EXPECT_EQ(sqls(steps[1]), (std::vector<std::string>{"DO $$ BEGIN CREATE DOMAIN \"public\".\"Code\" AS text\n    CONSTRAINT \"" +
                                                        check + "\" CHECK (VALUE <> '$do$'); EXCEPTION WHEN duplicate_object "
                                                        "THEN NULL; END $$;"}));
    DbState current = schema_to_db_state(schema);
    current.domains[0].checks = {"old"};
    const auto rewrite = steps_of(schema, current);
    ASSERT_EQ(rewrite.size(), 1u);
    // The block that drops the old checks contains the domain's name but not the check expression,
    // so $do$ is free here and stays.
    EXPECT_TRUE(sqls(rewrite[0])[0].starts_with("DO $do$ DECLARE existing record;"));
}

}  // namespace
