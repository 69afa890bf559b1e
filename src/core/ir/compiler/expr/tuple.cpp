// Tuples travel in two forms: as composite values of the types the schema
// derives for its tuples, and as JSON. Here a cast decides the form, a tuple
// literal becomes a row, a tuple-typed parameter records how it must be bound,
// and the layouts the decoders and encoders read are computed.
#include <algorithm>

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/present_collection.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::compiler {
namespace {

using Members = std::vector<schema::TupleMemberDescriptor>;

// Takes off one array level at most, so an array of arrays of tuples still reads as an array and
// its callers find no tuple in it. The result refers into `type`, which must outlive it.
const parse::TypeExpr& without_one_array(const parse::TypeExpr& type) {
    const auto* a = std::get_if<parse::TypeExpr::Array>(&type.node);
    return a ? *a->element : type;
}

// Takes off array levels until something else is reached. The result refers into `type`, as above.
const parse::TypeExpr& without_arrays(const parse::TypeExpr& type) {
    const parse::TypeExpr* t = &type;
    while (const auto* a = std::get_if<parse::TypeExpr::Array>(&t->node)) t = a->element.get();
    return *t;
}

// The composite type derived for a named tuple written "module::name".
std::optional<std::string> named_tuple_composite(const std::optional<std::string>& type_name) {
    const auto parts = type_name ? schema::split_qualified_name(*type_name) : std::nullopt;
    // A type without a name, or with a name that does not split into module and name, has no
    // composite here.
    if (!parts) return std::nullopt;
    // For "shop::price" the reference is made from module "shop" and name "price_t".
    return schema::tuple_type::type_ref(parts->module, fmt::format("{}_t", parts->name));
}

// Types whose values the JSON form carries as text the composite cast would
// not read back.
bool lost_in_json(std::string_view pg) {
    for (std::string_view t : {"uuid", "date", "time", "bytea", "interval", "timestamp", "timestamptz"}) {
        if (pg == t) return true;
    }
    return false;
}

}  // namespace

// The kind starts as Scalar and is replaced only for numeric, an enum or a tuple. Nested tuples
// are followed by recursion, so the result is the layout of the whole tree under the member.
sql::JsonMember Compiler::tuple_member_to_json_member(const schema::TupleMemberDescriptor& member) const {
    sql::JsonMember out{.key = member.name, .kind = sql::JsonMemberKind::Scalar{}};
    const auto& kind = member.kind.value;
    if (const auto* s = std::get_if<schema::TupleMemberKind::Scalar>(&kind)) {
        if (s->pg_type == "numeric") out.kind = sql::JsonMemberKind::Decimal{};
    } else if (const auto* e = std::get_if<schema::TupleMemberKind::Enum>(&kind)) {
        out.kind = sql::JsonMemberKind::Enum{schema::qualified_name(*e)};
    } else if (const auto* nt = std::get_if<schema::TupleMemberKind::NamedTuple>(&kind)) {
        const std::string name = schema::qualified_name(*nt);
        sql::JsonMemberKind::Tuple tuple{.type_name = name, .members = {}};
        // A name that does not resolve still gives a tuple with that name, its member list left
        // empty.
        if (const auto* found = resolve_named_tuple(name)) {
            for (const auto& m : found->members) tuple.members.push_back(tuple_member_to_json_member(m));
        }
        out.kind = std::move(tuple);
    } else if (const auto* t = std::get_if<schema::TupleMemberKind::Tuple>(&kind)) {
        sql::JsonMemberKind::Tuple tuple;
        for (const auto& m : t->members) tuple.members.push_back(tuple_member_to_json_member(m));
        out.kind = std::move(tuple);
    }
    return out;
}

// The same layout taken from a type written in the query. Structural tuples recurse here; once a
// named tuple is met, its members are schema descriptors and tuple_member_to_json_member takes
// over.
sql::JsonMember Compiler::ast_tuple_element_to_json_member(const parse::TupleTypeElement& element) const {
    sql::JsonMember out{.key = element.name, .kind = sql::JsonMemberKind::Scalar{}};
    const parse::TypeExpr& type = *element.ty;
    if (const auto* t = std::get_if<parse::TypeExpr::Tuple>(&type.node)) {
        sql::JsonMemberKind::Tuple tuple;
        for (const auto& e : t->elements) tuple.members.push_back(ast_tuple_element_to_json_member(e));
        out.kind = std::move(tuple);
        return out;
    }
    const auto* named = std::get_if<parse::TypeExpr::Named>(&type.node);
    if (!named) return out;  // an array: decoded as it comes
    const std::string name = qualified_text(*named);
    if (const auto* e = resolve_enum(name)) {
        out.kind = sql::JsonMemberKind::Enum{schema::qualified_name(*e)};
    } else if (const auto* nt = resolve_named_tuple(name)) {
        sql::JsonMemberKind::Tuple tuple{.type_name = schema::qualified_name(*nt), .members = {}};
        for (const auto& m : nt->members) tuple.members.push_back(tuple_member_to_json_member(m));
        // A type with no SQL form makes type_expr_to_pg fail; unless_failed turns that into no
        // value, which is not equal to "numeric", so the element stays Scalar instead of failing
        // the query here.
        out.kind = std::move(tuple);
    } else if (unless_failed([&] { return type_expr_to_pg(type); }) == "numeric") {
        out.kind = sql::JsonMemberKind::Decimal{};
    }
    return out;
}

// The shape describes the tuple inside any arrays, so a tuple type and an array of it give the
// same shape; tuple_cast tells them apart by the "[]" of the SQL type. A type that is no tuple
// under its arrays has no shape.
std::optional<ir::TupleCastShape> Compiler::resolve_tuple_cast_shape(const parse::TypeExpr& type) const {
    const parse::TypeExpr& t = without_arrays(type);
    if (const auto* tuple = std::get_if<parse::TypeExpr::Tuple>(&t.node)) {
        ir::TupleCastShape shape;
        for (const auto& e : tuple->elements) shape.members.push_back(ast_tuple_element_to_json_member(e));
        return shape;
    }
    const auto* named = std::get_if<parse::TypeExpr::Named>(&t.node);
    const auto* nt = named ? resolve_named_tuple(qualified_text(*named)) : nullptr;
    if (!nt) return std::nullopt;
    // Only the shape of a named tuple carries a type name, and tuple_cast chooses the way to find
    // a composite by it.
    ir::TupleCastShape shape{.type_name = schema::qualified_name(*nt), .members = {}};
    for (const auto& m : nt->members) shape.members.push_back(tuple_member_to_json_member(m));
    return shape;
}

// The members of a tuple property, or of the elements of a property that is an array of tuples:
// the "[]" is cut off first, so both are looked up alike.
std::optional<Members> Compiler::property_tuple_members(const schema::PropertyDescriptor& property) const {
    std::string_view type = property.pg_type;
    if (type.ends_with("[]")) type.remove_suffix(2);
    if (type.size() >= schema::tuple_type::kNamedTuplePrefix.size() &&
        type.starts_with(schema::tuple_type::kNamedTuplePrefix)) {
        // What follows the prefix is the name to resolve. When it does not resolve, the answer is
        // no members, without falling back on those the property itself holds.
        const auto* nt = resolve_named_tuple(type.substr(schema::tuple_type::kNamedTuplePrefix.size()));
        return nt ? std::optional<Members>(nt->members) : std::nullopt;
    }
    return property.tuple_members;
}

// Goes one level down: the members of a member that is itself a tuple. A scalar or an enum has
// none, and neither has a named tuple that does not resolve.
std::optional<Members> Compiler::tuple_member_members(const schema::TupleMemberDescriptor& member) const {
    if (const auto* nt = std::get_if<schema::TupleMemberKind::NamedTuple>(&member.kind.value)) {
        const auto* found = resolve_named_tuple(schema::qualified_name(*nt));
        return found ? std::optional<Members>(found->members) : std::nullopt;
    }
    if (const auto* t = std::get_if<schema::TupleMemberKind::Tuple>(&member.kind.value)) return t->members;
    return std::nullopt;
}

// An array of named tuples gives null, unlike in property_tuple_members, because the value asked
// about must be one tuple. The descriptor belongs to the schema lookup, not to the caller.
const schema::NamedTupleDescriptor* Compiler::named_tuple_of_value(std::string_view pg_type) const {
    const auto ref = schema::tuple_type::parse_named_tuple_ref(pg_type);
    if (!ref || ref->is_array) return nullptr;
    return resolve_named_tuple(schema::qualified_name(ref->module, ref->name));
}

// Answers for scalars and enums alone; a member that is a tuple gives none, so a caller must be
// ready for that.
std::optional<std::string> Compiler::tuple_member_pg_type(const schema::TupleMemberDescriptor& member) const {
    if (const auto* s = std::get_if<schema::TupleMemberKind::Scalar>(&member.kind.value)) return s->pg_type;
    // Quoted by the one identifier rule, as every enum type is written.
    if (const auto* e = std::get_if<schema::TupleMemberKind::Enum>(&member.kind.value)) {
        return sql::qn(e->module, e->name);
    }
    return std::nullopt;
}

// Looks among the tuple types collected from the schema for one with the same attributes as the
// written tuple, or as the elements of a written array of tuples. Names, SQL types and order must
// all agree: (x, y) does not match (y, x).
std::optional<std::string> Compiler::declared_structural_composite(const parse::TypeExpr& type) {
    const auto* tuple = std::get_if<parse::TypeExpr::Tuple>(&without_one_array(type).node);
    if (!tuple) return std::nullopt;
    std::vector<schema::TupleAttribute> wanted;
    for (const auto& e : tuple->elements) {
        // Attributes are compared by name, so one unnamed element rules out every match.
        if (!e.name) return std::nullopt;
        // An element type that does not resolve means no match here, not an error.
        auto pg = unless_failed([&] { return resolve_cast_pg_type(*e.ty); });
        if (!pg) return std::nullopt;
        wanted.push_back({*e.name, std::move(*pg)});
    }
    auto types = schema::tuple_type::collect(schema);
    if (!types) return std::nullopt;
    for (const auto& t : *types) {
        // A composite derived from a named tuple is passed over even when its attributes are
        // equal, so a structural type is not taken for a named one. The first match is used.
        if (!t.named_tuple && t.attributes == wanted) return schema::tuple_type::type_ref(t.module, t.name);
    }
    return std::nullopt;
}

// Casts a tuple literal element by element, each value compiled under its own target type, and
// gathers the results in a row. It gives none when the operand is no tuple literal or the counts
// differ, which leaves the caller to cast the operand as a whole.
std::optional<ir::IrExpr> Compiler::try_compile_tuple_literal_cast_ctx(
    const std::vector<parse::TupleTypeElement>& elements, const parse::Expr& operand, const ExprContext& ctx) {
    std::vector<const parse::Expr*> values;
    if (const auto* t = operand.get_if<parse::Expr::Tuple>()) {
        for (const auto& v : t->elements) values.push_back(&v);
    } else if (const auto* nt = operand.get_if<parse::Expr::NamedTuple>()) {
        // Taken by position: the literal's names are not the type's.
        for (const auto& [name, v] : nt->elements) values.push_back(&v);
    } else {
        return std::nullopt;
    }
    if (values.size() != elements.size()) return std::nullopt;

    ir::IrExpr::Row row;
    for (std::size_t i = 0; i < values.size(); ++i) {
        row.elements.push_back(compile_tuple_element_cast_ctx(*elements[i].ty, *values[i], ctx));
    }
    // The row has names only when each element type has one: for elements `a: T, U` it has none,
    // and as_jsonb_tuple would then give the positional form.
    if (std::ranges::all_of(elements, [](const auto& e) { return e.name.has_value(); })) {
        row.names.emplace();
        for (const auto& e : elements) row.names->push_back(*e.name);
    }
    return present_when_complete(std::move(row));
}

// Calls back into try_compile_tuple_literal_cast_ctx for a tuple literal under a tuple type, so
// nesting of any depth is cast at its leaves. Other operands are compiled whole and cast once.
ir::IrExpr Compiler::compile_tuple_element_cast_ctx(const parse::TypeExpr& type, const parse::Expr& operand,
                                                    const ExprContext& ctx) {
    if (const auto* t = std::get_if<parse::TypeExpr::Tuple>(&type.node)) {
        if (auto row = try_compile_tuple_literal_cast_ctx(t->elements, operand, ctx)) return std::move(*row);
    }
    ir::IrExpr value = compile_expr_ctx(operand, ctx);
    std::string pg = resolve_cast_pg_type(type);
    // A row has no cast to JSON: it takes its JSON form instead.
    if (pg == "jsonb") value = as_jsonb_tuple(std::move(value));
    return ir::IrExpr(ir::IrTypeCast{.expr = std::move(value), .pg_type = std::move(pg), .tuple_shape = std::nullopt});
}

// The form of the value decides the SQL type. A row with a named shape is cast to that tuple's
// composite, a parameter with a shape also records how it is bound, and the rest keep the type
// passed in.
ir::IrExpr Compiler::tuple_cast(ir::IrExpr value, std::string pg_type, std::optional<ir::TupleCastShape> shape,
                                const parse::TypeExpr& type) {
    if (ir::as_built(value).is<ir::IrExpr::Row>() && shape) {
        if (auto composite = named_tuple_composite(shape->type_name)) {
            return ir::IrExpr(ir::IrTypeCast{.expr = std::move(value), .pg_type = std::move(*composite),
                                             .tuple_shape = std::move(shape)});
        }
    }
    if (const auto* param = value.get_if<ir::IrExpr::Param>(); param && shape) {
        const bool is_array = pg_type.ends_with("[]");
        // A qualified name leads straight to its composite; otherwise the schema is searched for a
        // structural one of the same form.
        std::optional<std::string> composite = shape->type_name && schema::split_qualified_name(*shape->type_name)
                                                   ? named_tuple_composite(shape->type_name)
                                                   : declared_structural_composite(type);
        // Both lookups give the type of one tuple, so the array suffix taken from the requested
        // type is put back.
        if (composite && is_array) *composite += "[]";
        // The recorded binding and the cast below must agree: `positional` is set exactly when the
        // cast is to a composite, and otherwise the requested type stays. The slot for this index
        // must already exist, since `at` throws when it does not. The shape is copied here because
        // the return moves it away.
        output.param_tuple_types.at(param->index) = sql::ParamTupleType{
            .is_array = is_array, .type_name = shape->type_name, .members = shape->members,
            .positional = composite.has_value()};
        return ir::IrExpr(ir::IrTypeCast{.expr = std::move(value), .pg_type = composite ? std::move(*composite)
                                                                                         : std::move(pg_type),
                                         .tuple_shape = std::move(shape)});
    }
    // A value cast to an enum comes back as the enum, as a property of that type does.
    const auto* named = std::get_if<parse::TypeExpr::Named>(&type.node);
    // Only a type written as a plain name counts, so a cast to an array of an enum is not marked.
    const bool is_enum = !shape && named != nullptr && resolve_enum(qualified_text(*named)) != nullptr;
    return ir::IrExpr(ir::IrTypeCast{
        .expr = std::move(value), .pg_type = std::move(pg_type), .tuple_shape = std::move(shape), .is_enum = is_enum});
}

// Stops a query whose tuple parameter would lose a member's type on the way through JSON. It acts
// only on a bare parameter cast to a structural tuple or to one array of them; other values pass.
void Compiler::refuse_unbindable_tuple_param(const parse::TypeExpr& type, const ir::IrExpr& value) {
    const auto* tuple = std::get_if<parse::TypeExpr::Tuple>(&without_one_array(type).node);
    if (!value.is<ir::IrExpr::Param>() || !tuple) return;
    // With a matching composite the parameter binds as that type, so none of its members goes
    // through JSON.
    if (declared_structural_composite(type)) return;
    for (const auto& e : tuple->elements) {
        auto pg = unless_failed([&] { return resolve_cast_pg_type(*e.ty); });
        // A member whose type does not resolve is passed over here rather than reported.
        if (!pg || !lost_in_json(*pg)) continue;
        fail(type_err(fmt::format(
            "a '{}' member cannot be carried by a tuple parameter of this shape: nothing declares it, so '{}' would "
            "arrive as text. Declare the tuple (`@zorva.named_tuple`) or give some property this shape, and the "
            "parameter binds as that type instead",
            pg_type_to_vexl(*pg), e.name ? std::string_view(*e.name) : std::string_view("its"))));
    }
}

// Rebuilds a tuple literal as a row cast to `composite`, each element first cast to the type of
// its member. The input is copied, not changed. None means the value is no literal whose elements
// can be reached, and the caller has to cast it in another way.
std::optional<ir::IrExpr> Compiler::tuple_literal_as_row(const ir::IrExpr& value, const Members& members,
                                                         const std::string& composite, std::string_view module) const {
    // One built only where its elements are: its row only then.
    if (const ir::IrExpr* built = ir::present_collection(value)) {
        auto row = tuple_literal_as_row(*built, members, composite, module);
        if (row) return ir::present_where(value, std::move(*row));
        return std::nullopt;
    }
    std::vector<ir::IrExpr> elements;
    if (const auto* nt = value.get_if<ir::IrExpr::NamedTuple>()) {
        for (const auto& [name, v] : nt->fields) elements.push_back(v);
    } else if (const auto* t = value.get_if<ir::IrExpr::Tuple>()) {
        elements = t->elements;
    } else if (const auto* r = value.get_if<ir::IrExpr::Row>()) {
        elements = r->elements;
    } else {
        return std::nullopt;
    }
    // Members are matched to elements by position; a literal's own names were dropped when its
    // values were copied out above.
    for (std::size_t i = 0; i < elements.size() && i < members.size(); ++i) {
        auto t = schema::tuple_type::member_type_ref(members[i].kind, module);
        if (!t) continue;
        // A scalar or enum member has no inner members, so the recursion gets an empty list. For
        // an element that is no tuple literal it returns none, and the plain cast below applies.
        const Members inner = tuple_member_members(members[i]).value_or(Members{});
        auto nested = tuple_literal_as_row(elements[i], inner, *t, module);
        elements[i] = nested ? std::move(*nested)
                             : ir::IrExpr(ir::IrTypeCast{.expr = std::move(elements[i]), .pg_type = std::move(*t),
                                                         .tuple_shape = std::nullopt});
    }
    // The row needs no names, because a cast to a composite assigns attributes by position.
    ir::IrExpr row = ir::IrExpr::Row{.elements = std::move(elements), .names = std::nullopt, .is_free_object = false};
    return ir::IrExpr(ir::IrTypeCast{.expr = std::move(row), .pg_type = composite, .tuple_shape = std::nullopt});
}

// Replaces a row by its JSON counterpart, going down through rows directly inside it; any other
// expression comes back unchanged. A row named a, b over 1 and an unnamed row (2, 3) becomes a
// named tuple with a as 1 and b as the tuple of 2 and 3.
ir::IrExpr Compiler::as_jsonb_tuple(ir::IrExpr expr) {
    // Only the built part is converted, so the condition under which it is there stays around it.
    if (ir::present_collection(expr) != nullptr) return ir::with_built(std::move(expr), as_jsonb_tuple);
    auto* row = expr.get_if<ir::IrExpr::Row>();
    if (!row) return expr;
    if (!row->names) {
        ir::IrExpr::Tuple out;
        for (auto& e : row->elements) out.elements.push_back(as_jsonb_tuple(std::move(e)));
        return ir::IrExpr(std::move(out));
    }
    ir::IrExpr::NamedTuple out;
    // The mark of a free object is carried over, since the new node would otherwise lose it.
    out.is_free_object = row->is_free_object;
    for (std::size_t i = 0; i < row->elements.size() && i < row->names->size(); ++i) {
        out.fields.emplace_back((*row->names)[i], as_jsonb_tuple(std::move(row->elements[i])));
    }
    return ir::IrExpr(std::move(out));
}

}  // namespace zorva::compiler
