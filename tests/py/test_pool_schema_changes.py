"""Statements a pooled connection prepared before a schema change (a type
dropped and created again, a column retyped): the server refuses them before
they run, so outside a transaction they are prepared again and run once more,
invisibly; inside one the refusal reaches the caller and the statement is
dropped. Through every form, on the caller's loop and on the runtime, and with
the change made by another pool while the first keeps querying."""

import asyncio

import pytest

from zorva._core import pgcon_connect
from zorva.exceptions import QueryError

native = pytest.importorskip("pgcon_native", reason="test-only modules not built (build/cpp/pytest_native)")

REBUILD_TYPE = "DROP TYPE mood; CREATE TYPE mood AS ENUM ('ok')"
RETYPE_COLUMN = "ALTER TABLE t ALTER COLUMN a TYPE int8"


def _forms(pool):
    """Each way to run one statement, as (name, run(sql) -> the first value)."""

    async def query(sql):
        return (await pool.query(sql, []))[0]

    async def query_named(sql):
        [row] = await pool.query_named(sql, [])
        return next(iter(row.values()))

    async def execute(sql):
        return await pool.execute(sql, [])

    async def query_compiled(sql):
        return (await pool.query_compiled(native.compiled_query(sql), [])).to_list()[0]

    async def query_compiled_with_globals(sql):
        return (await pool.query_compiled(native.compiled_query(sql), [], globals="{}")).to_list()[0]

    async def execute_compiled(sql):
        return await pool.execute_compiled(native.compiled_query(sql), [])

    return [query, query_named, execute, query_compiled, query_compiled_with_globals, execute_compiled]


async def _prepared(pool):
    await pool.batch_execute("CREATE TYPE mood AS ENUM ('ok'); CREATE TABLE t (a int4); INSERT INTO t VALUES (1)")
    # The pool learns the new type now: no later heal empties the statement
    # caches between the statements the tests prepare and the change.
    await pool.refresh_types()


@pytest.mark.asyncio
@pytest.mark.parametrize("form", range(6))
async def test_every_form_survives_both_changes(pg_dsn, form):
    pool = await native.pgcon_connect(pg_dsn, 1)
    await _prepared(pool)
    run = _forms(pool)[form]
    counts_rows = run.__name__ not in ("execute", "execute_compiled")
    for sql, change, expected in [
        ("SELECT 'ok'::mood", REBUILD_TYPE, "ok"),
        ("SELECT a FROM t", RETYPE_COLUMN, 1),
    ]:
        assert await run(sql) == (expected if counts_rows else 1)
        await pool.batch_execute(change)
        for _ in range(2):
            assert await run(sql) == (expected if counts_rows else 1)


@pytest.mark.asyncio
async def test_a_retried_call_is_one_sample(pg_dsn):
    pool = await native.pgcon_connect(pg_dsn, 1)
    await _prepared(pool)
    q = native.compiled_query("SELECT a FROM t -- retried")
    assert (await pool.query_compiled(q, [])).to_list() == [1]
    await pool.batch_execute(RETYPE_COLUMN)
    success = native.query_durations(q.shape_id, "success")
    error = native.query_durations(q.shape_id, "error")
    assert (await pool.query_compiled(q, [])).to_list() == [1]
    assert native.query_durations(q.shape_id, "success") == success + 1
    assert native.query_durations(q.shape_id, "error") == error


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "sql, change, sqlstate",
    [("SELECT 'ok'::mood", REBUILD_TYPE, "XX000"), ("SELECT a FROM t", RETYPE_COLUMN, "0A000")],
)
async def test_inside_a_transaction_the_refusal_reaches_the_caller(pg_dsn, sql, change, sqlstate):
    pool = await pgcon_connect(pg_dsn, 1)
    await _prepared(pool)
    [before] = await pool.query(sql, [])
    await pool.batch_execute(change)
    tx = await pool.transaction("read_committed")
    with pytest.raises(QueryError) as info:
        await tx.query(sql, [])
    assert info.value.sqlstate == sqlstate
    await tx.rollback()
    # The statement was dropped: the same text works from then on (outside a
    # transaction first, where the rebuilt type is learnt).
    assert await pool.query(sql, []) == [before]
    tx = await pool.transaction("read_committed")
    assert await tx.query(sql, []) == [before]
    await tx.commit()


@pytest.mark.asyncio
async def test_a_migration_from_another_pool_while_this_one_queries(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 4)
    await _prepared(pool)
    migrator = await pgcon_connect(pg_dsn, 1)
    done = asyncio.Event()

    async def keep_querying():
        seen = 0
        while not done.is_set() or seen < 5:
            assert await pool.query("SELECT a FROM t", []) == [1]
            assert await pool.query("SELECT 'ok'::mood", []) == ["ok"]
            seen += 1
        return seen

    callers = [asyncio.ensure_future(keep_querying()) for _ in range(4)]
    await asyncio.sleep(0.1)
    tx = await migrator.transaction("read_committed")
    await tx.batch_execute(f"{RETYPE_COLUMN}; {REBUILD_TYPE}")
    await tx.commit()
    await asyncio.sleep(0.1)
    done.set()
    assert all(n >= 5 for n in await asyncio.gather(*callers))


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "change, value, back",
    [
        ("ALTER TYPE pair ADD ATTRIBUTE c int4", (1, 2, 3), (1, 2, 3)),
        ("ALTER TYPE pair DROP ATTRIBUTE b", (1,), (1,)),
        ("ALTER TYPE pair ALTER ATTRIBUTE a TYPE text", ("x", 2), ("x", 2)),
        ("DROP TYPE pair; CREATE TYPE pair AS (a int8, b int8, c int8)", (1, 2, 3), (1, 2, 3)),
    ],
)
@pytest.mark.parametrize("where", ["pool", "transaction"])
async def test_a_composite_parameter_takes_the_fields_the_type_has_now(pg_dsn, change, value, back, where):
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TYPE pair AS (a int4, b int4)")
    # Prepared on the one connection, on the loop and on the runtime.
    for _ in range(2):
        assert await pool.query("SELECT $1::pair", [(1, 2)]) == [(1, 2)]
    await pool.batch_execute(change)
    if where == "pool":
        assert await pool.query("SELECT $1::pair", [value]) == [back]
    else:
        tx = await pool.transaction("read_committed")
        assert await tx.query("SELECT $1::pair", [value]) == [back]
        await tx.commit()
    # A value of the old shape is refused now, by the fields the type has.
    with pytest.raises((ValueError, QueryError)):
        await pool.query("SELECT $1::pair", [(1, 2) if len(value) != 2 else (1, 2, 3)])
