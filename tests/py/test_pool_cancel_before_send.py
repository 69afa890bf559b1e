"""Cancelling a call races its statement going out, and the caller learns which
won. A call given up before its statement went out ends cancelled (cancel() returns
True) and never wrote anything. One whose statement was already sent is not given up
at once (cancel() returns False): the server is asked to stop the statement, and once
its outcome is known the awaitable ends with CancelledError all the same, whose note
says what the statement did: nothing, or it took effect (for a COMMIT: the transaction
was rolled back, or committed)."""

import asyncio
import os
import random
import signal
import time

import psycopg
import pytest

from zorva._core import ZorvaPgconError, pgcon_connect
from zorva.exceptions import QueryError


def stored_ids(dsn, table="t"):
    with psycopg.connect(dsn, autocommit=True) as conn:
        return {i for (i,) in conn.execute(f"SELECT id FROM {table}").fetchall()}


def note_of(error):
    assert isinstance(error, asyncio.CancelledError), error
    [note] = error.__notes__
    return note


def noted_effect(note):
    """Whether the statement (or the transaction) took effect, as the note says."""
    if "did nothing" in note or "nothing of it was committed" in note:
        return False
    if "took effect" in note or "the transaction was committed" in note:
        return True
    raise AssertionError(note)


def written(future):
    """Whether a settled call's INSERT took effect, as the call itself reports it."""
    if future.cancelled():
        return False  # given up before anything went out
    error = future.exception()
    if error is None:
        assert future.result() in (1, None, [1])
        return True  # cancelled once it had ended: cancel() changed nothing
    return noted_effect(note_of(error))


async def slow_commits(pool, seconds):
    """The table t, whose deferred trigger keeps each COMMIT running `seconds`."""
    await pool.batch_execute(
        "CREATE TABLE t (id int8 PRIMARY KEY);"
        "CREATE FUNCTION slow_commit() RETURNS trigger LANGUAGE plpgsql AS"
        f" $$ BEGIN PERFORM pg_sleep({seconds}); RETURN NULL; END $$;"
        "CREATE CONSTRAINT TRIGGER slow AFTER INSERT ON t DEFERRABLE INITIALLY DEFERRED"
        " FOR EACH ROW EXECUTE FUNCTION slow_commit()"
    )


async def settle(futures):
    await asyncio.gather(*futures, return_exceptions=True)
    await asyncio.sleep(0.3)  # a statement sent after its caller gave up would land by now


def insert_calls(pool, way, ids):
    if way == "parked":
        return [pool.execute("INSERT INTO t VALUES ($1)", [i]) for i in ids]
    if way == "first_use":
        # A statement text the connection has not prepared yet goes through the runtime.
        return [pool.execute(f"INSERT INTO t VALUES ($1) -- {i}", [i]) for i in ids]
    if way == "batch":
        return [pool.batch_execute(f"INSERT INTO t VALUES ({i})") for i in ids]
    raise AssertionError(way)


@pytest.mark.parametrize("way", ["parked", "first_use", "batch"])
@pytest.mark.asyncio
async def test_a_call_cancelled_at_once_wrote_nothing_unless_it_says_so(pg_dsn, way):
    pool = await pgcon_connect(pg_dsn, 3)
    await pool.batch_execute("CREATE TABLE t (id int8 PRIMARY KEY)")
    assert await pool.execute("INSERT INTO t VALUES ($1)", [-1]) == 1
    ids = list(range(300))
    futures = insert_calls(pool, way, ids)
    for future in futures:
        future.cancel()
    await settle(futures)
    reported = {i for i, f in zip(ids, futures) if written(f)}
    assert stored_ids(pg_dsn) - {-1} == reported
    # Nothing was left behind on the connections.
    assert await pool.query("SELECT count(*) FROM t", []) == [len(reported) + 1]


