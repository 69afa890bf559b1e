// The root of an absolute path: the object type its first name denotes (a loop
// variable over objects, a with-binding of objects, or a type), and the table
// text its rows are read from.
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

const schema::TypeDescriptor& Compiler::resolve_path_root(std::string_view name) {
    if (const std::string* type = loop_object_type(name)) return resolve_type(*type);
    if (auto object_type = cte_object_type(name)) return resolve_type(*object_type);
    return resolve_type(name);
}

std::string Compiler::row_source_table(std::string_view name, const schema::TypeDescriptor& type) const {
    if (const auto* var = scopes.find_as<Binding::LoopVar>(name); var != nullptr && var->row_source) {
        return cte_source_table(*var->row_source);
    }
    if (!cte_object_type(name)) return type.table;
    return cte_source_table(cte_sql_name(name));
}

}  // namespace zorva::compiler
