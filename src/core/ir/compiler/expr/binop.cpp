// Binary operators. Most become one operator node after a check that the two
// operand types may meet; before that, the forms whose operands hold several
// values (sets, multi-links, backlinks, paths through them) are given to the
// constructs that compile them, in a fixed order.
#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/arithmetic.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/marked_condition.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/quantified_walks.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/stmt/binding_shape.hpp"
#include "core/ir/present_collection.hpp"
#include "core/ir/row_calls.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/stdlib/registry.hpp"

namespace zorva::compiler {
namespace {

using parse::BinOpKind;

// How many computed pointers a walk over the schema may expand.
constexpr std::uint32_t kOperandWalkDepth = 32;

const parse::Path* relative_path(const parse::Expr& e) {
    const auto* path = e.get_if<parse::Path>();
    return path && path->partial ? path : nullptr;
}

ir::IrExpr binop(ir::IrExpr left, BinOpKind op, ir::IrExpr right) {
    return ir::IrExpr(ir::IrBinOp{.left = std::move(left), .op = op, .right = std::move(right)});
}

// An array written with integer literals is an array of int64, which the
// server would read as int4[] and match with no other integer array, and an
// empty one has no type of its own: beside an array of a known type (of
// numbers, for the first) it is written as one of that type.
void type_array_literal(ir::IrExpr& literal, const ir::IrExpr& other) {
    const auto* array = ir::as_built(literal).get_if<ir::IrExpr::Array>();
    if (!array) return;
    // An array written of values read from the data (`[.age]`) has the type of
    // its elements, which the plain inference leaves open.
    const auto inferred = infer_ir_type(other);
    const std::optional<std::string> type = inferred ? std::optional<std::string>(*inferred) : ir_value_type(other);
    if (!type || !type->ends_with("[]")) return;
    if (!array->elements.empty()) {
        constexpr std::array<std::string_view, 6> kNumberArrays{"int2[]", "int4[]", "int8[]",
                                                                "numeric[]", "float4[]", "float8[]"};
        const bool integers = std::ranges::all_of(
            array->elements, [](const ir::IrExpr& e) { return infer_ir_type(e) == kIntLiteral; });
        if (!integers || std::ranges::find(kNumberArrays, *type) == kNumberArrays.end()) return;
    }
    literal = ir::IrExpr(
        ir::IrTypeCast{.expr = std::move(literal), .pg_type = std::string(*type), .tuple_shape = std::nullopt});
}

// An integer literal beside a value of a known type, both inside tuples the
// server compares whole, written as that type.
void type_integer_literal(ir::IrExpr& literal, const ir::IrExpr& other) {
    if (infer_ir_type(literal) != kIntLiteral) return;
    const auto type = infer_ir_type(other);
    if (!type || *type == kIntLiteral || *type == kFloatLiteral) return;
    literal = ir::build::cast(std::move(literal), std::string(*type));
}

// Two tuples compared element by element: a tuple or an array inside them is
// compared by the server whole, which takes no integer of one width for one of
// another there (`ROW(ROW(1::int8)) = ROW(ROW(1))`, `bigint[] = integer[]`), so a
// literal inside is written as the other side's type. `nested` once inside.
void type_nested_literals(ir::IrExpr& left, ir::IrExpr& right, bool nested = false) {
    auto* l = ir::as_built(left).get_if<ir::IrExpr::Row>();
    auto* r = ir::as_built(right).get_if<ir::IrExpr::Row>();
    if (l == nullptr || r == nullptr || l->elements.size() != r->elements.size()) {
        if (!nested) return;
        type_array_literal(left, right);
        type_array_literal(right, left);
        type_integer_literal(left, right);
        type_integer_literal(right, left);
        return;
    }
    for (std::size_t i = 0; i < l->elements.size(); ++i) {
        ir::IrExpr& a = l->elements[i];
        ir::IrExpr& b = r->elements[i];
        const bool rows = ir::as_built(a).is<ir::IrExpr::Row>() && ir::as_built(b).is<ir::IrExpr::Row>();
        if (nested || rows) {
            type_nested_literals(a, b, true);
        } else {
            type_array_literal(a, b);
            type_array_literal(b, a);
        }
    }
}

// A tuple there only where its elements are (as built), compared: the tuple
// itself, and the condition it is there on, which the comparison's answer is
// then there on; none for any other operand.
std::optional<ir::IrExpr> take_tuple_presence(ir::IrExpr& operand) {
    if (!ir::as_built(operand).is<ir::IrExpr::Row>() || ir::present_collection(operand) == nullptr) return std::nullopt;
    ir::IrExpr condition = std::move((*operand.get_if<ir::Box<ir::IrIfElse>>())->condition);
    operand = ir::take_built(std::move(operand));
    return condition;
}

// An operand of `??` as a set held in an array: the rows of a set-returning
// call gathered (an unpacked array is the array itself), since PostgreSQL
// takes no set-returning call in COALESCE.
ir::IrExpr coalesced_set(ir::IrExpr operand) {
    if (ir::runs_row_call(operand)) return rows_as_array(std::move(operand));
    return as_array(std::move(operand));
}

// A sub-select of a type's objects that may give several of them (no limit of
// one): the select, with its result read as the objects alone when it is
// shaped. None for any other expression.
std::optional<parse::Expr> object_rows_select(const parse::Expr& e, const Compiler& c) {
    const auto* sub = e.get_if<parse::Expr::SubQuery>();
    const auto* select = sub != nullptr ? sub->stmt->get_if<parse::SelectStmt>() : nullptr;
    if (select == nullptr) return std::nullopt;
    if (select->limit) {
        const auto* lit = select->limit->get_if<parse::Literal>();
        const auto* n = lit != nullptr ? std::get_if<std::int64_t>(&lit->value) : nullptr;
        if (n == nullptr || *n <= 1) return std::nullopt;
    }
    const parse::Expr* objects = &select->result;
    if (const auto* shape = objects->get_if<parse::Box<parse::ShapeExpr>>(); shape && (*shape)->expr) {
        objects = &*(*shape)->expr;
    }
    if (!c.names_schema_type(*objects)) return std::nullopt;
    parse::SelectStmt rows = *select;
    rows.result = *objects;
    return parse::Expr(parse::Expr::SubQuery{parse::Box<parse::Stmt>(parse::Stmt(std::move(rows)))});
}

// A value written in the text, the same on every row: a literal or a
// parameter, cast or not, or an array of such.
bool written_one_value(const parse::Expr& e) {
    if (e.is<parse::Literal>() || e.is<parse::Expr::Parameter>()) return true;
    if (const auto* cast = e.get_if<parse::Box<parse::TypeCast>>()) return written_one_value((*cast)->expr);
    if (const auto* array = e.get_if<parse::Expr::Array>()) return std::ranges::all_of(array->elements, written_one_value);
    return false;
}

parse::Expr quantified(std::string_view name, parse::Expr predicate) {
    return parse::Expr(parse::FunctionCall{.module = std::nullopt, .name = std::string(name),
                                           .args = {std::move(predicate)}, .kwargs = {}});
}

}  // namespace

MissingValue Compiler::missing_value(const parse::BinOp& comparison) const {
    return filter_conditions.contains(&comparison) ? MissingValue::DropsRow : MissingValue::NoAnswer;
}

// Whether `??` over these relative paths reads objects, any of which may reach
// several: then the operator picks the objects of the first path that has any.
bool Compiler::coalesce_reads_objects(const schema::TypeDescriptor& subject,
                                      const std::vector<const parse::Path*>& branches) {
    return relative_paths_reach_many(subject, branches) && relative_paths_read_objects(subject, branches);
}

bool Compiler::relative_paths_read_objects(const schema::TypeDescriptor& subject,
                                           const std::vector<const parse::Path*>& branches) {
    for (const parse::Path* branch : branches) {
        std::span<const parse::PathStep> steps = branch->steps;
        while (!steps.empty() && (std::holds_alternative<parse::PathStep::TypeIntersection>(steps.back().node) ||
                                  std::holds_alternative<parse::PathStep::LinkProp>(steps.back().node))) {
            steps = steps.first(steps.size() - 1);
        }
        if (steps.empty()) return false;
        if (std::holds_alternative<parse::PathStep::Backlink>(steps.back().node)) continue;
        const auto* last = std::get_if<parse::PathStep::Name>(&steps.back().node);
        if (!last) return false;
        const schema::TypeDescriptor* owner = walk_path_types(subject, steps.first(steps.size() - 1), kOperandWalkDepth).reached;
        if (!owner || (!resolve_multilink(*owner, last->name) && !resolve_link(*owner, last->name))) return false;
    }
    return true;
}

// A left-deep chain (a or b or c ...), as query builders write them with
// hundreds of terms, is walked in a loop: its length costs no stack and is not
// nesting. Each operator still takes its steps in the order of the recursive
// form: its own special forms before its left operand compiles, its right
// operand after. The work is split over small frames, since an operand nested
// in an operand (a ** (b ** ...)) recurses through them.
ir::IrExpr Compiler::compile_binop(const parse::BinOp& b, const ExprContext& ctx) {
    std::vector<const parse::BinOp*> pending;
    ir::IrExpr value = start_binop_chain(b, ctx, pending);
    // Whether the operand left of each operator gives rows of a call is known
    // from the one before it, rather than asked of the whole chain each time.
    // Only a statement's own values take rows of a call, so only there is it asked.
    std::optional<bool> left_rows;
    if (ctx.is_free() && !ctx.in_shape_expr && !pending.empty()) left_rows = holds_row_call(pending.back()->left);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        apply_binop_right(**it, value, ctx, left_rows);
        const parse::BinOp& node = **it;
        if (left_rows && !*left_rows && node.op != BinOpKind::In && node.op != BinOpKind::NotIn) {
            left_rows = holds_row_call(node.right);
        }
    }
    return value;
}

