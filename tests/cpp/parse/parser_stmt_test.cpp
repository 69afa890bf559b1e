// Statements, scripts, shapes, ordering, paging, locking and alias substitution.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "parse/parse_support.hpp"

namespace {

using namespace zorva::parse;
using zorva::parse::testing::Entry;
using zorva::parse::testing::outcome;

// Parses query texts through a chosen entry point and compares a printed result with an expected
// string. `outcome` gives either the debug form of the tree or `error line:col message`, so table
// rows cover good and bad input in the same way. The small builders compose the expected strings
// from the inside out and must match the printer's field names and field order exactly; a field
// added to a printed node has to be added to them too. The ordering, alias and thread tests also
// call the parser directly, to read single fields, compare whole trees or change one. The tests
// share no mutable state, so they can run in any order.
std::string P(const std::string& n) { return "Path(Path { steps: [Name(\"" + n + "\")], partial: false })"; }
// Differs from `P` only in `partial: true`, the mark of a path written with a leading dot: `.name`
// prints as `R("name")`, a bare `User` as `P("User")`. Mixing them up in a row makes the
// comparison fail, since the flag is part of the printed text.
std::string R(const std::string& n) { return "Path(Path { steps: [Name(\"" + n + "\")], partial: true })"; }
std::string I(int v) { return "Literal(Int(" + std::to_string(v) + "))"; }
// Both operands are text that is already printed, so calls nest: `a + b` is `Bin(P("a"), "Add",
// P("b"))`. `op` is the printed name of the operator, not its symbol.
std::string Bin(const std::string& l, const char* op, const std::string& r) {
    return "BinOp(BinOp { left: " + l + ", op: " + op + ", right: " + r + " })";
}
// A shape element; `rest` holds the fields from `splat` to `limit` when they are
// not all empty.
std::string Elem(const std::string& steps, const std::string& marker,
                 const std::string& rest = "splat: None, nested: None, compexpr: None, op: Assign, filter: None, order_by: [], offset: None, limit: None") {
    // The path of an element is partial even when the name has no leading dot. `marker` is the
    // zero-based offset in the text where the element starts: in `update User set { n := 1 }` the
    // `n` is at index 18, so a row expects `Some(18)`. Adding a space to a query text therefore
    // changes the offsets of the elements after it.
    return "ShapeElement { path: Path { steps: [" + steps + "], partial: true }, " + rest + ", marker_offset: " + marker + " }";
}
// Gives the `rest` argument of `Elem` for an element with a value. `op` tells the three forms
// apart: `:=` prints as `Assign`, `+=` as `Append` and `-=` as `Remove`. The remaining fields stay
// empty, so an element that also has a filter or a nested shape needs its fields written out.
std::string Assign(const char* op, const std::string& value) {
    return std::string("splat: None, nested: None, compexpr: Some(") + value + "), op: " + op +
           ", filter: None, order_by: [], offset: None, limit: None";
}
// Offset and limit are fixed to `None`; rows that test paging spell out the whole `SelectStmt`
// instead. `filter` and `lock` must be passed with their `Some(...)` wrapper, and `order` with its
// brackets, because they are pasted in as they are.
std::string Sel(const std::string& result, const std::string& filter = "None", const std::string& order = "[]",
                const std::string& lock = "None") {
    return "Select(SelectStmt { result: " + result + ", filter: " + filter + ", order_by: " + order +
           ", offset: None, limit: None, lock: " + lock + " })";
}

// `text` is a plain pointer because the rows use string literals, while `expected` owns its string
// because it is joined together by the builders.
struct Case {
    Entry entry;
    const char* text;
    std::string expected;
};

// Uses EXPECT rather than ASSERT, so one failing row does not hide the rows after it. The entry
// name and the text are printed with a failure, as the rows have no names of their own.
void check_all(const std::vector<Case>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.entry, c.text), c.expected) << zorva::parse::testing::entry_name(c.entry) << ": " << c.text;
}

