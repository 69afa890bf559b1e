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

// A function the statement calls by its module and name: a schema function's
// body reads tables of its own, which the walk of the calling statement cannot
// see (standard-library calls are listed too and name no schema function).
struct CalledFunction {
    std::string module;
    std::string name;
    friend bool operator==(const CalledFunction&, const CalledFunction&) = default;
};

struct TagWalk {
    std::vector<std::string> tags;       // as collect_tags gives them
    std::vector<CalledFunction> called;  // in the order first met, each once
};

TagWalk walk(const IrOutput& ir);

}  // namespace zorva::ir::tags
