// A call over compiled arguments resolved against the standard library, then
// the schema's functions. Overloads are chosen by arity and argument types in
// two passes: the first wants the types told exactly, the second takes the
// first overload every argument fits. When nothing fits, the message says what
// would have: the arities, the signatures, where the name lives or a close name.
#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/text/similarity.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/aggregate_sql.hpp"
#include "core/ir/compiler/expr/arithmetic.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/ir/compiler/expr/range.hpp"
#include "core/ir/compiler/expr/set_values.hpp"
#include "core/ir/compiler/expr/slice_bound.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/integer_literal_array.hpp"
#include "core/ir/present_collection.hpp"
#include "core/ir/row_calls.hpp"
#include "core/schema/descriptors.hpp"
#include "core/stdlib/registry.hpp"

namespace zorva::compiler {
namespace {

using Kind = stdlib::ZorvaType::Kind;

using Overloads = std::vector<const stdlib::FnDescriptor*>;

// Suggestions closer than this are offered; an exactly equal score counts.
constexpr double kSuggestionThreshold = 0.7;

bool takes_count(const stdlib::FnDescriptor& fn, std::size_t count) noexcept {
    return fn.is_variadic() ? count + 1 >= fn.params.size() : fn.params.size() == count;
}

std::optional<std::size_t> variadic_index(const stdlib::FnDescriptor& fn) noexcept {
    const auto it = std::ranges::find_if(fn.params, [](const stdlib::Param& p) { return p.variadic; });
    if (it == fn.params.end()) return std::nullopt;
    return static_cast<std::size_t>(it - fn.params.begin());
}

// The parameter argument `i` of `count` goes with; none past the last one.
const stdlib::Param* paired_param(const stdlib::FnDescriptor& fn, std::size_t i, std::size_t count) noexcept {
    std::size_t at = i;
    if (fn.is_variadic()) {
        const std::size_t v = variadic_index(fn).value_or(0);
        const std::size_t k = keyword_count(fn);
        const std::size_t e = count > v + k ? count - v - k : 0;
        if (i >= v) at = i < v + e ? v : i - e + 1;
    }
    return at < fn.params.size() ? &fn.params[at] : nullptr;
}

// A set parameter takes one value of its element type per row.
std::optional<std::string_view> set_element_pg(const stdlib::ZorvaType& type) {
    return type.kind() == Kind::Set ? scalar_kind_pg(type.element().kind()) : std::nullopt;
}

// An integer literal is the language's 64-bit integer: it is exactly an int8,
// so bit_count(-1) counts 64 bits as bit_count(<int64>-1) does, where the first
// compatible overload would take it as an int16. A float literal is exactly no type.
std::string_view exact_type(std::string_view type) noexcept { return type == kIntLiteral ? "int8" : type; }

bool exact_match(const stdlib::FnDescriptor& fn, std::span<const ir::IrExpr> args) {
    bool told = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const stdlib::Param* p = paired_param(fn, i, args.size());
        if (!p) continue;
        const auto scalar = p->type.kind() == Kind::Set ? set_element_pg(p->type) : scalar_kind_pg(p->type.kind());
        const auto type = infer_ir_type(args[i]);
        if (scalar && type) {
            told = true;
            if (exact_type(*type) != *scalar) return false;
        } else if (!zorva_type_matches(args[i], p->type.kind())) {
            return false;
        }
    }
    return told;
}

bool compatible_match(const stdlib::FnDescriptor& fn, std::span<const ir::IrExpr> args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const stdlib::Param* p = paired_param(fn, i, args.size());
        if (!p) continue;
        if (const auto element = set_element_pg(p->type)) {
            const auto type = infer_ir_type(args[i]);
            if (type && !types_compatible(*type, *element)) return false;
        } else if (!zorva_type_matches(args[i], p->type.kind())) {
            return false;
        }
    }
    return true;
}

// Whether a fraction (a float, a decimal) would go to an integer parameter,
// whose cast rounds it: str_repeat('a', 2.5) would repeat twice. As a write into
// an integer property, the call takes it only through a cast that says so.
bool rounds_into_integer(const stdlib::FnDescriptor& fn, std::span<const ir::IrExpr> args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const stdlib::Param* p = paired_param(fn, i, args.size());
        const auto scalar = p ? scalar_kind_pg(p->type.kind()) : std::nullopt;
        if (!scalar || (*scalar != "int2" && *scalar != "int4" && *scalar != "int8")) continue;
        if (const auto type = infer_ir_type(args[i]); type && !fits_column(*type, *scalar)) return true;
    }
    return false;
}