// Several rows fix that different spellings give one tree: `insert User` and `insert User {}` both
// have an empty shape, and the body of a `for` may follow `union` or stand directly after the
// iterator. A body that is a plain expression, as in `union x + 1`, is wrapped in a select, while
// a statement in parentheses is used without a wrapper.
TEST(ParseStmt, StatementKinds) {
    const auto S = Entry::Stmt;
    // The tree of `.id = 1`, shared by the select, update and delete rows. It holds no offset, so
    // the same string fits wherever the filter stands in the text.
    const std::string eq_id = Bin(R("id"), "Eq", I(1));
    // Words in backquotes still act as keywords here: after `analyze`, the quoted `Analyze` adds a
    // second `Analyze(...)` layer, and the quoted `optional` sets the flag of a `for`. Rows with a
    // shaped subject carry two kinds of offset: in `delete User { name } filter .id = 1` the
    // shape's own offset is 7, where `User` starts, and its element's is 14, where `name` starts.
    // For `group`, braces without a subject become the group's shape over an empty path, unlike
    // the free object under `delete`.
    check_all({
        {S, "select 1;", Sel(I(1))},
        {S, "ANALYZE select 1", "Analyze(" + Sel(I(1)) + ")"},
        {S, "analyze `Analyze` select 1", "Analyze(Analyze(" + Sel(I(1)) + "))"},
        {S, "select User filter .id = 1 order by .name offset 2 limit 3",
         "Select(SelectStmt { result: " + P("User") + ", filter: Some(" + eq_id + "), order_by: [SortExpr { expr: " + R("name") +
             ", direction: Asc, nones: Last }], offset: Some(" + I(2) + "), limit: Some(" + I(3) + "), lock: None })"},
        {S, "insert User", "Insert(InsertStmt { subject: ObjectRef { module: None, name: \"User\" }, shape: [], unless_conflict: None })"},
        {S, "insert User {}", "Insert(InsertStmt { subject: ObjectRef { module: None, name: \"User\" }, shape: [], unless_conflict: None })"},
        {S, "insert User unless conflict",
         "Insert(InsertStmt { subject: ObjectRef { module: None, name: \"User\" }, shape: [], unless_conflict: Some(UnlessConflict { on: None, else_: None }) })"},
        {S, "insert default::User { name := 'a' } unless conflict ON .name else (select User)",
         "Insert(InsertStmt { subject: ObjectRef { module: Some(\"default\"), name: \"User\" }, shape: [" +
             Elem("Name(\"name\")", "Some(23)", Assign("Assign", "Literal(Str(\"a\"))")) +
             "], unless_conflict: Some(UnlessConflict { on: Some(" + R("name") + "), else_: Some(SubQuery(" + Sel(P("User")) + ")) }) })"},
        {S, "update User set { n := 1 }",
         "Update(UpdateStmt { subject: " + P("User") + ", filter: None, shape: [" + Elem("Name(\"n\")", "Some(18)", Assign("Assign", I(1))) + "] })"},
        {S, "update User filter .id = 1 set { tags += 'x', tags -= 'y', n := 1 }",
         "Update(UpdateStmt { subject: " + P("User") + ", filter: Some(" + eq_id + "), shape: [" +
             Elem("Name(\"tags\")", "Some(33)", Assign("Append", "Literal(Str(\"x\"))")) + ", " +
             Elem("Name(\"tags\")", "Some(46)", Assign("Remove", "Literal(Str(\"y\"))")) + ", " +
             Elem("Name(\"n\")", "Some(59)", Assign("Assign", I(1))) + "] })"},
        {S, "delete User filter .id = 1", "Delete(DeleteStmt { subject: " + P("User") + ", filter: Some(" + eq_id + ") })"},
        // A shaped subject turns the statement into a select of the shape over it.
        {S, "delete User { name } filter .id = 1",
         Sel("Shape(ShapeExpr { expr: Some(SubQuery(Delete(DeleteStmt { subject: " + P("User") + ", filter: Some(" + eq_id +
             ") }))), elements: [" + Elem("Name(\"name\")", "Some(14)") + "], marker_offset: Some(7) })")},
        {S, "update User { name } filter .id = 1 set { n := 1 }",
         Sel("Shape(ShapeExpr { expr: Some(SubQuery(Update(UpdateStmt { subject: " + P("User") + ", filter: Some(" + eq_id +
             "), shape: [" + Elem("Name(\"n\")", "Some(42)", Assign("Assign", I(1))) + "] }))), elements: [" +
             Elem("Name(\"name\")", "Some(14)") + "], marker_offset: Some(7) })")},
        // A free object as subject stays as written.
        {S, "delete { a := 1 }",
         "Delete(DeleteStmt { subject: Shape(ShapeExpr { expr: None, elements: [" + Elem("Name(\"a\")", "Some(9)", Assign("Assign", I(1))) +
             "], marker_offset: None }), filter: None })"},
        {S, "with a := 1, b := 2, select a + b",
         "With(WithStmt { aliases: [CteDef { name: \"a\", expr: " + I(1) + " }, CteDef { name: \"b\", expr: " + I(2) +
             " }], stmt: " + Sel(Bin(P("a"), "Add", P("b"))) + " })"},
        {S, "with a := select 1, for x in {1} union x",
         "With(WithStmt { aliases: [CteDef { name: \"a\", expr: SubQuery(" + Sel(I(1)) +
             ") }], stmt: For(ForStmt { var: \"x\", optional: false, iterator: Set([" + I(1) + "]), body: " + Sel(P("x")) + " }) })"},
        {S, "for x in {1, 2} union (insert T { v := x })",
         "For(ForStmt { var: \"x\", optional: false, iterator: Set([" + I(1) + ", " + I(2) +
             "]), body: Insert(InsertStmt { subject: ObjectRef { module: None, name: \"T\" }, shape: [" +
             Elem("Name(\"v\")", "Some(34)", Assign("Assign", P("x"))) + "], unless_conflict: None }) })"},
        {S, "for x in {1, 2} insert T { v := x }",
         "For(ForStmt { var: \"x\", optional: false, iterator: Set([" + I(1) + ", " + I(2) +
             "]), body: Insert(InsertStmt { subject: ObjectRef { module: None, name: \"T\" }, shape: [" +
             Elem("Name(\"v\")", "Some(27)", Assign("Assign", P("x"))) + "], unless_conflict: None }) })"},
        {S, "for x in {1, 2} union x + 1",
         "For(ForStmt { var: \"x\", optional: false, iterator: Set([" + I(1) + ", " + I(2) + "]), body: " +
             Sel(Bin(P("x"), "Add", I(1))) + " })"},
        {S, "for optional x in S union x", "For(ForStmt { var: \"x\", optional: true, iterator: " + P("S") + ", body: " + Sel(P("x")) + " })"},
        {S, "for OPTIONAL x in S union x", "For(ForStmt { var: \"x\", optional: true, iterator: " + P("S") + ", body: " + Sel(P("x")) + " })"},
        {S, "for `optional` x in S union x", "For(ForStmt { var: \"x\", optional: true, iterator: " + P("S") + ", body: " + Sel(P("x")) + " })"},
        {S, "group User by .kind",
         "Group(GroupStmt { subject: " + P("User") + ", shape: None, using: [], by: [" + R("kind") +
             "], filter: None, order_by: [], offset: None, limit: None })"},
        {S, "group User { name } using k := .kind, n := .n by k, .x filter .n > 1 order by k offset 1 limit 2",
         "Group(GroupStmt { subject: " + P("User") + ", shape: Some([" + Elem("Name(\"name\")", "Some(13)") +
             "]), using: [(\"k\", " + R("kind") + "), (\"n\", " + R("n") + ")], by: [" + P("k") + ", " + R("x") +
             "], filter: Some(" + Bin(R("n"), "Gt", I(1)) + "), order_by: [SortExpr { expr: " + P("k") +
             ", direction: Asc, nones: Last }], offset: Some(" + I(1) + "), limit: Some(" + I(2) + ") })"},
        {S, "group { a := 1 } by .k",
         "Group(GroupStmt { subject: Path(Path { steps: [], partial: false }), shape: Some([" +
             Elem("Name(\"a\")", "Some(8)", Assign("Assign", I(1))) + "]), using: [], by: [" + R("k") +
             "], filter: None, order_by: [], offset: None, limit: None })"},
    });
}

