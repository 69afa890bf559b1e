"""Many calls on one PgconPool from one event loop: the pool stays at its bound,
the loop keeps running while queries wait on the server, and a cancelled call
gives its connection back."""

import asyncio
import time

import psycopg
import pytest

from zorva._core import pgcon_connect

# Client backends only: an autovacuum worker visiting the fresh database shows under its name too.
BACKENDS = (
    "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
    "AND backend_type = 'client backend'"
)


@pytest.mark.asyncio
async def test_a_thousand_concurrent_queries_stay_within_the_bound(pg_dsn):
    size = 6
    pool = await pgcon_connect(pg_dsn, size)
    seen = []
    done = asyncio.Event()

    async def watch():
        async with await psycopg.AsyncConnection.connect(pg_dsn, autocommit=True) as monitor:
            while not done.is_set():
                cur = await monitor.execute(BACKENDS)
                seen.append((await cur.fetchone())[0])
                await asyncio.sleep(0.005)

    watcher = asyncio.ensure_future(watch())
    results = await asyncio.gather(
        *(pool.query("SELECT $1::int8 FROM pg_sleep(0.002)", [i]) for i in range(1000))
    )
    done.set()
    await watcher
    assert results == [[i] for i in range(1000)]
    assert seen and max(seen) == size


@pytest.mark.asyncio
async def test_the_event_loop_keeps_running_while_queries_wait(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 4)
    ticks = []
    stop = asyncio.Event()

    async def ticker():
        while not stop.is_set():
            ticks.append(time.monotonic())
            await asyncio.sleep(0.01)

    ticking = asyncio.ensure_future(ticker())
    await asyncio.sleep(0)
    started = time.monotonic()
    # Four rounds of 0.25 s on four connections, plus many quick ones.
    slow = [pool.query("SELECT 1::int8 FROM pg_sleep(0.25)", []) for _ in range(16)]
    quick = [pool.query("SELECT $1::int8", [i]) for i in range(300)]
    await asyncio.gather(*slow, *quick)
    elapsed = time.monotonic() - started
    stop.set()
    await ticking
    assert elapsed >= 0.9
    during = [t for t in ticks if t >= started]
    gaps = [b - a for a, b in zip(during, during[1:])]
    # A blocked loop would show one long gap and a handful of ticks.
    assert len(during) >= elapsed / 0.01 / 4
    assert max(gaps) < 0.25


@pytest.mark.asyncio
async def test_a_cancelled_query_gives_its_connection_back(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    sleeping = asyncio.ensure_future(pool.query("SELECT 1::int8 FROM pg_sleep(60)", []))
    await asyncio.sleep(0.3)
    sleeping.cancel()
    with pytest.raises(asyncio.CancelledError):
        await sleeping
    # The only connection is free again, and the server stopped the sleep.
    assert await asyncio.wait_for(pool.query("SELECT 2::int8", []), 10) == [2]
    with psycopg.connect(pg_dsn, autocommit=True) as monitor:
        for _ in range(200):
            running = monitor.execute(
                "SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%pg_sleep(60)%' AND state = 'active'"
                " AND pid <> pg_backend_pid()"
            ).fetchone()[0]
            if running == 0:
                break
            time.sleep(0.02)
    assert running == 0


@pytest.mark.asyncio
async def test_a_full_pool_serves_callers_in_turn(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    started = time.monotonic()
    first, second = await asyncio.gather(
        pool.query("SELECT 1::int8 FROM pg_sleep(0.3)", []),
        pool.query("SELECT 2::int8 FROM pg_sleep(0.3)", []),
    )
    assert (first, second) == ([1], [2])
    assert time.monotonic() - started >= 0.6
