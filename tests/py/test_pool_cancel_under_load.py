"""Callers that give up on their calls at random moments, beside callers that never
do: a call that was never cancelled gets a healthy connection and runs, whatever the
cancelled calls around it did to theirs; a cancelled call ends cancelled or with its
result, and nothing else."""

import asyncio
import random
import time

import pytest

import zorva._core as core

SCHEMA = core.SchemaDescriptor(
    types=[
        core.TypeDescriptor(
            "Mark",
            "default",
            "Mark",
            [
                core.PropertyDescriptor("id", "uuid", False, default_sql="uuidv7()", is_pk=True),
                core.PropertyDescriptor("caller", "int8", False),
                core.PropertyDescriptor("call", "int8", False),
            ],
            [],
            [],
            [],
        )
    ],
    globals=[core.GlobalDescriptor("current_user_id", "default", "int64", False)],
)


async def run_callers(pool, callers, seconds, seed, kinds=(0, 1, 2, 3)):
    """Each caller runs calls back to back for `seconds`; half of them are cancelled
    0 to 2 ms after they start. Returns (never-cancelled failures, calls not
    cancelled, cancelled calls that ended otherwise than cancelled or done)."""
    loop = asyncio.get_running_loop()
    read = core.compile("select <int64>$n", SCHEMA)
    write = core.compile("insert Mark { caller := <int64>$caller, call := <int64>$call }", SCHEMA)
    failures, odd = [], []
    plain = 0

    async def caller(n):
        nonlocal plain
        rng = random.Random(seed * 100 + n)
        end = time.monotonic() + seconds
        i = 0
        while time.monotonic() < end:
            i += 1
            kind = rng.choice(kinds)
            if kind == 0:
                call = pool.query("SELECT $1::int8", [i])
                expected = [i]
            elif kind == 1:
                call = pool.query_compiled(read, [i], globals=f'{{"default::current_user_id":{i}}}')
                expected = [i] if kind == 0 else [(i,)]
            elif kind == 2:
                call = pool.execute('INSERT INTO "Mark" (caller, call) VALUES ($1, $2)', [n, i])
                expected = 1
            else:
                call = pool.execute_compiled(write, [n, i], globals='{"default::current_user_id":1}')
                expected = 1
            task = asyncio.ensure_future(call)
            cancelled = rng.random() < 0.5
            if cancelled:
                loop.call_later(rng.uniform(0, 0.002), task.cancel)
            try:
                got = await task
            except asyncio.CancelledError:
                if not cancelled:
                    failures.append((kind, "CancelledError"))
                continue
            except Exception as e:  # noqa: BLE001 - every failure is the finding
                (odd if cancelled else failures).append((kind, repr(e)))
                continue
            if hasattr(got, "to_list"):
                got = got.to_list()
            if got != expected:
                (odd if cancelled else failures).append((kind, repr(got)))
            if not cancelled:
                plain += 1

    await asyncio.gather(*(caller(n) for n in range(callers)))
    return failures, plain, odd


async def fresh_pool(dsn, size):
    pool = await core.pgcon_connect(dsn, size)
    await pool.batch_execute(core.export_stdlib())
    await pool.batch_execute(core.export_schema(SCHEMA))
    return pool


@pytest.mark.slow
@pytest.mark.parametrize(
    ("connections", "callers", "seconds"),
    [(1, 4, 10), (4, 16, 60)],
    ids=["one_connection_four_callers", "four_connections_sixteen_callers"],
)
@pytest.mark.asyncio
async def test_every_caller_that_stays_is_served(pg_dsn, connections, callers, seconds):
    pool = await fresh_pool(pg_dsn, connections)
    failures, plain, odd = await run_callers(pool, callers, seconds, seed=connections)
    assert plain > 0
    assert failures == [] and odd == []
    assert await asyncio.gather(*(pool.query("SELECT $1::int8", [i]) for i in range(8))) == [[i] for i in range(8)]
