// Reading parts of a value: `v[i]`, `v[a:b]`, `v.field` and `v.N` over JSON,
// arrays, text and tuple literals. Positions count from 0 and may count from
// the end when negative; the internal schema's subscript functions do that
// arithmetic and refuse positions outside the value.
#include <fmt/format.h>

#include <algorithm>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/slice_bound.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/ir/present_collection.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::compiler {
namespace {

// An element taken out of the tuple `container` built: there only where the
// tuple is, which it is not where another element has no value.
ir::IrExpr element_of_built(const ir::IrExpr& container, ir::IrExpr element) {
    return ir::present_collection(container) != nullptr ? ir::present_where(container, std::move(element))
                                                       : element;
}

[[noreturn]] void not_a_member(std::string_view member, std::string_view type) {
    fail(Compiler::type_err(fmt::format("{} is not a member of {}", member, type)));
}

// The fields of a chain of accesses, the innermost first: x.a.b reads a, then b.
std::vector<std::string> chained_fields(const parse::Expr::FieldAccess& access) {
    std::vector<std::string> fields{access.field};
    for (const auto* x = access.expr.get(); const auto* inner = x->get_if<parse::Expr::FieldAccess>();
         x = inner->expr.get()) {
        fields.push_back(inner->field);
    }
    std::ranges::reverse(fields);
    return fields;
}

// Text, bytes, arrays and JSON are indexed; a value of any other type it is
// known to have is refused here, not by the server.
void refuse_unindexable(const ir::IrExpr& container, bool is_array, std::string_view op,
                        const ir::IrExpr* position) {
    const auto type = infer_ir_type(container);
    if (is_array || !type || *type == "text" || *type == "varchar" || *type == "bytea") return;
    const auto position_type = position ? infer_ir_type(*position) : std::nullopt;
    fail(Compiler::type_err(fmt::format("operator '{}' cannot be applied to operands of type '{}' and '{}'", op,
                                        pg_type_to_vexl(*type), pg_type_to_vexl(position_type.value_or("int8")))));
}

const parse::TypeExpr::Tuple* declared_tuple(const parse::Expr& written);

// The type that a cast to a tuple type declares for a member of `container`
// (`(<tuple<a: int64>>$v).a`, `.0`, and members of members), or null when
// `container` is no such cast or member.
const parse::TypeExpr* declared_field_type(const parse::Expr& container, std::string_view field) {
    const auto* tuple = declared_tuple(container);
    if (!tuple) return nullptr;
    for (const auto& e : tuple->elements) {
        if (e.name == field) return &*e.ty;
    }
    return nullptr;
}
const parse::TypeExpr* declared_index_type(const parse::Expr& container, std::uint64_t n) {
    const auto* tuple = declared_tuple(container);
    return tuple && n < tuple->elements.size() ? &*tuple->elements[n].ty : nullptr;
}
const parse::TypeExpr::Tuple* declared_tuple(const parse::Expr& written) {
    const parse::TypeExpr* type = nullptr;
    if (const auto* cast = written.get_if<parse::Box<parse::TypeCast>>()) type = &(*cast)->ty;
    if (const auto* field = written.get_if<parse::Expr::FieldAccess>()) {
        type = declared_field_type(*field->expr, field->field);
    }
    if (const auto* index = written.get_if<parse::Expr::TupleIndex>()) {
        type = declared_index_type(*index->expr, index->index);
    }
    return type ? std::get_if<parse::TypeExpr::Tuple>(&type->node) : nullptr;
}

// The layout of a value cast to an array of a composite type (`<array<Address>>$p`),
// through the removal of its empty elements; none for anything else.
const ir::TupleCastShape* composite_array_layout(const ir::IrExpr& e) {
    if (const auto* cast = e.get_if<ir::Box<ir::IrTypeCast>>()) {
        const auto& c = **cast;
        const bool composite_array = c.tuple_shape && c.pg_type.ends_with("[]") && !c.pg_type.starts_with("jsonb");
        return composite_array ? &*c.tuple_shape : nullptr;
    }
    const auto* call = e.get_if<ir::IrFunctionCall>();
    const bool removes_nulls = call != nullptr && (call->name == "array_remove" ||
                                                   call->sql_template == "array_remove($1, NULL)");
    if (!removes_nulls || call->args.empty()) return nullptr;
    return composite_array_layout(call->args.front());
}

// The layout of one element of such an array, indexed or unpacked: a composite
// value, which has no JSON operators.
const ir::TupleCastShape* composite_element_layout(const ir::IrExpr& e) {
    if (const auto* sub = e.get_if<ir::IrExpr::Subscript>(); sub != nullptr && sub->is_array) {
        return composite_array_layout(*sub->expr);
    }
    const auto* call = e.get_if<ir::IrFunctionCall>();
    if (call == nullptr || call->args.empty() || (call->name != "unnest" && call->name != "array_unpack")) {
        return nullptr;
    }
    return composite_array_layout(call->args.front());
}

// The layout a named tuple's composite values are read by.
ir::TupleCastShape named_tuple_layout(const Compiler& compiler, const schema::NamedTupleDescriptor& tuple) {
    ir::TupleCastShape layout{.type_name = schema::qualified_name(tuple), .members = {}};
    for (const auto& m : tuple.members) layout.members.push_back(compiler.tuple_member_to_json_member(m));
    return layout;
}

// An attribute of such an element, typed as its named tuple declares it.
ir::IrExpr composite_attribute(const Compiler& compiler, ir::IrExpr element, const ir::TupleCastShape& layout,
                               std::string field) {
    std::optional<std::string> type;
    if (const auto* tuple = layout.type_name ? compiler.resolve_named_tuple(*layout.type_name) : nullptr) {
        for (const auto& member : tuple->members) {
            if (member.name == field) type = compiler.tuple_member_pg_type(member);
        }
    }
    return ir::IrExpr::CompositeField{std::move(element), std::move(field), std::move(type)};
}

// The name a chain of element reads starts at, and the fields it reads in
// turn, `last` read off `container` at its end: `(t.1).0` reads 1 then 0 of t,
// `(t.b).c` b then c. None where the chain starts at anything but a plain name.
std::optional<std::pair<std::string, std::vector<std::string>>> read_chain(const parse::Expr& container,
                                                                           std::string last) {
    std::vector<std::string> fields{std::move(last)};
    const parse::Expr* at = &container;
    while (true) {
        if (const auto* index = at->get_if<parse::Expr::TupleIndex>()) {
            fields.push_back(std::to_string(index->index));
            at = index->expr.get();
        } else if (const auto* field = at->get_if<parse::Expr::FieldAccess>()) {
            fields.push_back(field->field);
            at = field->expr.get();
        } else {
            break;
        }
    }
    const auto* path = at->get_if<parse::Path>();
    if (path == nullptr || path->partial || path->steps.empty()) return std::nullopt;
    for (std::size_t i = path->steps.size(); i-- > 0;) {
        const auto* name = std::get_if<parse::PathStep::Name>(&path->steps[i].node);
        if (name == nullptr) return std::nullopt;
        if (i > 0) fields.push_back(name->name);
    }
    std::ranges::reverse(fields);
    return std::pair{std::get<parse::PathStep::Name>(path->steps.front().node).name, std::move(fields)};
}

// The loop variable a plain one-step name stands for; none for anything else.
const Binding::LoopVar* loop_variable(const parse::Expr& written, const Scopes& scopes) {
    const auto* path = written.get_if<parse::Path>();
    if (!path || path->partial || path->steps.size() != 1) return nullptr;
    const auto* name = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    return name != nullptr ? scopes.find_as<Binding::LoopVar>(name->name) : nullptr;
}

// The type of a value, or of the element an array is indexed at.
std::optional<std::string> composite_value_type(const ir::IrExpr& e) {
    if (const auto* sub = e.get_if<ir::IrExpr::Subscript>(); sub != nullptr && sub->is_array) {
        auto type = ir_value_type(*sub->expr);
        if (!type || !type->ends_with("[]")) return std::nullopt;
        type->resize(type->size() - 2);
        return type;
    }
    const auto type = infer_ir_type(e);
    return type ? std::optional<std::string>(*type) : std::nullopt;
}

// The type of each value of a set (a multi-valued path, an unpacked array read
// from an object).
std::optional<std::string> set_value_type(const ir::IrExpr& e) {
    return yields_array(e) ? set_element_type(e) : std::nullopt;
}

// The named tuple whose composite type `type` is; none for any other type.
const schema::NamedTupleDescriptor* named_tuple_of(const schema::SchemaDescriptor& schema,
                                                   const std::optional<std::string>& type) {
    if (!type) return nullptr;
    // A property's type names the tuple ("__nt__:module::name"); a cast, its composite type.
    std::string_view named = *type;
    const bool by_name = named.starts_with(schema::tuple_type::kNamedTuplePrefix);
    if (by_name) named.remove_prefix(schema::tuple_type::kNamedTuplePrefix.size());
    if (!by_name && !named.contains('"')) return nullptr;
    const auto found = std::ranges::find_if(schema.named_tuples, [&](const auto& t) {
        if (by_name) return schema::qualified_name(t) == named || (!schema::split_qualified_name(named) && t.name == named && t.module == "default");
        return schema::tuple_type::type_ref(t.module, fmt::format("{}_t", t.name)) == named;
    });
    return found != schema.named_tuples.end() ? &*found : nullptr;
}

// `(<T>x).a`, with T an object type of the schema, reads the field of the
// object of type T whose id is x, as `<T>x { a }` does: the select of that
// object. Only for an id written in the text (a parameter or a literal): the
// select's filter reads its own object, where a path in x would read another.
std::optional<parse::SelectStmt> object_of_written_id(Compiler& c, const parse::Expr& e) {
    const auto* cast = e.get_if<parse::Box<parse::TypeCast>>();
    if (cast == nullptr) return std::nullopt;
    const parse::TypeExpr::Named* named = schema_cast_target(**cast);
    const parse::Expr* id = &(*cast)->expr;
    while (const auto* inner = id->get_if<parse::Box<parse::TypeCast>>()) id = &(*inner)->expr;
    if (named == nullptr || !(id->is<parse::Expr::Parameter>() || id->is<parse::Literal>())) return std::nullopt;
    const std::string name = schema::qualified_name(*named->module, named->name);
    if (c.resolve_enum(name) != nullptr || c.resolve_named_tuple(name) != nullptr || c.resolve_scalar(name) != nullptr ||
        !unless_failed([&] { return &c.resolve_type(name); })) {
        return std::nullopt;
    }
    parse::SelectStmt select;
    select.result = parse::Path::absolute(name);
    select.filter = parse::Expr(parse::BinOp{parse::Path::relative("id"), parse::BinOpKind::Eq, (*cast)->expr});
    return select;
}

}  // namespace

