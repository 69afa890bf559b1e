// The IR of link values, which the inserts and updates that assign them write
// out: which row source each form of value becomes, the link properties stored
// beside the targets, and the refusals. Also the redirects of reads to the rows
// a statement writes, over statements built by hand.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/stmt/link_values.hpp"
#include "core/ir/compiler/stmt/written_reads.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "support/compile.hpp"
#include "support/compiler_probe.hpp"

namespace {

using Probe = zorva::compiler::CompilerProbe;

using zorva::compiler::Compiler;
// The scope a statement starts in: no construct around it.
const zorva::compiler::ShapeScope link_values_root_scope;
using zorva::compiler::CompileFailure;
using Source = zorva::ir::IrMultiLinkValueSource;
namespace ir = zorva::ir;
namespace parse = zorva::parse;

const zorva::schema::SchemaDescriptor& link_values_fixture() {
    static const zorva::schema::SchemaDescriptor schema = zorva::testing::golden_schema("links");
    return schema;
}

// Looks a type up by its bare name, without the module. The result refers into the static fixture,
// so `multi` may keep a pointer to it.
const zorva::schema::TypeDescriptor& type(std::string_view name) {
    for (const auto& t : link_values_fixture().types) {
        if (t.name == name) return t;
    }
    throw std::runtime_error("no such type in the fixture");
}

// The value of `select <text>`.
parse::Expr value_of(const std::string& text) {
    // The prefix turns any expression, even `{}` or a bare `User`, into a statement the parser
    // accepts. The result is copied out, as `stmt` ends with the function.
    auto stmt = parse::parse("select " + text);
    if (!stmt) throw std::runtime_error("does not parse: " + text);
    return stmt->get_if<parse::SelectStmt>()->result;
}

// Values of User.friends (no link properties) or of User.tags (through Tagging).
ir::IrMultiLinkValues multi(Compiler& c, const std::string& text, bool tags = false) {
    // Null stands for a link without properties. "t9" below is the alias of the owner's row, the
    // one a relative path such as `.friends` has to be tied to.
    const auto* through = tags ? &type("Tagging") : nullptr;
    return c.compile_multilink_values_inner(link_values_root_scope, value_of(text), type("User"), "t9", through);
}

// Catches CompileFailure alone; any other exception passes through and fails the test. "(no
// error)" equals none of the expected messages, so a value that wrongly compiles shows up as a
// mismatch.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const CompileFailure& e) {
        return e.error.message();
    }
    return "(no error)";
}

// The source kinds from the outside in, left operands first: "U(U(S,S),S)".
std::string kinds(const ir::IrMultiLinkValues& v) {
    if (const auto* u = v.source.get_if<Source::Union>()) return "U(" + kinds(*u->left) + "," + kinds(*u->right) + ")";
    if (const auto* a = v.source.get_if<Source::Asserted>()) return a->fn_name + "(" + kinds(*a->inner) + ")";
    if (const auto* r = v.source.get_if<Source::CteRef>()) return "cte:" + r->cte;
    if (v.source.is<Source::Select>()) return "S";
    if (v.source.is<Source::PathSelect>()) return "P";
    // Reached when the source is none of the five kinds tested above.
    return "F";
}

