/*
 * Answers questions about a call from the overload registry and the parsed expression, before or
 * beside its compilation, and keeps no state between questions. Lookups go by namespace and name,
 * and the tests that ask something of every overload rule out an empty list first, as `all_of`
 * holds for it. operand_holds is the common walk under holds_row_call and holds_rows, which differ
 * in the leaves they accept and start anew inside conditionals. set_of_other_type sets the type an
 * argument is written with against the overloads, and gives a message only when the mismatch is
 * certain.
 */
#include "core/ir/compiler/expr/overloads.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/left_spine.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/stdlib/registry.hpp"

namespace zorva::compiler {

// The view points into `module` when one is given, so it must not outlive that string.
std::string_view effective_namespace(const std::optional<std::string>& module) noexcept {
    return module ? std::string_view(*module) : std::string_view("std");
}

bool is_std_call(const parse::FunctionCall& call) noexcept { return !call.module || *call.module == "std"; }

std::size_t positional_count(const stdlib::FnDescriptor& fn) noexcept {
    return static_cast<std::size_t>(
        std::ranges::count_if(fn.params, [](const stdlib::Param& p) { return !p.is_named(); }));
}

// Can't wrap below zero: the positional parameters are a part of all parameters.
std::size_t keyword_count(const stdlib::FnDescriptor& fn) noexcept { return fn.params.size() - positional_count(fn); }

// A variadic parameter counts as one positional parameter but may receive nothing. With 2
// positional parameters, 1 argument fits (2 <= 1 + 1) and none does not (2 <= 0 + 1). Adding 1 to
// `count` avoids `p - 1`, which would wrap for 0 parameters.
bool accepts_positional(const stdlib::FnDescriptor& fn, std::size_t count) noexcept {
    const std::size_t p = positional_count(fn);
    return fn.is_variadic() ? p <= count + 1 : p == count;
}

bool is_pg_function(const stdlib::FnDescriptor& fn) noexcept {
    return fn.implementation.kind == stdlib::FnImpl::Kind::Function;
}

// Overloads carried out in another way than by a plain function are passed over, even when they
// aggregate, because they have no function name to give.
std::optional<std::string_view> aggregate_sql_name(std::string_view ns, std::string_view name) {
    for (const auto* fn : stdlib::lookup(ns, name)) {
        if (is_pg_function(*fn) && fn->is_aggregate()) return fn->implementation.text;
    }
    return std::nullopt;
}

// False sorts before true, so the greatest of several truth values is true when one of them is,
// and the least is true when all are. Both spellings of the type are recognised; an unknown type
// keeps the name as it is.
std::string_view aggregate_of_values(std::string_view sql_name, std::optional<std::string_view> element_type) noexcept {
    if ((sql_name != "max" && sql_name != "min") || !element_type) return sql_name;
    if (*element_type != "bool" && *element_type != "boolean") return sql_name;
    return sql_name == "max" ? "bool_or" : "bool_and";
}

// The fallback may have any number of parameters, so a result is no promise that one argument
// fits.
const stdlib::FnDescriptor* one_param_overload(std::string_view ns, std::string_view name) {
    const auto overloads = stdlib::lookup(ns, name);
    if (overloads.empty()) return nullptr;
    const auto one = std::ranges::find_if(overloads, [](const auto* fn) { return fn->params.size() == 1; });
    return one != overloads.end() ? *one : overloads.front();
}

// Goes over the overloads twice, so that an exact element type wins wherever it stands in the
// list; in a single pass an earlier overload that is merely compatible would hide it.
const stdlib::FnDescriptor* set_overload_for(std::span<const stdlib::FnDescriptor* const> overloads,
                                             std::optional<std::string_view> element) {
    if (!element) return nullptr;
    // Gives nothing for an overload whose first parameter is no set, or a set of something without
    // a scalar type. Such an overload equals no type in the first pass and is skipped in the
    // second.
    auto set_element = [](const stdlib::FnDescriptor& fn) -> std::optional<std::string_view> {
        if (fn.params.empty() || fn.params.front().type.kind() != stdlib::ZorvaType::Kind::Set) return std::nullopt;
        return scalar_kind_pg(fn.params.front().type.element().kind());
    };
    // Only the exact pass reads a literal as the type it becomes; the second hands
    // types_compatible the literal marker itself.
    const std::string_view real = literal_sentinel_to_pg(*element);
    for (const auto* fn : overloads) {
        if (set_element(*fn) == real) return fn;
    }
    for (const auto* fn : overloads) {
        if (const auto t = set_element(*fn); t && types_compatible(*element, *t)) return fn;
    }
    return nullptr;
}

// Keyword parameters are left out of the numbers. Overloads of 2, 1 and 2 positional parameters
// read "1 or 2 argument(s)".
std::string describe_arities(std::span<const stdlib::FnDescriptor* const> overloads) {
    std::vector<std::size_t> counts;
    bool variadic = false;
    for (const auto* fn : overloads) {
        counts.push_back(positional_count(*fn));
        variadic = variadic || fn->is_variadic();
    }
    std::ranges::sort(counts);
    counts.erase(std::ranges::unique(counts).begin(), counts.end());
    if (variadic) {
        // The variadic parameter may stay empty, so one is taken off: a smallest count of 2 reads
        // "at least 1". A count of 0 is kept as 0, since subtracting would wrap.
        const std::size_t least = counts.empty() || counts.front() == 0 ? 0 : counts.front() - 1;
        return fmt::format("at least {} argument(s)", least);
    }
    return fmt::format("{} argument(s)", fmt::join(counts, " or "));
}

std::vector<std::string> describe_signatures(std::span<const stdlib::FnDescriptor* const> overloads) {
    std::vector<std::string> out;
    out.reserve(overloads.size());
    for (const auto* fn : overloads) {
        std::vector<std::string> params;
        for (const auto& p : fn->params) {
            params.push_back(p.is_named() ? fmt::format("{} := {}", p.call_name(), p.type.vexl_name())
                                          : p.type.vexl_name());
        }
        out.push_back(fmt::format("({})", fmt::join(params, ", ")));
    }
    return out;
}

// Gives one entry per argument in the same order, so an unknown type holds its place instead of
// shifting the others.
std::vector<std::string> describe_args(std::span<const ir::IrExpr> args) {
    std::vector<std::string> out;
    out.reserve(args.size());
    for (const auto& a : args) {
        const auto t = infer_ir_type(a);
        out.emplace_back(t ? literal_sentinel_to_pg(*t) : std::string_view("?"));
    }
    return out;
}

bool returns_rows(const parse::FunctionCall& call) {
    const auto overloads = stdlib::lookup(effective_namespace(call.module), call.name);
    // Without the test for an empty list, a name the registry doesn't know would count as
    // returning rows. Every overload has to return a set because the syntax doesn't tell which one
    // the call will take.
    return !overloads.empty() && std::ranges::all_of(overloads, [](const auto* fn) {
        return fn->return_type.kind() == stdlib::ZorvaType::Kind::Set;
    });
}

// One such overload is enough here, unlike in returns_rows, and an unknown name gives false.
bool takes_set_first(const parse::FunctionCall& call) {
    const auto overloads = stdlib::lookup(effective_namespace(call.module), call.name);
    return std::ranges::any_of(overloads, [](const auto* fn) {
        return !fn->params.empty() && fn->params.front().type.kind() == stdlib::ZorvaType::Kind::Set;
    });
}

// `leaf` is asked first at each node the walk visits, so it can accept kinds the walk never
// enters, such as conditionals and sub-selects. Of a call only the positional arguments are
// followed.
bool operand_holds(const parse::Expr& e, const std::function<bool(const parse::Expr&)>& leaf) {
    if (leaf(e)) return true;
    const auto self = [&](const parse::Expr& operand) { return operand_holds(operand, leaf); };
    if (const auto* call = e.get_if<parse::FunctionCall>()) {
        return !takes_set_first(*call) && std::ranges::any_of(call->args, self);
    }
    if (const auto* cast = e.get_if<parse::Box<parse::TypeCast>>()) return self((*cast)->expr);
    if (const auto* field = e.get_if<parse::Expr::FieldAccess>()) return self(*field->expr);
    if (const auto* u = e.get_if<parse::Box<parse::UnaryOp>>()) {
        // Any other unary operator, such as `distinct`, ends the walk.
        return ((*u)->op == parse::UnaryOpKind::Minus || (*u)->op == parse::UnaryOpKind::Not) && self((*u)->operand);
    }
    if (const auto* b = e.get_if<parse::Box<parse::BinOp>>()) {
        // Handles a chain of operators as a list instead of recursing once per operator. For `a +
        // b + c` the last entry is `a + b`, whose left side is `a`; the right sides `b` and `c`
        // come from the entries. `leaf` is asked about the chain's top operator and its operands,
        // not about the operators inside it.
        const auto spine = left_spine(**b);
        return self(spine.back()->left) || std::ranges::any_of(spine, [&](const parse::BinOp* op) {
                   // The left side of `in` is still followed: `array_unpack(a) in {1, 2}` gives a
                   // row per element, `x in array_unpack(a)` does not.
                   return op->op != parse::BinOpKind::In && op->op != parse::BinOpKind::NotIn && self(op->right);
               });
    }
    return false;
}

bool holds_row_call(const parse::Expr& e) {
    return operand_holds(e, [](const parse::Expr& at) {
        const auto* call = at.get_if<parse::FunctionCall>();
        if (call != nullptr && returns_rows(*call)) return true;
        // A conditional over such a call gives its rows, chosen value by value.
        const auto* ie = at.get_if<parse::Box<parse::IfElse>>();
        // operand_holds doesn't enter conditionals, so each part starts a walk of its own. The
        // condition counts as well, since it may itself give a row per value.
        return ie != nullptr && (holds_row_call((*ie)->if_expr) || holds_row_call((*ie)->condition) ||
                                 holds_row_call((*ie)->else_expr));
    });
}

bool holds_rows(const parse::Expr& e) {
    return operand_holds(e, [](const parse::Expr& at) {
        const auto* call = at.get_if<parse::FunctionCall>();
        // A sub-select is accepted as it stands, without a look at what it selects. The recursion
        // below goes through holds_rows, not holds_row_call, so a sub-select inside a branch is
        // found too.
        if (at.is<parse::Expr::SubQuery>() || (call != nullptr && returns_rows(*call))) return true;
        // A conditional chosen value by value gives the rows of its branches.
        const auto* ie = at.get_if<parse::Box<parse::IfElse>>();
        return ie != nullptr && (holds_rows((*ie)->if_expr) || holds_rows((*ie)->condition) ||
                                 holds_rows((*ie)->else_expr));
    });
}

namespace {

// The type of the values an argument is written to hold, where the text alone
// tells it: a literal, a cast, a set literal of such, or a call of the standard
// library whose every overload gives one scalar type (json_array_unpack's json).

std::optional<std::string> written_value_type(const parse::Expr& e) {
    if (const auto* literal = e.get_if<parse::Literal>()) {
        return std::visit(
            [](const auto& v) -> std::string {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>) return "text";
                else if constexpr (std::is_same_v<V, bool>) return "boolean";
                else if constexpr (std::is_same_v<V, double>) return std::string(kFloatLiteral);
                else return std::string(kIntLiteral);
            },
            literal->value);
    }
    if (const auto* cast = e.get_if<parse::Box<parse::TypeCast>>()) {
        // Only a cast to a named type is read; other type expressions give nothing.
        const auto* named = std::get_if<parse::TypeExpr::Named>(&(*cast)->ty.node);
        return named != nullptr ? std::optional<std::string>(own_spelling(type_expr_to_pg((*cast)->ty)))
                                : std::nullopt;
    }
    if (const auto* set = e.get_if<parse::Expr::Set>()) {
        // The first element speaks for the whole set, and the others are not compared with it.
        return set->elements.empty() ? std::nullopt : written_value_type(set->elements.front());
    }
    const auto* call = e.get_if<parse::FunctionCall>();
    if (call == nullptr) return std::nullopt;
    // What array_unpack gives depends on its argument, so it is answered from a written array
    // before the registry is asked: `array_unpack([1, 2])` holds integer literals, while a path to
    // an array tells nothing.
    if (is_std_call(*call) && call->name == "array_unpack" && call->args.size() == 1) {
        const auto* array = call->args.front().get_if<parse::Expr::Array>();
        return array != nullptr && !array->elements.empty() ? written_value_type(array->elements.front())
                                                            : std::nullopt;
    }
    std::optional<std::string_view> type;
    for (const auto* fn : stdlib::lookup(effective_namespace(call->module), call->name)) {
        const stdlib::ZorvaType& returned =
            fn->return_type.kind() == stdlib::ZorvaType::Kind::Set ? fn->return_type.element() : fn->return_type;
        const auto pg = scalar_kind_pg(returned.kind());
        // One overload without a scalar type, or with another type than those before it, leaves
        // the answer open. Sets were unwrapped above, so a function returning a set of a type
        // counts like one returning that type.
        if (!pg || (type && *type != *pg)) return std::nullopt;
        type = pg;
    }
    return type ? std::optional<std::string>(*type) : std::nullopt;
}

}  // namespace

