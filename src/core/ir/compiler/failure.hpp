#pragma once
// How a construct of the compiler fails: it throws one CompileFailure carrying
// the VexlError, and the compile entry catches it and hands the error back as a
// value. Construct code therefore reads top to bottom without checking every
// call, and every partial result is dropped on the way out.
//
// This is for the user's mistakes only. A broken invariant of the compiler
// itself is error::unreachable (an InternalError), which is never caught here.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/error/vexl_error.hpp"

namespace zorva::schema {
struct SchemaDescriptor;
}

namespace zorva::compiler {

struct CompileFailure {
    error::VexlError error;
    // For a type name the schema does not know, the name as written: `reported`
    // adds the closest declared type where the error leaves the compiler, so
    // that the many lookups whose failure a form's test drops cost nothing more.
    std::string unknown_type{};
};

[[noreturn]] inline void fail(error::VexlError error) { throw CompileFailure{std::move(error)}; }

[[noreturn]] inline void fail_unknown_type(std::string_view name) {
    throw CompileFailure{error::VexlError::unknown(error::UnknownKind::Type, "unknown type '" + std::string(name) + "'"),
                         std::string(name)};
}

// The error a failure reports where it leaves the compiler: an unknown type's
// with "Did you mean '…'?" and the declared type named most like it, in the form
// it was written (qualified or bare), when one is alike enough.
error::VexlError reported(CompileFailure failure, const schema::SchemaDescriptor& schema);

// Runs `f` where a failure is to be dropped rather than reported (a lookup whose
// error only means "not this form"): its result, or none when it failed. What `f`
// recorded in the compiler before failing stays recorded.
template <class F>
auto unless_failed(F&& f) -> std::optional<std::invoke_result_t<F>> {
    try {
        return std::forward<F>(f)();
    } catch (const CompileFailure&) {
        return std::nullopt;
    }
}

// Runs `f`; when it fails, runs `g` instead and gives its result. When `g` fails
// as well, the failure of `f` is the one that goes on (the second is dropped).
template <class F, class G>
auto or_else(F&& f, G&& g) -> std::invoke_result_t<F> {
    try {
        return std::forward<F>(f)();
    } catch (const CompileFailure&) {
        if (auto second = unless_failed(std::forward<G>(g))) return std::move(*second);
        throw;
    }
}

}  // namespace zorva::compiler
