// any(...) and all(...) in the forms that need more than an aggregate over
// their compiled argument: over the walks of the object every combination of
// their elements (quantified_walks.cpp), a type test of the elements of one
// multi-link an existence test (some element passes; no element fails), over
// the elements of an unpacked array a predicate per element, over the objects
// of a set a type test per object.
#include <algorithm>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/aggregate_sql.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/per_element.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

constexpr std::string_view kUnnestedElement = "<unnested element>";
constexpr std::string_view kLeftElement = "<left element>";
constexpr std::string_view kRightElement = "<right element>";

// How many computed pointers a walk over the schema may expand.
constexpr std::uint32_t kTypeWalkDepth = 32;

parse::Expr unary(parse::UnaryOpKind op, parse::Expr operand) {
    return parse::Expr(parse::UnaryOp{op, std::move(operand)});
}

// The one argument A of array_unpack(A), when `e` is such a call.
const parse::Expr* unpacked_array(const parse::Expr& e) {
    const auto* call = e.get_if<parse::FunctionCall>();
    if (!call || !is_std_call(*call) || call->name != "array_unpack" || call->args.size() != 1) return nullptr;
    return &call->args[0];
}

// An operand that holds a set of values of its own: a sub-select, a field read
// off one, or the rows of a set-returning call.
bool holds_own_set(const parse::Expr& e) {
    const parse::Expr* at = &e;
    while (const auto* field = at->get_if<parse::Expr::FieldAccess>()) at = field->expr.get();
    return at->is<parse::Expr::SubQuery>() || holds_row_call(e);
}

}  // namespace

std::optional<ir::IrExpr> Compiler::try_quantifier_form(const parse::FunctionCall& call, const ExprContext& ctx) {
    const parse::Expr& arg = call.args[0];
    const bool any = call.name == "any";
    if (auto combinations = try_quantifier_over_walks(any, arg, ctx)) return combinations;
    if (!ctx.is_free()) {
        const schema::TypeDescriptor& subject = *ctx.subject_type;
        std::optional<PerElement> per = per_element_of_one_multilink(arg, subject.multilinks);
        // Whether the element's own predicate reads a walk that may reach
        // several values from it.
        const auto element_reads_many = [&](const PerElement& p) {
            const schema::TypeDescriptor* element = walk_path_types(subject, p.prefix, kTypeWalkDepth).reached;
            return element != nullptr && std::ranges::any_of(p.element_paths, [&](const auto& steps) {
                       return walk_path_types(*element, steps, kTypeWalkDepth).many;
                   });
        };
        // all() over a walk that starts with a single link and goes on through a
        // multi-valued step: the one target's values all hold, as for the
        // elements of a multi-link.
        if (!per && !any) {
            per = per_element_of_first_step(arg);
            const auto* name = per ? std::get_if<parse::PathStep::Name>(&per->prefix.front().node) : nullptr;
            if (name == nullptr || resolve_link(subject, name->name) == nullptr || !element_reads_many(*per)) {
                per.reset();
            }
        }
        if (per) {
            parse::SelectStmt elements;
            // all() holds of every value the whole walk reaches: an element whose
            // predicate reads a multi-valued walk of its own fails when that
            // predicate fails for one of those values, not for all of them.
            if (!any && element_reads_many(*per)) {
                per->predicate = parse::Expr(parse::FunctionCall{
                    .module = std::nullopt, .name = "all", .args = {std::move(per->predicate)}, .kwargs = {}});
            }
            elements.result = parse::Path{.steps = std::move(per->prefix), .partial = true};
            elements.filter = any ? std::move(per->predicate) : unary(parse::UnaryOpKind::Not, std::move(per->predicate));
            parse::Expr test = unary(parse::UnaryOpKind::Exists,
                                     parse::Expr::SubQuery{parse::Box<parse::Stmt>(parse::Stmt(std::move(elements)))});
            if (!any) test = unary(parse::UnaryOpKind::Not, std::move(test));
            return compile_expr_ctx(test, ctx);
        }
    }
    if (const auto* type_is = arg.get_if<parse::Expr::TypeIs>()) {
        // One test per object of the tested set is quantified; a single test
        // is the call's value as it stands, which the general call gives.
        ir::IrExpr tests = compile_type_is_set(*type_is->expr, type_is->ty, ctx);
        if (tests.is<ir::IrExpr::ArrayFromSelect>()) return quantifier_over_tests(any, std::move(tests));
    }
    if (const auto* b = arg.get_if<parse::Box<parse::BinOp>>()) {
        // any(array_unpack(a) = array_unpack(b)) pairs the two sets' values, below.
        const bool pairs_of_unpacked = compares_values((*b)->op) && (*b)->op != parse::BinOpKind::In &&
                                       (*b)->op != parse::BinOpKind::NotIn && holds_own_set((*b)->right);
        if (const parse::Expr* array = unpacked_array((*b)->left); array != nullptr && !pairs_of_unpacked) {
            return quantifier_over_unpacked(any, *array, **b, ctx);
        }
        // any(S op x) and all(S op x) with S a set of its own (a sub-select's
        // values, a set-returning call's rows): the comparison is quantified over
        // each value of S, where the comparison alone holds when some value
        // satisfies it, which all() would then take for its answer.
        const parse::BinOp& comparison = **b;
        // A field read off the objects of a coalesce, union or conditional of
        // relative paths is a set of its own as well; an operator or a call
        // over such a set is a set of its values (`(select .friends.age) + 1`).
        const auto own_set = [&](const parse::Expr& e) {
            return reads_object_branches(e, ctx) || operand_holds(e, holds_own_set);
        };
        const bool left = own_set(comparison.left);
        // Both operands sets of their own (`(select User) = (select User filter …)`):
        // the comparison is quantified over every pair of their values, objects
        // by their ids.
        if (compares_values(comparison.op) && comparison.op != parse::BinOpKind::In &&
            comparison.op != parse::BinOpKind::NotIn && left && own_set(comparison.right)) {
            if (auto pairs = quantifier_over_pairs(any, comparison, ctx)) return pairs;
        }
        if (compares_values(comparison.op) && comparison.op != parse::BinOpKind::In &&
            comparison.op != parse::BinOpKind::NotIn && left != own_set(comparison.right)) {
            const parse::Expr& operand = left ? comparison.left : comparison.right;
            ir::IrExpr set = compile_expr_ctx(operand, ctx);
            // The comparison with the set's side read as each unnested row.
            const auto per_row = [&] {
                auto scope = open_scope();
                scopes.bind(kUnnestedElement, Binding::Value{ir::IrExpr(ir::IrExpr::RawSql{R"("_unnested"."v")"})});
                parse::BinOp each = comparison;
                (left ? each.left : each.right) = parse::Path::absolute(std::string(kUnnestedElement));
                return compile_expr_ctx(parse::Expr(std::move(each)), ctx);
            };
            // Read from an object, the call's rows come gathered into an array:
            // the rows are taken back out, each one value.
            if (auto* from = set.get_if<ir::IrExpr::ArrayFromSelect>(); from != nullptr && holds_row_call(operand)) {
                auto* gathered = from->source->get_if<ir::IrArraySource::Unnested>();
                if (gathered != nullptr && gathered->arrays.empty()) {
                    ir::IrExpr call_rows = std::move(gathered->value);
                    set = std::move(call_rows);
                }
            }
            // Rows that are arrays themselves (re_match_all) are each one value:
            // gathered into one array they would flatten into their elements.
            const auto rows = infer_ir_type(set);
            if (holds_row_call(operand) && rows && rows->ends_with("[]")) {
                return quantifier_over_call_rows(any, per_row(), std::move(set));
            }
            if (holds_row_call(operand)) set = rows_as_set(std::move(set));
            // Objects compare by what the comparison makes of them, not as unnested rows.
            const auto element = set_element_type(set);
            if (yields_array(set) && element && element->find('"') == std::string::npos && *element != "record") {
                return quantifier_over_unnested(any, per_row(), std::move(set));
            }
        }
    }
    // any(not (array_unpack(a) = 1)): the rows the argument gives at statement
    // level, one answer each, quantified as one set.
    if (ctx.is_free() && !ctx.in_shape_expr && holds_row_call(arg)) {
        ir::IrExpr rows = compile_expr_ctx(arg, ctx);
        if (!yields_array(rows)) rows = rows_as_set(std::move(rows));
        return quantifier_over_unnested(any, ir::IrExpr(ir::IrExpr::RawSql{R"("_unnested"."v")"}), std::move(rows));
    }
    return std::nullopt;
}

