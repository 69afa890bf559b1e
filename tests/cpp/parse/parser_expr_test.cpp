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
std::string ExprPath(const std::string& n) { return "Path(Path { steps: [Name(\"" + n + "\")], partial: false })"; }
// A path that starts with a step such as ".name" instead of a root name; partial is the only
// difference from ExprPath.
std::string ExprPartial(const std::string& n) { return "Path(Path { steps: [Name(\"" + n + "\")], partial: true })"; }
// Meant for non-negative values: the parser renders "-1" as a Minus operator around 1, never as a
// negative literal.
std::string ExprInt(int v) { return "Literal(Int(" + std::to_string(v) + "))"; }
// The operands are debug texts that are already built, so trees are written from the inside out.
// op is the node's name in the debug text, for example "Gt" for ">", not the source symbol.
std::string ExprBin(const std::string& l, const char* op, const std::string& r) {
    return "BinOp(BinOp { left: " + l + ", op: " + op + ", right: " + r + " })";
}
std::string Un(const char* op, const std::string& e) { return "UnaryOp(UnaryOp { op: " + std::string(op) + ", operand: " + e + " })"; }
std::string Named(const char* name) { return std::string("Named { module: None, name: \"") + name + "\" }"; }
// marker is the byte offset of the element's first token in the source, so it changes with any
// edit before it: in "x { name }" the name starts at 4.
std::string Elem(const std::string& n, int marker) {
    return "ShapeElement { path: Path { steps: [Name(\"" + n +
           "\")], partial: true }, splat: None, nested: None, compexpr: None, op: Assign, filter: None, order_by: [], "
           "offset: None, limit: None, marker_offset: Some(" +
           std::to_string(marker) + ") }";
}
// filter is inserted as given, so a present one has to be passed with its wrapper, as "Some(...)".
std::string ExprSel(const std::string& result, const std::string& filter = "None") {
    return "Select(SelectStmt { result: " + result + ", filter: " + filter +
           ", order_by: [], offset: None, limit: None, lock: None })";
}

// expected may hold a tree or an "error L:C message" line, since outcome gives both as text.
struct ExprCase {
    const char* text;
    std::string expected;
};

// Compares the complete debug text, so a field added to a node's output breaks the rows that
// contain that node. EXPECT lets the remaining rows run after a mismatch.
void check_all(Entry entry, const std::vector<ExprCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(outcome(entry, c.text), c.expected) << c.text;
}

TEST(ParseExpr, OperatorsBuildTheirNodes) {
    check_all(Entry::Expr, {
        {"-2 ** 2", ExprBin(Un("Minus", ExprInt(2)), "Pow", ExprInt(2))},
        {"a ?? not b = c", ExprBin(ExprPath("a"), "Coalesce", Un("Not", ExprBin(ExprPath("b"), "Eq", ExprPath("c"))))},
        {"a not in b", ExprBin(ExprPath("a"), "NotIn", ExprPath("b"))},
        {"a not like b", ExprBin(ExprPath("a"), "NotLike", ExprPath("b"))},
        {"a not ilike b", ExprBin(ExprPath("a"), "NotIlike", ExprPath("b"))},
        {"a ?= b", ExprBin(ExprPath("a"), "CoalesceEq", ExprPath("b"))},
        {"a ?!= b", ExprBin(ExprPath("a"), "CoalesceNe", ExprPath("b"))},
        {"x is Foo", "TypeIs { expr: " + ExprPath("x") + ", ty: " + Named("Foo") + " }"},
        {"x is order", "TypeIs { expr: " + ExprPath("x") + ", ty: " + Named("order") + " }"},
        {"x if c else y", "IfElse(IfElse { if_expr: " + ExprPath("x") + ", condition: " + ExprPath("c") + ", else_expr: " + ExprPath("y") + " })"},
        {"a except b", "Except(" + ExprPath("a") + ", " + ExprPath("b") + ")"},
        {"<str>x", "TypeCast(TypeCast { expr: " + ExprPath("x") + ", ty: " + Named("str") + " })"},
        {"exists a", Un("Exists", ExprPath("a"))},
        {"distinct a", Un("Distinct", ExprPath("a"))},
    });
}

// Each text parses to the same tree as its explicitly grouped form.
TEST(ParseExpr, PrecedenceAndGrouping) {
    struct Same {
        const char* text;
        const char* grouped;
    };
    // Power groups to the right, so 2 ** 3 ** 2 is 2 ** 9; the other chained binary operators here
    // group to the left, including "union", "intersect" and "except", which share one level. "x is
    // not Foo" has no node of its own and becomes a Not around the type test. "optional" and
    // "required" in a cast leave no trace in the tree.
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
        // Both texts must parse before the trees are dereferenced. Since parse_expr stops after
        // one expression, a grouped form has to be one complete expression, or its tail would be
        // ignored without notice.
        ASSERT_TRUE(a && b) << c.text;
        // The trees are compared as values and printed through debug_text, so a failure shows both
        // structures.
        EXPECT_TRUE(*a == *b) << c.text << "\n  " << debug_text(*a) << "\n  " << debug_text(*b);
    }
}

