/*
 * Checks the IR statement types as plain values: what their constructors leave empty, how deep
 * copies behave and what debug_text prints for them. Statements are put together with the helpers
 * of the build namespace, and whole values are largely compared through debug_text, so a member
 * that is renamed or moved in the printed text breaks the expected strings. The later tests cover
 * row_kind, which derives from a statement what its rows are and asks a callback for the type of
 * value expressions, and then what RowKind answers to a reader of such rows. The tests share no
 * state; the helper functions build their result anew at each call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ir/build.hpp"
#include "core/ir/cte_type.hpp"
#include "core/ir/debug.hpp"

namespace zorva::ir {
namespace {

using namespace build;

TEST(IrSelect, SchemaBoundLeavesEverythingElseEmpty) {
    IrSelect s = IrSelect::schema_bound(source("default::User", "User", "t0"), {scalar("email", "email", "text")},
                                        std::nullopt);
    // The whole text is compared, not single members, so a changed default of a member that
    // schema_bound does not set fails here too.
    EXPECT_EQ(debug_text(s),
              "IrSelect { rows: [Bound { source: IrSource { row_kind: Objects { type: \"default::User\" }, from: Table { module: "
              "\"default\", name: \"User\" }, alias: \"t0\", poly: None }, shape: [Scalar(IrScalarPointer { alias: \"email\", column: \"email\", pg_type: "
              "\"text\", tuple_shape: None, marker_offset: None, implicit_id: false })] }], filter: None, order_by: "
              "[], offset: None, limit: None, distinct: false, dml_source: None, polymorphic: false, "
              "poly_implementors: [], poly_columns: [], lock: None }");

    // With an empty shape and a filter, the filter must land in the select itself while rows still
    // holds exactly one Bound entry.
    IrSelect f = IrSelect::schema_bound(source("default::User", "User", "t0"), {}, eq(col("t0", "n", "int8"), param(0)));
    ASSERT_TRUE(f.filter.has_value());
    EXPECT_TRUE(f.filter->is<Box<IrBinOp>>());
    ASSERT_EQ(f.rows.size(), 1u);
    EXPECT_TRUE(f.rows[0].is<IrRowSource::Bound>());
}

// A select reading the rows of an update that carries nested CTEs (one of which
// has nested CTEs of its own), link mutations and a returning shape.
IrSelect select_over_update() {
    // Built from the inside out: the Color insert goes into tag, tag into upd, and upd into the
    // select. That gives three levels of owned statements below the select for the copy test to go
    // through.
    IrInsert tag = insert(source("default::Tag", "Tag", "t2"), {{"label", str("new")}});
    tag.nested_ctes.push_back(
        cte("_nested_dml_0", IrStmt(insert(source("default::Color", "Color", "t3"), {{"name", str("red")}})), ir::RowKind::objects_of("default::Color")));
    tag.returning = {implicit_id()};

    IrUpdate upd = update(source("default::User", "User", "t1"), eq(col("t1", "name", "text"), param(0)),
                          {{"name", str("x")}});
    // tag is moved from here, so its own nested CTE and returning shape have to be set before this
    // line.
    upd.nested_ctes.push_back(cte("_nested_dml_1", IrStmt(std::move(tag)), ir::RowKind::objects_of("default::Tag")));
    // The link mutation refers to the CTE pushed just above by its name alone, so the two strings
    // have to agree.
    upd.multi_link_appends.push_back(IrMultiLinkMutation{"User.tags", "default", "source", "target",
                                                         IrMultiLinkValues{IrMultiLinkValueSource::CteRef{"_nested_dml_1"},
                                                                           {{"weight", int64(3)}}},
                                                         false});
    upd.returning = {implicit_id(), scalar("name", "name", "text")};

    IrSelect s = select(cte_source("_dml", "default::User", "t4"), {implicit_id(), scalar("name", "name", "text")});
    // A select is itself one of the alternatives of IrStmt, so it can hold a statement only
    // through a Box and not by value. upd is given away here and must be complete.
    s.dml_source = Box<IrStmt>(IrStmt(std::move(upd)));
    return s;
}

TEST(IrSelect, DeepCopyOfDmlSourceOutlivesTheOriginal) {
    // Held by pointer so that the test can destroy the original while the copy lives on.
    auto original = std::make_unique<IrSelect>(select_over_update());
    const std::string text = debug_text(*original);
    // Makes sure the innermost CTE is printed at all; otherwise the text comparisons below would
    // not notice if that level were lost or shared.
    ASSERT_NE(text.find("_nested_dml_0"), std::string::npos);

    IrSelect copy = *original;
    // The star opens the optional, the arrow goes through the Box, and std::get throws if the
    // statement is not an update.
    auto& copied_update = std::get<IrUpdate>((*copy.dml_source)->node);
    // Entry 0 is the CTE that holds the Tag insert. If the copy shared its Box with the original,
    // the new name would show up in the original's text as well.
    copied_update.nested_ctes[0].name = "renamed";
    EXPECT_EQ(debug_text(*original), text);  // changing the copy leaves the original alone
    // Puts the old name back so that the copy can be held against the same text once the original
    // is gone.
    copied_update.nested_ctes[0].name = "_nested_dml_1";

    // From here on a copy that still pointed into the original would read freed memory.
    original.reset();
    EXPECT_EQ(debug_text(copy), text);

    // And the other way round: the original survives a dropped copy.
    auto second = std::make_unique<IrSelect>(copy);
    // second has to be copied before this move, since copy must not be read afterwards.
    IrSelect kept = std::move(copy);
    second.reset();
    EXPECT_EQ(debug_text(kept), text);
}

TEST(IrOutput, ParamTupleTypesStayParallelToParamNames) {
    IrOutput out = output(IrStmt(select(source("default::User", "User", "t0"), {})));
    // param_index adds a name on first use and returns the old position when it is asked again: a
    // gives 0, b gives 1, and a gives 0 once more with still only two names stored.
    EXPECT_EQ(param_index(out, "a"), 0u);
    EXPECT_EQ(param_index(out, "b"), 1u);
    EXPECT_EQ(param_index(out, "a"), 0u);
    EXPECT_EQ(out.param_names, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(out.param_tuple_types.size(), 2u);
    EXPECT_FALSE(out.param_tuple_types[0].has_value());

    // Only slot 1, the one of b, gets a layout, so a slot that moves when the list grows can be
    // told from an empty one.
    sql::ParamTupleType layout;
    layout.type_name = "default::Point";
    layout.members = {{"x", sql::JsonMemberKind::Scalar{}}, {"y", sql::JsonMemberKind::Decimal{}}};
    layout.positional = true;
    out.param_tuple_types[1] = layout;

    // Making a parameter expression for an unknown name registers it as well: c becomes index 2,
    // and the tuple types must grow by one empty slot without touching slot 1.
    const IrExpr p = param(out, "c");
    EXPECT_EQ(std::get<IrExpr::Param>(p.node).index, 2u);
    ASSERT_EQ(out.param_tuple_types.size(), out.param_names.size());
    EXPECT_EQ(out.param_tuple_types[1], layout);
    EXPECT_FALSE(out.param_tuple_types[2].has_value());
    EXPECT_NE(debug_text(out).find("param_tuple_types: [None, Some(ParamTupleType { is_array: false, type_name: "
                                   "Some(\"default::Point\"), members: [JsonMember { key: Some(\"x\"), kind: Scalar }, "
                                   "JsonMember { key: Some(\"y\"), kind: Decimal }], positional: true }), None]"),
              std::string::npos);
}

TEST(IrOutput, DebugTextNamesEveryMemberInOrder) {
    // An empty union is the shortest statement to print, which leaves the text to the members of
    // IrOutput.
    IrOutput out = output(IrStmt(IrStmt::ScalarUnion{}));
    // The map sits behind a shared pointer to const, yet the text shows its contents: the key as a
    // pair of module and name, then the implementors and columns.
    out.subtype_fanouts = std::make_shared<const FanoutMap>(
        FanoutMap{{{"default", "Animal"}, IrPolyFanout{{implementor("default::Dog", "Dog", "default")}, {"id", "name"}}}});
    IrGlobalCte::Param g{"__global__default::tenant", "default::tenant", "text", 0};
    out.global_ctes.push_back(g);
    EXPECT_EQ(debug_text(out),
              "IrOutput { stmt: ScalarUnion([]), param_names: [], param_tuple_types: [], param_types: [], ctes: [], "
              "global_ctes: [Param { name: \"__global__default::tenant\", global_name: \"default::tenant\", "
              "pg_type: \"text\", param_index: 0 }], warnings: [], subtype_fanouts: {(\"default\", \"Animal\"): IrPolyFanout { "
              "implementors: [IrPolyImplementor { type_name: \"default::Dog\", table: Table { module: \"default\", "
              "name: \"Dog\" } }], columns: [\"id\", \"name\"] }}, needs_globals: false }");
}

TEST(IrGlobalCte, DefaultIsAnEmptyParam) {
    std::vector<IrGlobalCte> ctes(2);  // needs the default constructor
    for (const IrGlobalCte& g : ctes) {
        // get_if gives null when another alternative is held, so this pins Param as the one a
        // default-constructed value starts with.
        const auto* p = g.get_if<IrGlobalCte::Param>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(debug_text(g), "Param { name: \"\", global_name: \"\", pg_type: \"\", param_index: 0 }");
    }
}

TEST(IrStmt, KindsInDeclarationOrder) {
    // The position in this list is the expected kind number, so a new statement kind has to be
    // entered here at the same place it takes among the alternatives.
    const std::vector<std::pair<IrStmt, std::string>> kinds = {
        {IrSelect{}, "Select(IrSelect {"},
        {IrPathSelect{}, "PathSelect(IrPathSelect {"},
        {IrInsert{}, "Insert(IrInsert {"},
        {IrUpdate{}, "Update(IrUpdate {"},
        {IrDelete{}, "Delete(IrDelete {"},
        {IrFor{}, "For(IrFor {"},
        {IrGroup{}, "Group(IrGroup {"},
        {IrFunctionSelect{}, "FunctionSelect(IrFunctionSelect {"},
        {IrVectorSearch{}, "VectorSearch(IrVectorSearch {"},
        {IrFtsSearch{}, "FtsSearch(IrFtsSearch {"},
        {IrStmt::ScalarUnion{}, "ScalarUnion(["},
    };
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].second);
        EXPECT_EQ(kinds[i].first.kind(), i);
        // Only the start of the text is compared, which leaves the members of each kind free to
        // change.
        EXPECT_TRUE(debug_text(kinds[i].first).starts_with(kinds[i].second));
    }
}

// Stands in for the compiler's typing in the tests below. It knows integer literals only: int64(1)
// gives int8 and str("a") gives nothing, so both typed and untyped values can be tried.
std::optional<std::string> literal_type(const IrExpr& e) {
    if (const auto* lit = e.get_if<IrLiteral>(); lit != nullptr && std::holds_alternative<std::int64_t>(lit->value)) {
        return "int8";
    }
    return std::nullopt;
}

TEST(CteStmtType, FollowsTheStatementKind) {
    // The path starts at User and steps through tag_id to Tag. The rows must be those of the
    // result at t1, so a kind taken from the source would wrongly say User.
    IrPathSelect to_object =
        path_select(source("default::User", "User", "t0"), {single_step("t0", "tag_id", source("default::Tag", "Tag", "t1"))},
                    object_result("t1", "default::Tag", {}));
    IrPathSelect to_value = path_select(source("default::User", "User", "t0"), {}, scalar_result(int64(1)));
    IrGroup group;
    group.source = source("default::Post", "Post", "t0");
    IrFunctionSelect fn;
    fn.type_name = "default::Post";
    IrVectorSearch vs;
    vs.source = source("default::Doc", "Doc", "t0");
    IrFtsSearch fts;
    fts.source = source("default::Doc", "Doc", "t0");
    // The loop runs over int8 values, but its rows are those the body yields, here inserted Tag
    // objects.
    IrFor loop = for_values("x", {int64(1), int64(2)}, "int8", IrStmt(insert(source("default::Tag", "Tag", "t1"), {})));
    // literal_type has no type for the string, yet the union is expected as int8: the typed first
    // member is enough.
    IrStmt::ScalarUnion values{{IrStmt(scalar_select(int64(1))), IrStmt(scalar_select(str("a")))}};

    const RowKind none;
    // Rows with the kind none cover a select without rows, a value the callback cannot type, a
    // free object even though its member is an integer, and a union without members.
    const std::vector<std::pair<IrStmt, RowKind>> cases = {
        {select(source("default::User", "User", "t0"), {}), RowKind::objects_of("default::User")},
        {IrSelect{}, none},
        {scalar_select(int64(1)), RowKind::values_of("int8")},
        {scalar_select(str("a")), none},
        {free_select(IrFreeExpr::FreeObject{{{"a", int64(1)}}}), none},
        {to_object, RowKind::objects_of("default::Tag")},
        {to_value, RowKind::values_of("int8")},
        {insert(source("default::Tag", "Tag", "t0"), {}), RowKind::objects_of("default::Tag")},
        {update(source("default::User", "User", "t0"), std::nullopt, {}), RowKind::objects_of("default::User")},
        {delete_(source("default::Post", "Post", "t0"), std::nullopt), RowKind::objects_of("default::Post")},
        {loop, RowKind::objects_of("default::Tag")},
        {group, RowKind::objects_of("default::Post")},
        {fn, RowKind::objects_of("default::Post")},
        {vs, RowKind::SearchHits{RowKind::Search::Vector, "default::Doc"}},
        {fts, RowKind::SearchHits{RowKind::Search::Fts, "default::Doc"}},
        {values, RowKind::values_of("int8")},
        {IrStmt::ScalarUnion{}, none},
    };
    for (const auto& [stmt, expected] : cases) {
        SCOPED_TRACE(debug_text(stmt));
        EXPECT_EQ(debug_text(row_kind(stmt, literal_type)), debug_text(expected));
    }
    // Without the compiler's typing, value rows have no type.
    EXPECT_TRUE(row_kind(IrStmt(scalar_select(int64(1)))).is_none());
    // A value is a value whatever its type's text: a named tuple's names a type.
    const auto tuple_type = [](const IrExpr&) -> std::optional<std::string> { return "__nt__:default::Address"; };
    // Tries both roads to a value, a scalar select and a path select with a scalar result.
    for (const IrStmt& stmt : {IrStmt(scalar_select(int64(1))), IrStmt(to_value)}) {
        SCOPED_TRACE(debug_text(stmt));
        const RowKind kind = row_kind(stmt, tuple_type);
        EXPECT_TRUE(kind.is_values());
        EXPECT_EQ(kind.pg_type(), "__nt__:default::Address");
    }
}

// What each kind answers where a reader needs an object type: a search's hits are
// read by id as objects are, yet are no rows of objects; a junction's rows are
// neither, though the module and link they belong to are kept.
TEST(RowKind, ObjectTypeByKind) {
    struct Case {
        RowKind kind;
        bool by_id;
        // Null means that objects() must return a null pointer; otherwise this is the name it must
        // point to.
        const char* objects;
        std::string_view type_name;
    };
    // The search hits are where the three answers part: they are read by id and name default::Doc
    // as their type, while objects() stays null.
    const std::vector<Case> cases = {
        {RowKind{}, false, nullptr, ""},
        {RowKind::values_of(""), false, nullptr, ""},
        {RowKind::values_of("__nt__:default::Address"), false, nullptr, ""},
        {RowKind::objects_of("default::User"), true, "default::User", "default::User"},
        {RowKind::SearchHits{RowKind::Search::Fts, "default::Doc"}, true, nullptr, "default::Doc"},
        {RowKind::JunctionRows{"default", "tags"}, false, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(debug_text(c.kind));
        EXPECT_EQ(c.kind.rows_by_id(), c.by_id);
        // Null on either side is turned into the same placeholder, so one comparison covers both
        // cases and never dereferences a null pointer.
        EXPECT_EQ(c.kind.objects() != nullptr ? *c.kind.objects() : std::string("(none)"),
                  c.objects != nullptr ? c.objects : "(none)");
        EXPECT_EQ(c.kind.object_type_name(), c.type_name);
    }
    const RowKind junction = RowKind::JunctionRows{"default", "tags"};
    EXPECT_TRUE(junction.is_junction());
    EXPECT_EQ(debug_text(junction), R"(JunctionRows { module: "default", link: "tags" })");
}

}  // namespace
}  // namespace zorva::ir