std::optional<ir::IrExpr> Compiler::quantifier_over_pairs(bool any, const parse::BinOp& comparison,
                                                         const ExprContext& ctx) {
    // Each side as the array its rows unnest; a side of another form (one
    // value, a composite's rows) keeps the general form.
    const auto array_of_rows = [&](const parse::Expr& operand) -> std::optional<ir::IrExpr> {
        ir::IrExpr rows = set_operand_rows(operand, ctx);
        auto* unnest = rows.get_if<ir::IrFunctionCall>();
        ir::IrExpr array = [&] {
            if (unnest != nullptr && unnest->name == "unnest" && !unnest->sql_template && unnest->args.size() == 1) {
                return std::move(unnest->args.front());
            }
            // One value (a sub-select of one row) is the array of it; a missing
            // one is a null that no comparison holds for.
            return ir::IrExpr(ir::IrExpr::Array{.elements = {std::move(rows)}});
        }();
        const auto element = set_element_type(array);
        if (!element || element->find('"') != std::string::npos || *element == "record") return std::nullopt;
        return array;
    };
    auto left = array_of_rows(comparison.left);
    if (!left) return std::nullopt;
    auto right = array_of_rows(comparison.right);
    if (!right) return std::nullopt;
    auto scope = open_scope();
    scopes.bind(kLeftElement, Binding::Value{ir::IrExpr(ir::IrExpr::RawSql{R"("_l"."v")"})});
    scopes.bind(kRightElement, Binding::Value{ir::IrExpr(ir::IrExpr::RawSql{R"("_r"."v")"})});
    const parse::BinOp per_pair{parse::Path::absolute(std::string(kLeftElement)), comparison.op,
                                parse::Path::absolute(std::string(kRightElement))};
    ir::IrExpr predicate = compile_expr_ctx(parse::Expr(per_pair), ctx);
    return quantifier_over_pairs_of(any, std::move(predicate), std::move(*left), std::move(*right));
}

// any(array_unpack(A) op R): the comparison reads each element as the column
// of the unnested rows.
ir::IrExpr Compiler::quantifier_over_unpacked(bool any, const parse::Expr& array, const parse::BinOp& comparison,
                                              const ExprContext& ctx) {
    ir::IrExpr compiled = compile_expr_ctx(array, ctx);
    auto scope = open_scope();
    scopes.bind(kUnnestedElement, Binding::Value{ir::IrExpr(ir::IrExpr::RawSql{R"("_unnested"."v")"})});
    const parse::BinOp per_element{parse::Path::absolute(std::string(kUnnestedElement)), comparison.op,
                                   comparison.right};
    ir::IrExpr predicate = compile_expr_ctx(parse::Expr(per_element), ctx);
    return quantifier_over_unnested(any, std::move(predicate), std::move(compiled));
}

}  // namespace zorva::compiler
