// User triggers, rewrite triggers and signal triggers.
#include <gtest/gtest.h>

#include <string>

#include "builders.hpp"
#include "canned_compiler.hpp"
#include "core/export/names.hpp"
#include "core/export/signal_triggers.hpp"
#include "core/export/user_triggers.hpp"

namespace {

using namespace zorva::export_;
using namespace zorva::testing::build;
using zorva::testing::CannedCompiler;

// Last declaration before BEGIN in the functions of user and rewrite triggers; signal triggers do
// without it. The argument true makes current_setting return NULL instead of raising an error when
// the setting is not defined in the session.
const char* const kGlobals = "\t\"__zorva_json_globals__\" jsonb := nullif(current_setting('zorva.globals', true), '')::jsonb;\n";

// Fixes the whole text for one trigger: a function and a trigger of the same name, both in the
// schema of the table. The handler's query runs as the source of a FOR loop with an empty body,
// which discards the rows it returns.
TEST(UserTriggers, TriggerText) {
    TypeDescriptor post = type("blog", "Post", {id_prop()});
    post.triggers = {TriggerDescriptor{.on = 5, .timing = "Before", .handler = "insert Log {}"}};
    CannedCompiler compiler;
    // The two trailing semicolons must be gone from the function text, since a semicolon between
    // the query and LOOP would be a syntax error.
    compiler.handlers = {{"insert Log {}", "WITH i AS (INSERT INTO \"blog\".\"Log\" DEFAULT VALUES RETURNING 1) SELECT 1;;"}};
    const auto infos = user_trigger_infos(schema_of({post}), compiler).value();
    ASSERT_EQ(infos.size(), 1u);
    // The name is hashed from the SQL as the compiler returned it, semicolons included, and not
    // from the trimmed text that ends up in the function.
    const std::string name =
        trigger_ddl_name("Post", post.triggers[0], "WITH i AS (INSERT INTO \"blog\".\"Log\" DEFAULT VALUES RETURNING 1) SELECT 1;;");
    EXPECT_EQ(infos[0], (DeletionTriggerInfo{
                            "blog", "Post", name,
                            "CREATE OR REPLACE FUNCTION \"blog\".\"" + name +
                                "\"()\nRETURNS trigger LANGUAGE plpgsql AS $$\nDECLARE\n\t_zorva_trigger_result record;\n" +
                                kGlobals +
                                "BEGIN\nFOR _zorva_trigger_result IN WITH i AS (INSERT INTO \"blog\".\"Log\" DEFAULT VALUES "
                                "RETURNING 1) SELECT 1 LOOP\nEND LOOP;\nIF TG_OP = 'DELETE' THEN RETURN OLD; ELSE RETURN NEW; END IF;\nEND;\n"
                                "$$;\n\nCREATE OR REPLACE TRIGGER \"" +
                                name + "\"\nBEFORE INSERT OR DELETE ON \"blog\".\"Post\"\nFOR EACH ROW EXECUTE FUNCTION "
                                       "\"blog\".\"" +
                                name + "\"();\n\n"}));
}

// The return value decides what happens to the row. PostgreSQL ignores it for an AFTER row
// trigger, so NULL will do there. A BEFORE trigger that returned NULL would cancel the operation,
// so it returns NEW, or OLD for a DELETE, which has no NEW row.
TEST(UserTriggers, TimingWordsAndReturnStatements) {
    struct Case {
        std::uint8_t on;
        const char* timing;
        const char* words;
        const char* ret;
    };
    // Mask 3 has no DELETE bit and can return NEW outright, whereas 6 = 2 + 4 mixes UPDATE and
    // DELETE and must test TG_OP at run time. The last case shows that timing words are matched by
    // exact case: "before" is copied as written and still gets a row-returning statement.
    const Case cases[] = {
        {1, "After", "AFTER INSERT", "RETURN NULL;"},
        {6, "After", "AFTER UPDATE OR DELETE", "RETURN NULL;"},
        {2, "Before", "BEFORE UPDATE", "RETURN NEW;"},
        {4, "Before", "BEFORE DELETE", "RETURN OLD;"},
        {3, "InsteadOf", "INSTEAD OF INSERT OR UPDATE", "RETURN NEW;"},
        {6, "before", "before UPDATE OR DELETE", "IF TG_OP = 'DELETE' THEN RETURN OLD; ELSE RETURN NEW; END IF;"},
    };
    for (const auto& c : cases) {
        TypeDescriptor t = type("default", "T");
        t.triggers = {TriggerDescriptor{.on = c.on, .timing = c.timing, .handler = "h"}};
        CannedCompiler compiler;
        compiler.handlers = {{"h", "SELECT 1"}};
        const auto infos = user_trigger_infos(schema_of({t}), compiler).value();
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_NE(infos[0].ddl.find(std::string("LOOP\nEND LOOP;\n") + c.ret + "\nEND;"), std::string::npos) << c.ret;
        EXPECT_NE(infos[0].ddl.find(std::string("\n") + c.words + " ON \"public\".\"T\"\n"), std::string::npos) << c.words;
    }
}

// Neither 0 nor 8 holds a known event bit. The call count proves that such triggers are dropped
// before their handler is compiled, so a handler that does not compile cannot fail the schema
// through a trigger that would never exist.
TEST(UserTriggers, AMaskWithoutEventsHasNoTrigger) {
    TypeDescriptor t = type("default", "T");
    t.triggers = {TriggerDescriptor{.on = 0, .timing = "After", .handler = "never compiled"},
                  TriggerDescriptor{.on = 8, .timing = "After", .handler = "never compiled"}};
    CannedCompiler compiler;
    EXPECT_TRUE(user_trigger_infos(schema_of({t}), compiler).value().empty());
    EXPECT_TRUE(user_trigger_names(schema_of({t}), compiler).empty());
    EXPECT_EQ(compiler.calls, 0);
}

// The slug is rewritten on INSERT and UPDATE (3 = 1 + 2), the title and the editor link on UPDATE
// only. An INSERT therefore has one rewrite and an UPDATE three, which the expected hashes below
// depend on.
TypeDescriptor stamped() {
    TypeDescriptor t = type("default", "Doc", {id_prop(), prop("slug"), prop("title")});
    t.properties[1].rewrites = {RewriteEntry{.on = 3, .handler = "str_lower(.title)"}};
    t.properties[2].rewrites = {RewriteEntry{.on = 2, .handler = "str_trim(.title)"}};
    t.links = {link_to("editor", "default::User")};
    t.links[0].rewrites = {RewriteEntry{.on = 2, .handler = "global user"}};
    return t;
}

// The flag at the end of each canned rewrite picks the variant. With false the value is assigned
// to NEW in a BEFORE trigger; with true it is written by an UPDATE statement in an AFTER trigger.
// One event can need both, each with its own function and name.
TEST(RewriteTriggers, BeforeAndAfterVariants) {
    const TypeDescriptor doc = stamped();
    const auto schema = schema_of({doc});
    CannedCompiler compiler;
    // Rewrites are compiled for one event bit at a time, so the slug entry with mask 3 is looked
    // up under 1 and again under 2.
    compiler.rewrites[{"default::Doc", 1}] = {{"slug", "lower(NEW.\"title\")", false}};
    compiler.rewrites[{"default::Doc", 2}] = {{"slug", "lower(NEW.\"title\")", false},
                                              {"title", "btrim(NEW.\"title\")", true},
                                              {"editor_id", "(__zorva_json_globals__->>'user')::uuid", true}};
    const auto infos = user_trigger_infos(schema, compiler).value();
    ASSERT_EQ(infos.size(), 3u);  // INSERT before, UPDATE before, UPDATE after

    // The hash takes the table, the event, the source text of the entries that apply to that event
    // and the columns this variant sets. The UPDATE-only entries are left out here, so editing the
    // title rewrite does not rename the INSERT trigger.
    const std::string ins = "Doc_rw_ins_" + short_hash({"Doc", "ins", "slug:str_lower(.title)", "slug"}, 12);
    EXPECT_EQ(infos[0].name, ins);
    // The values are first selected into a record and then assigned, so an expression reads NEW as
    // it came in and not as changed by an earlier assignment.
    EXPECT_EQ(infos[0].ddl, "CREATE OR REPLACE FUNCTION \"public\".\"" + ins +
                                "\"()\nRETURNS trigger LANGUAGE plpgsql AS $$\nDECLARE\n\t_zorva_rewrites record;\n" + kGlobals +
                                "BEGIN\n\tSELECT lower(NEW.\"title\") AS \"v0\" INTO _zorva_rewrites;\n"
                                "\tNEW.\"slug\" := _zorva_rewrites.\"v0\";\n\tRETURN NEW;\nEND;\n$$;\n\n"
                                "CREATE OR REPLACE TRIGGER \"" +
                                ins + "\"\nBEFORE INSERT ON \"public\".\"Doc\"\nFOR EACH ROW EXECUTE FUNCTION \"public\".\"" +
                                ins + "\"();\n\n");

    // Properties come before links, and a link appears under its own name, "editor", while the
    // column list uses the stored column "editor_id". Both UPDATE variants hash all three entries;
    // the prefix and the column list tell them apart.
    const std::string entries = "slug:str_lower(.title)\ntitle:str_trim(.title)\neditor:global user";
    const std::string after = "Doc_rwa_upd_" + short_hash({"Doc", "upd", entries, "title\neditor_id"}, 12);
    EXPECT_EQ(infos[1].name, "Doc_rw_upd_" + short_hash({"Doc", "upd", entries, "slug"}, 12));
    EXPECT_EQ(infos[2].name, after);
    // The UPDATE inside the function fires the same trigger again, and the IS DISTINCT FROM
    // condition is what ends this. A title " a " is stored as "a"; on the second firing btrim
    // gives "a" again, no row matches and nothing more fires. Unlike <>, the comparison also works
    // when a value is NULL.
    EXPECT_NE(infos[2].ddl.find(
                  "BEGIN\n\tSELECT btrim(NEW.\"title\") AS \"v0\",\n\t\t(__zorva_json_globals__->>'user')::uuid AS \"v1\" "
                  "INTO _zorva_rewrites;\n\tUPDATE \"public\".\"Doc\" SET\n\t\t\"title\" = _zorva_rewrites.\"v0\",\n"
                  "\t\t\"editor_id\" = _zorva_rewrites.\"v1\"\n\tWHERE \"id\" = NEW.\"id\"\n"
                  "\t  AND (\"title\", \"editor_id\") IS DISTINCT FROM (_zorva_rewrites.\"v0\", _zorva_rewrites.\"v1\");\n"
                  "\tRETURN NULL;\nEND;\n$$;\n\nCREATE OR REPLACE TRIGGER \"" +
                  after + "\"\nAFTER UPDATE ON \"public\".\"Doc\"\n"),
              std::string::npos)
        << infos[2].ddl;

    // The names alone, per type its triggers then its rewrites, agree with the full records.
    const auto names = user_trigger_names(schema, compiler);
    ASSERT_EQ(names.size(), 3u);
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i].name, infos[i].name);
    // No INSERT rewrite carries the after flag, so that variant has no name at all, although the
    // type does have an INSERT rewrite.
    EXPECT_EQ(rewrite_trigger_name(doc, 1, schema, true, compiler), std::nullopt);
    EXPECT_EQ(rewrite_trigger_name(doc, 2, schema, true, compiler), after);
}

