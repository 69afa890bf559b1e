// The result-shape builders: slots, names and kinds of the nodes that describe
// computed values, free fields, tuples, enums and arrays.
#include <gtest/gtest.h>

#include <string>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/sql/shape_build.hpp"

namespace zorva::sql {
namespace {

using namespace ir::build;
using ir::IrExpr;

// Name "v" and position 2 are chosen so that they can be recognised in the output. An outer node
// must carry both through, while nested elements start again with an empty name and position 0.
std::string node_of(const IrExpr& e) { return shape_text(expr_shape_node("v", 2, e)); }
// The same inputs through the builder for free fields, which differs from the one above: a literal
// array is a RawScalar there and a Scalar here.
std::string field_of(const IrExpr& e) { return shape_text(free_field_shape_node("v", 2, e)); }

// A path without steps, so the result is read from t0 directly. It serves both for paths that end
// on objects and for those that end on scalars.
ir::IrPathSelect path_to(ir::IrPathResult result) {
    return path_select(source("default::User", "User", "t0"), {}, std::move(result));
}

// The tail of a user object's text, to follow its opening and name. It describes the object as an
// array element, with position 0 and cardinality Many; the closing brace of the array is added by
// the cases.
const std::string kUserObject =
    "type_name: Some(\"default::User\"), position: 0, cardinality: Many, pointers: [Scalar { name: \"__type__\", "
    "position: 0 }, Scalar { name: \"name\", position: 1 }], has_implicit_id: false }";

// Positions are first given without the type name, then moved up by one when it is put in front.
TEST(ShapeBuild, PointerSlotsFollowTheTypeSlot) {
    auto built = build_shape({scalar("a", "a", "text"), computed("b", int64(1)), scalar("c", "c", "int4")}, "t0");
    ASSERT_EQ(built.columns.size(), 3u);
    // The columns hold the SQL text of each pointer, so the computed literal appears simply as 1.
    EXPECT_EQ(built.columns[1], "1");
    // Takes the nodes but leaves the columns alone. The type gets slot 0 and each pointer moves
    // up, so "c" goes from 2 to 3.
    const auto nodes = prepend_type(std::move(built.nodes));
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(shape_text(nodes[0]), "Scalar { name: \"__type__\", position: 0 }");
    EXPECT_EQ(shape_text(nodes[3]), "Scalar { name: \"c\", position: 3 }");
    EXPECT_TRUE(build_shape({}, "t0").columns.empty());
}

// For casts with a tuple shape, the type text picks the node: jsonb gives a NamedTuple, other
// types a Tuple, and a trailing [] wraps either in an Array.
TEST(ShapeBuild, CastsArraysAndRows) {
    // Each member has a key, so the expected nodes can list the names.
    ir::TupleCastShape keyed{"default::Pair", {JsonMember{"x", JsonMemberKind::Scalar{}},
                                               JsonMember{"c", JsonMemberKind::Enum{"default::Color"}}}};
    // The second member has no key but holds a tuple that has one. The names of the outer tuple
    // are lost while the inner tuple keeps its own.
    ir::TupleCastShape partly{std::nullopt, {JsonMember{"x", JsonMemberKind::Decimal{}}, JsonMember{std::nullopt,
                                             JsonMemberKind::Tuple{std::nullopt, {JsonMember{"y", JsonMemberKind::Scalar{}}}}}}};
    const std::string keyed_tuple = "elements: [Scalar { name: \"\", position: 0 }, Enum { name: \"\", position: 1, "
                                    "enum_type: \"default::Color\" }], names: Some([\"x\", \"c\"]), type_name: "
                                    "Some(\"default::Pair\") }";
    const std::string members = "members: Some([JsonMember { key: Some(\"x\"), kind: Scalar }, JsonMember { key: "
                                "Some(\"c\"), kind: Enum { enum_type: \"default::Color\" } }])";
    // The last field of a row decides its node: false gives a Tuple, true an Object. The two rows
    // differ in width, names and this flag, so the array case shows which of them is used.
    const IrExpr first_row = IrExpr::Row{{int64(1), str("a")}, std::vector<std::string>{"n", "s"}, false};
    const IrExpr other_row = IrExpr::Row{{int64(2)}, std::vector<std::string>{"other"}, true};

    struct Case {
        IrExpr expr;
        std::string node;
    };
    // A cast without a tuple shape stays a Scalar, even to jsonb or an array type. The row with
    // two values and one name shows that missing names become empty in the elements, while the
    // list of names is kept as given.
    const Case cases[] = {
        {cast(param(0), "jsonb"), "Scalar { name: \"v\", position: 2 }"},
        {cast(param(0), "int8[]"), "Scalar { name: \"v\", position: 2 }"},
        {cast(param(0), "jsonb", keyed),
         "NamedTuple { name: \"v\", position: 2, type_name: Some(\"default::Pair\"), " + members + ", is_free_object: false }"},
        {cast(param(0), "jsonb[]", keyed),
         "Array { name: \"v\", position: 2, element: NamedTuple { name: \"\", position: 0, type_name: "
         "Some(\"default::Pair\"), " + members + ", is_free_object: false } }"},
        {cast(param(0), "\"public\".\"Pair_t\"[]", keyed),
         "Array { name: \"v\", position: 2, element: Tuple { name: \"\", position: 0, " + keyed_tuple + " }"},
        {cast(param(0), "\"public\".\"Pair_t\"", keyed), "Tuple { name: \"v\", position: 2, " + keyed_tuple},
        // One member without a key: no names at all.
        {cast(param(0), "record", partly),
         "Tuple { name: \"v\", position: 2, elements: [Scalar { name: \"\", position: 0 }, Tuple { name: \"\", "
         "position: 1, elements: [Scalar { name: \"\", position: 0 }], names: Some([\"y\"]), type_name: None }], names: "
         "None, type_name: None }"},
        // The first row alone decides the elements' layout.
        {array({first_row, other_row}),
         "Array { name: \"v\", position: 2, element: Tuple { name: \"\", position: 0, elements: [Scalar { name: \"n\", "
         "position: 0 }, Scalar { name: \"s\", position: 1 }], names: Some([\"n\", \"s\"]), type_name: None } }"},
        {array({other_row}),
         "Array { name: \"v\", position: 2, element: Object { name: \"\", type_name: None, position: 0, cardinality: "
         "Many, pointers: [Scalar { name: \"other\", position: 0 }], has_implicit_id: false } }"},
        {free_object({{"a", int64(1)}, {"c", enum_lit("\"shop\".\"Color\"", "Red")}}),
         "Object { name: \"v\", type_name: None, position: 2, cardinality: Many, pointers: [Scalar { name: \"a\", "
         "position: 0 }, Enum { name: \"c\", position: 1, enum_type: \"shop::Color\" }], has_implicit_id: false }"},
        {IrExpr::Row{{int64(1), int64(2)}, std::vector<std::string>{"only"}, false},
         "Tuple { name: \"v\", position: 2, elements: [Scalar { name: \"only\", position: 0 }, Scalar { name: \"\", "
         "position: 1 }], names: Some([\"only\"]), type_name: None }"},
        {array({int64(1)}), "RawScalar"},
        {array({}), "RawScalar"},
        {IrExpr::JsonbIndex{col("t0", "d", "jsonb"), 0}, "RawScalar"},
        {str("x"), "Scalar { name: \"v\", position: 2 }"},
    };
    for (const auto& c : cases) EXPECT_EQ(node_of(c.expr), c.node);
}

// The wrapper around a path or select decides whether the result is one optional object, an array
// of objects or a plain scalar.
TEST(ShapeBuild, ObjectsReachedByPathsAndSelects) {
    auto user_path = path_to(object_result("t0", "default::User", {scalar("name", "name", "text")}));
    // The last field asks for an array. With false, the same path is described as one object with
    // cardinality Optional at the outer position.
    IrExpr::ObjectPathUnion one{{user_path}, std::nullopt, false};
    IrExpr::ObjectPathUnion many{{user_path}, std::nullopt, true};
    // Only alias, type and shape are filled in. The expected node shows that the description does
    // not need the function's name.
    ir::IrFunctionSelect fn;
    fn.alias = "t3";
    fn.type_name = "default::User";
    fn.shape = {scalar("name", "name", "text")};
    auto users = select(source("default::User", "User", "t1"), {scalar("name", "name", "text")});

    struct Case {
        IrExpr expr;
        std::string node;
    };
    // Arrays of plain values are described as a Scalar, not an Array, as with the text path and
    // the plain select. The text[] path is different: its elements are themselves arrays, so it
    // does become an Array of Scalar.
    const Case cases[] = {
        {one, "Object { name: \"v\", type_name: Some(\"default::User\"), position: 2, cardinality: Optional, pointers: "
              "[Scalar { name: \"__type__\", position: 0 }, Scalar { name: \"name\", position: 1 }], has_implicit_id: false }"},
        {many, "Array { name: \"v\", position: 2, element: Object { name: \"\", " + kUserObject + " }"},
        {object_path_subquery(user_path),
         "Object { name: \"v\", type_name: Some(\"default::User\"), position: 2, cardinality: Optional, pointers: "
         "[Scalar { name: \"__type__\", position: 0 }, Scalar { name: \"name\", position: 1 }], has_implicit_id: false }"},
        {array_from(ir::IrArraySource::ObjectSelect{users}),
         "Array { name: \"v\", position: 2, element: Object { name: \"\", " + kUserObject + " }"},
        {array_from(ir::IrArraySource::ObjectFunction{fn}),
         "Array { name: \"v\", position: 2, element: Object { name: \"\", " + kUserObject + " }"},
        {array_from(ir::IrArraySource::PathSelect{user_path}),
         "Array { name: \"v\", position: 2, element: Object { name: \"\", " + kUserObject + " }"},
        {array_from(ir::IrArraySource::PathSelect{path_to(scalar_result(col("t0", "tags", "text[]")))}),
         "Array { name: \"v\", position: 2, element: Scalar { name: \"\", position: 0 } }"},
        {array_from(ir::IrArraySource::PathSelect{path_to(scalar_result(col("t0", "name", "text")))}),
         "Scalar { name: \"v\", position: 2 }"},
        {array_from(ir::IrArraySource::Select{users}), "Scalar { name: \"v\", position: 2 }"},
    };
    for (const auto& c : cases) EXPECT_EQ(node_of(c.expr), c.node);

    // Free fields
    auto one_enum = select(source("default::User", "User", "t1"), {scalar("c", "color", "\"public\".\"Color\"")});
    // The subquery has no type of its own. Its enum type has to be found through the one column it
    // selects.
    const Case fields[] = {
        {enum_lit("\"public\".\"Color\"", "Red"), "Enum { name: \"v\", position: 2, enum_type: \"public::Color\" }"},
        {col("t0", "cs", "\"public\".\"Color\"[]"),
         "Array { name: \"v\", position: 2, element: Enum { name: \"\", position: 0, enum_type: \"public::Color\" } }"},
        {col("t0", "n", "int4"), "Scalar { name: \"v\", position: 2 }"},
        {subquery(one_enum), "Enum { name: \"v\", position: 2, enum_type: \"public::Color\" }"},
        {object_subquery(users),
         "Object { name: \"v\", type_name: Some(\"default::User\"), position: 2, cardinality: Optional, pointers: "
         "[Scalar { name: \"__type__\", position: 0 }, Scalar { name: \"name\", position: 1 }], has_implicit_id: false }"},
        {array({int64(1)}), "Scalar { name: \"v\", position: 2 }"},
    };
    for (const auto& c : fields) EXPECT_EQ(field_of(c.expr), c.node);
}

// Inputs that break a builder's rules must raise an InternalError with the exact message, not
// yield a wrong node.
TEST(ShapeBuild, BrokenInvariants) {
    const std::string prefix = "internal error: entered unreachable code: ";
    // Returns the error text, or "(no error)" when the builder accepts the input, so both outcomes
    // can be compared as strings. Other exception types pass through and fail the test.
    auto message = [](const IrExpr& e) -> std::string {
        try {
            node_of(e);
        } catch (const error::InternalError& err) {
            return err.what();
        }
        return "(no error)";
    };
    // This path ends on a scalar, so neither of the object forms below can describe it.
    auto scalar_path = path_to(scalar_result(int64(1)));
    // The check for an empty union comes with a plain message, without the prefix that the others
    // share.
    EXPECT_EQ(message(IrExpr::ObjectPathUnion{}), "a union has at least one branch");
    EXPECT_EQ(message(IrExpr::ObjectPathUnion{{scalar_path}, std::nullopt, false}),
              prefix + "an object path union's branches always land on objects");
    EXPECT_EQ(message(object_path_subquery(scalar_path)), prefix + "an object path subquery always lands on an object");
    // A default select has no row source, so there is no schema type to describe the objects with.
    EXPECT_EQ(message(array_from(ir::IrArraySource::ObjectSelect{ir::IrSelect{}})),
              prefix + "IrArraySource::ObjectSelect is always schema-bound");
    EXPECT_EQ(shape_text(free_field_shape_node("v", 0, int64(1))), "Scalar { name: \"v\", position: 0 }");
    try {
        free_field_shape_node("v", 0, object_subquery(ir::IrSelect{}));
        // Reached only if the call above returns normally; without it, a missing exception would
        // go unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const error::InternalError& e) {
        EXPECT_EQ(std::string(e.what()), prefix + "an object subquery is always schema-bound");
    }
}

// A passed-through row is described by looking up the named step and examining its statement.
TEST(ShapeBuild, RootsOfFreeRowsPassedThroughCtes) {
    // The row kinds are left at their defaults, so the differing results below can come only from
    // the statements.
    const std::vector<ir::IrCteDef> ctes = {
        cte("p", ir::IrStmt(path_to(scalar_result(col("t0", "c", "\"public\".\"Color\"")))), ir::RowKind{}),
        cte("s", ir::IrStmt(free_select(ir::IrFreeExpr::Tuple{{int64(1)}})), ir::RowKind{}),
        cte("b", ir::IrStmt(select(source("default::User", "User", "t0"), {})), ir::RowKind{}),
    };
    // The result is the root of the output, hence the empty name and position 0 in each expected
    // text.
    auto root = [&](const char* name) { return shape_text(free_item_shape(ir::IrFreeExpr::CtePassthrough{name}, ctes)); };
    EXPECT_EQ(root("p"), "Enum { name: \"\", position: 0, enum_type: \"public::Color\" }");
    EXPECT_EQ(root("s"), "Tuple { name: \"\", position: 0, elements: [Scalar { name: \"\", position: 0 }], names: None, "
                         "type_name: None }");
    // A step that selects schema objects gives a plain Scalar here, the same fallback as a name
    // that is not in the list. Neither is an error.
    EXPECT_EQ(root("b"), "Scalar { name: \"\", position: 0 }");
    EXPECT_EQ(root("missing"), "Scalar { name: \"\", position: 0 }");
}

// The two predicates are independent: the empty array literal satisfies both, and a plain
// parameter satisfies neither.
TEST(ShapeBuild, Predicates) {
    struct Case {
        IrExpr expr;
        bool raw;
        bool array;
    };
    // A cast with a tuple shape counts as raw unless its type ends in [], which makes it an array
    // instead. The types "[]" and "]" mark the limit of that suffix test: the first is an array,
    // the second, shorter than the suffix, is not and must not cause a read out of range.
    const Case cases[] = {
        {cast(param(0), "jsonb"), true, false},
        {cast(param(0), "int8[]"), false, true},
        {cast(param(0), "x", ir::TupleCastShape{}), true, false},
        {cast(param(0), "x[]", ir::TupleCastShape{}), false, true},
        {array({}), true, true},
        {IrExpr::Row{}, true, false},
        {IrExpr::JsonbField{param(0), "k"}, true, false},
        {col("", "c", "int8[]"), false, true},
        {col("", "c", "int8"), false, false},
        {fn_param("p", "text[]"), false, true},
        {cte_ref("c", true, "int4[]"), false, true},
        {cte_ref("c", true), false, false},
        {for_var("x", "[]"), false, true},
        {for_var("x", "]"), false, false},
        {array_from(ir::IrArraySource::Select{}), false, true},
        {param(0), false, false},
    };
    // The entries have no names, so the index is printed to show which one failed.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(is_raw_scalar(cases[i].expr), cases[i].raw) << i;
        EXPECT_EQ(yields_array(cases[i].expr), cases[i].array) << i;
    }
}

}  // namespace
}  // namespace zorva::sql
