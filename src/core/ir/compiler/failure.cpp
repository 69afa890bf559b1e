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
    const std::string_view name = failure.unknown_type;
    const std::size_t sep = name.rfind("::");
    const std::string_view module = sep == std::string_view::npos ? std::string_view() : name.substr(0, sep);
    ClosestName closest(sep == std::string_view::npos ? name : name.substr(sep + 2));
    for (const auto& t : schema.types) {
        if (sep == std::string_view::npos || t.module == module) closest.consider(t.name);
    }
    if (!closest.best()) return std::move(failure.error);
    const std::string suggestion =
        sep == std::string_view::npos ? *closest.best() : schema::qualified_name(module, *closest.best());
    return error::VexlError::unknown(error::UnknownKind::Type,
                                     fmt::format("{}. Did you mean '{}'?", failure.error.message(), suggestion));
}

}  // namespace zorva::compiler