// The two entry points treat a failed compile differently: asking for names just leaves the
// rewrite trigger out, while asking for the full records returns an error. A caller that needs to
// hear of the failure must use the records.
TEST(RewriteTriggers, NothingWithoutRewritesOrWhenTheyDoNotCompile) {
    const TypeDescriptor plain = type("default", "Plain");
    const TypeDescriptor doc = stamped();
    const auto schema = schema_of({plain, doc});
    CannedCompiler compiler;  // knows no rewrites
    EXPECT_EQ(rewrite_trigger_name(plain, 1, schema, false, compiler), std::nullopt);
    EXPECT_EQ(rewrite_trigger_name(doc, 1, schema, false, compiler), std::nullopt);
    EXPECT_TRUE(user_trigger_names(schema, compiler).empty());
    const auto failed = user_trigger_infos(schema, compiler);
    ASSERT_FALSE(failed.has_value());
    // The compiler's own message is kept at the end, behind the type it belongs to, and the
    // subject holds the type name alone.
    EXPECT_EQ(failed.error().message(), "error in a rewrite of 'default::Doc': cannot compile 'default::Doc'");
    EXPECT_EQ(failed.error().subject(), "default::Doc");
}

// One failing handler fails the call for full records, even though the rewrites of the type
// compile. The names are still produced, with the handler's source text hashed in place of the SQL
// that could not be had.
TEST(UserTriggers, AFailingHandlerFailsEverythingAndNamesFromItsText) {
    TypeDescriptor doc = stamped();
    doc.triggers = {TriggerDescriptor{.on = 1, .timing = "After", .handler = "broken"}};
    const auto schema = schema_of({doc});
    CannedCompiler compiler;
    compiler.rewrites[{"default::Doc", 1}] = {{"slug", "x", false}};
    // An empty list is a successful compile with nothing to set, so no UPDATE rewrite trigger
    // arises. That leaves two names: the user trigger and the INSERT rewrite.
    compiler.rewrites[{"default::Doc", 2}] = {};
    const auto failed = user_trigger_infos(schema, compiler);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "error in trigger handler for 'default::Doc': cannot compile 'broken'");
    EXPECT_EQ(failed.error().kind(), zorva::error::VexlError::Kind::Schema);
    const auto names = user_trigger_names(schema, compiler);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].name, trigger_ddl_name("Doc", doc.triggers[0], "broken"));
    EXPECT_EQ(names[1].name.rfind("Doc_rw_ins_", 0), 0u);
}

