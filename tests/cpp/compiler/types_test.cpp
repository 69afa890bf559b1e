// The type functions of the expression compiler over IR that the compiler does
// not build yet from query text (calls, aggregates, subscripts, bindings):
// golden cases show the rest through the operator check.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/arithmetic.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/debug.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"

namespace {

namespace b = zorva::ir::build;
using zorva::ir::IrExpr;
using zorva::parse::BinOpKind;
using namespace zorva::compiler;

// Copies the inferred name into an owned string so that it can be compared with the expected
// optional.
std::optional<std::string> inferred(const IrExpr& e) {
    auto t = infer_ir_type(e);
    return t ? std::optional<std::string>(*t) : std::nullopt;
}

// The index is a fixed 0 because these cases vary only the subscripted expression and the array
// flag.
IrExpr subscript(IrExpr e, bool is_array) {
    return IrExpr(IrExpr::Subscript{.expr = std::move(e), .index = b::int64(0), .is_array = is_array});
}

// The optional schema separates a built-in aggregate from a function of the same name in a user's
// schema.
IrExpr agg(std::string name, std::vector<IrExpr> elems, std::optional<std::string> schema = std::nullopt) {
    return IrExpr(IrExpr::AggOverSet{.fn_name = std::move(name), .schema = std::move(schema), .elems = std::move(elems)});
}

// An empty optional means that the type cannot be told, which is an ordinary answer here and not
// an error.
TEST(InferType, ByKind) {
    const std::optional<std::string> none;
    struct Case {
        IrExpr expr;
        std::optional<std::string> type;
    };
    // An untyped integer literal counts as int8 in arithmetic, so int4 + 1 gives int8, and 1 + 2.5
    // gives float8. A bare parameter has no type and leaves a sum untyped, but comparisons and
    // logic are boolean whatever their operands. Coalesce skips the untyped parameter and keeps
    // the literal's marker, while max turns it into int8. A sum of int2 widens to int8, but one of
    // float4 stays float4. With a schema given, sum is no longer the built-in and has no known
    // type. An array subscript drops the brackets, so int4[] gives int4, and plain int4 gives
    // nothing.
    const Case cases[] = {
        {b::col("t0", "n", "int4"), "int4"},
        {b::col("t0", "n", ""), none},
        {b::param(0), none},
        {b::float64(1.5), "__float_literal"},
        {b::not_(b::param(0)), "boolean"},
        {b::unary(zorva::parse::UnaryOpKind::Exists, b::param(0)), "boolean"},
        {b::unary(zorva::parse::UnaryOpKind::Minus, b::col("t0", "n", "int2")), "int2"},
        {b::bin(b::int64(1), BinOpKind::Add, b::float64(2.5)), "float8"},
        {b::bin(b::col("t0", "n", "int4"), BinOpKind::Add, b::int64(1)), "int8"},
        {b::bin(b::col("t0", "n", "float4"), BinOpKind::Mul, b::col("t0", "m", "float4")), "float4"},
        {b::bin(b::param(0), BinOpKind::Add, b::int64(1)), none},
        {b::bin(b::int64(1), BinOpKind::Eq, b::int64(1)), "boolean"},
        {b::bin(b::param(0), BinOpKind::Or, b::param(1)), "boolean"},
        {b::bin(b::param(0), BinOpKind::Coalesce, b::str("x")), "text"},
        {b::call("coalesce", {b::param(0), b::int64(1)}), "__int_literal"},
        {b::call("coalesce", {}), none},
        {b::call("sum", {b::col("t0", "n", "int2")}), "int8"},
        {b::call("sum", {b::col("t0", "n", "text")}), none},
        {b::call("max", {b::int64(1)}), "int8"},
        {b::call("avg", {b::col("t0", "n", "int4")}), none},
        {b::call("avg", {b::col("t0", "n", "int4")}, "numeric"), "numeric"},
        {b::schema_call("default", "sum", {b::col("t0", "n", "int2")}), none},
        {agg("count", {}), "int8"},
        {agg("sum", {b::col("t0", "n", "float4")}), "float4"},
        {agg("sum", {b::col("t0", "n", "int4")}, "default"), none},
        {subscript(b::col("t0", "s", "text"), false), "text"},
        {subscript(b::col("t0", "a", "int4[]"), true), "int4"},
        {subscript(b::col("t0", "a", "int4"), true), none},
        {subscript(b::call("str_split", {b::param(0), b::str(",")}), true), "text"},
        {b::if_else(b::param(0), b::param(1), b::str("x")), "text"},
        {b::enum_lit("\"public\".\"Color\"", "Red"), "\"public\".\"Color\""},
        {b::cte_ref("c", true, "int8"), "int8"},
        {b::cte_ref("c"), none},
        {b::array({b::int64(1)}), none},
        {b::null(), none},
    };
    // The printed expression identifies the failing row, since the cases have no names.
    for (const auto& c : cases) EXPECT_EQ(inferred(c.expr), c.type) << zorva::ir::debug_text(c.expr);
}

// These functions answer for arrays where infer_ir_type gives nothing: an array literal has no
// type in the table above but is int8[] here.
TEST(InferType, ValueTypesAndArrays) {
    EXPECT_EQ(ir_value_type(b::array({b::int64(1), b::int64(2)})), "int8[]");
    // With no element, or only an untyped one, the answer falls back to text[].
    EXPECT_EQ(ir_value_type(b::array({})), "text[]");
    EXPECT_EQ(ir_value_type(b::array({b::param(0)})), "text[]");
    // Outside an array the literal keeps its marker; only as an element is it resolved to int8.
    EXPECT_EQ(ir_value_type(b::int64(1)), "__int_literal");
    EXPECT_EQ(ir_value_type(b::call("array_agg", {b::float64(1)})), "float8[]");
    // Coalesce takes its type from the array operand, although the other operand has none.
    EXPECT_EQ(ir_value_type(b::call("coalesce", {b::array({b::str("a")}), b::param(0)})), "text[]");

    EXPECT_TRUE(is_array_expr(b::array({})));
    EXPECT_TRUE(is_array_expr(b::col("t0", "a", "int4[]")));
    EXPECT_FALSE(is_array_expr(b::col("t0", "a", "int4")));
    EXPECT_TRUE(is_array_expr(b::call("str_split", {b::param(0), b::str(",")})));
    // Being an array carries through coalesce from its operand.
    EXPECT_TRUE(is_array_expr(b::call("coalesce", {b::call("str_split", {b::param(0), b::str(",")})})));
    EXPECT_FALSE(is_array_expr(b::call("re_match_all", {b::param(0), b::param(1)})));  // returns a set
    // The declared int4[] is not enough: a function the standard library does not know is not
    // taken for an array, and neither is one from a user's schema.
    EXPECT_FALSE(is_array_expr(b::call("no_such_function", {}, "int4[]")));
    EXPECT_FALSE(is_array_expr(b::schema_call("default", "f", {})));

    // The call has no arguments, so the answer comes from the function's declaration alone.
    EXPECT_EQ(stdlib_array_element_type(b::call("str_split", {})), "text");
    EXPECT_EQ(stdlib_array_element_type(b::call("array_reverse", {})), std::nullopt);  // array<any>
    EXPECT_EQ(stdlib_array_element_type(b::call("no_such_function", {})), std::nullopt);
}

TEST(InferType, Compatibility) {
    struct Case {
        const char* a;
        const char* b;
        bool compatible;
    };
    // Integers and floats of any width mix, and so do their untyped literals. Numeric mixes with
    // integers but not with floats, literal or not. Text and varchar count as different types, and
    // so do an array and its element type.
    const Case cases[] = {
        {"int8", "int8", true},          {"int2", "int8", true},     {"int4", "__int_literal", true},
        {"int4", "float8", true},        {"float4", "float8", true}, {"__float_literal", "int2", true},
        {"numeric", "int8", true},       {"numeric", "__int_literal", true},
        {"numeric", "float8", false},    {"numeric", "__float_literal", false},
        {"text", "varchar", false},      {"__int_literal", "text", false},
        {"uuid", "uuid", true},          {"text[]", "text", false},
    };
    for (const auto& c : cases) {
        // Each pair is checked both ways round, since compatibility must not depend on which
        // operand comes first.
        EXPECT_EQ(types_compatible(c.a, c.b), c.compatible) << c.a << " / " << c.b;
        EXPECT_EQ(types_compatible(c.b, c.a), c.compatible) << c.b << " / " << c.a;
    }
}

// The argument's inferred type is held against the kind of parameter a function declares.
TEST(InferType, ArgumentsAgainstParameterKinds) {
    using K = zorva::stdlib::ZorvaType::Kind;
    // An integer literal may stand for a float, but a float literal is refused for a decimal,
    // which matches numeric and float being incompatible above.
    EXPECT_TRUE(zorva_type_matches(b::int64(1), K::Float64));
    EXPECT_FALSE(zorva_type_matches(b::float64(1), K::Decimal));
    EXPECT_FALSE(zorva_type_matches(b::param(0), K::Str));  // no type: no scalar kind
    // An untyped parameter is refused for a scalar kind such as Str but accepted for Any and for
    // Geometry.
    EXPECT_TRUE(zorva_type_matches(b::param(0), K::Any));
    EXPECT_TRUE(zorva_type_matches(b::param(0), K::Geometry));
    EXPECT_TRUE(zorva_type_matches(b::array({}), K::Array));
    EXPECT_FALSE(zorva_type_matches(b::col("t0", "r", "int4"), K::Array));
    EXPECT_TRUE(zorva_type_matches(b::col("t0", "r", "tstzrange"), K::Range));
    // The name int4multirange also ends in range, so a test on that ending alone would wrongly
    // accept it here.
    EXPECT_FALSE(zorva_type_matches(b::col("t0", "r", "int4multirange"), K::Range));
    EXPECT_TRUE(zorva_type_matches(b::col("t0", "r", "int4multirange"), K::Multirange));
    // The reverse also holds: a plain range is not a multirange.
    EXPECT_FALSE(zorva_type_matches(b::col("t0", "r", "range"), K::Multirange));
}

// Where inference starts from expressions, this rule takes two type names and the operator.
TEST(InferType, Arithmetic) {
    struct Case {
        BinOpKind op;
        const char* a;
        const char* b;
        std::optional<std::string> type;
    };
    const std::optional<std::string> none;
    // The wider integer wins, so int2 + int4 gives int4, and a literal counts as int8. Div and Pow
    // give float8 even for integers, while FloorDiv keeps int4. A date or time plus or minus an
    // interval keeps its own type, and an interval may come first only when adding. Subtracting a
    // timestamp from a date gives an interval, but adding two dates has no type. Eq has none
    // either, because it is not arithmetic.
    const Case cases[] = {
        {BinOpKind::Add, "int2", "int2", "int2"},           {BinOpKind::Add, "int2", "int4", "int4"},
        {BinOpKind::Mod, "int4", "__int_literal", "int8"},  {BinOpKind::Div, "int2", "int2", "float8"},
        {BinOpKind::Pow, "int4", "int4", "float8"},         {BinOpKind::FloorDiv, "int4", "int4", "int4"},
        {BinOpKind::Sub, "int8", "float4", "float8"},       {BinOpKind::Mul, "numeric", "int2", "numeric"},
        {BinOpKind::Mul, "numeric", "float8", none},        {BinOpKind::Add, "text", "text", none},
        {BinOpKind::Add, "date", "interval", "date"},       {BinOpKind::Sub, "timestamptz", "interval", "timestamptz"},
        {BinOpKind::Add, "interval", "time", "time"},       {BinOpKind::Sub, "interval", "time", none},
        {BinOpKind::Sub, "date", "timestamp", "interval"},  {BinOpKind::Add, "date", "date", none},
        {BinOpKind::Mul, "interval", "int8", none},         {BinOpKind::Eq, "int8", "int8", none},
    };
    for (const auto& c : cases) {
        const auto t = arithmetic_result_type(c.op, c.a, c.b);
        // The operator is printed between the operands, so a failure reads like the expression it
        // stands for.
        EXPECT_EQ(t ? std::optional<std::string>(*t) : std::nullopt, c.type)
            << c.a << " " << zorva::parse::display_text(c.op) << " " << c.b;
    }
    // This is a yes or no check and does not name a result type. Interval minus date passes here,
    // although the table above gives no type for interval minus time.
    EXPECT_TRUE(datetime_arithmetic_compatible(BinOpKind::Sub, "interval", "date"));
    // A timestamptz does not mix with a date, while the table above lets a date and a timestamp be
    // subtracted.
    EXPECT_FALSE(datetime_arithmetic_compatible(BinOpKind::Sub, "timestamptz", "date"));
    EXPECT_FALSE(datetime_arithmetic_compatible(BinOpKind::Mul, "interval", "date"));
}

// Messages show the language's own type names rather than the server's, and the literal markers
// must never appear in them.
TEST(TypeNames, AsMessagesPrintThem) {
    EXPECT_EQ(pg_type_to_vexl("int8"), "std::int64");
    EXPECT_EQ(pg_type_to_vexl("__int_literal"), "std::int64");
    EXPECT_EQ(pg_type_to_vexl("varchar"), "std::str");
    EXPECT_EQ(pg_type_to_vexl("timestamp"), "cal::local_datetime");
    // A name without a translation is printed as it is, including arrays, whose element type is
    // not translated either.
    EXPECT_EQ(pg_type_to_vexl("int4[]"), "int4[]");
    EXPECT_EQ(pg_type_to_vexl("geometry"), "geometry");

    // The schema is empty, so no user type can be resolved and only built-in names are expanded.
    const zorva::schema::SchemaDescriptor empty;
    const Compiler c = Compiler::with_config(empty, false);
    auto display = [&](std::string_view cast) {
        // The parser reads whole expressions, so a dummy operand x completes the cast and only its
        // type is used. A parse failure is returned as text, so it shows up in the comparison
        // instead of stopping the test.
        auto e = zorva::parse::parse_expr(std::string(cast) + "x");
        if (!e) return "syntax error: " + e.error().message;
        // The lookup gives a pointer to a box: the star removes the pointer and the arrow reaches
        // through the box to the cast.
        return c.type_expr_to_display_str((*e->get_if<zorva::parse::Box<zorva::parse::TypeCast>>())->ty);
    };
    EXPECT_EQ(display("<str>"), "std::str");
    EXPECT_EQ(display("<std::str>"), "std::str");
    // Despite its name, bigint prints as the decimal type and not as int64.
    EXPECT_EQ(display("<bigint>"), "std::decimal");
    EXPECT_EQ(display("<Point>"), "Point");  // not a built-in: as written
    // Element and member types are expanded one by one inside the array or tuple, and member names
    // are kept.
    EXPECT_EQ(display("<array<int32>>"), "array<std::int32>");
    EXPECT_EQ(display("<tuple<a: str, b: cal::local_date>>"), "tuple<a: std::str, b: cal::local_date>");
    EXPECT_EQ(display("<tuple<int64, bool>>"), "tuple<std::int64, std::bool>");

    auto fields = zorva::parse::parse_expr("(a := 'x', b := 1, c := 1.5, d := true, e := $p)");
    // Both the parse and the kind of expression are asserted, because the next line dereferences
    // the lookup unchecked.
    ASSERT_TRUE(fields && fields->is<zorva::parse::Expr::NamedTuple>());
    // The member types come from the values themselves; the parameter has no type of its own and
    // prints as anytype.
    EXPECT_EQ(named_tuple_type_str(fields->get_if<zorva::parse::Expr::NamedTuple>()->elements),
              "tuple<a: std::str, b: std::int64, c: std::float64, d: std::bool, e: anytype>");
}

TEST(Conditions, JoinedFromTheLeft) {
    // No conditions give an empty result rather than a literal true, so a caller must check before
    // using it.
    EXPECT_FALSE(and_conditions({}));
    // A single condition comes back as it is, with no AND around it.
    EXPECT_EQ(zorva::ir::debug_text(*and_conditions({b::param(0)})), "Param { index: 0 }");
    // Three conditions nest as ((0 and 1) and 2), in the order given.
    const auto joined = and_conditions({b::param(0), b::param(1), b::param(2)});
    EXPECT_EQ(zorva::ir::debug_text(*joined),
              zorva::ir::debug_text(b::and_(b::and_(b::param(0), b::param(1)), b::param(2))));
}

}  // namespace
