#include "migrate/apply.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "common/sql_quote.hpp"
#include "migrate/advisory_lock.hpp"
#include "migrate/apply_sql.hpp"
#include "migrate/calls.hpp"
#include "pgcon/transaction.hpp"

// g++ 12 takes asio's coroutine frame allocation (awaitable_frame_base's operator new
// and its sized operator delete) for a mismatched pair once both are inlined into some of
// these coroutines (GCC bug 109224).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace zorva::migrate {
namespace {

using pgcon::Error;
using pgcon::PgPool;
using pgcon::PgTransaction;
using value::DecodedValue;
using value::I64;
using value::Str;
using Done = std::expected<void, MigrateError>;

constexpr std::array<std::string_view, 5> kDuplicateObjectStates = {"42701", "42P04", "42P06", "42P07", "42710"};

std::unexpected<MigrateError> failed(Error error) { return std::unexpected(MigrateError(std::move(error))); }

// Parameter lists are built outside the coroutines: g++ 12 cannot compile a braced list
// inside one.
std::vector<DecodedValue> text_param(const std::string& text) {
    std::vector<DecodedValue> params;
    params.emplace_back(Str{text});
    return params;
}

std::vector<DecodedValue> id_param(const std::string& id) { return text_param(id); }

std::vector<DecodedValue> progress_params(const std::string& id, std::size_t index) {
    std::vector<DecodedValue> params;
    params.emplace_back(Str{id});
    params.emplace_back(I64{static_cast<std::int64_t>(index)});
    return params;
}

std::string savepoint_sql(std::string_view template_text) {
    return fmt::format(fmt::runtime(template_text), sql::qi(kDevSavepointName));
}

// What the steps of one migration share while it is applied.
struct Applying {
    const PgPool& pool;
    const MigrationRun& run;
    bool dev_mode;
    bool several_steps;
    // How far this run has seen the migration go, as kReachedSql tells it: a step runs only
    // where it finds the migration still there, so that a second run (one that took the
    // migration lock this run lost) never runs a step again.
    std::int64_t reached;
};

constexpr std::int64_t kApplied = -2;

std::int64_t reached_after(std::size_t index, bool completing) {
    return completing ? kApplied : static_cast<std::int64_t>(index);
}

// Whether the migration is where this run left it; `rows` are kReachedSql's.
Done still_there(const Applying& a, const pgcon::Rows& rows) {
    const auto* reached = rows.empty() ? nullptr : rows.front().get_if<I64>();
    if (reached != nullptr && reached->value != a.reached) return std::unexpected(MigrateError::moved_on(a.run.id));
    return Done();
}

// IdCollision when `rows` (kRecordedOntoSql's) record the ID with another parent.
Done no_id_collision(const pgcon::Rows& rows, const std::string& id, const std::string& onto) {
    const auto* recorded = rows.empty() ? nullptr : rows.front().get_if<Str>();
    if (recorded != nullptr && recorded->value != onto) {
        return std::unexpected(MigrateError::id_collision(id, recorded->value, onto));
    }
    return Done();
}

// Each statement under a savepoint; one that fails because its object exists is undone
// and passed over.
asio::awaitable<std::expected<void, Error>> run_dev_statements(PgTransaction& tx,
                                                                const std::vector<RunStatement>& statements) {
    for (const RunStatement& statement : statements) {
        if (auto set = co_await calls::batch(tx, savepoint_sql(kSavepointTemplate)); !set) co_return set;
        auto ran = co_await calls::batch(tx, statement.sql);
        if (ran) {
            if (auto released = co_await calls::batch(tx, savepoint_sql(kReleaseSavepointTemplate)); !released) {
                co_return released;
            }
        } else if (is_duplicate_object_error(ran.error())) {
            if (auto undone = co_await calls::batch(tx, savepoint_sql(kRollbackToSavepointTemplate)); !undone) {
                co_return undone;
            }
        } else {
            co_return ran;
        }
    }
    co_return std::expected<void, Error>();
}

asio::awaitable<std::expected<void, Error>> track_in_tx(const Applying& a, PgTransaction& tx, std::size_t index,
                                                         bool completing) {
    if (!completing) {
        co_return co_await calls::execute(tx, std::string(kRecordProgressSql),
                                          progress_params(a.run.id, index));
    }
    auto recorded =
        co_await calls::execute(tx, std::string(kRecordAppliedSql), record_applied_params(a.run.id, a.run.onto, a.run.filename));
    if (!recorded || !a.several_steps) co_return recorded;
    co_return co_await calls::execute(tx, std::string(kDeleteProgressSql), id_param(a.run.id));
}

// The connection that runs a step, holding the migration's step lock, once the migration is
// found where this run left it. The lock is asked for again and again rather than waited for
// in the server: a run waiting there would hold a snapshot, which a CREATE INDEX CONCURRENTLY
// of the run holding the lock waits for, and the server would end one of the two runs as
// deadlocked rather than let this one find the migration moved on. The connection is marked
// as a lock holder first, so that it goes back to the pool unlocked whatever happens; a
// transactional step's lock goes so once its transaction has ended.
asio::awaitable<std::expected<pgcon::PgConnection, MigrateError>> hold_step(const Applying& a) {
    auto connection = co_await calls::connection(a.pool);
    if (!connection) co_return failed(std::move(connection.error()));
    connection->client->note_session_lock();
    std::chrono::milliseconds pause = kLockRetryFirst;
    for (;;) {
        auto tried = co_await calls::query(*connection, std::string(kTryStepLockSql), id_param(a.run.id));
        if (!tried) co_return failed(std::move(tried.error()));
        const auto* taken = tried->empty() ? nullptr : tried->front().get_if<value::Bool>();
        if (taken != nullptr && taken->value) break;
        co_await pause_before_retry(pause);
    }
    auto reached = co_await calls::query(*connection, std::string(kReachedSql), id_param(a.run.id));
    if (!reached) co_return failed(std::move(reached.error()));
    if (auto there = still_there(a, *reached); !there) co_return std::unexpected(std::move(there.error()));
    co_return std::move(*connection);
}

asio::awaitable<Done> run_transactional(Applying& a, const RunStep& step, std::size_t index, bool completing) {
    auto held = co_await hold_step(a);
    if (!held) co_return std::unexpected(std::move(held.error()));
    const auto& statements = step.statements_read(held->client->standard_conforming_strings());
    auto tx = co_await calls::begin(a.pool, std::move(*held));
    if (!tx) co_return failed(std::move(tx.error()));
    std::expected<void, Error> ran;
    if (a.dev_mode) {
        ran = co_await run_dev_statements(*tx, statements);
    } else {
        ran = co_await calls::batch(*tx, step.sql);
    }
    if (ran) ran = co_await track_in_tx(a, *tx, index, completing);
    if (!ran) {
        co_await calls::rollback(std::move(*tx));
        co_return failed(std::move(ran.error()));
    }
    if (auto committed = co_await calls::commit(std::move(*tx)); !committed) co_return failed(std::move(committed.error()));
    a.reached = reached_after(index, completing);
    co_return Done();
}

std::vector<DecodedValue> texts_param(const std::string& first, const std::string& second) {
    std::vector<DecodedValue> params;
    params.emplace_back(Str{first});
    params.emplace_back(Str{second});
    return params;
}

std::vector<DecodedValue> index_params(const ConcurrentIndex& index) { return texts_param(index.name, index.table); }

// A CREATE INDEX CONCURRENTLY that failed before left an invalid index of its name on its
// table, which would make the statement fail again, or be skipped under IF NOT EXISTS. Found
// and dropped by schema and table: another schema's index of that name is not this one.
asio::awaitable<std::expected<void, Error>> drop_leftover_index(pgcon::PgConnection& step,
                                                                const ConcurrentIndex& index) {
    auto leftovers = co_await calls::query(step, std::string(kLeftoverIndexSql), index_params(index));
    if (!leftovers) co_return std::unexpected(std::move(leftovers.error()));
    for (const DecodedValue& leftover : *leftovers) {
        const auto* name = leftover.get_if<Str>();
        if (name == nullptr) continue;
        auto dropped = co_await calls::batch(step, fmt::format(fmt::runtime(kDropInvalidIndexTemplate), name->value));
        if (!dropped) co_return dropped;
    }
    co_return std::expected<void, Error>();
}

// After the statement: an invalid index of its name in its table's schema (one that IF NOT
// EXISTS passed over) would be recorded as built.
asio::awaitable<Done> check_index_valid(const Applying& a, pgcon::PgConnection& step, const ConcurrentIndex& index) {
    auto invalid = co_await calls::query(step, std::string(kInvalidIndexSql), index_params(index));
    if (!invalid) co_return failed(std::move(invalid.error()));
    if (!invalid->empty()) {
        const auto* name = invalid->front().get_if<Str>();
        co_return std::unexpected(MigrateError::invalid_index(name != nullptr ? name->value : index.name, a.run.id));
    }
    co_return Done();
}

// A CREATE INDEX CONCURRENTLY without a name, run again after a run that failed on the data:
// the failed run left an invalid index under the name the server chose, and the retry, finding
// that name taken, builds under the next. The index the statement builds, `earlier` being the
// table's indexes before it (kTableIndexesSql's), is the table's one new index; an invalid one
// of before defined as it is the leftover, dropped, and the built index takes its name.
asio::awaitable<std::expected<void, Error>> drop_unnamed_leftovers(pgcon::PgConnection& step, const ConcurrentIndex& index,
                                                                   const std::string& earlier) {
    auto todo = co_await calls::query(step, std::string(kUnnamedLeftoversSql), texts_param(index.table, earlier));
    if (!todo) co_return std::unexpected(std::move(todo.error()));
    for (const DecodedValue& statement : *todo) {
        const auto* sql = statement.get_if<Str>();
        if (sql == nullptr) continue;
        if (auto ran = co_await calls::batch(step, sql->value); !ran) co_return ran;
    }
    co_return std::expected<void, Error>();
}

// One statement of a non-transactional step; a CREATE INDEX CONCURRENTLY with what a failed run
// of it left behind.
asio::awaitable<Done> run_statement(const Applying& a, pgcon::PgConnection& held, const RunStatement& statement) {
    if (!statement.concurrent_index) {
        if (auto ran = co_await calls::batch(held, statement.sql); !ran) co_return failed(std::move(ran.error()));
        co_return Done();
    }
    const ConcurrentIndex& index = *statement.concurrent_index;
    if (index.name.empty()) {
        auto earlier = co_await calls::query(held, std::string(kTableIndexesSql), text_param(index.table));
        if (!earlier) co_return failed(std::move(earlier.error()));
        const auto* oids = earlier->empty() ? nullptr : earlier->front().get_if<Str>();
        if (auto ran = co_await calls::batch(held, statement.sql); !ran) co_return failed(std::move(ran.error()));
        if (oids == nullptr) co_return Done();
        if (auto dropped = co_await drop_unnamed_leftovers(held, index, oids->value); !dropped) {
            co_return failed(std::move(dropped.error()));
        }
        co_return Done();
    }
    if (auto dropped = co_await drop_leftover_index(held, index); !dropped) co_return failed(std::move(dropped.error()));
    if (auto ran = co_await calls::batch(held, statement.sql); !ran) co_return failed(std::move(ran.error()));
    co_return co_await check_index_valid(a, held, index);
}

// The statements, each on its own outside any transaction, then the tracking change, all on
// the connection that holds the step lock.
asio::awaitable<Done> run_statements(Applying& a, pgcon::PgConnection& held, const RunStep& step, std::size_t index,
                                     bool completing) {
    for (const RunStatement& statement : step.statements_read(held.client->standard_conforming_strings())) {
        if (auto ran = co_await run_statement(a, held, statement); !ran) co_return ran;
    }
    if (!completing) {
        auto progressed =
            co_await calls::execute(held, std::string(kRecordProgressSql), progress_params(a.run.id, index));
        if (!progressed) co_return failed(std::move(progressed.error()));
        a.reached = reached_after(index, completing);
        co_return Done();
    }
    auto recorded = co_await calls::query(held, std::string(kRecordedOntoSql), id_param(a.run.id));
    if (!recorded) co_return failed(std::move(recorded.error()));
    if (auto free = no_id_collision(*recorded, a.run.id, a.run.onto); !free) co_return free;
    auto applied = co_await calls::execute(held, std::string(kRecordAppliedSql),
                                           record_applied_params(a.run.id, a.run.onto, a.run.filename));
    if (!applied) co_return failed(std::move(applied.error()));
    if (a.several_steps) {
        auto deleted = co_await calls::execute(held, std::string(kDeleteProgressSql), id_param(a.run.id));
        if (!deleted) co_return failed(std::move(deleted.error()));
    }
    a.reached = kApplied;
    co_return Done();
}

asio::awaitable<Done> run_non_transactional(Applying& a, const RunStep& step, std::size_t index, bool completing) {
    auto held = co_await hold_step(a);
    if (!held) co_return std::unexpected(std::move(held.error()));
    Done done = co_await run_statements(a, *held, step, index, completing);
    // The lock goes at once when the step is through; otherwise the pool releases it.
    if (done) (void)co_await calls::query(*held, std::string(kStepUnlockSql), id_param(a.run.id));
    co_return done;
}

// The step after the last one recorded as completed; 0 without a usable record.
asio::awaitable<std::expected<std::size_t, MigrateError>> resume_point(const PgPool& pool, const std::string& id) {
    auto rows = co_await calls::query(pool, std::string(kReadProgressSql), id_param(id));
    if (!rows) co_return failed(std::move(rows.error()));
    if (!rows->empty()) {
        if (const auto* last = rows->front().get_if<I64>(); last != nullptr && last->value >= 0) {
            co_return static_cast<std::size_t>(last->value) + 1;
        }
    }
    co_return std::size_t{0};
}

// A caller that applies a migration twice (dev mode included) would double whatever its
// statements write; it is refused before anything runs.
asio::awaitable<Done> check_not_applied(const PgPool& pool, const MigrationRun& run) {
    auto rows = co_await calls::query(pool, std::string(kRecordedAppliedSql), id_param(run.id));
    if (!rows) co_return failed(std::move(rows.error()));
    if (!rows->empty()) {
        if (const auto* applied = rows->front().get_if<value::Bool>(); applied != nullptr && applied->value) {
            co_return std::unexpected(MigrateError::already_applied(run.id, run.filename));
        }
    }
    co_return Done();
}

}  // namespace