TEST(ParseExpr, PrimaryForms) {
    // There is no decimal literal node: "1.5n" becomes a cast of the string "1.5" to std::decimal,
    // which keeps the digits as written instead of passing them through a double.
    const std::string decimal = "TypeCast(TypeCast { expr: Literal(Str(\"1.5\")), ty: Named { module: Some(\"std\"), name: \"decimal\" } })";
    // A trailing comma decides between grouping and tuple: "(1)" is just 1, while "(1,)" is a
    // tuple of one. Braces give a set unless the first item is followed by ":=", which makes a
    // shape without a subject, hence marker_offset None on the shape and Some(2) on its element. A
    // select gives the same SubQuery with or without parentheses. "$007" yields "7" because the
    // parameter takes the integer's value, and "$ name" works because the dollar is a token by
    // itself.
    check_all(Entry::Expr, {
        {"true", "Literal(Bool(true))"},
        {"FALSE", "Literal(Bool(false))"},
        {"42", ExprInt(42)},
        {"2.5", "Literal(Float(2.5))"},
        {"'a\\tb'", "Literal(Str(\"a\\tb\"))"},
        {"1.5n", decimal},
        {"12n", "TypeCast(TypeCast { expr: Literal(Str(\"12\")), ty: Named { module: Some(\"std\"), name: \"decimal\" } })"},
        {"$1", "Parameter(\"1\")"},
        {"$007", "Parameter(\"7\")"},
        {"$ name", "Parameter(\"name\")"},
        {"$select", "Parameter(\"select\")"},
        {".Order", ExprPartial("Order")},
        {".<owner", "Path(Path { steps: [Backlink(\"owner\")], partial: true })"},
        {"@since", "Path(Path { steps: [LinkProp(\"since\")], partial: true })"},
        {"[is Foo]", "Path(Path { steps: [TypeIntersection(ObjectRef { module: None, name: \"Foo\" })], partial: true })"},
        {"[is m::Foo]", "Path(Path { steps: [TypeIntersection(ObjectRef { module: Some(\"m\"), name: \"Foo\" })], partial: true })"},
        {"Filter", ExprPath("Filter")},  // a keyword as a name keeps its case
        {"`select`", ExprPath("select")},
        {"std::str", ExprPath("std::str")},
        {"default::User", ExprPath("default::User")},
        {"global x", "Global(\"x\")"},
        {"global m::x", "Global(\"m::x\")"},
        {"Global x", ExprPath("Global")},
        {"global(1)", ExprPath("global")},
        {"detached User", "Detached(" + ExprPath("User") + ")"},
        {"select 1", "SubQuery(" + ExprSel(ExprInt(1)) + ")"},
        {"(select 1)", "SubQuery(" + ExprSel(ExprInt(1)) + ")"},
        {"(group X by .k)", "SubQuery(Group(GroupStmt { subject: " + ExprPath("X") +
                                ", shape: None, using: [], by: [" + ExprPartial("k") +
                                "], filter: None, order_by: [], offset: None, limit: None }))"},
        // Collections, with and without trailing commas.
        {"[]", "Array([])"},
        {"[1, 2,]", "Array([" + ExprInt(1) + ", " + ExprInt(2) + "])"},
        {"{}", "Set([])"},
        {"{1, 2,}", "Set([" + ExprInt(1) + ", " + ExprInt(2) + "])"},
        {"{ .name }", "Set([" + ExprPartial("name") + "])"},
        {"()", "Tuple([])"},
        {"(1,)", "Tuple([" + ExprInt(1) + "])"},
        {"(1, 2)", "Tuple([" + ExprInt(1) + ", " + ExprInt(2) + "])"},
        {"(a := 1, b := 2,)", "NamedTuple([(\"a\", " + ExprInt(1) + "), (\"b\", " + ExprInt(2) + ")])"},
        {"(a := 1, select := 2)", "NamedTuple([(\"a\", " + ExprInt(1) + "), (\"select\", " + ExprInt(2) + ")])"},
        // Free objects: a name (or an unreserved keyword, or ".name") before ":=".
        {"{ name := 1 }", "Shape(ShapeExpr { expr: None, elements: [ShapeElement { path: Path { steps: [Name(\"name\")], partial: true }, splat: None, nested: None, compexpr: Some(" + ExprInt(1) + "), op: Assign, filter: None, order_by: [], offset: None, limit: None, marker_offset: Some(2) }], marker_offset: None })"},
        {"{ order := 1 }", "Shape(ShapeExpr { expr: None, elements: [ShapeElement { path: Path { steps: [Name(\"order\")], partial: true }, splat: None, nested: None, compexpr: Some(" + ExprInt(1) + "), op: Assign, filter: None, order_by: [], offset: None, limit: None, marker_offset: Some(2) }], marker_offset: None })"},
        {"{ .name := 1 }", "Shape(ShapeExpr { expr: None, elements: [ShapeElement { path: Path { steps: [Name(\"name\")], partial: true }, splat: None, nested: None, compexpr: Some(" + ExprInt(1) + "), op: Assign, filter: None, order_by: [], offset: None, limit: None, marker_offset: Some(2) }], marker_offset: None })"},
    });
}