// Whether an argument of a told type would go to a parameter of another scalar
// type: an int4 value beside an integer literal (bit_and(<int32>x, 1)) is not
// an int2, which may not hold it.
bool told_type_changed(const stdlib::FnDescriptor& fn, std::span<const ir::IrExpr> args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const stdlib::Param* p = paired_param(fn, i, args.size());
        const auto scalar = p ? scalar_kind_pg(p->type.kind()) : std::nullopt;
        const auto type = infer_ir_type(args[i]);
        if (scalar && type && *type != kIntLiteral && *type != kFloatLiteral && *type != *scalar) return true;
    }
    return false;
}

// The value of an integer literal, negated or not.
std::optional<std::int64_t> integer_literal_value(const ir::IrExpr& e) {
    if (const auto* literal = e.get_if<ir::IrLiteral>()) {
        const auto* v = std::get_if<std::int64_t>(&literal->value);
        return v != nullptr ? std::optional(*v) : std::nullopt;
    }
    const auto* unary = e.get_if<ir::Box<ir::IrUnaryOp>>();
    if (unary == nullptr || (*unary)->op != parse::UnaryOpKind::Minus) return std::nullopt;
    const auto inner = integer_literal_value((*unary)->operand);
    if (!inner || *inner == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -*inner;
}

// Whether an integer literal goes to an int2 or int4 parameter that cannot hold
// it: the value would be cut to that width (bit_count(65537) counting the bits of
// 1) or refused by the cast, where a wider overload takes it whole.
bool literal_past_width(const stdlib::FnDescriptor& fn, std::span<const ir::IrExpr> args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const stdlib::Param* p = paired_param(fn, i, args.size());
        const auto scalar = p ? scalar_kind_pg(p->type.kind()) : std::nullopt;
        if (!scalar || (*scalar != "int2" && *scalar != "int4")) continue;
        const auto value = integer_literal_value(args[i]);
        if (!value) continue;
        const std::int64_t bound = *scalar == "int2" ? std::numeric_limits<std::int16_t>::max()
                                                     : std::numeric_limits<std::int32_t>::max();
        if (*value > bound || *value < -bound - 1) return true;
    }
    return false;
}

// How well an overload fits, 0 best; kNoFit when it does not take the arguments.
// Where no overload is exact (an int16 value beside an integer literal), one that
// takes every typed argument as its own type comes next, then any compatible one.
constexpr int kNoFit = 3;

int fit(const stdlib::FnDescriptor& fn, std::span<const ir::IrExpr> args) {
    if (exact_match(fn, args)) return 0;
    if (!compatible_match(fn, args) || literal_past_width(fn, args) || rounds_into_integer(fn, args)) return kNoFit;
    return told_type_changed(fn, args) ? 2 : 1;
}

const stdlib::FnDescriptor* choose_overload(const Overloads& candidates, std::span<const ir::IrExpr> args) {
    // The first of the best fit, as the overloads are listed.
    const stdlib::FnDescriptor* best = nullptr;
    int best_fit = kNoFit;
    for (const auto* fn : candidates) {
        const int f = fit(*fn, args);
        if (f < best_fit) {
            best = fn;
            best_fit = f;
            if (f == 0) break;
        }
    }
    return best;
}

bool is_untyped_integer_array(const ir::IrExpr& e) {
    const auto* array = ir::as_built(e).get_if<ir::IrExpr::Array>();
    return array != nullptr && !array->elements.empty() && std::ranges::all_of(array->elements, [](const auto& x) {
               return infer_ir_type(x) == kIntLiteral;
           });
}

// PostgreSQL types an array of integer literals as int4[]: beside a wider
// number (an int8 needle for `contains`, say) it takes that number's type, as
// the operators over arrays want both sides of one type.
void widen_integer_arrays(std::vector<ir::IrExpr>& args) {
    std::optional<std::string> array_type;
    for (const auto& a : args) {
        const auto t = infer_ir_type(a);
        if (t && (*t == "int8" || *t == "numeric" || *t == "float4" || *t == "float8")) {
            array_type = std::string(*t) + "[]";
        }
    }
    if (!array_type) return;
    for (auto& a : args) {
        if (is_untyped_integer_array(a)) a = ir::build::cast(std::move(a), *array_type);
    }
}