bool Compiler::is_json_container(const parse::Expr& written, const ir::IrExpr& compiled) const {
    if (infer_ir_type(compiled) == "jsonb") return true;
    const auto* path = written.get_if<parse::Path>();
    if (!path || path->partial || path->steps.size() != 1) return false;
    const auto* name = std::get_if<parse::PathStep::Name>(&path->steps[0].node);
    if (!name) return false;
    const auto* var = scopes.find_as<Binding::LoopVar>(name->name);
    return var != nullptr && var->pg_type == "jsonb";
}

ir::IrExpr Compiler::compile_index(const parse::Expr::Index& index, const ExprContext& ctx) {
    ir::IrExpr container = compile_expr_ctx(*index.expr, ctx);
    if (is_json_container(*index.expr, container)) {
        // JSON is read with `->`, whose key must be known when the SQL is written.
        if (const auto* lit = index.index->get_if<parse::Literal>()) {
            if (const auto* key = std::get_if<std::string>(&lit->value)) {
                return ir::IrExpr::JsonbField{std::move(container), *key};
            }
            if (const auto* pos = std::get_if<std::int64_t>(&lit->value); pos && *pos >= 0) {
                return ir::IrExpr::JsonbIndex{std::move(container), static_cast<std::uint64_t>(*pos)};
            }
        }
        fail(type_err("indexing json needs a literal key or a literal position"));
    }
    std::vector<ir::IrExpr> operands;
    operands.push_back(std::move(container));
    operands.push_back(compile_expr_ctx(*index.index, ctx));
    // Each value of a set is indexed on its own.
    return per_value(std::move(operands), [](std::vector<ir::IrExpr> v) {
        const bool is_array = is_array_expr(v[0]);
        refuse_unindexable(v[0], is_array, "[]", &v[1]);
        return ir::IrExpr(ir::IrExpr::Subscript{std::move(v[0]), std::move(v[1]), is_array});
    });
}