TEST(ParseExpr, PostfixForms) {
    // Steps after a path extend that path, so "a.b.c" is one node with three steps. After anything
    // else they wrap it: "(select X).name" gives FieldAccess and "f(x).<owner" gives PathStepOn. A
    // numeric step gives TupleIndex even on a plain name. In "  a.b { x }" the shape is marked 2,
    // where a starts, and in "(x) { y }" it is marked 0, the parenthesis and not the x. "detached"
    // wraps the finished shape, so the marker there is 9, the start of User.
    check_all(Entry::Expr, {
        {"a.b.c", "Path(Path { steps: [Name(\"a\"), Name(\"b\"), Name(\"c\")], partial: false })"},
        {".a@b", "Path(Path { steps: [Name(\"a\"), LinkProp(\"b\")], partial: true })"},
        {"x[is Foo].name", "Path(Path { steps: [Name(\"x\"), TypeIntersection(ObjectRef { module: None, name: \"Foo\" }), Name(\"name\")], partial: false })"},
        {"a.<b", "Path(Path { steps: [Name(\"a\"), Backlink(\"b\")], partial: false })"},
        {"t.0", "TupleIndex { expr: " + ExprPath("t") + ", index: 0 }"},
        {"x[1]", "Index { expr: " + ExprPath("x") + ", index: " + ExprInt(1) + " }"},
        {"x[1:]", "Slice { expr: " + ExprPath("x") + ", lower: Some(" + ExprInt(1) + "), upper: None }"},
        {"x[:2]", "Slice { expr: " + ExprPath("x") + ", lower: None, upper: Some(" + ExprInt(2) + ") }"},
        {"x[:]", "Slice { expr: " + ExprPath("x") + ", lower: None, upper: None }"},
        {"(select X).name", "FieldAccess { expr: SubQuery(" + ExprSel(ExprPath("X")) + "), field: \"name\" }"},
        {"f(x).<owner", "PathStepOn { expr: FunctionCall(FunctionCall { module: None, name: \"f\", args: [" + ExprPath("x") +
                            "], kwargs: [] }), step: Backlink(\"owner\") }"},
        {"(1, 2).0", "TupleIndex { expr: Tuple([" + ExprInt(1) + ", " + ExprInt(2) + "]), index: 0 }"},
        // A shape is marked with the offset of the first token of its chain.
        {"x { name }", "Shape(ShapeExpr { expr: Some(" + ExprPath("x") + "), elements: [" + Elem("name", 4) + "], marker_offset: Some(0) })"},
        {"  a.b { x }", "Shape(ShapeExpr { expr: Some(Path(Path { steps: [Name(\"a\"), Name(\"b\")], partial: false })), elements: [" +
                            Elem("x", 8) + "], marker_offset: Some(2) })"},
        {"(x) { y }", "Shape(ShapeExpr { expr: Some(" + ExprPath("x") + "), elements: [" + Elem("y", 6) + "], marker_offset: Some(0) })"},
        {"{ a := 1 } { b }", "Shape(ShapeExpr { expr: Some(Shape(ShapeExpr { expr: None, elements: [ShapeElement { path: Path { steps: [Name(\"a\")], partial: true }, splat: None, nested: None, compexpr: Some(" + ExprInt(1) + "), op: Assign, filter: None, order_by: [], offset: None, limit: None, marker_offset: Some(2) }], marker_offset: None })), elements: [" +
                                 Elem("b", 13) + "], marker_offset: Some(0) })"},
        {"detached User { name }", "Detached(Shape(ShapeExpr { expr: Some(" + ExprPath("User") + "), elements: [" + Elem("name", 16) +
                                       "], marker_offset: Some(9) }))"},
    });
}