// Vector columns __vector__ (twice) and __vector_img__, a search column __search_body__, and a
// search index kept by another engine, which has no column.
TypeDescriptor indexed(std::string name) {
    TypeDescriptor t = type("default", std::move(name), {id_prop(), prop("title")});
    // An index without a name uses the column __vector__, and one named "img" uses __vector_img__.
    // The first and third share a column, which must appear only once in the guards.
    t.vector_indexes = {VectorIndexDescriptor{.dimensions = 3}, VectorIndexDescriptor{.index_name = "img", .dimensions = 2},
                        VectorIndexDescriptor{.dimensions = 3}};
    // The second index has no name, so '__search__' still appears among the keys set to null. That
    // does no harm, as jsonb_populate_record ignores keys the row type lacks, but the guards must
    // not read OLD."__search__", a field that does not exist.
    t.search_indexes = {SearchIndexDescriptor{.index_name = "body"},
                        SearchIndexDescriptor{.backend = zorva::schema::SearchBackend::OpenSearch}};
    return t;
}

// Compared by text, each hidden column (named once) set to null on both sides.
const std::string kOthersEqual =
    "jsonb_populate_record(OLD, jsonb_build_object('__vector__', NULL, '__vector_img__', NULL, '__search_body__', "
    "NULL, '__search__', NULL))::text = jsonb_populate_record(NEW, jsonb_build_object('__vector__', NULL, "
    "'__vector_img__', NULL, '__search_body__', NULL, '__search__', NULL))::text";
