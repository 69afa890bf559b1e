"""Pool queries driven on the caller's event loop: connections parked on a
loop are shared with other loops, other threads and the runtime, survive
cancellation and the server ending them, and go back when a loop closes."""

import asyncio
import random
import threading
import time
from decimal import Decimal

import psycopg
import pytest

from zorva._core import pgcon_connect
from zorva.exceptions import QueryError

# Client backends only: an autovacuum worker visiting the fresh database shows under its name too.
BACKENDS = (
    "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
    "AND backend_type = 'client backend'"
)
SLEEPERS = (
    "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND query LIKE '%pg_sleep(30)%'"
    " AND pid <> pg_backend_pid()"
)


def scalar(dsn, sql):
    with psycopg.connect(dsn, autocommit=True) as conn:
        return conn.execute(sql).fetchone()[0]


def eventually(condition, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not condition():
        assert time.monotonic() < deadline, "condition never held"
        time.sleep(0.02)


async def open_pool(dsn, size):
    return await pgcon_connect(dsn, size)


async def awaited(make):
    """Awaits make() inside a running loop (calls need one)."""
    return await asyncio.wait_for(make(), 10)


def run_in_thread(coro_fn, timeout=60):
    """Runs coro_fn() with asyncio.run on a thread of its own; returns its result."""
    out = {}

    def main():
        try:
            out["value"] = asyncio.run(coro_fn())
        except BaseException as e:  # handed to the test thread
            out["error"] = e

    t = threading.Thread(target=main)
    t.start()
    t.join(timeout)
    assert not t.is_alive(), "the loop's thread never finished"
    if "error" in out:
        raise out["error"]
    return out["value"]


def test_several_loops_in_several_threads_share_one_pool(pg_dsn):
    pool = asyncio.run(open_pool(pg_dsn, 2))

    def worker(seed):
        async def go():
            rng = random.Random(seed)
            got = []
            for i in range(150):
                n = seed * 1000 + i
                kind = rng.randrange(3)
                if kind == 0:
                    got.append((await pool.query("SELECT $1::int8", [n]))[0] == n)
                elif kind == 1:
                    got.append((await pool.query_named("SELECT $1::int8 AS n", [n]))[0]["n"] == n)
                else:
                    got.append(await pool.execute("SELECT $1::int8", [n]) == 1)
                if rng.random() < 0.05:
                    await asyncio.sleep(0.001)
            return got

        return go

    results = []
    threads = [threading.Thread(target=lambda s=s: results.append(run_in_thread(worker(s)))) for s in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(120)
    assert len(results) == 6 and all(all(r) and len(r) == 150 for r in results)
    assert scalar(pg_dsn, BACKENDS) <= 2


def test_a_loop_that_does_not_run_gives_up_its_idle_connection(pg_dsn):
    idle_loop = asyncio.new_event_loop()
    try:
        pool = idle_loop.run_until_complete(open_pool(pg_dsn, 1))
        assert idle_loop.run_until_complete(awaited(lambda: pool.query("SELECT 1::int8", []))) == [1]
        # The only connection is parked on idle_loop, which is not running.
        other = run_in_thread(lambda: awaited(lambda: pool.query("SELECT 2::int8", [])))
        assert other == [2]
        # Back on the first loop, which clears the reader it left behind.
        for i in range(3):
            assert idle_loop.run_until_complete(awaited(lambda: pool.query("SELECT $1::int8", [i]))) == [i]
    finally:
        idle_loop.close()
    assert run_in_thread(lambda: awaited(lambda: pool.query("SELECT 3::int8", []))) == [3]


@pytest.mark.asyncio
async def test_one_connection_serves_the_loop_and_the_runtime_in_turn(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    for _ in range(3):
        assert await pool.query("SELECT 1::int8", []) == [1]
        # These run on the runtime and need the connection parked on this loop.
        assert await asyncio.wait_for(pool.batch_execute("SELECT 1"), 10) is None
        assert await asyncio.wait_for(pool.refresh_types(), 10) is None
    assert await pool.query_named("SELECT 1::int8 AS a", []) == [{"a": 1}]


def test_a_collected_loop_gives_its_connection_back(pg_dsn):
    import gc

    pool = asyncio.run(open_pool(pg_dsn, 1))
    loop = asyncio.new_event_loop()
    assert loop.run_until_complete(awaited(lambda: pool.query("SELECT 1::int8", []))) == [1]
    del loop
    gc.collect()
    assert run_in_thread(lambda: awaited(lambda: pool.query("SELECT 2::int8", []))) == [2]


@pytest.mark.asyncio
async def test_random_cancellations_leave_no_dirty_connection(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 4)
    loop = asyncio.get_running_loop()
    rng = random.Random(7)
    futures = []
    for i in range(3000):
        if i % 3 == 0:
            future = pool.query("SELECT $1::int8", [i])
        elif i % 3 == 1:
            future = pool.query_named("SELECT $1::int8 AS n FROM pg_sleep(0.001)", [i])
        else:
            future = pool.execute("SELECT $1::int8", [i])
        # A fifth are never cancelled: how many of the others finish first depends on
        # the machine's load, and those must still complete whatever the load.
        if rng.random() < 0.8:
            loop.call_later(rng.uniform(0, 0.05), future.cancel)
        futures.append((i, future))
    results = await asyncio.gather(*(f for _, f in futures), return_exceptions=True)
    cancelled = 0
    for (i, _), r in zip(futures, results):
        if isinstance(r, asyncio.CancelledError):
            cancelled += 1
        elif i % 3 == 0:
            assert r == [i]
        elif i % 3 == 1:
            assert r == [{"n": i}]
        else:
            assert r == 1
    assert 0 < cancelled < 0.85 * 3000
    # Every connection still answers, none left inside a transaction or busy.
    assert await asyncio.gather(*(pool.query("SELECT $1::int8", [i]) for i in range(40))) == [[i] for i in range(40)]
    assert scalar(pg_dsn, BACKENDS) <= 4
    with psycopg.connect(pg_dsn, autocommit=True) as monitor:
        states = monitor.execute(
            "SELECT state FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()"
        ).fetchall()
    assert all(s == ("idle",) for s in states), states


@pytest.mark.asyncio
async def test_the_server_ending_connections_idle_or_busy(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    assert await asyncio.gather(pool.query("SELECT 1::int8 FROM pg_sleep(0.05)", []),
                                pool.query("SELECT 1::int8 FROM pg_sleep(0.05)", [])) == [[1], [1]]
    # Both connections are parked and idle: the server ends them (as a restart does).
    terminated = scalar(
        pg_dsn,
        "SELECT count(pg_terminate_backend(pid, 5000)) FROM pg_stat_activity"
        " WHERE datname = current_database() AND pid <> pg_backend_pid()",
    )
    assert terminated == 2
    await asyncio.sleep(0.1)
    assert await asyncio.wait_for(pool.query("SELECT 2::int8", []), 10) == [2]

    # Mid-query: the caller gets the server's error, the pool recovers.
    sleeping = pool.query("SELECT 1::int8 FROM pg_sleep(30)", [])
    await asyncio.sleep(0.3)
    assert scalar(
        pg_dsn,
        "SELECT count(pg_terminate_backend(pid, 5000)) FROM pg_stat_activity"
        " WHERE datname = current_database() AND query LIKE '%pg_sleep(30)%' AND pid <> pg_backend_pid()",
    ) == 1
    with pytest.raises(QueryError) as info:
        await asyncio.wait_for(sleeping, 10)
    assert getattr(info.value, "sqlstate", None) == "57P01"
    assert await asyncio.wait_for(pool.query("SELECT 3::int8", []), 10) == [3]


@pytest.mark.asyncio
async def test_sixty_four_callers_on_a_pool_of_four(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 4)

    async def caller(c):
        out = []
        for i in range(25):
            n = c * 100 + i
            out.append((await pool.query("SELECT $1::int8", [n]))[0] == n)
        return all(out)

    assert all(await asyncio.gather(*(caller(c) for c in range(64))))
    assert scalar(pg_dsn, BACKENDS) <= 4


@pytest.mark.asyncio
async def test_large_results_and_new_types_leave_the_loop_and_come_back(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    big = "SELECT i::int8 FROM generate_series(1, 200000) AS i"
    for _ in range(2):  # the second time the statement is prepared and starts on the loop
        rows = await pool.query(big, [])
        assert len(rows) == 200000 and rows[0] == 1 and rows[-1] == 200000
    named = await pool.query_named("SELECT i::int8 AS i, repeat('x', 100) AS s FROM generate_series(1, 5000) AS i", [])
    named = await pool.query_named("SELECT i::int8 AS i, repeat('x', 100) AS s FROM generate_series(1, 5000) AS i", [])
    assert len(named) == 5000 and named[-1] == {"i": 5000, "s": "x" * 100}
    # A type created after the statement was prepared: healed on the runtime,
    # with the same awaitable.
    assert await pool.query("SELECT 1::int8", []) == [1]
    await pool.batch_execute("CREATE TYPE mood AS ENUM ('ok', 'meh')")
    sql = "SELECT 'meh'::mood"
    assert await pool.query(sql, []) == ["meh"]
    assert await pool.query(sql, []) == ["meh"]


@pytest.mark.asyncio
async def test_a_repeated_mid_sized_result_streams_with_the_same_rows(pg_dsn):
    # The first run prepares on the runtime, the second measures the result on
    # the loop, later ones stream it; every run gives the same rows.
    pool = await pgcon_connect(pg_dsn, 1)
    named = (
        "SELECT i::int8 AS i, CASE WHEN i % 7 = 0 THEN NULL ELSE 'r' || i END AS s, ARRAY[i, -i] AS a,"
        " i::numeric / 4 AS q FROM generate_series(1, $1::int4) AS i"
    )

    def want(n):
        return [{"i": i, "s": None if i % 7 == 0 else f"r{i}", "a": [i, -i], "q": Decimal(i) / 4}
                for i in range(1, n + 1)]

    for _ in range(4):
        assert await pool.query_named(named, [3000]) == want(3000)
    # After a streamed run: nothing, one row (not streamed), then many again.
    for n in (0, 1, 3000, 3000):
        assert await pool.query_named(named, [n]) == want(n)
    column = "SELECT i::int8 FROM generate_series(1, $1::int4) AS i"
    for n in (5000, 5000, 5000, 0, 2):
        assert await pool.query(column, [n]) == list(range(1, n + 1))


@pytest.mark.asyncio
async def test_a_streamed_result_failing_half_way_raises_and_keeps_the_connection(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    sql = "SELECT 10 / (i - $1::int4) FROM generate_series(1, 3000) AS i"
    for _ in range(3):
        assert len(await pool.query(sql, [0])) == 3000
    with pytest.raises(QueryError) as info:
        await pool.query(sql, [2500])
    assert getattr(info.value, "sqlstate", None) == "22012"
    assert len(await pool.query(sql, [0])) == 3000
    assert scalar(pg_dsn, BACKENDS) == 1


# Streamed once run three times; the server stops for $1 seconds at row 1500,
# after the rows before it went out.
STOPPING = (
    "SELECT i::int8 + CASE WHEN i = 1500 THEN (SELECT 0 FROM pg_sleep($1::float8)) ELSE 0 END"
    " FROM generate_series(1, 3000) AS i"
)
STOPPED = "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event = 'PgSleep'"


@pytest.mark.asyncio
async def test_cancelling_a_streamed_result_half_way_ends_its_statement(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    for _ in range(3):
        assert len(await pool.query(STOPPING, [0.0])) == 3000
    with pytest.raises(asyncio.TimeoutError):
        await asyncio.wait_for(pool.query(STOPPING, [30.0]), 0.5)
    eventually(lambda: scalar(pg_dsn, STOPPED) == 0)
    assert await pool.query(STOPPING, [0.0]) == list(range(1, 3001))


@pytest.mark.parametrize(
    "warm_up, in_flight, gone",
    [
        # Parked on the loop with its statement prepared, then a statement
        # that is sent and running on the server.
        (
            [("SELECT 0::int8", [], lambda rows: rows == [0])],
            ("SELECT 1::int8 FROM pg_sleep(30)", []),
            SLEEPERS,
        ),
        # Runs that make the next one streamed, then one stopped half-way
        # with the rows before the stop arrived.
        ([(STOPPING, [0.0], lambda rows: len(rows) == 3000)] * 3, (STOPPING, [30.0]), STOPPED),
    ],
    ids=["running", "streamed_half_way"],
)
def test_a_loop_closed_with_a_query_in_flight(pg_dsn, warm_up, in_flight, gone):
    pool = asyncio.run(open_pool(pg_dsn, 1))
    loop = asyncio.new_event_loop()

    async def start():
        for sql, params, expected in warm_up:
            assert expected(await pool.query(sql, params))
        pending = pool.query(*in_flight)
        await asyncio.sleep(0.3)
        return pending

    pending = loop.run_until_complete(start())
    assert not pending.done()
    loop.close()
    # The connection left with the loop (closed, so the statement stops), and
    # the pool's slot is free again.
    assert run_in_thread(lambda: awaited(lambda: pool.query("SELECT 2::int8", []))) == [2]
    eventually(lambda: scalar(pg_dsn, gone) == 0)


@pytest.mark.asyncio
async def test_dropping_the_pool_closes_the_connections_parked_on_a_live_loop(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    assert await asyncio.gather(pool.query("SELECT 1::int8 FROM pg_sleep(0.05)", []),
                                pool.query("SELECT 2::int8 FROM pg_sleep(0.05)", [])) == [[1], [2]]
    for _ in range(3):
        assert await pool.query("SELECT 3::int8", []) == [3]  # both parked on this loop now
    pending = pool.query("SELECT 4::int8 FROM pg_sleep(0.2)", [])
    del pool
    assert await pending == [4]  # a call running when the pool goes still ends well
    deadline = time.monotonic() + 10
    while scalar(pg_dsn, BACKENDS) != 0:
        assert time.monotonic() < deadline, "the pool's connections outlived it"
        await asyncio.sleep(0.05)
