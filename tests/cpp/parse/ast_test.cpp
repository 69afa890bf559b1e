/*
 * Checks the syntax tree as a value type: nodes compare by content, copies are deep, and
 * debug_text writes a tree in one fixed form. Small helpers build the nodes, and tables pair trees
 * with expected results. The last tests build chains of 10000 and 20000 nested nodes on a thread
 * with a 64 KiB stack, so building, copying, comparing, printing and destroying them must all
 * manage without one call per link.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/parse/ast.hpp"
#include "core/parse/ast_debug.hpp"

namespace {

using namespace zorva::parse;

// A relative path is marked partial and an absolute one is not. The flag takes part in equality
// and in the debug text, so the two helpers are not interchangeable in expected values.
Expr rel(std::string n) { return Path::relative(std::move(n)); }
Expr name(std::string n) { return Path::absolute(std::move(n)); }
Expr str(std::string s) { return Literal{std::move(s)}; }
// The C++ type of the argument picks the kind of literal. Passing through std::int64_t makes an
// Int, so i64(1) and f64(1.0) give different nodes that do not compare equal.
Expr i64(std::int64_t v) { return Literal{v}; }
Expr f64(double v) { return Literal{v}; }
Expr bin(Expr l, BinOpKind op, Expr r) { return BinOp{std::move(l), op, std::move(r)}; }
// Leaves filter, order_by, offset, limit and lock empty. The initialiser goes by position, so it
// has to follow the field order of SelectStmt.
SelectStmt select_of(Expr e) { return SelectStmt{std::move(e), {}, {}, {}, {}, {}}; }

// The marker offset is part of the element's value: two elements with the same path but offsets 12
// and 13 are unequal.
ShapeElement element(std::string n, std::optional<std::uint64_t> marker) {
    ShapeElement e;
    e.path = Path::relative(std::move(n));
    e.marker_offset = marker;
    return e;
}

// Without a subject this builds a free object, which differs from a shape over an expression even
// when both have no elements.
Expr shape(std::optional<Expr> subject, std::vector<ShapeElement> elements, std::optional<std::uint64_t> marker) {
    return ShapeExpr{std::move(subject), std::move(elements), marker};
}

TEST(SyntaxTree, Constructors) {
    EXPECT_EQ(debug_text(Path::absolute("name")), "Path { steps: [Name(\"name\")], partial: false }");
    EXPECT_EQ(debug_text(Path::relative("name")), "Path { steps: [Name(\"name\")], partial: true }");
    EXPECT_FALSE(Path::absolute("name") == Path::relative("name"));

    struct Case {
        std::optional<std::string> module;
        const char* expected;
    };
    // An empty module name is not the same as no module: it still brings the separator, giving
    // "::len" rather than "len".
    const Case cases[] = {{"std", "std::len"}, {std::nullopt, "len"}, {"", "::len"}};
    for (const auto& c : cases) EXPECT_EQ((ObjectRef{c.module, "len"}.qualified_name()), c.expected);
}

TEST(SyntaxTree, Equality) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The two calls hold the same keyword arguments in opposite order. Their order counts, so they
    // must compare unequal.
    FunctionCall call_ab{std::nullopt, "f", {}, {{"a", i64(1)}, {"b", i64(2)}}};
    FunctionCall call_ba{std::nullopt, "f", {}, {{"b", i64(2)}, {"a", i64(1)}}};
    struct Case {
        const char* what;
        Expr a;
        Expr b;
        bool equal;
    };
    // Equality follows the tree as written, not its meaning: the order of set items and keyword
    // arguments counts, and so do offsets. Floats follow the usual numeric comparison, which makes
    // NaN unequal to itself and 0.0 equal to -0.0, although debug_text prints the two zeros
    // differently. Pairs that differ in a single operand or bound catch a comparison that skips a
    // field.
    const Case cases[] = {
        {"same path", rel("name"), rel("name"), true},
        {"absolute vs relative", name("name"), rel("name"), false},
        {"text is byte-exact", name("Name"), name("name"), false},
        {"NaN", f64(nan), f64(nan), false},
        {"zeros", f64(0.0), f64(-0.0), true},
        {"Int vs Float", i64(1), f64(1.0), false},
        {"Int", i64(7), i64(7), true},
        {"set order", Expr::Set{{name("a"), name("b")}}, Expr::Set{{name("b"), name("a")}}, false},
        {"set vs array", Expr::Set{{name("a")}}, Expr::Array{{name("a")}}, false},
        {"kwargs order", call_ab, call_ba, false},
        {"shape offsets differ", shape(name("User"), {element("name", 12)}, 7),
         shape(name("User"), {element("name", 12)}, 30), false},
        {"element offsets differ", shape(name("User"), {element("name", 12)}, 7),
         shape(name("User"), {element("name", 13)}, 7), false},
        {"free objects compare by content", shape(std::nullopt, {element("a", std::nullopt)}, std::nullopt),
         shape(std::nullopt, {element("a", std::nullopt)}, std::nullopt), true},
        {"free object vs shape", shape(std::nullopt, {}, std::nullopt), shape(name("x"), {}, std::nullopt), false},
        {"operator", bin(name("a"), BinOpKind::Add, name("b")), bin(name("a"), BinOpKind::Sub, name("b")), false},
        {"right operand", bin(name("a"), BinOpKind::Add, i64(1)), bin(name("a"), BinOpKind::Add, i64(2)), false},
        {"left operand", bin(i64(1), BinOpKind::Add, name("b")), bin(i64(2), BinOpKind::Add, name("b")), false},
        {"sub-queries", Expr::SubQuery{Stmt(select_of(i64(1)))}, Expr::SubQuery{Stmt(select_of(i64(1)))}, true},
        {"slice bounds", Expr::Slice{name("x"), std::nullopt, Box<Expr>(i64(1))},
         Expr::Slice{name("x"), Box<Expr>(i64(1)), std::nullopt}, false},
    };
    for (const auto& c : cases) {
        // Both directions are tried, since a comparison that walks one side and looks only at that
        // side's fields could be right one way and wrong the other.
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        EXPECT_EQ(c.b == c.a, c.equal) << c.what;
    }

    // A copy is equal to its source, except through a NaN.
    const Expr with_nan = Expr::Tuple{{i64(1), f64(nan)}};
    // Comparison must reach the values inside: a shortcut that takes a copy as equal to its source
    // would fail here.
    EXPECT_FALSE(Expr(with_nan) == with_nan);
    const Expr tree = shape(name("User"), {element("name", 12)}, 7);
    EXPECT_TRUE(Expr(tree) == tree);
}

TEST(SyntaxTree, CopiesAreIndependent) {
    Stmt original(select_of(bin(rel("a"), BinOpKind::Concat, str("x"))));
    Stmt copy = original;
    ASSERT_TRUE(copy == original);
    // The path to the operand runs through the copy's own nodes. If copying shared the boxed
    // BinOp, the change to "y" would also appear in the original, which the text below still shows
    // with "x".
    auto& result = copy.get_if<SelectStmt>()->result;
    (*result.get_if<Box<BinOp>>())->right = str("y");
    EXPECT_FALSE(copy == original);
    EXPECT_EQ(debug_text(original),
              "Select(SelectStmt { result: BinOp(BinOp { left: Path(Path { steps: [Name(\"a\")], partial: true }), "
              "op: Concat, right: Literal(Str(\"x\")) }), filter: None, order_by: [], offset: None, limit: None, "
              "lock: None })");

    // Assigning a node its own child must not read freed memory.
    Expr e = Expr::Detached{Box<Expr>(bin(name("a"), BinOpKind::Add, name("b")))};
    // The expected value is copied out first, because the next assignment replaces the tree it
    // lies in.
    Expr inner_copy = *e.get_if<Expr::Detached>()->expr;
    // The source lives inside the target. Its content has to be taken out before the old Detached
    // node is released, or the assignment would read what it has just destroyed.
    e = std::move(*e.get_if<Expr::Detached>()->expr);
    EXPECT_TRUE(e == inner_copy);
    Stmt s = Stmt::Analyze{Stmt(select_of(i64(1)))};
    s = std::move(*s.get_if<Stmt::Analyze>()->stmt);
    EXPECT_TRUE(s == Stmt(select_of(i64(1))));
    Stmt t = Stmt::Analyze{Stmt(select_of(i64(2)))};
    // Without std::move this goes through copy assignment, where the child still belongs to t
    // during the copy. The old tree may be released only once the copy is complete.
    t = *t.get_if<Stmt::Analyze>()->stmt;
    EXPECT_TRUE(t == Stmt(select_of(i64(2))));
}

TEST(DebugText, Expressions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FunctionCall count{std::nullopt, "count", {rel("friends")}, {}};
    FunctionCall call{"math", "abs", {name("x")}, {{"b", i64(1)}}};
    // Adds one step of each other kind after the name, so that a single path covers the four step
    // forms in the text.
    Path steps = Path::relative("a");
    steps.steps.push_back(PathStep{PathStep::TypeIntersection{ObjectRef{std::nullopt, "Foo"}}});
    steps.steps.push_back(PathStep{PathStep::LinkProp{"since"}});
    steps.steps.push_back(PathStep{PathStep::Backlink{"owner"}});
    TypeExpr tuple_ty{TypeExpr::Tuple{{TupleTypeElement{"a", TypeExpr{TypeExpr::Named{std::nullopt, "str"}}}}}};
    TypeExpr array_ty{TypeExpr::Array{TypeExpr{TypeExpr::Named{"std", "int64"}}}};

    struct Case {
        Expr expr;
        const char* expected;
    };
    const Case cases[] = {
        {bin(rel("name"), BinOpKind::Concat, str("x")),
         "BinOp(BinOp { left: Path(Path { steps: [Name(\"name\")], partial: true }), op: Concat, right: "
         "Literal(Str(\"x\")) })"},
        {Expr::TypeIs{rel("owner"), TypeExpr{TypeExpr::Named{"default", "User"}}},
         "TypeIs { expr: Path(Path { steps: [Name(\"owner\")], partial: true }), ty: Named { module: "
         "Some(\"default\"), name: \"User\" } }"},
        {count,
         "FunctionCall(FunctionCall { module: None, name: \"count\", args: [Path(Path { steps: [Name(\"friends\")], "
         "partial: true })], kwargs: [] })"},
        {call,
         "FunctionCall(FunctionCall { module: Some(\"math\"), name: \"abs\", args: [Path(Path { steps: "
         "[Name(\"x\")], partial: false })], kwargs: [(\"b\", Literal(Int(1)))] })"},
        {Expr::Set{}, "Set([])"},
        {Expr::Array{{i64(1), i64(2)}}, "Array([Literal(Int(1)), Literal(Int(2))])"},
        {Expr::Tuple{}, "Tuple([])"},
        {Expr::NamedTuple{{{"a", i64(1)}}}, "NamedTuple([(\"a\", Literal(Int(1)))])"},
        {f64(1e16), "Literal(Float(1e16))"},
        {f64(0.00001), "Literal(Float(1e-5))"},
        {f64(0.0001), "Literal(Float(0.0001))"},
        {f64(3.0), "Literal(Float(3.0))"},
        {f64(-0.0), "Literal(Float(-0.0))"},
        {f64(nan), "Literal(Float(NaN))"},
        {f64(-std::numeric_limits<double>::infinity()), "Literal(Float(-inf))"},
        {i64(-5), "Literal(Int(-5))"},
        {Literal{true}, "Literal(Bool(true))"},
        {str("a\"b\\c\nd'\te\u0301\u00a0"), "Literal(Str(\"a\\\"b\\\\c\\nd'\\te\\u{301}\\u{a0}\"))"},
        {Expr::Parameter{"1"}, "Parameter(\"1\")"},
        {Expr::Global{"m::x"}, "Global(\"m::x\")"},
        {steps,
         "Path(Path { steps: [Name(\"a\"), TypeIntersection(ObjectRef { module: None, name: \"Foo\" }), "
         "LinkProp(\"since\"), Backlink(\"owner\")], partial: true })"},
        {Path{}, "Path(Path { steps: [], partial: false })"},
        {Expr::Slice{name("x"), std::nullopt, std::nullopt},
         "Slice { expr: Path(Path { steps: [Name(\"x\")], partial: false }), lower: None, upper: None }"},
        {Expr::Slice{name("x"), Box<Expr>(i64(1)), std::nullopt},
         "Slice { expr: Path(Path { steps: [Name(\"x\")], partial: false }), lower: Some(Literal(Int(1))), upper: "
         "None }"},
        {Expr::TupleIndex{name("t"), 0},
         "TupleIndex { expr: Path(Path { steps: [Name(\"t\")], partial: false }), index: 0 }"},
        {Expr::Index{name("x"), i64(1)},
         "Index { expr: Path(Path { steps: [Name(\"x\")], partial: false }), index: Literal(Int(1)) }"},
        {Expr::FieldAccess{Expr(Expr::SubQuery{Stmt(select_of(name("X")))}), "name"},
         "FieldAccess { expr: SubQuery(Select(SelectStmt { result: Path(Path { steps: [Name(\"X\")], partial: false "
         "}), filter: None, order_by: [], offset: None, limit: None, lock: None })), field: \"name\" }"},
        {Expr::PathStepOn{Expr(count), PathStep{PathStep::Backlink{"owner"}}},
         "PathStepOn { expr: FunctionCall(FunctionCall { module: None, name: \"count\", args: [Path(Path { steps: "
         "[Name(\"friends\")], partial: true })], kwargs: [] }), step: Backlink(\"owner\") }"},
        {Expr::Union{name("a"), name("b")},
         "Union(Path(Path { steps: [Name(\"a\")], partial: false }), Path(Path { steps: [Name(\"b\")], partial: false "
         "}))"},
        {Expr::Except{i64(1), i64(2)}, "Except(Literal(Int(1)), Literal(Int(2)))"},
        {Expr::Intersect{i64(1), i64(2)}, "Intersect(Literal(Int(1)), Literal(Int(2)))"},
        {Expr::Detached{name("User")}, "Detached(Path(Path { steps: [Name(\"User\")], partial: false }))"},
        {UnaryOp{UnaryOpKind::Not, name("a")},
         "UnaryOp(UnaryOp { op: Not, operand: Path(Path { steps: [Name(\"a\")], partial: false }) })"},
        {UnaryOp{UnaryOpKind::Distinct, i64(1)}, "UnaryOp(UnaryOp { op: Distinct, operand: Literal(Int(1)) })"},
        {TypeCast{str("1.5"), TypeExpr{TypeExpr::Named{"std", "decimal"}}},
         "TypeCast(TypeCast { expr: Literal(Str(\"1.5\")), ty: Named { module: Some(\"std\"), name: \"decimal\" } "
         "})"},
        {TypeCast{name("x"), tuple_ty},
         "TypeCast(TypeCast { expr: Path(Path { steps: [Name(\"x\")], partial: false }), ty: Tuple { elements: "
         "[TupleTypeElement { name: Some(\"a\"), ty: Named { module: None, name: \"str\" } }] } })"},
        {Expr::TypeIs{name("x"), array_ty},
         "TypeIs { expr: Path(Path { steps: [Name(\"x\")], partial: false }), ty: Array { element: Named { module: "
         "Some(\"std\"), name: \"int64\" } } }"},
        {IfElse{i64(1), Literal{true}, i64(2)},
         "IfElse(IfElse { if_expr: Literal(Int(1)), condition: Literal(Bool(true)), else_expr: Literal(Int(2)) })"},
        {shape(name("User"), {element("name", 12)}, 7),
         "Shape(ShapeExpr { expr: Some(Path(Path { steps: [Name(\"User\")], partial: false })), elements: "
         "[ShapeElement { path: Path { steps: [Name(\"name\")], partial: true }, splat: None, nested: None, "
         "compexpr: None, op: Assign, filter: None, order_by: [], offset: None, limit: None, marker_offset: "
         "Some(12) }], marker_offset: Some(7) })"},
        {shape(std::nullopt, {}, std::nullopt), "Shape(ShapeExpr { expr: None, elements: [], marker_offset: None })"},
    };
    for (const auto& c : cases) EXPECT_EQ(debug_text(c.expr), c.expected);
}

TEST(DebugText, ShapeElements) {
    // The other fields keep their defaults, which the expected text below spells out: an empty
    // path that is not partial, the operation Assign and no marker.
    ShapeElement splat;
    splat.splat = Splat::Deep;
    ShapeElement full = element("friends", 3);
    // A nested list prints as Some([...]), which keeps it apart from an element without one.
    full.nested = std::vector<ShapeElement>{splat};
    full.op = ShapeOp::Append;
    full.compexpr = i64(1);
    full.filter = Literal{true};
    full.order_by.push_back(SortExpr{rel("name"), SortDirection::Desc, NonesOrder::First});
    full.offset = i64(2);
    full.limit = i64(3);
    // Fields appear in their fixed printing order, not in the order they were set above: compexpr
    // comes before op although it was assigned after it.
    EXPECT_EQ(debug_text(full),
              "ShapeElement { path: Path { steps: [Name(\"friends\")], partial: true }, splat: None, nested: "
              "Some([ShapeElement { path: Path { steps: [], partial: false }, splat: Some(Deep), nested: None, "
              "compexpr: None, op: Assign, filter: None, order_by: [], offset: None, limit: None, marker_offset: "
              "None }]), compexpr: Some(Literal(Int(1))), op: Append, filter: Some(Literal(Bool(true))), order_by: "
              "[SortExpr { expr: Path(Path { steps: [Name(\"name\")], partial: true }), direction: Desc, nones: "
              "First }], offset: Some(Literal(Int(2))), limit: Some(Literal(Int(3))), marker_offset: Some(3) }");
    ShapeElement removal = element("tags", 0);
    removal.op = ShapeOp::Remove;
    removal.splat = Splat::Shallow;
    // Looks only for the stretch from splat to op, which holds the two values changed here; the
    // full text is already covered above.
    EXPECT_NE(debug_text(removal).find("splat: Some(Shallow), nested: None, compexpr: None, op: Remove"),
              std::string::npos);
}

TEST(DebugText, Statements) {
    // The fragments shared by several cases are named once. A change in how a path or a plain
    // select prints then needs correcting here as well as in the texts written out in full.
    const std::string one =
        "Select(SelectStmt { result: Literal(Int(1)), filter: None, order_by: [], offset: None, limit: None, lock: "
        "None })";
    const std::string user = "Path(Path { steps: [Name(\"User\")], partial: false })";
    const std::string dot_id = "Path(Path { steps: [Name(\"id\")], partial: true })";

    // Fills every optional part of the select, so the expected text shows each one as Some and
    // fixes their order.
    SelectStmt locked = select_of(name("User"));
    locked.filter = Literal{true};
    locked.order_by.push_back(SortExpr{rel("id"), SortDirection::Asc, NonesOrder::Last});
    locked.offset = i64(1);
    locked.limit = i64(2);
    locked.lock = LockClause{LockStrength::NoKeyUpdate, LockWait::SkipLocked};

    ShapeElement assign = element("name", 19);
    assign.compexpr = str("a");
    InsertStmt insert{ObjectRef{"default", "User"}, {assign}, UnlessConflict{rel("id"), std::nullopt}};

    // The fields go by position: subject, shape, using, by, filter, order_by, offset, limit. Only
    // the last optional has a value, so a mix-up between offset and limit would show in the text.
    GroupStmt group{name("User"), std::nullopt, {{"k", rel("kind")}}, {name("k")}, std::nullopt, {}, std::nullopt,
                    i64(3)};

    struct Case {
        Stmt stmt;
        std::string expected;
    };
    // The two group cases differ in their shape: a missing one prints None, an empty one Some([]).
    // Both states have to survive as separate values.
    const Case cases[] = {
        {Stmt::Analyze{Stmt(select_of(i64(1)))}, "Analyze(" + one + ")"},
        {locked,
         "Select(SelectStmt { result: " + user +
             ", filter: Some(Literal(Bool(true))), order_by: [SortExpr { expr: " + dot_id +
             ", direction: Asc, nones: Last }], offset: Some(Literal(Int(1))), limit: Some(Literal(Int(2))), lock: "
             "Some(LockClause { strength: NoKeyUpdate, wait: SkipLocked }) })"},
        {insert,
         "Insert(InsertStmt { subject: ObjectRef { module: Some(\"default\"), name: \"User\" }, shape: [ShapeElement "
         "{ path: Path { steps: [Name(\"name\")], partial: true }, splat: None, nested: None, compexpr: "
         "Some(Literal(Str(\"a\"))), op: Assign, filter: None, order_by: [], offset: None, limit: None, "
         "marker_offset: Some(19) }], unless_conflict: Some(UnlessConflict { on: Some(" +
             dot_id + "), else_: None }) })"},
        {InsertStmt{ObjectRef{std::nullopt, "User"}, {}, std::nullopt},
         "Insert(InsertStmt { subject: ObjectRef { module: None, name: \"User\" }, shape: [], unless_conflict: None "
         "})"},
        {UpdateStmt{name("User"), Literal{true}, {}},
         "Update(UpdateStmt { subject: " + user + ", filter: Some(Literal(Bool(true))), shape: [] })"},
        {DeleteStmt{name("User"), std::nullopt}, "Delete(DeleteStmt { subject: " + user + ", filter: None })"},
        {group,
         "Group(GroupStmt { subject: " + user +
             ", shape: None, using: [(\"k\", Path(Path { steps: [Name(\"kind\")], partial: true }))], by: "
             "[Path(Path { steps: [Name(\"k\")], partial: false })], filter: None, order_by: [], offset: None, "
             "limit: Some(Literal(Int(3))) })"},
        {GroupStmt{Path{}, std::vector<ShapeElement>{}, {}, {name("k")}, std::nullopt, {}, std::nullopt,
                   std::nullopt},
         "Group(GroupStmt { subject: Path(Path { steps: [], partial: false }), shape: Some([]), using: [], by: "
         "[Path(Path { steps: [Name(\"k\")], partial: false })], filter: None, order_by: [], offset: None, limit: "
         "None })"},
        {WithStmt{{CteDef{"a", i64(1)}}, Stmt(select_of(i64(1)))},
         "With(WithStmt { aliases: [CteDef { name: \"a\", expr: Literal(Int(1)) }], stmt: " + one + " })"},
        {ForStmt{"x", true, Expr::Set{{i64(1)}}, Stmt(select_of(i64(1)))},
         "For(ForStmt { var: \"x\", optional: true, iterator: Set([Literal(Int(1))]), body: " + one + " })"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(debug_text(c.stmt), c.expected);
        // No statement in the table holds a NaN, so each copy has to equal its source.
        EXPECT_TRUE(Stmt(c.stmt) == c.stmt);
    }
}

// Runs f on a thread with a small stack, so that a walk that recursed once per
// chain link would overflow it.
void on_small_stack(std::function<void()> f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 64 KiB shared among 10000 links leaves about 6.5 bytes for each, less than a single 64-bit
    // return address. Recursion once per link therefore cannot fit, however small its frame.
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer pthread_create
    // takes. The work itself arrives through the void pointer.
    auto run = [](void* arg) -> void* {
        (*static_cast<std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
    // The thread uses f through its address, and f is a parameter of this function, so the
    // function must wait here before it returns.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Has to match what debug_text prints for name("a" + i), since the long expected text is put
// together from these pieces.
std::string leaf_text(int i) { return "Path(Path { steps: [Name(\"a" + std::to_string(i) + "\")], partial: false })"; }

TEST(SyntaxTree, LongOrChainIsWalkedWithoutRecursion) {
    on_small_stack([] {
        constexpr int kTerms = 10000;
        Expr chain = name("a0");
        // Each round makes the old chain the left operand of a new node. So a0 ends up deepest,
        // 9999 links down, and a9999 is the right operand of the outermost node.
        for (int i = 1; i < kTerms; ++i) chain = bin(std::move(chain), BinOpKind::Or, name("a" + std::to_string(i)));

        Expr copy = chain;
        EXPECT_TRUE(copy == chain);

        // Builds the nested text in a flat way: first the 9999 openings, then the deepest leaf,
        // then the right operands from the inside out. With three terms that is two openings, a0,
        // the tail with a1 and the tail with a2, each tail closing one node.
        std::string expected;
        for (int i = 1; i < kTerms; ++i) expected += "BinOp(BinOp { left: ";
        expected += leaf_text(0);
        for (int i = 1; i < kTerms; ++i) expected += ", op: Or, right: " + leaf_text(i) + " })";
        EXPECT_EQ(debug_text(copy), expected);

        // The deepest term decides equality too.
        Expr* deepest = &copy;
        while (auto* b = deepest->get_if<Box<BinOp>>()) deepest = &(*b)->left;
        *deepest = name("changed");
        // The sole difference lies at the bottom of the left side, so the comparison has to walk
        // the whole chain to find it.
        EXPECT_FALSE(copy == chain);

        // Held inside a statement, copied and dropped with it.
        Stmt stmt(select_of(std::move(chain)));
        Stmt stmt_copy = stmt;
        EXPECT_TRUE(stmt_copy == stmt);
        // Gives the next line a long chain to replace. The locals of this lambda are destroyed on
        // the small stack too, so releasing a chain must not recurse either.
        Expr reassigned = copy;
        reassigned = chain;  // chain is moved-from: assigning over a long chain releases it
    });
}

// Every kind of chain link the parser builds in a loop, mixed in one long chain.
TEST(SyntaxTree, LongMixedChainIsCopiedAndComparedWithoutRecursion) {
    on_small_stack([] {
        constexpr int kLinks = 20000;
        // Used by both the cast and the type test links below; each takes its own copy.
        const TypeExpr ty{TypeExpr::Named{std::nullopt, "T"}};
        Expr chain = name("x");
        for (int i = 0; i < kLinks; ++i) {
            // Fifteen kinds of node take turns. The last round has i = 19999, and 19999 % 15 is 4,
            // so the outermost node is an Index. The number i goes into many of the links, which
            // keeps neighbours of the same kind distinct.
            switch (i % 15) {
                case 0: chain = bin(std::move(chain), BinOpKind::Add, i64(i)); break;
                case 1: chain = Expr::Union{std::move(chain), i64(i)}; break;
                case 2: chain = Expr::Except{std::move(chain), i64(i)}; break;
                case 3: chain = Expr::Intersect{std::move(chain), i64(i)}; break;
                case 4: chain = Expr::Index{std::move(chain), i64(i)}; break;
                case 5: chain = Expr::Slice{std::move(chain), Box<Expr>(i64(i)), std::nullopt}; break;
                case 6: chain = Expr::FieldAccess{std::move(chain), "f" + std::to_string(i)}; break;
                case 7: chain = Expr::PathStepOn{std::move(chain), PathStep{PathStep::LinkProp{"p"}}}; break;
                case 8: chain = Expr::TupleIndex{std::move(chain), static_cast<std::uint64_t>(i)}; break;
                // Here the chain continues through an optional subject, unlike the other links;
                // the element list is a short side branch.
                case 9: chain = shape(std::move(chain), {element("e", i)}, i); break;
                case 10: chain = UnaryOp{UnaryOpKind::Minus, std::move(chain)}; break;
                case 11: chain = TypeCast{std::move(chain), ty}; break;
                case 12: chain = Expr::Detached{std::move(chain)}; break;
                case 13: chain = Expr::TypeIs{std::move(chain), ty}; break;
                // The chain goes into the first operand, if_expr, and the condition and else_expr
                // stay small.
                case 14: chain = IfElse{std::move(chain), Literal{true}, i64(i)}; break;
            }
        }
        const Expr copy = chain;
        EXPECT_TRUE(copy == chain);
        const std::string text = debug_text(chain);
        // The equality above and this comparison check the copy in two separate ways: a field that
        // one of them ignored could still be caught by the other.
        EXPECT_EQ(debug_text(copy), text);
        // The full text is not spelled out, so a lower bound of 10 characters per link, 200000 in
        // all, makes sure the printer did not stop early.
        EXPECT_GT(text.size(), static_cast<std::size_t>(kLinks) * 10);

        // A difference in a non-chain field half-way down is found.
        Expr changed = copy;
        Expr* p = &changed;
        // Goes down at least 10000 links and then on to the next BinOp, whose right operand can be
        // replaced. After 10000 steps p is at the node built with i = 9999, a shape; nine steps
        // further is i = 9990, a BinOp. Its right operand changes from 9990 to -1, a value the
        // loop above never used.
        for (int depth = 0; depth < kLinks / 2 || !p->is<Box<BinOp>>(); ++depth) {
            // Each kind of node keeps the chain in a field of its own, so the step down depends on
            // the type.
            std::visit(
                [&](auto& node) {
                    using T = std::decay_t<decltype(node)>;
                    // The boxed kinds and the three set operations are named one by one; the last
                    // branch takes any other node with an expr member, which covers the remaining
                    // seven kinds. A new kind of link whose chain field has another name needs its
                    // own branch, or p would stay where it is and the loop would not end.
                    if constexpr (std::is_same_v<T, Box<BinOp>>) p = &node->left;
                    else if constexpr (std::is_same_v<T, Box<UnaryOp>>) p = &node->operand;
                    else if constexpr (std::is_same_v<T, Box<TypeCast>>) p = &node->expr;
                    else if constexpr (std::is_same_v<T, Box<IfElse>>) p = &node->if_expr;
                    else if constexpr (std::is_same_v<T, Box<ShapeExpr>>) p = &*node->expr;
                    else if constexpr (std::is_same_v<T, Expr::Union> || std::is_same_v<T, Expr::Except> ||
                                       std::is_same_v<T, Expr::Intersect>)
                        p = node.left.get();
                    else if constexpr (requires { node.expr; }) p = node.expr.get();
                },
                p->node);
        }
        (*p->get_if<Box<BinOp>>())->right = i64(-1);
        EXPECT_FALSE(changed == copy);
    });
}

}  // namespace
