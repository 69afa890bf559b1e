// The normal form of a view or function: the text the export writes and the one PostgreSQL 18
// prints back for it agree; a change of meaning does not.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/diff/definition_hash.hpp"
#include "core/diff/sql_tokens.hpp"

// Its file-local names in a namespace of their own: a unity batch puts other diff tests beside them.
namespace definition_hash_test {
namespace {

using namespace zorva::diff;

// One definition in two spellings, which have to give the same hash; name labels a failure.
struct Pair {
    const char* name;
    const char* exported;
    const char* catalogue;  // as pg_get_viewdef or pg_get_functiondef print it
};

// Each catalogue text is what the server printed for the exported one.
const Pair kViews[] = {
    {"an interface over two tables of a module",
     "CREATE VIEW \"shop\".\"Named\" AS\n    SELECT \"id\", \"name\" FROM \"shop\".\"User\"\n    UNION ALL\n"
     "    SELECT \"id\", \"name\" FROM \"shop\".\"Product\";",
     " SELECT \"User\".id,\n    \"User\".name\n   FROM shop.\"User\"\nUNION ALL\n SELECT \"Product\".id,\n"
     "    \"Product\".name\n   FROM shop.\"Product\";"},
    {"tables of public and names that need their quotes",
     "CREATE VIEW \"public\".\"V\" AS\n    SELECT \"id\", \"Name\", \"select\" FROM \"public\".\"A\"\n    UNION ALL\n"
     "    SELECT \"id\", \"Name\", \"select\" FROM \"public\".\"B\";",
     " SELECT \"A\".id,\n    \"A\".\"Name\",\n    \"A\".\"select\"\n   FROM \"A\"\nUNION ALL\n SELECT \"B\".id,\n"
     "    \"B\".\"Name\",\n    \"B\".\"select\"\n   FROM \"B\";"},
    {"a junction view over one table",
     "CREATE VIEW \"m\".\"C.tags\" AS\n    SELECT source, target, \"w\" FROM \"m\".\"D.tags\";",
     " SELECT source,\n    target,\n    w\n   FROM m.\"D.tags\";"},
};

// These differences must not count: int8 as bigint, numeric(10,2) and varchar(20)[] without their
// lengths, VOLATILE left out because it is the default, the body's dollar tag, and public left off
// a type though not off the function's name. The trigger function needs a tag such as $z$ since
// its body holds $$, which would end a body opened with $$.
const Pair kFunctions[] = {
    {"parameters and a table returned",
     "CREATE OR REPLACE FUNCTION \"m\".\"f\"(\"x\" int8, \"y\" numeric(10,2), \"z\" varchar(20)[])\n"
     "RETURNS TABLE(\"name\" text, \"author_id\" uuid)\nLANGUAGE SQL STABLE\nAS $$ select 'a'::text, null::uuid $$;\n",
     "CREATE OR REPLACE FUNCTION m.f(x bigint, y numeric, z character varying[])\n RETURNS TABLE(name text, author_id uuid)\n"
     " LANGUAGE sql\n STABLE\nAS $function$ select 'a'::text, null::uuid $function$\n"},
    {"a set, volatile",
     "CREATE OR REPLACE FUNCTION \"m\".\"g\"(\"x\" timestamptz)\nRETURNS SETOF int8\nLANGUAGE SQL VOLATILE\n"
     "AS $$ select 1::int8 $$;\n",
     "CREATE OR REPLACE FUNCTION m.g(x timestamp with time zone)\n RETURNS SETOF bigint\n LANGUAGE sql\n"
     "AS $function$ select 1::int8 $function$\n"},
    {"a trigger function of public",
     "CREATE OR REPLACE FUNCTION \"public\".\"h\"()\nRETURNS trigger LANGUAGE plpgsql AS $z$ begin return '$$'; end $z$;",
     "CREATE OR REPLACE FUNCTION public.h()\n RETURNS trigger\n LANGUAGE plpgsql\nAS $function$ begin return '$$'; end "
     "$function$\n"},
    {"types of the user's schemas",
     "CREATE OR REPLACE FUNCTION \"public\".\"k\"(\"a\" \"public\".\"Mood\", \"b\" \"shop\".\"Mood\"[])\n"
     "RETURNS \"public\".\"Mood\"\nLANGUAGE SQL IMMUTABLE\nAS $$ select $1 $$;\n",
     "CREATE OR REPLACE FUNCTION public.k(a \"Mood\", b shop.\"Mood\"[])\n RETURNS \"Mood\"\n LANGUAGE sql\n IMMUTABLE\n"
     "AS $function$ select $1 $function$\n"},
};

// A view is exported with its CREATE VIEW head while the catalogue gives the SELECT alone, so the
// hash cannot depend on the view's name. The printed UNION ALL branches put the table in front of
// each column, "User".id for "id", and each prefix belongs to its own branch's table.
TEST(DefinitionHash, TheExportsTextAndTheCataloguesAgree) {
    for (const auto& p : kViews) {
        const auto exported = view_definition_hash(p.exported);
        // Both hashes are optional, and two empty ones compare equal. Without this check a text
        // that neither spelling gives a hash for would pass as agreement.
        ASSERT_TRUE(exported.has_value()) << p.name;
        EXPECT_EQ(exported, view_definition_hash(p.catalogue)) << p.name;
    }
    for (const auto& p : kFunctions) {
        const auto exported = function_definition_hash(p.exported);
        ASSERT_TRUE(exported.has_value()) << p.name;
        EXPECT_EQ(exported, function_definition_hash(p.catalogue)) << p.name;
    }
}

// The text may be in the exported or the printed spelling: the hash does not tell them apart, so
// the change alone has to make the difference.
struct Change {
    const char* name;
    const char* text;  // the first view or function of the tables above, changed
};

TEST(DefinitionHash, AChangeOfMeaningShows) {
    // The base for the cases that follow. The comparison is between optionals, so a changed text
    // may answer with another hash or with none.
    const auto view = view_definition_hash(kViews[0].exported);
    const Change views[] = {
        {"another column", "CREATE VIEW \"shop\".\"Named\" AS SELECT \"id\", \"code\" FROM \"shop\".\"User\" UNION ALL "
                           "SELECT \"id\", \"name\" FROM \"shop\".\"Product\";"},
        {"a column named otherwise", "CREATE VIEW \"shop\".\"Named\" AS SELECT \"id\", \"name\" AS \"n\" FROM \"shop\".\"User\" "
                                     "UNION ALL SELECT \"id\", \"name\" FROM \"shop\".\"Product\";"},
        {"another table", "CREATE VIEW \"shop\".\"Named\" AS SELECT \"id\", \"name\" FROM \"shop\".\"Users\" UNION ALL "
                          "SELECT \"id\", \"name\" FROM \"shop\".\"Product\";"},
        {"another schema", "CREATE VIEW \"shop\".\"Named\" AS SELECT \"id\", \"name\" FROM \"public\".\"User\" UNION ALL "
                           "SELECT \"id\", \"name\" FROM \"shop\".\"Product\";"},
        {"a branch more", " SELECT \"User\".id, \"User\".name FROM shop.\"User\" UNION ALL SELECT \"Product\".id, "
                          "\"Product\".name FROM shop.\"Product\" UNION ALL SELECT \"Org\".id, \"Org\".name FROM shop.\"Org\";"},
        {"a name's case", " SELECT \"User\".id, \"User\".\"Name\" FROM shop.\"User\" UNION ALL SELECT \"Product\".id, "
                          "\"Product\".name FROM shop.\"Product\";"},
    };
    for (const auto& c : views) EXPECT_NE(view_definition_hash(c.text), view) << c.name;

    // Outside the body blanks do not count; inside it each character does, so a body without its
    // leading blank is another one. Leaving STABLE out means the default, VOLATILE, and is a
    // change, whereas leaving out a written VOLATILE above is not.
    const auto function = function_definition_hash(kFunctions[0].exported);
    const Change functions[] = {
        {"the body", "CREATE FUNCTION m.f(x bigint, y numeric, z character varying[]) RETURNS TABLE(name text, author_id uuid) "
                     "LANGUAGE sql STABLE AS $$ select 'b'::text, null::uuid $$"},
        {"the body's spacing", "CREATE FUNCTION m.f(x bigint, y numeric, z character varying[]) RETURNS TABLE(name text, "
                               "author_id uuid) LANGUAGE sql STABLE AS $$select 'a'::text, null::uuid $$"},
        {"a parameter's type", "CREATE FUNCTION m.f(x integer, y numeric, z character varying[]) RETURNS TABLE(name text, "
                               "author_id uuid) LANGUAGE sql STABLE AS $$ select 'a'::text, null::uuid $$"},
        {"a parameter's name", "CREATE FUNCTION m.f(w bigint, y numeric, z character varying[]) RETURNS TABLE(name text, "
                               "author_id uuid) LANGUAGE sql STABLE AS $$ select 'a'::text, null::uuid $$"},
        {"a column returned", "CREATE FUNCTION m.f(x bigint, y numeric, z character varying[]) RETURNS TABLE(name text, "
                              "author_id text) LANGUAGE sql STABLE AS $$ select 'a'::text, null::uuid $$"},
        {"the volatility", "CREATE FUNCTION m.f(x bigint, y numeric, z character varying[]) RETURNS TABLE(name text, "
                           "author_id uuid) LANGUAGE sql AS $$ select 'a'::text, null::uuid $$"},
        {"a further attribute", "CREATE FUNCTION m.f(x bigint, y numeric, z character varying[]) RETURNS TABLE(name text, "
                                "author_id uuid) LANGUAGE sql STABLE STRICT AS $$ select 'a'::text, null::uuid $$"},
        {"the language", "CREATE FUNCTION m.f(x bigint, y numeric, z character varying[]) RETURNS TABLE(name text, "
                         "author_id uuid) LANGUAGE plpgsql STABLE AS $$ select 'a'::text, null::uuid $$"},
    };
    for (const auto& c : functions) EXPECT_NE(function_definition_hash(c.text), function) << c.name;
}

TEST(DefinitionHash, OtherShapesHaveNone) {
    // In order: a SELECT without FROM, a WHERE, a UNION that drops duplicates, a table alias, a
    // column prefixed with a table that is not selected from, a quoted name left open, and an
    // empty text.
    for (const char* text : {" SELECT 1;", " SELECT a.id FROM a WHERE a.id IS NOT NULL;",
                             " SELECT a.id FROM a UNION SELECT b.id FROM b;", " SELECT a.id FROM a x;", " SELECT b.id FROM a;",
                             "CREATE VIEW v AS SELECT \"id FROM a;", ""}) {
        EXPECT_FALSE(view_definition_hash(text).has_value()) << text;
    }
    // For a function the body has to stand in dollar quotes: a string literal, the two literals of
    // a C function and a BEGIN ATOMIC body are refused, as are a body that never ends and a view's
    // text.
    for (const char* text : {"CREATE FUNCTION f() RETURNS int8 LANGUAGE sql AS 'select 1'",
                             "CREATE FUNCTION f() RETURNS int8 LANGUAGE c AS 'lib', 'f'",
                             "CREATE FUNCTION f() RETURNS int8 LANGUAGE sql BEGIN ATOMIC SELECT 1; END",
                             "CREATE FUNCTION f() RETURNS int8 LANGUAGE sql AS $$ select 1",
                             "CREATE VIEW v AS SELECT a FROM b"}) {
        EXPECT_FALSE(function_definition_hash(text).has_value()) << text;
    }
}

// Where the state records the normal form it decides; a state without one compares texts.
TEST(DefinitionHash, AStateHoldsADefinitionByItsTextOrItsNormalForm) {
    // The two spellings differ in body and agree in normal. The calls below pass what a state has
    // recorded, the body first and the normal form second, with the target last.
    const DefinitionHashes target = view_hashes(kViews[0].exported);
    const DefinitionHashes catalogue = view_hashes(kViews[0].catalogue);
    EXPECT_TRUE(holds_definition(target.body, target.normal, target));
    EXPECT_TRUE(holds_definition(target.body, std::nullopt, target));
    // The bodies differ here, so the equal normal form is what makes this hold; the next call has
    // the same body without it and does not hold.
    EXPECT_TRUE(holds_definition(catalogue.body, catalogue.normal, target));
    EXPECT_FALSE(holds_definition(catalogue.body, std::nullopt, target));
    EXPECT_FALSE(holds_definition(catalogue.body, "0000000000000000", target));
}

TEST(SqlTokens, NamesQuotesBodiesAndComments) {
    const auto tokens = sql_tokens("Select \"A\"\"b\" -- x\n, e'it''s\\'' /* a /* b */ */ $t$ $$ $t$ $1 12.5e-3 ::");
    ASSERT_TRUE(tokens.has_value());
    std::vector<std::pair<SqlToken::Kind, std::string>> got;
    for (const auto& t : *tokens) got.emplace_back(t.kind, t.text);
    using K = SqlToken::Kind;
    // A literal keeps its prefix and quotes as written, whereas a quoted name and a dollar body
    // are handed over without theirs. $1 counts as a literal, and :: is one symbol, not two.
    EXPECT_EQ(got, (std::vector<std::pair<K, std::string>>{{K::Name, "select"},
                                                          {K::QuotedName, "A\"b"},
                                                          {K::Symbol, ","},
                                                          {K::Literal, "e'it''s\\''"},
                                                          {K::DollarBody, " $$ "},
                                                          {K::Literal, "$1"},
                                                          {K::Literal, "12.5e-3"},
                                                          {K::Symbol, "::"}}));
    // A quote, body or comment that never ends makes the whole scan fail, with no tokens for the
    // part already read.
    for (const char* open : {"\"a", "'a", "$$ a", "/* a"}) EXPECT_FALSE(sql_tokens(open).has_value()) << open;
}

}  // namespace
}  // namespace definition_hash_test