ir::IrExpr Compiler::compile_slice(const parse::Expr::Slice& slice, const ExprContext& ctx) {
    std::vector<ir::IrExpr> operands;
    operands.push_back(compile_expr_ctx(*slice.expr, ctx));
    if (slice.lower) operands.push_back(compile_expr_ctx(**slice.lower, ctx));
    if (slice.upper) operands.push_back(compile_expr_ctx(**slice.upper, ctx));
    const bool lower = slice.lower.has_value();
    const bool upper = slice.upper.has_value();
    // Each value of a set is sliced on its own.
    return per_value(std::move(operands), [lower, upper](std::vector<ir::IrExpr> v) {
        ir::IrExpr::Slice out;
        out.expr = std::move(v[0]);
        out.is_array = is_array_expr(*out.expr);
        if (lower) out.lower = std::move(v[1]);
        if (upper) out.upper = std::move(v[lower ? 2 : 1]);
        const ir::IrExpr* bound = out.lower ? &**out.lower : out.upper ? &**out.upper : nullptr;
        refuse_unindexable(*out.expr, out.is_array, "[:]", bound);
        if (out.lower) out.lower = slice_bound_from_end(std::move(**out.lower), *out.expr, out.is_array);
        if (out.upper) out.upper = slice_bound_from_end(std::move(**out.upper), *out.expr, out.is_array);
        return ir::IrExpr(std::move(out));
    });
}