// The entry points differ in how they treat what follows the first result. A script goes on after
// `;` and its trees are joined by a newline in the expected text. A pointer expression stops where
// its grammar ends and ignores the remaining words, so `.a b c` gives just `.a` and `select 1
// garbage` is no error.
TEST(ParseStmt, ScriptsAndPointerExpressions) {
    const auto Sc = Entry::Script;
    const auto Pt = Entry::Pointer;
    // A pointer expression that is only a path stays a path. As soon as a clause such as `filter`,
    // `order by` or `limit` follows, it becomes a select over that path inside a `SubQuery`, the
    // same wrapper that a written-out `select` or `group` gets.
    check_all({
        {Sc, "select 1; select 2;", Sel(I(1)) + "\n" + Sel(I(2))},
        {Sc, "select 1; analyze select 2", Sel(I(1)) + "\nAnalyze(" + Sel(I(2)) + ")"},
        {Sc, "select 1", Sel(I(1))},
        {Pt, ".friends", R("friends")},
        {Pt, ".friends filter .active limit 3",
         "SubQuery(Select(SelectStmt { result: " + R("friends") + ", filter: Some(" + R("active") +
             "), order_by: [], offset: None, limit: Some(" + I(3) + "), lock: None }))"},
        {Pt, ".friends order by .name", "SubQuery(" + Sel(R("friends"), "None", "[SortExpr { expr: " + R("name") + ", direction: Asc, nones: Last }]") + ")"},
        {Pt, "select 1", "SubQuery(" + Sel(I(1)) + ")"},
        {Pt, "select 1 garbage", "SubQuery(" + Sel(I(1)) + ")"},
        {Pt, ".a b c", R("a")},
        {Pt, "group X by .k", "SubQuery(Group(GroupStmt { subject: " + P("X") + ", shape: None, using: [], by: [" + R("k") +
                                  "], filter: None, order_by: [], offset: None, limit: None }))"},
    });
}