@pytest.mark.asyncio
async def test_cancellations_at_random_moments_never_hide_a_write(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 4)
    await pool.batch_execute("CREATE TABLE t (id int8 PRIMARY KEY)")
    loop = asyncio.get_running_loop()
    rng = random.Random(11)
    futures = []
    for i in range(1500):
        if i % 3 == 0:
            future = pool.execute("INSERT INTO t SELECT $1 FROM pg_sleep(0.001)", [i])
        elif i % 3 == 1:
            future = pool.query("INSERT INTO t VALUES ($1) RETURNING 1", [i])
        else:
            future = pool.execute(f"INSERT INTO t VALUES ($1) -- {i % 7}", [i])
        loop.call_later(rng.uniform(0, 0.03), future.cancel)
        futures.append(future)
    await settle(futures)
    reported = {i for i, f in enumerate(futures) if written(f)}
    assert stored_ids(pg_dsn) == reported
    assert sum(f.cancelled() for f in futures) > 0
    assert await asyncio.gather(*(pool.query("SELECT $1::int8", [i]) for i in range(20))) == [[i] for i in range(20)]


@pytest.mark.parametrize("warm", [True, False], ids=["parked", "runtime"])
@pytest.mark.asyncio
async def test_a_statement_cancelled_once_sent_is_stopped_by_the_server(pg_dsn, warm):
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE t (id int8 PRIMARY KEY)")
    [pid] = await pool.query("SELECT pg_backend_pid()::int8", [])
    writing = "INSERT INTO t SELECT $1 FROM pg_sleep($2)"
    if warm:
        assert await pool.execute(writing, [0, 0]) == 1
    sleeping = pool.execute(writing, [1, 30])
    await asyncio.sleep(0.3)
    # Out already: not given up at once, but stopped, and only then cancelled.
    assert sleeping.cancel() is False
    assert not sleeping.done()
    with pytest.raises(asyncio.CancelledError) as info:
        await asyncio.wait_for(sleeping, 10)
    assert note_of(info.value) == "the server stopped the statement: it did nothing"
    assert stored_ids(pg_dsn) == ({0} if warm else set())
    # The connection it ran on serves again once the server has taken the stop.
    assert await asyncio.wait_for(pool.query("SELECT pg_backend_pid()::int8", []), 10) == [pid]


@pytest.mark.parametrize("ending", ["statement", "commit"])
@pytest.mark.asyncio
async def test_a_cancelled_transaction_call_wrote_nothing_unless_it_says_so(pg_dsn, ending):
    pool = await pgcon_connect(pg_dsn, 2)
    await pool.batch_execute("CREATE TABLE t (id int8 PRIMARY KEY)")
    reported = set()
    for i in range(60):
        tx = await pool.transaction("read_committed")
        if ending == "statement":
            future = tx.execute("INSERT INTO t VALUES ($1)", [i])
            future.cancel()
            await asyncio.gather(future, return_exceptions=True)
            if future.cancelled() or future.exception() is not None:
                # Given up before it went out, or stopped once out (finished or
                # not, as the note says, and whether the transaction goes on).
                if not future.cancelled():
                    note = note_of(future.exception())
                    assert "roll it back" in note or "the transaction is still open" in note, note
                await tx.rollback()
            else:
                await tx.commit()
                reported.add(i)
        else:
            await tx.execute("INSERT INTO t VALUES ($1)", [i])
            future = tx.commit()
            future.cancel()
            await asyncio.gather(future, return_exceptions=True)
            if written(future):
                reported.add(i)
    await asyncio.sleep(0.3)
    assert stored_ids(pg_dsn) == reported
    assert await pool.query("SELECT count(*) FROM t", []) == [len(reported)]


OVER = "takes no more statements"


def statement_outcome(future):
    """What became of a settled statement of a transaction: "skipped" (given up before it
    went out), "ran", "refused" (an error of its own), or its cancel's note."""
    if future.cancelled():
        return "skipped"
    error = future.exception()
    if error is None:
        return "ran"
    if isinstance(error, asyncio.CancelledError):
        return note_of(error)
    return "refused"


def took_effect_in(outcome):
    return outcome == "ran" or (outcome not in ("skipped", "refused") and noted_effect(outcome))


