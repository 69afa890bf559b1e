// Expressions: precedence and grouping, primary and postfix forms, calls, casts
// and type expressions, and their syntax errors.
#include <gtest/gtest.h>

#include <string>

#include "parse/parse_support.hpp"

namespace {

using namespace zorva::parse;
using zorva::parse::testing::Entry;
using zorva::parse::testing::outcome;

// Debug-text pieces, to keep the tables readable.
std::string P(const std::string& n) { return "Path(Path { steps: [Name(\"" + n + "\")], partial: false })"; }
std::string R(const std::string& n) { return "Path(Path { steps: [Name(\"" + n + "\")], partial: true })"; }
std::string I(int v) { return "Literal(Int(" + std::to_string(v) + "))"; }
std::string Bin(const std::string& l, const char* op, const std::string& r) {
    return "BinOp(BinOp { left: " + l + ", op: " + op + ", right: " + r + " })";
}
std::string Un(const char* op, const std::string& e) { return "UnaryOp(UnaryOp { op: " + std::string(op) + ", operand: " + e + " })"; }
std::string Named(const char* name) { return std::string("Named { module: None, name: \"") + name + "\" }"; }
std::string Elem(const std::string& n, int marker) {
    return "ShapeElement { path: Path { steps: [Name(\"" + n +
           "\")], partial: true }, splat: None, nested: None, compexpr: None, op: Assign, filter: None, order_by: [], "
           "offset: None, limit: None, marker_offset: Some(" +
           std::to_string(marker) + ") }";
}
std::string Sel(const std::string& result, const std::string& filter = "None") {
    return "Select(SelectStmt { result: " + result + ", filter: " + filter +
           ", order_by: [], offset: None, limit: None, lock: None })";
}

struct Case {
    const char* text;
    std::string expected;
};

void check_all(Entry entry, const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(outcome(entry, c.text), c.expected) << c.text;
}

TEST(ParseExpr, OperatorsBuildTheirNodes) {
    check_all(Entry::Expr, {
        {"-2 ** 2", Bin(Un("Minus", I(2)), "Pow", I(2))},
        {"a ?? not b = c", Bin(P("a"), "Coalesce", Un("Not", Bin(P("b"), "Eq", P("c"))))},
        {"a not in b", Bin(P("a"), "NotIn", P("b"))},
        {"a not like b", Bin(P("a"), "NotLike", P("b"))},
        {"a not ilike b", Bin(P("a"), "NotIlike", P("b"))},
        {"a ?= b", Bin(P("a"), "CoalesceEq", P("b"))},
        {"a ?!= b", Bin(P("a"), "CoalesceNe", P("b"))},
        {"x is Foo", "TypeIs { expr: " + P("x") + ", ty: " + Named("Foo") + " }"},
        {"x is order", "TypeIs { expr: " + P("x") + ", ty: " + Named("order") + " }"},
        {"x if c else y", "IfElse(IfElse { if_expr: " + P("x") + ", condition: " + P("c") + ", else_expr: " + P("y") + " })"},
        {"a except b", "Except(" + P("a") + ", " + P("b") + ")"},
        {"<str>x", "TypeCast(TypeCast { expr: " + P("x") + ", ty: " + Named("str") + " })"},
        {"exists a", Un("Exists", P("a"))},
        {"distinct a", Un("Distinct", P("a"))},
    });
}

// Each text parses to the same tree as its explicitly grouped form.
TEST(ParseExpr, PrecedenceAndGrouping) {
    struct Same {
        const char* text;
        const char* grouped;
    };
    const Same cases[] = {
        {"a or b and c", "a or (b and c)"},
        {"not a = b", "not (a = b)"},
        {"not a and b", "(not a) and b"},
        {"not not a", "not (not a)"},
        {"a ?? b ?? c", "(a ?? b) ?? c"},
        {"a ?? b = c", "(a ?? b) = c"},
        {"a + b * c ** d", "a + (b * (c ** d))"},
        {"a ++ b + c", "(a ++ b) + c"},
        {"a // b % c", "(a // b) % c"},
        {"a - b - c", "(a - b) - c"},
        {"a / b * c", "(a / b) * c"},
        {"2 ** 3 ** 2", "2 ** (3 ** 2)"},
        {"2 ** -1", "2 ** (-1)"},
        {"- -a", "-(-a)"},
        {"exists a = b", "(exists a) = b"},
        {"distinct a union b", "(distinct a) union b"},
        {"a union b intersect c", "(a union b) intersect c"},
        {"a union b except c", "(a union b) except c"},
        {"x if c else y", "if c then x else y"},
        {"a if b else c if d else e", "a if b else (c if d else e)"},
        {"if a then b else c union d", "(if a then b else c) union d"},
        {"x is not Foo", "not (x is Foo)"},
        {"a or b = c", "a or (b = c)"},
        {"a in b ++ c", "a in (b ++ c)"},
        {"<str>x.name", "<str>(x.name)"},
        {"<int64>a + b", "(<int64>a) + b"},
        {"<str>-1", "<str>(-1)"},
        {"<optional str>x", "<str>x"},
        {"<required str>x", "<str>x"},
        {"-x[1]", "-(x[1])"},
        // The expression entry point stops after the first expression.
        {"a = b = c", "a = b"},
        {"x is Foo = y", "x is Foo"},
        {"a not b", "a"},
        {"1 2", "1"},
        {"(1)", "1"},
        {"((a))", "a"},
    };
    for (const auto& c : cases) {
        auto a = parse_expr(c.text);
        auto b = parse_expr(c.grouped);
        ASSERT_TRUE(a && b) << c.text;
        EXPECT_TRUE(*a == *b) << c.text << "\n  " << debug_text(*a) << "\n  " << debug_text(*b);
    }
}

TEST(ParseExpr, PrimaryForms) {
    const std::string decimal = "TypeCast(TypeCast { expr: Literal(Str(\"1.5\")), ty: Named { module: Some(\"std\"), name: \"decimal\" } })";
    check_all(Entry::Expr, {
        {"true", "Literal(Bool(true))"},
        {"FALSE", "Literal(Bool(false))"},
        {"42", I(42)},
        {"2.5", "Literal(Float(2.5))"},
        {"'a\\tb'", "Literal(Str(\"a\\tb\"))"},
        {"1.5n", decimal},
        {"12n", "TypeCast(TypeCast { expr: Literal(Str(\"12\")), ty: Named { module: Some(\"std\"), name: \"decimal\" } })"},
        {"$1", "Parameter(\"1\")"},
        {"$007", "Parameter(\"7\")"},
        {"$ name", "Parameter(\"name\")"},
        {"$select", "Parameter(\"select\")"},
        {".Order", R("Order")},
        {".<owner", "Path(Path { steps: [Backlink(\"owner\")], partial: true })"},
        {"@since", "Path(Path { steps: [LinkProp(\"since\")], partial: true })"},
        {"[is Foo]", "Path(Path { steps: [TypeIntersection(ObjectRef { module: None, name: \"Foo\" })], partial: true })"},
        {"[is m::Foo]", "Path(Path { steps: [TypeIntersection(ObjectRef { module: Some(\"m\"), name: \"Foo\" })], partial: true })"},
        {"Filter", P("Filter")},  // a keyword as a name keeps its case
        {"`select`", P("select")},
        {"std::str", P("std::str")},
        {"default::User", P("default::User")},
        {"global x", "Global(\"x\")"},
        {"global m::x", "Global(\"m::x\")"},
        {"Global x", P("Global")},
        {"global(1)", P("global")},
        {"detached User", "Detached(" + P("User") + ")"},
        {"select 1", "SubQuery(" + Sel(I(1)) + ")"},
        {"(select 1)", "SubQuery(" + Sel(I(1)) + ")"},
        {"(group X by .k)", "SubQuery(Group(GroupStmt { subject: " + P("X") +
                                ", shape: None, using: [], by: [" + R("k") +
                                "], filter: None, order_by: [], offset: None, limit: None }))"},
        // Collections, with and without trailing commas.
        {"[]", "Array([])"},
        {"[1, 2,]", "Array([" + I(1) + ", " + I(2) + "])"},
        {"{}", "Set([])"},
        {"{1, 2,}", "Set([" + I(1) + ", " + I(2) + "])"},
        {"{ .name }", "Set([" + R("name") + "])"},
        {"()", "Tuple([])"},
        {"(1,)", "Tuple([" + I(1) + "])"},
        {"(1, 2)", "Tuple([" + I(1) + ", " + I(2) + "])"},
        {"(a := 1, b := 2,)", "NamedTuple([(\"a\", " + I(1) + "), (\"b\", " + I(2) + ")])"},
        {"(a := 1, select := 2)", "NamedTuple([(\"a\", " + I(1) + "), (\"select\", " + I(2) + ")])"},
        // Free objects: a name (or an unreserved keyword, or ".name") before ":=".
        {"{ name := 1 }", "Shape(ShapeExpr { expr: None, elements: [ShapeElement { path: Path { steps: [Name(\"name\")], partial: true }, splat: None, nested: None, compexpr: Some(" + I(1) + "), op: Assign, filter: None, order_by: [], offset: None, limit: None, marker_offset: Some(2) }], marker_offset: None })"},
        {"{ order := 1 }", "Shape(ShapeExpr { expr: None, elements: [ShapeElement { path: Path { steps: [Name(\"order\")], partial: true }, splat: None, nested: None, compexpr: Some(" + I(1) + "), op: Assign, filter: None, order_by: [], offset: None, limit: None, marker_offset: Some(2) }], marker_offset: None })"},
        {"{ .name := 1 }", "Shape(ShapeExpr { expr: None, elements: [ShapeElement { path: Path { steps: [Name(\"name\")], partial: true }, splat: None, nested: None, compexpr: Some(" + I(1) + "), op: Assign, filter: None, order_by: [], offset: None, limit: None, marker_offset: Some(2) }], marker_offset: None })"},
    });
}

TEST(ParseExpr, PostfixForms) {
    check_all(Entry::Expr, {
        {"a.b.c", "Path(Path { steps: [Name(\"a\"), Name(\"b\"), Name(\"c\")], partial: false })"},
        {".a@b", "Path(Path { steps: [Name(\"a\"), LinkProp(\"b\")], partial: true })"},
        {"x[is Foo].name", "Path(Path { steps: [Name(\"x\"), TypeIntersection(ObjectRef { module: None, name: \"Foo\" }), Name(\"name\")], partial: false })"},
        {"a.<b", "Path(Path { steps: [Name(\"a\"), Backlink(\"b\")], partial: false })"},
        {"t.0", "TupleIndex { expr: " + P("t") + ", index: 0 }"},
        {"x[1]", "Index { expr: " + P("x") + ", index: " + I(1) + " }"},
        {"x[1:]", "Slice { expr: " + P("x") + ", lower: Some(" + I(1) + "), upper: None }"},
        {"x[:2]", "Slice { expr: " + P("x") + ", lower: None, upper: Some(" + I(2) + ") }"},
        {"x[:]", "Slice { expr: " + P("x") + ", lower: None, upper: None }"},
        {"(select X).name", "FieldAccess { expr: SubQuery(" + Sel(P("X")) + "), field: \"name\" }"},
        {"f(x).<owner", "PathStepOn { expr: FunctionCall(FunctionCall { module: None, name: \"f\", args: [" + P("x") +
                            "], kwargs: [] }), step: Backlink(\"owner\") }"},
        {"(1, 2).0", "TupleIndex { expr: Tuple([" + I(1) + ", " + I(2) + "]), index: 0 }"},
        // A shape is marked with the offset of the first token of its chain.
        {"x { name }", "Shape(ShapeExpr { expr: Some(" + P("x") + "), elements: [" + Elem("name", 4) + "], marker_offset: Some(0) })"},
        {"  a.b { x }", "Shape(ShapeExpr { expr: Some(Path(Path { steps: [Name(\"a\"), Name(\"b\")], partial: false })), elements: [" +
                            Elem("x", 8) + "], marker_offset: Some(2) })"},
        {"(x) { y }", "Shape(ShapeExpr { expr: Some(" + P("x") + "), elements: [" + Elem("y", 6) + "], marker_offset: Some(0) })"},
        {"{ a := 1 } { b }", "Shape(ShapeExpr { expr: Some(Shape(ShapeExpr { expr: None, elements: [ShapeElement { path: Path { steps: [Name(\"a\")], partial: true }, splat: None, nested: None, compexpr: Some(" + I(1) + "), op: Assign, filter: None, order_by: [], offset: None, limit: None, marker_offset: Some(2) }], marker_offset: None })), elements: [" +
                                 Elem("b", 13) + "], marker_offset: Some(0) })"},
        {"detached User { name }", "Detached(Shape(ShapeExpr { expr: Some(" + P("User") + "), elements: [" + Elem("name", 16) +
                                       "], marker_offset: Some(9) }))"},
    });
}

TEST(ParseExpr, CallsAndTypes) {
    const std::string tuple_cast =
        "TypeCast(TypeCast { expr: " + P("x") +
        ", ty: Tuple { elements: [TupleTypeElement { name: Some(\"a\"), ty: Named { module: None, name: \"str\" } }, "
        "TupleTypeElement { name: Some(\"b\"), ty: Array { element: Named { module: None, name: \"int64\" } } }] } })";
    check_all(Entry::Expr, {
        {"f()", "FunctionCall(FunctionCall { module: None, name: \"f\", args: [], kwargs: [] })"},
        {"f(a, b := 1, c,)", "FunctionCall(FunctionCall { module: None, name: \"f\", args: [" + P("a") + ", " + P("c") +
                                 "], kwargs: [(\"b\", " + I(1) + ")] })"},
        {"std::math::abs(x)", "FunctionCall(FunctionCall { module: Some(\"math\"), name: \"abs\", args: [" + P("x") + "], kwargs: [] })"},
        {"math::abs(x)", "FunctionCall(FunctionCall { module: Some(\"math\"), name: \"abs\", args: [" + P("x") + "], kwargs: [] })"},
        {"count(x filter x > 1)", "FunctionCall(FunctionCall { module: None, name: \"count\", args: [SubQuery(" +
                                      Sel(P("x"), "Some(" + Bin(P("x"), "Gt", I(1)) + ")") + ")], kwargs: [] })"},
        {"f(x order by .a desc)", "FunctionCall(FunctionCall { module: None, name: \"f\", args: [SubQuery(Select(SelectStmt { result: " + P("x") +
                                      ", filter: None, order_by: [SortExpr { expr: " + R("a") +
                                      ", direction: Desc, nones: Last }], offset: None, limit: None, lock: None }))], kwargs: [] })"},
        {"<tuple<a: str, b: array<int64>>>x", tuple_cast},
        {"<std::int64>x", "TypeCast(TypeCast { expr: " + P("x") + ", ty: Named { module: Some(\"std\"), name: \"int64\" } })"},
        {"<std::cal::local_date>x", "TypeCast(TypeCast { expr: " + P("x") + ", ty: Named { module: Some(\"cal\"), name: \"local_date\" } })"},
        {"<tuple<str, int64>>x", "TypeCast(TypeCast { expr: " + P("x") + ", ty: Tuple { elements: [TupleTypeElement { name: None, ty: " +
                                     Named("str") + " }, TupleTypeElement { name: None, ty: " + Named("int64") + " }] } })"},
    });
}

struct ErrorCase {
    Entry entry;
    const char* text;
    const char* message;
    unsigned line;
    unsigned col;
};

void check_errors(const std::vector<ErrorCase>& cases) {
    for (const auto& c : cases) {
        std::string expected = "error " + std::to_string(c.line) + ":" + std::to_string(c.col) + " " + c.message;
        EXPECT_EQ(outcome(c.entry, c.text), expected) << zorva::parse::testing::entry_name(c.entry) << ": " << c.text;
    }
}

TEST(ParseExpr, Errors) {
    const auto E = Entry::Expr;
    const auto S = Entry::Stmt;
    check_errors({
        {E, "1 +", "expected an expression, found end of input", 1, 4},
        {E, "+a", "expected an expression, found '+'", 1, 1},
        {E, "1 + not a", "expected an expression, found 'not'", 1, 5},
        {E, "a and", "expected an expression, found end of input", 1, 6},
        {E, "", "expected an expression, found end of input", 1, 1},
        {E, "(1", "expected ')', found end of input", 1, 3},
        {E, "x if c", "expected 'else', found end of input", 1, 7},
        {E, "if c then x", "expected 'else', found end of input", 1, 12},
        {E, "if c x", "expected 'then', found identifier 'x'", 1, 6},
        {E, "<str x", "expected an expression, found '<'", 1, 1},
        {E, "<order>x", "expected an expression, found '<'", 1, 1},
        {E, "<TUPLE<str>>x", "expected an expression, found '<'", 1, 1},
        {E, "<a::b::c>x", "'a::b::...' has too many '::' segments; Vexl module names are a single segment", 1, 6},
        {E, "$1.5", "expected an identifier, found float literal '1.5'", 1, 2},
        {E, "(a := 1, 2)", "expected an identifier, found integer literal '2'", 1, 10},
        {E, "(1, b := 2)", "expected ')', found ':='", 1, 7},
        {E, "(a.b := 1)", "expected ')', found ':='", 1, 6},
        {E, "{ filter := 1 }", "expected '}', found ':='", 1, 10},
        {E, "f(order := 1)", "expected ')', found ':='", 1, 9},
        {E, "f(a b)", "expected ')', found identifier 'b'", 1, 5},
        {E, "[1 2]", "expected ']', found integer literal '2'", 1, 4},
        {E, "x[]", "expected an expression, found ']'", 1, 3},
        {E, "x.", "expected an identifier, found end of input", 1, 3},
        {E, "[is Foo", "expected ']', found end of input", 1, 8},
        {S, "select a.b::c", "unexpected '::' after the end of the query", 1, 11},
        {E, "'abc", "unterminated string literal", 1, 1},  // the lexer's error passes through
        {S, "select t.0.1", "expected an identifier, found float literal '0.1'", 1, 10},
        {S, "select a::b::c", "'a::b::...' has too many '::' segments; Vexl module names are a single segment", 1, 12},
        {S, "select std::a::b::c", "'a::b::...' has too many '::' segments; Vexl module names are a single segment", 1, 17},
        {S, "select a::b::c()", "'a::b::...' has too many '::' segments; Vexl module names are a single segment", 1, 12},
        {S, "select <array<array<int64>>>x", "nested arrays are not supported; arrays must be one-dimensional", 1, 27},
        {S, "select x is array<array<int64>>", "nested arrays are not supported; arrays must be one-dimensional", 1, 31},
        {S, "select <tuple<a: str, int64>>x", "tuple elements must be all named or all unnamed, not mixed", 1, 28},
        {S, "select <tuple<>>x", "expected an identifier, found '>'", 1, 15},
        {S, "select <tuple<int64,>>x", "expected an identifier, found '>'", 1, 21},
        {S, "select <std::a::b::c>x", "'a::b::...' has too many '::' segments; Vexl module names are a single segment", 1, 18},
        {S, "select a = b = c", "unexpected '=' after the end of the query", 1, 14},
        {S, "select x is Foo = y", "unexpected '=' after the end of the query", 1, 17},
        {S, "select a not b", "unexpected 'not' after the end of the query", 1, 10},
        {S, "select User\n  filter .a =\n", "expected an expression, found end of input", 3, 1},
        {S, "select 1 +  # note", "expected an expression, found end of input", 1, 13},
    });
}

}  // namespace
