// The (column, value) rows an insert, an update or a conflict's `else` branch
// writes, one per shape element. Junction-kept links never reach here: the
// statements take them out first.
#include <fmt/format.h>

#include <algorithm>

#include "common/sql_quote.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/empty_set.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/stmt/assignments.hpp"
#include "core/ir/compiler/stmt/link_targets.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::compiler {
namespace {

const char* op_text(parse::ShapeOp op) { return op == parse::ShapeOp::Append ? "+=" : "-="; }

// A statement that writes exactly one row: an insert that nothing can stop (no
// guard, no conflict to skip it).
bool writes_one_row(const ir::IrStmt& stmt) {
    const auto* insert = stmt.get_if<ir::IrInsert>();
    return insert != nullptr && !insert->guard && !insert->unless_conflict;
}

// Whether the key reads the row of a statement nested in the value (one of
// `nested`), read as one value: a row that may be missing.
bool reads_written_row(const ir::IrExpr& key, const std::vector<ir::IrCteDef>& nested) {
    auto written = [&](const ir::IrExpr& e) {
        const auto* ref = e.get_if<ir::IrExpr::CteRef>();
        return ref != nullptr &&
               std::ranges::any_of(nested, [&](const ir::IrCteDef& cte) { return cte.name == ref->name; });
    };
    if (written(key)) return true;
    const auto* call = key.get_if<ir::IrFunctionCall>();
    return call != nullptr && !call->schema && call->name == "coalesce" && !call->args.empty() &&
           std::ranges::all_of(call->args, written);
}

// The key, raising the internal schema's assertion with `message` when it
// names no object: the one element of the checked array.
ir::IrExpr required_key(ir::IrExpr key, std::string message) {
    ir::IrFunctionCall present;
    present.name = "array_remove";
    present.args.push_back(std::move(key));
    present.sql_template = "array_remove(ARRAY[$1], NULL)";
    ir::IrFunctionCall check;
    check.schema = "_zorva";
    check.name = "assert_exists";
    check.args.push_back(ir::IrExpr(std::move(present)));
    check.args.push_back(ir::build::str(std::move(message)));
    ir::IrFunctionCall element;
    element.name = "assert_exists";
    element.args.push_back(ir::IrExpr(std::move(check)));
    element.sql_template = "($1)[1]";
    element.return_pg_type = "uuid";
    return ir::IrExpr(std::move(element));
}

// The type of the objects a value holds ("module::Type"), none for a value
// that is no object.
std::optional<std::string_view> object_value_type(const ir::IrExpr& value) {
    const ir::IrSelect* select = nullptr;
    if (const auto* sub = value.get_if<ir::IrExpr::Subquery>()) select = sub->select.get();
    if (const auto* sub = value.get_if<ir::IrExpr::ScalarSubquery>()) select = sub->select.get();
    if (const auto* sub = value.get_if<ir::IrExpr::ObjectSubquery>()) select = sub->select.get();
    if (select != nullptr) {
        const ir::RowKind* rows = selected_keys_kind(*select, value.is<ir::IrExpr::ObjectSubquery>());
        const std::string* type = rows != nullptr ? rows->object_type() : nullptr;
        if (type == nullptr) return std::nullopt;
        return *type;
    }
    const ir::IrPathSelect* path = nullptr;
    if (const auto* sub = value.get_if<ir::IrExpr::ObjectPathSubquery>()) path = sub->path.get();
    if (const auto* sub = value.get_if<ir::IrExpr::PathSubquery>()) path = sub->path.get();
    const auto* object = path != nullptr ? path->result.get_if<ir::IrPathResult::Object>() : nullptr;
    if (object != nullptr) return object->type_name;
    return std::nullopt;
}

bool is_text_literal(const ir::IrExpr& value) {
    const auto* literal = value.get_if<ir::IrLiteral>();
    return literal != nullptr && std::holds_alternative<std::string>(literal->value);
}

// Refuses a value that the column could only store as another value (an array
// printed into a text, a number read back from its digits, a fraction rounded):
// the server would take it and keep the wrong data.
void check_value_fits(const ir::IrExpr& value, std::optional<std::string_view> object,
                      const schema::PropertyDescriptor& property, const schema::TypeDescriptor& owner,
                      bool enum_column) {
    std::optional<std::string> given;
    bool fits = true;
    if (!object) object = object_value_type(value);
    if (object) {
        given = std::string(*object);
        // An object written into a key column is its id.
        fits = fits_column("uuid", property.pg_type);
    } else if ((given = ir_value_type(value))) {
        fits = fits_column(*given, property.pg_type);
        // A text the query computes (a parameter cast to `str`, a concatenation)
        // is no literal the server reads as the column's type: it refused the
        // statement.
        if (fits && !is_text_literal(value) && (*given == "text" || *given == "text[]")) {
            fits = !enum_column && !reads_text_only_as_literal(property.pg_type);
        }
        given = pg_type_to_vexl(*given, PgSpelling::Any);
    }
    if (fits) return;
    fail(Compiler::type_err(fmt::format("cannot assign a value of type '{}' to property '{}' of {}, which is of type '{}'",
                                        *given, property.name, schema::qualified_name(owner),
                                        pg_type_to_vexl(property.pg_type, PgSpelling::Any))));
}

}  // namespace

const std::string* assigned_pointer_name(const parse::ShapeElement& element) { return single_step_name(element); }

