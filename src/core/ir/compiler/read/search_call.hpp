#pragma once
// What a call of `vector::search` or `fts::search` says, read off the syntax
// tree alone.
#include <optional>
#include <string>
#include <string_view>

#include "core/parse/ast.hpp"

namespace zorva::compiler {

// A call of `ns::name`, the module written and both spelled exactly.
bool is_call_of(const parse::FunctionCall& call, std::string_view ns, std::string_view name) noexcept;

// The value of the keyword argument `name`; null when the call has none.
const parse::Expr* keyword_arg(const parse::FunctionCall& call, std::string_view name) noexcept;

// The text of a keyword argument written as a string literal; none otherwise.
std::optional<std::string> literal_keyword(const parse::FunctionCall& call, std::string_view name);

// A text the runtime reads before the statement runs, looked at through its
// casts: the parameter's name, or the literal's text.
struct DeferredText {
    std::optional<std::string> param_name;
    std::optional<std::string> literal;
};
DeferredText deferred_text(const parse::Expr& value);

}  // namespace zorva::compiler
