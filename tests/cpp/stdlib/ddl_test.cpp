// The layout of the standard-library script: its fixed blocks, then one function per
// body-defined helper in registry order, every piece followed by one empty line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/stdlib/ddl.hpp"
#include "core/stdlib/registry.hpp"
#include "support/string_settings.hpp"

namespace {

using namespace zorva::stdlib;

// The script cut at its empty lines; the text after the last empty line is dropped
// (it must be empty).
std::vector<std::string> pieces(const std::string& script) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Each piece keeps the first newline of its pair, so it compares directly with what
    // helper_function_ddl returns. "A;\n\nB;\n\n" is cut at 2 and 6 into "A;\n" and "B;\n", and
    // start ends at 8, the size of the script.
    for (std::size_t at; (at = script.find("\n\n", start)) != std::string::npos; start = at + 2) {
        out.push_back(script.substr(start, at + 1 - start));
    }
    EXPECT_EQ(start, script.size()) << "the script must end with an empty line";
    return out;
}

// Takes the name between the schema prefix and the opening parenthesis. Parameters are left out,
// so overloads give the same name. A piece that does not start a function in _zorva gives an empty
// string, which fails the comparison instead of yielding a stray slice of text.
std::string function_name(std::string_view piece) {
    constexpr std::string_view head = "CREATE OR REPLACE FUNCTION _zorva.";
    if (piece.substr(0, head.size()) != head) return {};
    const auto open = piece.find('(');
    return std::string(piece.substr(head.size(), open - head.size()));
}

