#pragma once
// The cache tags of one compiled statement: every table it reads or writes, as the
// unquoted text "schema.table" that the cache-invalidation triggers announce, so
// the Python result cache can file a result under them and drop it on a write.
#include <string>
#include <vector>

namespace zorva::ir {
struct IrOutput;
}

namespace zorva::ir::tags {

// Sorted by bytes, without duplicates; the module `default` is the schema public.
std::vector<std::string> collect_tags(const IrOutput& ir);

}  // namespace zorva::ir::tags
