#include "core/ir/compiler/expr/infer_type.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/ir/compiler/expr/arithmetic.hpp"
#include "core/ir/present_collection.hpp"
#include "core/schema/pg_type_spelling.hpp"
#include "core/stdlib/registry.hpp"

namespace zorva::compiler {

using Kind = stdlib::ZorvaType::Kind;

namespace {

// The PostgreSQL names of the scalar kinds, in the kinds' order (str to
// cal::date_duration).
constexpr std::array<std::string_view, 19> kScalarKindPg{
    "text", "boolean", "int2", "int4", "int8", "float4", "float8", "numeric", "numeric", "uuid",
    "jsonb", "bytea", "timestamptz", "interval", "timestamp", "date", "time", "interval", "interval",
};

}  // namespace

std::optional<std::string_view> scalar_kind_pg(Kind kind) noexcept {
    const auto i = static_cast<std::size_t>(kind);
    if (i < kScalarKindPg.size()) return kScalarKindPg[i];
    return std::nullopt;
}

// Told through the one table of PostgreSQL's spellings. Types are compared in
// this spelling only: the schema keeps its own.
std::string_view own_spelling(std::string_view written) {
    if (std::ranges::find(kScalarKindPg, written) != kScalarKindPg.end() || written == "varchar") return written;
    static const std::vector<std::pair<std::string, std::string_view>> kCanonical = [] {
        std::vector<std::pair<std::string, std::string_view>> out;
        for (const std::string_view own : kScalarKindPg) out.emplace_back(schema::canonical_pg_type(own), own);
        out.emplace_back(schema::canonical_pg_type("varchar"), "varchar");
        return out;
    }();
    const std::string canonical = schema::canonical_pg_type(written);
    for (const auto& [form, own] : kCanonical) {
        if (form == canonical) return own;
    }
    return written;
}

namespace {

std::optional<std::string_view> present(const std::string& s) {
    if (s.empty()) return std::nullopt;
    return own_spelling(s);
}

std::optional<std::string_view> present(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return own_spelling(*s);
}

bool in_family(std::string_view t, std::initializer_list<std::string_view> family) noexcept {
    for (auto m : family) {
        if (t == m) return true;
    }
    return false;
}

bool is_integer(std::string_view t) noexcept { return in_family(t, {"int2", "int4", "int8", kIntLiteral}); }
bool is_float(std::string_view t) noexcept { return in_family(t, {"float4", "float8", kFloatLiteral}); }

bool ends_as_array(std::optional<std::string_view> t) noexcept { return t && t->size() >= 2 && t->ends_with("[]"); }

// A call the writer spells by its bare name, without a schema.
const ir::IrFunctionCall* builtin_call(const ir::IrExpr& e) {
    const auto* call = e.get_if<ir::IrFunctionCall>();
    return call && !call->schema ? call : nullptr;
}

// coalesce(x, ...) holds what its first argument holds.
const ir::IrExpr& unwrap_coalesce(const ir::IrExpr& expr) {
    const ir::IrExpr* e = &expr;
    while (const auto* call = builtin_call(*e)) {
        if (call->name != "coalesce" || call->args.empty()) break;
        e = &call->args.front();
    }
    return *e;
}

std::optional<std::string_view> infer_binop(const ir::IrBinOp& top);

// A select of one row source whose shape is one value (a link walked to a
// property, `.author.name`): the type of that value.
std::optional<std::string_view> selected_value_type(const ir::IrSelect& select) {
    const auto* bound = select.rows.size() == 1 ? select.rows.front().get_if<ir::IrRowSource::Bound>() : nullptr;
    if (!bound || bound->shape.size() != 1) return std::nullopt;
    const auto* p = bound->shape.front().get_if<ir::IrScalarPointer>();
    return p ? present(p->pg_type) : std::nullopt;
}

std::optional<std::string_view> infer_call(const ir::IrFunctionCall& call) {
    if (!call.schema) {
        if (call.name == "coalesce") {
            for (const auto& a : call.args) {
                if (auto t = infer_ir_type(a)) return t;
            }
            return std::nullopt;
        }
        if (call.name == "count" && !call.return_pg_type) return "int8";
        if ((call.name == "bool_and" || call.name == "bool_or") && !call.return_pg_type) return "boolean";
        // The least or greatest of a named tuple's values says its own type, as
        // does an aggregate written over the elements of an array.
        const bool told = call.return_pg_type && (call.return_pg_type->contains('"') || call.sql_template);
        if ((call.name == "max" || call.name == "min" || call.name == "sum") && !call.args.empty() && !told) {
            auto t = infer_ir_type(call.args.front());
            return t ? aggregate_result_type(call.name, *t) : std::nullopt;
        }
    }
    return present(call.return_pg_type);
}

// Whether the expression is array_agg over a set literal's values.
const ir::IrExpr::AggOverSet* gathered_set(const ir::IrExpr& e) {
    const auto* agg = e.get_if<ir::IrExpr::AggOverSet>();
    return agg != nullptr && !agg->schema && agg->fn_name == "array_agg" && !agg->elems.empty() ? agg : nullptr;
}

std::optional<std::string_view> infer_subscript(const ir::IrExpr::Subscript& s) {
    if (!s.is_array) return infer_ir_type(*s.expr);
    return element_ir_type(*s.expr);
}

// Comparisons and logical operators are truth values; `??` and `++` have the
// type of their left operand, else of their right one; arithmetic the type of
// its operands combined; every other operator none.
// Folded up the left spine in a loop, so that a chain of any length costs no
// stack.
// Comparisons, `and`, `or`, `like` and membership yield a truth value.
bool yields_truth(parse::BinOpKind op) noexcept {
    using K = parse::BinOpKind;
    switch (op) {
        case K::Eq:
        case K::Ne:
        case K::Lt:
        case K::Le:
        case K::Gt:
        case K::Ge:
        case K::And:
        case K::Or:
        case K::Like:
        case K::Ilike:
        case K::NotLike:
        case K::NotIlike:
        case K::In:
        case K::NotIn:
        case K::CoalesceEq:
        case K::CoalesceNe: return true;
        default: return false;
    }
}

std::optional<std::string_view> infer_binop(const ir::IrBinOp& top) {
    if (yields_truth(top.op)) return "boolean";
    std::vector<const ir::IrBinOp*> spine{&top};
    while (const auto* left = spine.back()->left.get_if<ir::Box<ir::IrBinOp>>()) spine.push_back(left->get());
    std::optional<std::string_view> t = infer_ir_type(spine.back()->left);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
        const ir::IrBinOp& b = **it;
        if (yields_truth(b.op)) {
            t = "boolean";
        } else if (b.op == parse::BinOpKind::Coalesce || b.op == parse::BinOpKind::Concat) {
            // A literal, which has no type of its own, takes the other operand's
            // (`10 ?? <int64>$x` is an int64).
            if (!t || (b.op == parse::BinOpKind::Coalesce && (*t == kIntLiteral || *t == kFloatLiteral))) {
                if (const auto r = infer_ir_type(b.right); r || !t) t = r;
            }
        } else if (!t || !is_arithmetic(b.op)) {
            t = std::nullopt;
        } else {
            const auto r = infer_ir_type(b.right);
            t = r ? arithmetic_result_type(b.op, *t, *r) : std::nullopt;
        }
    }
    return t;
}

}  // namespace