// A set folds to the left: `{User, (select User), best}` joins the first two and then adds the
// third, which gives U(U(S,S),cte:best). A select around a set adds no level of its own. A type
// name alone reads as a select, while a path from it, as in `User.friends`, is a path select. An
// assert wraps the source of its argument and loses its `std::` prefix.
TEST(LinkValues, EachFormOfMultiLinkValueReadsItsRowSource) {
    struct Case {
        const char* text;
        const char* kinds;
    };
    const Case cases[] = {
        {"(select User filter .name = 'ann')", "S"},
        {"User", "S"},
        {"best", "cte:best"},
        {"{User, (select User), best}", "U(U(S,S),cte:best)"},
        {"User union (select User limit 1)", "U(S,S)"},
        {"(select {User, best})", "U(S,cte:best)"},
        {"(select .friends filter .age > 3 limit 2)", "P"},
        {"User.friends", "P"},
        {"assert_distinct((select User))", "assert_distinct(S)"},
        {"std::assert_exists(User, message := 'none')", "assert_exists(S)"},
    };
    for (const auto& c : cases) {
        // A compiler of its own for each case, so names and hoisted statements from one case
        // cannot change the next.
        Compiler compiler = Compiler::with_config(link_values_fixture(), false);
        // Without this the name `best` would mean nothing in the cases that use it; bound, it must
        // come out as a reference to the CTE.
        compiler.bind_cte("best", "best", zorva::ir::RowKind::objects_of("default::User"));
        try {
            EXPECT_EQ(kinds(multi(compiler, c.text)), c.kinds) << c.text;
        } catch (const CompileFailure& f) {
            // Reported and not rethrown, so one refused form does not hide the results of the
            // others.
            ADD_FAILURE() << c.text << ": " << f.error.message();
        }
    }
}

// `.friends` starts at the row being written, yet the compiled path has User as its root, which by
// itself would range over the friends of each user. The filter must therefore hold a second
// condition that ties the root to the owner's row.
TEST(LinkValues, ARelativeSubSelectIsTiedToTheOwnerRow) {
    Compiler c = Compiler::with_config(link_values_fixture(), false);
    auto v = multi(c, "(select .friends filter .age > 3)");
    const auto& path = *v.source.get_if<Source::PathSelect>()->path;
    EXPECT_EQ(path.root.row_kind.object_type_name(), "default::User");
    // The filter joins two conditions: the tie to the owner is on the left, ahead of the age test
    // from the text.
    const auto& both = *path.filter->get_if<ir::Box<ir::IrBinOp>>();
    const auto& same_row = *both->left.get_if<ir::Box<ir::IrBinOp>>();
    // The right side of the tie is a column of t9, the alias that `multi` gives as the owner's.
    EXPECT_EQ(same_row->right.get_if<ir::IrExpr::ColumnRef>()->alias, "t9");
}

TEST(LinkValues, LinkPropertiesAreStoredBesideTheTargets) {
    Compiler c = Compiler::with_config(link_values_fixture(), false);
    // The properties may be written after the select or on the type inside it. Both must give one
    // stored property beside a plain select.
    for (const char* text : {"(select Tag) { @weight := 2 }", "(select Tag { @weight := 2 } filter .name = 'red')"}) {
        auto v = multi(c, text, true);
        ASSERT_EQ(v.link_props.size(), 1u) << text;
        EXPECT_EQ(v.link_props[0].first, "weight");
        EXPECT_TRUE(v.source.is<Source::Select>()) << text;
        EXPECT_TRUE(zorva::compiler::has_any_link_props(v));
    }
    // In the second spelling the properties are taken out of the select, and its filter has to
    // survive that, or tags other than red would be linked as well.
    auto lifted = multi(c, "(select Tag { @weight := 2 } filter .name = 'red')", true);
    EXPECT_TRUE(lifted.source.get_if<Source::Select>()->select->filter.has_value());

    // In a union a property belongs to the branch that sets it, so the list on the outside is
    // empty. Testing link_props alone would miss it; has_any_link_props also looks into the
    // branches.
    auto union_ = multi(c, "{Tag, (select Tag) { @weight := 1 }}", true);
    EXPECT_TRUE(union_.link_props.empty());
    EXPECT_TRUE(zorva::compiler::has_any_link_props(union_));
    EXPECT_FALSE(zorva::compiler::has_any_link_props(multi(c, "{Tag, Tag}", true)));

    // The existing link row is in scope for a value over the link itself.
    auto again = multi(c, "(select .tags) { @weight := @weight + 1 }", true);
    ASSERT_EQ(again.link_props.size(), 1u);
}

