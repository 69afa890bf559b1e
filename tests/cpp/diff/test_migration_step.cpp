/*
 * Tests how recorded schema operations are grouped into migration steps and turned back into a
 * flat list of SQL. Recordings enter a StepBuilder under an object key, and finish() returns one
 * step per key with its operations and the inputs whose \(name) tokens stand in their SQL.
 * resolved_ddl() replaces those tokens with override or default text, and flatten_ops() joins the
 * steps using the defaults. finish() is called on a moved builder, so it comes after the last
 * recording.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/diff/migration_step.hpp"
#include "core/diff/step_builder.hpp"

namespace {

using namespace zorva::diff;

DiffOp op(std::string sql, bool non_transactional = false) { return DiffOp{std::move(sql), non_transactional}; }

// Leaves out non_transactional, so comparisons made with it cover the SQL text alone.
std::vector<std::string> step_texts(const std::vector<DiffOp>& ops) {
    std::vector<std::string> out;
    for (const auto& o : ops) out.push_back(o.sql);
    return out;
}

RequiredInput input(std::string placeholder, std::string default_expr) {
    return RequiredInput{std::move(placeholder), "prompt", std::move(default_expr), "m::T"};
}

// Goes through StepBuilder, which makes no step when both lists are empty; at(0) would then throw.
MigrationStep step_with(std::vector<DiffOp> ops, std::vector<RequiredInput> inputs) {
    StepBuilder b;
    b.extend_with_input(OpKey::Table{"m", "t"}, Verb::Alter, "object type 'm::T'", std::move(ops), std::move(inputs));
    auto steps = std::move(b).finish();
    return steps.at(0);
}

TEST(OpKey, KindsAndEquality) {
    // TupleType and TupleTypeRebuild share the text "tuple_type", so kind() cannot stand in for
    // comparing keys.
    const std::vector<std::pair<OpKey, std::string_view>> kinds{
        {OpKey::Module{"m"}, "module"},
        {OpKey::Scalar{"m", "E"}, "scalar"},
        {OpKey::TupleType{"m", "t_0"}, "tuple_type"},
        {OpKey::TupleTypeRebuild{}, "tuple_type"},
        {OpKey::Table{"m", "t"}, "table"},
        {OpKey::Function{"m", "f"}, "function"},
        {OpKey::View{"m", "v"}, "view"},
        {OpKey::ForeignKey{"m", "t"}, "foreign_key"},
    };
    for (const auto& [key, kind] : kinds) EXPECT_EQ(key.kind(), kind);
    // Same texts under different variants are different objects.
    EXPECT_NE(OpKey(OpKey::Table{"m", "t"}), OpKey(OpKey::ForeignKey{"m", "t"}));
    EXPECT_NE(OpKey(OpKey::TupleType{"m", "x"}), OpKey(OpKey::TupleTypeRebuild{}));
    EXPECT_EQ(OpKey(OpKey::TupleTypeRebuild{}), OpKey(OpKey::TupleTypeRebuild{}));
    EXPECT_EQ(verb_text(Verb::Create), "create");
    EXPECT_EQ(verb_text(Verb::Alter), "alter");
    EXPECT_EQ(verb_text(Verb::Drop), "drop");
    EXPECT_EQ(verb_text(Verb::Rename), "rename");
}

TEST(StepBuilder, FirstRecordingFixesVerbAndDescriptionAndLaterOperationsJoinIt) {
    StepBuilder b;
    b.push(OpKey::Table{"m", "a"}, Verb::Create, "object type 'm::A'", op("CREATE a;"));
    b.push(OpKey::Module{"m"}, Verb::Create, "module 'm'", op("CREATE SCHEMA;"));
    // The key already has a step, so Drop and "something else" are ignored, while the operation
    // joins that step with its flag intact.
    b.push(OpKey::Table{"m", "a"}, Verb::Drop, "something else", op("DROP a;", true));
    const auto steps = std::move(b).finish();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].key, OpKey(OpKey::Table{"m", "a"}));
    EXPECT_EQ(steps[0].verb, Verb::Create);
    EXPECT_EQ(steps[0].object_desc, "object type 'm::A'");
    EXPECT_EQ(steps[0].prompt, "did you create object type 'm::A'?");
    EXPECT_EQ(steps[0].ops, (std::vector<DiffOp>{op("CREATE a;"), op("DROP a;", true)}));
    EXPECT_EQ(steps[1].prompt, "did you create module 'm'?");
}

TEST(StepBuilder, RecordingsOfNothingCreateNoStepButInputsAloneDo) {
    StepBuilder b;
    b.extend_with_input(OpKey::Table{"m", "a"}, Verb::Drop, "first", {}, {});
    b.extend_with_input(OpKey::Table{"m", "b"}, Verb::Alter, "inputs only", {}, {input("x", "1")});
    b.push(OpKey::Table{"m", "a"}, Verb::Create, "second", op("CREATE a;"));
    const auto steps = std::move(b).finish();
    ASSERT_EQ(steps.size(), 2u);
    // The empty recording neither placed the step nor fixed its verb.
    EXPECT_EQ(steps[0].key, OpKey(OpKey::Table{"m", "b"}));
    EXPECT_TRUE(steps[0].ops.empty());
    EXPECT_EQ(steps[0].required_input, std::vector<RequiredInput>{input("x", "1")});
    EXPECT_EQ(steps[1].prompt, "did you create second?");
}

TEST(StepBuilder, StepsComeOutInFirstRecordingOrder) {
    StepBuilder b;
    std::vector<OpKey> keys;
    for (int i = 0; i < 200; ++i) {
        // 7919 shares no factor with 1000, so the 200 names are distinct, and they come unsorted:
        // t0, t919, t838. Steps sorted by name would fail the check.
        keys.push_back(OpKey::Table{"m", "t" + std::to_string((i * 7919) % 1000)});
        b.push(keys.back(), Verb::Create, "t", op("CREATE;"));
    }
    b.push(OpKey::TupleTypeRebuild{}, Verb::Alter, "tuple type 'a'", op("A;"));
    // Revisits 67 keys, from 199 down to 1 in threes, to show that a later recording does not move
    // its step.
    for (int i = 199; i >= 0; i -= 3) b.push(keys[i], Verb::Drop, "t", op("DROP;"));
    b.push(OpKey::TupleTypeRebuild{}, Verb::Alter, "tuple type 'b'", op("B;"));
    const auto steps = std::move(b).finish();
    ASSERT_EQ(steps.size(), 201u);
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(steps[i].key, keys[i]) << i;
    EXPECT_EQ(steps[200].object_desc, "tuple type 'a'");
    EXPECT_EQ(step_texts(steps[200].ops), (std::vector<std::string>{"A;", "B;"}));
    EXPECT_EQ(step_texts(steps[199].ops), (std::vector<std::string>{"CREATE;", "DROP;"}));
}

TEST(MigrationStep, ResolvedDdlFillsEveryTokenOfEachInput) {
    // cast_x appears twice in one statement and must be filled both times; \(other) belongs to no
    // input and stays as written.
    const MigrationStep step = step_with(
        {op(R"(ALTER a USING \(cast_x) + \(cast_x);)", true), op(R"(UPDATE t SET y = \(fill_y) WHERE \(other);)")},
        {input("cast_x", "x::int8"), input("fill_y", "'none'")});

    const auto defaults = step.resolved_ddl({});
    EXPECT_EQ(defaults, (std::vector<DiffOp>{op("ALTER a USING x::int8 + x::int8;", true),
                                             op(R"(UPDATE t SET y = 'none' WHERE \(other);)")}));

    // An empty override counts as a value and does not fall back to the default, so both casts
    // vanish from the first statement. The key "unused" matches no input and has no effect.
    EXPECT_EQ(step_texts(step.resolved_ddl({{"cast_x", ""}, {"fill_y", "42"}, {"unused", "z"}})),
              (std::vector<std::string>{"ALTER a USING  + ;", R"(UPDATE t SET y = 42 WHERE \(other);)"}));
    // The step itself is unchanged.
    EXPECT_EQ(step.ops[0].sql, R"(ALTER a USING \(cast_x) + \(cast_x);)");
}

TEST(MigrationStep, AnOverrideHoldingALaterInputsTokenIsReplacedAgain) {
    const MigrationStep step = step_with({op(R"(\(a) \(b))")}, {input("a", "1"), input("b", "2")});
    // Inputs are replaced in list order over the whole text: a gives "[\(b)] \(b)", then b fills
    // both tokens.
    EXPECT_EQ(step.resolved_ddl({{"a", R"([\(b)])"}})[0].sql, "[2] 2");
    // An earlier input's token in a later replacement stays.
    EXPECT_EQ(step.resolved_ddl({{"b", R"(\(a))"}})[0].sql, R"(1 \(a))");
}

TEST(MigrationStep, FlattenKeepsStepThenOperationOrderWithDefaults) {
    EXPECT_TRUE(flatten_ops({}).empty());
    StepBuilder b;
    b.push(OpKey::Module{"m"}, Verb::Create, "module 'm'", op("1;"));
    b.extend_with_input(OpKey::Table{"m", "t"}, Verb::Alter, "t", {op(R"(2 \(p);)"), op(R"(3 \(q);)", true)},
                        {input("p", "dp")});
    // Joins the first step, so 4 comes out before 2 although it was recorded later.
    b.push(OpKey::Module{"m"}, Verb::Create, "module 'm'", op("4;"));
    EXPECT_EQ(flatten_ops(std::move(b).finish()),
              (std::vector<DiffOp>{op("1;"), op("4;"), op("2 dp;"), op(R"(3 \(q);)", true)}));
}

}  // namespace