// The value of the first operator down the left spine that a special form
// compiles whole, or of the leftmost operand; the operators above it are
// pending, outermost first.
[[gnu::noinline]] ir::IrExpr Compiler::start_binop_chain(const parse::BinOp& b, const ExprContext& ctx,
                                                         std::vector<const parse::BinOp*>& pending) {
    const parse::BinOp* node = &b;
    while (true) {
        if (auto whole = try_compile_binop_form(*node, ctx)) return std::move(*whole);
        pending.push_back(node);
        const auto* left = node->left.get_if<parse::Box<parse::BinOp>>();
        if (!left) return compile_expr_ctx(node->left, ctx);
        node = left->get();
    }
}

[[gnu::noinline]] void Compiler::apply_binop_right(const parse::BinOp& b, ir::IrExpr& left, const ExprContext& ctx,
                                                  std::optional<bool> left_rows) {
    ir::IrExpr right = compile_expr_ctx(b.right, ctx);
    compile_binop_operands(b, left, right, ctx, left_rows);
}

// The forms that compile a whole operator otherwise than from its two compiled
// operands, in their fixed order; none when the operator is an ordinary one.
[[gnu::noinline]] std::optional<ir::IrExpr> Compiler::try_compile_binop_form(const parse::BinOp& b, ExprContext ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const BinOpKind op = b.op;
    // 0. One object compared with a sub-select of objects that may give several:
    //    `=` is membership in its rows, `!=` the absence from them.
    if (op == BinOpKind::Eq || op == BinOpKind::Ne) {
        std::optional<parse::Expr> rows = object_rows_select(b.right, *this);
        const bool on_right = rows.has_value();
        if (!on_right) rows = object_rows_select(b.left, *this);
        if (rows && !object_rows_select(on_right ? b.left : b.right, *this)) {
            const parse::BinOp membership{on_right ? b.left : b.right,
                                          op == BinOpKind::Eq ? BinOpKind::In : BinOpKind::NotIn, std::move(*rows)};
            std::optional<MarkedCondition> in_filter;
            if (filter_conditions.contains(&b)) in_filter.emplace(filter_conditions, membership);
            return compile_binop(membership, ctx);
        }
    }
    // 1. `??` over relative paths to objects reads the objects of the first path
    //    that reaches any.
    if (op == BinOpKind::Coalesce && !ctx.is_free()) {
        if (auto branches = coalesce_of_relative_paths(b);
            branches && coalesce_reads_objects(*ctx.subject_type, *branches)) {
            return ir::IrExpr(ir::IrExpr::ObjectPathUnion{
                .branches = coalesce_path_branches(shape_scope, *ctx.subject_type, ctx.alias, *branches,
                                                   {}), .limit = std::nullopt,
                .multi = true});
        }
    }

    // 1b. `??` over a test of a walk through a multi-valued step: the test's
    //     values, one per element that has one, never one answer for the
    //     object, which would never be empty and so never let the other
    //     operand be chosen.
    if (op == BinOpKind::Coalesce && !ctx.is_free() && !ctx.each_value) {
        const auto tested = [&](const parse::Expr& operand) -> std::optional<ir::IrExpr> {
            if (!is_truth_test(operand)) return std::nullopt;
            auto combinations = walk_combinations(operand, ctx, 1, false);
            if (!combinations) return std::nullopt;
            return combination_values(std::move(*combinations));
        };
        std::optional<ir::IrExpr> left = tested(b.left);
        std::optional<ir::IrExpr> right = tested(b.right);
        if (left || right) {
            if (!left) left = compile_expr_ctx(b.left, ctx);
            if (!right) right = compile_expr_ctx(b.right, ctx);
            compile_binop_operands(b, *left, *right, ctx);
            return std::move(*left);
        }
    }

    // 2. One result per element of a set of objects or of a multi-valued path.
    if (auto elementwise = try_elementwise_in(b, ctx)) return std::move(*elementwise);

    // 2b. Two multi-valued walks compared as a condition (a filter's, a
    //     conditional's) are read with the pairing of any() and all(): some
    //     pair compares so, or, for `!=`, every pair differs. (`?=` and `?!=`
    //     compare the two sets, equal where both are empty too.)
    const auto multi_valued_walk = [&](const parse::Expr& operand) {
        const parse::Expr* at = &operand;
        while (const auto* cast = at->get_if<parse::Box<parse::TypeCast>>()) at = &(*cast)->expr;
        const parse::Path* path = relative_path(*at);
        return path != nullptr && walk_path_types(*ctx.subject_type, path->steps, kOperandWalkDepth).many;
    };
    if (!ctx.is_free() && !ctx.in_shape_expr && !ctx.each_value && compares_values(op) && op != BinOpKind::In &&
        op != BinOpKind::NotIn && op != BinOpKind::CoalesceEq && op != BinOpKind::CoalesceNe &&
        multi_valued_walk(b.left) && multi_valued_walk(b.right)) {
        if (auto pairs = try_quantifier_over_walks(op != BinOpKind::Ne, parse::Expr(b), ctx)) return pairs;
    }
    // `?=` of two such walks holds where some pair, paired as `=` pairs them,
    // is equal, or where neither walk reaches a value; `?!=` where not.
    if (!ctx.is_free() && !ctx.in_shape_expr && !ctx.each_value &&
        (op == BinOpKind::CoalesceEq || op == BinOpKind::CoalesceNe) && multi_valued_walk(b.left) &&
        multi_valued_walk(b.right)) {
        if (auto pairs = try_quantifier_over_walks(true, parse::Expr(parse::BinOp{b.left, BinOpKind::Eq, b.right}),
                                                   ctx)) {
            ir::IrExpr left_reached = walk_values_exist(b.left, ctx);
            ir::IrExpr reached = ir::build::bin(std::move(left_reached), BinOpKind::Or, walk_values_exist(b.right, ctx));
            ir::IrExpr equal = ir::build::bin(std::move(*pairs), BinOpKind::Or, ir::build::not_(std::move(reached)));
            return op == BinOpKind::CoalesceNe ? ir::build::not_(std::move(equal)) : std::move(equal);
        }
    }

    // 3. Comparisons over backlinks and multi-links become existence tests.
    if (!ctx.is_free() && !ctx.each_value && !is_arithmetic(op) && op != BinOpKind::Coalesce &&
        op != BinOpKind::Concat) {
        if (auto exists = try_backlink_exists(shape_scope, b, *ctx.subject_type, ctx.alias)) return std::move(*exists);
        if (auto exists = try_multilink_exists(shape_scope, b, *ctx.subject_type, ctx.alias)) return std::move(*exists);
        // Over a path through single links, as a condition of a filter.
        if (auto exists = try_link_chain_comparison(b, ctx)) return std::move(*exists);
        // Any other condition of a filter whose paths all start with one link.
        if (auto exists = try_condition_at_link(b, ctx)) return std::move(*exists);
    }

    // 3b. The rows of a call that are arrays (re_match_all) compared with one
    //     written value: some row compares so, or, for `!=`, no row is equal.
    if (compares_values(op) && op != BinOpKind::In && op != BinOpKind::NotIn) {
        const bool left_rows = gives_array_rows(b.left);
        if (left_rows != gives_array_rows(b.right) && written_one_value(left_rows ? b.right : b.left)) {
            const bool none_equal = op == BinOpKind::Ne || op == BinOpKind::CoalesceNe;
            const BinOpKind each = op == BinOpKind::Ne ? BinOpKind::Eq : op == BinOpKind::CoalesceNe ? BinOpKind::CoalesceEq : op;
            const parse::Expr some = quantified("any", parse::Expr(parse::BinOp{b.left, each, b.right}));
            if (auto holds = try_quantifier_form(*some.get_if<parse::FunctionCall>(), ctx)) {
                return none_equal ? ir::build::not_(std::move(*holds)) : std::move(*holds);
            }
        }
    }

    // 4. `x in {a, b}`: the set's elements as an array, without a type check;
    // `x in f(…)` over a set-returning call (cast or not): the rows it gives, as
    // an array (array_unpack's array is compared against as it is).
    if (op == BinOpKind::In || op == BinOpKind::NotIn) {
        const parse::Expr* values = &b.right;
        if (const auto* cast = values->get_if<parse::Box<parse::TypeCast>>()) values = &(*cast)->expr;
        const auto* call = values->get_if<parse::FunctionCall>();
        if (call != nullptr && (expr_returns_set(*values) || calls_for_rows(*call)) && call->name != "array_unpack" &&
            call->name != "assert_exists" && call->name != "assert_distinct") {
            ir::IrExpr left = compile_expr_ctx(b.left, ctx);
            ir::IrExpr rows = compile_expr_ctx(b.right, ctx);
            // Read from an object, the call is a set of values already (a cast
            // over it one per value): its rows are the values of that set.
            if (yields_array(rows)) return compare_values(std::move(left), op, std::move(rows), missing_value(b));
            ir::IrExpr right = ir::build::array_from(ir::IrArraySource::StmtColumn{
                .stmt = ir::IrStmt(ir::build::scalar_select(std::move(rows))), .column = "v"});
            return binop(std::move(left), op, std::move(right));
        }
        const auto* set = b.right.get_if<parse::Expr::Set>();
        const auto is_array = [](const parse::Expr& e) { return e.is<parse::Expr::Array>(); };
        // Arrays as the values: ANY over an array of arrays would read their
        // elements, so each array is compared whole, one after the other.
        if (set != nullptr && !set->elements.empty() &&
            (is_array(b.left) || std::ranges::any_of(set->elements, is_array))) {
            const bool in = op == BinOpKind::In;
            std::optional<parse::Expr> chain;
            for (const parse::Expr& element : set->elements) {
                parse::Expr test(parse::BinOp{b.left, in ? BinOpKind::Eq : BinOpKind::Ne, element});
                chain = chain ? parse::Expr(parse::BinOp{std::move(*chain), in ? BinOpKind::Or : BinOpKind::And,
                                                         std::move(test)})
                              : std::move(test);
            }
            return compile_expr_ctx(*chain, ctx);
        }
        if (set != nullptr) {
            ir::IrExpr left = compile_expr_ctx(b.left, ctx);
            std::vector<ir::IrExpr> elements = compile_expr_list(set->elements, ctx);
            // Each tuple of the set meets the value as `=` would have it meet
            // it: a tuple property's composite type, a tuple parameter's row.
            for (auto& e : elements) {
                bool tuple_valued = false;
                std::tie(left, e, tuple_valued) = reconcile_tuple_comparison(std::move(left), std::move(e), ctx.subject_type);
                // Each value of the set meets the tested one as `=` would.
                if (!tuple_valued) check_operand_types(op, left, e);
            }
            ir::IrExpr right =
                set_literal_values(std::move(elements), [this](const auto& column) { return is_required_column(column); });
            std::optional<ir::IrExpr> complete = take_tuple_presence(left);
            ir::IrExpr answer =
                membership_of_some_value(b, compare_values(std::move(left), op, std::move(right), missing_value(b)), ctx);
            if (complete) return ir::build::if_else(std::move(*complete), std::move(answer), ir::build::null());
            return answer;
        }
    }

    // 5. Objects returned by a schema function compare by their id.
    if (op == BinOpKind::Eq || op == BinOpKind::Ne) {
        static const std::string kId[] = {"id"};
        auto object_id = [&](const parse::Expr& side) -> std::optional<ir::IrExpr> {
            const auto* call = side.get_if<parse::FunctionCall>();
            return call ? try_compile_fn_scalar_subquery(*call, kId, nullptr, ctx) : std::nullopt;
        };
        std::optional<ir::IrExpr> left = object_id(b.left);
        std::optional<ir::IrExpr> right = object_id(b.right);
        if (left || right) {
            if (!left) left = compile_expr_ctx(b.left, ctx);
            if (!right) right = compile_expr_ctx(b.right, ctx);
            return binop(std::move(*left), op, std::move(*right));
        }
    }

    return std::nullopt;
}