// A helper of the internal schema declares its parameters' types, and the
// server does not take an integer literal (an int4) as an int2 there: the
// literal is cast to the parameter's type (to_bytes(7, 'Big')).
void narrow_integer_literals(const stdlib::FnDescriptor& fn, std::vector<ir::IrExpr>& args) {
    for (std::size_t i = 0; i < args.size() && i < fn.params.size(); ++i) {
        if (scalar_kind_pg(fn.params[i].type.kind()) == "int2" && infer_ir_type(args[i]) == kIntLiteral) {
            args[i] = ir::build::cast(std::move(args[i]), "int2");
        }
    }
}

// An element given beside an array is read as of the array's element type. A
// helper of the internal schema takes exactly that type (anyarray, anyelement),
// where an integer literal is an int4 to the server and a number of another width
// another type (array_index_of(<array<int64>>$a, 2)); and a query parameter, which
// the server types where it first reads it, may be read first by the test for a
// missing value that a template makes before the call.
void element_of_array_type(const stdlib::FnDescriptor& fn, std::vector<ir::IrExpr>& args, bool exact_type) {
    const auto array_at = std::ranges::find_if(fn.params, [](const stdlib::Param& p) { return p.type.kind() == Kind::Array; });
    const auto array = static_cast<std::size_t>(array_at - fn.params.begin());
    if (array >= args.size()) return;
    // An array of integer literals is written as an int8[] (its elements are
    // int64); one of integers computed of them the server reads as int4[].
    const bool literal_integers = is_untyped_integer_array(args[array]);
    std::string wanted = ir::is_integer_literal_array(args[array]) ? "int8" : "int4";
    if (!literal_integers) {
        const auto array_type = ir_value_type(args[array]);
        if (!array_type || !array_type->ends_with("[]")) return;
        wanted = array_type->substr(0, array_type->size() - 2);
    }
    for (std::size_t i = 0; i < fn.params.size() && i < args.size(); ++i) {
        if (fn.params[i].type.kind() != Kind::Any) continue;
        bool cast = args[i].is<ir::IrExpr::Param>();
        if (!cast && exact_type) {
            const auto type = infer_ir_type(args[i]);
            // An integer literal is an int4 to the server, beside an int8[] too.
            cast = literal_integers ? wanted == "int8" && type == kIntLiteral
                                    : type && *type != wanted && types_compatible(*type, wanted);
        }
        if (cast) args[i] = ir::build::cast(std::move(args[i]), wanted);
    }
}

// The server reads an integer literal as an int4. Where a function has forms of
// several integer widths, its int64 form's SQL may tell the widths apart (a shift,
// to_hex, a result read as an int8 by what is computed of it): a literal that form
// takes goes to it as an int8 (bit_lshift(1, 40), abs(-50000) * 100000).
void integer_literals_as_int8(const stdlib::FnDescriptor& fn, const Overloads& candidates,
                              std::vector<ir::IrExpr>& args) {
    const std::size_t count = args.size();
    for (std::size_t i = 0; i < count; ++i) {
        const stdlib::Param* p = paired_param(fn, i, count);
        if (!p || scalar_kind_pg(p->type.kind()) != "int8" || infer_ir_type(args[i]) != kIntLiteral) continue;
        const bool narrower = std::ranges::any_of(candidates, [&](const stdlib::FnDescriptor* other) {
            const stdlib::Param* q = paired_param(*other, i, count);
            const auto type = q ? scalar_kind_pg(q->type.kind()) : std::nullopt;
            return type == "int2" || type == "int4";
        });
        if (narrower) args[i] = ir::build::cast(std::move(args[i]), "int8");
    }
}

// Scalar forms of path walks where a parameter takes one value, and a
// variadic parameter with parameters after it packed into one array.
std::vector<ir::IrExpr> rewrite_args(const stdlib::FnDescriptor& fn, std::vector<ir::IrExpr> args) {
    widen_integer_arrays(args);
    const std::size_t count = args.size();
    for (std::size_t i = 0; i < count; ++i) {
        const stdlib::Param* p = paired_param(fn, i, count);
        if (p && p->type.kind() != Kind::Array && p->type.kind() != Kind::Set) {
            args[i] = set_walk_as_scalar(std::move(args[i]));
        }
    }
    const auto v = variadic_index(fn);
    const std::size_t k = keyword_count(fn);
    if (!v || *v + 1 >= fn.params.size() || count < *v + k) return args;
    const auto first = args.begin() + static_cast<std::ptrdiff_t>(*v);
    const auto last = first + static_cast<std::ptrdiff_t>(count - *v - k);
    std::vector<ir::IrExpr> packed(std::make_move_iterator(first), std::make_move_iterator(last));
    const auto at = args.erase(first, last);
    args.insert(at, ir::build::array(std::move(packed)));
    return args;
}

