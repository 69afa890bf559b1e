// The diff on a real server: what the export creates is what the implied state says, a diff from
// nothing builds what the export builds, and migrations between schemas reach the catalogue the
// second schema's export has while keeping the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "core/diff/diff_engine.hpp"
#include "core/diff/implied_state.hpp"
#include "core/export/export_schema.hpp"
#include "core/stdlib/ddl.hpp"
#include "diff_support.hpp"
#include "evolutions.hpp"
#include "export/builders.hpp"
#include "export/kitchen_sink.hpp"
#include "support/pg.hpp"

namespace {

using namespace zorva::diff;
using zorva::testing::PgSession;

// User schemas only: the internal one is the same everywhere.
constexpr const char* kUserSchema = "n.nspname !~ '^pg_' AND n.nspname NOT IN ('information_schema', '_zorva')";

// Puts the schema filter in place of each {user}. The filter does not contain that marker, so the
// loop ends. It refers to the alias n, which a query must give to pg_namespace, and it is made of
// AND terms alone, so callers may append further AND conditions without brackets.
std::string query(std::string select) {
    const std::string where = kUserSchema;
    std::string::size_type at;
    while ((at = select.find("{user}")) != std::string::npos) select.replace(at, 6, where);
    return select;
}

// Runs a query of one text column. A failing query is recorded as a test failure and yields an
// empty list, so the caller carries on. The lines are sorted here because the queries give no
// order and expect_same_lines needs sorted input.
std::vector<std::string> rows(PgSession& s, const std::string& sql) {
    auto out = s.column0(sql, {});
    EXPECT_TRUE(out.has_value()) << (out ? "" : out.error()) << "\nin: " << sql;
    std::vector<std::string> lines;
    for (const auto& v : out.value_or(decltype(out)::value_type{})) lines.push_back(v.value_or("<null>"));
    std::ranges::sort(lines);
    return lines;
}

// The catalogue by part, each part a sorted list of lines. Unique constraints appear as the unique
// indexes behind them, without the names PostgreSQL chose; composite types without comments.
std::map<std::string, std::vector<std::string>> catalogue(PgSession& s) {
    // Column positions are left out on purpose of comparison: a column added by ALTER TABLE stands
    // last, while the export may create it elsewhere. The order of enum labels and composite
    // fields does count and is part of the line. Checks on domains have no table to join through,
    // so they appear under domains and not under constraints. A new part must return one text
    // column and use the alias n.
    static const std::map<std::string, std::string> kParts = {
        {"schemas", "SELECT n.nspname FROM pg_namespace n WHERE {user}"},
        {"columns",
         "SELECT n.nspname || '.' || c.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || "
         "CASE WHEN a.attnotnull THEN ' not null' ELSE '' END || coalesce(' default ' || pg_get_expr(d.adbin, d.adrelid), '') "
         "|| CASE WHEN a.attgenerated <> '' THEN ' generated' ELSE '' END "
         "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
         "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
         "WHERE c.relkind IN ('r', 'p', 'v') AND a.attnum > 0 AND NOT a.attisdropped AND {user}"},
        {"constraints",
         "SELECT n.nspname || '.' || c.relname || ' ' || co.conname || ' ' || pg_get_constraintdef(co.oid) "
         "FROM pg_constraint co JOIN pg_class c ON c.oid = co.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
         "WHERE co.contype IN ('c', 'f', 'p', 'x') AND {user}"},
        {"unique indexes",
         "SELECT regexp_replace(pg_get_indexdef(i.indexrelid), '^CREATE UNIQUE INDEX (\"[^\"]*\"|\\S+) ON ', 'UNIQUE ON ') "
         "FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
         "WHERE i.indisunique AND {user}"},
        {"indexes",
         "SELECT pg_get_indexdef(i.indexrelid) FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid "
         "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE NOT i.indisunique AND {user}"},
        {"triggers",
         "SELECT pg_get_triggerdef(t.oid) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
         "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE NOT t.tgisinternal AND {user}"},
        {"functions",
         "SELECT p.oid::regprocedure::text || ' ' || pg_get_functiondef(p.oid) FROM pg_proc p "
         "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE p.prokind = 'f' AND {user}"},
        {"views",
         "SELECT n.nspname || '.' || c.relname || ' ' || pg_get_viewdef(c.oid) FROM pg_class c "
         "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind = 'v' AND {user}"},
        {"enums",
         "SELECT n.nspname || '.' || t.typname || ' ' || string_agg(e.enumlabel, ',' ORDER BY e.enumsortorder) "
         "FROM pg_type t JOIN pg_enum e ON e.enumtypid = t.oid JOIN pg_namespace n ON n.oid = t.typnamespace "
         "WHERE {user} GROUP BY n.nspname, t.typname"},
        {"domains",
         "SELECT n.nspname || '.' || t.typname || ' ' || format_type(t.typbasetype, t.typtypmod) || ' ' || "
         "coalesce((SELECT string_agg(co.conname || ' ' || pg_get_constraintdef(co.oid), '; ' ORDER BY co.conname) "
         "FROM pg_constraint co WHERE co.contypid = t.oid), '') "
         "FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace WHERE t.typtype = 'd' AND {user}"},
        {"composites",
         "SELECT n.nspname || '.' || c.relname || ' ' || string_agg(a.attname || ' ' || format_type(a.atttypid, "
         "a.atttypmod), ', ' ORDER BY a.attnum) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
         "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
         "WHERE c.relkind = 'c' AND {user} GROUP BY n.nspname, c.relname"},
        {"sequences",
         "SELECT n.nspname || '.' || c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
         "WHERE c.relkind = 'S' AND {user}"},
    };
    std::map<std::string, std::vector<std::string>> out;
    // Both sides of a comparison get the same set of parts, even where a part has no lines, so
    // looking one up with at() cannot throw.
    for (const auto& [part, sql] : kParts) out[part] = rows(s, query(sql));
    return out;
}

// Equal sorted lists, or a failure listing the lines only one side has.
void expect_same_lines(const std::vector<std::string>& left, const std::vector<std::string>& right, const std::string& what) {
    std::vector<std::string> only_left, only_right;
    std::ranges::set_difference(left, right, std::back_inserter(only_left));
    std::ranges::set_difference(right, left, std::back_inserter(only_right));
    std::string text;
    for (const auto& l : only_left) text += "\n  only in the first: " + l;
    for (const auto& r : only_right) text += "\n  only in the second: " + r;
    EXPECT_TRUE(left == right) << what << text;
}

void expect_same_catalogue(PgSession& a, PgSession& b) {
    const auto left = catalogue(a);
    const auto right = catalogue(b);
    // Two empty catalogues would compare equal, for instance after a failed script or query. Each
    // schema compared here is expected to have columns and triggers, so an empty list on the right
    // is reported.
    EXPECT_FALSE(right.at("columns").empty() || right.at("triggers").empty());
    for (const auto& [part, lines] : right) expect_same_lines(left.at(part), lines, part);
}

// Gives each test one database with the internal schema in a_, and a second one on request.
// Exports and diffs build on that internal schema, so it is installed before anything else.
class DiffServer : public zorva::testing::PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only. Without
        // this check the code would go on to connect to a database that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        a_ = std::make_unique<PgSession>(dsn());
        a_->exec(zorva::stdlib::export_stdlib());
    }

    // A second fresh database, with the internal schema.
    PgSession& second() {
        b_db_ = std::make_unique<zorva::testing::TempDatabase>(zorva::testing::server_dsn());
        b_ = std::make_unique<PgSession>(b_db_->dsn());
        b_->exec(zorva::stdlib::export_stdlib());
        return *b_;
    }

    // The ASSERT leaves this helper only, not the test that called it. A caller that must stop
    // after a failed export has to check for failures itself.
    static void export_into(PgSession& s, const zorva::schema::SchemaDescriptor& schema,
                            const zorva::testing::CannedCompiler& compiler) {
        const auto script = zorva::export_::export_schema(schema, compiler);
        ASSERT_TRUE(script.has_value()) << script.error().message();
        s.exec(*script);
    }

    std::unique_ptr<PgSession> a_;
    // Declared before b_ so that it is destroyed after it: the session closes before its database
    // goes away.
    std::unique_ptr<zorva::testing::TempDatabase> b_db_;
    std::unique_ptr<PgSession> b_;
};