// An element may be written with or without a leading dot and gives the same path, but its offset
// counts from the dot: in `User {  .name, }` the dot is at index 8. The colon before a nested
// shape is optional after a plain name, which moves the inner `name` from 18 to 17 when it is left
// out. A colon with nothing after it, as in `name: , age`, is the same as no colon.
TEST(ParseStmt, ShapeElements) {
    const auto E = Entry::Expr;
    // A type filter in front of an element is the first step of its path, so `[is Admin].level`
    // has two steps. Before a splat it is the only step.
    const std::string admin = "TypeIntersection(ObjectRef { module: None, name: \"Admin\" })";
    // The shape offset is fixed at 0, so each text checked with this helper has to begin with
    // `User`.
    auto shaped = [](const std::string& elements) {
        return "Shape(ShapeExpr { expr: Some(" + P("User") + "), elements: [" + elements + "], marker_offset: Some(0) })";
    };
    // The fields after `splat`, for rows that set only that one. A bare `*` or `**` has no steps
    // and `None` as its offset, whereas `[is Admin].*` does have one, 7, the index of its bracket.
    const std::string none_rest = "nested: None, compexpr: None, op: Assign, filter: None, order_by: [], offset: None, limit: None";
    check_all({
        {E, "User { name }", shaped(Elem("Name(\"name\")", "Some(7)"))},
        {E, "User { .name }", shaped(Elem("Name(\"name\")", "Some(7)"))},
        {E, "User {  .name, }", shaped(Elem("Name(\"name\")", "Some(8)"))},
        {E, "User {}", shaped("")},
        {E, "User { *, ** }", shaped(Elem("", "None", "splat: Some(Shallow), " + none_rest) + ", " +
                                     Elem("", "None", "splat: Some(Deep), " + none_rest))},
        {E, "User { [is Admin].* }", shaped(Elem(admin, "Some(7)", "splat: Some(Shallow), " + none_rest))},
        {E, "User { [is Admin].** }", shaped(Elem(admin, "Some(7)", "splat: Some(Deep), " + none_rest))},
        {E, "User { [is Admin].level }", shaped(Elem(admin + ", Name(\"level\")", "Some(7)"))},
        {E, "User { [is Admin].level := 3 }", shaped(Elem(admin + ", Name(\"level\")", "Some(7)", Assign("Assign", I(3))))},
        {E, "User { [is Admin].boss: { name } }",
         shaped(Elem(admin + ", Name(\"boss\")", "Some(7)",
                     "splat: None, nested: Some([" + Elem("Name(\"name\")", "Some(26)") +
                         "]), compexpr: None, op: Assign, filter: None, order_by: [], offset: None, limit: None"))},
        {E, "User { @since }", shaped(Elem("LinkProp(\"since\")", "Some(7)"))},
        {E, "User { @since := 1 }", shaped(Elem("LinkProp(\"since\")", "Some(7)", Assign("Assign", I(1))))},
        {E, "User { name: , age }", shaped(Elem("Name(\"name\")", "Some(7)") + ", " + Elem("Name(\"age\")", "Some(15)"))},
        {E, "User { select, order := 1 }", shaped(Elem("Name(\"select\")", "Some(7)") + ", " +
                                                  Elem("Name(\"order\")", "Some(15)", Assign("Assign", I(1))))},
        {E, "User { friends { name } }",
         shaped(Elem("Name(\"friends\")", "Some(7)",
                     "splat: None, nested: Some([" + Elem("Name(\"name\")", "Some(17)") +
                         "]), compexpr: None, op: Assign, filter: None, order_by: [], offset: None, limit: None"))},
        {E, "User { friends: { name } filter .active order by .name then .age desc offset 1 limit 10 }",
         shaped(Elem("Name(\"friends\")", "Some(7)",
                     "splat: None, nested: Some([" + Elem("Name(\"name\")", "Some(18)") +
                         "]), compexpr: None, op: Assign, filter: Some(" + R("active") + "), order_by: [SortExpr { expr: " +
                         R("name") + ", direction: Asc, nones: Last }, SortExpr { expr: " + R("age") +
                         ", direction: Desc, nones: Last }], offset: Some(" + I(1) + "), limit: Some(" + I(10) + ")"))},
    });
}