// The operator over its compiled operands, with the type check: `left`
// becomes the result. Out of line and in place, so that the frame it needs for
// the check is not one of every level of nesting.
[[gnu::noinline]] void Compiler::compile_binop_operands(const parse::BinOp& b, ir::IrExpr& left, ir::IrExpr& right,
                                                        const ExprContext& ctx, std::optional<bool> left_rows) {
    const BinOpKind op = b.op;
    const auto left_holds_row_call = [&] { return left_rows ? *left_rows : holds_row_call(b.left); };
    // Where each value is a row, each value's answer is combined on its own.
    const bool each_value = ctx.each_value && (yields_array(left) || yields_array(right));
    if ((op == BinOpKind::And || op == BinOpKind::Or) && !each_value) {
        left = any_true(std::move(left));
        right = any_true(std::move(right));
    }
    if (op == BinOpKind::Coalesce && (yields_array(left) || yields_array(right) || ir::runs_row_call(left) ||
                                      ir::runs_row_call(right))) {
        ir::IrExpr chosen = first_nonempty(coalesced_set(std::move(left)), coalesced_set(std::move(right)));
        // The choice of an unpacked array's values is a set of values read one
        // per row, as the unpacked array is: never the array itself.
        left = yields_array(chosen) ? std::move(chosen) : unnest_set(std::move(chosen));
        return;
    }
    // A tuple with an element that is a set (a sub-select's values) is one tuple
    // per value, per combination for several: compared, one answer for each,
    // none where such a set has no value, as a tuple of none has no answer.
    // So is one with an element built of the rows of a set-returning call (an
    // array over a set: one per value), which no comparison of rows takes.
    const auto tuple_of_rows = [](const ir::IrExpr& e) {
        return ir::as_built(e).is<ir::IrExpr::Row>() && ir::runs_row_call(e);
    };
    if (compares_values(op) && op != BinOpKind::In && op != BinOpKind::NotIn &&
        (tuple_holds_set(left) || tuple_holds_set(right) || tuple_of_rows(left) || tuple_of_rows(right))) {
        for (ir::IrExpr* operand : {&left, &right}) {
            if (tuple_of_rows(*operand)) tuple_rows_as_sets(*operand);
        }
        const MissingValue missing = missing_value(b);
        std::vector<ir::IrExpr> operands;
        operands.push_back(std::move(left));
        operands.push_back(std::move(right));
        left = per_value_of_tuples(std::move(operands), [&](std::vector<ir::IrExpr> v) {
            auto [l, r, tuple_valued] = reconcile_tuple_comparison(std::move(v[0]), std::move(v[1]), ctx.subject_type);
            type_nested_literals(l, r);
            if (!tuple_valued) check_operand_types(op, l, r);
            return compare_values(std::move(l), op, std::move(r), missing);
        });
        return;
    }
    // An empty array literal has no type of its own: beside another array it
    // takes that array's type, as `[1, 2] ++ []` means.
    if (op == BinOpKind::Concat) {
        auto typed_empty = [](ir::IrExpr& empty, const ir::IrExpr& other) {
            const auto* array = empty.get_if<ir::IrExpr::Array>();
            const auto type = array != nullptr && array->elements.empty() ? ir_value_type(other) : std::nullopt;
            if (!type || !type->ends_with("[]")) return;
            const std::string_view element = std::string_view(*type).substr(0, type->size() - 2);
            empty = ir::build::cast(std::move(empty), fmt::format("{}[]", literal_sentinel_to_pg(element)));
        };
        typed_empty(left, right);
        typed_empty(right, left);
    }
    auto [l, r, tuple_valued] = reconcile_tuple_comparison(std::move(left), std::move(right), ctx.subject_type);
    type_array_literal(l, r);
    type_array_literal(r, l);
    type_nested_literals(l, r);
    if (!tuple_valued) check_operand_types(op, l, r);
    // Two operands that give rows of their own at statement level, which
    // PostgreSQL would pair up row by row: each is made a set, so that an
    // operator, a comparison too, gives a row for every combination of their
    // values.
    // (The right operand is asked first: the left one may be the whole chain
    // of operators before it.)
    const bool rows_of_both = ctx.is_free() && !ctx.in_shape_expr && op != BinOpKind::In && op != BinOpKind::NotIn &&
                              !yields_array(l) && !yields_array(r) &&
                              (holds_row_call(b.right) || ir::runs_row_call(r)) &&
                              (left_holds_row_call() || ir::runs_row_call(l));
    if (rows_of_both) {
        l = rows_as_set(std::move(l));
        r = rows_as_set(std::move(r));
    }
    // Beside a set (the values of a sub-select's walk) an operator's rows are
    // a set too, paired with its values, never read inside the walk's own
    // select, whose filter and aggregate take no rows of a call. (A comparison
    // tests the set whole, each row of the call on its own.)
    const bool rows_beside_set = ctx.is_free() && !ctx.in_shape_expr && !rows_of_both && !compares_values(op) &&
                                 op != BinOpKind::And && op != BinOpKind::Or && op != BinOpKind::Coalesce &&
                                 yields_array(l) != yields_array(r) &&
                                 (yields_array(l) ? holds_row_call(b.right) : left_holds_row_call());
    if (rows_beside_set) {
        ir::IrExpr& rows = yields_array(l) ? r : l;
        rows = rows_as_set(std::move(rows));
    }
    // `array_unpack(a) and c`: PostgreSQL takes no rows under AND and OR, so the
    // rows are made a set and each gives its own answer.
    const bool rows_under_logic = ctx.is_free() && !ctx.in_shape_expr && !rows_of_both &&
                                  (op == BinOpKind::And || op == BinOpKind::Or) && !yields_array(l) &&
                                  !yields_array(r) && (holds_row_call(b.right) || left_holds_row_call());
    if (rows_under_logic) {
        if (left_holds_row_call()) l = rows_as_set(std::move(l));
        if (holds_row_call(b.right)) r = rows_as_set(std::move(r));
    }
    // `??` beside the empty set is the other operand: `<str>{} ?? <str>{}` is
    // the empty set itself, no row holding a null.
    if (op == BinOpKind::Coalesce && (is_no_value(l) || is_no_value(r))) {
        left = is_no_value(l) ? std::move(r) : std::move(l);
        return;
    }
    // A set on the right of `in` is whole for each value on the left.
    const bool each_pair = each_value && op != BinOpKind::In && op != BinOpKind::NotIn;
    // A set (a sub-select's values) compared with the rows of a call at statement
    // level (`array_unpack(a) < (select Post.views)`): each row is compared with
    // the set whole, one answer per row, the row read as a value of its own where
    // the set's test reads it, never the call itself.
    if (ctx.is_free() && !ctx.in_shape_expr && !rows_of_both && !each_pair && compares_values(op) &&
        op != BinOpKind::In && op != BinOpKind::NotIn && yields_array(l) != yields_array(r) &&
        (yields_array(l) ? holds_row_call(b.right) : left_holds_row_call())) {
        const bool set_left = yields_array(l);
        ir::IrExpr rows = rows_as_set(std::move(set_left ? r : l));
        const MissingValue missing = missing_value(b);
        left = unnest_set(per_value(std::move(rows), [this, op, missing, set_left, set = std::move(set_left ? l : r)](
                                                         std::vector<ir::IrExpr> v) {
            return set_left ? compare_values(set, op, std::move(v[0]), missing)
                            : compare_values(std::move(v[0]), op, set, missing);
        }));
        return;
    }
    if ((rows_of_both || each_pair) && compares_values(op)) {
        const MissingValue missing = missing_value(b);
        if (each_pair) {
            left = per_value({std::move(l), std::move(r)}, [this, op, missing](std::vector<ir::IrExpr> v) {
                return compare_values(std::move(v[0]), op, std::move(v[1]), missing);
            });
            return;
        }
        left = unnest_set(per_value({std::move(l), std::move(r)}, [this, op, missing](std::vector<ir::IrExpr> v) {
            return compare_values(std::move(v[0]), op, std::move(v[1]), missing);
        }));
        return;
    }
    // Comparisons hold by the rule for sets when an operand is one; arithmetic
    // and concatenation give one result per value.
    if (compares_values(op)) {
        // An array or tuple written of a value that is missing has no value
        // itself (as built), so the comparison has none, as with the value
        // alone: `[.age] != [30]` holds for no object without an age.
        // A tuple keeps its elements' types for the comparison beside a written
        // one: the comparison itself is what has no value then (`?=` and `?!=`
        // compare the tuple that is none).
        std::vector<ir::IrExpr> complete;
        for (ir::IrExpr* operand : {&l, &r}) {
            if (op == BinOpKind::CoalesceEq || op == BinOpKind::CoalesceNe) break;
            if (auto present = take_tuple_presence(*operand)) complete.push_back(std::move(*present));
        }
        left = membership_of_some_value(b, compare_values(std::move(l), op, std::move(r), missing_value(b)), ctx);
        if (auto all = and_conditions(std::move(complete))) {
            left = ir::build::if_else(std::move(*all), std::move(left), ir::build::null());
        }
        return;
    }
    left = per_value(std::move(l), std::move(r), [op](std::vector<ir::IrExpr> v) {
        ir::IrExpr lhs = true_division_operand(op, std::move(v[0]), v[1]);
        return operator_node(op, std::move(lhs), std::move(v[1]));
    });
    if (rows_of_both || rows_under_logic) left = unnest_set(std::move(left));
}