ir::IrExpr Compiler::tuple_literal_element(std::span<const parse::Expr* const> elements, std::size_t at,
                                           const ExprContext& ctx) {
    ir::IrExpr value = compile_expr_ctx(*elements[at], ctx);
    // The others are read only for whether they are there (a set for how many
    // tuples it makes); one that does not compile is none of the statement's,
    // as when it was not read at all.
    std::vector<ir::IrExpr> others;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i == at) continue;
        if (auto other = unless_failed([&] { return compile_expr_ctx(*elements[i], ctx); })) {
            others.push_back(std::move(*other));
        }
    }
    // The element of each tuple: one per combination of the values of the
    // elements that are sets, none where one has no value.
    if (yields_array(value) || std::ranges::any_of(others, [](const ir::IrExpr& e) { return yields_array(e); })) {
        std::vector<ir::IrExpr> read;
        read.push_back(std::move(value));
        for (auto& other : others) read.push_back(std::move(other));
        return per_value(std::move(read), [](std::vector<ir::IrExpr> v) { return std::move(v[0]); });
    }
    if (auto present = elements_present(others)) {
        return ir::build::if_else(std::move(*present), std::move(value), ir::build::null());
    }
    return value;
}

ir::IrExpr Compiler::compile_field_access(const parse::Expr::FieldAccess& access, const ExprContext& ctx) {
    const parse::Expr* innermost = access.expr.get();
    while (const auto* inner = innermost->get_if<parse::Expr::FieldAccess>()) innermost = inner->expr.get();
    if (innermost->is<parse::Expr::PathStepOn>()) {
        if (auto walked = try_compile_walk_off_subquery(parse::Expr(access), ctx)) return std::move(*walked);
    }
    if (const auto* sub = innermost->get_if<parse::Expr::SubQuery>()) {
        return compile_subquery_expr(*sub->stmt, chained_fields(access), ctx, {});
    }
    if (auto select = object_of_written_id(*this, *innermost)) {
        return compile_subquery_expr(parse::Stmt(std::move(*select)), chained_fields(access), ctx, {});
    }

    if (const auto* tuple = access.expr->get_if<parse::Expr::NamedTuple>()) {
        const auto read = std::ranges::find_if(tuple->elements, [&](const auto& e) { return e.first == access.field; });
        if (read == tuple->elements.end()) not_a_member(access.field, named_tuple_type_str(tuple->elements));
        std::vector<const parse::Expr*> elements;
        for (const auto& e : tuple->elements) elements.push_back(&e.second);
        return tuple_literal_element(elements, static_cast<std::size_t>(read - tuple->elements.begin()), ctx);
    }
    // The element's value on every row the shape's path walks to.
    if (const auto* shape = access.expr->get_if<parse::Box<parse::ShapeExpr>>(); shape && (*shape)->expr) {
        if (auto read = compile_shape_field_select(parse::Expr(access), ctx)) {
            return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(*read)});
        }
    }
    if (const auto* call = innermost->get_if<parse::FunctionCall>()) {
        if (auto read = try_compile_fn_scalar_subquery(*call, chained_fields(access), nullptr, ctx)) {
            return std::move(*read);
        }
    }
    if (const auto* cast = access.expr->get_if<parse::Box<parse::TypeCast>>()) {
        if (auto shape = resolve_tuple_cast_shape((*cast)->ty);
            shape && std::ranges::none_of(shape->members, [&](const auto& m) { return m.key == access.field; })) {
            not_a_member(access.field, type_expr_to_display_str((*cast)->ty));
        }
    }
    if (auto chosen = try_field_of_object_branches(access, ctx)) return std::move(*chosen);
    // An element of a tuple nested in a `with` binding of tuples.
    if (auto chain = read_chain(*access.expr, access.field)) {
        if (auto element = nested_tuple_element(chain->first, chain->second)) return std::move(*element);
    }
    ir::IrExpr container = compile_expr_ctx(*access.expr, ctx);
    // A value cast to a composite type has no JSON operators: its member is read
    // as the attribute of that name.
    if (const auto* cast = container.get_if<ir::Box<ir::IrTypeCast>>();
        cast && (*cast)->tuple_shape && (*cast)->pg_type != "jsonb") {
        for (const auto& member : (*cast)->tuple_shape->members) {
            if (member.key == access.field) {
                const ir::TupleCastShape layout = *(*cast)->tuple_shape;
                return composite_attribute(*this, std::move(container), layout, access.field);
            }
        }
    }
    // A row built here (a tuple literal cast to a tuple type): its element,
    // there only where the tuple is.
    if (auto* row = ir::as_built(container).get_if<ir::IrExpr::Row>();
        row != nullptr && !row->is_free_object && row->names) {
        const auto at = std::ranges::find(*row->names, access.field);
        if (at != row->names->end()) {
            return element_of_built(container, std::move(row->elements[static_cast<std::size_t>(at - row->names->begin())]));
        }
    }
    // A value of a named tuple's composite type (`.address ?? (city := …, street := …)`):
    // its attribute of that name.
    if (const auto* tuple = named_tuple_of(schema, composite_value_type(container))) {
        const auto layout = named_tuple_layout(*this, *tuple);
        if (std::ranges::none_of(layout.members, [&](const auto& m) { return m.key == access.field; })) {
            not_a_member(access.field, *layout.type_name);
        }
        return composite_attribute(*this, std::move(container), layout, access.field);
    }
    // Each value of a set of a named tuple's values: its attribute.
    if (const auto* tuple = named_tuple_of(schema, set_value_type(container))) {
        const auto layout = named_tuple_layout(*this, *tuple);
        if (std::ranges::none_of(layout.members, [&](const auto& m) { return m.key == access.field; })) {
            not_a_member(access.field, *layout.type_name);
        }
        std::vector<ir::IrExpr> operands;
        operands.push_back(std::move(container));
        return per_value(std::move(operands), [&](std::vector<ir::IrExpr> v) {
            return composite_attribute(*this, std::move(v[0]), layout, access.field);
        });
    }
    // An element of an array of a composite type: its attribute of that name.
    if (const auto* element = composite_element_layout(container)) {
        const ir::TupleCastShape layout = *element;
        if (std::ranges::none_of(layout.members, [&](const auto& m) { return m.key == access.field; })) {
            not_a_member(access.field, layout.type_name.value_or("tuple"));
        }
        return composite_attribute(*this, std::move(container), layout, access.field);
    }
    // A text, a number or another value of no fields: read as JSON, `'abc'.foo`
    // and `1.e3` (the integer 1 and the name e3) were refused by the server.
    if (const auto type = infer_ir_type(container);
        type && !container.free_object_fields() &&
        (is_plain_scalar(*type) || *type == "text" || *type == "varchar" || *type == "bytea")) {
        not_a_member(access.field, pg_type_to_vexl(*type));
    }
    return as_declared_member(project_free_object_field(std::move(container), access.field),
                              declared_field_type(*access.expr, access.field));
}

