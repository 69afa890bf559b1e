/*
 * Maps the enums of a function overload to fixed texts and answers yes-or-no questions about the
 * overload from its parameters, return type and implementation. The text functions return views of
 * string literals, so a caller may keep the result; nothing here changes a descriptor.
 */
#include "core/stdlib/fn_descriptor.hpp"

#include <algorithm>

namespace zorva::stdlib {

std::string_view volatility_word(PgVolatility v) noexcept {
    switch (v) {
        case PgVolatility::Immutable: return "IMMUTABLE";
        case PgVolatility::Stable: return "STABLE";
        case PgVolatility::Volatile:
        case PgVolatility::VolatileParallelUnsafe: return "VOLATILE";
    }
    // Reached only by a value outside the enum, which gives an empty view.
    return {};
}

std::string_view parallel_clause(PgVolatility v) noexcept {
    return v == PgVolatility::VolatileParallelUnsafe ? "PARALLEL UNSAFE" : "PARALLEL SAFE";
}

std::string_view language_text(FnLanguage l) noexcept { return l == FnLanguage::Plpgsql ? "plpgsql" : "sql"; }

std::string_view volatility_text(Volatility v) noexcept {
    switch (v) {
        case Volatility::Immutable: return "immutable";
        case Volatility::Stable: return "stable";
        case Volatility::Volatile: return "volatile";
        case Volatility::Modifying: return "modifying";
    }
    return {};
}

bool FnDescriptor::is_variadic() const noexcept {
    // Searching from the back skips trailing named parameters: for (a, variadic b, named c) it
    // stops at b.
    const auto last_positional =
        std::find_if(params.rbegin(), params.rend(), [](const Param& p) { return !p.is_named(); });
    return last_positional != params.rend() && last_positional->variadic;
}

bool FnDescriptor::is_aggregate() const noexcept {
    return std::any_of(params.begin(), params.end(),
                       [](const Param& p) { return p.type.kind() == ZorvaType::Kind::Set; });
}

bool FnDescriptor::gives_rows() const noexcept {
    if (return_type.kind() != ZorvaType::Kind::Set) return false;
    if (implementation.kind != FnImpl::Kind::Helper) return true;
    const auto& returns = implementation.helper.returns_override;
    // The prefix test is case-sensitive: "SETOF jsonb" counts as rows, "jsonb[]" does not.
    return !returns || returns->starts_with("SETOF") || returns->starts_with("TABLE");
}

}  // namespace zorva::stdlib