// `tags` picks the link the value is for. With false it is User.friends, which stores no
// properties, so `@weight` is refused outright; with true it goes through Tagging, and the
// refusals concern the property itself. A bare `.friends` is refused here although the same path
// inside a parenthesised select is accepted above.
TEST(LinkValues, MultiLinkRefusals) {
    struct Case {
        const char* text;
        bool tags;
        const char* message;
    };
    // The cases keep page.c_str(), so this string has to outlive the loop over them.
    const std::string page = "a filter or a page over nested DML is not a multilink value; bind the statement with "
                             "`with` and narrow that instead";
    const Case cases[] = {
        {"{}", false, "multilink value must be a CTE reference, parenthesised subquery, or type path"},
        {".friends", false, "multilink value must be a CTE reference, parenthesised subquery, or type path"},
        {"'ann'", false, "multilink value must be a CTE reference, parenthesised subquery, or type path"},
        {"(select 1)", false, "multilink value must resolve to a SELECT or path query"},
        {"(select User) { @weight := 1 }", false,
         "link properties (`@prop := value`) are only valid on a multi-link declared with `Through[...]`"},
        {"(select Tag) { weight := 2 }", true, "only `@prop := value` link-property assignments are valid here"},
        {"(select Tag) { @weight }", true, "link property 'weight' must be assigned a value"},
        {"(select Tag) { @stamp := 1 }", true, "cannot set link property 'stamp': it is declared as read-only"},
        {"assert_distinct((select Tag) { @weight := 1 })", true,
         "'assert_distinct' cannot be applied to a link that carries link properties (weight) —                      "
         "the check reads the targets alone"},
        {"(select (insert User { name := 'x' }) limit 1)", false, page.c_str()},
        {"(select (insert User { name := 'x' }) { name } filter .name = 'x')", false, page.c_str()},
    };
    for (const auto& c : cases) {
        Compiler compiler = Compiler::with_config(link_values_fixture(), false);
        // A case that compiles yields "(no error)" and fails the comparison, so no separate check
        // is needed.
        EXPECT_EQ(failure([&] { multi(compiler, c.text, c.tags); }), c.message) << c.text;
    }
    Compiler compiler = Compiler::with_config(link_values_fixture(), false);
    // Checked by kind and not by message, hence outside the table. ADD_FAILURE is reached only
    // when nothing was thrown.
    try {
        multi(compiler, "(select Tag) { @nosuch := 1 }", true);
        ADD_FAILURE() << "an unknown link property compiled";
    } catch (const CompileFailure& f) {
        EXPECT_EQ(f.error.kind(), zorva::error::VexlError::Kind::Unknown);
    }
}

// compile_link_key has three outcomes: a key when the value is a select it can turn into one, an
// empty optional when the caller should compile the value as an ordinary expression, and a thrown
// CompileFailure for a form that may not stand there.
TEST(LinkValues, SingleLinkKeys) {
    Compiler c = Compiler::with_config(link_values_fixture(), false);
    auto key = c.compile_link_key(link_values_root_scope, value_of("(select User filter .name = 'bob')"), type("Post"), "t9");
    ASSERT_TRUE(key);
    const auto& select = *key->get_if<ir::IrExpr::Subquery>()->select;
    EXPECT_TRUE(select.filter.has_value());
    // A set of one element counts as that element. A set of two, tried below, gives no key and is
    // handed back like an ordinary expression.
    EXPECT_TRUE(c.compile_link_key(link_values_root_scope, value_of("{(select User limit 1)}"), type("Post"), "t9").has_value());
    // Ordinary expressions are the caller's.
    EXPECT_FALSE(c.compile_link_key(link_values_root_scope, value_of("<uuid>$id"), type("Post"), "t9").has_value());
    EXPECT_FALSE(c.compile_link_key(link_values_root_scope, value_of("{User, User}"), type("Post"), "t9").has_value());

    // A group is thrown out here and not handed back, so the message can point to SELECT.
    EXPECT_EQ(failure([&] { c.compile_link_key(link_values_root_scope, value_of("(group User by .name)"), type("Post"), "t9"); }),
              "only SELECT is valid as a link assignment value; use SELECT (INSERT …) { id } to assign from a DML "
              "result");
    // An order alone is enough for this refusal, without a filter or a limit.
    EXPECT_EQ(failure([&] {
                  c.compile_link_key(link_values_root_scope, value_of("(select (insert User { name := 'x' }) order by .name)"),
                                     type("Post"),
                                     "t9");
              }),
              "a filter or a page over nested DML is not a link value; bind the statement with `with` and narrow "
              "that instead");
}

