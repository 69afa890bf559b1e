#pragma once
// The parameters a statement lists whose every read its SQL leaves out with the
// part that held it (a group's element shape under a projection, the order of
// elements no page reads, the ordering of a select `exists` tests, a `using`
// expression no key reads): each is read by a step of its own, typed by its cast
// in the query text, so that the statement takes every parameter the caller binds
// and the server types each one.
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// `sql`, the statement written for `output`, with the step "_parameters" reading
// the parameters it does not read, merged into its WITH list or put in front;
// unchanged when it reads every one.
std::string with_unread_parameters(std::string sql, const ir::IrOutput& output);

}  // namespace zorva::sql
