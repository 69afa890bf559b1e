// Named arguments of standard-library calls: `name := value` binds a keyword
// parameter, and every keyword parameter the call leaves out gets its default,
// so that the resolution sees one flat list in parameter order.
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/overloads.hpp"
#include "core/stdlib/registry.hpp"

namespace zorva::compiler {
namespace {

// A positional parameter of the same name does not count, so it cannot be bound with `:=`.
bool has_keyword(const stdlib::FnDescriptor& fn, std::string_view name) {
    return std::ranges::any_of(fn.params, [&](const stdlib::Param& p) { return p.is_named() && p.call_name() == name; });
}

// The first overload that takes the positional arguments in its own
// positional parameters and has a keyword parameter for every named one.
const stdlib::FnDescriptor* bindable(std::span<const stdlib::FnDescriptor* const> candidates,
                                     const parse::FunctionCall& call) {
    // Overloads without keyword parameters are skipped. A call with no named arguments passes the
    // last test trivially, so it binds the first overload whose positional parameters fit and
    // whose keywords can then be filled from defaults. Whether a left-out keyword is required is
    // not checked here but when the list is built.
    for (const auto* fn : candidates) {
        if (!accepts_positional(*fn, call.args.size()) || keyword_count(*fn) == 0) continue;
        if (std::ranges::all_of(call.kwargs, [&](const auto& kw) { return has_keyword(*fn, kw.first); })) return fn;
    }
    return nullptr;
}

// An optional parameter gets an explicit null, which keeps its place in the flat list. An empty
// result means there is no default, and the caller then reports the argument as required.
std::optional<ir::IrExpr> default_value(const stdlib::ParamDefault& d) {
    if (const auto* v = std::get_if<stdlib::DefaultInt>(&d)) return ir::build::int64(v->value);
    if (const auto* v = std::get_if<stdlib::DefaultBool>(&d)) return ir::build::boolean(v->value);
    if (const auto* v = std::get_if<stdlib::DefaultStr>(&d)) return ir::build::str(std::string(v->value));
    if (std::holds_alternative<stdlib::OptionalNamed>(d)) return ir::build::null();
    return std::nullopt;
}

}  // namespace

// An empty result means the call has no keyword parameters to fill and is left to ordinary
// positional handling. No argument has been compiled by then, so the caller can compile them
// without doing it twice.
std::optional<std::vector<ir::IrExpr>> Compiler::compile_named_call_args(const parse::FunctionCall& call,
                                                                          ExprContext ctx) {
    const std::string_view ns = effective_namespace(call.module);
    const auto candidates = stdlib::lookup(ns, call.name);
    const std::size_t count = call.args.size();

    if (call.kwargs.empty()) {
        const auto plain = [&](const auto* fn) { return accepts_positional(*fn, count) && keyword_count(*fn) == 0; };
        // An overload that takes these arguments and has no keywords is preferred over one whose
        // keywords would need defaults.
        if (std::ranges::any_of(candidates, plain)) return std::nullopt;
        const auto fits = [&](const auto* fn) { return accepts_positional(*fn, count); };
        if (!std::ranges::any_of(candidates, fits)) {
            // Positional arguments that spill over into keyword parameters.
            for (const auto* fn : candidates) {
                // For one positional and two keyword parameters, a call with two arguments passes
                // both bounds (1 < 2, 2 <= 3) and the error names the first keyword. With four
                // arguments the overload is skipped, as the surplus cannot be explained by
                // keywords alone.
                if (positional_count(*fn) >= count || count > fn->params.size()) continue;
                const auto keyword = std::ranges::find_if(fn->params, &stdlib::Param::is_named);
                fail(type_err(fmt::format("function '{0}::{1}' takes '{2}' as a named argument only — e.g. '{2} := …'",
                                          ns, call.name, keyword->call_name())));
            }
        }
    }

    const stdlib::FnDescriptor* fn = bindable(candidates, call);
    if (!fn) {
        // Without named arguments a failed match is not an error here; with them, no positional
        // reading of the call is possible, so it must fail.
        if (call.kwargs.empty()) return std::nullopt;
        const bool any_keywords = std::ranges::any_of(candidates, [](const auto* c) { return keyword_count(*c) > 0; });
        const std::string& first = call.kwargs.front().first;
        if (any_keywords) fail(type_err(fmt::format("function '{}::{}' has no parameter '{}'", ns, call.name, first)));
        fail(type_err(fmt::format("function '{}::{}' does not take named arguments, got '{}'", ns, call.name, first)));
    }

    // Positional arguments come first, then keywords in the order the overload declares them,
    // whatever order the call uses. With `a` declared before `b`, `f(x, b := 1, a := 2)` yields x,
    // 2, 1.
    std::vector<ir::IrExpr> out = compile_expr_list(call.args, ctx);
    for (const auto& p : fn->params) {
        if (!p.is_named()) continue;
        const auto named = std::ranges::find_if(call.kwargs, [&](const auto& kw) { return kw.first == p.call_name(); });
        if (named != call.kwargs.end()) {
            out.push_back(compile_expr_ctx(named->second, ctx));
        } else if (auto value = default_value(*p.default_)) {
            out.push_back(std::move(*value));
        } else {
            // Reached only when the call omits the keyword and `default_value` has nothing to put
            // in its place; leaving a gap would shift every later argument.
            fail(type_err(fmt::format("function '{0}::{1}' requires the named argument '{2}' — e.g. '{2} := …'", ns,
                                      call.name, p.call_name())));
        }
    }
    return out;
}

}  // namespace zorva::compiler
