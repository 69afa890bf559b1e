// Names written in the query: schema items by the bare name or the qualified
// `module::Name`, the first match in schema order, byte for byte; a type's own
// pointers by name; and bare names bound by the statement.
#include <fmt/format.h>

#include "core/error/internal_error.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/schema_index.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/stdlib/enums.hpp"

namespace zorva::compiler {
namespace {

// Compares the bare name only: a type's own pointers carry no module here. The result points into
// the given vector and is null when nothing matches, so callers must test it and must not keep it
// past a change to that vector.
template <class Item>
const Item* find_own(const std::vector<Item>& items, std::string_view name) {
    for (const auto& item : items) {
        if (item.name == name) return &item;
    }
    return nullptr;
}

// Takes either spelling, and the first match wins. With `a::X` declared before `b::X`, the name
// "X" gives `a::X`, and only "b::X" reaches the second.
template <class Item>
const Item* find_named(const std::vector<Item>& items, std::string_view name) {
    for (const auto& item : items) {
        if (item.name == name || schema::is_qualified_name(name, item.module, item.name)) return &item;
    }
    return nullptr;
}

}  // namespace

// Looks the name up in an index that yields a position in `schema.types`, instead of scanning.
// Unlike the other lookups it has no null result: an unknown name ends in `fail_unknown_type`,
// which must not return, since no value follows it.
const schema::TypeDescriptor& Compiler::resolve_type(std::string_view name) {
    if (auto at = schema_index(schema).find(name)) return schema.types[*at];
    fail_unknown_type(name);
}

// The schema is searched first, so an enum declared there hides a standard-library enum of the
// same name.
const schema::EnumDescriptor* Compiler::resolve_enum(std::string_view name) const {
    if (const auto* e = find_named(schema.enums, name)) return e;
    return stdlib::lookup_enum(name);
}

const schema::ScalarDescriptor* Compiler::resolve_scalar(std::string_view name) const {
    return find_named(schema.scalars, name);
}

const schema::NamedTupleDescriptor* Compiler::resolve_named_tuple(std::string_view name) const {
    return find_named(schema.named_tuples, name);
}

const schema::PropertyDescriptor* Compiler::resolve_property(const schema::TypeDescriptor& type,
                                                             std::string_view name) const {
    return find_own(type.properties, name);
}

const schema::LinkDescriptor* Compiler::resolve_link(const schema::TypeDescriptor& type, std::string_view name) const {
    return find_own(type.links, name);
}

const schema::MultiLinkDescriptor* Compiler::resolve_multilink(const schema::TypeDescriptor& type,
                                                               std::string_view name) const {
    return find_own(type.multilinks, name);
}

// Functions that do not return objects are passed over even when the name matches, so null does
// not mean that the name is unknown. A call without a module matches in any module, and arguments
// are not compared: the first function in schema order is taken.
const schema::FunctionDescriptor* Compiler::resolve_object_fn(const parse::FunctionCall& call) const {
    for (const auto& f : schema.functions) {
        if (f.return_is_object && f.name == call.name && (!call.module || *call.module == f.module)) return &f;
    }
    return nullptr;
}

// An empty result covers both a name that is not bound and a binding that has no value of its own,
// so a caller cannot tell the two apart from it.
std::optional<ir::IrExpr> Compiler::resolve_name_ref(std::string_view name) {
    const Binding* bound = scopes.find(name);
    if (bound == nullptr) return std::nullopt;
    switch (bound->kind()) {
        case Binding::kind_of<Binding::LoopVar>: return for_var_ref(name);
        // The name is replaced by the bound expression itself, with no reference to a CTE.
        case Binding::kind_of<Binding::Value>: return bound->get_if<Binding::Value>()->value;
        case Binding::kind_of<Binding::FnParam>: return ir::IrExpr(bound->get_if<Binding::FnParam>()->param);
        case Binding::kind_of<Binding::CteValues>: {
            const auto& values = *bound->get_if<Binding::CteValues>();
            // A row is tried first, then a free object; only values that are neither are read as a
            // plain reference to the CTE.
            if (values.row) return binding_row_value(name, values);
            const auto& free_row = values.free_row;
            if (free_row && free_row->is<ir::IrFreeExpr::FreeObject>()) {
                // The fields are read through field access; the name alone is the object.
                return ir::IrExpr(
                    ir::IrExpr::Row{.elements = {}, .names = std::vector<std::string>{}, .is_free_object = true});
            }
            return cte_binding_ref(name, *bound->cte());
        }
        case Binding::kind_of<Binding::CteRows>:
        case Binding::kind_of<Binding::SearchHits>: return cte_binding_ref(name, *bound->cte());
        // These names are bound, but they stand for no expression when written alone.
        case Binding::kind_of<Binding::Group>:
        case Binding::kind_of<Binding::RowVar>: return std::nullopt;
        default: error::unreachable("a binding of no known kind");
    }
}

// Rows of objects become a non-scalar reference without a type, a single value becomes a typed
// scalar reference, and several values become an array.
ir::IrExpr Compiler::cte_binding_ref(std::string_view name, const Binding::Cte& bound) {
    const ir::RowKind& type = bound.type;
    ir::IrExpr::CteRef ref{.name = cte_sql_name(name), .scalar = true, .pg_type = std::nullopt};
    if (type.rows_by_id()) {
        ref.scalar = false;  // rows of objects, read by id
    } else if (type.is_values()) {
        // The type must be one PostgreSQL knows: a binding inferred as "__int_literal" is
        // referenced as "int8".
        ref.pg_type = std::string(literal_sentinel_to_pg(type.pg_type()));
    }
    // Values that may be several are a set, read as the array of its rows.
    if (ref.scalar && bound.many) {
        // A new alias for each use keeps two reads of the same binding in one statement apart.
        std::string alias = fresh_alias();
        ir::IrArraySource::RawExpr rows{
            .source = ir::build::source(type, cte_rows(ref.name), alias),
            .poly_implementors = {},
            .poly_columns = {},
            .expr = ir::build::col(alias, "v", ref.pg_type.value_or(""))};
        return ir::build::array_from(ir::IrArraySource(std::move(rows)));
    }
    // Object rows end here even when there are many of them, because the array form is for scalars
    // only.
    return ir::IrExpr(std::move(ref));
}

}  // namespace zorva::compiler