// The empty set literal `{}`: a set of one untyped null, which holds nothing.
bool is_untyped_empty_set(const ir::IrExpr& e) {
    const auto* call = e.get_if<ir::IrFunctionCall>();
    return call != nullptr && call->name == "array_remove" && call->args.size() == 1 &&
           call->args.front().is<ir::IrExpr::Null>();
}

bool is_generic(Kind k) noexcept { return k == Kind::Any || k == Kind::AnyOrderable || k == Kind::AnyPoint; }

// The type of an element of an array of integer literals, as the server types
// it: int4 while every literal fits one.
std::string_view literal_integers_element(const ir::IrExpr& array) {
    for (const auto& element : ir::as_built(array).get_if<ir::IrExpr::Array>()->elements) {
        const auto v = integer_literal_value(element);
        if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max()) {
            return "int8";
        }
    }
    return "int4";
}

// The type a parameter's placeholder takes from its argument: an array's
// element type (an element of an int4 array is an int4, which what is computed
// of it must widen as it does any int4), a range's or multirange's point type,
// a value's own type, one value of a set given whole. None where the parameter
// has no placeholder or the argument does not tell.
std::optional<std::string> placeholder_type(const stdlib::ZorvaType& param, const ir::IrExpr& arg) {
    const Kind kind = param.kind();
    if ((kind == Kind::Array || kind == Kind::Range || kind == Kind::Multirange) &&
        !is_generic(param.element().kind())) {
        return std::nullopt;
    }
    if (kind == Kind::Array) {
        if (is_untyped_integer_array(arg)) return std::string(literal_integers_element(arg));
        const auto array = ir_value_type(arg);
        if (!array || !array->ends_with("[]")) return std::nullopt;
        return std::string(literal_sentinel_to_pg(std::string_view(*array).substr(0, array->size() - 2)));
    }
    if (kind == Kind::Range || kind == Kind::Multirange) {
        const auto range = infer_ir_type(arg);
        const auto point = range ? range_element_type(*range) : std::nullopt;
        return point ? std::optional<std::string>(*point) : std::nullopt;
    }
    if (!is_generic(kind) && !(kind == Kind::Set && is_generic(param.element().kind()))) return std::nullopt;
    if (const auto type = infer_ir_type(arg)) return std::string(literal_sentinel_to_pg(*type));
    // A set of values given whole (assert_single's): of its values' type.
    return yields_array(arg) ? set_element_type(arg) : std::nullopt;
}

// The declared return type. A generic one (min's anyorderable, array_agg's
// array<any>, range_get_lower's anypoint) is the type the placeholder takes
// from the first argument that tells it.
std::optional<std::string> return_pg_type(const stdlib::FnDescriptor& fn, std::span<const ir::IrExpr> args) {
    const stdlib::ZorvaType* t = &fn.return_type;
    // A set-returning call gives one value of the set's element type per row.
    if (t->kind() == Kind::Optional || t->kind() == Kind::Set) t = &t->element();
    if (const auto pg = scalar_kind_pg(t->kind())) return std::string(*pg);
    const bool array = t->kind() == Kind::Array;
    const Kind element = array ? t->element().kind() : t->kind();
    if (const auto pg = scalar_kind_pg(element); pg && array) return std::string(*pg) + "[]";
    if (!is_generic(element)) return std::nullopt;
    for (std::size_t i = 0; i < args.size() && i < fn.params.size(); ++i) {
        if (auto type = placeholder_type(fn.params[i].type, args[i])) return *type + (array ? "[]" : "");
    }
    return std::nullopt;
}

