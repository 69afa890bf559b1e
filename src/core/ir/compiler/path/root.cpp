// The root of an absolute path: the object type its first name denotes (a loop
// variable over objects, a with-binding of objects, or a type), and the table
// text its rows are read from.
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

const schema::TypeDescriptor& Compiler::resolve_path_root(std::string_view name) {
    if (auto it = for_var_types.find(name); it != for_var_types.end()) return resolve_type(it->second);
    if (auto object_type = cte_object_type(name)) return resolve_type(*object_type);
    return resolve_type(name);
}

std::string Compiler::row_source_table(std::string_view name, const schema::TypeDescriptor& type) const {
    if (auto it = for_var_row_sources.find(name); it != for_var_row_sources.end()) {
        return cte_source_table(it->second);
    }
    if (!cte_object_type(name)) return type.table;
    return cte_source_table(cte_sql_name(name));
}

}  // namespace zorva::compiler