// Per table: user triggers, checks, foreign keys and non-unique indexes, by name.
std::vector<std::string> implied_names(const DbState& state) {
    std::vector<std::string> out;
    for (const auto& t : state.tables) {
        // The module default is the schema public on the server; other modules keep their own
        // name.
        const std::string table = (t.schema == "default" ? "public" : t.schema) + "." + t.name;
        for (const auto& name : t.triggers) out.push_back(table + " trigger " + name);
        for (const auto& c : t.checks) out.push_back(table + " check " + c.constraint_name);
        for (const auto& k : t.foreign_keys) {
            // The source key of a junction table is skipped here by its column, and in
            // catalogue_names by the table's and the key's name.
            if (k.local_column != "source") out.push_back(table + " fkey " + k.constraint_name);
        }
        for (const auto& i : t.indexes) {
            // Unique indexes are left out on both sides, as PostgreSQL may have chosen their
            // names.
            if (!i.is_unique) out.push_back(table + " index " + i.name);
        }
    }
    std::ranges::sort(out);
    return out;
}

std::vector<std::string> catalogue_names(PgSession& s) {
    const std::string table = "n.nspname || '.' || c.relname";
    const std::string from = " JOIN pg_class c ON c.oid = {rel} JOIN pg_namespace n ON n.oid = c.relnamespace WHERE {user}";
    // Fills {rel} with the column that points to the table and leaves {user} for query() to
    // replace. The text ends in the WHERE clause, so each use below can add its own AND condition.
    const auto on = [&](std::string rel) {
        std::string f = from;
        f.replace(f.find("{rel}"), 5, rel);
        return f;
    };
    std::vector<std::string> out;
    // Junction tables are recognised by the dot in their name, as in Post.tags. The backslashes in
    // the LIKE pattern make the underscores literal; otherwise each would match any character.
    for (const auto& part : {
             "SELECT " + table + " || ' trigger ' || t.tgname FROM pg_trigger t" + on("t.tgrelid") + " AND NOT t.tgisinternal",
             "SELECT " + table + " || ' check ' || co.conname FROM pg_constraint co" + on("co.conrelid") + " AND co.contype = 'c'",
             "SELECT " + table + " || ' fkey ' || co.conname FROM pg_constraint co" + on("co.conrelid") + " AND co.contype = 'f'" +
                 // A junction table's source key is left to PostgreSQL to name: nothing compares it by name.
                 " AND NOT (c.relname LIKE '%.%' AND co.conname LIKE '%\\_source\\_fkey')",
             "SELECT " + table + " || ' index ' || ic.relname FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid" +
                 on("i.indrelid") + " AND NOT i.indisunique",
         }) {
        for (auto& line : rows(s, query(part))) out.push_back(std::move(line));
    }
    std::ranges::sort(out);
    return out;
}

