#pragma once
// The cache tags of a compiled statement together with those of the schema
// functions it calls: a function's rows come from its body, whose tables the
// walk of the calling statement cannot see, so a result filed without them was
// never evicted by a write to them. A body that writes or calls a volatile
// function makes the calling statement no read to keep, for the same reason.
#include <string>
#include <vector>

namespace zorva::ir {
struct IrOutput;
}
namespace zorva::schema {
struct SchemaDescriptor;
}

namespace zorva::query {

struct StatementTags {
    // Sorted by bytes, without duplicates.
    std::vector<std::string> tags;
    // The body of a called schema function writes or calls a volatile function.
    bool body_mutates = false;
    // The definitions of the schema functions reached, as the database runs them (signature
    // and body SQL); empty when none is called. The server calls a function by its name, so
    // a migration that changes its body changes no statement text: the shape id hashes this.
    std::string called_definitions;
};

// The statement's own tags and those of the body of every schema function it
// calls, directly or through the functions those call. A body that does not
// compile adds nothing.
StatementTags statement_tags(const ir::IrOutput& ir, const schema::SchemaDescriptor& schema);

}  // namespace zorva::query
