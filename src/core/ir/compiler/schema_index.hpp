#pragma once
// What the compiler asks of a schema's type list by name, answered from maps
// built once per schema and kept with it: the first type of a bare or a
// qualified name, the types some type extends, the implementors of a name and
// the interface fan-outs every output carries. A schema is immutable and shared
// between threads; so is its index, which is built under the schema's own once-guard.
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ir/compiler/name_map.hpp"
#include "core/ir/ir.hpp"

namespace zorva::schema {
struct SchemaDescriptor;
}

namespace zorva::compiler {

struct SchemaIndex {
    // Positions in the schema's type list of the first type of each name.
    NameMap<std::size_t> by_name;
    NameMap<std::size_t> by_qualified;
    // Qualified names that some type lists among its bases.
    NameSet extended;
    // A qualified name -> the types, not abstract, that are it or name it among their
    // interfaces, parents or bases, in schema order.
    NameMap<std::vector<ir::IrPolyImplementor>> implementors;
    std::shared_ptr<const ir::FanoutMap> fanouts;

    // The position of the first type whose bare or qualified name is `name`.
    std::optional<std::size_t> find(std::string_view name) const;
    std::optional<std::size_t> find_qualified(std::string_view qualified) const;
    const std::vector<ir::IrPolyImplementor>& implementors_of(std::string_view qualified) const;
};

// The schema's index, built on the first call for that schema.
const SchemaIndex& schema_index(const schema::SchemaDescriptor& schema);

}  // namespace zorva::compiler