parse::Stmt link_values_statement(const std::string& text) {
    auto stmt = parse::parse(text);
    if (!stmt) throw std::runtime_error("does not parse: " + text);
    return std::move(*stmt);
}

// The number comes from a counter, and a name already taken gets a suffix. With `_nested_dml_0`
// reserved, the first statement becomes `_nested_dml_0__1`; the counter has moved on by then, so
// the second is simply `_nested_dml_1`.
TEST(NestedDml, HoistedStatementsAreNamedFromTheCounterInTheCteNamespace) {
    Compiler c = Compiler::with_config(link_values_fixture(), false);
    Probe::cte_namespace(c).insert("_nested_dml_0");
    EXPECT_EQ(c.hoist_nested_dml(link_values_root_scope, link_values_statement("insert User { name := 'a' }")), "_nested_dml_0__1");
    EXPECT_EQ(c.hoist_nested_dml(link_values_root_scope, link_values_statement("insert User { name := 'b' }")), "_nested_dml_1");
    ASSERT_EQ(Probe::output(c).nested_dml_ctes.size(), 2u);
    EXPECT_EQ(Probe::output(c).nested_dml_ctes[0].row_kind.object_type_name(), "default::User");
    EXPECT_FALSE(Probe::output(c).nested_dml_ctes[0].correlated_to.has_value());
    // The two ways to hoist keep their results apart: hoist_nested_dml fills nested_dml_ctes,
    // hoist_dml_as_cte fills cte_defs.
    EXPECT_TRUE(Probe::output(c).cte_defs.empty());

    auto [name, type] = c.hoist_dml_as_cte(link_values_root_scope, link_values_statement("insert User { name := 'c' }"));
    // Both ways draw on one counter, so the third statement gets 2 and their names cannot clash.
    EXPECT_EQ(name, "_nested_dml_2");
    EXPECT_EQ(type, "default::User");
    ASSERT_EQ(Probe::output(c).cte_defs.size(), 1u);
    EXPECT_EQ(Probe::output(c).cte_defs[0].name, "_nested_dml_2");
}

// The order of steps differs: hoist_nested_dml compiles first and takes a name after, while
// hoist_dml_as_cte takes its name first. The same failing insert therefore leaves the counter at 0
// after one and at 1 after the other.
TEST(NestedDml, AFailedStatementConsumesANameOnlyWhenHoistedAsACte) {
    Compiler c = Compiler::with_config(link_values_fixture(), false);
    const auto failing = link_values_statement("insert User { name := 'a', nosuch := 1 }");
    EXPECT_NE(failure([&] { c.hoist_nested_dml(link_values_root_scope, failing); }), "(no error)");
    EXPECT_EQ(Probe::nested_cte_counter(c), 0u);
    EXPECT_NE(failure([&] { c.hoist_dml_as_cte(link_values_root_scope, failing); }), "(no error)");
    EXPECT_EQ(Probe::nested_cte_counter(c), 1u);
    // The name stays reserved after the failure, but no CTE is defined under it.
    EXPECT_TRUE(Probe::cte_namespace(c).contains("_nested_dml_0"));
    EXPECT_TRUE(Probe::output(c).cte_defs.empty());
}

