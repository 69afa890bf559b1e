#pragma once
// The bound on how deeply the compiler recurses into itself. Statements and
// expressions nest in each other (a filter holds a sub-select, whose shape holds
// a path, whose filter holds another sub-select), and each level costs stack;
// compile_stmt and compile_expr_ctx each hold one of these guards, so a query
// that nests further than the limit fails as a user error instead of running
// out of stack.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error/vexl_error.hpp"
#include "core/ir/compiler/failure.hpp"

namespace zorva::compiler {

// Levels of compile_stmt, compile_expr_ctx and compile_shape together (a path
// select counts as kPathSelectLevels of them). Chosen by
// measurement (CompilerNesting.StackUse in tests/cpp/compiler/nesting_test.cpp):
// in the sanitizer build the costliest forms take 11-12 KiB a level (a chain of
// `or`, shapes over shapes), so at this depth a query stays under 750 KiB of a
// 1 MiB stack. An operator chain is compiled along its left operands in a
// loop: its length is no nesting.
inline constexpr std::uint32_t kMaxCompileNesting = 64;

// A path select nested in an expression (an aggregate or `exists` over a
// relative sub-select) walks its path, compiles its clauses and builds its
// joins in frames of its own: about 40 KiB a level in the sanitizer build, so
// it weighs as several levels. An aggregate over a relative sub-select costs
// as much again around it (expr/aggregate.cpp adds the same weight).
inline constexpr std::uint32_t kPathSelectLevels = 3;

// The refusal past kMaxCompileNesting, in what a user nests rather than in levels
// alone (CompilerNesting.TooDeepIsAUserError holds it to the figures).
inline constexpr std::string_view kNestedTooDeeply =
    "query is nested too deeply: about 60 expressions or shapes nest in one another, about 30 sub-selects, and 7 "
    "aggregates over relative sub-selects (the compiler counts 64 levels: 1 for each statement, shape or "
    "expression, 3 more for a sub-select over a relative path, 3 more again for an aggregate over one)";
static_assert(kMaxCompileNesting == 64 && kPathSelectLevels == 3, "kNestedTooDeeply gives the limit and weights");

// Out of line: the guard sits in the frame of every level it bounds, which
// must not grow by the error it almost never builds.
[[noreturn, gnu::cold, gnu::noinline]] inline void fail_nested_too_deeply() {
    fail(error::VexlError::type(std::string(kNestedTooDeeply)));
}

class [[nodiscard]] NestingGuard {
public:
    explicit NestingGuard(std::uint32_t& depth, std::uint32_t levels = 1) : depth_(depth), levels_(levels) {
        if (depth_ + levels_ > kMaxCompileNesting) fail_nested_too_deeply();
        depth_ += levels_;
    }
    ~NestingGuard() { depth_ -= levels_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    std::uint32_t& depth_;
    std::uint32_t levels_;
};

}  // namespace zorva::compiler