std::vector<ir::NamedIrExpr> Compiler::compile_assignments_rows(const ShapeScope& shape_scope,
                                                                std::span<const parse::ShapeElement> elements,
                                                                const schema::TypeDescriptor& owner, bool for_update,
                                                                std::string_view alias) {
    // A value written into a column holds no implicit key of its own.
    const ShapeScope in_values = shape_scope.without_implicit_id();
    std::vector<ir::NamedIrExpr> rows;
    rows.reserve(elements.size());
    std::vector<std::string_view> named;
    for (const auto& element : elements) {
        const std::string* name = assigned_pointer_name(element);
        if (name == nullptr) fail(type_err("expected a simple pointer name in shape element"));
        // One column takes one value: the server refuses a second.
        if (std::ranges::find(named, *name) != named.end()) {
            fail(type_err(fmt::format("pointer '{}' is assigned more than once; assign it once", *name)));
        }
        named.push_back(*name);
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
            ir::IrExpr compiled = compile_expr_ctx(value, ExprContext::bound(owner, alias, in_values));
            // A column holds one value: the values of a multi-valued path would
            // have to be cut to one, silently.
            if (yields_array(compiled) && !property->pg_type.ends_with("[]")) {
                fail(type_err(fmt::format("possibly more than one element assigned to single property '{}'; "
                                          "wrap the value with assert_single() or an aggregate",
                                          *name)));
            }
            // An empty array literal has no type of its own: it takes the column's.
            if (const auto* array = compiled.get_if<ir::IrExpr::Array>();
                array && array->elements.empty() && property->pg_type.ends_with("[]") &&
                !property->pg_type.starts_with("__nt__:")) {
                compiled = ir::build::cast(std::move(compiled), property->pg_type);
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
            std::string column = schema::link_column(*name);
            if (is_empty_set(value)) {
                rows.emplace_back(std::move(column), ir::build::null());
                continue;
            }
            auto key = compile_link_key(in_values, value, owner, alias);
            ir::IrExpr target =
                key ? std::move(*key) : compile_expr_ctx(value, ExprContext::bound(owner, alias, in_values));
            check_link_key(target, owner, *name, link->target);
            // The row of a nested statement that may write none (a conflict it
            // skips, an update that matches nothing) or several is read as one
            // value, never joined: the missing row must not take this one along.
            if (const auto* col = target.get_if<ir::IrExpr::ColumnRef>(); col != nullptr && col->column == "id") {
                const auto nested = std::ranges::find_if(
                    output.nested_dml_ctes, [&](const ir::IrCteDef& cte) { return cte.name == col->alias; });
                if (nested != output.nested_dml_ctes.end() && !writes_one_row(nested->stmt)) {
                    target = ir::build::cte_ref(col->alias);
                }
            }
            if (!link->nullable && reads_written_row(target, output.nested_dml_ctes)) {
                target = required_key(std::move(target),
                                      fmt::format("missing value for required link '{}' of '{}::{}'", *name,
                                                  owner.module, owner.name));
            }
            rows.emplace_back(std::move(column), std::move(target));
            continue;
        }
        if (resolve_multilink(owner, *name) != nullptr) {
            fail(type_err(fmt::format(
                "'{}' is a multi-link and cannot be mutated inside an UNLESS CONFLICT ELSE clause", *name)));
        }
        const std::string qualified = schema::qualified_name(owner);
        if (!resolve_computed(owner, *name)) fail(field_err(*name, qualified));
        fail(type_err(fmt::format(
            "cannot assign to '{}': it is a computed pointer on {}, which has no stored column to write", *name,
            qualified)));
    }
    return rows;
}

void Compiler::check_assigned_types(std::span<const parse::ShapeElement> elements,
                                    std::span<const ir::NamedIrExpr> rows, const schema::TypeDescriptor& owner) {
    for (std::size_t i = 0; i < elements.size() && i < rows.size(); ++i) {
        const std::string* name = assigned_pointer_name(elements[i]);
        const auto* property = name != nullptr ? resolve_property(owner, *name) : nullptr;
        if (property == nullptr) continue;
        const ir::IrExpr& value = rows[i].second;
        // A binding of objects is read by its rows' keys.
        std::optional<std::string> bound_objects;
        if (const auto* ref = value.get_if<ir::IrExpr::CteRef>(); ref != nullptr && !ref->scalar) {
            const Binding* bound = scopes.find_cte(ref->name);
            const Binding::Cte* cte = bound != nullptr ? bound->cte() : nullptr;
            if (const std::string* type = cte != nullptr ? cte->type.object_type() : nullptr) bound_objects = *type;
        }
        std::string_view column = property->pg_type;
        if (column.ends_with("[]")) column.remove_suffix(2);
        const bool enum_column = std::ranges::any_of(
            schema.enums, [&](const schema::EnumDescriptor& e) { return sql::qn(e.module, e.name) == column; });
        check_value_fits(value, bound_objects, *property, owner, enum_column);
    }
}

ir::IrExpr Compiler::column_tuple_value(ir::IrExpr value, const schema::PropertyDescriptor& property,
                                        std::string_view owner_module) {
    auto composite = schema::tuple_type::property_column_type(property, owner_module);
    if (!composite) return value;
    // No value is the null of the column's own type, not of the JSON form a
    // tuple cast gives it.
    if (is_no_value(value)) return ir::build::cast(ir::build::null(), *composite);
    const bool array = composite->ends_with("[]");
    // A set of values already of the composite type is compared value by value.
    if (!array && yields_array(value) && set_element_type(value) == *composite) return value;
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
