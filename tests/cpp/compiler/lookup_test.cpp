// Name lookup and the unknown-pointer error: what golden files cannot show
// (the suggestion rules over a schema made for them, the bindings of a
// compiler's state, the diagnostic printed to standard error).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/debug.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "support/compiler_probe.hpp"

namespace {

using Probe = zorva::compiler::CompilerProbe;

using zorva::compiler::Compiler;
using zorva::compiler::CompileFailure;
using zorva::error::UnknownKind;
using zorva::error::VexlError;
namespace schema = zorva::schema;

schema::TypeDescriptor type(std::string module, std::string name) {
    schema::TypeDescriptor t;
    t.module = std::move(module);
    t.name = std::move(name);
    t.table = t.name;
    t.properties.push_back({.name = "id", .pg_type = "uuid", .is_pk = true});
    return t;
}

schema::SchemaDescriptor make_schema() {
    schema::SchemaLists lists;
    auto user = type("default", "User");
    user.properties.push_back({.name = "name", .pg_type = "text"});
    user.properties.push_back({.name = "email", .pg_type = "text"});
    user.links.push_back({.name = "best_friend", .target = "default::User"});
    user.multilinks.push_back({.name = "friends", .target = "default::User"});
    user.computed.push_back({.name = "nickname", .expression = ".name"});
    lists.types.push_back(std::move(user));
    // Two candidates of one score: the later list wins.
    auto tie = type("default", "Tie");
    tie.properties.push_back({.name = "abcx", .pg_type = "text"});
    tie.links.push_back({.name = "abcy", .target = "default::User"});
    lists.types.push_back(std::move(tie));
    lists.types.push_back(type("a", "Item"));
    lists.types.push_back(type("b", "Item"));
    auto s = schema::SchemaDescriptor::make(std::move(lists));
    if (!s) throw std::runtime_error(s.error());
    return std::move(*s);
}

const schema::SchemaDescriptor& lookup_fixture() {
    static const schema::SchemaDescriptor s = make_schema();
    return s;
}

TEST(FieldError, SuggestsTheClosestPointerOfTheType) {
    struct Case {
        std::string field;
        std::string type_name;
        std::optional<std::string> suggestion;
    };
    const Case cases[] = {
        {"nmae", "default::User", "name"},
        {"emial", "default::User", "email"},
        {"frends", "default::User", "friends"},      // a multi-link
        {"best_frend", "default::User", "best_friend"},  // a link
        {"nicknam", "default::User", "nickname"},    // a computed pointer
        {"xyz", "default::User", std::nullopt},      // nothing close enough
        {"abcz", "default::Tie", "abcy"},            // equal scores: the later candidate
        {"nmae", "User", std::nullopt},              // only a qualified name finds the type
        {"nmae", "default::Nosuch", std::nullopt},
    };
    const Compiler c = Compiler::with_config(lookup_fixture(), false);
    for (const auto& k : cases) {
        EXPECT_EQ(c.suggest_pointer_name(k.field, k.type_name), k.suggestion) << k.field << " on " << k.type_name;
        const VexlError e = c.field_err(k.field, k.type_name);
        EXPECT_EQ(e.kind(), VexlError::Kind::Unknown);
        EXPECT_EQ(e.unknown_kind(), UnknownKind::Link);
        std::string expected = "object type '" + k.type_name + "' has no link or property '" + k.field + "'";
        if (k.suggestion) expected += ". Did you mean '" + *k.suggestion + "'?";
        EXPECT_EQ(e.message(), expected);
    }
}

TEST(FieldError, ScoresJustAboveSevenTenthsAreSuggested) {
    // "abcde" and "badcx" score (4/5 + 4/5 + 2/4) / 3: the least a suggestion
    // can score. "abxy" against "abzzzz" scores 0.6889 with its prefix bonus
    // and is not offered.
    schema::SchemaLists lists;
    auto t = type("default", "T");
    t.properties.push_back({.name = "badcx", .pg_type = "text"});
    t.properties.push_back({.name = "abzzzz", .pg_type = "text"});
    lists.types.push_back(std::move(t));
    const auto s = schema::SchemaDescriptor::make(std::move(lists));
    ASSERT_TRUE(s);
    const Compiler c = Compiler::with_config(*s, false);
    EXPECT_EQ(c.suggest_pointer_name("abcde", "default::T"), "badcx");
    EXPECT_EQ(c.suggest_pointer_name("abxy", "default::T"), std::nullopt);
}

std::optional<VexlError> compile_error(std::string_view text) {
    auto stmt = zorva::parse::parse(text);
    if (!stmt) return VexlError::syntax(stmt.error());
    auto out = zorva::compiler::compile_with_config(*stmt, lookup_fixture(), false);
    if (out) return std::nullopt;
    return out.error();
}

// The trace goes to standard error of a child process, which the death-test
// machinery captures; the compile's result is the same with it as without.
TEST(FieldError, DebugVariablePrintsTheFieldTypeAndABacktrace) {
    // Each child runs this test alone in a fresh process: forking a test binary
    // that may have started threads is not safe.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto plain = compile_error("select User { nmae }");
    ASSERT_TRUE(plain);
    EXPECT_EXIT(
        {
            setenv("ZORVA_DBG_FIELD_ERR", "", 1);
            const auto traced = compile_error("select User { nmae }");
            const bool same = traced && traced->message() == plain->message() && traced->kind() == plain->kind();
            std::exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^DBG field_err nmae on default::User\n.+\n");
    for (const char* off : {static_cast<const char*>(nullptr), "\xff"}) {
        EXPECT_EXIT(
            {
                if (off) {
                    setenv("ZORVA_DBG_FIELD_ERR", off, 1);
                } else {
                    unsetenv("ZORVA_DBG_FIELD_ERR");
                }
                const auto traced = compile_error("select User { nmae }");
                std::exit(traced && traced->message() == plain->message() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "^$");
    }
}

TEST(TypeLookup, FirstInSchemaOrderByBareNameEachByQualifiedName) {
    Compiler c = Compiler::with_config(lookup_fixture(), false);
    EXPECT_EQ(c.resolve_type("Item").module, "a");
    EXPECT_EQ(c.resolve_type("b::Item").module, "b");
    for (const char* missing : {"c::Item", "item", "user"}) {
        try {
            (void)c.resolve_type(missing);
            ADD_FAILURE() << missing << " resolved";
        } catch (const CompileFailure& f) {
            EXPECT_EQ(f.error.kind(), VexlError::Kind::Unknown);
            EXPECT_EQ(f.error.unknown_kind(), UnknownKind::Type);
            EXPECT_EQ(f.error.message(), std::string("unknown type '") + missing + "'");
        }
    }
}

TEST(NameRef, BindingsAreReadInTheirOrder) {
    using zorva::ir::RowKind;
    Compiler c = Compiler::with_config(lookup_fixture(), false);
    EXPECT_FALSE(c.resolve_name_ref("x"));

    auto debug = [&](std::string_view name) { return zorva::ir::debug_text(*c.resolve_name_ref(name)); };
    c.bind_cte("objects", "objects", RowKind::objects_of("default::User"));
    c.bind_cte("untyped", "untyped__", RowKind{});
    c.bind_cte("count", "count", RowKind::values_of("__int_literal"));
    c.bind_cte("ratio", "ratio", RowKind::values_of("__float_literal"));
    c.bind_cte("names", "names", RowKind::values_of("text[]"));
    EXPECT_EQ(debug("objects"), R"(CteRef { name: "objects", scalar: false, pg_type: None })");
    EXPECT_EQ(debug("untyped"), R"(CteRef { name: "untyped__", scalar: true, pg_type: None })");
    EXPECT_EQ(debug("count"), R"(CteRef { name: "count", scalar: true, pg_type: Some("int8") })");
    EXPECT_EQ(debug("ratio"), R"(CteRef { name: "ratio", scalar: true, pg_type: Some("float8") })");
    EXPECT_EQ(debug("names"), R"(CteRef { name: "names", scalar: true, pg_type: Some("text[]") })");

    // A value bound in an inner scope hides a CTE of the same name until the
    // scope closes.
    {
        auto scope = c.open_scope();
        Probe::scopes(c).bind("count", zorva::compiler::Binding::Value{zorva::ir::IrExpr(zorva::ir::IrLiteral{std::int64_t{7}})});
        EXPECT_EQ(debug("count"), "Literal(Int(7))");
    }
    EXPECT_EQ(debug("count"), R"(CteRef { name: "count", scalar: true, pg_type: Some("int8") })");
    // A binding whose statement selects one free object is that object; a free
    // row of another kind does not decide.
    c.bind_cte("count", "count", RowKind{}, zorva::ir::IrFreeExpr(zorva::ir::IrFreeExpr::FreeObject{}));
    EXPECT_EQ(debug("count"), "Row { elements: [], names: Some([]), is_free_object: true }");
    c.bind_cte("names", "names", RowKind::values_of("text[]"), zorva::ir::IrFreeExpr(zorva::ir::IrFreeExpr::Tuple{}));
    EXPECT_EQ(debug("names"), R"(CteRef { name: "names", scalar: true, pg_type: Some("text[]") })");
}

}  // namespace