// The arguments as the overloads are chosen by: a set of values stands for
// one of its values, of its values' type; none when no argument is a set.
std::optional<std::vector<ir::IrExpr>> value_standins(std::span<const ir::IrExpr> args) {
    if (std::ranges::none_of(args, [](const ir::IrExpr& a) { return yields_array(a); })) return std::nullopt;
    std::vector<ir::IrExpr> out;
    out.reserve(args.size());
    for (const auto& a : args) {
        if (!yields_array(a)) {
            out.push_back(a);
        } else if (auto t = set_element_type(a)) {
            out.push_back(ir::build::col("", "v", std::move(*t)));
        } else {
            out.push_back(ir::IrExpr(ir::IrExpr::Null{}));
        }
    }
    return out;
}

}  // namespace

ir::IrExpr Compiler::resolve_fn_call(const ShapeScope& shape_scope, const std::optional<std::string>& ns,
                                     std::string_view name,
                                     std::vector<ir::IrExpr> args) {
    const std::string_view effective = effective_namespace(ns);
    if (effective == "std" && (name == "any" || name == "all") && args.size() == 1 && !is_array_expr(args[0])) {
        // The empty set holds no false value and no true one, nor does a value
        // missing where it is read (`all(.age > 20)` of a user without an age).
        if (is_no_value(args[0])) return ir::build::boolean(name == "all");
        if (!may_be_missing(args[0], [this](const auto& column) { return is_required_column(column); })) {
            return std::move(args[0]);
        }
        return ir::build::bin(std::move(args[0]), parse::BinOpKind::Coalesce, ir::build::boolean(name == "all"));
    }
    const Overloads overloads = stdlib::lookup(effective, name);
    Overloads candidates;
    std::ranges::copy_if(overloads, std::back_inserter(candidates),
                         [&](const auto* fn) { return takes_count(*fn, args.size()); });
    // Sets among the arguments are given by their values, each in turn, unless
    // the parameter takes a set; a call no overload takes so reads them as
    // arrays.
    const auto standins = value_standins(args);
    const stdlib::FnDescriptor* chosen = standins ? choose_overload(candidates, *standins) : nullptr;
    if (chosen) {
        if (auto over_sets = try_call_over_sets(shape_scope, *chosen, ns, name, args,
                                                *standins)) return std::move(*over_sets);
    } else {
        chosen = choose_overload(candidates, args);
    }
    if (!chosen) return resolve_schema_fn_call(shape_scope, ns, name, std::move(args), overloads, candidates);
    // A template written around its arguments (in a CASE, a coalesce) takes no
    // set-returning call there: over an array or a tuple built of the rows of
    // one (one per value of a set), it applies to each of them, as over a set.
    const auto built_of_rows = [](const ir::IrExpr& a) {
        const ir::IrExpr& built = ir::as_built(a);
        return (built.is<ir::IrExpr::Array>() || built.is<ir::IrExpr::Row>()) && ir::runs_row_call(a);
    };
    if (chosen->implementation.kind == stdlib::FnImpl::Kind::Template && !chosen->is_aggregate() &&
        !chosen->gives_rows() && std::ranges::any_of(args, built_of_rows)) {
        for (ir::IrExpr& a : args) {
            if (built_of_rows(a)) a = rows_as_set(std::move(a));
        }
        return resolve_fn_call(shape_scope, ns, name, std::move(args));
    }

    ir::IrFunctionCall call;
    if (chosen->implementation.kind == stdlib::FnImpl::Kind::Function ||
        chosen->implementation.kind == stdlib::FnImpl::Kind::Template) {
        integer_literals_as_int8(*chosen, candidates, args);
    }
    call.args = rewrite_args(*chosen, std::move(args));
    call.return_pg_type = return_pg_type(*chosen, call.args);
    call.gives_rows = chosen->gives_rows();
    const auto returns = chosen->return_type.kind();
    call.volatile_call = chosen->volatility == stdlib::Volatility::Volatile ||
                         chosen->volatility == stdlib::Volatility::Modifying;
    call.may_give_none = returns == stdlib::ZorvaType::Kind::Optional ||
                         (chosen->is_aggregate() && none_over_nothing(name) && returns != stdlib::ZorvaType::Kind::Set &&
                          returns != stdlib::ZorvaType::Kind::Array);
    const stdlib::FnImpl& impl = chosen->implementation;
    switch (impl.kind) {
        case stdlib::FnImpl::Kind::Function:
            for (auto& a : call.args) a = least_int4_as_int8(std::move(a));
            call.name = std::string(call.args.size() == 1 ? aggregate_of_values(impl.text, infer_ir_type(call.args[0]))
                                                          : impl.text);
            if (call.args.size() == 1) {
                const auto element = infer_ir_type(call.args.front());
                std::string sql_name = call.name;
                return as_declared_aggregate(sql_name, element, ir::IrExpr(std::move(call)));
            }
            break;
        case stdlib::FnImpl::Kind::Template:
            call.name = std::string(name);
            call.sql_template = std::string(impl.text);
            call.template_selects = impl.selects;
            element_of_array_type(*chosen, call.args, false);
            // A text literal is of no type to the server, and a template whose only
            // polymorphic parameter it fills (array_fill('x', 3)) leaves the server
            // nothing to infer the type from.
            if (std::ranges::none_of(chosen->params, [](const stdlib::Param& p) {
                    return p.type.kind() == stdlib::ZorvaType::Kind::Array;
                })) {
                for (std::size_t i = 0; i < call.args.size() && i < chosen->params.size(); ++i) {
                    const auto* literal = call.args[i].get_if<ir::IrLiteral>();
                    if (chosen->params[i].type.kind() == stdlib::ZorvaType::Kind::Any && literal != nullptr &&
                        std::holds_alternative<std::string>(literal->value)) {
                        call.args[i] = ir::build::cast(std::move(call.args[i]), "text");
                    }
                }
            }
            // A negative position counts from the end, as in the slice operator.
            if (effective == "std" && (name == "str_slice" || name == "array_slice")) {
                for (std::size_t i = 1; i < call.args.size(); ++i) {
                    call.args[i] = slice_bound_from_end(std::move(call.args[i]), call.args.front(),
                                                        name == "array_slice");
                }
            }
            if (effective == "std" && name == "array_get" && call.args.size() >= 2) {
                call.args[1] = position_from_end(std::move(call.args[1]), call.args.front());
            }
            if (effective == "std" && name == "range_unpack" && !call.args.empty()) {
                const auto range = infer_ir_type(call.args.front());
                if (auto sql = range ? range_unpack_sql(*range, call.args.size() == 2) : std::nullopt) {
                    call.sql_template = std::move(*sql);
                }
            }
            break;
        case stdlib::FnImpl::Kind::Operator:
            call.name = std::string(name);
            if (call.args.size() == 2) {
                call.sql_template = fmt::format("($1 {} $2)", impl.text);
            } else {
                call.schema = ns;
            }
            break;
        case stdlib::FnImpl::Kind::Helper:
            call.name = std::string(impl.helper.name);
            call.schema = "_zorva";
            element_of_array_type(*chosen, call.args, true);
            // A helper whose name several overloads share is told apart by the server, which takes the literal as
            // an int4 (to_bool(100000)); one of its own name takes the literal as its own type.
            if (!chosen->is_variadic() && std::ranges::count_if(overloads, [&](const auto* fn) {
                    return fn->implementation.kind == stdlib::FnImpl::Kind::Helper &&
                           fn->implementation.helper.name == impl.helper.name;
                }) == 1) {
                narrow_integer_literals(*chosen, call.args);
            }
            break;
        case stdlib::FnImpl::Kind::TranspilerIntrinsic:
            if (impl.text == "range" || impl.text == "multirange") {
                return compile_range_intrinsic(impl.text, name, std::move(call.args));
            }
            fail(type_err(fmt::format("internal error: unhandled TranspilerIntrinsic '{}'", impl.text)));
    }
    return ir::IrExpr(std::move(call));
}

