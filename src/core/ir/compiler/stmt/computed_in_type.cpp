// A computed pointer compiled as a shape element of its own type, for what
// needs its value as an expression (type inference) rather than as an output.
#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

std::expected<std::optional<ir::IrExpr>, error::VexlError> compile_computed_in_type(
    const schema::ComputedDescriptor& computed, std::string_view type_name, const schema::SchemaDescriptor& schema) {
    try {
        Compiler c = Compiler::with_config(schema, false);
        const ShapeScope shape_scope;
        const auto& type = c.resolve_type(type_name);
        const std::string alias = c.fresh_alias();
        parse::ShapeElement element;
        element.path = parse::Path::relative(computed.name);
        ir::IrShapePointer pointer = c.compile_declared_computed(shape_scope, computed, element, type, alias,
                                                                 type.module);
        auto* column = pointer.get_if<ir::IrComputedPointer>();
        if (column == nullptr) return std::optional<ir::IrExpr>();
        return std::optional<ir::IrExpr>(std::move(column->expr));
    } catch (CompileFailure& failure) {
        return std::unexpected(reported(std::move(failure), schema));
    }
}

}  // namespace zorva::compiler
