// What golden files cannot show of tuples and access: the binding recorded for
// a tuple-typed parameter, and a subscript the server refuses. The SQL itself
// is in tests/compile/expr_collections/.
#include <gtest/gtest.h>

#include <string>

#include "core/ir/compiler/compile.hpp"
#include "core/parse/parse.hpp"
#include "core/sql/emit.hpp"
#include "core/stdlib/ddl.hpp"
#include "support/compile.hpp"
#include "support/pg.hpp"

namespace {

using zorva::sql::JsonMember;
using zorva::sql::JsonMemberKind;
using zorva::sql::ParamTupleType;

const zorva::schema::SchemaDescriptor& tuple_access_fixture() {
    static const zorva::schema::SchemaDescriptor schema = zorva::testing::golden_schema("expr_collections");
    return schema;
}

std::string fixture_rows() { return zorva::testing::golden_setup("expr_collections"); }

zorva::ir::IrOutput compiled(const std::string& text) {
    auto stmt = zorva::parse::parse(text);
    EXPECT_TRUE(stmt) << text;
    auto out = zorva::compiler::compile_with_config(*stmt, tuple_access_fixture(), false);
    EXPECT_TRUE(out) << text << ": " << (out ? "" : out.error().message());
    return std::move(*out);
}

TEST(TupleParams, CastRecordsHowTheParameterBinds) {
    const std::vector<JsonMember> xy{{"x", JsonMemberKind::Scalar{}}, {"y", JsonMemberKind::Scalar{}}};
    struct Case {
        const char* text;
        std::optional<ParamTupleType> layout;
    };
    const Case cases[] = {
        {"select <Point>$p", ParamTupleType{false, "default::Point", xy, true}},
        {"select <array<Point>>$p", ParamTupleType{true, "default::Point", xy, true}},
        // Note.pair has this shape, so the schema declares its composite type.
        {"select <tuple<a: int64, b: str>>$p",
         ParamTupleType{false, std::nullopt, {{"a", JsonMemberKind::Scalar{}}, {"b", JsonMemberKind::Scalar{}}}, true}},
        // No composite type has these members: the value travels as JSON.
        {"select <tuple<a: int64, b: decimal>>$p",
         ParamTupleType{
             false, std::nullopt, {{"a", JsonMemberKind::Scalar{}}, {"b", JsonMemberKind::Decimal{}}}, false}},
        {"select <tuple<m: `Mo\"od`, n: array<int64>>>$p",
         ParamTupleType{false,
                        std::nullopt,
                        {{"m", JsonMemberKind::Enum{"default::Mo\"od"}}, {"n", JsonMemberKind::Scalar{}}},
                        false}},
        {"select <int64>$p", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto out = compiled(c.text);
        ASSERT_EQ(out.param_tuple_types.size(), 1u) << c.text;
        EXPECT_EQ(out.param_tuple_types[0], c.layout) << c.text;
    }
}

// What the server answers to compiled queries it must refuse, by SQLSTATE.
class ServerRefusals : public zorva::testing::PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        if (IsSkipped()) return;
        zorva::testing::exec(dsn(), "SET client_min_messages = warning;" + zorva::stdlib::export_stdlib());
        zorva::testing::exec(dsn(), fixture_rows());
        zorva::testing::exec(dsn(), R"(CREATE FUNCTION sqlstate_of(q text) RETURNS text LANGUAGE plpgsql AS $$
BEGIN EXECUTE q; RETURN 'ok'; EXCEPTION WHEN OTHERS THEN RETURN SQLSTATE || ': ' || SQLERRM; END $$)");
    }

    std::string sqlstate_of(const std::string& text) {
        std::string quoted;
        for (char ch : zorva::sql::emit(compiled(text)).sql) {
            quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
        }
        return zorva::testing::query_scalar(dsn(), "SELECT sqlstate_of('" + quoted + "')");
    }
};

TEST_F(ServerRefusals, PositionsAndSingleValuesKnownOnlyWhenTheQueryRuns) {
    // The internal schema's subscript function refuses a position past the end.
    EXPECT_EQ(sqlstate_of("select [10, 20, 30][5]"), "2202E: array index 5 is out of bounds");
    // A type test over every object of another type, where one value is needed.
    EXPECT_EQ(sqlstate_of("select User { name } filter Content is Post"),
              "P0002: 'default::Content is default::Post' is asked once for every default::Content object, so it "
              "is not the single value a filter or an 'if' condition needs — narrow it to one object, or name the "
              "type being selected");
}

}  // namespace
