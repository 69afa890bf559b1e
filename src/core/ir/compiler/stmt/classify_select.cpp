// Which form a select statement takes. The forms are tested here, and only
// here, in their fixed order; each test reads the syntax tree and the schema
// and compiles nothing, except where a form can tell only by compiling: such a
// form is classified on its cheap part, and its compile declines to send the
// statement on to the forms after it (stmt/select_form.hpp marks them).
#include <algorithm>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/read/search_call.hpp"
#include "core/ir/compiler/stmt/dml_stmt.hpp"
#include "core/ir/compiler/stmt/field_chain.hpp"
#include "core/ir/compiler/stmt/select_form.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

bool names_alias(const schema::SchemaDescriptor& schema, std::string_view name) {
    return std::ranges::any_of(schema.aliases, [&](const schema::AliasDescriptor& alias) {
        return alias.name == name || schema::is_qualified_name(name, alias.module, alias.name);
    });
}

// `(select …).a.b`, or the same under a shape: fields read off an expression;
// under a shape, also a walk of other steps (`(select …)[is T] { … }`).
bool reads_fields(const parse::Expr& result) {
    if (const auto* shape = result.get_if<parse::Box<parse::ShapeExpr>>(); shape && (*shape)->expr) {
        return (*shape)->expr->is<parse::Expr::FieldAccess>() || (*shape)->expr->is<parse::Expr::PathStepOn>();
    }
    return result.is<parse::Expr::FieldAccess>();
}

bool is_search_call(const parse::Expr& result) {
    const parse::Expr* called = &result;
    if (const auto* s = result.get_if<parse::Box<parse::ShapeExpr>>(); s && (*s)->expr) called = &*(*s)->expr;
    const auto* call = called->get_if<parse::FunctionCall>();
    return call != nullptr && (is_call_of(*call, "vector", "search") || is_call_of(*call, "fts", "search"));
}

bool is_statement_assertion(const parse::Expr& result) {
    const auto* call = result.get_if<parse::FunctionCall>();
    return call != nullptr && is_std_call(*call) &&
           (call->name == "assert_exists" || call->name == "assert_distinct") && !call->args.empty() &&
           call->args.front().is<parse::Expr::SubQuery>();
}

// `f(array_unpack(…))`, one argument each, none by name.
bool aggregates_unpacked(const parse::Expr& result) {
    const auto* call = result.get_if<parse::FunctionCall>();
    if (!call || call->args.size() != 1 || !call->kwargs.empty()) return false;
    const auto* unpack = call->args[0].get_if<parse::FunctionCall>();
    return unpack && is_std_call(*unpack) && unpack->name == "array_unpack" && unpack->args.size() == 1 &&
           unpack->kwargs.empty();
}

// `count(assert_distinct(User.email))`, `count(enumerate(User.email))`: the
// assertion checks the path's values all together, enumerate numbers them all
// together, and the aggregate counts them once, not per object.
bool takes_whole_set(const parse::FunctionCall& call) {
    return is_std_call(call) && call.args.size() == 1 &&
           (call.name == "assert_exists" || call.name == "assert_distinct" || call.name == "enumerate");
}

bool aggregates_checked_set(const parse::Expr& result) {
    const auto* call = result.get_if<parse::FunctionCall>();
    if (call == nullptr || call->args.size() != 1 || !call->kwargs.empty()) return false;
    const auto* checked = call->args.front().get_if<parse::FunctionCall>();
    const bool single = checked != nullptr && is_std_call(*checked) && checked->name == "assert_single" &&
                        checked->args.size() == 1;
    return checked != nullptr && (takes_whole_set(*checked) || single) && checked->args.front().is<parse::Path>();
}

bool is_distinct(const parse::Expr& e) {
    const auto* u = e.get_if<parse::Box<parse::UnaryOp>>();
    return u != nullptr && (*u)->op == parse::UnaryOpKind::Distinct;
}

// `enumerate(str_upper(User.name))`: the function takes the values of every
// object as one set, which the rows of the path's root, one call each, would
// split into sets of one.
bool checks_computed_set(const parse::Expr& result) {
    // `assert_single(Order.qty % 2)`: one check of the values of every object.
    const auto single_of_computed = [](const parse::FunctionCall& c) {
        return is_std_call(c) && c.name == "assert_single" && c.args.size() == 1 &&
               !c.args.front().is<parse::Path>() && !c.args.front().is<parse::Expr::SubQuery>() &&
               !is_distinct(c.args.front());
    };
    const auto* call = result.get_if<parse::FunctionCall>();
    if (call != nullptr && call->args.size() == 1 && call->kwargs.empty()) {
        if (const auto* inner = call->args.front().get_if<parse::FunctionCall>();
            inner && (takes_whole_set(*inner) || single_of_computed(*inner))) {
            call = inner;
        }
    }
    if (call != nullptr && single_of_computed(*call)) return true;
    return call != nullptr && takes_whole_set(*call) && !call->args.front().is<parse::Path>() &&
           !call->args.front().is<parse::Expr::SubQuery>();
}

