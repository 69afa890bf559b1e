// The error for a pointer name an object type does not have, with the closest
// pointer name of the type as a suggestion. ZORVA_DBG_FIELD_ERR prints where
// each such error was raised, for finding which compile step asked.
#include <cstdio>

#include <fmt/format.h>

#include "common/backtrace.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/closest_name.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

void trace_field_err(std::string_view field, std::string_view type_name) {
    const std::string out = fmt::format("DBG field_err {} on {}\n{}\n", field, type_name, current_backtrace());
    std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace

std::optional<std::string> Compiler::suggest_pointer_name(std::string_view field, std::string_view type_name) const {
    const schema::TypeDescriptor* type = nullptr;
    for (const auto& t : schema.types) {
        if (schema::is_qualified_name(type_name, t.module, t.name)) {
            type = &t;
            break;
        }
    }
    if (!type) return std::nullopt;

    ClosestName closest(field);
    for (const auto& p : type->properties) closest.consider(p.name);
    for (const auto& l : type->links) closest.consider(l.name);
    for (const auto& m : type->multilinks) closest.consider(m.name);
    for (const auto& c : type->computed) closest.consider(c.name);
    return closest.best();
}

error::VexlError Compiler::field_err(std::string_view field, std::string_view type_name) const {
    if (debug.trace_field_errors) trace_field_err(field, type_name);
    std::string message = fmt::format("object type '{}' has no link or property '{}'", type_name, field);
    if (auto suggestion = suggest_pointer_name(field, type_name)) {
        message += fmt::format(". Did you mean '{}'?", *suggestion);
    }
    return error::VexlError::unknown(error::UnknownKind::Link, std::move(message));
}

}  // namespace zorva::compiler