// Reads the sort keys out of the tree instead of comparing a whole printed select, which keeps
// each expected value down to expression, direction and place of the empty values.
TEST(ParseStmt, Ordering) {
    // Turns the part after `order by` into one string with a `; ` after each key, so the number
    // and order of the keys are checked as well. The fixed `select X` in front makes the parsed
    // statement a `SelectStmt`, which the `get_if` below relies on.
    auto order_of = [](const char* clause) {
        auto r = parse(std::string("select X order by ") + clause);
        EXPECT_TRUE(r.has_value()) << clause;
        std::string out;
        // Guards the dereference: after a parse error the EXPECT above has already reported it,
        // and the lambda returns an empty string, which fails the caller's comparison too.
        if (r)
            for (const SortExpr& s : r->get_if<SelectStmt>()->order_by)
                out += debug_text(s.expr) + " " + debug_text(s.direction) + " " + debug_text(s.nones) + "; ";
        return out;
    };
    struct OrderCase {
        const char* clause;
        std::string expected;
    };
    // Without further words a key is ascending with empty values last. `desc` alone does not move
    // the empty values, so `.name desc` and `.name desc empty last` give the same result; only
    // `empty first` changes it. A backquoted `then` still separates two keys.
    const OrderCase cases[] = {
        {".name", R("name") + " Asc Last; "},
        {".name desc", R("name") + " Desc Last; "},
        {".name EMPTY FIRST", R("name") + " Asc First; "},
        {".name desc empty last", R("name") + " Desc Last; "},
        {".a desc empty last then .b asc", R("a") + " Desc Last; " + R("b") + " Asc Last; "},
        {".a `then` .b", R("a") + " Asc Last; " + R("b") + " Asc Last; "},
    };
    for (const auto& c : cases) EXPECT_EQ(order_of(c.clause), c.expected) << c.clause;
}

TEST(ParseStmt, TwelveLockClauses) {
    // Each pair holds the words of the query and the printed name of the enum value. Four
    // strengths and three ways of waiting make the twelve combinations.
    const std::pair<const char*, const char*> strengths[] = {
        {"update", "Update"}, {"share", "Share"}, {"no key update", "NoKeyUpdate"}, {"key share", "KeyShare"}};
    // Every suffix with words in it brings its own leading space, because it is appended directly
    // to the strength.
    const std::pair<const char*, const char*> waits[] = {{"", "Block"}, {" nowait", "NoWait"}, {" skip locked", "SkipLocked"}};
    for (const auto& [s_text, s_name] : strengths) {
        for (const auto& [w_text, w_name] : waits) {
            const std::string text = std::string("select User for ") + s_text + w_text;
            EXPECT_EQ(outcome(Entry::Stmt, text),
                      Sel(P("User"), "None", "[]",
                          std::string("Some(LockClause { strength: ") + s_name + ", wait: " + w_name + " })"))
                << text;
        }
    }
    // Lock words are matched in upper case as well; the combinations above are all in lower case.
    EXPECT_EQ(outcome(Entry::Stmt, "select User FOR NO KEY UPDATE NOWAIT"),
              Sel(P("User"), "None", "[]", "Some(LockClause { strength: NoKeyUpdate, wait: NoWait })"));
}

