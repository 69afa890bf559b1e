// The migration functions of zorva._core and MigrationLock. Every function but
// migration_applied_tip converts its arguments on the calling thread (a wrong type is
// raised by the call itself, before any task exists) and returns an asyncio awaitable
// whose task runs on the runtime without the interpreter lock; the task's failure becomes
// the exception of raise_migrate_err.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/migrate/internal_schema_state.hpp"
#include "core/migrate/prepare_run.hpp"
#include "core/stdlib/ddl.hpp"
#include "migrate/advisory_lock.hpp"
#include "migrate/apply.hpp"
#include "migrate/internal_schema.hpp"
#include "migrate/tracking.hpp"
#include "py/async/bridge.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/migrate/migrate_err.hpp"
#include "py/migration_file_class.hpp"
#include "py/pgcon/pool.hpp"
#include "py/pgcon_errors.hpp"
#include "py/steps.hpp"

namespace zorva::py {
namespace {

using migrate::MigrateError;
using pgcon::PgPool;
// What a task ends with: a value, or the error its completion raises as a Python exception. Tasks
// return their errors because they run without the interpreter lock and cannot set an exception
// themselves.
template <class T>
using Outcome = std::expected<T, MigrateError>;

// The converter of the `pool` argument, shared by the bindings that take one.
constexpr auto kPool = value_of<PgconPoolClass>;

// Ties the Python class MigrationLock to the C++ lock it holds. Instances are wrapped by new_lock
// and new_lock_or_none, and unlock() reads the value back.
struct MigrationLockClass {
    using Value = migrate::MigrationLock;
    static constexpr const char* name = "MigrationLock";
};
using MigrationLockType = Class<MigrationLockClass>;

// ---- Tasks (runtime threads, no interpreter lock) ---------------------------

asio::awaitable<Outcome<void>> ensure_task(PgPool pool) {
    // The script is generated inside the task, so that the thread that made the call does not
    // spend time on it.
    co_return co_await migrate::ensure_internal_schema(std::move(pool), stdlib::export_stdlib());
}

// Prepares the file before the pool is used: a file that cannot be prepared fails with the text of
// its error, and apply_one is never started.
asio::awaitable<Outcome<void>> apply_one_task(PgPool pool, migration::MigrationFile file, bool dev_mode) {
    auto run = migrate::prepare_run(file);
    if (!run) co_return std::unexpected(MigrateError::migration(run.error().display()));
    co_return co_await migrate::apply_one(std::move(pool), std::move(*run), dev_mode);
}

// The parameters are taken by value, here as in the other tasks: a coroutine keeps them in its
// frame across suspensions, when the arguments of the Python call may be gone.
asio::awaitable<Outcome<void>> record_applied_task(PgPool pool, std::string id, std::string onto,
                                                   std::string filename) {
    co_return co_await migrate::record_applied(pool, std::move(id), std::move(onto), std::move(filename));
}

asio::awaitable<Outcome<void>> unlock_task(migrate::MigrationLock lock) {
    // Taking the connection out comes before the release, so of two unlock() calls only one gets
    // it. The other finds nothing here and never reaches advisory_unlock.
    auto held = co_await lock.take();
    // Not a migration failure, so it bypasses MigrateError: TaskError names the Python exception
    // class to raise, here RuntimeError.
    if (!held) throw async::TaskError(PyExc_RuntimeError, "migration lock already released");
    co_return co_await migrate::advisory_unlock(std::move(*held));
}

// ---- Completions (the loop's thread, under the interpreter lock) ------------

PyObject* nothing(Outcome<void>&& done) {
    // Completion of the tasks that yield no value. The success branch still has to hand over a
    // reference, so it takes a new one to None.
    return guard([&] {
        if (!done) raise_migrate_err(std::move(done.error()));
        return Ref::borrow(Py_None);
    });
}

// The optional inside the outcome is not a failure: it is empty when there is no stored version,
// and classify() judges that case along with the others.
PyObject* internal_schema_pair(Outcome<std::optional<std::int32_t>>&& stored) {
    return guard([&] {
        if (!stored) raise_migrate_err(std::move(stored.error()));
        const auto state = migrate::InternalSchemaState::classify(*stored);
        // A plain pair keeps the state type out of Python. The message is an optional text that
        // becomes None when there is nothing to report.
        return to_python(std::pair{state.is_fatal(), state.message()});
    });
}

// The order of the items is a contract with kTracking, which takes the same tuples apart again in
// migration_applied_tip: id, onto, db_state, schema_state, applied. Change both together.
Ref tracking_tuple(const migrate::TrackingRow& row) {
    Ref items[] = {to_python(row.id), to_python(row.onto), to_python(row.db_state), to_python(row.schema_state),
                   to_python(row.applied)};
    // PyTuple_Pack takes references of its own, so those in `items` are released normally on
    // return, also when the tuple cannot be made.
    return Ref::checked(
        PyTuple_Pack(5, items[0].get(), items[1].get(), items[2].get(), items[3].get(), items[4].get()));
}

// Reading the rows can fail only with a database error, hence pgcon::Error in place of Outcome. It
// goes through raise_migrate_err all the same, so callers see the exceptions of the other
// functions.
PyObject* tracking_list(std::expected<std::vector<migrate::TrackingRow>, pgcon::Error>&& rows) {
    return guard([&] {
        if (!rows) raise_migrate_err(std::move(rows.error()));
        return list_of(*rows, tracking_tuple);
    });
}

// Moves the locked connection into the Python object, which from then on keeps it out of the pool
// until unlock() takes it.
PyObject* new_lock(Outcome<migrate::LockedConnection>&& locked) {
    return guard([&] {
        if (!locked) raise_migrate_err(std::move(locked.error()));
        return MigrationLockType::wrap(migrate::MigrationLock(std::move(*locked)));
    });
}

// Two layers are unwrapped here: a failed outcome raises, while a successful one with an empty
// optional means that another run holds the lock and gives None.
PyObject* new_lock_or_none(Outcome<std::optional<migrate::LockedConnection>>&& locked) {
    return guard([&] {
        if (!locked) raise_migrate_err(std::move(locked.error()));
        if (!*locked) return Ref::borrow(Py_None);
        // The first star opens the outcome, the second the optional, and both were checked above.
        return MigrationLockType::wrap(migrate::MigrationLock(std::move(**locked)));
    });
}

// An absent text is a normal result and becomes None; only a failed outcome raises.
PyObject* text_or_none(Outcome<std::optional<std::string>>&& text) {
    return guard([&] {
        if (!text) raise_migrate_err(std::move(text.error()));
        return to_python(*text);
    });
}

// A task whose loop is gone is cancelled like one whose awaitable was: whatever it
// holds (a step's transaction, a connection waiting for the lock) goes back to the pool.
template <class T, class Convert>
Ref start(asio::awaitable<T> task, Convert convert) {
    // The conversion runs later, on the loop's thread, once the task has ended. What is returned
    // here is the awaitable, and a failure to create it is raised at once.
    return Ref::checked(async::spawn(std::move(task), convert, async::Lifetime::Loop));
}

// ---- Bindings ----------------------------------------------------------------

const Signature kEnsure{"migration_ensure_internal_schema(pool)"};
constexpr std::string_view kEnsureDoc =
    "Runs export_stdlib()'s script on the database, creating the internal schema or bringing\n"
    "it up to date. Returns an awaitable of None.";

// The pattern of the asynchronous bindings: bind the arguments under the interpreter lock, move
// them into a task, and name the completion that turns its outcome into a Python object.
Ref migration_ensure_internal_schema(PyObject*, const CallArgs& call) {
    auto [pool] = kEnsure.bind(call, kPool);
    return start(ensure_task(std::move(pool)), &nothing);
}

const Signature kCheck{"migration_check_internal_schema(pool)"};
constexpr std::string_view kCheckDoc =
    "Compares the internal schema version stored in the database with the one this\n"
    "build writes. Returns an awaitable of a plain pair (is_fatal, message) rather\n"
    "than a state object: is_fatal is True when the stored schema is too old for this\n"
    "build, and message is None when there is nothing to report (no internal schema\n"
    "yet, or the current version).";

Ref migration_check_internal_schema(PyObject*, const CallArgs& call) {
    auto [pool] = kCheck.bind(call, kPool);
    // The library's own task already has the type the completion expects, so it needs no wrapper
    // such as ensure_task.
    return start(migrate::read_internal_schema_version(std::move(pool)), &internal_schema_pair);
}

const Signature kReadTracking{"migration_read_tracking(pool)"};
constexpr std::string_view kReadTrackingDoc =
    "Reads every row of _zorva.\"Migrations\". Returns an awaitable of a list of tuples\n"
    "(id, onto, db_state, schema_state, applied), the file name left out: applied is\n"
    "True exactly when the row's applied_at is set, and db_state and schema_state are\n"
    "the raw JSON snapshot texts (for db_state_from_json and\n"
    "SchemaDescriptor.from_json), or None.";

Ref migration_read_tracking(PyObject*, const CallArgs& call) {
    auto [pool] = kReadTracking.bind(call, kPool);
    return start(migrate::read_tracking(std::move(pool)), &tracking_list);
}

const Signature kAppliedTip{"migration_applied_tip(tracking)"};
constexpr std::string_view kAppliedTipDoc =
    "Returns the ID of the applied migration with no applied descendant among the\n"
    "tracking tuples of migration_read_tracking, or None when there is none. Runs no\n"
    "query.";

// A sequence of five-item tuples as tracking_tuple makes them. The two snapshots may be None; the
// other items may not.
constexpr auto kTracking = seq(tuple_of(text, text, opt(text), opt(text), boolean));

// Runs entirely on the calling thread and returns its result directly, not an awaitable, since it
// works on rows that were read before.
Ref migration_applied_tip(PyObject*, const CallArgs& call) {
    auto [tracking] = kAppliedTip.bind(call, kTracking);
    std::vector<migrate::TrackingRow> rows;
    rows.reserve(tracking.size());
    for (auto& [id, onto, db_state, schema_state, applied] : tracking) {
        // The converted texts belong to this call, so they are moved and not copied: the snapshots
        // can be long. The fields are filled by position and must stay in the order of
        // TrackingRow.
        rows.push_back({std::move(id), std::move(onto), std::move(db_state), std::move(schema_state), applied});
    }
    // No applied tip is an ordinary answer and comes back as None.
    return to_python(migrate::applied_tip(rows));
}

const Signature kRecordApplied{"migration_record_applied(pool, id, onto, filename)"};
constexpr std::string_view kRecordAppliedDoc =
    "Records a migration as applied without running its DDL (for a squash whose\n"
    "migrations are applied already). Fails with ValueError when the ID is recorded\n"
    "with another parent. Returns an awaitable of None.";

Ref migration_record_applied(PyObject*, const CallArgs& call) {
    auto [pool, id, onto, filename] = kRecordApplied.bind(call, kPool, text, text, text);
    // Three neighbouring arguments have the same type, so the compiler would not notice a swap:
    // the order is id, parent, file name.
    return start(record_applied_task(std::move(pool), std::move(id), std::move(onto), std::move(filename)), &nothing);
}

const Signature kApplyOne{"migration_apply_one(pool, m, dev_mode)"};
constexpr std::string_view kApplyOneDoc =
    "Applies the migration file `m` step by step, recording its progress so that a\n"
    "later call resumes after the last completed step, and records it as applied.\n"
    "With dev_mode, statements that fail only because their object already exists\n"
    "are skipped. A migration recorded as applied already raises ValueError and runs\n"
    "nothing, with dev_mode too. An index built with CREATE INDEX CONCURRENTLY that a\n"
    "failed build left invalid is dropped first; one still invalid afterwards raises\n"
    "ValueError, and the migration is not recorded as applied. The caller holds the\n"
    "migration lock. Returns an awaitable of None.";

Ref migration_apply_one(PyObject*, const CallArgs& call) {
    // `boolean` converts the flag before the task starts, so a bad value cannot interrupt a
    // migration that is under way.
    auto [pool, m, dev_mode] = kApplyOne.bind(call, kPool, value_of<MigrationFileClass>, boolean);
    return start(apply_one_task(std::move(pool), std::move(m), dev_mode), &nothing);
}

const Signature kAdvisoryLock{"migration_advisory_lock(pool)"};
constexpr std::string_view kAdvisoryLockDoc =
    "Takes the migration lock, waiting until no other run holds it. Returns an\n"
    "awaitable of a MigrationLock; release it with its unlock().";

// The waiting is done by the task, so the event loop can run other work until the lock comes free.
Ref migration_advisory_lock(PyObject*, const CallArgs& call) {
    auto [pool] = kAdvisoryLock.bind(call, kPool);
    return start(migrate::advisory_lock(std::move(pool)), &new_lock);
}

const Signature kTryAdvisoryLock{"migration_try_advisory_lock(pool)"};
constexpr std::string_view kTryAdvisoryLockDoc =
    "Takes the migration lock if it is free. Returns an awaitable of a MigrationLock,\n"
    "or of None when another run holds the lock.";

// Differs from migration_advisory_lock in its completion as well: the result may be None, so the
// caller has to test it before calling unlock().
Ref migration_try_advisory_lock(PyObject*, const CallArgs& call) {
    auto [pool] = kTryAdvisoryLock.bind(call, kPool);
    return start(migrate::try_advisory_lock(std::move(pool)), &new_lock_or_none);
}

const Signature kWriteSnapshot{"migration_write_schema_snapshot(pool, snapshot_json)"};
constexpr std::string_view kWriteSnapshotDoc =
    "Stores the schema snapshot (the JSON of SchemaDescriptor.to_json) that clients\n"
    "load at start-up, replacing the previous one. Returns an awaitable of None.";

// The snapshot travels as text from Python to the task; this binding checks only that it is a
// text, not that it is valid JSON.
Ref migration_write_schema_snapshot(PyObject*, const CallArgs& call) {
    auto [pool, snapshot_json] = kWriteSnapshot.bind(call, kPool, text);
    return start(migrate::write_schema_snapshot(std::move(pool), std::move(snapshot_json)), &nothing);
}

const Signature kReadSnapshot{"migration_read_schema_snapshot(pool)"};
constexpr std::string_view kReadSnapshotDoc =
    "Reads the stored schema snapshot. Returns an awaitable of its JSON text as the\n"
    "server renders jsonb, or of None when the \"Schema\" table holds no snapshot (a\n"
    "missing table is a database error).";

// An awaited None means that no snapshot is stored, which is distinct from a failed query, whose
// error is raised.
Ref migration_read_schema_snapshot(PyObject*, const CallArgs& call) {
    auto [pool] = kReadSnapshot.bind(call, kPool);
    return start(migrate::read_schema_snapshot(std::move(pool)), &text_or_none);
}

const Signature kUnlock{"unlock($self)"};
constexpr std::string_view kUnlockDoc =
    "Releases the migration lock on the connection that holds it and gives the\n"
    "connection back to the pool. Returns an awaitable of None; a lock released\n"
    "already raises RuntimeError.";

Ref unlock(PyObject* self, const CallArgs& call) {
    // There are no values to take from this: the call is made for its check of the arguments.
    kUnlock.bind(call);
    // Whether the lock is still held is decided inside the task, so a second unlock() also returns
    // an awaitable, and its RuntimeError appears when that is awaited.
    return start(unlock_task(MigrationLockType::value(self)), &nothing);
}

constexpr std::string_view kMigrationLockDoc =
    "A held migration lock: the pooled connection whose database session holds the\n"
    "migration advisory lock.\n"
    "\n"
    "A session-level advisory lock can only be released by the session that took it,\n"
    "so the lock and its release must share one connection, which this object keeps\n"
    "out of the pool. unlock() takes the inner connection out before it releases the\n"
    "lock, so that a second call fails cleanly instead of reusing a released handle.\n"
    "Made by migration_advisory_lock and migration_try_advisory_lock; it cannot be\n"
    "constructed directly.";

}  // namespace

// Adds the functions first and the class last. An exception on the way ends the registration and
// is reported through the returned status.
int register_migrate(PyObject* module) {
    return guard_status([&] {
        // Static for the same reason as the class description below: what is added to the module
        // goes on being used after this function returns. A new binding must be listed here to be
        // visible from Python.
        static const Callable functions[] = {
            function<&migration_ensure_internal_schema>(kEnsure, kEnsureDoc),
            function<&migration_check_internal_schema>(kCheck, kCheckDoc),
            function<&migration_read_tracking>(kReadTracking, kReadTrackingDoc),
            function<&migration_applied_tip>(kAppliedTip, kAppliedTipDoc),
            function<&migration_record_applied>(kRecordApplied, kRecordAppliedDoc),
            function<&migration_apply_one>(kApplyOne, kApplyOneDoc),
            function<&migration_advisory_lock>(kAdvisoryLock, kAdvisoryLockDoc),
            function<&migration_try_advisory_lock>(kTryAdvisoryLock, kTryAdvisoryLockDoc),
            function<&migration_write_schema_snapshot>(kWriteSnapshot, kWriteSnapshotDoc),
            function<&migration_read_schema_snapshot>(kReadSnapshot, kReadSnapshotDoc),
        };
        for (const Callable& callable : functions) add_function(module, callable);
        // Without a new_function Python cannot construct a lock, so each instance stands for a
        // connection that one of the two lock tasks delivered.
        static const ClassSpec spec{
            .doc = kMigrationLockDoc,
            .new_function = nullptr,
            .attributes = {},
            .methods = {method<&unlock>(kUnlock, kUnlockDoc)},
        };
        add_class<MigrationLockClass>(module, spec);
    });
}

}  // namespace zorva::py