// `N in R` reads as `N.id in R` asked of each object of N, R compiled
// against that object's row.
[[gnu::noinline]] ir::IrExpr Compiler::membership_of_every_object(const ShapeScope& shape_scope, const parse::BinOp& b,
                                                                  const std::string& set_name) {
    // Held off the stack: this frame is one of every level of nesting.
    auto select = std::make_unique<parse::SelectStmt>();
    parse::Path ids = parse::Path::absolute(set_name);
    const parse::Path id = parse::Path::absolute("id");
    ids.steps.insert(ids.steps.end(), id.steps.begin(), id.steps.end());
    select->result = parse::Expr(parse::BinOp{parse::Expr(std::move(ids)), b.op, b.right});
    ir::IrPathSelect rows = compile_expr_as_path_select(shape_scope, *select, select->result, set_name, false);
    return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(rows)});
}

// `.best_friend.friends.name in S` outside a shape and a quantifier is one
// answer for the object, whether some value of the walk is in S, as the
// existence test over a one-step walk has it (`.friends.name in S`): `not`
// around it then negates the whole test, not each value's answer.
ir::IrExpr Compiler::membership_of_some_value(const parse::BinOp& b, ir::IrExpr answers, const ExprContext& ctx) {
    if ((b.op != BinOpKind::In && b.op != BinOpKind::NotIn) || ctx.is_free() || ctx.in_shape_expr || ctx.each_value ||
        all_depth > 0 ||
        !yields_array(answers)) {
        return answers;
    }
    const parse::Path* path = relative_path(b.left);
    if (path == nullptr || !walk_path_types(*ctx.subject_type, path->steps, kOperandWalkDepth).many) return answers;
    return any_true(std::move(answers));
}

