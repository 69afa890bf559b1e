// The (column, value) rows an insert, an update or a conflict's `else` branch
// writes, one per shape element. Junction-kept links never reach here: the
// statements take them out first.
#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/empty_set.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/stmt/assignments.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::compiler {
namespace {

const char* op_text(parse::ShapeOp op) { return op == parse::ShapeOp::Append ? "+=" : "-="; }

}  // namespace

const std::string* assigned_pointer_name(const parse::ShapeElement& element) {
    if (element.path.steps.size() != 1) return nullptr;
    const auto* name = std::get_if<parse::PathStep::Name>(&element.path.steps[0].node);
    return name ? &name->name : nullptr;
}

std::vector<ir::NamedIrExpr> Compiler::compile_assignments_rows(std::span<const parse::ShapeElement> elements,
                                                                const schema::TypeDescriptor& owner, bool for_update,
                                                                std::string_view alias) {
    std::vector<ir::NamedIrExpr> rows;
    rows.reserve(elements.size());
    for (const auto& element : elements) {
        const std::string* name = assigned_pointer_name(element);
        if (name == nullptr) fail(type_err("expected a simple pointer name in shape element"));
        if (!element.compexpr) fail(type_err(fmt::format("INSERT pointer '{}' has no value expression", *name)));
        const parse::Expr& value = *element.compexpr;
        // `+=` and `-=` add to or take from a set; a column holds one value, and
        // writing the operand over it would lose the old one silently.
        const bool set_op = element.op != parse::ShapeOp::Assign;

        if (const auto* property = resolve_property(owner, *name)) {
            if (property->is_pk && (for_update || !allow_user_specified_id)) {
                fail(type_err("cannot assign to property 'id'"));
            }
            if (for_update && property->is_readonly) {
                fail(type_err(fmt::format("cannot update property '{}': it is declared as read-only", *name)));
            }
            if (set_op) {
                fail(type_err(fmt::format(
                    "cannot use `{}` on property '{}' — `+=` and `-=` only apply to multi-links", op_text(element.op),
                    *name)));
            }
            if (is_empty_set(value)) {
                rows.emplace_back(*name, ir::build::null());
                continue;
            }
            ir::IrExpr compiled = compile_expr_ctx(value, ExprContext::bound(owner, alias));
            // A column holds one value: the values of a multi-valued path would
            // have to be cut to one, silently.
            if (yields_array(compiled) && !property->pg_type.ends_with("[]")) {
                fail(type_err(fmt::format("possibly more than one element assigned to single property '{}'; "
                                          "wrap the value with assert_single() or an aggregate",
                                          *name)));
            }
            rows.emplace_back(*name, column_tuple_value(std::move(compiled), *property, owner.module));
            continue;
        }
        if (const auto* link = resolve_link(owner, *name)) {
            if (for_update && link->is_readonly) {
                fail(type_err(fmt::format("cannot update link '{}': it is declared as read-only", *name)));
            }
            if (link->through) {
                fail(type_err(fmt::format(
                    "'{}' is a junction-backed link and cannot be assigned inside an UNLESS CONFLICT ELSE clause",
                    *name)));
            }
            if (set_op) {
                fail(type_err(fmt::format("'{}' is a single link; only `:=` is supported, not `+=`/`-=`", *name)));
            }
            std::string column = *name + "_id";
            if (is_empty_set(value)) {
                rows.emplace_back(std::move(column), ir::build::null());
                continue;
            }
            auto key = compile_link_key(value, owner, alias);
            rows.emplace_back(std::move(column),
                              key ? std::move(*key) : compile_expr_ctx(value, ExprContext::bound(owner, alias)));
            continue;
        }
        if (resolve_multilink(owner, *name) != nullptr) {
            fail(type_err(fmt::format(
                "'{}' is a multi-link and cannot be mutated inside an UNLESS CONFLICT ELSE clause", *name)));
        }
        const std::string qualified = owner.module + "::" + owner.name;
        if (!resolve_computed(owner, *name)) fail(field_err(*name, qualified));
        fail(type_err(fmt::format(
            "cannot assign to '{}': it is a computed pointer on {}, which has no stored column to write", *name,
            qualified)));
    }
    return rows;
}

ir::IrExpr Compiler::column_tuple_value(ir::IrExpr value, const schema::PropertyDescriptor& property,
                                        std::string_view owner_module) {
    auto composite = schema::tuple_type::property_column_type(property, owner_module);
    if (!composite || value.is<ir::IrExpr::Null>()) return value;
    const bool array = composite->ends_with("[]");
    if (!array) {
        const auto members = property_tuple_members(property);
        if (auto row = tuple_literal_as_row(value, members.value_or(std::vector<schema::TupleMemberDescriptor>{}),
                                            *composite, owner_module)) {
            return std::move(*row);
        }
    } else {
        composite->resize(composite->size() - 2);
    }
    std::vector<ir::IrExpr> args;
    args.push_back(ir::build::cast(ir::build::null(), *composite));
    args.push_back(ir::build::call("to_jsonb", {std::move(value)}));
    return ir::build::schema_call("_zorva", array ? "populate_tuples" : "populate_tuple", std::move(args));
}

}  // namespace zorva::compiler