// A call whose arguments hold sets: a function of one value applies to each
// value (each combination of values), an aggregate to the values of its set.
std::optional<ir::IrExpr> Compiler::try_call_over_sets(const ShapeScope& shape_scope, const stdlib::FnDescriptor& fn,
                                                       const std::optional<std::string>& ns, std::string_view name,
                                                       std::vector<ir::IrExpr>& args,
                                                       std::span<const ir::IrExpr> standins) {
    if (fn.return_type.kind() == Kind::Set) return std::nullopt;
    bool each = false;
    bool whole = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!yields_array(args[i])) continue;
        const stdlib::Param* p = paired_param(fn, i, args.size());
        (p != nullptr && p->type.kind() == Kind::Set ? whole : each) = true;
    }
    if (each && !whole) {
        return per_value(std::move(args), [this, &shape_scope, &ns, name](std::vector<ir::IrExpr> values) {
            return resolve_fn_call(shape_scope, ns, name, std::move(values));
        });
    }
    const auto kind = fn.implementation.kind;
    if (each || args.size() != 1 || !fn.is_aggregate() ||
        (kind != stdlib::FnImpl::Kind::Function && kind != stdlib::FnImpl::Kind::Template)) {
        return std::nullopt;
    }
    return aggregate_over_values(fn, name, std::move(args.front()), return_pg_type(fn, standins));
}