std::optional<ir::IrExpr> Compiler::try_elementwise_in(const parse::BinOp& b, ExprContext ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    const BinOpKind op = b.op;
    const bool membership = op == BinOpKind::In || op == BinOpKind::NotIn;
    if (!membership && op != BinOpKind::Eq && op != BinOpKind::Ne) return std::nullopt;

    // Over a named set of objects: `User in ...` tests each of them.
    if (membership && (ctx.in_shape_expr || any_or_all_depth > 0)) {
        if (auto name = object_set_name(b.left)) {
            // The object's own type names the object itself there, as it does
            // in `User.name`: its membership, not every object's.
            if (!ctx.is_free() && !cte_object_type(*name) && !enclosing_anchor(*name) &&
                (*name == ctx.subject_type->name || *name == schema::qualified_name(*ctx.subject_type))) {
                return compile_expr_ctx(parse::Expr(parse::BinOp{parse::Path::relative("id"), b.op, b.right}), ctx);
            }
            return membership_of_every_object(shape_scope, b, *name);
        }
    }

    // Over a relative path through a multi-valued step: one result per value.
    const parse::Path* path = relative_path(b.left);
    if (!(ctx.in_shape_expr || all_depth > 0) || ctx.is_free() || !path ||
        !walk_path_types(*ctx.subject_type, path->steps, kOperandWalkDepth).many) {
        return std::nullopt;
    }
    const std::size_t ctes_before = output.cte_defs.size();
    auto decline = [&] {
        output.cte_defs.resize(ctes_before);
        return std::nullopt;
    };
    ir::IrExpr left = compile_expr_ctx(b.left, ctx);
    ir::IrPathSelect* walk = nullptr;
    if (auto* from = left.get_if<ir::IrExpr::ArrayFromSelect>()) {
        if (auto* p = from->source->get_if<ir::IrArraySource::PathSelect>()) walk = p->path.get();
    } else if (auto* p = left.get_if<ir::IrExpr::ObjectPathSubquery>()) {
        walk = p->path.get();
    } else if (auto* p = left.get_if<ir::IrExpr::PathSubquery>()) {
        walk = p->path.get();
    }
    if (!walk) return decline();

    ir::IrExpr right = [&] {
        if (const auto* set = b.right.get_if<parse::Expr::Set>()) {
            return set_literal_values(compile_expr_list(set->elements, ctx),
                                      [this](const auto& column) { return is_required_column(column); });
        }
        return compile_expr_ctx(b.right, ctx);
    }();
    if (!membership && !is_set_expr(right)) return decline();

    ir::IrExpr element = [&] {
        if (auto* scalar = walk->result.get_if<ir::IrPathResult::Scalar>()) return std::move(scalar->value);
        const auto& object = std::get<ir::IrPathResult::Object>(walk->result.node);
        return ir::IrExpr(ir::IrExpr::ColumnRef{.alias = object.alias, .column = "id", .pg_type = "uuid"});
    }();
    walk->result = ir::IrPathResult(ir::IrPathResult::Scalar{
        .value = apply_comparison(std::move(element), PathComparison{std::move(right), op, false}),
        .tuple_shape = std::nullopt,
    });
    ir::IrPathSelect whole = std::move(*walk);
    return ir::IrExpr(ir::IrExpr::ArrayFromSelect{ir::IrArraySource(ir::IrArraySource::PathSelect{std::move(whole)})});
}

