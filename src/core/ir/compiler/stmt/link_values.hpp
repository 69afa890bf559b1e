#pragma once
// Questions about compiled link values that need nothing of the compiler.
#include <string_view>

#include "core/ir/ir.hpp"

namespace zorva::schema {
struct TypeDescriptor;
}

namespace zorva::compiler {

// Whether the values, or either side of a union among them, store link
// properties. The values an assertion guards are not looked into: an assertion
// never carries them.
bool has_any_link_props(const ir::IrMultiLinkValues& values);

// Fails when a target the values add (a leaf of a union, with the link
// properties set on it and on the unions around it) leaves out a required link
// property of `through` (one with no default), naming it, the link and its
// owner: the row would reach the server with a null the schema does not name.
void refuse_missing_link_props(const ir::IrMultiLinkValues& values, const schema::TypeDescriptor* through,
                               const schema::TypeDescriptor& owner, std::string_view link, std::string_view target);

}  // namespace zorva::compiler
