// Schema items by the name written in the query: the bare name or the
// qualified `module::Name`, the first match in schema order, byte for byte.
#include <fmt/format.h>

#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/stdlib/enums.hpp"

namespace zorva::compiler {
namespace {

template <class Item>
const Item* find_named(const std::vector<Item>& items, std::string_view name) {
    for (const auto& item : items) {
        if (item.name == name || schema::is_qualified_name(name, item.module, item.name)) return &item;
    }
    return nullptr;
}

}  // namespace

const schema::TypeDescriptor& Compiler::resolve_type(std::string_view name) {
    if (const auto* t = find_named(schema.types, name)) return *t;
    fail(error::VexlError::unknown(error::UnknownKind::Type, fmt::format("unknown type '{}'", name)));
}

const schema::EnumDescriptor* Compiler::resolve_enum(std::string_view name) const {
    if (const auto* e = find_named(schema.enums, name)) return e;
    return stdlib::lookup_enum(name);
}

const schema::ScalarDescriptor* Compiler::resolve_scalar(std::string_view name) const {
    return find_named(schema.scalars, name);
}

const schema::NamedTupleDescriptor* Compiler::resolve_named_tuple(std::string_view name) const {
    return find_named(schema.named_tuples, name);
}

}  // namespace zorva::compiler
