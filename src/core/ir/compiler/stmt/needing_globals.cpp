// Which schema functions take the globals JSON: those whose bodies read a
// global, and those that call such a function (so that they can hand the JSON
// on). Found by compiling the bodies, once per schema.
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/error/internal_error.hpp"
#include "core/ir/compiler/compile.hpp"

namespace zorva::compiler {
namespace {

// The computation under way on this thread. A body's compile may build fresh
// compilers (a default inside an insert) that ask for the set of the same
// schema; the schema's holder would have them wait on the computation they are
// part of, so they get the set as it has grown so far.
struct Growing {
    const schema::SchemaDescriptor* schema = nullptr;
    const schema::FunctionNameSet* set = nullptr;
};
thread_local Growing growing;

class GrowingScope {
public:
    GrowingScope(const schema::SchemaDescriptor& schema, const schema::FunctionNameSet& set)
        : outer_(std::exchange(growing, Growing{&schema, &set})) {}
    GrowingScope(const GrowingScope&) = delete;
    GrowingScope& operator=(const GrowingScope&) = delete;
    ~GrowingScope() { growing = outer_; }

private:
    Growing outer_;
};

// Whether the body reads globals with the functions of `needed` known to;
// false for a body that does not compile.
bool reads_globals(const schema::FunctionDescriptor& function, const schema::SchemaDescriptor& schema,
                   const schema::FunctionNameSet& needed) {
    try {
        auto out = compile_fn_body_with(function, schema, needed);
        return out && out->needs_globals;
    } catch (const error::InternalError&) {
        // A body of a form the compiler cannot take yet: its own export fails on
        // it, and the calls of every other function must not.
        return false;
    }
}

}  // namespace

const schema::FunctionNameSet& functions_needing_globals(const schema::SchemaDescriptor& schema) {
    if (const auto* done = schema.derived.get_if()) return *done;
    if (growing.schema == &schema) return *growing.set;
    return schema.derived.get_or_compute([&] { return find_functions_needing_globals(schema); });
}

schema::FunctionNameSet find_functions_needing_globals(const schema::SchemaDescriptor& schema) {
    schema::FunctionNameSet needed;
    GrowingScope scope(schema, needed);
    for (bool added = true; added;) {
        added = false;
        for (const auto& f : schema.functions) {
            std::string name = schema::qualified_name(f);
            if (needed.contains(name) || !reads_globals(f, schema, needed)) continue;
            needed.insert(std::move(name));
            added = true;
        }
    }
    return needed;
}

}  // namespace zorva::compiler
