/*
 * Creates the Compiler of one compile call, through with_config as the constructor is private, and
 * holds the small operations its construct files share.
 */
#include "core/ir/compiler/compiler.hpp"

#include <fmt/format.h>

#include "core/error/internal_error.hpp"

namespace zorva::compiler {

Compiler::Compiler(const schema::SchemaDescriptor& schema_, bool allow_user_specified_id_)
    : schema(schema_),
      allow_user_specified_id(allow_user_specified_id_),
      debug(DebugSwitches::from_environment()) {}

Compiler Compiler::with_config(const schema::SchemaDescriptor& schema, bool allow_user_specified_id) {
    return Compiler(schema, allow_user_specified_id);
}

error::VexlError Compiler::type_err(std::string message) { return error::VexlError::type(std::move(message)); }

// The counter only rises here, so one compiler's calls give t0, t1, t2 without repeating.
std::string Compiler::fresh_alias() { return fmt::format("t{}", alias_counter++); }

void Compiler::bind(std::string_view name, Binding binding) { scopes.bind(name, std::move(binding)); }

void Compiler::enter_function_body(const std::set<std::string, std::less<>>* globals) {
    in_function_body = true;
    // Only a reference to the set is kept, so it must outlive the compile; with null, globals_fns
    // stays as it was.
    if (globals != nullptr) globals_fns.emplace(*globals);
}

void not_built(std::string_view construct) {
    error::unreachable(fmt::format("the compiler does not handle {} yet", construct));
}

}  // namespace zorva::compiler