@pytest.mark.asyncio
async def test_a_note_says_the_transaction_is_over_only_when_it_is(pg_dsn):
    # Twenty statements of one transaction gathered, four of them cancelled in their first
    # milliseconds, as a task group or a timeout does it: a cancel that reached a statement
    # while it ran, or one that failed, ends the transaction, and its note says so; every
    # later statement is then refused, and so is COMMIT. A cancel that came once the
    # statement had run stops nothing else, and the transaction goes on.
    pool = await pgcon_connect(pg_dsn, 4)
    await pool.batch_execute("CREATE TABLE t (id int8 PRIMARY KEY)")
    loop = asyncio.get_running_loop()
    rng = random.Random(17)
    committed = set()
    notes = set()

    async def one(n):
        tx = await pool.transaction("read_committed")
        ids = [n * 100 + k for k in range(20)]
        futures = [tx.execute("INSERT INTO t VALUES ($1)", [i]) for i in ids]
        for k in rng.sample(range(20), 4):
            loop.call_later(rng.uniform(0, 0.003), futures[k].cancel)
        await asyncio.gather(*futures, return_exceptions=True)
        outcomes = [statement_outcome(f) for f in futures]
        try:
            await tx.commit()
            commit = "ran"
        except (QueryError, ZorvaPgconError):
            commit = "refused"
        over = [k for k, outcome in enumerate(outcomes) if OVER in outcome]
        if over:
            after = outcomes[over[0] + 1 :] + [commit]
            assert all(o in ("skipped", "refused") for o in after), (outcomes, commit)
        if commit == "ran":
            committed.update(i for i, outcome in zip(ids, outcomes) if took_effect_in(outcome))
        notes.update(o for o in outcomes if o not in ("skipped", "ran", "refused"))

    for start in range(0, 300, 8):
        await asyncio.gather(*(one(n) for n in range(start, start + 8)))
    await asyncio.sleep(0.3)
    assert stored_ids(pg_dsn) == committed
    assert any(OVER in note for note in notes), notes