std::vector<DecodedValue> record_applied_params(std::string id, std::string onto, std::string filename) {
    std::vector<DecodedValue> params;
    params.emplace_back(Str{std::move(id)});
    params.emplace_back(Str{std::move(onto)});
    params.emplace_back(Str{std::move(filename)});
    return params;
}

bool is_duplicate_object_error(const Error& error) {
    const auto state = error.sqlstate();
    return state && std::ranges::find(kDuplicateObjectStates, *state) != kDuplicateObjectStates.end();
}

asio::awaitable<Done> check_no_id_collision(const PgPool& pool, std::string id, std::string onto) {
    auto rows = co_await calls::query(pool, std::string(kRecordedOntoSql), id_param(id));
    if (!rows) co_return failed(std::move(rows.error()));
    co_return no_id_collision(*rows, id, onto);
}

asio::awaitable<Done> record_applied(const PgPool& pool, std::string id, std::string onto, std::string filename) {
    if (auto free = co_await check_no_id_collision(pool, id, onto); !free) co_return free;
    auto recorded = co_await calls::execute(pool, std::string(kRecordAppliedSql),
                                            record_applied_params(std::move(id), std::move(onto), std::move(filename)));
    if (!recorded) co_return failed(std::move(recorded.error()));
    co_return Done();
}