// Against its own implied state a schema has nothing to do in a migration but create the schemas
// of modules that only functions, globals or aliases use; a plain diff writes functions and views
// again too.
TEST(DiffAgainstImpliedState, NothingToDoButUnimpliedModules) {
    // This test needs no server: the implied state stands in for the database, so a step that
    // should not be there points to a disagreement between that state and the diff.
    std::vector<std::pair<std::string, zorva::schema::SchemaDescriptor>> schemas;
    schemas.emplace_back("kitchen sink", zorva::testing::kitchen_sink_schema());
    for (auto& e : zorva::testing::evolutions()) {
        schemas.emplace_back(e.name + " before", std::move(e.before));
        schemas.emplace_back(e.name + " after", std::move(e.after));
    }
    // One compiler has to serve all the schemas, so the two sets of canned results are merged. For
    // bodies and handlers insert() keeps an entry that is already present, while the last three
    // fields are replaced by those of the kitchen sink.
    auto compiler = zorva::testing::evolution_compiler();
    const auto sink = zorva::testing::kitchen_sink_compiler();
    compiler.bodies.insert(sink.bodies.begin(), sink.bodies.end());
    compiler.handlers.insert(sink.handlers.begin(), sink.handlers.end());
    compiler.expressions = sink.expressions;
    compiler.defaults = sink.defaults;
    compiler.rewrites = sink.rewrites;
    // A module of functions alone.
    zorva::schema::SchemaLists lists;
    lists.types = {zorva::testing::build::type("default", "T", {zorva::testing::build::id_prop()})};
    lists.functions = {zorva::schema::FunctionDescriptor{.name = "total", .module = "app", .return_pg_type = "int8",
                                                         .volatility = "stable", .body = "sum(Counter.n)"}};
    schemas.emplace_back("functions alone", zorva::testing::build::schema_of(std::move(lists)));
    for (const auto& [name, schema] : schemas) {
        SCOPED_TRACE(name);
        // The state and the diff use the same compiler, so whatever is compiled comes out the same
        // on both sides and cannot cause a step.
        const DbState state = schema_to_db_state(schema, compiler);
        for (const bool migration : {true, false}) {
            const auto steps = diff_inner(schema, state, migration, {}, compiler);
            ASSERT_TRUE(steps.has_value()) << steps.error();
            for (const auto& step : *steps) {
                // Module steps are tolerated in both modes, but only as creations. Functions and
                // views may appear in a plain diff alone. Any other step fails with its prompt as
                // the message.
                const bool module = std::holds_alternative<OpKey::Module>(step.key.value) && step.verb == Verb::Create;
                const bool rewritten = std::holds_alternative<OpKey::Function>(step.key.value) ||
                                       std::holds_alternative<OpKey::View>(step.key.value);
                EXPECT_TRUE(module || (!migration && rewritten)) << step.prompt;
            }
        }
        // The loop above has already asserted that this same call succeeds, so the result can be
        // dereferenced without another check.
        const auto module_steps = std::ranges::count_if(*diff_inner(schema, state, true, {}, compiler), [](const auto& s) {
            return std::holds_alternative<OpKey::Module>(s.key.value);
        });
        // Narrows what the loop allows: only the schema whose module app holds nothing but a
        // function may ask for a module, and it must ask for exactly one.
        EXPECT_EQ(module_steps, name == "functions alone" ? 1 : 0);
    }
}