// A tuple that travels as JSON (a parameter no composite type declares) gives
// its members as JSON: a member the cast declares a scalar type for is read as
// that type, as the member of a composite value is, so that it compares and
// computes as one and comes back as one (a decimal member, carried as a JSON
// string, came back as text).
ir::IrExpr Compiler::as_declared_member(ir::IrExpr read, const parse::TypeExpr* type) {
    if (!read.is<ir::IrExpr::JsonbField>() && !read.is<ir::IrExpr::JsonbIndex>()) return read;
    if (!type || std::holds_alternative<parse::TypeExpr::Tuple>(type->node) ||
        std::holds_alternative<parse::TypeExpr::Array>(type->node)) {
        return read;
    }
    std::string pg = resolve_cast_pg_type(*type);
    if (pg == "jsonb" || pg.ends_with("[]")) return read;
    const auto* named = std::get_if<parse::TypeExpr::Named>(&type->node);
    const bool is_enum = named != nullptr && resolve_enum(qualified_text(*named)) != nullptr;
    return ir::IrExpr(ir::IrTypeCast{
        .expr = std::move(read), .pg_type = std::move(pg), .tuple_shape = std::nullopt, .is_enum = is_enum});
}

ir::IrExpr Compiler::compile_tuple_index(const parse::Expr::TupleIndex& access, const ExprContext& ctx) {
    const std::uint64_t n = access.index;
    if (const auto* tuple = access.expr->get_if<parse::Expr::Tuple>()) {
        if (n >= tuple->elements.size()) not_a_member(std::to_string(n), tuple_type_str(tuple->elements));
        std::vector<const parse::Expr*> elements;
        for (const auto& e : tuple->elements) elements.push_back(&e);
        return tuple_literal_element(elements, n, ctx);
    }
    if (const auto* tuple = access.expr->get_if<parse::Expr::NamedTuple>()) {
        if (n >= tuple->elements.size()) not_a_member(std::to_string(n), named_tuple_type_str(tuple->elements));
        std::vector<const parse::Expr*> elements;
        for (const auto& e : tuple->elements) elements.push_back(&e.second);
        return tuple_literal_element(elements, n, ctx);
    }
    if (const auto* cast = access.expr->get_if<parse::Box<parse::TypeCast>>()) {
        if (auto shape = resolve_tuple_cast_shape((*cast)->ty); shape && n >= shape->members.size()) {
            not_a_member(std::to_string(n), type_expr_to_display_str((*cast)->ty));
        }
    }
    // An element of a tuple nested in a `with` binding of tuples.
    if (auto chain = read_chain(*access.expr, std::to_string(n))) {
        if (auto element = nested_tuple_element(chain->first, chain->second)) return std::move(*element);
    }
    // A `with` binding of a tuple: its element.
    if (const auto* path = access.expr->get_if<parse::Path>(); path && !path->partial && path->steps.size() == 1) {
        if (const auto* name = std::get_if<parse::PathStep::Name>(&path->steps[0].node)) {
            const std::string position = std::to_string(n);
            if (auto element = resolve_cte_field_chain(name->name, std::span(&position, 1))) return std::move(*element);
        }
    }
    ir::IrExpr container = compile_expr_ctx(*access.expr, ctx);
    // A row built here (a tuple literal cast to a tuple type): its element,
    // there only where the tuple is.
    if (auto* row = ir::as_built(container).get_if<ir::IrExpr::Row>();
        row != nullptr && !row->is_free_object && n < row->elements.size()) {
        return element_of_built(container, std::move(row->elements[n]));
    }
    // A variable of a loop over tuple literals holds their JSON form: a position
    // is read by its name or place, as the type the literals told.
    if (const auto* var = loop_variable(*access.expr, scopes); var != nullptr && n < var->tuple_positions.size()) {
        const auto& [name, type] = var->tuple_positions[n];
        ir::IrExpr json = name.empty() ? ir::IrExpr(ir::IrExpr::JsonbIndex{std::move(container), n})
                                       : ir::IrExpr(ir::IrExpr::JsonbField{std::move(container), name});
        if (type.empty()) return json;
        ir::IrFunctionCall read;
        read.args.push_back(std::move(json));
        read.sql_template = type == "text" ? "($1 #>> '{}')" : fmt::format("($1 #>> '{{}}')::{}", type);
        read.return_pg_type = type;
        return ir::IrExpr(std::move(read));
    }
    // A tuple-valued property is stored as a composite value, which has no JSON
    // operators: its member is read as the attribute at that position.
    if (const auto* col = container.get_if<ir::IrExpr::ColumnRef>(); col && !ctx.is_free() && col->alias == ctx.alias) {
        const auto* property = resolve_property(*ctx.subject_type, col->column);
        auto members =
            property && !property->pg_type.ends_with("[]") ? property_tuple_members(*property) : std::nullopt;
        if (members && n < members->size()) {
            const auto& member = (*members)[n];
            return ir::IrExpr::CompositeField{std::move(container), member.name.value_or(std::to_string(n)),
                                              tuple_member_pg_type(member)};
        }
    }
    // So is a value cast to a composite type; a tuple with names in its JSON
    // form is an object, read by the member's key.
    if (const auto* cast = container.get_if<ir::Box<ir::IrTypeCast>>(); cast && (*cast)->tuple_shape) {
        const auto& members = (*cast)->tuple_shape->members;
        if (n < members.size() && (*cast)->pg_type != "jsonb") {
            return ir::IrExpr::CompositeField{std::move(container), members[n].key.value_or(std::to_string(n)),
                                              std::nullopt};
        }
        if (n < members.size() && members[n].key) {
            std::string key = *members[n].key;
            return as_declared_member(ir::IrExpr::JsonbField{std::move(container), std::move(key)},
                                      declared_index_type(*access.expr, n));
        }
    }
    if (const auto* tuple = named_tuple_of(schema, composite_value_type(container))) {
        ir::TupleCastShape layout{.type_name = schema::qualified_name(*tuple), .members = {}};
        for (const auto& m : tuple->members) layout.members.push_back(tuple_member_to_json_member(m));
        if (n >= layout.members.size()) not_a_member(std::to_string(n), *layout.type_name);
        std::string field = layout.members[n].key.value_or(std::to_string(n));
        return composite_attribute(*this, std::move(container), layout, std::move(field));
    }
    if (const auto* element = composite_element_layout(container)) {
        const ir::TupleCastShape layout = *element;
        if (n >= layout.members.size()) not_a_member(std::to_string(n), layout.type_name.value_or("tuple"));
        std::string field = layout.members[n].key.value_or(std::to_string(n));
        return composite_attribute(*this, std::move(container), layout, std::move(field));
    }
    // A record enumerate gives: its index or its value, by the column's name.
    if (const auto* call = container.get_if<ir::IrFunctionCall>();
        call != nullptr && call->schema == "_zorva" && call->name == "enumerate" && !call->args.empty() && n < 2) {
        std::optional<std::string> type = "int8";
        if (n == 1) type = element_ir_type(call->args.front()).transform([](auto t) {
            return std::string(literal_sentinel_to_pg(t));
        });
        return ir::IrExpr::CompositeField{std::move(container), n == 0 ? "index" : "value", std::move(type)};
    }
    // Tuple values outside literals are read as JSON arrays.
    return as_declared_member(ir::IrExpr::JsonbIndex{std::move(container), n}, declared_index_type(*access.expr, n));
}

}  // namespace zorva::compiler