// The insert goes into a CTE, and the value is a subquery that selects from it, with the uuid `id`
// as the first entry of its shape.
TEST(NestedDml, AStatementAsAValueReadsTheIdsOfItsCte) {
    Compiler c = Compiler::with_config(link_values_fixture(), false);
    ir::IrExpr value = c.dml_as_value(link_values_root_scope, link_values_statement("insert User { name := 'a' }"));
    const auto& select = *value.get_if<ir::IrExpr::Subquery>()->select;
    const auto& bound = *select.rows[0].get_if<ir::IrRowSource::Bound>();
    ASSERT_NE(bound.source.cte(), nullptr);
    EXPECT_EQ(bound.source.cte()->name, "_nested_dml_0");
    const auto& id = *bound.shape[0].get_if<ir::IrScalarPointer>();
    EXPECT_EQ(id.alias, "id");
    EXPECT_EQ(id.pg_type, "uuid");
}

// One write of a link's junction rows, by hand, with the fields these tests depend on. `props`
// adds a stored weight, to cover rows that hold more than the two ends of the link.
ir::IrMultiLinkMutation write(std::string table, Source source, bool props = false) {
    ir::IrMultiLinkMutation m;
    m.junction_table = std::move(table);
    m.module = "default";
    m.source_col = "source";
    m.target_col = "target";
    m.values.source = std::move(source);
    if (props) m.values.link_props.emplace_back("weight", ir::build::int64(1));
    return m;
}

TEST(NestedDml, JunctionReadsOfWrittenRowsAreRedirected) {
    Compiler c = Compiler::with_config(link_values_fixture(), false);
    ir::IrInsert insert;
    // The position of an append numbers its step: this one becomes `__ml_add_0`, the next
    // `__ml_add_1`. The loop below relies on that order.
    insert.multi_link_appends.push_back(write("User.friends", Source::CteRef{"_nested_dml_0"}));
    insert.multi_link_appends.push_back(write("User.tags", Source::CteRef{"_nested_dml_1"}, true));
    ir::IrStmt stmt{insert};
    auto overrides = c.junction_overrides_for(stmt, "_nested_dml_2");
    ASSERT_EQ(overrides.size(), 2u);
    // Rows with link properties too: the steps return them whole, and the read
    // takes them from there, as the table does not hold them yet.
    std::size_t i = 0;
    for (const auto& [table, step, made] : {std::tuple{"User.friends", "_nested_dml_2__ml_add_0", "_nested_dml_0"},
                                            std::tuple{"User.tags", "_nested_dml_2__ml_add_1", "_nested_dml_1"}}) {
        const auto& [junction, override] = overrides[i++];
        // An override is keyed by the junction table it stands in for.
        EXPECT_EQ(junction, ir::IrSource::From(ir::IrSource::Table{"default", table}));
        ASSERT_TRUE(override.junction.has_value()) << table;
        const auto* written = ir::as_written(*override.junction);
        ASSERT_NE(written, nullptr) << table;
        EXPECT_EQ(written->table.name, table);
        // Steps are named after the statement's own CTE, passed to the call as `_nested_dml_2`:
        // its ids step here, and the step of the link's write next.
        EXPECT_EQ(written->rows_step, "_nested_dml_2__ids");
        EXPECT_EQ(written->written_steps, std::vector<std::string>{step});
        // The linked targets come from the nested insert that made them, the CTE the append took
        // as its source.
        EXPECT_EQ(override.values_ctes, std::vector<std::string>{made});
        EXPECT_TRUE(override.values_ctes_only);
    }
    // The call also changes `stmt`: each append is marked so that its step returns the rows the
    // redirected read needs.
    for (const auto& w : stmt.get_if<ir::IrInsert>()->multi_link_appends) EXPECT_TRUE(w.read_back);

    // An insert that writes no link has no junction to redirect, and neither has a delete.
    ir::IrStmt unwritten{ir::IrInsert{}};
    EXPECT_TRUE(c.junction_overrides_for(unwritten, "x").empty());
    ir::IrStmt deleted{ir::IrDelete{}};
    EXPECT_TRUE(c.junction_overrides_for(deleted, "x").empty());
}