namespace {

// A tuple parameter that travels as JSON, compared with a row: its members read
// as the row's members' types make a row of their own, which compares with it
// member by member, as the server compares no JSON with a record.
std::optional<ir::IrExpr> json_param_as_row(const ir::IrExpr& param, const ir::IrExpr& other) {
    const auto* cast = param.get_if<ir::Box<ir::IrTypeCast>>();
    const auto* row = ir::as_built(other).get_if<ir::IrExpr::Row>();
    if (!cast || !row || (*cast)->pg_type != "jsonb" || !(*cast)->tuple_shape ||
        !(*cast)->expr.is<ir::IrExpr::Param>()) {
        return std::nullopt;
    }
    const auto& members = (*cast)->tuple_shape->members;
    if (members.size() != row->elements.size()) return std::nullopt;
    ir::IrExpr::Row out;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // A decimal member is carried as a JSON string, which reads as no
        // integer: it is read as a decimal, which compares with any number.
        const auto inferred = infer_ir_type(row->elements[i]);
        const bool decimal = std::holds_alternative<sql::JsonMemberKind::Decimal>(members[i].kind.node);
        const std::optional<std::string_view> type =
            decimal ? std::optional<std::string_view>("numeric")
                    : inferred ? std::optional(literal_sentinel_to_pg(*inferred)) : std::nullopt;
        if (!type || *type == "jsonb" || type->ends_with("[]") ||
            std::holds_alternative<sql::JsonMemberKind::Tuple>(members[i].kind.node)) {
            return std::nullopt;
        }
        ir::IrExpr member = members[i].key ? ir::IrExpr(ir::IrExpr::JsonbField{param, *members[i].key})
                                           : ir::IrExpr(ir::IrExpr::JsonbIndex{param, i});
        out.elements.push_back(ir::IrExpr(
            ir::IrTypeCast{.expr = std::move(member), .pg_type = std::string(*type), .tuple_shape = std::nullopt}));
    }
    return ir::IrExpr(std::move(out));
}

}  // namespace

