// The root of an absolute path: the object type its first name denotes (a loop
// variable over objects, a with-binding of objects, or a type), and where its
// rows are read from.
#include <fmt/format.h>

#include <algorithm>

#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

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

ir::IrSource::Table Compiler::table_of(const schema::TypeDescriptor& type) const {
    if (type.junction) refuse_junction_rows(type);
    return ir::IrSource::Table{type.module, type.table};
}

// A junction type's fields live beside each link of the link declared through it,
// in that link's own table; the type has no table to read or write.
void Compiler::refuse_junction_rows(const schema::TypeDescriptor& junction) const {
    const std::string qualified = schema::qualified_name(junction);
    const auto field = std::ranges::find_if(junction.properties, [](const auto& p) { return !p.is_pk; });
    std::string example;
    auto note = [&](const schema::TypeDescriptor& owner, const auto& link) {
        if (!example.empty() || link.through != qualified) return;
        example = fmt::format("`select {} {{ {}: {{ @{} }} }}`", owner.name, link.name,
                              field != junction.properties.end() ? field->name : "...");
    };
    for (const auto& owner : schema.types) {
        for (const auto& link : owner.multilinks) note(owner, link);
        for (const auto& link : owner.links) note(owner, link);
    }
    if (example.empty()) example = "the link declared through it";
    fail(type_err(fmt::format("'{}' is a junction type: it has no rows of its own, and its fields are read as the "
                              "properties of the link declared through it ({})",
                              qualified, example)));
}

}  // namespace zorva::compiler
