#include "core/ir/compiler/failure.hpp"

#include <fmt/format.h>

#include "core/ir/compiler/expr/closest_name.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {

error::VexlError reported(CompileFailure failure, const schema::SchemaDescriptor& schema) {
    if (failure.unknown_type.empty()) return std::move(failure.error);
    // A qualified name is matched by its name among the types of its module: the
    // module's text alike in every candidate would make any name look close.
    const auto parts = schema::split_qualified_name(failure.unknown_type);
    ClosestName closest(parts ? parts->name : std::string_view(failure.unknown_type));
    for (const auto& t : schema.types) {
        if (!parts || t.module == parts->module) closest.consider(t.name);
    }
    if (!closest.best()) return std::move(failure.error);
    const std::string suggestion = parts ? schema::qualified_name(parts->module, *closest.best()) : *closest.best();
    return error::VexlError::unknown(error::UnknownKind::Type,
                                     fmt::format("{}. Did you mean '{}'?", failure.error.message(), suggestion));
}

}  // namespace zorva::compiler
