#include "core/ir/compiler/failure.hpp"

#include <fmt/format.h>

#include "core/ir/compiler/expr/closest_name.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {

error::VexlError reported(CompileFailure failure, const schema::SchemaDescriptor& schema) {
    if (failure.unknown_type.empty()) return std::move(failure.error);
    const std::string_view name = failure.unknown_type;
    const bool qualified = name.find("::") != std::string_view::npos;
    ClosestName closest(name);
    for (const auto& t : schema.types) closest.consider(qualified ? schema::qualified_name(t) : t.name);
    if (!closest.best()) return std::move(failure.error);
    return error::VexlError::unknown(error::UnknownKind::Type,
                                     fmt::format("{}. Did you mean '{}'?", failure.error.message(), *closest.best()));
}

}  // namespace zorva::compiler
