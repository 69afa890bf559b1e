// The root of an absolute path: the object type its first name denotes (a loop
// variable over objects, a with-binding of objects, or a type), and where its
// rows are read from.
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

const schema::TypeDescriptor& Compiler::resolve_path_root(std::string_view name) {
    if (const std::string* type = loop_object_type(name)) return resolve_type(*type);
    if (auto object_type = cte_object_type(name)) return resolve_type(*object_type);
    return resolve_type(name);
}

ir::IrSource::From Compiler::row_source_from(std::string_view name, const schema::TypeDescriptor& type) const {
    if (const auto* var = scopes.find_as<Binding::LoopVar>(name); var != nullptr && var->row_source) {
        return cte_rows(*var->row_source);
    }
    if (!cte_object_type(name)) return table_of(type);
    return cte_rows(cte_sql_name(name));
}

ir::IrSource::Table Compiler::table_of(const schema::TypeDescriptor& type) {
    return ir::IrSource::Table{type.module, type.table};
}

}  // namespace zorva::compiler
