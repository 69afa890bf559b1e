/*
 * Builds and recognises the IR shapes in which a set of values travels as one SQL array, and turns
 * such arrays into rows and back. yields_array is the question the rest leans on: as_array leaves
 * what it accepts alone and wraps a single value, while rows_as_array and unnest_set move between
 * rows and arrays. Recognition goes by node kind, call name and exact template text, so a builder
 * and its recogniser must change together. Many functions move out of their operands, so types and
 * tests are read before the move. The later functions decide how missing values, set literals and
 * comparisons behave over these arrays.
 */
#include "core/ir/compiler/expr/set_values.hpp"

#include <algorithm>
#include <string>

#include "common/left_spine.hpp"
#include "core/ir/aggregate_value.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/expr/aggregate_sql.hpp"
#include "core/ir/compiler/expr/conditions.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/failure.hpp"
#include "core/ir/present_collection.hpp"
#include "core/ir/row_calls.hpp"

namespace zorva::compiler {
namespace {

using parse::BinOpKind;

// For a null $1 the array is {NULL} and array_remove leaves {}, so a missing value becomes the
// empty set. is_one_value_set compares against this same text.
constexpr std::string_view kOneValueSet = "array_remove(ARRAY[$1], NULL)";

// One value made a set by `as_array`.
bool is_one_value_set(const ir::IrExpr& expr) {
    const auto* call = expr.get_if<ir::IrFunctionCall>();
    return call != nullptr && call->name == "array_remove" && call->sql_template == kOneValueSet;
}

// DISTINCT promises no order, so the order of the input's values is not kept.
constexpr std::string_view kDistinctSet = "ARRAY(SELECT DISTINCT v FROM unnest($1) AS _d(v))";

// A set made of another's values, each once, by `distinct_set`.
bool is_distinct_set(const ir::IrExpr& expr) {
    const auto* call = expr.get_if<ir::IrFunctionCall>();
    // The call's name is not looked at; the template alone marks it. The argument must itself be a
    // set, since the same template over something else proves nothing about its values.
    return call != nullptr && call->sql_template == kDistinctSet && call->args.size() == 1 &&
           yields_array(call->args.front());
}

// `assert_exists(S)` or `assert_distinct(S)` of the internal schema over a set:
// the set, once checked.
bool is_checked_set(const ir::IrExpr& expr) {
    const auto* call = expr.get_if<ir::IrFunctionCall>();
    return call != nullptr && call->schema == "_zorva" && !call->sql_template &&
           (call->name == "assert_exists" || call->name == "assert_distinct") && !call->args.empty() &&
           yields_array(call->args.front());
}

// A value that is an array element as it stands: a parameter or a literal, or
// one of them cast to a built-in type whose values are neither arrays (which
// ARRAY[...] would stack into one more dimension) nor jsonb (read back as
// JSON, not as a plain value).
bool is_plain_value(const ir::IrExpr& expr) {
    // The recursion below ends here, so a parameter under several casts is still plain as long as
    // each cast's type passes.
    if (expr.is<ir::IrExpr::Param>() || expr.is<ir::IrLiteral>()) return true;
    const auto* boxed = expr.get_if<ir::Box<ir::IrTypeCast>>();
    if (boxed == nullptr) return false;
    const ir::IrTypeCast& cast = **boxed;
    const std::string_view type = cast.pg_type;
    // "int8" passes, "int8[]" fails on its closing bracket, and a type name written with a double
    // quote is taken as not built in.
    return !cast.tuple_shape && type != "jsonb" && !type.ends_with(']') && type.find('"') == std::string_view::npos &&
           is_plain_value(cast.expr);
}

// Looks through casts down to a parameter, whose value is known only at run time. A literal null
// node answers false here; is_no_value is the test for that.
bool may_be_null(const ir::IrExpr& expr) {
    if (const auto* boxed = expr.get_if<ir::Box<ir::IrTypeCast>>()) return may_be_null((**boxed).expr);
    return expr.is<ir::IrExpr::Param>();
}

// Without `drop_nulls`, `unnest(ARRAY[...])`; with it, and a value that may be
// null, the array of the values that are not. ARRAY(...) over the one scan
// keeps the values' order, and needs no equality of their type (array_remove
// would).
ir::IrExpr unnest_values(std::vector<ir::IrExpr>& values, bool drop_nulls) {
    ir::IrFunctionCall call;
    call.name = "unnest";
    // The first value with a known type names the type of the rows; later values are not compared
    // with it.
    for (const auto& v : values) {
        if (const auto type = infer_ir_type(v)) {
            call.return_pg_type = std::string(*type);
            break;
        }
    }
    // This has to run before the values are moved into the array below.
    if (drop_nulls && std::ranges::any_of(values, may_be_null)) {
        // With parameters holding NULL and 2, the inner select gives {2} and the call one row; a
        // bare unnest would give a null row as well.
        call.sql_template = "unnest(ARRAY(SELECT v FROM unnest($1) AS _set(v) WHERE v IS NOT NULL))";
        call.template_selects = true;
    }
    call.args.push_back(ir::IrExpr(ir::IrExpr::Array{std::move(values)}));
    values.clear();
    return ir::IrExpr(std::move(call));
}

}  // namespace

void refuse_array_rows() {
    fail(error::VexlError::type(
        "rows that are arrays (a call that gives arrays, an array built over a set) cannot be gathered into one set "
        "here: one array of them would be an array of two dimensions; read them as a statement's rows"));
}

bool may_be_no_value(const ir::IrExpr& expr) { return may_be_null(expr); }

// True for a null node, bare or under one cast. A parameter is not one, as it may hold a value.
bool is_no_value(const ir::IrExpr& expr) {
    if (expr.is<ir::IrExpr::Null>()) return true;
    const auto* cast = expr.get_if<ir::Box<ir::IrTypeCast>>();
    return cast != nullptr && (*cast)->expr.is<ir::IrExpr::Null>();
}

// Tells whether the expression is already a set held as an array, so that it must not be wrapped
// in another ARRAY[...]. A single value wrapped by as_array does not count on its own, only as the
// other branch of a choice.
bool yields_array(const ir::IrExpr& expr) {
    if (expr.is<ir::IrExpr::ArrayFromSelect>()) return true;
    if (is_checked_set(expr) || is_distinct_set(expr)) return true;
    const auto* ie = expr.get_if<ir::Box<ir::IrIfElse>>();
    if (!ie) return false;
    const ir::IrExpr& a = (*ie)->if_;
    const ir::IrExpr& b = (*ie)->else_;
    const bool a_values = yields_array(a);
    const bool b_values = yields_array(b);
    const auto other = [](const ir::IrExpr& e) { return is_no_value(e) || is_one_value_set(e); };
    // At least one branch must be a set, and the other a set, a null or a one-value set.
    // ARRAY(SELECT ...) against NULL passes; two one-value sets do not, nor does a set against a
    // plain column.
    return (a_values || b_values) && (a_values || other(a)) && (b_values || other(b));
}

// A tuple's own condition is its elements' (each leaf is asked whether it is
// there); anything else, an array among them, keeps the condition it was built
// with.
void tuple_leaves(ir::IrExpr& operand, std::vector<ir::IrExpr*>& out) {
    const auto* built = ir::as_built(operand).get_if<ir::IrExpr::Row>();
    if (built == nullptr || built->is_free_object) {
        out.push_back(&operand);
        return;
    }
    // The operand is replaced by its built row before pointers to its elements are taken. Those
    // pointers lead into the operand, so the caller must not move or reassign it while using them.
    operand = ir::take_built(std::move(operand));
    auto* row = operand.get_if<ir::IrExpr::Row>();
    for (ir::IrExpr& element : row->elements) tuple_leaves(element, out);
}

// True for an array over an object select, or over a walk whose result is an object; a walk that
// reads a scalar answers false.
bool gathers_objects(const ir::IrExpr& expr) {
    const auto* from = expr.get_if<ir::IrExpr::ArrayFromSelect>();
    if (from == nullptr) return false;
    if (from->source->is<ir::IrArraySource::ObjectSelect>()) return true;
    const auto* walk = from->source->get_if<ir::IrArraySource::PathSelect>();
    return walk != nullptr && walk->path->result.is<ir::IrPathResult::Object>();
}

// Searches nested tuples too, but not free objects. Arrays of objects are passed over, so only
// sets of values count.
bool tuple_holds_set(const ir::IrExpr& value) {
    const auto* row = ir::as_built(value).get_if<ir::IrExpr::Row>();
    if (row == nullptr || row->is_free_object) return false;
    return std::ranges::any_of(row->elements, [](const ir::IrExpr& e) {
        return (yields_array(e) && !gathers_objects(e)) || tuple_holds_set(e);
    });
}

std::optional<std::string> set_element_type(const ir::IrExpr& set) {
    // Checking a set or dropping its duplicates leaves the element type as it was, so those
    // wrappers are peeled off and the type is read from the set inside.
    const ir::IrExpr* e = &set;
    while (is_checked_set(*e) || is_distinct_set(*e)) e = &e->get_if<ir::IrFunctionCall>()->args.front();
    auto t = ir_value_type(*e);
    if (!t || !t->ends_with("[]")) return std::nullopt;
    // Cuts the two characters of "[]": "int8[]" becomes "int8".
    t->resize(t->size() - 2);
    return t;
}

ir::IrExpr distinct_set(ir::IrExpr set) {
    ir::IrFunctionCall call;
    call.name = "array";
    // The result has the set's own array type, read before the set is moved into the arguments.
    call.return_pg_type = ir_value_type(set);
    call.args.push_back(std::move(set));
    call.sql_template = std::string(kDistinctSet);
    call.template_selects = true;
    return ir::IrExpr(std::move(call));
}

// The inverse question to yields_array: a set comes back unchanged, and one value becomes an array
// of one element, or of none when it is null.
ir::IrExpr as_array(ir::IrExpr expr) {
    if (yields_array(expr)) return expr;
    ir::IrFunctionCall call;
    call.name = "array_remove";
    // An element type "int8" gives "int8[]". With no inferred type the call stays untyped, and
    // set_element_type then has nothing to report.
    if (const auto type = infer_ir_type(expr)) call.return_pg_type = std::string(literal_sentinel_to_pg(*type)) + "[]";
    call.args.push_back(std::move(expr));
    call.sql_template = std::string(kOneValueSet);
    return ir::IrExpr(std::move(call));
}

// Undoes a gathering that changes nothing: when the set reads just the "v" column of one unnested
// array, that array is the answer. Otherwise the set comes back as it was.
ir::IrExpr elements_array(ir::IrExpr set) {
    auto* from = set.get_if<ir::IrExpr::ArrayFromSelect>();
    auto* unnested = from != nullptr ? from->source->get_if<ir::IrArraySource::Unnested>() : nullptr;
    if (unnested == nullptr || unnested->arrays.size() != 1) return set;
    const auto* value = unnested->value.get_if<ir::IrExpr::ColumnRef>();
    // A value from another alias or column is not the array's own element, so the shortcut would
    // change the result.
    if (value == nullptr || value->alias != unnested->arrays.front().first || value->column != "v") return set;
    ir::IrExpr array = std::move(unnested->arrays.front().second);
    return array;
}

ir::IrExpr first_nonempty(ir::IrExpr a, ir::IrExpr b) {
    ir::IrFunctionCall nonempty;
    nonempty.name = "cardinality";
    // The condition takes a copy, because `a` is moved into the chosen branch below; its SQL
    // therefore appears twice. An empty `a` gives 0 > 0, and a null one gives null, so both choose
    // `b`.
    nonempty.args.push_back(a);
    nonempty.sql_template = "(cardinality($1) > 0)";
    return ir::IrExpr(ir::IrIfElse{.condition = ir::IrExpr(std::move(nonempty)), .if_ = std::move(a), .else_ = std::move(b)});
}

// Turns a set back into rows, typed by its element. The type is read before the set is moved.
ir::IrExpr unnest_set(ir::IrExpr set) {
    ir::IrFunctionCall call;
    call.name = "unnest";
    call.return_pg_type = set_element_type(set);
    call.args.push_back(std::move(set));
    return ir::IrExpr(std::move(call));
}

// Returns a pointer into the expression, so that a caller can move the array out or replace it in
// place; null when the expression does not unpack an array.
ir::IrExpr* unpacked_array(ir::IrExpr& expr) {
    return ir::unpacks_array(expr) ? &expr.get_if<ir::IrFunctionCall>()->args.front() : nullptr;
}

ir::IrExpr rows_as_array(ir::IrExpr expr) {
    // unnest(x) gathered again is x itself, so the array is taken out directly and no subquery is
    // built.
    if (ir::IrExpr* array = unpacked_array(expr)) return std::move(*array);
    if (ir::runs_row_call(expr)) {
        std::optional<std::string> type = ir_value_type(expr);
        // Rows of type "int8[]" would gather into a two-dimensional array, which unnest flattens
        // to single numbers, losing where each row ended.
        if (type && type->ends_with("]")) refuse_array_rows();
        std::vector<ir::IrExpr> rows;
        rows.push_back(std::move(expr));
        ir::IrExpr out = ir::build::select_template_call("ARRAY(SELECT $1)", std::move(rows));
        if (type && !type->ends_with("]")) out.get_if<ir::IrFunctionCall>()->return_pg_type = *type + "[]";
        return out;
    }
    return yields_array(expr) ? std::move(expr) : as_array(std::move(expr));
}

// Makes the rows vanish where `present` does not hold. PostgreSQL refuses set-returning calls
// inside CASE, so the condition is pushed down to the array being unpacked: unnest(CASE WHEN
// present THEN x ELSE NULL END), and unnest of null gives no rows.
void rows_only_where(const ir::IrExpr& present, ir::IrExpr& rows) {
    if (ir::IrExpr* array = unpacked_array(rows)) {
        *array = ir::build::if_else(present, std::move(*array), ir::build::null());
        return;
    }
    if (auto* cast = rows.get_if<ir::Box<ir::IrTypeCast>>()) return rows_only_where(present, (*cast)->expr);
    if (auto* u = rows.get_if<ir::Box<ir::IrUnaryOp>>()) return rows_only_where(present, (*u)->operand);
    // Either side may be the one that gives the rows, so both are visited; a side with none, such
    // as a column, is left as it is.
    if (auto* b = rows.get_if<ir::Box<ir::IrBinOp>>()) {
        rows_only_where(present, (*b)->left);
        return rows_only_where(present, (*b)->right);
    }
    std::vector<ir::IrExpr>* parts = nullptr;
    if (auto* array = rows.get_if<ir::IrExpr::Array>()) parts = &array->elements;
    if (auto* row = rows.get_if<ir::IrExpr::Row>()) parts = &row->elements;
    auto* call = rows.get_if<ir::IrFunctionCall>();
    if (call != nullptr && call->gives_rows) {
        // Any other call's rows are read as an array's, which CASE takes.
        std::optional<std::string> type = ir_value_type(rows);
        // The row type was read above, since `rows` is moved from here and then assigned anew.
        ir::IrExpr array = ir::build::if_else(present, rows_as_array(std::move(rows)), ir::build::null());
        std::vector<ir::IrExpr> args;
        args.push_back(std::move(array));
        rows = ir::build::call("unnest", std::move(args), std::move(type));
        return;
    }
    // A call whose template holds its own SELECT is not entered: rows made inside that select are
    // not rows of this expression.
    if (call != nullptr && !call->template_selects) parts = &call->args;
    if (parts == nullptr) return;
    for (ir::IrExpr& part : *parts) {
        if (ir::runs_row_call(part)) rows_only_where(present, part);
    }
}

// Picks a branch once for each condition value and joins the picks into one array. Conditions
// {true, false} with {1, 2} and {3} give the values 1, 2 and 3; no conditions give an empty array,
// and a null condition takes the else values.
ir::IrExpr chosen_per_condition(ir::IrExpr conditions, ir::IrExpr if_values, ir::IrExpr else_values) {
    std::optional<std::string> type = ir_value_type(if_values);
    // The if values may be an untyped null, so the else values are asked next.
    if (!type || !type->ends_with("[]")) type = ir_value_type(else_values);
    std::vector<ir::IrExpr> args;
    args.push_back(std::move(conditions));
    args.push_back(std::move(if_values));
    args.push_back(std::move(else_values));
    ir::IrExpr chosen = ir::build::select_template_call(
        "ARRAY(SELECT _r.v FROM unnest($1) AS _c(c), LATERAL unnest(CASE WHEN _c.c THEN $2 ELSE $3 END) AS _r(v))",
        std::move(args));
    if (type && type->ends_with("[]")) chosen.get_if<ir::IrFunctionCall>()->return_pg_type = std::move(type);
    return chosen;
}

// A single plain condition that is null becomes {} in rows_as_array, so it yields no rows at all
// instead of the else rows.
ir::IrExpr conditional_rows(ir::IrExpr condition, ir::IrExpr if_, ir::IrExpr else_) {
    return unnest_set(chosen_per_condition(rows_as_array(std::move(condition)), rows_as_array(std::move(if_)),
                                           rows_as_array(std::move(else_))));
}

void objects_by_id(ir::IrExpr& array) {
    auto* from = array.get_if<ir::IrExpr::ArrayFromSelect>();
    auto* walk = from != nullptr ? from->source->get_if<ir::IrArraySource::PathSelect>() : nullptr;
    const auto* object = walk != nullptr ? walk->path->result.get_if<ir::IrPathResult::Object>() : nullptr;
    if (object == nullptr) return;
    // The new column is built from `object->alias` before the assignment destroys the object
    // result that `object` points into. From here on values_walk accepts this walk, as its result
    // is a scalar.
    walk->path->result = ir::IrPathResult::Scalar{ir::build::col(object->alias, "id", "uuid"), std::nullopt};
}

namespace {

// A walk through a multi-link, a backlink, a function or a lateral step, with
// no limit of one.
bool reaches_several(const ir::IrPathSelect& walk) {
    const auto* limit = walk.limit ? walk.limit->get_if<ir::IrLiteral>() : nullptr;
    const auto* n = limit != nullptr ? std::get_if<std::int64_t>(&limit->value) : nullptr;
    // Only a literal limit proves this; a limit given by a parameter leaves the question to the
    // joins below.
    if (n != nullptr && *n <= 1) return false;
    // An aggregate of the rows it reaches is one row, however many they are.
    const auto* read = walk.result.get_if<ir::IrPathResult::Scalar>();
    // An offset or a limit rules this shortcut out, and the joins then decide.
    if (read != nullptr && !walk.offset && !walk.limit && ir::is_aggregate_value(read->value)) return false;
    return std::ranges::any_of(walk.joins, [](const ir::IrPathJoin& join) {
        return !join.is<ir::IrPathJoin::Single>();
    });
}

}  // namespace

// Rewrites only walks that reach objects and may reach several; a walk to one object stays a
// scalar subquery.
void object_walk_as_set(ir::IrExpr& expr) {
    auto* sub = expr.get_if<ir::IrExpr::PathSubquery>();
    if (sub == nullptr || !sub->path->result.is<ir::IrPathResult::Object>() || !reaches_several(*sub->path)) return;
    ir::IrExpr set = ir::build::array_from(ir::IrArraySource::PathSelect{std::move(sub->path)});
    expr = std::move(set);
}

// Unlike object_walk_as_set, this takes scalar walks too, and objects are read by their id, so the
// result is an array of plain values.
void walk_as_set(ir::IrExpr& expr) {
    auto* sub = expr.get_if<ir::IrExpr::PathSubquery>();
    if (sub == nullptr || !reaches_several(*sub->path)) return;
    ir::IrExpr set = ir::build::array_from(ir::IrArraySource::PathSelect{std::move(sub->path)});
    objects_by_id(set);
    expr = std::move(set);
}

ir::IrPathSelect* values_walk(ir::IrExpr& expr) {
    auto* from = expr.get_if<ir::IrExpr::ArrayFromSelect>();
    auto* walk = from != nullptr ? from->source->get_if<ir::IrArraySource::PathSelect>() : nullptr;
    return walk != nullptr && walk->path->result.is<ir::IrPathResult::Scalar>() ? walk->path.get() : nullptr;
}

// Finds a set gathered straight from a row call whose rows are themselves arrays, and returns that
// call; null for other sets and for rows of unknown type.
const ir::IrExpr* gathered_array_rows(const ir::IrExpr& set) {
    const auto* from = set.get_if<ir::IrExpr::ArrayFromSelect>();
    const auto* gathered = from != nullptr ? from->source->get_if<ir::IrArraySource::Unnested>() : nullptr;
    if (gathered == nullptr || !gathered->arrays.empty() || !ir::runs_row_call(gathered->value)) return nullptr;
    const auto type = ir_value_type(gathered->value);
    return type && type->ends_with("]") ? &gathered->value : nullptr;
}

ir::IrExpr one_value_of_set(ir::IrExpr set) {
    std::optional<std::string> type = set_element_type(set);
    std::vector<ir::IrExpr> args;
    args.push_back(std::move(set));
    // As a scalar subquery this is null for an empty set, hence `may_give_none`, and PostgreSQL
    // raises an error when the set holds more than one value.
    ir::IrExpr one = ir::build::select_template_call("(SELECT unnest($1))", std::move(args));
    auto* call = one.get_if<ir::IrFunctionCall>();
    call->return_pg_type = std::move(type);
    call->may_give_none = true;
    return one;
}

// The reverse of walk_as_set's wrapping: the same walk, read as a subquery again. Expressions that
// are not walks come back unchanged.
ir::IrExpr set_walk_as_scalar(ir::IrExpr expr) {
    auto* from = expr.get_if<ir::IrExpr::ArrayFromSelect>();
    auto* path = from ? from->source->get_if<ir::IrArraySource::PathSelect>() : nullptr;
    if (!path) return expr;
    return ir::IrExpr(ir::IrExpr::PathSubquery{std::move(path->path)});
}

// Errs towards true: a shape not handled here counts as possibly null, which costs a needless
// check but never drops one.
bool may_be_missing(const ir::IrExpr& value, const RequiredColumn& required) {
    if (value.is<ir::IrLiteral>() || value.is<ir::IrExpr::EnumLiteral>() || value.is<ir::IrExpr::Array>()) {
        return false;
    }
    if (const auto* col = value.get_if<ir::IrExpr::ColumnRef>()) return col->column != "id" && !required(*col);
    // A tuple built of values that are all there.
    if (const auto* row = value.get_if<ir::IrExpr::Row>()) {
        return std::ranges::any_of(row->elements, [&](const ir::IrExpr& e) { return may_be_missing(e, required); });
    }
    // The rows of an unpacked array: a set holds no empty value.
    if (ir::unpacks_array(value)) return false;
    if (const auto* cast = value.get_if<ir::Box<ir::IrTypeCast>>()) return may_be_missing((*cast)->expr, required);
    if (const auto* u = value.get_if<ir::Box<ir::IrUnaryOp>>()) {
        // EXISTS gives true or false even over nothing, so its operand does not matter.
        return (*u)->op != parse::UnaryOpKind::Exists && may_be_missing((*u)->operand, required);
    }
    // Whichever branch is chosen; a condition without a value chooses the last.
    if (const auto* choice = value.get_if<ir::Box<ir::IrIfElse>>()) {
        return may_be_missing((*choice)->if_, required) || may_be_missing((*choice)->else_, required);
    }
    if (const auto* b = value.get_if<ir::Box<ir::IrBinOp>>()) {
        // Folded up the chain: `??` has no value only where neither side has one,
        // any other operator where either side has none.
        const auto spine = left_spine(**b);
        bool missing = may_be_missing(spine.back()->left, required);
        for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
            const bool right = may_be_missing((*it)->right, required);
            missing = (*it)->op == parse::BinOpKind::Coalesce ? missing && right : missing || right;
        }
        return missing;
    }
    return true;
}