TEST(ParseExpr, CallsAndTypes) {
    // The text ends its types with ">>>"; the lexer has no token for two closing brackets, so each
    // level consumes one '>'.
    const std::string tuple_cast =
        "TypeCast(TypeCast { expr: " + ExprPath("x") +
        ", ty: Tuple { elements: [TupleTypeElement { name: Some(\"a\"), ty: Named { module: None, name: \"str\" } }, "
        "TupleTypeElement { name: Some(\"b\"), ty: Array { element: Named { module: None, name: \"int64\" } } }] } })";
    // Named arguments go to kwargs and do not end the positional ones: "f(a, b := 1, c,)" has args
    // a and c. A leading "std::" is dropped when another module follows, so "std::math::abs"
    // equals "math::abs", but it stays when it is the only module, as in "<std::int64>x". An
    // argument followed by a clause such as "filter" or "order by" becomes a subquery around a
    // select. "desc" without further choice sorts with nones Last.
    check_all(Entry::Expr, {
        {"f()", "FunctionCall(FunctionCall { module: None, name: \"f\", args: [], kwargs: [] })"},
        {"f(a, b := 1, c,)", "FunctionCall(FunctionCall { module: None, name: \"f\", args: [" + ExprPath("a") + ", " + ExprPath("c") +
                                 "], kwargs: [(\"b\", " + ExprInt(1) + ")] })"},
        {"std::math::abs(x)", "FunctionCall(FunctionCall { module: Some(\"math\"), name: \"abs\", args: [" + ExprPath("x") + "], kwargs: [] })"},
        {"math::abs(x)", "FunctionCall(FunctionCall { module: Some(\"math\"), name: \"abs\", args: [" + ExprPath("x") + "], kwargs: [] })"},
        {"count(x filter x > 1)", "FunctionCall(FunctionCall { module: None, name: \"count\", args: [SubQuery(" +
                                      ExprSel(ExprPath("x"), "Some(" + ExprBin(ExprPath("x"), "Gt", ExprInt(1)) + ")") + ")], kwargs: [] })"},
        {"f(x order by .a desc)", "FunctionCall(FunctionCall { module: None, name: \"f\", args: [SubQuery(Select(SelectStmt { result: " + ExprPath("x") +
                                      ", filter: None, order_by: [SortExpr { expr: " + ExprPartial("a") +
                                      ", direction: Desc, nones: Last }], offset: None, limit: None, lock: None }))], kwargs: [] })"},
        {"<tuple<a: str, b: array<int64>>>x", tuple_cast},
        {"<std::int64>x", "TypeCast(TypeCast { expr: " + ExprPath("x") + ", ty: Named { module: Some(\"std\"), name: \"int64\" } })"},
        {"<std::cal::local_date>x", "TypeCast(TypeCast { expr: " + ExprPath("x") + ", ty: Named { module: Some(\"cal\"), name: \"local_date\" } })"},
        {"<tuple<str, int64>>x", "TypeCast(TypeCast { expr: " + ExprPath("x") + ", ty: Tuple { elements: [TupleTypeElement { name: None, ty: " +
                                     Named("str") + " }, TupleTypeElement { name: None, ty: " + Named("int64") + " }] } })"},
    });
}

struct ExprErrorCase {
    Entry entry;
    const char* text;
    const char* message;
    unsigned line;
    unsigned col;
};

// Builds the line in the format of error_text, for example "error 1:4 expected an expression,
// found end of input". If a text parses after all, outcome returns its tree, and the failure shows
// that tree instead of an error.
void check_errors(const std::vector<ExprErrorCase>& cases) {
    for (const auto& c : cases) {
        std::string expected = "error " + std::to_string(c.line) + ":" + std::to_string(c.col) + " " + c.message;
        EXPECT_EQ(outcome(c.entry, c.text), expected) << zorva::parse::testing::entry_name(c.entry) << ": " << c.text;
    }
}

// Uses two entry points because parse_expr ignores what follows the first expression: "a = b = c"
// succeeds there as "a = b", and only the statement parser reports the second '=' at column 14.
TEST(ParseExpr, Errors) {
    const auto E = Entry::Expr;
    const auto S = Entry::Stmt;
    // A cast whose type cannot be read is reported at its '<' as a missing expression when
    // parse_expr is used, except that too many "::" segments keep their own message. Other type
    // errors surface at the token after the faulty part: in "select <array<array<int64>>>x" the
    // inner array closes at column 26 and the error is at 27. The segment count skips a leading
    // "std::", so "std::a::b::c" complains about 'a::b'. End of input is placed after skipped
    // blanks and line feeds, which is why the query ending in a line feed fails at 3:1.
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
