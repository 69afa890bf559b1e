// The expression writer, kind by kind, with the sub-selects and array sources it
// writes inside expressions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/ir/integer_expr.hpp"
#include "core/sql/array_source.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/scalar_column.hpp"
#include "core/sql/shape_build.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::BinOpKind;
using ir::IrExpr;
using ir::UnaryOpKind;

struct Case {
    IrExpr expr;
    std::string text;
};

// The index in the failure text is the row's place in the list, counted from 0, and a failing row
// does not stop the others.
void expect_all(const std::vector<Case>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(emit_expr(cases[i].expr), cases[i].text) << "case " << i;
}

// A missing error comes back as "(no error)", so a writer that accepts broken input fails the
// comparison and shows up in the message.
std::string invariant_of(const IrExpr& e) {
    try {
        emit_expr(e);
    } catch (const error::InternalError& err) {
        return err.what();
    }
    return "(no error)";
}

// With an empty alias col writes the bare quoted name, which keeps the operator texts short. The
// type is text, so neither operand counts as an integer.
IrExpr a() { return col("", "a", "text"); }
IrExpr b() { return col("", "b", "text"); }
IrExpr unnest_of(IrExpr e) { return call("unnest", {std::move(e)}); }
ir::IrSelect users(std::vector<ir::IrShapePointer> shape) { return select(source("default::User", "User", "t1"), std::move(shape)); }

// One step from t0 to t1 along best_friend_id; the result alone varies between tests. Its join
// text is the constant below.
ir::IrPathSelect best_friend_path(ir::IrPathResult result) {
    return path_select(source("default::User", "User", "t0"),
                       {single_step("t0", "best_friend_id", source("default::User", "User", "t1"))}, std::move(result));
}
const std::string kBestFriendJoins =
    "\"public\".\"User\" AS \"t0\"\nJOIN \"public\".\"User\" AS \"t1\" ON \"t0\".\"best_friend_id\" = \"t1\".\"id\"";

TEST(Expr, LeavesAndReferences) {
    // param counts from 0 and is written from 1, so param(11) is $12, while fn_param's number is
    // already the written one: 2 gives $2, and its name is not used. Upper-case NEW and OLD stay
    // unquoted as trigger rows; lower-case new is an ordinary alias. The flag on cte_ref picks the
    // column: "v" when true, "id" when left out.
    expect_all({
        {param(0), "$1"},
        {param(11), "$12"},
        {global_param(2, "int8"), "($3::int8)"},
        {col("NEW", "x", "int4"), "NEW.\"x\""},
        {col("OLD", "x", "int4"), "OLD.\"x\""},
        {col("new", "x", "int4"), "\"new\".\"x\""},
        {col("", "x", "int4"), "\"x\""},
        {col("t0", "we\"ird", "text"), "\"t0\".\"we\"\"ird\""},
        {fn_param("n\"m", "int4", 2), "$2"},
        // Names between double quotes are quoted like every identifier, so a
        // binding name from the query cannot close the identifier.
        {for_var("x"), "\"_for_x\".\"v\""},
        {for_var("x\" OR 1=1 --"), "\"_for_x\"\" OR 1=1 --\".\"v\""},
        {global_ref("default::cur\""), "(SELECT \"value\" FROM \"__global__default::cur\"\"\")"},
        {cte_ref("u"), "(SELECT \"id\" FROM \"u\")"},
        {cte_ref("u", true), "(SELECT \"v\" FROM \"u\")"},
        {cte_ref("a\"b", true), "(SELECT \"v\" FROM \"a\"\"b\")"},
        {IrExpr::CteFieldRef{"u", "f", std::nullopt}, "(SELECT \"f\" FROM \"u\")"},
        {null(), "NULL"},
        {raw("now()"), "(now())"},
        {enum_lit("\"public\".\"Color\"", "O'Red"), "'O''Red'::\"public\".\"Color\""},
    });
}