// Before the row is written NEW holds no generated search value: only one of its own counts.
const std::string kBeforeGuard =
    "\tIF (OLD.\"__vector__\" IS DISTINCT FROM NEW.\"__vector__\" OR OLD.\"__vector_img__\" IS DISTINCT FROM "
    "NEW.\"__vector_img__\" OR (NEW.\"__search_body__\" IS NOT NULL AND OLD.\"__search_body__\" IS DISTINCT FROM "
    "NEW.\"__search_body__\")) AND " + kOthersEqual + " THEN\n\t\tRETURN NEW;\n\tEND IF;\n";
// After the write NEW holds the stored search value, so it is compared directly, without the IS
// NOT NULL test of the BEFORE guard. TG_OP is tested first because the same function may also
// serve other events, for which comparing OLD with NEW makes no sense.
const std::string kAfterGuard =
    "\tIF TG_OP = 'UPDATE' AND (OLD.\"__vector__\" IS DISTINCT FROM NEW.\"__vector__\" OR OLD.\"__vector_img__\" IS "
    "DISTINCT FROM NEW.\"__vector_img__\" OR OLD.\"__search_body__\" IS DISTINCT FROM NEW.\"__search_body__\") AND " +
    kOthersEqual + " THEN\n\t\tRETURN NULL;\n\tEND IF;\n";