// A null left in a tested list turns a failed match into null: 2 = ANY({1, NULL}) is null, where 2
// = ANY({1}) is false.
ir::IrExpr present_elements(ir::IrExpr list) {
    ir::IrFunctionCall call;
    call.name = "array_remove";
    if (const auto type = infer_ir_type(list)) call.return_pg_type = std::string(*type);
    call.args.push_back(std::move(list));
    call.sql_template = "array_remove($1, NULL)";
    return ir::IrExpr(std::move(call));
}

ir::IrExpr set_literal_values(std::vector<ir::IrExpr> elements, const RequiredColumn& required) {
    // These rewrites come first because they can turn an element into a set, which decides the
    // branch taken below.
    for (ir::IrExpr& e : elements) {
        object_walk_as_set(e);
        objects_by_id(e);
    }
    if (std::ranges::none_of(elements, [](const ir::IrExpr& e) { return yields_array(e); })) {
        // Asked before the elements are moved into the list; when none can be null the
        // array_remove is left out.
        const bool missing =
            std::ranges::any_of(elements, [&](const ir::IrExpr& e) { return may_be_missing(e, required); });
        ir::IrExpr list(ir::IrExpr::Array{std::move(elements)});
        return missing ? present_elements(std::move(list)) : std::move(list);
    }
    // Untyped, as a list of values is: the elements are not checked against the
    // tested value.
    std::optional<ir::IrExpr> joined;
    // Elements 1, a walk and 2 become (({1} || walk) || {2}). At least one element is a set here,
    // so `joined` is filled by the end.
    for (ir::IrExpr& e : elements) {
        ir::IrExpr values = as_array(std::move(e));
        if (!joined) {
            joined = std::move(values);
            continue;
        }
        ir::IrFunctionCall cat;
        cat.name = "array_cat";
        cat.args.push_back(std::move(*joined));
        cat.args.push_back(std::move(values));
        cat.sql_template = "($1 || $2)";
        joined = ir::IrExpr(std::move(cat));
    }
    return std::move(*joined);
}