TEST(Expr, Literals) {
    const double inf = std::numeric_limits<double>::infinity();
    // A backslash switches the string to the E'' form with the backslash doubled, which reads the
    // same whatever the server's setting for plain strings. Floats are written without an
    // exponent, with at least one decimal and a cast, so 2 cannot turn into an integer; 0.1 + 0.2
    // keeps its 17 digits and reads back as the same double. Infinity and NaN have no numeric
    // literal and are cast from quoted words.
    expect_all({
        {str("it's"), "'it''s'"},
        {str("back\\slash"), "E'back\\\\slash'"},
        {str("ends\\"), "E'ends\\\\'"},
        {int64(-5), "-5"},
        {int64(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
        {boolean(true), "TRUE"},
        {boolean(false), "FALSE"},
        {float64(2), "(2.0::float8)"},
        {float64(2.5), "(2.5::float8)"},
        {float64(1e-7), "(0.0000001::float8)"},
        {float64(1e21), "(1000000000000000000000.0::float8)"},
        {float64(-0.1), "(-0.1::float8)"},
        {float64(0.1 + 0.2), "(0.30000000000000004::float8)"},
        {float64(inf), "('Infinity'::float8)"},
        {float64(-inf), "('-Infinity'::float8)"},
        {float64(std::nan("")), "('NaN'::float8)"},
    });
}

TEST(Expr, Operators) {
    // Each text is closed by its own parentheses or by a function call, so operands nest without
    // regard to precedence. In and NotIn expect an array on the right, hence ANY and ALL.
    // CoalesceEq is IS NOT DISTINCT FROM, under which two NULLs are equal and the result is never
    // NULL.
    const std::pair<BinOpKind, const char*> ops[] = {
        {BinOpKind::Add, "(\"a\" + \"b\")"},
        {BinOpKind::Sub, "(\"a\" - \"b\")"},
        {BinOpKind::Mul, "(\"a\" * \"b\")"},
        {BinOpKind::Div, "(\"a\" / \"b\")"},
        {BinOpKind::FloorDiv, "floor((\"a\") / (\"b\"))"},
        {BinOpKind::Mod, "(\"a\" % \"b\")"},
        {BinOpKind::Pow, "power(\"a\", \"b\")"},
        {BinOpKind::Eq, "(\"a\" = \"b\")"},
        {BinOpKind::Ne, "(\"a\" <> \"b\")"},
        {BinOpKind::Lt, "(\"a\" < \"b\")"},
        {BinOpKind::Le, "(\"a\" <= \"b\")"},
        {BinOpKind::Gt, "(\"a\" > \"b\")"},
        {BinOpKind::Ge, "(\"a\" >= \"b\")"},
        {BinOpKind::And, "(\"a\" AND \"b\")"},
        {BinOpKind::Or, "(\"a\" OR \"b\")"},
        {BinOpKind::Like, "(\"a\" LIKE \"b\")"},
        {BinOpKind::Ilike, "(\"a\" ILIKE \"b\")"},
        {BinOpKind::NotLike, "(\"a\" NOT LIKE \"b\")"},
        {BinOpKind::NotIlike, "(\"a\" NOT ILIKE \"b\")"},
        {BinOpKind::In, "(\"a\" = ANY(\"b\"))"},
        {BinOpKind::NotIn, "(\"a\" <> ALL(\"b\"))"},
        {BinOpKind::Coalesce, "COALESCE(\"a\", \"b\")"},
        {BinOpKind::CoalesceEq, "(\"a\" IS NOT DISTINCT FROM \"b\")"},
        {BinOpKind::CoalesceNe, "(\"a\" IS DISTINCT FROM \"b\")"},
        {BinOpKind::Concat, "(\"a\" || \"b\")"},
    };
    for (const auto& [op, text] : ops) EXPECT_EQ(emit_expr(bin(a(), op, b())), text);

    // Chains along the left side are written in a loop; the text is that of
    // the nesting, whatever operators meet on the way.
    expect_all({
        {bin(bin(bin(a(), BinOpKind::Add, b()), BinOpKind::Mul, int64(2)), BinOpKind::Eq, int64(3)),
         "(((\"a\" + \"b\") * 2) = 3)"},
        {bin(bin(a(), BinOpKind::Coalesce, b()), BinOpKind::Coalesce, int64(1)), "COALESCE(COALESCE(\"a\", \"b\"), 1)"},
        {bin(bin(bin(a(), BinOpKind::Pow, b()), BinOpKind::Sub, bin(a(), BinOpKind::Or, b())), BinOpKind::Concat,
             bin(a(), BinOpKind::In, b())),
         "((power(\"a\", \"b\") - (\"a\" OR \"b\")) || (\"a\" = ANY(\"b\")))"},
    });
    IrExpr chain = int64(0);
    // The old chain is moved into the new node; copying it would copy the whole tree at each of
    // the 20,000 turns.
    for (int i = 0; i < 20000; ++i) chain = bin(std::move(chain), BinOpKind::Add, int64(1));
    // The nesting leans left, so the text opens with a parenthesis per addition. A prefix is
    // enough, since the point is that writing ends without exhausting the stack.
    EXPECT_TRUE(emit_expr(chain).starts_with("(((")) << "a long chain takes no stack per term";

    expect_all({
        {not_(boolean(true)), "(NOT TRUE)"},
        {unary(UnaryOpKind::Minus, a()), "(-\"a\")"},
        // "--" would turn the rest of the line into a comment.
        {unary(UnaryOpKind::Minus, int64(-5)), "(- -5)"},
        {unary(UnaryOpKind::Distinct, a()), "\"a\""},
        {unary(UnaryOpKind::Exists, subquery(users({}))), "EXISTS((SELECT 1\nFROM \"public\".\"User\" AS \"t1\"))"},
        {if_else(boolean(true), int64(1), int64(2)), "CASE WHEN TRUE THEN 1 ELSE 2 END"},
    });
}

TEST(Expr, RemainderIsTheServersOwnAndReadsEachOperandOnce) {
    const IrExpr n = col("", "n", "int8");
    const IrExpr next = template_call("nextval($1)", {str("s")});
    // A single % keeps the server's rule that the remainder takes the dividend's sign: -7 % 2 is
    // -1. Correcting the sign would mean writing an operand twice, and nextval would then run
    // twice.
    expect_all({
        {bin(n, BinOpKind::Mod, unary(UnaryOpKind::Minus, int64(7))), "(\"n\" % (-7))"},
        {bin(cast(col("", "x", "float8"), "numeric"), BinOpKind::Mod, cast(int64(2), "numeric")),
         "((\"x\")::numeric % (2)::numeric)"},
        // A volatile dividend or divisor is written, and so drawn, once.
        {bin(next, BinOpKind::Mod, param(0)), "(nextval('s') % $1)"},
        {bin(n, BinOpKind::Mod, next), "(\"n\" % nextval('s'))"},
    });
}

// Postgres divides integers toward zero, so the text subtracts one when a fraction was cut from a
// negative quotient. For -7 and 2: -7 / 2 is -3 and -7 % 2 is -1, which is below 0, so the result
// is -3 - 1 = -4. For 7 and -2 the test is > 0: -3, remainder 1, again -4. With a divisor of
// unknown sign the text compares both signs and first requires a nonzero remainder, because 6 and
// -2 must stay -3.
TEST(Expr, FloorDivisionFloorsIntegersExactly) {
    const IrExpr n = col("", "n", "int8");
    const IrExpr d = col("", "d", "int4");
    IrExpr next = template_call("nextval($1)", {str("s")});
    // Marks the call as one whose value changes between runs. Without it the writer would treat
    // the call as repeatable and write it twice, drawing two numbers from the sequence.
    next.get_if<ir::IrFunctionCall>()->volatile_call = true;
    // The integer form writes its operands more than once, so it is used only when they can be
    // repeated. A dividend not known to be int8 is cast, so the division runs in int8. The
    // single-read form goes through numeric(39,20): 19 digits before the point hold any int8, and
    // 20 after it are enough because a quotient that is not whole lies at least 1/2^63, about
    // 1.08e-19, from a whole number.
    expect_all({
        // Integers in int8: one less where the remainder's sign is not the divisor's.
        {bin(n, BinOpKind::FloorDiv, int64(2)), "((\"n\") / (2) - ((\"n\") % (2) < 0)::int4)"},
        {bin(col("", "n", "int2"), BinOpKind::FloorDiv, int64(2)), "((\"n\")::int8 / (2) - ((\"n\") % (2) < 0)::int4)"},
        {bin(int64(-7), BinOpKind::FloorDiv, int64(2)), "((-7)::int8 / (2) - ((-7) % (2) < 0)::int4)"},
        {bin(n, BinOpKind::FloorDiv, unary(UnaryOpKind::Minus, int64(2))),
         "((\"n\") / ((-2)) - ((\"n\") % ((-2)) > 0)::int4)"},
        {bin(n, BinOpKind::FloorDiv, d),
         "((\"n\") / (\"d\") - ((\"n\") % (\"d\") <> 0 AND ((\"n\") % (\"d\") < 0) <> ((\"d\") < 0))::int4)"},
        {bin(cast(param(0), "int8"), BinOpKind::FloorDiv, int64(2)),
         "((($1)::int8) / (2) - ((($1)::int8) % (2) < 0)::int4)"},
        // An operand that runs a query is read once, and divided exactly in numeric.
        {bin(cast(subquery(users({})), "int8"), BinOpKind::FloorDiv, int64(2)),
         "(floor((((SELECT 1\nFROM \"public\".\"User\" AS \"t1\"))::int8)::numeric(39,20) / (2)))::int8"},
        // So is a call that gives another value each time it runs.
        {bin(cast(next, "int8"), BinOpKind::FloorDiv, cast(param(0), "int8")),
         "(floor(((nextval('s'))::int8)::numeric(39,20) / (($1)::int8)))::int8"},
        // Arithmetic and other calls give the same value again: written twice, in integers.
        {bin(n, BinOpKind::FloorDiv, bin(d, BinOpKind::Add, int64(1))),
         "((\"n\") / ((\"d\" + 1)) - ((\"n\") % ((\"d\" + 1)) <> 0 AND ((\"n\") % ((\"d\" + 1)) < 0) <> "
         "(((\"d\" + 1)) < 0))::int4)"},
        {bin(cast(call("length", {str("x")}, "int8"), "int8"), BinOpKind::FloorDiv, int64(2)),
         "(((length('x'))::int8) / (2) - (((length('x'))::int8) % (2) < 0)::int4)"},
        {bin(unary(UnaryOpKind::Minus, cast(d, "int8")), BinOpKind::FloorDiv, int64(2)),
         "(((-(\"d\")::int8))::int8 / (2) - (((-(\"d\")::int8)) % (2) < 0)::int4)"},
        {bin(col("", "n", "numeric"), BinOpKind::FloorDiv, int64(2)), "floor((\"n\") / (2))"},
        {bin(param(0), BinOpKind::FloorDiv, int64(2)), "floor(($1) / (2))"},
    });
    struct Typed {
        IrExpr expr;
        bool integer;
    };
    // The answer decides which floor division is written. It follows types: a bare $1 has none and
    // counts as no integer, and so does a call or binding without a stated type, while a cast to
    // int4 settles it. Arithmetic is an integer only if both sides are, as 1 plus a float8 column
    // shows; an array of integers is not one, and Not does not yield one.
    const Typed typed[] = {
        {int64(1), true},
        {float64(1), false},
        {param(0), false},
        {col("", "n", "integer"), true},
        {col("", "n", "int8[]"), false},
        {bin(int64(1), BinOpKind::Add, col("", "n", "smallint")), true},
        {bin(int64(1), BinOpKind::Add, col("", "n", "float8")), false},
        {cast(param(0), "int4"), true},
        {cast(param(0), "numeric"), false},
        {fn_param("p", "int8", 1), true},
        {global_param(0, "int8"), true},
        {cte_ref("c", true, "int8"), true},
        {cte_ref("c", true), false},
        {for_var("x", "int4"), true},
        {call("length", {str("x")}, "int8"), true},
        {call("length", {str("x")}), false},
        {unary(UnaryOpKind::Minus, int64(3)), true},
        {unary(UnaryOpKind::Minus, float64(3)), false},
        {unary(UnaryOpKind::Not, int64(3)), false},
    };
    for (std::size_t i = 0; i < std::size(typed); ++i) {
        EXPECT_EQ(ir::is_integer_expr(typed[i].expr), typed[i].integer) << i;
    }
}

TEST(Expr, MembershipComparesAgainstTheArrayItself) {
    IrExpr capital = call("Unnest", {param(0)});
    IrExpr qualified = schema_call("std", "unnest", {param(0)});
    // ANY takes an array, so an unnest of one argument is undone and the array used directly. A
    // cast around it applied to single elements, so it moves to the array and gains []: int8
    // becomes int8[]. An unnest that is capitalised, schema-qualified or given two arguments is
    // left as written.
    expect_all({
        {bin(a(), BinOpKind::In, unnest_of(param(0))), "(\"a\" = ANY($1))"},
        {bin(a(), BinOpKind::NotIn, unnest_of(param(0))), "(\"a\" <> ALL($1))"},
        {bin(a(), BinOpKind::In, cast(unnest_of(param(0)), "int8")), "(\"a\" = ANY(($1)::int8[]))"},
        {bin(a(), BinOpKind::In, capital), "(\"a\" = ANY(Unnest($1)))"},
        {bin(a(), BinOpKind::In, qualified), "(\"a\" = ANY(\"std\".\"unnest\"($1)))"},
        {bin(a(), BinOpKind::In, call("unnest", {param(0), param(1)})), "(\"a\" = ANY(unnest($1, $2)))"},
    });
}

TEST(Expr, CallsCastsAndJson) {
    // Casting out of jsonb goes through #>> '{}', which reads the whole value as text without JSON
    // quotes; a direct cast to text would keep them. A string literal gets ::text before to_jsonb,
    // because the function cannot resolve an untyped literal. An array of literals carries its own
    // type, and an empty one falls back to text[], as Postgres cannot type a bare ARRAY[]; a cast
    // around the array takes the place of that type.
    expect_all({
        {call("lower", {str("A")}), "lower('A')"},
        {schema_call("shop", "f", {}), "\"shop\".\"f\"()"},
        {schema_call("default", "f", {int64(1), int64(2)}), "\"public\".\"f\"(1, 2)"},
        {template_call("coalesce($1, $2)", {a()}), "coalesce(\"a\", $2)"},
        {cast(param(0), "jsonb"), "($1)::jsonb"},
        {cast(str("x"), "jsonb"), "to_jsonb('x'::text)"},
        {cast(a(), "jsonb"), "to_jsonb(\"a\")"},
        {cast(a(), "int4"), "(\"a\")::int4"},
        {cast(IrExpr::JsonbField{col("", "d", "jsonb"), "k"}, "int4"), "(((\"d\"->'k')) #>> '{}')::int4"},
        {cast(col("", "d", "jsonb"), "text"), "((\"d\") #>> '{}')::text"},
        {cast(cast(param(0), "jsonb"), "uuid"), "((($1)::jsonb) #>> '{}')::uuid"},
        {cast(named_tuple({{"a", int64(1)}}), "text"), "((jsonb_build_object('a', 1)) #>> '{}')::text"},
        {cast(cte_ref("c", true, "jsonb"), "int4"), "(((SELECT \"v\" FROM \"c\")) #>> '{}')::int4"},
        {cast(IrExpr::CteFieldRef{"u", "f", "jsonb"}, "int4"), "((SELECT \"f\" FROM \"u\"))::int4"},
        {cast(call("f", {}, "jsonb"), "text"), "((f()) #>> '{}')::text"},
        // Without a known return type, the standard library decides by name.
        {cast(call("to_json", {str("1")}), "int8"), "((to_json('1')) #>> '{}')::int8"},
        {cast(call("json_typeof", {a()}), "text"), "(json_typeof(\"a\"))::text"},
        {cast(call("no_such_function", {}), "text"), "(no_such_function())::text"},
        {cast(schema_call("default", "to_json", {}), "text"), "(\"public\".\"to_json\"())::text"},
        {IrExpr::JsonbField{col("", "d", "jsonb"), "it's"}, "(\"d\"->'it''s')"},
        {IrExpr::JsonbIndex{col("", "d", "jsonb"), 3}, "(\"d\"->3)"},
        {array({}), "ARRAY[]::text[]"},
        {array({int64(1)}), "ARRAY[1]::int8[]"},
        {cast(array({int64(1)}), "int4[]"), "(ARRAY[1])::int4[]"},
        {array({int64(1), col("t0", "n", "int4")}), "ARRAY[1, \"t0\".\"n\"]"},
        {tuple({int64(1), str("a")}), "jsonb_build_array(1, 'a')"},
        {named_tuple({{"a", int64(1)}, {"b'c", int64(2)}}), "jsonb_build_object('a', 1, 'b''c', 2)"},
        {IrExpr::Row{{int64(1), int64(2)}, std::nullopt, false}, "ROW(1, 2)"},
        {IrExpr::CompositeField{col("t0", "addr", "x"), "city", std::nullopt}, "(\"t0\".\"addr\").\"city\""},
    });
    // Backs the casts above for calls whose type is not stated. It knows names, not prefixes:
    // json_typeof returns text and must not be unpacked with #>>, and an unknown name counts as
    // not jsonb.
    EXPECT_TRUE(yields_jsonb("to_json"));
    EXPECT_FALSE(yields_jsonb("json_typeof"));
    EXPECT_FALSE(yields_jsonb("no_such_function"));
}

TEST(Expr, FillTemplate) {
    // Twelve values make $12 a real reference, which shows that the digits are read as a whole and
    // not as $1 followed by 2.
    const std::vector<std::string> twelve = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12"};
    EXPECT_EQ(fill_template("coalesce($1, $2)", {"a"}), "coalesce(a, $2)");
    // Numbering starts at 1, so $0 has no value and stays, as does a $ without digits.
    EXPECT_EQ(fill_template("$0 $x $", {"a"}), "$0 $x $");
    EXPECT_EQ(fill_template("$$1", {"a"}), "$a");
    EXPECT_EQ(fill_template("$12|$1|$2$1", twelve), "a12|a1|a2a1");
    // Too large for any index: it must stay as text, with no overflow wrapping it round to a real
    // argument.
    EXPECT_EQ(fill_template("$99999999999999999999999", {"a"}), "$99999999999999999999999");
    EXPECT_EQ(fill_template("é$1→", {"x"}), "éx→");
    EXPECT_EQ(fill_template("$1 || $1", {"x"}), "x || x");
}

TEST(Expr, SubscriptsAndSlices) {
    IrExpr s = col("", "s", "text");
    IrExpr arr = col("", "xs", "int8[]");
    auto slice = [](IrExpr e, std::optional<IrExpr> lower, std::optional<IrExpr> upper, bool is_array) {
        IrExpr::Slice sl{std::move(e), std::nullopt, std::nullopt, is_array};
        if (lower) sl.lower = std::move(*lower);
        if (upper) sl.upper = std::move(*upper);
        return IrExpr(std::move(sl));
    };
    // Query indexes count from 0 with the upper bound left out; SQL counts from 1. So 1 to 3 of a
    // string is substr from (1) + 1 = 2 for 3 - 1 = 2 characters, and GREATEST turns a reversed
    // range into an empty string, as substr rejects a negative length. An array slice includes its
    // upper bound, so 3 is written unchanged. A bound whose text comes out empty counts as absent.
    // Single subscripts are passed on unshifted, negative ones too.
    expect_all({
        {IrExpr::Subscript{arr, int64(0), true}, "_zorva.array_subscript(\"xs\", (0)::bigint)"},
        {IrExpr::Subscript{s, int64(-1), false}, "_zorva.str_subscript(\"s\", (-1)::bigint)"},
        {slice(s, std::nullopt, std::nullopt, false), "substr(\"s\", 1)"},
        {slice(s, std::nullopt, int64(3), false), "substr(\"s\", 1, GREATEST(0, (3) - (0)))"},
        {slice(s, int64(1), int64(3), false), "substr(\"s\", (1) + 1, GREATEST(0, (3) - (1)))"},
        {slice(s, int64(1), std::nullopt, false), "substr(\"s\", (1) + 1)"},
        {slice(arr, int64(1), std::nullopt, true), "(\"xs\")[(1) + 1:]"},
        {slice(arr, int64(1), int64(3), true), "(\"xs\")[(1) + 1:3]"},
        {slice(arr, std::nullopt, std::nullopt, true), "(\"xs\")[1:]"},
        {slice(arr, std::nullopt, template_call("", {}), true), "(\"xs\")[1:]"},
    });
}

TEST(Expr, AggregatesAndSetOperations) {
    IrExpr::SetOp intersect{ir::SetOpKind::Intersect, cte_ref("l", true), cte_ref("r"), ir::SetOpMode::Array{}};
    // The left side is an array, so it is unnested into rows before EXCEPT can compare it.
    IrExpr::SetOp except{ir::SetOpKind::Except, array_from(ir::IrArraySource::Select{users({scalar("n", "name", "text")})}),
                         a(), ir::SetOpMode::Exists{}};
    IrExpr::SetOp counted{ir::SetOpKind::Except, a(), b(), ir::SetOpMode::Aggregate{"count"}};
    // The mode wraps the set operation: an array, an EXISTS test or an aggregate over the alias
    // "_s". An empty select becomes one that returns no rows, so count gives 0 and not an error.
    // EXISTS over a named column skips NULLs; without a column any row is enough.
    expect_all({
        {IrExpr::AggOverSet{"sum", std::nullopt, {int64(1), int64(2)}}, "(SELECT sum(v) FROM (SELECT 1 UNION ALL SELECT 2) AS _set(v))"},
        {IrExpr::AggOverQuery{"count", users({})},
         "(SELECT count(*) FROM (SELECT ROW(\n    'default::User'::text\n) AS result\nFROM \"public\".\"User\" AS "
         "\"t1\") _agg)"},
        {IrExpr::AggOverQuery{"count", ir::IrSelect{}}, "(SELECT count(*) FROM (SELECT NULL AS result WHERE FALSE) _agg)"},
        {IrExpr::AggOverCte{"count", "u", std::nullopt}, "(SELECT count(*) FROM \"u\")"},
        {IrExpr::AggOverCte{"max", "u", std::string("v")}, "(SELECT max(\"v\") FROM \"u\")"},
        {IrExpr::ExistsOverCte{"u", std::nullopt}, "EXISTS(SELECT 1 FROM \"u\")"},
        {IrExpr::ExistsOverCte{"u", std::string("v")}, "EXISTS(SELECT 1 FROM \"u\" WHERE \"v\" IS NOT NULL)"},
        {intersect, "ARRAY((SELECT \"v\" FROM \"l\") INTERSECT (SELECT \"id\" FROM \"r\"))"},
        {except,
         "EXISTS((SELECT unnest(ARRAY(SELECT \"t1\".\"name\" FROM \"public\".\"User\" AS \"t1\"))) EXCEPT (SELECT "
         "\"a\"))"},
        {counted, "(SELECT count(\"_s\".\"v\") FROM ((SELECT \"a\") EXCEPT (SELECT \"b\")) AS \"_s\"(\"v\"))"},
        {scalar_subquery(scalar_select(int64(1))),
         "(SELECT \"v\" FROM (\nSELECT ROW(v) AS result, v FROM (SELECT 1 AS v) AS _scalar\n) AS \"_scalar_sub\")"},
    });
}

TEST(Expr, SubSelects) {
    // Holds a scalar and a computed field; the sub-select returns a single column, and the
    // expected SELECT 7 shows that the computed one is taken.
    auto filtered = users({scalar("name", "name", "text"), computed("n", int64(7))});
    filtered.filter = col("t1", "active", "bool");
    filtered.order_by = {sort(col("t1", "name", "text"))};
    filtered.offset = int64(1);
    filtered.limit = int64(1);
    filtered.distinct = true;  // never written here
    // With a link as its sole field the sub-select returns the object's id, where an empty shape
    // gives the constant 1.
    auto link_only = users({single_link("bf", "best_friend_id", select(source("default::User", "User", "t2"), {}))});

    // Joins two branches over the same alias t1, one landing on User and one on Admin. multi wraps
    // the union in ARRAY, and the limit belongs to the union as a whole.
    auto union_of = [](bool multi, std::optional<IrExpr> limit) {
        IrExpr::ObjectPathUnion u;
        u.branches.push_back(best_friend_path(object_result("t1", "default::User", {})));
        auto second = path_select(source("default::User", "User", "t0"),
                                  {single_step("t0", "best_friend_id", source("default::Admin", "Admin", "t1"))},
                                  object_result("t1", "default::Admin", {}));
        second.filter = col("t1", "active", "bool");
        second.limit = int64(99);  // branch limits are not written
        u.branches.push_back(second);
        u.multi = multi;
        if (limit) u.limit = std::move(*limit);
        return IrExpr(std::move(u));
    };
    const std::string branches =
        "SELECT ROW(\n    'default::User'::text\n) AS \"r\"\nFROM " + kBestFriendJoins +
        "\nUNION ALL\nSELECT ROW(\n    'default::Admin'::text\n) AS \"r\"\nFROM \"public\".\"User\" AS \"t0\"\nJOIN "
        "\"public\".\"Admin\" AS \"t1\" ON \"t0\".\"best_friend_id\" = \"t1\".\"id\"\nWHERE \"t1\".\"active\"";

    auto scalar_path = best_friend_path(scalar_result(col("t1", "name", "text")));
    scalar_path.distinct = true;
    ir::IrFunctionSelect fn;
    fn.fn_module = "default";
    fn.fn_name = "scores";
    fn.fn_args = {int64(1)};
    fn.alias = "t5";
    // FnSubquery accepts a shape of exactly one computed pointer and writes its expression, not
    // its name v.
    fn.shape = {computed("v", col("t5", "n", "int8"))};
    fn.distinct = true;
    fn.limit = int64(1);

    // A row with one field needs the ROW keyword, since parentheses around a single value do not
    // make a row; with two fields the plain form does. A path that lands on an object gives its id
    // in path_subquery and the full row in object_path_subquery.
    expect_all({
        {subquery(users({})), "(SELECT 1\nFROM \"public\".\"User\" AS \"t1\")"},
        {subquery(filtered),
         "(SELECT 7\nFROM \"public\".\"User\" AS \"t1\"\nWHERE \"t1\".\"active\"\nORDER BY \"t1\".\"name\" ASC NULLS "
         "LAST\nOFFSET 1\nLIMIT 1)"},
        {subquery(users({scalar("name", "name", "text")})), "(SELECT \"t1\".\"name\"\nFROM \"public\".\"User\" AS \"t1\")"},
        {subquery(link_only), "(SELECT \"t1\".\"id\"\nFROM \"public\".\"User\" AS \"t1\")"},
        {object_subquery(users({scalar("name", "name", "text")})),
         "(SELECT (\n        'default::User'::text,\n        \"t1\".\"name\"::text\n    )\n    FROM \"public\".\"User\" "
         "AS \"t1\")"},
        {object_subquery(users({})), "(SELECT ROW(\n        'default::User'::text\n    )\n    FROM \"public\".\"User\" AS \"t1\")"},
        {object_path_subquery(best_friend_path(object_result("t1", "default::User", {scalar("name", "name", "text")}))),
         "(SELECT (\n    'default::User'::text,\n    \"t1\".\"name\"::text\n)\nFROM " + kBestFriendJoins + ")"},
        {union_of(false, std::nullopt), "(SELECT \"r\" FROM (\n" + branches + "\n) AS \"_u\")"},
        {union_of(true, int64(3)), "ARRAY(SELECT \"r\" FROM (\n" + branches + "\n) AS \"_u\"\nLIMIT 3)"},
        {path_subquery(best_friend_path(object_result("t1", "default::User", {}))),
         "(SELECT \"t1\".\"id\"\nFROM " + kBestFriendJoins + ")"},
        {path_subquery(scalar_path), "(SELECT DISTINCT \"t1\".\"name\"\nFROM " + kBestFriendJoins + ")"},
        {IrExpr::FnSubquery{fn}, "(SELECT DISTINCT \"t5\".\"n\"\nFROM \"public\".\"scores\"(1) AS \"t5\"\nLIMIT 1)"},
    });
}

TEST(Expr, BrokenInvariantsOfSubSelects) {
    const std::string prefix = "internal error: entered unreachable code: ";
    auto two_rows = users({});
    two_rows.rows.push_back(two_rows.rows.front());
    ir::IrFunctionSelect fn;
    fn.shape = {scalar("n", "n", "int8")};
    IrExpr::ObjectPathUnion scalar_branch;
    scalar_branch.branches.push_back(best_friend_path(scalar_result(int64(1))));

    EXPECT_EQ(invariant_of(subquery(scalar_select(int64(1)))), prefix + "scalar/exists subquery is always schema-bound");
    EXPECT_EQ(invariant_of(subquery(two_rows)), prefix + "scalar/exists subquery is always schema-bound");
    EXPECT_EQ(invariant_of(object_subquery(ir::IrSelect{})), prefix + "an object subquery is always schema-bound");
    EXPECT_EQ(invariant_of(object_path_subquery(best_friend_path(scalar_result(int64(1))))),
              prefix + "an object path subquery always lands on an object");
    EXPECT_EQ(invariant_of(scalar_branch), prefix + "an object path union's branches always land on objects");
    // This message comes without the prefix the other cases carry, so it is compared on its own.
    EXPECT_EQ(invariant_of(IrExpr::ObjectPathUnion{}), "a union has at least one branch");
    EXPECT_EQ(invariant_of(IrExpr::FnSubquery{fn}),
              prefix + "a function scalar subquery always projects exactly one computed pointer");
    EXPECT_EQ(invariant_of(array_from(ir::IrArraySource::Select{scalar_select(int64(1))})),
              prefix + "IrArraySource::Select is always schema-bound");
    EXPECT_EQ(invariant_of(array_from(ir::IrArraySource::ObjectSelect{scalar_select(int64(1))})),
              prefix + "IrArraySource::ObjectSelect is always schema-bound");
}

TEST(Expr, ArraySources) {
    // DISTINCT and ORDER BY use the same column, which Postgres requires of a DISTINCT select: it
    // rejects sort keys outside the select list.
    auto values = users({scalar("name", "name", "text")});
    values.distinct = true;
    values.filter = col("t1", "active", "bool");
    values.order_by = {sort(col("t1", "name", "text"))};
    values.offset = int64(1);
    values.limit = int64(2);
    auto objects = users({scalar("name", "name", "text")});
    objects.order_by = {sort(col("t1", "name", "text"), ir::IrSortDir::Desc)};
    objects.limit = int64(2);
    objects.distinct = true;
    ir::IrFunctionSelect fn;
    fn.fn_module = "default";
    fn.fn_name = "users_named";
    fn.fn_args = {str("a")};
    fn.alias = "t2";
    fn.type_name = "default::User";
    fn.distinct = true;
    // The path's value is itself an array. Each one is wrapped in ROW, as ARRAY over array values
    // would build a multidimensional array and fail when their lengths differ; the enum elements
    // are also read as text[].
    auto enum_path = best_friend_path(scalar_result(col("t1", "colors", "\"public\".\"Color\"[]")));
    enum_path.distinct = true;
    ir::IrArraySource::RawExpr raw_expr{source("default::User", "User", "t1"), {}, {},
                                        bin(col("t1", "n", "int8"), BinOpKind::Add, int64(1))};
    // Implementors replace the plain table with a sub-select that exposes "__type__" and just the
    // columns listed in poly_columns, so a column the expression reads must be listed.
    auto poly_raw = raw_expr;
    poly_raw.poly_implementors = {implementor("default::User", "User", "default")};
    poly_raw.poly_columns = {"n"};

    // A select whose shape holds no scalar, being empty or computed only, gives ids; this differs
    // from subquery, which writes the computed expression.
    expect_all({
        // The distinct values in the query's order, within its limits.
        {array_from(ir::IrArraySource::Select{values}),
         "ARRAY(SELECT DISTINCT \"t1\".\"name\" FROM \"public\".\"User\" AS \"t1\"\nWHERE \"t1\".\"active\"\nORDER BY "
         "\"t1\".\"name\" ASC NULLS LAST\nOFFSET 1\nLIMIT 2)"},
        {array_from(ir::IrArraySource::Select{users({})}), "ARRAY(SELECT \"t1\".\"id\" FROM \"public\".\"User\" AS \"t1\")"},
        {array_from(ir::IrArraySource::Select{users({computed("c", int64(1))})}),
         "ARRAY(SELECT \"t1\".\"id\" FROM \"public\".\"User\" AS \"t1\")"},
        {array_from(ir::IrArraySource::ObjectSelect{objects}),
         "ARRAY(SELECT (\n    'default::User'::text,\n    \"t1\".\"name\"::text\n) FROM \"public\".\"User\" AS "
         "\"t1\"\nORDER BY \"t1\".\"name\" DESC NULLS LAST\nLIMIT 2)"},
        {array_from(ir::IrArraySource::ObjectFunction{fn}),
         "ARRAY(SELECT ROW(\n    'default::User'::text\n) FROM \"public\".\"users_named\"('a') AS \"t2\")"},
        {array_from(ir::IrArraySource::PathSelect{enum_path}),
         "ARRAY(SELECT DISTINCT ROW(\"t1\".\"colors\"::text[]) FROM " + kBestFriendJoins + ")"},
        {array_from(ir::IrArraySource::PathSelect{best_friend_path(scalar_result(col("t1", "tags", "text[]")))}),
         "ARRAY(SELECT ROW(\"t1\".\"tags\") FROM " + kBestFriendJoins + ")"},
        {array_from(ir::IrArraySource::PathSelect{best_friend_path(scalar_result(col("t1", "name", "text")))}),
         "ARRAY(SELECT \"t1\".\"name\" FROM " + kBestFriendJoins + ")"},
        {array_from(ir::IrArraySource::PathSelect{best_friend_path(object_result("t1", "default::User", {}))}),
         "ARRAY(SELECT ROW(\n    'default::User'::text\n) FROM " + kBestFriendJoins + ")"},
        {array_from(raw_expr), "ARRAY(SELECT (\"t1\".\"n\" + 1) FROM \"public\".\"User\" AS \"t1\")"},
        {array_from(poly_raw),
         "ARRAY(SELECT (\"t1\".\"n\" + 1) FROM (\n    SELECT 'default::User'::text AS \"__type__\", \"n\" FROM "
         "\"public\".\"User\"\n) AS \"t1\")"},
    });
    // The column type alone decides the decoding shape here; the element has an empty name and
    // position 0, having no column of its own.
    EXPECT_EQ(shape_text(aggregated_array_element(col("t1", "n", "int4"), std::nullopt)), "Scalar { name: \"\", position: 0 }");
    EXPECT_EQ(shape_text(aggregated_array_element(col("t1", "c", "\"public\".\"Color\"[]"), std::nullopt)),
              "Array { name: \"\", position: 0, element: Enum { name: \"\", position: 0, enum_type: "
              "\"public::Color\" } }");
}

TEST(Expr, ScalarColumns) {
    struct ColumnCase {
        ir::IrScalarPointer pointer;
        std::string alias;
        std::string text;
        std::string node;
    };
    // Supplies the members of the tuple, here one scalar x, so the array's element can be
    // described; the __nt__ row below has none and yields empty elements.
    ir::IrScalarPointer tuple_array{"pairs", "pairs", "\"public\".\"Pair_t\"[]",
                                    ir::TupleCastShape{"default::Pair", {JsonMember{"x", JsonMemberKind::Scalar{}}}},
                                    std::nullopt, false};
    // An empty alias drops the qualifier. Enums are read as text and arrays of them as text[],
    // while composite values are read without a cast. The node keeps the pointer's name at the top
    // and leaves it empty for array elements.
    const ColumnCase cases[] = {
        {{"n", "n", "int4", std::nullopt, std::nullopt, false}, "t0", "\"t0\".\"n\"::int4", "Scalar { name: \"n\", position: 2 }"},
        {{"n", "n", "int4", std::nullopt, std::nullopt, false}, "", "\"n\"::int4", "Scalar { name: \"n\", position: 2 }"},
        {{"c", "c", "\"public\".\"Color\"", std::nullopt, std::nullopt, false}, "t0", "\"t0\".\"c\"::text",
         "Enum { name: \"c\", position: 2, enum_type: \"public::Color\" }"},
        {{"cs", "cs", "\"shop\".\"Color\"[]", std::nullopt, std::nullopt, false}, "", "\"cs\"::text[]",
         "Array { name: \"cs\", position: 2, element: Enum { name: \"\", position: 0, enum_type: \"shop::Color\" } }"},
        {{"p", "p", "__nt__:default::Pair", std::nullopt, std::nullopt, false}, "t0", "\"t0\".\"p\"",
         "Tuple { name: \"p\", position: 2, elements: [], names: Some([]), type_name: Some(\"default::Pair\") }"},
        {tuple_array, "t0", "\"t0\".\"pairs\"",
         "Array { name: \"pairs\", position: 2, element: Tuple { name: \"\", position: 0, elements: [Scalar { name: "
         "\"\", position: 0 }], names: Some([\"x\"]), type_name: Some(\"default::Pair\") } }"},
    };
    for (const auto& c : cases) {
        // Position 2 is passed in so that the outer node can be told from the inner ones, which
        // stay at 0.
        auto [text, node] = emit_scalar(c.pointer, c.alias, 2);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(shape_text(node), c.node);
    }
}

}  // namespace
}  // namespace zorva::sql