TEST(NestedDml, ReadsOfWrittenRowsReadTheWritingCtes) {
    Compiler c = Compiler::with_config(link_values_fixture(), false);
    ir::IrInsert insert;
    insert.target = ir::build::source("default::User", "User", "t1");
    insert.multi_link_appends.push_back(write("User.friends", Source::CteRef{"_nested_dml_0"}));
    // This assignment is what ties the single link to `_nested_dml_1`: the column holds that CTE's
    // id, so a read of best_friend can be sent there.
    insert.assignments.emplace_back("best_friend_id", ir::build::col("_nested_dml_1", "id", "uuid"));
    insert.nested_ctes.push_back(ir::IrCteDef{"_nested_dml_0", ir::IrStmt{ir::IrInsert{}}, ir::RowKind::objects_of("default::User"), {}});
    insert.nested_ctes.push_back(ir::IrCteDef{"_nested_dml_1", ir::IrStmt{ir::IrInsert{}}, ir::RowKind::objects_of("default::User"), {}});
    ir::IrStmt stmt{insert};
    {
        // The redirects last as long as this object, which is why it has a name and a block of its
        // own. It says that rows read as t0 are those written by `stmt` under the name `_dml`.
        const zorva::compiler::ReadingWrites reading(c, ir::build::source("default::User", "User", "t0"), "_dml", stmt);
        // The junction as the insert leaves it, and the targets it creates beside
        // the table's; the insert's step is to return whole rows for the read.
        ir::IrSource targets = ir::build::source("default::User", "User", "t5");
        // Two results: the junction to read is returned, and `targets` is changed in place through
        // the pointer.
        const auto read = c.junction_as_read(ir::IrSource::Table{"default", "User.friends"}, &targets);
        const auto* junction = ir::as_written(read);
        ASSERT_TRUE(junction);
        EXPECT_EQ(junction->table.name, "User.friends");
        // The insert appends, so the table's own rows still count beside the new ones.
        EXPECT_FALSE(junction->replaced);
        EXPECT_EQ(junction->written_steps, std::vector<std::string>{"_dml__ml_add_0"});
        ASSERT_NE(Probe::scopes(c).ctes().find("_dml"), nullptr);
        // Asking for the junction also marks the statement's CTE in scope, so that it returns what
        // this read takes from it.
        EXPECT_TRUE(Probe::scopes(c).ctes().find("_dml")->read_back);
        const auto* made = ir::as_written(targets.from);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->table, (ir::IrSource::Table{"default", "User"}));
        // `_nested_dml_1` creates a User too but is left out, because it fills best_friend and not
        // friends.
        EXPECT_EQ(made->written_steps, std::vector<std::string>{"_nested_dml_0"});
        // The object a single link of the statement's row holds, from the CTE
        // that made it; from any other row, from the table.
        ir::IrSource best = ir::build::source("default::User", "User", "t6");
        c.link_target_as_read("t0", "best_friend_id", best);
        ASSERT_NE(best.cte(), nullptr);
        EXPECT_EQ(best.cte()->name, "_nested_dml_1");
        ir::IrSource other = ir::build::source("default::User", "User", "t7");
        // t5 is not the row being written, so its best_friend may be any stored user, and the
        // source must stay on the table.
        c.link_target_as_read("t5", "best_friend_id", other);
        ASSERT_NE(other.table(), nullptr);
        EXPECT_EQ(other.table()->name, "User");
    }
    // Out of the read, the tables again.
    EXPECT_EQ(c.junction_as_read(ir::IrSource::Table{"default", "User.friends"}),
              ir::IrSource::From(ir::IrSource::Table{"default", "User.friends"}));
    ir::IrSource best = ir::build::source("default::User", "User", "t6");
    c.link_target_as_read("t0", "best_friend_id", best);
    ASSERT_NE(best.table(), nullptr);
    EXPECT_EQ(best.table()->name, "User");
}

}  // namespace