ir::IrExpr when_present(const ir::IrExpr& value, ir::IrExpr test, const RequiredColumn& required) {
    // Without the guard a null value against an empty array would answer false, as NULL =
    // ANY('{}') does, instead of having no answer.
    if (yields_array(value) || !may_be_missing(value, required)) return test;
    return ir::build::if_else(ir_is_not_null(value), std::move(test), ir::build::null());
}

bool compares_values(BinOpKind op) noexcept {
    switch (op) {
        case BinOpKind::Eq:
        case BinOpKind::Ne:
        case BinOpKind::Lt:
        case BinOpKind::Le:
        case BinOpKind::Gt:
        case BinOpKind::Ge:
        case BinOpKind::Like:
        case BinOpKind::Ilike:
        case BinOpKind::NotLike:
        case BinOpKind::NotIlike:
        case BinOpKind::In:
        case BinOpKind::NotIn:
        case BinOpKind::CoalesceEq:
        case BinOpKind::CoalesceNe: return true;
        default: return false;
    }
}

// CoalesceNe needs no case when the operator comes from set_comparison, which has already made it
// a negated CoalesceEq.
BinOpKind value_by_value(BinOpKind per_value) noexcept {
    return per_value == BinOpKind::CoalesceEq ? BinOpKind::Eq : per_value;
}

