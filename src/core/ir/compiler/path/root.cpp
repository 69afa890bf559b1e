// The root of an absolute path: the object type its first name denotes (a loop
// variable over objects, a with-binding of objects, or a type), and where its
// rows are read from.
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

const schema::TypeDescriptor& Compiler::resolve_path_root(std::string_view name) {
    if (auto it = for_var_types.find(name); it != for_var_types.end()) return resolve_type(it->second);
    if (auto object_type = cte_object_type(name)) return resolve_type(*object_type);
    return resolve_type(name);
}

ir::IrSource::From Compiler::row_source_from(std::string_view name, const schema::TypeDescriptor& type) const {
    if (auto it = for_var_row_sources.find(name); it != for_var_row_sources.end()) return cte_rows(it->second);
    if (!cte_object_type(name)) return table_of(type);
    return cte_rows(cte_sql_name(name));
}

ir::IrSource::Table Compiler::table_of(const schema::TypeDescriptor& type) {
    return ir::IrSource::Table{type.module, type.table};
}

}  // namespace zorva::compiler
