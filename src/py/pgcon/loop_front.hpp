#pragma once
// Connections driven on the caller's event loop.
//
// For a call made on an asyncio loop, the common path has no thread hop: a
// small per-loop front of connections leased from the pool ("parked"), each
// socket registered with the loop once. A request is bound and sent at the
// call; the connection's reader callback reads the answer, decodes it,
// converts it and sets the future, all on the loop's thread. The connection
// runs the same command state machine as on the runtime (pgcon::Connection),
// so a request can move to the runtime half-way: a statement not yet
// prepared on the connection, a type the registry does not know (heal and
// retry), or a result larger than kLoopResultBytes (decoded there, in
// parallel and without the interpreter lock). Globals and batches go to the
// runtime from the start; so does a call when no idle connection can be
// parked.
//
// An idle parked connection counts as free: a checkout elsewhere that finds
// none asks the front for it (through the loop's hub; when the loop does not
// answer within 50 ms, because it is not running, the connection is taken
// from another thread), and a front gives a connection back when a request
// ends while checkouts wait. A loop that closes or is collected gives its
// connections back (an idle one clean, a busy one closed, which cancels its
// statement on the server); so does every loop once the pool's Python object
// is gone. A call whose statement is sent at the call cannot be given up at
// once: cancelling it asks the server to stop the statement and its
// connection is closed after (see py/pgcon/given_up.hpp).
#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "pgcon/executor.hpp"
#include "pgcon/pool.hpp"
#include "pgcon/request.hpp"
#include "py/async/python_access.hpp"
#include "py/pgcon/replies.hpp"

namespace zorva::py {

// What a result becomes: a new reference, or null with a Python exception set
// (the error already mapped).
using ReplyToPython = PyObject* (*)(std::expected<pgcon::Reply, pgcon::Error>&&);
// Told a request's two clock readings (pgcon::Timing: from before a
// connection is chosen to the reply decoded and the connection free again)
// and its outcome, before anything is built from it; on whichever thread
// finished the request, without the interpreter lock. For the query metrics.
struct ReplyObserver {
    virtual ~ReplyObserver() = default;
    virtual void observe(const pgcon::Timing& timing, const std::expected<pgcon::Reply, pgcon::Error>& outcome) = 0;
};

struct LoopConverters {
    ReplyToPython reply;
    // For requests whose rows are decoded: built straight from the result, on
    // the loop, in this form. Unused when an observer is given (it is told of
    // the decoded reply before any Python object exists).
    std::optional<RowsBuilder::Form> rows{};
    std::shared_ptr<ReplyObserver> observer{};
    // For requests whose rows stay decoded values (a RowSet): a streamed
    // result is decoded row by row on the loop as it arrives.
    bool decoded_rows = false;
};

// Beyond this many bytes received for one result, decoding leaves the loop
// for the runtime. Measured with bench/pool_fetch.py: up to here (the
// catalogue's 621 rows take ~60 KB) one more hop costs more than decoding on
// the loop saves; well beyond it (50 000 int8 rows, ~950 KB) decoding on the
// runtime, in parallel with other callers, wins.
inline constexpr std::size_t kLoopResultBytes = 256 * 1024;

// A statement whose last result on a loop took more than this many bytes
// after its first read (and no more than kLoopResultBytes) has its next
// result streamed when no other call of the loop's front is running: each
// row is converted as it arrives, while the server is still sending the
// rest, instead of all of them once the last has come. A result of a few
// rows gains nothing from that, and with other calls running the loop's
// thread has their work to overlap instead, so the extra cost of a result
// per row (libpq's single-row mode) is not paid there.
inline constexpr std::size_t kStreamResultBytes = 8 * 1024;

// A result whose rows stay decoded values is streamed, past
// kStreamResultBytes and whatever its size, when its rows took at least this
// many bytes each: the decoding of each row (no Python object is made) then
// runs while the server still produces the next ones, and outweighs what a
// result per row costs; a large result of small rows is read whole and
// decoded on the runtime.
inline constexpr std::size_t kStreamRowBytes = 128;

// A statement whose answer last began to arrive within this many microseconds
// of being sent is waited for after it is sent, its socket polled without
// sleeping for up to twice that time (no longer than this), before the call
// returns to the loop; when the answer has begun to arrive the loop finds it
// at once instead of sleeping. Waking a thread that sleeps takes longer than
// the server takes for a read of one object by its key (bench/whole_road.py:
// one order with its customer and products, read and hydrated, fell from
// about 220 to 150 µs), and a loop with one call running has nothing to do
// meanwhile. With other calls of the loop's front running, or for an answer
// the server takes longer with, nothing waits.
inline constexpr std::uint32_t kPollAnswerMicros = 250;

// Starts `request` on a connection parked on the caller's running loop.
// Returns the future (new reference); a null reference with no exception set
// when this call must go the runtime's way instead; null with an exception
// set on failure. On the loop's thread, holding the lock; `request` is moved
// from only when a future is returned.
async::PyRef start_on_loop(const pgcon::PgPool& pool, pgcon::Request& request, LoopConverters convert);

// The pool's Python object is gone: every loop gives this pool's connections
// back as they become idle and parks no more of them. Holding the lock.
void retire_loop_fronts(const pgcon::PgPool& pool) noexcept;

// Connections parked on loops right now (for tests).
std::size_t parked_connections() noexcept;

}  // namespace zorva::py