std::string_view literal_sentinel_to_pg(std::string_view type) noexcept {
    if (type == kIntLiteral) return "int8";
    if (type == kFloatLiteral) return "float8";
    return type;
}

std::optional<std::string_view> infer_ir_type(const ir::IrExpr& expr) {
    using E = ir::IrExpr;
    switch (expr.kind()) {
        case E::kind_of<E::ColumnRef>: return present(expr.get_if<E::ColumnRef>()->pg_type);
        case E::kind_of<ir::IrLiteral>:
            switch (expr.get_if<ir::IrLiteral>()->value.index()) {
                case 0: return "text";
                case 1: return kIntLiteral;
                case 2: return kFloatLiteral;
                default: return "boolean";
            }
        case E::kind_of<ir::Box<ir::IrBinOp>>: return infer_binop(**expr.get_if<ir::Box<ir::IrBinOp>>());
        case E::kind_of<ir::Box<ir::IrUnaryOp>>: {
            const auto& u = **expr.get_if<ir::Box<ir::IrUnaryOp>>();
            if (u.op == parse::UnaryOpKind::Not || u.op == parse::UnaryOpKind::Exists) return "boolean";
            return infer_ir_type(u.operand);
        }
        case E::kind_of<ir::IrFunctionCall>: return infer_call(*expr.get_if<ir::IrFunctionCall>());
        case E::kind_of<ir::Box<ir::IrTypeCast>>: return std::string_view((*expr.get_if<ir::Box<ir::IrTypeCast>>())->pg_type);
        case E::kind_of<ir::Box<ir::IrIfElse>>: {
            // An untyped literal in one branch takes the other branch's type.
            const auto& ie = **expr.get_if<ir::Box<ir::IrIfElse>>();
            const auto t = infer_ir_type(ie.if_);
            if (t && *t != kIntLiteral && *t != kFloatLiteral) return t;
            if (auto other = infer_ir_type(ie.else_)) return other;
            return t;
        }
        case E::kind_of<E::AggOverSet>: {
            const auto& agg = *expr.get_if<E::AggOverSet>();
            if (agg.schema) return std::nullopt;
            if (agg.fn_name == "count") return "int8";
            if (agg.elems.empty()) return std::nullopt;
            auto t = infer_ir_type(agg.elems.front());
            return t ? aggregate_result_type(agg.fn_name, *t) : std::nullopt;
        }
        case E::kind_of<E::CteRef>: return present(expr.get_if<E::CteRef>()->pg_type);
        case E::kind_of<E::CteFieldRef>: return present(expr.get_if<E::CteFieldRef>()->pg_type);
        case E::kind_of<E::CompositeField>: return present(expr.get_if<E::CompositeField>()->pg_type);
        case E::kind_of<E::ForVar>: return present(expr.get_if<E::ForVar>()->pg_type);
        case E::kind_of<E::EnumLiteral>: return std::string_view(expr.get_if<E::EnumLiteral>()->pg_type);
        case E::kind_of<E::GlobalParam>: return own_spelling(expr.get_if<E::GlobalParam>()->pg_type);
        case E::kind_of<E::FnParam>: return own_spelling(expr.get_if<E::FnParam>()->pg_type);
        case E::kind_of<E::NamedTuple>:
        case E::kind_of<E::JsonbField>:
        case E::kind_of<E::JsonbIndex>: return "jsonb";
        case E::kind_of<E::Subscript>: return infer_subscript(*expr.get_if<E::Subscript>());
        case E::kind_of<E::Slice>: return infer_ir_type(*expr.get_if<E::Slice>()->expr);
        case E::kind_of<E::Subquery>: return selected_value_type(*expr.get_if<E::Subquery>()->select);
        case E::kind_of<E::ScalarSubquery>: return selected_value_type(*expr.get_if<E::ScalarSubquery>()->select);
        case E::kind_of<E::AggOverQuery>:
            return expr.get_if<E::AggOverQuery>()->fn_name == "count" ? std::optional<std::string_view>("int8")
                                                                     : std::nullopt;
        case E::kind_of<E::AggOverCte>:
            return expr.get_if<E::AggOverCte>()->fn_name == "count" ? std::optional<std::string_view>("int8")
                                                                   : std::nullopt;
        case E::kind_of<E::PathSubquery>: {
            const auto& result = expr.get_if<E::PathSubquery>()->path->result;
            if (const auto* scalar = result.get_if<ir::IrPathResult::Scalar>()) return infer_ir_type(scalar->value);
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

std::optional<std::string_view> element_ir_type(const ir::IrExpr& expr) {
    using E = ir::IrExpr;
    const ir::IrExpr& e = unwrap_coalesce(expr);
    if (const auto* ie = e.get_if<ir::Box<ir::IrIfElse>>(); ie != nullptr && !ir::as_built(e).is<E::Array>()) {
        if (auto t = element_ir_type((*ie)->if_)) return t;
        return element_ir_type((*ie)->else_);
    }
    // An array written out: of its first element's type.
    if (const auto* array = ir::as_built(e).get_if<E::Array>()) {
        return array->elements.empty() ? std::nullopt : infer_ir_type(array->elements.front());
    }
    if (const auto* slice = e.get_if<E::Slice>(); slice != nullptr && slice->is_array) return element_ir_type(*slice->expr);
    if (const auto* call = builtin_call(e); call && call->name == "array_agg" && !call->args.empty()) {
        return infer_ir_type(call->args.front());
    }
    if (const auto* agg = gathered_set(e)) return infer_ir_type(agg->elems.front());
    if (const auto* from = e.get_if<E::ArrayFromSelect>()) {
        const auto& source = *from->source;
        // The values of a path walk: of the walk's value type.
        if (const auto* path = source.get_if<ir::IrArraySource::PathSelect>()) {
            const auto* scalar = path->path->result.get_if<ir::IrPathResult::Scalar>();
            return scalar ? infer_ir_type(scalar->value) : std::nullopt;
        }
        if (const auto* unnested = source.get_if<ir::IrArraySource::Unnested>()) return infer_ir_type(unnested->value);
        return std::nullopt;
    }
    const auto t = infer_ir_type(e);
    // An expression of no known type may still be a standard-library call whose
    // overloads all return arrays of one element type.
    if (!t) return stdlib_array_element_type(e);
    if (!ends_as_array(t)) return std::nullopt;
    return t->substr(0, t->size() - 2);
}

std::optional<std::string> ir_value_type(const ir::IrExpr& expr) {
    using E = ir::IrExpr;
    auto array_of = [](std::optional<std::string_view> element) -> std::optional<std::string> {
        if (!element) return std::nullopt;
        return std::string(literal_sentinel_to_pg(*element)) + "[]";
    };
    const ir::IrExpr& e = unwrap_coalesce(expr);
    if (const auto* path = e.get_if<E::PathSubquery>()) {
        const auto* scalar = path->path->result.get_if<ir::IrPathResult::Scalar>();
        return scalar ? ir_value_type(scalar->value) : std::nullopt;
    }
    if (const auto* ie = e.get_if<ir::Box<ir::IrIfElse>>()) {
        if (auto t = ir_value_type((*ie)->if_)) return t;
        return ir_value_type((*ie)->else_);
    }
    if (const auto* call = builtin_call(e); call && call->name == "array_agg") {
        return call->args.empty() ? std::nullopt : array_of(infer_ir_type(call->args.front()));
    }
    if (gathered_set(e) != nullptr || (e.is<E::Slice>() && e.get_if<E::Slice>()->is_array)) {
        return array_of(element_ir_type(e));
    }
    if (const auto* array = ir::as_built(e).get_if<E::Array>()) {
        if (array->elements.empty()) return "text[]";
        return array_of(infer_ir_type(array->elements.front())).value_or("text[]");
    }
    if (const auto* from = e.get_if<E::ArrayFromSelect>()) {
        const auto& source = *from->source;
        if (const auto* path = source.get_if<ir::IrArraySource::PathSelect>()) {
            const auto* scalar = path->path->result.get_if<ir::IrPathResult::Scalar>();
            return scalar ? array_of(infer_ir_type(scalar->value)) : std::nullopt;
        }
        if (const auto* unnested = source.get_if<ir::IrArraySource::Unnested>()) {
            // Values that are arrays (the rows of a call gathered) are told by
            // what they are built of.
            if (const auto value = ir_value_type(unnested->value)) return array_of(*value);
            return std::nullopt;
        }
        // The values of a with-binding, read off its rows.
        if (const auto* raw = source.get_if<ir::IrArraySource::RawExpr>()) return array_of(infer_ir_type(raw->expr));
        if (const auto* select = source.get_if<ir::IrArraySource::Select>()) {
            const auto& rows = select->select.rows;
            const auto* bound = rows.size() == 1 ? rows.front().get_if<ir::IrRowSource::Bound>() : nullptr;
            if (!bound) return std::nullopt;
            if (!bound->shape.empty()) {
                if (const auto* p = bound->shape.front().get_if<ir::IrScalarPointer>()) return p->pg_type + "[]";
            }
            return "uuid[]";
        }
        return std::nullopt;
    }
    auto t = infer_ir_type(e);
    return t ? std::optional<std::string>(*t) : std::nullopt;
}

bool is_array_expr(const ir::IrExpr& expr) {
    const ir::IrExpr& e = unwrap_coalesce(expr);
    if (ir::as_built(e).is<ir::IrExpr::Array>() || e.is<ir::IrExpr::ArrayFromSelect>()) return true;
    if (gathered_set(e) != nullptr) return true;
    if (const auto* slice = e.get_if<ir::IrExpr::Slice>()) return slice->is_array;
    // A call of the library is one by what it declares; one the compiler writes
    // (a template, array_remove or array_cat of a gathered set) by its type; a
    // name neither knows is not taken on its word.
    if (const auto* call = builtin_call(e)) {
        bool any = false;
        for (const auto& fn : stdlib::registry()) {
            if (fn.name != call->name) continue;
            if (fn.return_type.kind() != Kind::Array) return false;
            any = true;
        }
        if (any) return true;
        if (!call->sql_template && call->name != "array_remove" && call->name != "array_cat") return false;
    }
    return ends_as_array(infer_ir_type(e));
}

namespace {

// What a value of a type is, as far as operators on it and writing it into a
// column go.
enum class Holds { Text, Integer, Float, Decimal, Truth, Key, Json, Bytes, Time, Other };

// The names the kinds go by, in this file's spelling, PostgreSQL's and the
// literal types'.
constexpr std::array<std::pair<std::string_view, Holds>, 28> kNamedKinds{{
    {"text", Holds::Text},        {"citext", Holds::Text},      {"name", Holds::Text},
    {"int2", Holds::Integer},     {"int4", Holds::Integer},     {"int8", Holds::Integer},
    {kIntLiteral, Holds::Integer}, {"smallint", Holds::Integer}, {"integer", Holds::Integer},
    {"bigint", Holds::Integer},   {"float4", Holds::Float},     {"float8", Holds::Float},
    {kFloatLiteral, Holds::Float}, {"real", Holds::Float},      {"double precision", Holds::Float},
    {"numeric", Holds::Decimal},  {"bool", Holds::Truth},       {"boolean", Holds::Truth},
    {"uuid", Holds::Key},         {"jsonb", Holds::Json},       {"json", Holds::Json},
    {"bytea", Holds::Bytes},      {"date", Holds::Time},        {"time", Holds::Time},
    {"timetz", Holds::Time},      {"timestamp", Holds::Time},   {"timestamptz", Holds::Time},
    {"interval", Holds::Time},
}};

std::optional<Holds> named_kind(std::string_view type) noexcept {
    for (const auto& [name, kind] : kNamedKinds) {
        if (name == type) return kind;
    }
    return std::nullopt;
}

// Also a name with modifiers or in a longer spelling (`numeric(10,2)`,
// `time with time zone`, `character varying(20)`), as the schema writes it.
Holds holds(std::string_view canonical) noexcept {
    if (auto kind = named_kind(canonical)) return *kind;
    if (canonical.starts_with("character")) return Holds::Text;
    if (canonical.starts_with("numeric")) return Holds::Decimal;
    if (canonical.starts_with("time") || canonical.starts_with("interval")) return Holds::Time;
    return Holds::Other;
}

}  // namespace

bool is_plain_scalar(std::string_view type) noexcept {
    // By its bare name only: a type written with modifiers is left to the server.
    const auto kind = named_kind(type);
    if (!kind) return false;
    switch (*kind) {
        case Holds::Integer:
        case Holds::Float:
        case Holds::Decimal:
        case Holds::Truth:
        case Holds::Key:
        case Holds::Time: return true;
        default: return false;
    }
}

bool types_compatible(std::string_view a, std::string_view b) noexcept {
    if (a == b) return true;
    if (is_integer(a)) return is_integer(b) || is_float(b) || b == "numeric";
    if (is_float(a)) return is_integer(b) || is_float(b);
    if (a == "numeric") return is_integer(b);
    return false;
}

bool fits_column(std::string_view given, std::string_view column) {
    std::string g = schema::canonical_pg_type(literal_sentinel_to_pg(given));
    std::string c = schema::canonical_pg_type(column);
    const bool given_array = g.ends_with("[]");
    const bool column_array = c.ends_with("[]");
    if (given_array) g.resize(g.size() - 2);
    if (column_array) c.resize(c.size() - 2);
    const Holds from = given == kFloatLiteral ? Holds::Float : holds(g);
    const Holds to = holds(c);
    if (to == Holds::Other) return true;
    if (given_array != column_array) {
        // An array becomes a JSON document only through `<json>`: the server has
        // no assignment cast for it. A value of a type not known here is left to
        // the server, which converts nothing into an array.
        return column_array && from == Holds::Other;
    }
    switch (to) {
        case Holds::Text: return from == Holds::Text;
        case Holds::Integer: return from == Holds::Integer || from == Holds::Other;
        case Holds::Float:
        case Holds::Decimal:
            return from == Holds::Integer || from == Holds::Float || from == Holds::Decimal || from == Holds::Other;
        case Holds::Truth: return from == Holds::Truth || from == Holds::Other;
        case Holds::Key:
        case Holds::Json:
        case Holds::Bytes:
        case Holds::Time: return from == to || from == Holds::Text || from == Holds::Other;
        case Holds::Other: return true;
    }
    return true;
}

bool reads_text_only_as_literal(std::string_view column) {
    std::string c = schema::canonical_pg_type(column);
    if (c.ends_with("[]")) c.resize(c.size() - 2);
    const Holds to = holds(c);
    return to == Holds::Time || to == Holds::Key || to == Holds::Json || to == Holds::Bytes;
}

bool zorva_type_matches(const ir::IrExpr& argument, Kind kind) {
    if (auto pg = scalar_kind_pg(kind)) {
        const auto t = infer_ir_type(argument);
        return t && types_compatible(*t, *pg);
    }
    switch (kind) {
        case Kind::Array: return is_array_expr(argument);
        case Kind::Range: {
            const auto t = infer_ir_type(argument);
            return t && t->size() >= 5 && t->ends_with("range") && !t->contains("multirange");
        }
        case Kind::Multirange: {
            const auto t = infer_ir_type(argument);
            return t && t->contains("multirange");
        }
        default: return true;  // extension types, generic kinds, sets, optionals, tuples
    }
}

std::optional<std::string_view> aggregate_result_type(std::string_view fn_name, std::string_view element_type) noexcept {
    const std::string_view t = literal_sentinel_to_pg(element_type);
    if (fn_name == "max" || fn_name == "min") return t;
    if (fn_name == "bool_and" || fn_name == "bool_or") return "boolean";
    if (fn_name == "avg") {
        if (in_family(t, {"float4", "float8"})) return "float8";
        if (in_family(t, {"int2", "int4", "int8", "numeric"})) return "numeric";
    }
    if (fn_name == "sum") {
        if (in_family(t, {"int2", "int4", "int8"})) return "int8";
        if (in_family(t, {"float4", "float8", "numeric"})) return t;
    }
    return std::nullopt;
}

std::optional<std::string_view> stdlib_array_element_type(const ir::IrExpr& expr) {
    const auto* call = builtin_call(expr);
    if (!call) return std::nullopt;
    std::optional<std::string_view> element;
    for (const auto& fn : stdlib::registry()) {
        if (fn.name != call->name) continue;
        if (fn.return_type.kind() != Kind::Array) return std::nullopt;
        const auto pg = scalar_kind_pg(fn.return_type.element().kind());
        if (!pg || (element && *element != *pg)) return std::nullopt;
        element = pg;
    }
    return element;
}

}  // namespace zorva::compiler
