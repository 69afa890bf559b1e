"""Cancelling a call races its statement going out, and the caller learns which
won: a call whose awaitable reports itself cancelled never wrote anything. One
whose statement was already sent is not given up at once (cancel() returns
False): the server is asked to stop the statement, and the awaitable ends
cancelled when it did, or with the statement's own outcome when the statement
finished first."""

import asyncio
import os
import random
import signal
import time

import psycopg
import pytest

from zorva._core import pgcon_connect
from zorva.exceptions import QueryError

CANCELED_BY_REQUEST = "57014"


def stored_ids(dsn, table="t"):
    with psycopg.connect(dsn, autocommit=True) as conn:
        return {i for (i,) in conn.execute(f"SELECT id FROM {table}").fetchall()}


def written(future):
    """Whether a settled call's INSERT took effect, as the call itself reports it."""
    if future.cancelled():
        return False
    error = future.exception()
    if error is None:
        assert future.result() in (1, None, [1])
        return True
    assert isinstance(error, QueryError) and getattr(error, "sqlstate", None) == CANCELED_BY_REQUEST, error
    return False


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
    writing = "INSERT INTO t SELECT $1 FROM pg_sleep($2)"
    if warm:
        assert await pool.execute(writing, [0, 0]) == 1
    sleeping = pool.execute(writing, [1, 30])
    await asyncio.sleep(0.3)
    # Out already: not given up at once, but stopped, and only then cancelled.
    assert sleeping.cancel() is False
    assert not sleeping.done()
    with pytest.raises(asyncio.CancelledError):
        await asyncio.wait_for(sleeping, 10)
    assert sleeping.cancelled()
    assert stored_ids(pg_dsn) == ({0} if warm else set())
    # The connection it ran on is not reused; another one answers.
    assert await asyncio.wait_for(pool.query("SELECT 2::int8", []), 10) == [2]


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
            if written(future):
                reported.add(i)
            if not future.cancelled() and future.exception() is not None:
                await tx.rollback()
            else:
                try:
                    await tx.commit()
                except QueryError as e:
                    # Given up while it was prepared, or stopped once sent (finished
                    # or not): the connection takes nothing more, and the transaction
                    # is rolled back.
                    assert "cancelled" in str(e) or "nothing of it was committed" in str(e), e
                    reported.discard(i)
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
        with pytest.raises(asyncio.CancelledError):
            await asyncio.wait_for(frozen, 30)
        assert 3 < time.monotonic() - started < 15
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
    await pool.batch_execute(
        "CREATE TABLE t (id int8 PRIMARY KEY);"
        "CREATE FUNCTION slow_commit() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN PERFORM pg_sleep(30); RETURN NULL; END $$;"
        "CREATE CONSTRAINT TRIGGER slow AFTER INSERT ON t DEFERRABLE INITIALLY DEFERRED"
        " FOR EACH ROW EXECUTE FUNCTION slow_commit()"
    )
    tx = await pool.transaction("read_committed")
    await tx.execute("INSERT INTO t VALUES (1)", [])
    committing = tx.commit()
    await asyncio.sleep(0.5)
    assert committing.cancel() is False
    await asyncio.wait_for(asyncio.gather(committing, return_exceptions=True), 15)
    assert not written(committing)
    assert stored_ids(pg_dsn) == set()