// The guard wants two things: a hidden column changed and all other columns are equal. An UPDATE
// that changes nothing at all fails the first condition and still runs the handler.
TEST(UserTriggers, AnUpdateOfHiddenColumnsAloneEndsTheFunction) {
    TypeDescriptor t = indexed("T");
    t.triggers = {TriggerDescriptor{.on = 2, .timing = "Before", .handler = "h"},
                  TriggerDescriptor{.on = 6, .timing = "After", .handler = "h"},
                  TriggerDescriptor{.on = 5, .timing = "Before", .handler = "h"}};
    CannedCompiler compiler;
    compiler.handlers = {{"h", "SELECT 1"}};
    const auto schema = schema_of({t});
    const auto infos = user_trigger_infos(schema, compiler).value();
    ASSERT_EQ(infos.size(), 3u);
    // The masks are 2, 6 and 5. The first two contain the UPDATE bit and get the guard of their
    // timing; 5 = 1 + 4 does not, so its function starts directly with the loop.
    const std::string guards[] = {kBeforeGuard, kAfterGuard, ""};
    for (std::size_t i = 0; i < 3; ++i) {
        // The guard has to stand before the loop, otherwise the handler's query would already have
        // run when the function returns.
        EXPECT_NE(infos[i].ddl.find("BEGIN\n" + guards[i] + "FOR _zorva_trigger_result IN SELECT 1 LOOP"), std::string::npos)
            << infos[i].ddl;
        // The guard enters the name: a database holding the trigger without it is given the new one.
        EXPECT_EQ(infos[i].name, trigger_ddl_name("T", t.triggers[i], "SELECT 1", guards[i]));
    }
    EXPECT_NE(infos[0].name, trigger_ddl_name("T", t.triggers[0], "SELECT 1"));
    // An empty guard adds nothing to the hash, so triggers that need no guard have the same name
    // as when none is passed.
    EXPECT_EQ(infos[2].name, trigger_ddl_name("T", t.triggers[2], "SELECT 1"));
    const auto names = user_trigger_names(schema, compiler);
    ASSERT_EQ(names.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(names[i].name, infos[i].name);

    // Without a column of its own, a search index kept by another engine guards nothing.
    TypeDescriptor elsewhere = type("default", "E", {id_prop()});
    // The type has no hidden column whose change could be tested, so there is no condition to
    // write, even for an UPDATE trigger.
    elsewhere.search_indexes = {SearchIndexDescriptor{.backend = zorva::schema::SearchBackend::Meilisearch}};
    elsewhere.triggers = {t.triggers[0]};
    const auto plain = user_trigger_infos(schema_of({elsewhere}), compiler).value();
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].ddl.find("IF "), std::string::npos);
    EXPECT_EQ(plain[0].name, trigger_ddl_name("E", t.triggers[0], "SELECT 1"));
}

// The guard also protects rewrites: writing only a hidden column must neither recompute the title
// nor start the second UPDATE of the AFTER variant. The BEFORE guard returns NEW, because NULL
// would cancel the very write it is meant to let through.
TEST(RewriteTriggers, AnUpdateOfHiddenColumnsAloneEndsTheUpdateRewrites) {
    TypeDescriptor doc = indexed("Doc");
    doc.properties[1].rewrites = {RewriteEntry{.on = 3, .handler = "str_trim(.title)"}};
    const auto schema = schema_of({doc});
    CannedCompiler compiler;
    compiler.rewrites[{"default::Doc", 1}] = {{"title", "btrim(NEW.\"title\")", false}};
    // The same column is set in both variants, so the two UPDATE names share their entries and
    // column list and differ by prefix and guard.
    compiler.rewrites[{"default::Doc", 2}] = {{"title", "btrim(NEW.\"title\")", false},
                                              {"title", "btrim(NEW.\"title\")", true}};
    const auto infos = user_trigger_infos(schema, compiler).value();
    ASSERT_EQ(infos.size(), 3u);  // INSERT before, UPDATE before, UPDATE after
    EXPECT_NE(infos[0].ddl.find("BEGIN\n\tSELECT btrim"), std::string::npos) << infos[0].ddl;
    EXPECT_NE(infos[1].ddl.find("BEGIN\n" + kBeforeGuard + "\tSELECT btrim"), std::string::npos) << infos[1].ddl;
    // A rewrite function serves a single event, so its AFTER guard has no TG_OP test. The expected
    // text is cut from the user trigger's guard, starting at the first comparison of OLD with NEW.
    const std::string after_guard = "\tIF " + kAfterGuard.substr(kAfterGuard.find("(OLD."));
    EXPECT_NE(infos[2].ddl.find("BEGIN\n" + after_guard + "\tSELECT btrim"), std::string::npos) << infos[2].ddl;

    const std::string entries = "title:str_trim(.title)";
    // The INSERT hash has four parts. The UPDATE hashes below add the guard as a fifth, so a
    // change to the hidden columns renames only the UPDATE triggers.
    EXPECT_EQ(infos[0].name, "Doc_rw_ins_" + short_hash({"Doc", "ins", entries, "title"}, 12));
    EXPECT_EQ(infos[1].name, "Doc_rw_upd_" + short_hash({"Doc", "upd", entries, "title", kBeforeGuard}, 12));
    EXPECT_EQ(infos[2].name, "Doc_rwa_upd_" + short_hash({"Doc", "upd", entries, "title", after_guard}, 12));
    const auto names = user_trigger_names(schema, compiler);
    ASSERT_EQ(names.size(), 3u);
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i].name, infos[i].name);
    EXPECT_EQ(rewrite_trigger_name(doc, 2, schema, true, compiler), infos[2].name);
}

