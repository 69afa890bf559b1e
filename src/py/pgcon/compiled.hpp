#pragma once
// Running a CompiledQuery: what the pool's and a transaction's compiled
// methods share. The SQL text, the parameter layouts and the shape id are
// read straight out of the shared record (the SQL never becomes a Python
// object); the statement is timed and counted in the query metrics under
// the shape id; its rows stay decoded values in a RowSet.
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "pgcon/request.hpp"
#include "py/bind/bind.hpp"
#include "py/pgcon/loop_front.hpp"

namespace zorva::py {

// One compiled statement, ready for an executor.
struct CompiledCall {
    pgcon::Request request;
    // Records the statement's outcome and time under its shape id.
    std::shared_ptr<ReplyObserver> metrics;
};

// Binds `(compiled, params, globals=None)` as `signature` declares them:
// `compiled` must be a CompiledQuery; `params` a sequence (not a str),
// converted position by position by the record's parameter layouts; `globals`
// None or a str, the JSON text set as `zorva.globals`. The request gets
// `form`. Throws Raised (an argument error names its argument).
CompiledCall bind_compiled_call(const Signature& signature, const CallArgs& call, pgcon::RowForm form);

// The pool's query_compiled, execute_compiled and analyze_compiled.
std::vector<Callable> pool_compiled_methods();

}  // namespace zorva::py