SetComparison set_comparison(BinOpKind op, bool left_set, bool right_set) noexcept {
    switch (op) {
        // Inequality is an equality with its answer turned round. Tested value by value, {1, 2} !=
        // 2 would hold for 1 although 2 is among the values.
        case BinOpKind::Ne: return {.per_value = BinOpKind::Eq, .negated = true};
        case BinOpKind::CoalesceNe: return {.per_value = BinOpKind::CoalesceEq, .negated = true};
        case BinOpKind::In:
        case BinOpKind::NotIn:
            // The right operand is the set tested against; a left operand of one
            // value is or is not one of its values.
            if (!left_set && right_set) return {.per_value = BinOpKind::Eq, .negated = op == BinOpKind::NotIn};
            return {.per_value = op, .right_whole = true};
        default: return {.per_value = op};
    }
}

ir::IrExpr any_true(ir::IrExpr condition) {
    if (!yields_array(condition)) return condition;
    // Over the truth values of a walk: whether the walk has a row where it is true.
    if (ir::IrPathSelect* walk = values_walk(condition); walk != nullptr && !walk->offset && !walk->limit) {
        auto& read = std::get<ir::IrPathResult::Scalar>(walk->result.node);
        // As a filter, a null truth value drops its row just as false does. The value is moved
        // out, so a constant takes its place next.
        walk->filter = walk->filter ? ir::build::and_(std::move(*walk->filter), std::move(read.value)) : std::move(read.value);
        read.value = ir::build::int64(1);
        read.tuple_shape.reset();
        // Order and duplicates cannot change whether a row exists.
        walk->order_by.clear();
        walk->distinct = false;
        return ir::build::unary(ir::UnaryOpKind::Exists, set_walk_as_scalar(std::move(condition)));
    }
    return quantifier_over_tests(true, std::move(condition));
}

