#pragma once
// Where a link's target rows live: the table of every type by name, the types whose objects may
// sit in several tables, and the tables a link target stands for.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/export/implementors.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::export_ {

struct TableRef {
    std::string_view module;
    std::string_view table;
};

// Every type of the schema, abstract ones included, by "module::Name". The texts are the
// schema's own: the map must not outlive it.
using TableMap = std::unordered_map<std::string, TableRef>;
TableMap table_map(const schema::SchemaDescriptor& schema);

// "module::Name" of the abstract types (materialized or not), and every name any type lists in
// its `bases`. A link to one of them gets no foreign key: its rows may sit in several tables.
using PolymorphicSet = std::set<std::string, std::less<>>;
PolymorphicSet polymorphic_types(const schema::SchemaDescriptor& schema);

// The qualified tables a link target stands for: the tables of its implementors when it is
// polymorphic (nothing when it has none), else its own table (nothing when it is no type of the
// schema).
std::optional<std::vector<std::string>> target_table_qnames(std::string_view target, const TableMap& tables,
                                                            const PolymorphicSet& polymorphic,
                                                            const ImplementorsMap& implementors);

}  // namespace zorva::export_