asio::awaitable<Done> apply_one(PgPool pool, MigrationRun run, bool dev_mode) {
    if (auto free = co_await check_no_id_collision(pool, run.id, run.onto); !free) co_return free;
    if (auto pending = co_await check_not_applied(pool, run); !pending) co_return pending;
    auto resume = co_await resume_point(pool, run.id);
    if (!resume) co_return std::unexpected(std::move(resume.error()));

    Applying a{pool, run, dev_mode, run.steps.size() > 1, static_cast<std::int64_t>(*resume) - 1};
    const auto last_runnable =
        std::ranges::find_if(run.steps.rbegin(), run.steps.rend(), [](const RunStep& s) { return !s.sql.empty(); });
    if (last_runnable == run.steps.rend()) {
        // Nothing to run, but the migration is applied once this returns: say so.
        if (auto recorded = co_await record_applied(pool, run.id, run.onto, run.filename); !recorded) {
            co_return recorded;
        }
        if (a.several_steps) {
            auto deleted = co_await calls::execute(pool, std::string(kDeleteProgressSql), id_param(run.id));
            if (!deleted) co_return failed(std::move(deleted.error()));
        }
    } else {
        const auto completing = static_cast<std::size_t>(std::distance(last_runnable, run.steps.rend()) - 1);
        for (std::size_t i = *resume; i < run.steps.size(); ++i) {
            const RunStep& step = run.steps[i];
            if (step.sql.empty()) continue;
            // No co_await inside a conditional expression: g++ 12 destroys its result twice.
            Done done;
            if (step.transactional) {
                done = co_await run_transactional(a, step, i, i == completing);
            } else {
                done = co_await run_non_transactional(a, step, i, i == completing);
            }
            if (!done) co_return done;
        }
    }
    if (auto refreshed = co_await calls::refresh_types(pool); !refreshed) co_return failed(std::move(refreshed.error()));
    co_return Done();
}

}  // namespace zorva::migrate