// All signal entries of a type become one trigger: masks 2 and 1 combine to 3, giving the same
// record as a single entry with 3. The quote in the type name is there to test escaping: it is
// doubled in the SQL string literal but left single inside quoted identifiers.
TEST(SignalTriggers, MergedEventsGuardAndText) {
    TypeDescriptor doc = type("default", "Do'c", {id_prop()});
    doc.signals = {SignalEntry{.on = 2}, SignalEntry{.on = 1}};
    doc.vector_indexes = {VectorIndexDescriptor{.dimensions = 3}};
    doc.search_indexes = {SearchIndexDescriptor{.index_name = "body"}};
    TypeDescriptor once = doc;
    once.signals = {SignalEntry{.on = 3}};
    const auto merged = signal_trigger_infos(schema_of({doc}));
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged, signal_trigger_infos(schema_of({once})));
    // Unlike the guard of user triggers, this one does not ask whether a hidden column changed.
    // Any UPDATE that leaves the other columns equal ends here, so setting a title to the value it
    // already has writes no outbox row either. The CASE expressions store NULL for the side an
    // event lacks, such as the old row of an INSERT.
    const std::string body =
        "    IF TG_OP = 'UPDATE' AND jsonb_populate_record(OLD, jsonb_build_object('__vector__', NULL, '__search_body__', "
        "NULL))::text = jsonb_populate_record(NEW, jsonb_build_object('__vector__', NULL, '__search_body__', "
        "NULL))::text THEN\n        RETURN NULL;\n    END IF;\n"
        "    INSERT INTO _zorva.\"SignalOutbox\" (type_name, operation, old_row, new_row)\n    VALUES (\n"
        "        'default::Do''c',\n        TG_OP,\n"
        "        CASE WHEN TG_OP IN ('UPDATE', 'DELETE') THEN to_jsonb(OLD) ELSE NULL END,\n"
        "        CASE WHEN TG_OP IN ('INSERT', 'UPDATE') THEN to_jsonb(NEW) ELSE NULL END\n    );";
    // The whole body is hashed, guard included, so a new hidden column gives the trigger a new
    // name.
    const std::string name = "Do'c_signal_" + short_hash({"Do'c", "signal", "INSERT OR UPDATE", body}, 8);
    EXPECT_EQ(merged[0], (DeletionTriggerInfo{"default", "Do'c", name,
                                              "CREATE OR REPLACE FUNCTION \"public\".\"" + name +
                                                  "\"()\nRETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN\n" + body +
                                                  "\n    RETURN NULL;\nEND;\n$$;\n\nCREATE OR REPLACE TRIGGER \"" + name +
                                                  "\"\nAFTER INSERT OR UPDATE ON \"public\".\"Do'c\"\nFOR EACH ROW "
                                                  "EXECUTE FUNCTION \"public\".\"" +
                                                  name + "\"();\n\n"}));
}

// Mask 5 has no UPDATE bit, so the vector column brings no guard. The other three types yield
// nothing: one has an empty mask, and the abstract type and the junction are passed over although
// their entries do name an event.
TEST(SignalTriggers, NoGuardWithoutUpdatesAndNoTriggerWithoutEvents) {
    TypeDescriptor doc = type("default", "Doc");
    doc.signals = {SignalEntry{.on = 5}};
    doc.vector_indexes = {VectorIndexDescriptor{.dimensions = 3}};
    TypeDescriptor silent = type("default", "Silent");
    silent.signals = {SignalEntry{.on = 0}};
    TypeDescriptor abstract_type = interface_type("default", "Abstract");
    abstract_type.signals = {SignalEntry{.on = 1}};
    TypeDescriptor junction = type("default", "J");
    junction.junction = true;
    junction.signals = {SignalEntry{.on = 1}};
    const auto infos = signal_trigger_infos(schema_of({doc, silent, abstract_type, junction}));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].ddl.find("IF TG_OP = 'UPDATE'"), std::string::npos);
    EXPECT_NE(infos[0].ddl.find("\nAFTER INSERT OR DELETE ON \"public\".\"Doc\"\n"), std::string::npos);
}

}  // namespace