TEST(StdlibScript, BlocksThenHelpersEachFollowedByOneEmptyLine) {
    const auto script = export_stdlib();
    // A third newline in a row would be an extra empty line, and pieces() would leave it at the
    // head of the next piece.
    EXPECT_EQ(script.find("\n\n\n"), std::string::npos);
    // CREATE TYPE has no IF NOT EXISTS form, so the block catches duplicate_object to stay
    // runnable where the type is already there.
    EXPECT_TRUE(script.starts_with("CREATE SCHEMA IF NOT EXISTS _zorva;\n\nDO $$ BEGIN\n"
                                   "    CREATE TYPE _zorva.\"IndexKind\" AS ENUM ('Vector', 'OpenSearch', "
                                   "'Meilisearch');\nEXCEPTION WHEN duplicate_object THEN NULL; END $$;\n"));
    const auto all = pieces(script);
    std::vector<const FnDescriptor*> helpers;
    for (const auto& d : registry()) {
        // The addresses are used after the loop, so registry() has to refer to descriptors that
        // outlive this range expression.
        if (d.implementation.kind == FnImpl::Kind::Helper) helpers.push_back(&d);
    }
    // Fatal, like the check on the piece count, because the code below indexes by these sizes. The
    // number has to change whenever a helper joins or leaves the registry.
    ASSERT_EQ(helpers.size(), 57u);
    // The schema, four blocks of statements, nine fixed functions, the helpers.
    ASSERT_EQ(all.size(), 1u + 4u + 9u + helpers.size());
    EXPECT_EQ(all[0], "CREATE SCHEMA IF NOT EXISTS _zorva;\n");
    // The start of this block is covered by the check on the whole script above. An empty line
    // inside a block would split it and shift the pieces after it.
    EXPECT_TRUE(all[1].ends_with("FOR EACH ROW EXECUTE FUNCTION _zorva.notify_index_queue();\n"));
    EXPECT_TRUE(all[2].starts_with("DO $$ BEGIN\n    CREATE TYPE _zorva.\"SignalOutboxStatus\""));
    EXPECT_TRUE(all[2].ends_with("FOR EACH ROW EXECUTE FUNCTION _zorva.notify_signal_queue();\n"));
    EXPECT_TRUE(all[3].starts_with("CREATE TABLE IF NOT EXISTS _zorva.\"Migrations\" (\n"));
    EXPECT_TRUE(all[3].ends_with("INSERT INTO _zorva.\"Internal\" (singleton, version) VALUES (true, 1)\n"
                                 "    ON CONFLICT (singleton) DO UPDATE SET version = 1, updated_at = now();\n"));
    EXPECT_TRUE(all[4].starts_with("CREATE OR REPLACE FUNCTION _zorva.notify_cache_invalidate()\n"
                                   "    RETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN\n"));
    // str_subscript stands twice because its text and bytea overloads are separate functions under
    // one name.
    const std::vector<std::string> fixed{"tuple_json_object", "populate_tuple",   "populate_tuples",
                                         "array_subscript",   "raise_invalid_parameter", "duration_in",
                                         "date_duration_in",  "str_subscript",    "str_subscript"};
    for (std::size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(function_name(all[5 + i]), fixed[i]);
    for (std::size_t i = 0; i < helpers.size(); ++i) {
        // The helpers start at index 14, after the 1 + 4 + 9 earlier pieces, and each must be byte
        // for byte what helper_function_ddl gives on its own.
        EXPECT_EQ(all[14 + i], helper_function_ddl(*helpers[i]));
        EXPECT_EQ(function_name(all[14 + i]), helpers[i]->implementation.helper.name);
    }
}

TEST(StdlibScript, IsTheSameOnEveryCall) { EXPECT_EQ(export_stdlib(), export_stdlib()); }

TEST(StdlibScript, FunctionLayout) {
    const auto& enumerate = *lookup("std", "enumerate").front();
    // One helper is compared in full; the searches below look only at the heading lines of
    // functions whose clauses differ from this one.
    EXPECT_EQ(helper_function_ddl(enumerate),
              "CREATE OR REPLACE FUNCTION _zorva.enumerate(s anyarray)\n"
              "\tRETURNS TABLE(index bigint, value anyelement)\n"
              "\tLANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT\n"
              "AS $$\n"
              "SELECT (ordinality - 1)::bigint, elem FROM unnest($1) WITH ORDINALITY AS t(elem, ordinality)\n"
              "$$;\n");
    const auto script = export_stdlib();
    // Without STRICT the line ends right after the parallel clause.
    EXPECT_NE(script.find("CREATE OR REPLACE FUNCTION _zorva.json_get(j jsonb, path text[], fallback jsonb)\n"
                          "\tRETURNS jsonb\n\tLANGUAGE sql IMMUTABLE PARALLEL SAFE\nAS $$\n"),
              std::string::npos);
    EXPECT_NE(script.find("CREATE OR REPLACE FUNCTION _zorva.re_match_all(pattern text, s text)\n"
                          "\tRETURNS SETOF text[]\n"),
              std::string::npos);
    // Volatile, so that the planner never evaluates it ahead of the CASE branch it stands in.
    EXPECT_NE(script.find("CREATE OR REPLACE FUNCTION _zorva.raise_invalid_parameter(msg text)\n"
                          "\tRETURNS text\n\tLANGUAGE plpgsql VOLATILE PARALLEL SAFE STRICT\nAS $$\n"),
              std::string::npos);
    EXPECT_NE(script.find("CREATE OR REPLACE FUNCTION _zorva.array_subscript(arr anyarray, idx bigint)\n"
                          "\tRETURNS anyelement\n\tLANGUAGE plpgsql STABLE PARALLEL SAFE\nAS $$\n"),
              std::string::npos);
}

// The script puts a newline on each side of the body and quotes the whole with $$. A $$ inside
// would end the quoted string early, and a newline at either end of the body would make an empty
// line within the function, where pieces() would cut it.
TEST(StdlibScript, EveryHelperBodyFitsBetweenItsDollarQuotes) {
    for (const auto& d : registry()) {
        if (d.implementation.kind != FnImpl::Kind::Helper) continue;
        const std::string_view body = d.implementation.helper.body;
        const auto label = std::string(d.namespace_) + "::" + std::string(d.name);
        EXPECT_FALSE(body.empty()) << label;
        EXPECT_EQ(body.find("$$"), std::string_view::npos) << label;
        EXPECT_FALSE(body.starts_with("\n") || body.ends_with("\n")) << label;
    }
}

// A helper's statements are parsed by the session that calls it: a plain literal holding a
// backslash (a regular expression's \d) would read otherwise where standard_conforming_strings is off.
TEST(StdlibScript, ReadsAlikeWhateverTheSessionsStringSetting) {
    EXPECT_EQ(zorva::testing::read_otherwise_without_standard_strings(export_stdlib()), std::nullopt);
}

TEST(StdlibScript, NonHelpersHaveNoFunctionText) {
    // std::count is not body-defined, so there is nothing to put between the dollar quotes and the
    // call must throw.
    EXPECT_THROW((void)helper_function_ddl(*lookup("std", "count").front()), std::logic_error);
}

}  // namespace