// The alias of a select stands for its result in the later clauses: each use
// is replaced by its own copy, only where a bare name stands in an operator or
// call argument.
TEST(ParseStmt, AliasSubstitution) {
    // Two texts that must give equal trees. Writing the second without the alias shows the effect
    // of the substitution, and for the rows that must not be rewritten it shows the alias name
    // left where it was.
    struct Same {
        const char* text;
        const char* without_alias;
    };
    // The replaced expression is not searched again: in `select n := n + 1 filter n` the filter
    // becomes `n + 1`, and the `n` inside that copy stays. A clause that consists of the bare name
    // alone is replaced too, as are named call arguments and names in parentheses.
    const Same cases[] = {
        {"select n := .name filter n = 'a' or len(n) > 3 order by n limit count(n)",
         "select .name filter .name = 'a' or len(.name) > 3 order by .name limit count(.name)"},
        {"select n := .name order by n desc empty first then -n", "select .name order by .name desc empty first then -.name"},
        {"select n := .name offset f(k := n, (n))", "select .name offset f(k := .name, .name)"},
        {"select n := n + 1 filter n", "select n + 1 filter n + 1"},
        // Not rewritten: a relative path, a longer path, another case, and
        // anything that is not an operator or a call.
        {"select n := .name filter .n = 'a'", "select .name filter .n = 'a'"},
        {"select n := .name filter n.city = 'a'", "select .name filter n.city = 'a'"},
        {"select n := .name filter N = 'a'", "select .name filter N = 'a'"},
        {"select n := .name filter <str>n = 'a'", "select .name filter <str>n = 'a'"},
        {"select n := .name filter [n] = {n} and (n, 1) = x[n]", "select .name filter [n] = {n} and (n, 1) = x[n]"},
        {"select n := .name filter exists (select n)", "select .name filter exists (select n)"},
    };
    for (const auto& c : cases) {
        auto a = parse(c.text);
        auto b = parse(c.without_alias);
        // Stops the test here, as both results are dereferenced on the next line.
        ASSERT_TRUE(a && b) << c.text;
        EXPECT_TRUE(*a == *b) << c.text << "\n  " << debug_text(*a) << "\n  " << debug_text(*b);
    }
    // A keyword cannot be an alias.
    EXPECT_EQ(outcome(Entry::Stmt, "select order := 1"), "error 1:14 unexpected ':=' after the end of the query");

    // Copies are bounded: a large result used very often is refused at the
    // alias, instead of growing a tree of the square of the text's size.
    auto aliased = [](int elements, int uses) {
        // Both loops are followed by one last item, so `aliased(200, 200)` has 201 elements and
        // 201 uses. That is why the error for 600 says 601 uses.
        std::string text = "select n := [";
        for (int i = 0; i < elements; ++i) text += "1, ";
        text += "1] filter f(";
        for (int i = 0; i < uses; ++i) text += "n, ";
        return text + "n)";
    };
    // About 40,000 copied elements (201 times 201) are still accepted, while 3001 elements in 601
    // uses, about 1.8 million, are refused. The error stands at column 8, where the alias is
    // written, not at one of its uses.
    EXPECT_TRUE(parse(aliased(200, 200)));
    EXPECT_EQ(outcome(Entry::Stmt, aliased(3000, 600)),
              "error 1:8 the alias 'n' stands for too large an expression to be copied into each of its 601 uses");

    // The copies are independent of each other and of the result.
    auto stmt = parse("select n := .name filter n = n");
    ASSERT_TRUE(stmt);
    auto& select = *stmt->get_if<SelectStmt>();
    // The first star follows the pointer from `get_if`, the second opens the `Box` around the
    // operator. `eq` refers into the tree itself, so the change below is made in place.
    auto& eq = **select.filter->get_if<Box<BinOp>>();
    // Lengthens the left copy to `.name.x`. If the copies shared their steps, the right operand or
    // the select's result would print the extra step as well.
    eq.left.get_if<Path>()->steps.push_back(PathStep{PathStep::Name{"x"}});
    EXPECT_EQ(debug_text(eq.right), R("name"));
    EXPECT_EQ(debug_text(select.result), R("name"));
}