// Looks only at calls with a single positional argument and no keywords. No result means either
// that the call fits or that this can't be told, so it is no proof that an overload will be found.
std::optional<std::string> set_of_other_type(const parse::FunctionCall& call) {
    if (!is_std_call(call) || call.args.size() != 1 || !call.kwargs.empty()) return std::nullopt;
    const auto overloads = stdlib::lookup("std", call.name);
    if (overloads.empty()) return std::nullopt;
    const auto refused = [&](std::string_view type) {
        return fmt::format("function '{}' has no overload accepting ({}) — it accepts {}", call.name,
                           literal_sentinel_to_pg(type), fmt::join(describe_signatures(overloads), " or "));
    };
    // JSON values have no order of their own: PostgreSQL has no min or max of them.
    const auto orders = [](const stdlib::FnDescriptor* fn) {
        return fn->params.size() == 1 && fn->params.front().type.kind() == stdlib::ZorvaType::Kind::Set &&
               fn->params.front().type.element().kind() == stdlib::ZorvaType::Kind::AnyOrderable;
    };
    if (std::ranges::all_of(overloads, orders)) {
        const auto type = written_value_type(call.args.front());
        // An empty optional never equals "jsonb", so `type` holds a value where it is
        // dereferenced.
        return type == "jsonb" ? std::optional(refused(*type)) : std::nullopt;
    }
    // A single overload that takes something else than a set of one scalar type might accept the
    // argument, so nothing is refused then. Passing this loop also makes the dereference of
    // scalar_kind_pg further down valid.
    for (const auto* fn : overloads) {
        if (fn->params.size() != 1 || fn->params.front().type.kind() != stdlib::ZorvaType::Kind::Set ||
            !scalar_kind_pg(fn->params.front().type.element().kind())) {
            return std::nullopt;
        }
    }
    const auto type = written_value_type(call.args.front());
    if (!type) return std::nullopt;
    for (const auto* fn : overloads) {
        // One fitting overload is enough to let the call through. For `sum({'a', 'b'})` the
        // written type is text; if it fits no overload's element type, the message names text and
        // lists the signatures.
        if (types_compatible(*type, *scalar_kind_pg(fn->params.front().type.element().kind()))) return std::nullopt;
    }
    return refused(*type);
}

// Looks at the call itself and not through casts or operators around it. The test for an empty
// list keeps unknown names from passing `all_of`.
bool gives_array_rows(const parse::Expr& e) {
    const auto* call = e.get_if<parse::FunctionCall>();
    if (call == nullptr || !is_std_call(*call)) return false;
    const auto overloads = stdlib::lookup("std", call->name);
    return !overloads.empty() && std::ranges::all_of(overloads, [](const stdlib::FnDescriptor* fn) {
        return fn->return_type.kind() == stdlib::ZorvaType::Kind::Set &&
               fn->return_type.element().kind() == stdlib::ZorvaType::Kind::Array;
    });
}

}  // namespace zorva::compiler