@pytest.mark.asyncio
async def test_a_server_that_never_answers_the_stop_does_not_hold_the_caller(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    [pid] = await pool.query("SELECT pg_backend_pid()::int8", [])
    os.kill(pid, signal.SIGSTOP)  # the backend answers nothing, a cancel request included
    try:
        frozen = pool.query("SELECT pg_backend_pid()::int8", [])
        await asyncio.sleep(0.1)
        assert frozen.cancel() is False
        started = time.monotonic()
        with pytest.raises(asyncio.CancelledError) as info:
            await asyncio.wait_for(frozen, 30)
        assert 3 < time.monotonic() - started < 15
        assert note_of(info.value) == (
            "the server did not answer within 5 seconds of the request to stop the statement: "
            "whether it took effect is unknown"
        )
    finally:
        os.kill(pid, signal.SIGCONT)
    # Its connection was closed; another one serves.
    [other] = await asyncio.wait_for(pool.query("SELECT pg_backend_pid()::int8", []), 10)
    assert other != pid


@pytest.mark.asyncio
async def test_a_commit_stopped_while_it_ran_is_known_to_have_written_nothing(pg_dsn):
    # A deferred trigger keeps COMMIT running, so that the stop reaches the server
    # during it: the server then answers COMMIT with an error, which is a rollback,
    # not a connection lost at an unknown point of the commit.
    pool = await pgcon_connect(pg_dsn, 1)
    await slow_commits(pool, 30)
    tx = await pool.transaction("read_committed")
    await tx.execute("INSERT INTO t VALUES (1)", [])
    committing = tx.commit()
    await asyncio.sleep(0.5)
    assert committing.cancel() is False
    await asyncio.wait_for(asyncio.gather(committing, return_exceptions=True), 15)
    assert note_of(committing.exception()) == (
        "the server stopped COMMIT: the transaction was rolled back, nothing of it was committed"
    )
    assert stored_ids(pg_dsn) == set()


async def recorded(make, cancel_after):
    """What the caller of the call `make` makes learns when its task is cancelled
    `cancel_after` seconds after the call: ("done", result), ("cancelled", None)
    when it was given up before anything went out, or ("cancelled", note)."""
    call = make()
    asyncio.get_running_loop().call_later(cancel_after, asyncio.current_task().cancel)
    try:
        return "done", await call
    except asyncio.CancelledError as e:
        notes = getattr(e, "__notes__", None)
        return "cancelled", notes[0] if notes else None


def took_effect(outcome):
    status, detail = outcome
    if status == "done":
        return True
    return detail is not None and noted_effect(detail)


@pytest.mark.asyncio
async def test_each_cancelled_insert_says_whether_it_was_committed(pg_dsn):
    # Cancelled the usual way, through the awaiting task, as a timeout does: the
    # caller gets CancelledError whatever the statement did, and the note tells.
    pool = await pgcon_connect(pg_dsn, 4)
    await pool.batch_execute("CREATE TABLE t (id int8 PRIMARY KEY)")
    rng = random.Random(7)

    def make(i):
        if i % 4 == 0:
            return lambda: pool.execute("INSERT INTO t VALUES ($1)", [i])
        if i % 4 == 1:
            return lambda: pool.execute("INSERT INTO t SELECT $1 FROM pg_sleep(0.02)", [i])
        if i % 4 == 2:
            return lambda: pool.query("INSERT INTO t VALUES ($1) RETURNING 1", [i])
        return lambda: pool.batch_execute(f"INSERT INTO t VALUES ({i})")

    outcomes = []
    for start in range(0, 3000, 16):  # sixteen callers at a time
        batch = range(start, start + 16)
        # The slow ones are mostly cancelled while the server runs them.
        outcomes += await asyncio.gather(
            *(recorded(make(i), rng.uniform(0, 0.02 if i % 4 == 1 else 0.003)) for i in batch)
        )
    await asyncio.sleep(0.3)
    assert stored_ids(pg_dsn) == {i for i, outcome in enumerate(outcomes) if took_effect(outcome)}
    notes = {detail for status, detail in outcomes if status == "cancelled" and detail is not None}
    assert notes  # cancels landed once statements were out
    assert not any("unknown" in note for note in notes), notes


@pytest.mark.asyncio
async def test_a_commit_cancelled_while_awaited_says_whether_it_committed(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 4)
    # COMMIT lasts a few milliseconds, so that cancels land before it, during it
    # and after it.
    await slow_commits(pool, 0.002)
    rng = random.Random(5)

    async def one(i):
        tx = await pool.transaction("read_committed")
        await tx.execute("INSERT INTO t VALUES ($1)", [i])
        return await recorded(tx.commit, rng.uniform(0, 0.006))

    outcomes = []
    for start in range(0, 200, 8):
        outcomes += await asyncio.gather(*(one(i) for i in range(start, start + 8)))
    await asyncio.sleep(0.3)
    assert stored_ids(pg_dsn) == {i for i, outcome in enumerate(outcomes) if took_effect(outcome)}
    notes = {detail for status, detail in outcomes if status == "cancelled" and detail is not None}
    assert "the server stopped COMMIT: the transaction was rolled back, nothing of it was committed" in notes
    assert notes <= {
        "the server stopped COMMIT: the transaction was rolled back, nothing of it was committed",
        "COMMIT had completed before it could be stopped: the transaction was committed",
        "COMMIT had completed when the call was cancelled: the transaction was committed",
    }, notes


@pytest.mark.asyncio
async def test_a_commit_the_server_refuses_says_the_transaction_was_rolled_back(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE u (id int8 UNIQUE DEFERRABLE INITIALLY DEFERRED)")
    tx = await pool.transaction("read_committed")
    await tx.execute("INSERT INTO u VALUES (1), (1)", [])
    with pytest.raises(QueryError) as info:
        await tx.commit()
    assert info.value.sqlstate == "23505"
    assert info.value.__notes__ == ["COMMIT failed: the transaction was rolled back, nothing of it was committed"]
    assert "lost" not in str(info.value) and "unknown" not in str(info.value)
    # The one connection went back clean and serves on.
    assert await pool.execute("INSERT INTO u VALUES (2)", []) == 1
    assert stored_ids(pg_dsn, "u") == {2}
