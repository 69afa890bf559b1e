/*
 * Hands tests references to a Compiler's private members, so that they can set state before a call
 * and look at it afterwards. The non-const references alias the compiler passed in: a write
 * through one changes it, and none may be used once that compiler is gone. The counter and the
 * flags come back as copies.
 */
#pragma once
// The compiler's own tests read and seed its private state through this one
// friend of Compiler; nothing of the system does.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {

struct CompilerProbe {
    static CompileOutput& output(Compiler& c) { return c.output; }
    static Scopes& scopes(Compiler& c) { return c.scopes; }
    static std::optional<parse::Expr>& insert_guard(Compiler& c) { return c.insert_guard; }
    static std::optional<parse::Expr>& update_guard(Compiler& c) { return c.update_guard; }
    static std::optional<parse::Expr>& delete_guard(Compiler& c) { return c.delete_guard; }
    static std::vector<SelectAnchor>& anchors(Compiler& c) { return c.anchors; }
    static NameSet& cte_namespace(Compiler& c) { return c.cte_namespace; }
    static const std::vector<std::string>& loop_ctes(const Compiler& c) { return c.loop_ctes; }
    static std::uint64_t nested_cte_counter(const Compiler& c) { return c.nested_cte_counter; }
    static bool in_function_body(const Compiler& c) { return c.in_function_body; }
    static bool allow_user_specified_id(const Compiler& c) { return c.allow_user_specified_id; }
    // Tells only whether a value is held: one that is present but empty still gives true.
    static bool has_globals_fns(const Compiler& c) { return c.globals_fns.has_value(); }
};

}  // namespace zorva::compiler
