// The cardinality assertion at the heart of a shape element's value:
// `assert_exists(.author) { name }` or `(select assert_distinct(.tags) limit 2)`.
// The call is lifted out so the element compiles as its plain argument and the
// check wraps the resulting column.
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

bool recognised(const parse::FunctionCall& call) {
    return (call.name == "assert_exists" || call.name == "assert_distinct") &&
           (!call.module || *call.module == "std") && call.args.size() == 1;
}

parse::Expr reselected(const parse::SelectStmt& select, parse::Expr result, bool paged) {
    parse::SelectStmt out{.result = std::move(result), .filter = select.filter, .order_by = select.order_by,
                          .offset = std::nullopt, .limit = std::nullopt, .lock = select.lock};
    if (paged) {
        out.offset = select.offset;
        out.limit = select.limit;
    }
    return parse::Expr(parse::Expr::SubQuery{parse::Stmt(std::move(out))});
}

// Whether a compiled element yields objects, so the assertion can wrap its
// column; a scalar value is left to the plain call.
bool yields_objects(const ir::IrShapePointer& pointer) {
    const ir::IrShapePointer* p = &pointer;
    while (const auto* asserted = p->get_if<ir::Box<ir::IrAssertedPointer>>()) p = &(*asserted)->inner;
    if (p->is<ir::IrSingleLinkPointer>() || p->is<ir::IrMultiLinkPointer>()) return true;
    const auto* computed = p->get_if<ir::IrComputedPointer>();
    if (computed == nullptr) return false;
    const ir::IrExpr& x = computed->expr;
    if (x.is<ir::IrExpr::ObjectPathUnion>() || x.is<ir::IrExpr::ObjectPathSubquery>() ||
        x.is<ir::IrExpr::ObjectSubquery>()) {
        return true;
    }
    const auto* array = x.get_if<ir::IrExpr::ArrayFromSelect>();
    if (array == nullptr) return false;
    const ir::IrArraySource& source = *array->source;
    if (source.is<ir::IrArraySource::ObjectFunction>() || source.is<ir::IrArraySource::ObjectSelect>()) return true;
    const auto* path = source.get_if<ir::IrArraySource::PathSelect>();
    return path != nullptr && path->path->result.is<ir::IrPathResult::Object>();
}

}  // namespace

std::optional<ir::IrShapePointer> Compiler::try_asserted_shape_value(const ShapeScope& shape_scope,
                                                                     const parse::Expr& value,
                                                                     const parse::ShapeElement& element,
                                                                     const schema::TypeDescriptor& type,
                                                                     std::string_view alias, std::string_view module) {
    auto found = asserted_pointer_expr(value, {});
    if (!found) return std::nullopt;
    const auto compiled = [&](const parse::Expr& v) {
        parse::ShapeElement plain = element;
        plain.compexpr = v;
        plain.nested.reset();
        return unless_failed([&] { return compile_shape_element(shape_scope, plain, type, alias, module); });
    };
    // A value that is no object set compiles again below as the plain call; the
    // aliases of this attempt are given back so that its SQL does not shift.
    const auto aliases_before = alias_counter;
    auto inner = compiled(found->inner);
    if (!inner || !yields_objects(*inner)) {
        alias_counter = aliases_before;
        return std::nullopt;
    }
    // A page of the asserted set says nothing of the whole set: the check reads
    // it without the sub-select's offset and limit.
    std::optional<ir::IrShapePointer> check;
    if (found->inner_unpaged) {
        check = compiled(*found->inner_unpaged);
        if (!check) {
            alias_counter = aliases_before;
            return std::nullopt;
        }
    }
    auto message = assert_message(found->call, ExprContext::bound(type, alias, shape_scope));
    return ir::IrShapePointer(ir::IrAssertedPointer{.fn_name = found->call.name, .inner = std::move(*inner),
                                                    .check = std::move(check), .message = std::move(message)});
}

std::optional<AssertedValue> Compiler::asserted_pointer_expr(const parse::Expr& value,
                                                             std::span<const parse::ShapeElement> shape) {
    if (const auto* shaped = value.get_if<parse::Box<parse::ShapeExpr>>()) {
        const auto& subject = (*shaped)->expr;
        if (!subject) return std::nullopt;
        if (!subject->is<parse::Expr::SubQuery>() && !subject->is<parse::FunctionCall>()) return std::nullopt;
        return asserted_pointer_expr(*subject, (*shaped)->elements);
    }
    if (const auto* call = value.get_if<parse::FunctionCall>()) {
        if (!recognised(*call)) return std::nullopt;
        const parse::Expr& arg = call->args[0];
        if (shape.empty() || arg.is<parse::Box<parse::ShapeExpr>>()) return AssertedValue{*call, arg, std::nullopt};
        parse::ShapeExpr pushed{.expr = arg, .elements = {shape.begin(), shape.end()}, .marker_offset = std::nullopt};
        return AssertedValue{*call, parse::Expr(parse::Box<parse::ShapeExpr>(std::move(pushed))), std::nullopt};
    }
    if (const auto* sub = value.get_if<parse::Expr::SubQuery>()) {
        const auto* select = sub->stmt->get_if<parse::SelectStmt>();
        if (select == nullptr) return std::nullopt;
        auto found = asserted_pointer_expr(select->result, shape);
        if (!found) return std::nullopt;
        std::optional<parse::Expr> unpaged;
        if (select->offset || select->limit) unpaged = reselected(*select, found->inner, false);
        return AssertedValue{std::move(found->call), reselected(*select, std::move(found->inner), true),
                             std::move(unpaged)};
    }
    return std::nullopt;
}

}  // namespace zorva::compiler