std::optional<ir::IrExpr> plain_values_as_rows(std::vector<ir::IrExpr>& values) {
    if (values.empty() || !std::ranges::all_of(values, is_plain_value)) return std::nullopt;
    // One value that cannot be null is already one row and needs no unnest; a lone parameter does,
    // so that null gives no row.
    if (values.size() < 2 && !may_be_null(values.front())) return std::nullopt;
    return unnest_values(values, true);
}

std::optional<ir::IrFreeExpr> plain_rows_as_one(std::vector<ir::IrFreeExpr>& rows) {
    const auto plain = [](const ir::IrFreeExpr& row) {
        const auto* scalar = row.get_if<ir::IrFreeExpr::Scalar>();
        return scalar != nullptr && is_plain_value(scalar->value);
    };
    // Tested before anything is moved, so on nullopt the caller still has its rows intact. Rows 1,
    // 2 and 3 become the single row expression unnest(ARRAY[1, 2, 3]).
    if (rows.size() < 2 || !std::ranges::all_of(rows, plain)) return std::nullopt;
    std::vector<ir::IrExpr> values;
    values.reserve(rows.size());
    for (auto& row : rows) values.push_back(std::move(row.get_if<ir::IrFreeExpr::Scalar>()->value));
    rows.clear();
    return ir::IrFreeExpr(ir::IrFreeExpr::Scalar{unnest_values(values, true)});
}

}  // namespace zorva::compiler
