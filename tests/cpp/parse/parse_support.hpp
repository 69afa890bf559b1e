#pragma once
// Helpers shared by the parser tests: each entry point's result as one text, so
// tables can hold either the expected debug text or the expected error.
#include <string>
#include <string_view>

#include "core/parse/ast_debug.hpp"
#include "core/parse/parse.hpp"

namespace zorva::parse::testing {

enum class Entry { Expr, Stmt, Script, Pointer };

inline std::string error_text(const error::VexlSyntaxError& e) {
    return "error " + std::to_string(e.line) + ":" + std::to_string(e.col) + " " + e.message;
}

// The debug text of what the entry point returns, or "error L:C message".
inline std::string outcome(Entry entry, std::string_view text) {
    switch (entry) {
        case Entry::Expr: {
            auto r = parse_expr(text);
            return r ? debug_text(*r) : error_text(r.error());
        }
        case Entry::Pointer: {
            auto r = parse_pointer_expr(text);
            return r ? debug_text(*r) : error_text(r.error());
        }
        case Entry::Stmt: {
            auto r = parse(text);
            return r ? debug_text(*r) : error_text(r.error());
        }
        case Entry::Script: {
            auto r = parse_script(text);
            if (!r) return error_text(r.error());
            std::string out;
            for (const Stmt& s : *r) {
                if (!out.empty()) out += '\n';
                out += debug_text(s);
            }
            return out;
        }
    }
    return {};
}

inline const char* entry_name(Entry e) {
    switch (e) {
        case Entry::Expr: return "parse_expr";
        case Entry::Stmt: return "parse";
        case Entry::Script: return "parse_script";
        case Entry::Pointer: return "parse_pointer_expr";
    }
    return "";
}

}  // namespace zorva::parse::testing