// `message` does not own its text, so the strings it points to have to outlive the table. `line`
// and `col` count from 1, unlike the offsets in shapes, which count from 0.
struct ErrorCase {
    Entry entry;
    const char* text;
    const char* message;
    unsigned line;
    unsigned col;
};

// The columns show how far the parser got before it gave up. `for optional in S union x` fails at
// `S`, because `optional` is taken as the modifier and `in` as the variable. In `update User { n
// := 1 }` the braces are read as a shape of the subject, so `set` is missed only at the end of the
// text.
TEST(ParseStmt, Errors) {
    const auto S = Entry::Stmt;
    const auto Sc = Entry::Script;
    const char* no_stmt = "expected the start of a statement (with, for, select, insert, update, delete, or group), found ";
    // These strings are named locals because the table keeps only their `c_str()` pointers; a
    // temporary would be gone before the loop reads it.
    const std::string no_stmt_end = std::string(no_stmt) + "end of input";
    const std::string no_stmt_semi = std::string(no_stmt) + "';'";
    const std::string no_stmt_analyze = std::string(no_stmt) + "identifier 'analyze'";
    const std::string no_stmt_int = std::string(no_stmt) + "integer literal '1'";
    // A single statement may end in one `;`, so `select 1; select 2` fails at the second `select`
    // for a statement but parses as a script. In `select 1;;` both entries fail at column 10 with
    // different messages: the script looks for another statement there, the single statement for
    // the end. In the last row the comma after the alias is missing, so `for` is read as the start
    // of a lock clause of the inner select.
    const ErrorCase cases[] = {
        {S, "", no_stmt_end.c_str(), 1, 1},
        {Sc, "", no_stmt_end.c_str(), 1, 1},
        {Sc, "  # only a comment", no_stmt_end.c_str(), 1, 3},
        {Sc, ";", no_stmt_semi.c_str(), 1, 1},
        {Sc, "select 1;;", no_stmt_semi.c_str(), 1, 10},
        {S, "1", no_stmt_int.c_str(), 1, 1},
        {S, "select 1;;", "unexpected ';' after the end of the query", 1, 10},
        {S, "select 1 select 2", "unexpected 'select' after the end of the query", 1, 10},
        {Sc, "select 1 select 2", "unexpected 'select' after the end of the query", 1, 10},
        {S, "select 1; select 2", "unexpected 'select' after the end of the query", 1, 11},
        {S, "with x := 1 analyze select x", no_stmt_analyze.c_str(), 1, 13},
        {S, "with a := 1, b := 2", no_stmt_end.c_str(), 1, 20},
        {S, "with select 1", "expected ':=', found integer literal '1'", 1, 13},
        {S, "update User { n := 1 }", "expected 'set', found end of input", 1, 23},
        {S, "update User set n := 1", "expected '{', found identifier 'n'", 1, 17},
        {S, "update User set { n := 1", "expected '}', found end of input", 1, 25},
        {S, "insert User { name := 1 ", "expected '}', found end of input", 1, 25},
        {S, "insert User unless", "expected 'conflict', found end of input", 1, 19},
        {S, "insert User.name", "unexpected '.' after the end of the query", 1, 12},
        {S, "select User limit 2 offset 1", "unexpected 'offset' after the end of the query", 1, 21},
        {S, "select User filter .a limit 1 filter .b", "unexpected 'filter' after the end of the query", 1, 31},
        {S, "for optional in S union x", "expected 'in', found identifier 'S'", 1, 17},
        {S, "for x S union x", "expected 'in', found identifier 'S'", 1, 7},
        {S, "group User filter .x by .k", "expected 'by', found 'filter'", 1, 12},
        {S, "group User using k := .k, by k", "expected ':=', found identifier 'k'", 1, 30},
        {S, "select .a order .b", "expected 'by', found '.'", 1, 17},
        {S, "select .a order by .a, .b", "unexpected ',' after the end of the query", 1, 22},
        {S, "select .a order by .a empty", "expected FIRST or LAST after EMPTY", 1, 28},
        {S, "select .a order by .a empty desc", "expected FIRST or LAST after EMPTY", 1, 29},
        {S, "select .a order by .a empty first desc", "unexpected 'desc' after the end of the query", 1, 35},
        // Shapes.
        {S, "select User { , name }", "expected an identifier, found ','", 1, 15},
        {S, "select User { name email }", "expected '}', found identifier 'email'", 1, 20},
        {S, "select User { [is Admin].boss { name } }", "expected '}', found '{'", 1, 31},
        {S, "select User { [is Admin].boss: name }", "expected '{', found identifier 'name'", 1, 32},
        {S, "select User { [is Admin] }", "expected '.', found '}'", 1, 26},
        {S, "select User { [is Admin.x] }", "expected ']', found '.'", 1, 24},
        {S, "select User { [Admin] }", "expected an identifier, found '['", 1, 15},
        {S, "select User { @since += 1 }", "expected '}', found '+='", 1, 22},
        {S, "select User { .<owner }", "expected an identifier, found '<'", 1, 16},
        {S, "select User { friends: { name } order .name }", "expected 'by', found '.'", 1, 39},
        {S, "select User { friends: { name }", "expected '}', found end of input", 1, 32},
        // Locks.
        {S, "select User for", "expected UPDATE, SHARE, NO KEY UPDATE, or KEY SHARE after FOR", 1, 16},
        {S, "select User for delete", "expected UPDATE, SHARE, NO KEY UPDATE, or KEY SHARE after FOR", 1, 17},
        {S, "select User for no update", "expected KEY after NO in FOR NO KEY UPDATE", 1, 20},
        {S, "select User for no key share", "expected 'update', found identifier 'share'", 1, 24},
        {S, "select User for key update", "expected SHARE after KEY in FOR KEY SHARE", 1, 21},
        {S, "select User for update skip", "expected LOCKED after SKIP", 1, 28},
        {S, "select User for update skip nowait", "expected LOCKED after SKIP", 1, 29},
        {S, "select User for update nowait skip locked", "unexpected identifier 'skip' after the end of the query", 1, 31},
        {S, "with a := select 1 for x in {1} union x", "expected UPDATE, SHARE, NO KEY UPDATE, or KEY SHARE after FOR", 1, 24},
    };
    for (const auto& c : cases) {
        std::string expected = "error " + std::to_string(c.line) + ":" + std::to_string(c.col) + " " + c.message;
        EXPECT_EQ(outcome(c.entry, c.text), expected) << zorva::parse::testing::entry_name(c.entry) << ": " << c.text;
    }
}