TEST_F(DiffServer, TheExportCreatesTheNamesOfTheImpliedState) {
    const auto schema = zorva::testing::kitchen_sink_schema();
    const auto compiler = zorva::testing::kitchen_sink_compiler();
    export_into(*a_, schema, compiler);
    // Only names are compared here, since the state is matched against the database by them. The
    // definitions behind the names are covered by the tests that compare whole catalogues.
    expect_same_lines(catalogue_names(*a_), implied_names(schema_to_db_state(schema, compiler)), "names");
}

TEST_F(DiffServer, TheExportsOfTheEvolutionsCreateTheNamesOfTheirImpliedStates) {
    const auto compiler = zorva::testing::evolution_compiler();
    for (const auto& e : zorva::testing::evolutions()) {
        SCOPED_TRACE(e.name);
        // Each evolution gets a database of its own, so objects of one cannot show up in the names
        // of the next. The session is declared after the database and therefore closes first.
        zorva::testing::TempDatabase db(zorva::testing::server_dsn());
        PgSession s(db.dsn());
        s.exec(zorva::stdlib::export_stdlib());
        export_into(s, e.after, compiler);
        expect_same_lines(catalogue_names(s), implied_names(schema_to_db_state(e.after, compiler)), "names");
    }
}

TEST_F(DiffServer, ADiffFromNothingBuildsWhatTheExportBuilds) {
    const auto schema = zorva::testing::kitchen_sink_schema();
    const auto compiler = zorva::testing::kitchen_sink_compiler();
    const auto statements = diff_schema(schema, DbState{}, compiler);
    ASSERT_TRUE(statements.has_value()) << statements.error();
    // A single transaction makes the script all or nothing, and it is also what gives SET LOCAL
    // statements their effect, as PostgreSQL ignores them outside one.
    std::string script = "BEGIN;\n";
    for (const auto& sql : *statements) script += sql + "\n";
    a_->exec(script + "COMMIT;");
    PgSession& b = second();
    // The same schema is exported into a separate database, which serves as the reference for what
    // the diff has built.
    export_into(b, schema, compiler);
    expect_same_catalogue(*a_, b);
}

// The parameter is the index of an evolution and whether the diff runs as a migration. The fixture
// derives from DiffServer, so the parameter comes in through WithParamInterface and not through
// TestWithParam.
class DiffRoundTrip : public DiffServer, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(DiffRoundTrip, ReachesTheExportOfTheSecondSchemaAndKeepsTheRows) {
    const auto [index, migration] = GetParam();
    auto e = std::move(zorva::testing::evolutions().at(static_cast<std::size_t>(index)));
    if (migration && e.plain_only) GTEST_SKIP() << "the fill step makes the column NOT NULL in a migration";
    const auto compiler = zorva::testing::evolution_compiler();
    // The order matters: the old schema is created, then filled with rows, and only then changed,
    // so the steps have to cope with existing data.
    export_into(*a_, e.before, compiler);
    a_->exec(e.rows);
    // The diff starts from the state implied by the old schema and not from one read off the
    // server. The test therefore also depends on that state being true to the export.
    const auto steps = diff_inner(e.after, schema_to_db_state(e.before, compiler), migration, {}, compiler);
    ASSERT_TRUE(steps.has_value()) << steps.error();
    zorva::testing::run_steps(*a_, *steps);
    // Failures inside the helpers do not end the test by themselves. Stopping here keeps a broken
    // migration from being followed by misleading differences in the catalogue.
    ASSERT_FALSE(HasFailure());
    // The catalogue says nothing about the data, so a query of the evolution's own checks that the
    // rows came through with the expected values.
    EXPECT_EQ(zorva::testing::query_scalar(dsn(), e.check), e.expected);

    PgSession& b = second();
    export_into(b, e.after, compiler);
    // The migrated database is compared with a fresh export of the new schema, so anything left
    // over from the old one is reported as well as anything missing.
    expect_same_catalogue(*a_, b);
}

// Range leaves out its upper bound, so the indexes run from 0 to the last evolution, and a new
// evolution is picked up without a change here. Each one runs twice, once per value of Bool.
INSTANTIATE_TEST_SUITE_P(Evolutions, DiffRoundTrip,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(zorva::testing::evolutions().size())),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             // GoogleTest wants names that are unique and made of letters, digits
                             // and underscores, so the name of an evolution has to keep to that.
                             // The ending tells its two runs apart.
                             return zorva::testing::evolutions().at(static_cast<std::size_t>(std::get<0>(info.param))).name +
                                    (std::get<1>(info.param) ? "InAMigration" : "Plainly");
                         });

}  // namespace
