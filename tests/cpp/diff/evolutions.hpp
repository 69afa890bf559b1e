#pragma once
// Pairs of schemas, before and after a change, with rows to keep across it: the material of the
// diff's round trips on a server and of its checks against implied states.
#include <string>
#include <vector>

#include "export/canned_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::testing {

struct Evolution {
    std::string name;
    schema::SchemaDescriptor before;
    schema::SchemaDescriptor after;
    std::string rows;      // run after the first schema's export
    std::string check;     // one value after the change, from those rows
    std::string expected;
    // Making a column NOT NULL is the migration tool's fill step in a migration, not the diff's:
    // such a change is only compared after a plain diff.
    bool plain_only = false;
};

std::vector<Evolution> evolutions();

// Compiles every query-language text the evolutions hold.
CannedCompiler evolution_compiler();

}  // namespace zorva::testing