// Parsing shares nothing between calls: eight threads parsing the same texts
// at once build the same trees as one thread alone.
TEST(ParseStmt, ThreadsBuildIdenticalTrees) {
    // Each text has to hold exactly one statement: the threads print only the first tree of the
    // script, while the reference covers the whole outcome.
    const char* const texts[] = {
        "select User { name, friends: { name } order by .name limit 10 } filter .active and .age >= 18 order by .name",
        "insert default::User { name := 'a', tags := ['x'] } unless conflict on .name else (select User)",
        "with a := (select 1), b := a + 2 select b { x := a } for update skip locked",
        "for x in {1, 2, 3} union (update T filter .v = x set { n += 1 })",
        "select n := .name filter n ilike '%a%' order by n desc empty first",
        "group Order { total } using month := cal::date_trunc(.placed_at, 'month') by month",
    };
    // Filled before a thread starts, so it really is the result of one thread working alone.
    std::vector<std::string> reference;
    for (const char* t : texts) reference.push_back(outcome(Entry::Script, t));

    constexpr int kThreads = 8;
    // Sized up front so that the outer vector does not move while the threads run. Each thread
    // appends only to its own entry, which is why no lock is needed.
    std::vector<std::vector<std::string>> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // `i` is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and lives until after the joins.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 200; ++round)
                for (const char* t : texts) {
                    auto r = parse_script(t);
                    // Only the trees of the first round are kept; later rounds add an entry only
                    // if a parse fails. A good thread thus ends with six entries, equal to the
                    // reference, and a failure in any of the 200 rounds makes the vectors differ.
                    if (round == 0 || !r) results[i].push_back(r ? debug_text(r->front()) : "error");
                }
        });
    }
    // Joining comes before the comparison, as the results may be read only when no thread still
    // writes to them.
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(results[i], reference) << "thread " << i;
}

}  // namespace