// An aggregate over a set of values: inside the walk that reads them when it
// reads nothing but them, else over the elements of the array.
ir::IrExpr Compiler::aggregate_over_values(const stdlib::FnDescriptor& fn, std::string_view name, ir::IrExpr set,
                                           std::optional<std::string> result_type) {
    auto aggregate = [&](ir::IrExpr value) {
        ir::IrFunctionCall call;
        call.name = std::string(fn.implementation.kind == stdlib::FnImpl::Kind::Template ? name : fn.implementation.text);
        if (fn.implementation.kind == stdlib::FnImpl::Kind::Template) {
            call.sql_template = std::string(fn.implementation.text);
            call.template_selects = fn.implementation.selects;
        }
        call.args.push_back(std::move(value));
        call.return_pg_type = result_type;
        call.may_give_none = none_over_nothing(name);
        return call;
    };
    ir::IrPathSelect* walk = values_walk(set);
    if (walk != nullptr && walk->order_by.empty() && !walk->offset && !walk->limit) {
        auto& read = std::get<ir::IrPathResult::Scalar>(walk->result.node);
        ir::IrFunctionCall call = aggregate(std::move(read.value));
        // Distinct values are told apart inside the aggregate: the walk has one row.
        if (walk->distinct) {
            if (call.sql_template) {
                fail(type_err(fmt::format(
                    "'distinct' inside '{}' is not supported — only a plain SQL aggregate can take it", name)));
            }
            call.sql_template = fmt::format("{}(DISTINCT $1)", call.name);
            walk->distinct = false;
        }
        const auto element = infer_ir_type(call.args.front());
        const std::string sql_name = is_pg_function(fn) ? std::string(fn.implementation.text) : std::string();
        read.value = as_declared_aggregate(sql_name, element, ir::IrExpr(std::move(call)));
        read.tuple_shape.reset();
        return aggregate_over_nothing(name, set_walk_as_scalar(std::move(set)));
    }
    // The elements of an empty set literal have no type of their own (the server
    // reads ARRAY[NULL] as text[], and has no sum of text): they take the type
    // the chosen overload takes.
    const auto known = set_element_type(set);
    ir::IrExpr array = elements_array(std::move(set));
    std::optional<std::string> taken;
    if (!known && !fn.params.empty() && is_untyped_empty_set(array)) {
        if (const auto pg = set_element_pg(fn.params.front().type)) taken = std::string(*pg);
    }
    ir::IrExpr element = ir::build::col("_s", "v", known ? *known : taken.value_or(""));
    if (taken) array = ir::build::cast(std::move(array), *taken + "[]");
    ir::IrFunctionCall call = aggregate(std::move(element));
    const std::string sql_name = is_pg_function(fn) ? std::string(fn.implementation.text) : std::string();
    const auto element_type = infer_ir_type(call.args.front());
    ir::IrExpr value = as_declared_aggregate(sql_name, element_type, ir::IrExpr(std::move(call)));
    return aggregate_over_elements(name, std::move(value), std::move(array), result_type);
}

