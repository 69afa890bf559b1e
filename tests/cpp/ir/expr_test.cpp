/*
 * Tests the IrExpr expression tree: which rows report free-object fields, the number and printed
 * name of each kind, the debug text of nested nodes, and whether copies are independent. Trees are
 * mostly made with the helpers from the build namespace, and debug_text serves as the probe, since
 * equal text before and after an operation shows that the tree kept its shape and contents. The
 * last test does the same on chains far too long for one stack frame per link.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ir/build.hpp"
#include "core/ir/debug.hpp"

namespace zorva::ir {
namespace {

using namespace build;

// Makes a row whose elements are the literals 0, 1, 2 and so on. The names are passed separately,
// so a case can give more or fewer names than elements.
IrExpr row(std::size_t elements, std::optional<std::vector<std::string>> names, bool free_object) {
    IrExpr::Row r;
    for (std::size_t i = 0; i < elements; ++i) r.elements.push_back(int64(static_cast<std::int64_t>(i)));
    r.names = std::move(names);
    r.is_free_object = free_object;
    return r;
}

TEST(IrExpr, FreeObjectFields) {
    using Names = std::vector<std::string>;
    // In expected, nullopt means that free_object_fields() gives no answer at all, which differs
    // from an empty Names, an answer with zero fields.
    struct Case {
        const char* name;
        IrExpr expr;
        std::optional<Names> expected;
    };
    // Pairing stops at the shorter list: three elements with names a and b give a and b, and two
    // elements with names a, b and c drop c. No elements still gives an empty answer, whereas
    // missing names, a clear flag or another kind of node give none, even a named tuple with its
    // own flag set.
    const std::vector<Case> cases = {
        {"three elements, two names", row(3, Names{"a", "b"}, true), Names{"a", "b"}},
        {"two elements, three names", row(2, Names{"a", "b", "c"}, true), Names{"a", "b"}},
        {"names but no elements", row(0, Names{"a"}, true), Names{}},
        {"no names", row(2, std::nullopt, true), std::nullopt},
        {"flag clear", row(2, Names{"a", "b"}, false), std::nullopt},
        {"named tuple with the flag", IrExpr::NamedTuple{{{"a", int64(0)}}, true}, std::nullopt},
        {"not a row", null(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fields = c.expr.free_object_fields();
        // Has to be an ASSERT: it ends the test on a mismatch, so c.expected is known to hold a
        // value when it is dereferenced below.
        ASSERT_EQ(fields.has_value(), c.expected.has_value());
        if (!fields) continue;
        ASSERT_EQ(fields->size(), c.expected->size());
        // Each case that reaches this point was built by row(), so get_if finds a Row and the
        // pointer is not null.
        const auto& elements = c.expr.get_if<IrExpr::Row>()->elements;
        for (std::size_t i = 0; i < fields->size(); ++i) {
            EXPECT_EQ((*fields)[i].first, (*c.expected)[i]);
            EXPECT_EQ((*fields)[i].second, &elements[i]);  // borrowed, not copied
        }
    }
}

// The position in the list is the expected kind(), so Null, the eleventh entry, must report 10. A
// new kind has to be inserted at its declared place and the count below raised with it.
TEST(IrExpr, KindsInDeclarationOrder) {
    // Used by two entries, which wrap the same path and must still differ in kind and printed
    // name.
    IrPathSelect path = path_select(source("default::User", "User", "t0"), {}, IrPathResult::Scalar{null(), {}});
    // Each prefix includes the opening bracket, so that "Array(" cannot be satisfied by text
    // starting with "ArrayFromSelect(".
    const std::vector<std::pair<IrExpr, std::string>> kinds = {
        {col("t0", "id", "uuid"), "ColumnRef {"},
        {param(0), "Param {"},
        {str("x"), "Literal("},
        {eq(null(), null()), "BinOp("},
        {not_(null()), "UnaryOp("},
        {call("lower", {}), "FunctionCall("},
        {cast(null(), "text"), "TypeCast("},
        {if_else(null(), null(), null()), "IfElse("},
        {subquery(IrSelect{}), "Subquery("},
        {array({}), "Array("},
        {null(), "Null"},
        {IrExpr::AggOverSet{}, "AggOverSet {"},
        {IrExpr::AggOverQuery{}, "AggOverQuery {"},
        {IrExpr::AggOverCte{}, "AggOverCte {"},
        {IrExpr::ExistsOverCte{}, "ExistsOverCte {"},
        {IrExpr::SetOp{}, "SetOp {"},
        {cte_ref("w"), "CteRef {"},
        {IrExpr::CteFieldRef{}, "CteFieldRef {"},
        {for_var("x"), "ForVar {"},
        {array_from(IrArraySource{}), "ArrayFromSelect("},
        {scalar_subquery(IrSelect{}), "ScalarSubquery("},
        {enum_lit("\"default\".\"Color\"", "Red"), "EnumLiteral {"},
        {named_tuple({}), "NamedTuple {"},
        {IrExpr::ObjectPathUnion{}, "ObjectPathUnion {"},
        {object_path_subquery(path), "ObjectPathSubquery("},
        {object_subquery(IrSelect{}), "ObjectSubquery("},
        {tuple({}), "Tuple("},
        {IrExpr::CompositeField{}, "CompositeField {"},
        {free_object({}), "Row {"},
        {global_param(1, "text"), "GlobalParam {"},
        {global_ref("default::tenant"), "GlobalRef {"},
        {IrExpr::Subscript{}, "Subscript {"},
        {IrExpr::JsonbField{}, "JsonbField {"},
        {IrExpr::JsonbIndex{}, "JsonbIndex {"},
        {IrExpr::Slice{}, "Slice {"},
        {IrExpr::FnSubquery{}, "FnSubquery("},
        {path_subquery(path), "PathSubquery("},
        {fn_param("n", "int8", 1), "FnParam {"},
        {raw("now()"), "RawSql("},
    };
    // Catches an entry missing from the end of the list, which the loop alone would not notice
    // because the remaining positions would still match.
    ASSERT_EQ(kinds.size(), 39u);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].second);
        EXPECT_EQ(kinds[i].first.kind(), i);
        EXPECT_TRUE(debug_text(kinds[i].first).starts_with(kinds[i].second)) << debug_text(kinds[i].first);
    }
}

// Checks the whole text, so field order and punctuation count as well. The addition is the left
// operand of the comparison and is therefore printed in full inside it.
TEST(IrExpr, DebugTextOfNestedOperators) {
    IrExpr e = eq(bin(col("t0", "n", "int8"), BinOpKind::Add, int64(1)), param(0));
    EXPECT_EQ(debug_text(e),
              "BinOp(IrBinOp { left: BinOp(IrBinOp { left: ColumnRef { alias: \"t0\", column: \"n\", pg_type: "
              "\"int8\" }, op: Add, right: Literal(Int(1)) }), op: Eq, right: Param { index: 0 } })");
    // Covers optional and escaped parts: the missing lower bound prints as None, the upper one as
    // Some(...), and the quote in the field name a"b comes out with a backslash before it.
    IrExpr s = IrExpr::Slice{IrExpr(IrExpr::JsonbField{col("", "doc", "jsonb"), "a\"b"}), std::nullopt,
                             Box<IrExpr>(float64(2.5)), true};
    EXPECT_EQ(debug_text(s),
              "Slice { expr: JsonbField { expr: ColumnRef { alias: \"\", column: \"doc\", pg_type: \"jsonb\" }, "
              "field: \"a\\\"b\" }, lower: None, upper: Some(Literal(Float(2.5))), is_array: true }");
}

TEST(IrExpr, DeepCopyOwnsEverything) {
    // Held by pointer so that the original can be destroyed while the copy lives on. The tree
    // mixes operators with a subquery, so the copy has to go through both.
    auto original = std::make_unique<IrExpr>(
        and_(eq(col("t0", "name", "text"), str("a")), subquery(select(source("default::Tag", "Tag", "t1"),
                                                                      {scalar("label", "label", "text")},
                                                                      eq(col("t1", "owner", "uuid"), param(1))))));
    const std::string text = debug_text(*original);
    IrExpr copy = *original;
    // Edits the top operator through its Box. If the copy shared that node, the original's text
    // would change from And to Or on the next line.
    std::get<Box<IrBinOp>>(copy.node)->op = BinOpKind::Or;
    EXPECT_EQ(debug_text(*original), text);
    // With the original freed, printing the copy below must rely on its own nodes alone. The
    // operator is set back to And first, so the text can match the one saved at the start.
    original.reset();
    std::get<Box<IrBinOp>>(copy.node)->op = BinOpKind::And;
    EXPECT_EQ(debug_text(copy), text);
}

// Operator and postfix chains are as long as the query text makes them; copying,
// printing and dropping one must not recurse once per link.
TEST(IrExpr, VeryLongChainsCopyPrintAndDrop) {
    constexpr int kLength = 200000;
    IrExpr sum = col("t0", "n", "int8");
    IrExpr path = col("t0", "doc", "jsonb");
    for (int i = 0; i < kLength; ++i) {
        // Moving hands the chain built so far to the new node. Copying it at each step would visit
        // about 20 billion links over the 200000 rounds.
        sum = bin(std::move(sum), BinOpKind::Add, int64(i));
        path = IrExpr::JsonbField{std::move(path), "f"};
    }
    IrExpr sum_copy = sum;
    // Default-constructed and then assigned, so that copy assignment is exercised as well as the
    // copy constructor used for sum_copy.
    IrExpr path_copy;
    path_copy = path;
    const std::string text = debug_text(sum_copy);
    // The last node added is the outermost, so the text opens with nested left operands and closes
    // with the literal of the final round, kLength - 1 = 199999.
    EXPECT_TRUE(text.starts_with("BinOp(IrBinOp { left: BinOp(IrBinOp { left: "));
    EXPECT_TRUE(text.ends_with("op: Add, right: Literal(Int(199999)) })"));
    EXPECT_EQ(debug_text(path_copy).size(), debug_text(path).size());
    sum = null();  // the old chain is released by assignment
    // The other three chains are still full length here and are released by their destructors when
    // the test ends.
    EXPECT_EQ(debug_text(sum), "Null");
}

}  // namespace
}  // namespace zorva::ir