std::tuple<ir::IrExpr, ir::IrExpr, bool> Compiler::reconcile_tuple_comparison(ir::IrExpr left, ir::IrExpr right,
                                                                              const schema::TypeDescriptor* subject) {
    if (auto row = json_param_as_row(left, right)) return {std::move(*row), std::move(right), true};
    if (auto row = json_param_as_row(right, left)) return {std::move(left), std::move(*row), true};
    if (!subject) return {std::move(left), std::move(right), false};
    auto tuple_property = [&](const ir::IrExpr& e) -> const schema::PropertyDescriptor* {
        const auto* col = e.get_if<ir::IrExpr::ColumnRef>();
        const auto* p = col ? resolve_property(*subject, col->column) : nullptr;
        return p && (p->pg_type.starts_with("__nt__:") || p->tuple_members) ? p : nullptr;
    };
    const auto* lp = tuple_property(left);
    const auto* rp = tuple_property(right);
    // The other side takes the property's composite form, so that the two
    // compare member by member.
    if (lp != nullptr && rp == nullptr) right = column_tuple_value(std::move(right), *lp, subject->module);
    if (rp != nullptr && lp == nullptr) left = column_tuple_value(std::move(left), *rp, subject->module);
    return {std::move(left), std::move(right), lp != nullptr || rp != nullptr};
}

}  // namespace zorva::compiler