// Functions of the schema that return values, after the standard library
// declined: an unqualified call finds them in any module.
ir::IrExpr Compiler::resolve_schema_fn_call(const ShapeScope& shape_scope, const std::optional<std::string>& ns,
                                            std::string_view name,
                                            std::vector<ir::IrExpr> args, const Overloads& overloads,
                                            const Overloads& candidates) {
    const schema::FunctionDescriptor* first = nullptr;
    const schema::FunctionDescriptor* chosen = nullptr;
    for (const auto& f : schema.functions) {
        if (f.name != name || (ns && f.module != *ns) || f.return_is_object) continue;
        if (!first) first = &f;
        if (f.params.size() == args.size()) {
            chosen = &f;
            break;
        }
    }
    if (!first) fail_unresolved_call(ns, name, args, overloads, candidates);
    if (!chosen) {
        fail(type_err(fmt::format("function '{}::{}' expects {} argument(s), got {}", first->module, first->name,
                                  first->params.size(), args.size())));
    }
    // A function of one value applies to each value of a set.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!yields_array(args[i]) || chosen->params[i].pg_type.ends_with("[]")) continue;
        return per_value(std::move(args), [&](std::vector<ir::IrExpr> values) {
            return resolve_schema_fn_call(shape_scope, ns, name, std::move(values), overloads, candidates);
        });
    }
    // The cast to an integer parameter would round a fraction, which the
    // caller says by a cast of its own.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view param = own_spelling(chosen->params[i].pg_type);
        if (param != "int2" && param != "int4" && param != "int8") continue;
        if (const auto type = infer_ir_type(args[i]); type && !fits_column(*type, param)) {
            std::vector<std::string> params;
            for (const auto& p : chosen->params) params.push_back(pg_type_to_vexl(p.pg_type));
            fail(type_err(fmt::format("function '{}' has no overload accepting ({}) — it accepts ({})",
                                      schema::qualified_name(*chosen), fmt::join(describe_args(args), ", "),
                                      fmt::join(params, ", "))));
        }
    }
    ir::IrFunctionCall call;
    call.name = chosen->name;
    call.schema = chosen->module;
    if (auto globals = globals_arg_for_call(shape_scope, schema::qualified_name(*chosen))) {
        call.args.push_back(std::move(*globals));
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        call.args.push_back(ir::build::cast(std::move(args[i]), chosen->params[i].pg_type));
    }
    if (!chosen->return_is_set) call.return_pg_type = chosen->return_pg_type;
    call.gives_rows = chosen->return_is_set;
    return ir::IrExpr(std::move(call));
}

bool Compiler::calls_for_rows(const parse::FunctionCall& call) const {
    if (!stdlib::lookup(effective_namespace(call.module), call.name).empty()) return returns_rows(call);
    for (const auto& f : schema.functions) {
        if (f.name != call.name || (call.module && f.module != *call.module) || f.return_is_object) continue;
        return f.return_is_set;
    }
    return false;
}

void Compiler::fail_unresolved_call(const std::optional<std::string>& ns, std::string_view name,
                                    std::span<const ir::IrExpr> args, const Overloads& overloads,
                                    const Overloads& candidates) {
    for (const auto& f : schema.functions) {
        if (f.name == name && (!ns || f.module == *ns) && f.return_is_object) {
            fail(type_err(fmt::format("function '{0}::{1}' returns objects, so it can only be the subject of a select "
                                      "(`select {0}::{1}(…) {{ … }}`), not part of a larger expression",
                                      f.module, f.name)));
        }
    }
    const std::string display = ns ? schema::qualified_name(*ns, name) : std::string(name);
    if (!candidates.empty()) {
        fail(type_err(fmt::format("function '{}' has no overload accepting ({}) — it accepts {}", display,
                                  fmt::join(describe_args(args), ", "),
                                  fmt::join(describe_signatures(candidates), " or "))));
    }
    if (!overloads.empty()) {
        fail(type_err(
            fmt::format("function '{}' takes {}, got {}", display, describe_arities(overloads), args.size())));
    }
    const std::string_view effective = effective_namespace(ns);
    std::string hint;
    for (std::string_view home : {"std", "math", "cal", "sys"}) {
        if (home != effective && !stdlib::lookup(home, name).empty()) {
            hint = fmt::format(" — it lives in {0}, use {0}::{1}()", home, name);
            break;
        }
    }
    if (hint.empty()) {
        if (auto suggestion = suggest_function_name(ns, name)) hint = fmt::format(" — did you mean {}()?", *suggestion);
    }
    fail(type_err(fmt::format("function '{}' does not exist{}", display, hint)));
}

std::optional<std::string> Compiler::suggest_function_name(const std::optional<std::string>& ns,
                                                           std::string_view name) const {
    const std::string_view effective = effective_namespace(ns);
    std::optional<std::string> best;
    double best_score = 0;
    // Of equal scores the later candidate wins.
    auto consider = [&](std::string_view home, std::string_view candidate) {
        const double score = text::jaro_winkler(name, candidate);
        if (score >= kSuggestionThreshold && (!best || score >= best_score)) {
            best = schema::qualified_name(home, candidate);
            best_score = score;
        }
    };
    for (const auto& fn : stdlib::registry()) {
        if (fn.namespace_ == effective) consider(fn.namespace_, fn.name);
    }
    for (const auto& f : schema.functions) consider(f.module, f.name);
    return best;
}

}  // namespace zorva::compiler
