#pragma once
// A call whose caller gave up after its statement had gone out (the server
// was asked to stop it: pgcon/send_gate.hpp) waits for the statement's
// outcome, then ends cancelled all the same, with a note that says what
// became of the statement: it did nothing, it took effect, or (the
// connection lost) nobody can tell. A COMMIT's note says whether the
// transaction was committed.
#include <Python.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "pgcon/error.hpp"
#include "pgcon/send_gate.hpp"
#include "py/async/bridge.hpp"

namespace zorva::py {

// What the call's statement was.
enum class Sent {
    Alone,          // a statement (or batch) of its own, outside any transaction block
    InTransaction,  // a statement of an explicit transaction
    Commit,         // the COMMIT of an explicit transaction
};

// Whether the caller gave up once the statement was out.
inline bool stopped_for_caller(const pgcon::SendGatePtr& gate) { return gate && gate->stop_asked(); }

// The note for a call given up once its statement was out, which ended with
// `error` (null: it succeeded).
std::string stop_note(pgcon::SendGate& gate, Sent sent, const pgcon::Error* error);

// The note for a call that had succeeded when its caller gave up on it
// (before the task awaiting it resumed).
std::string_view completed_note(Sent sent);

// Before the successful outcome of a call behind `gate` is settled: a cancel
// that comes once the awaitable holds it gives the awaiting task the note.
inline void if_cancelled_after(const pgcon::SendGatePtr& gate, Sent sent) {
    if (gate) async::note_if_cancelled_after(completed_note(sent));
}

// `doc` followed by what cancelling a call of the kind `sent` does and what
// its note says (the README's table, in the same words), for help() to show;
// made once per docstring and kept for the life of the process.
std::string_view with_cancel_rules(std::string_view doc, Sent sent);

// Sets the call's CancelledError with its note; returns null.
inline PyObject* raise_stopped(pgcon::SendGate& gate, Sent sent, const pgcon::Error* error) {
    return async::raise_cancelled(stop_note(gate, sent, error));
}

template <class T>
PyObject* raise_stopped(pgcon::SendGate& gate, Sent sent, const std::expected<T, pgcon::Error>& outcome) {
    return raise_stopped(gate, sent, outcome ? nullptr : &outcome.error());
}

// `convert` for a call behind `gate`: the outcome as `convert` makes it,
// unless the caller gave up once the statement was out. `error_of` finds the
// database error in a failed outcome (null when none).
template <class Convert, class ErrorOf>
auto unless_stopped(pgcon::SendGatePtr gate, Sent sent, Convert convert, ErrorOf error_of) {
    return [gate = std::move(gate), sent, convert = std::move(convert),
            error_of]<class Outcome>(Outcome&& outcome) mutable -> PyObject* {
        if (stopped_for_caller(gate)) return raise_stopped(*gate, sent, outcome ? nullptr : error_of(outcome.error()));
        if (outcome) if_cancelled_after(gate, sent);
        return convert(std::forward<Outcome>(outcome));
    };
}

template <class Convert>
auto unless_stopped(pgcon::SendGatePtr gate, Sent sent, Convert convert) {
    return unless_stopped(std::move(gate), sent, std::move(convert), [](const pgcon::Error& e) { return &e; });
}

}  // namespace zorva::py
