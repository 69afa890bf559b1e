#pragma once
// A call whose caller gave up after its statement had gone out (the server
// was asked to stop it: pgcon/send_gate.hpp) and which the server did stop
// did nothing; its awaitable ends cancelled, as if the caller's cancel() had
// been accepted at once. One the server finished first reports its outcome.
#include <Python.h>

#include <expected>

#include "pgcon/error.hpp"
#include "pgcon/send_gate.hpp"
#include "py/async/bridge.hpp"

namespace zorva::py {

// SQLSTATE query_canceled: the server's answer to a cancel request.
inline constexpr const char* kQueryCanceled = "57014";

inline bool stopped_for_caller(const pgcon::SendGatePtr& gate, const pgcon::Error* error) {
    if (error == nullptr || !gate) return false;
    const auto state = error->sqlstate();
    return state && *state == kQueryCanceled && gate->stop_asked();
}

template <class T>
bool stopped_for_caller(const pgcon::SendGatePtr& gate, const std::expected<T, pgcon::Error>& outcome) {
    return !outcome && stopped_for_caller(gate, &outcome.error());
}

// `convert` for a call behind `gate`: the outcome as `convert` makes it,
// except that a statement stopped for its caller ends the awaitable cancelled.
// `error_of` finds the database error in a failed outcome (null when none).
template <class Convert, class ErrorOf>
auto unless_stopped(pgcon::SendGatePtr gate, Convert convert, ErrorOf error_of) {
    return [gate = std::move(gate), convert = std::move(convert), error_of]<class Outcome>(Outcome&& outcome) mutable
               -> PyObject* {
        if (!outcome && stopped_for_caller(gate, error_of(outcome.error()))) return async::raise_cancelled();
        return convert(std::forward<Outcome>(outcome));
    };
}

template <class Convert>
auto unless_stopped(pgcon::SendGatePtr gate, Convert convert) {
    return unless_stopped(std::move(gate), std::move(convert), [](const pgcon::Error& e) { return &e; });
}

}  // namespace zorva::py
