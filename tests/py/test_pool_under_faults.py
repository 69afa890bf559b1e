"""Many callers on a small pool while things go wrong around them: calls
cancelled and timed out at random moments, the server ending backends in the
middle of transactions, statements stopped by a statement timeout. Nothing may
hang, no caller may see another's rows, no commit that failed may be reported
as done (nor one that was done as failed), and the pool ends with its bound of
clean connections."""

import asyncio
import random

import psycopg
import pytest

from zorva._core import ZorvaPgconError, pgcon_connect
from zorva.exceptions import QueryError

APP = "zorva_fault_audit"
CALLERS = 120
ROUNDS = 12


def named(dsn):
    return f"{dsn}?application_name={APP}"


async def terminate_some(dsn, stop, rng):
    """Ends one of the pool's backends every few milliseconds."""
    async with await psycopg.AsyncConnection.connect(dsn, autocommit=True) as conn:
        while not stop.is_set():
            await conn.execute(
                "SELECT pg_terminate_backend(pid) FROM ("
                " SELECT pid FROM pg_stat_activity WHERE application_name = %s AND datname = current_database()"
                " ORDER BY random() LIMIT 1) AS one",
                [APP],
            )
            await asyncio.sleep(rng.uniform(0.005, 0.03))


@pytest.mark.asyncio
async def test_callers_meet_cancellations_timeouts_and_terminated_backends(pg_dsn):
    pool = await pgcon_connect(named(pg_dsn), 4)
    await pool.batch_execute("CREATE TABLE ledger (caller int8, round int8, PRIMARY KEY (caller, round))")
    rng = random.Random(5)
    committed, failed, unknown = set(), set(), set()

    async def caller(c):
        local = random.Random(c)
        for r in range(ROUNDS):
            kind = local.randrange(4)
            try:
                if kind == 0:
                    # Its own rows, whatever else happens on the connection.
                    value = c * 1000 + r
                    rows = await asyncio.wait_for(pool.query("SELECT $1::int8", [value]), local.uniform(0.001, 0.05))
                    assert rows == [value]
                elif kind == 1:
                    tx = await pool.transaction("read_committed")
                    try:
                        await tx.execute("INSERT INTO ledger VALUES ($1, $2)", [c, r])
                        await asyncio.sleep(local.uniform(0, 0.01))
                    except BaseException:
                        await tx.rollback()
                        raise
                    try:
                        await tx.commit()
                    except QueryError as e:
                        (unknown if "unknown" in str(e) else failed).add((c, r))
                    else:
                        committed.add((c, r))
                elif kind == 2:
                    tx = await pool.transaction("read_committed")
                    try:
                        await tx.execute("SET LOCAL statement_timeout = '5ms'", [])
                        with pytest.raises(QueryError) as info:
                            await tx.query("SELECT 1::int8 FROM pg_sleep(1)", [])
                        assert getattr(info.value, "sqlstate", None) in ("57014", "57P01", None)
                    finally:
                        await tx.rollback()
                else:
                    future = pool.query("SELECT $1::int8 FROM pg_sleep(0.002)", [c])
                    asyncio.get_running_loop().call_later(local.uniform(0, 0.004), future.cancel)
                    try:
                        assert await future == [c]
                    except asyncio.CancelledError:
                        pass
            except (QueryError, ZorvaPgconError, asyncio.TimeoutError):
                # A terminated backend, or a caller's own time-out.
                pass

    stop = asyncio.Event()
    killer = asyncio.ensure_future(terminate_some(pg_dsn, stop, rng))
    try:
        await asyncio.wait_for(asyncio.gather(*(caller(c) for c in range(CALLERS))), 120)
    finally:
        stop.set()
        await killer

    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        stored = {tuple(row) for row in conn.execute("SELECT caller, round FROM ledger").fetchall()}
    assert committed <= stored
    assert not (failed & stored)
    assert stored <= committed | unknown
    assert committed, "the faults left nothing to check"

    # The pool still answers within its bound, its connections idle and outside any transaction.
    assert await asyncio.wait_for(
        asyncio.gather(*(pool.query("SELECT $1::int8", [i]) for i in range(50))), 30
    ) == [[i] for i in range(50)]
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        for _ in range(100):
            states = conn.execute(
                "SELECT state FROM pg_stat_activity WHERE application_name = %s AND datname = current_database()",
                [APP],
            ).fetchall()
            if len(states) <= 4 and all(s == ("idle",) for s in states):
                break
            await asyncio.sleep(0.05)
    assert len(states) <= 4 and all(s == ("idle",) for s in states), states


@pytest.mark.asyncio
async def test_a_transaction_shared_by_two_tasks_stays_whole(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    await pool.batch_execute("CREATE TABLE pair (id int8 PRIMARY KEY)")
    for attempt in range(30):
        tx = await pool.transaction("read_committed")
        first = asyncio.ensure_future(tx.execute("INSERT INTO pair VALUES ($1)", [2 * attempt]))
        second = asyncio.ensure_future(tx.execute("INSERT INTO pair VALUES ($1)", [2 * attempt + 1]))
        ending = asyncio.ensure_future(tx.commit() if attempt % 2 == 0 else tx.rollback())
        outcomes = await asyncio.gather(first, second, ending, return_exceptions=True)
        done = [o == 1 for o in outcomes[:2]]
        ended = outcomes[2] is None
        with psycopg.connect(pg_dsn, autocommit=True) as conn:
            present = {
                i for (i,) in conn.execute("SELECT id FROM pair WHERE id IN (%s, %s)", [2 * attempt, 2 * attempt + 1])
            }
        if attempt % 2 == 0 and ended:
            assert present == {2 * attempt + k for k in range(2) if done[k]}
        else:
            assert present == set()
    assert await pool.query("SELECT 1::int8", []) == [1]