bool reads_shape_field(const parse::Expr& result) {
    const auto* access = result.get_if<parse::Expr::FieldAccess>();
    return access != nullptr && access->expr->is<parse::Box<parse::ShapeExpr>>();
}

}  // namespace

bool Compiler::clauses_range_over(const parse::SelectStmt& select, const parse::Expr& result) {
    const RootReads reads = root_reads(result);
    return std::ranges::any_of(clause_roots(select), [&](const std::string& root) {
        return std::ranges::find(reads.whole, root) != reads.whole.end() ||
               std::ranges::find(reads.each, root) != reads.each.end();
    });
}

SelectForm Compiler::classify_select(const parse::SelectStmt& select, const parse::Expr& result, bool distinct,
                                     SelectForm from) {
    using enum SelectForm;
    const auto tested = [&](SelectForm form) { return from <= form; };
    const auto* shape = result.get_if<parse::Box<parse::ShapeExpr>>();
    const parse::Expr* subject = shape && (*shape)->expr ? &*(*shape)->expr : nullptr;
    const bool plain = !distinct && !has_modifiers(select);

    if (subject != nullptr) {
        if (tested(AssertedFunctionShape)) {
            if (const auto* call = subject->get_if<parse::FunctionCall>(); call && asserts_over_call(*call)) {
                return AssertedFunctionShape;
            }
        }
        if (tested(ShapeMovedInside)) {
            if (const auto* inner = inner_select(*subject); inner && !has_modifiers(*inner) && !inner->lock &&
                                                           (inner->result.is<parse::Box<parse::ShapeExpr>>() ||
                                                            inner->result.is<parse::Box<parse::IfElse>>() ||
                                                            inner->result.is<parse::Expr::Union>())) {
                return ShapeMovedInside;
            }
        }
        if (tested(ShapesFlattened) && subject->is<parse::Box<parse::ShapeExpr>>()) return ShapesFlattened;
        if (tested(GroupProjection)) {
            if (const auto* sub = subject->get_if<parse::Expr::SubQuery>(); sub && sub->stmt->is<parse::GroupStmt>()) {
                return GroupProjection;
            }
        }
    }
    // Not where a filter or an ordering ranges over the objects of a type
    // whose paths the sets read: each object's own value is chosen then.
    if (tested(ValueSetConditional) && is_value_set_conditional(result) && !clauses_range_over(select, result)) {
        return ValueSetConditional;
    }

    // The subject without its shape; none for a shape without one.
    const parse::Expr* base = shape != nullptr ? subject : &result;
    if (tested(Alias) && base != nullptr) {
        if (const std::string* name = one_plain_name(*base); name && names_alias(schema, *name)) return Alias;
    }
    if (tested(QueryGlobal) && base != nullptr && base->is<parse::Expr::Global>()) return QueryGlobal;
    if (tested(StatementField) && reads_fields(result)) return StatementField;
    if (tested(FunctionObjects)) {
        if (const auto call = object_call_with_shape(result, {}); call && resolve_object_fn(*call->call) != nullptr) {
            return FunctionObjects;
        }
    }
    if (tested(Search) && is_search_call(result)) return Search;

    if (tested(SchemaCastShape) && subject != nullptr) {
        if (const auto* cast = subject->get_if<parse::Box<parse::TypeCast>>(); cast && schema_cast_target(**cast)) {
            return SchemaCastShape;
        }
    }
    if (tested(Cast)) {
        if (const auto* cast = result.get_if<parse::Box<parse::TypeCast>>()) {
            if (std::holds_alternative<parse::TypeExpr::Tuple>((*cast)->ty.node)) return Cast;
            // An array type is an expression like any other.
            if (const auto* named = std::get_if<parse::TypeExpr::Named>(&(*cast)->ty.node)) {
                const std::string name = qualified_text(*named);
                if (resolve_enum(name) != nullptr || resolve_named_tuple(name) != nullptr ||
                    resolve_scalar(name) != nullptr || schema_cast_target(**cast) != nullptr) {
                    return Cast;
                }
            }
        }
    }

    // Elements of a binding of tuples under clauses: each row's (BindingValues).
    const std::string* per_row = has_modifiers(select) ? binding_read_per_value(result) : nullptr;
    const auto* tuples = per_row != nullptr ? scopes.find_as<Binding::CteValues>(*per_row) : nullptr;
    const bool tuple_rows =
        tuples != nullptr && !tuples->tuple_elements.empty() && value_binding_name(result) == nullptr;
    if (const auto* path = result.get_if<parse::Path>(); path != nullptr && !tuple_rows) {
        const auto* first = path->steps.empty() ? nullptr : std::get_if<parse::PathStep::Name>(&path->steps[0].node);
        const auto* member = path->steps.size() == 2 ? std::get_if<parse::PathStep::Name>(&path->steps[1].node)
                                                     : nullptr;
        if (tested(EnumMember) && !path->partial && first != nullptr && member != nullptr &&
            resolve_enum(first->name) != nullptr) {
            return EnumMember;
        }
        if (tested(BoundFieldPath) && !path->partial && path->steps.size() >= 2) return BoundFieldPath;
        if (tested(Walk) && walk_path(result) != nullptr) return Walk;
    }
    if (tested(ShapedWalk) && subject != nullptr && walk_path(*subject) != nullptr) return ShapedWalk;

    if (tested(StatementAssertion) && is_statement_assertion(result)) return StatementAssertion;
    if (tested(UnpackedAggregate) && aggregates_unpacked(result)) return UnpackedAggregate;
    if (tested(ObjectSetMembership)) {
        if (const auto* b = result.get_if<parse::Box<parse::BinOp>>();
            b && ((*b)->op == parse::BinOpKind::In || (*b)->op == parse::BinOpKind::NotIn) &&
            object_set_name((*b)->left)) {
            return ObjectSetMembership;
        }
    }
    // So is one that reads a type's rows only beside `??` (`'y' if (User.age ?? 0) > 40
    // else 'n'`): every row's values, each a row of the statement. `??` of sets of
    // objects is read as a select of their union, below.
    const auto* coalesce = result.get_if<parse::Box<parse::BinOp>>();
    const bool objects_coalesced = coalesce != nullptr && (*coalesce)->op == parse::BinOpKind::Coalesce &&
                                   is_object_branch((*coalesce)->left) && is_object_branch((*coalesce)->right);
    if (tested(ExpressionOverPath) && (find_path_root_in_expr(result) || reads_coalesced_sets(result)) &&
        !aggregates_checked_set(result) && !checks_computed_set(result) && !objects_coalesced) {
        return ExpressionOverPath;
    }
    if (tested(TypeTest)) {
        const auto* test = result.get_if<parse::Expr::TypeIs>();
        const auto* path = test != nullptr ? test->expr->get_if<parse::Path>() : nullptr;
        const auto* name = path != nullptr && !path->partial && path->steps.size() == 1
                               ? std::get_if<parse::PathStep::Name>(&path->steps[0].node)
                               : nullptr;
        if (name != nullptr && !resolve_name_ref(name->name) &&
            unless_failed([&] { return &resolve_type(name->name); })) {
            return TypeTest;
        }
    }
    if (tested(ScalarUnion) && plain) {
        if (const auto* u = result.get_if<parse::Expr::Union>();
            u && (is_scalar_walk(*u->left) || is_scalar_walk(*u->right) || is_value_subselect(*u->left) ||
                  is_value_subselect(*u->right))) {
            return ScalarUnion;
        }
    }

    if (tested(ShapeField) && plain && reads_shape_field(result)) return ShapeField;
    if (tested(StatementSubject) && (shape == nullptr || subject != nullptr)) {
        std::vector<std::string> fields;
        if (const auto* sub = peel_fields(subject != nullptr ? *subject : result, fields).get_if<parse::Expr::SubQuery>()) {
            // A shape straight over a data-modifying statement is the select's own
            // subject; a select whose subject type has no name is read like this,
            // from its CTE; so are fields of a data-modifying statement, with a
            // shape or not.
            const bool read_from_cte =
                fields.empty() ? shape != nullptr && sub->stmt->is<parse::SelectStmt>() &&
                                     !unless_failed([&] { return dml_subject_type(*sub->stmt); })
                               : is_dml(*sub->stmt);
            if (read_from_cte) return StatementSubject;
        }
    }
    if (tested(Loop) && plain) {
        // A parenthesised loop or group selected as it is: the statement itself.
        if (const auto* sub = result.get_if<parse::Expr::SubQuery>();
            sub && (sub->stmt->is<parse::ForStmt>() || sub->stmt->is<parse::GroupStmt>())) {
            return Loop;
        }
    }

    // A binding of tuples selected whole is read row by row too; one of values is
    // the free select's own.
    if (const std::string* whole = value_binding_name(result);
        tested(BindingValues) && (select.filter || !select.order_by.empty() || tuple_rows) &&
        (whole == nullptr || cte_binding_type(*whole)->is_none())) {
        if (binding_read_per_value(result) != nullptr) return BindingValues;
    }
    check_union_type_compat(result);
    if (is_free_result(result) && !objects_coalesced) return FreeRows;
    return ObjectRows;
}

}  // namespace zorva::compiler
