"""Connections the server ends while they are in use: at a stale statement's
refusal (the statement never ran, so the pool runs it on another connection;
a transaction is told its connection was lost), and in the middle of a
transaction's statement (every later call says the connection was lost, and
rolling back has nothing left to do)."""

import asyncio

import psycopg
import pytest

from zorva._core import pgcon_connect
from zorva.exceptions import QueryError
from wire_proxy import WireProxy

native = pytest.importorskip("pgcon_native", reason="test-only modules not built (build/cpp/pytest_native)")

LOST = "the connection to the server was lost"
RETYPE = "ALTER TABLE t ALTER COLUMN a TYPE int8"


@pytest.fixture(params=["error", "ready"])
def proxy(request, server_dsn):
    proxy = WireProxy(server_dsn, after=request.param)
    yield proxy
    proxy.close()


def _forms(pool):
    """The statement on the caller's loop, and on the runtime (globals)."""

    async def query():
        return await pool.query("SELECT a FROM t", [])

    async def query_compiled_with_globals():
        return (await pool.query_compiled(native.compiled_query("SELECT a FROM t"), [], globals="{}")).to_list()

    return [query, query_compiled_with_globals]


@pytest.mark.asyncio
@pytest.mark.parametrize("form", range(2))
async def test_a_stale_refusal_on_a_dying_connection_runs_elsewhere(pg_dsn, proxy, form):
    pool = await native.pgcon_connect(proxy.dsn(pg_dsn), 1)
    await pool.batch_execute("CREATE TABLE t (a int4); INSERT INTO t VALUES (1)")
    run = _forms(pool)[form]
    assert await run() == [1]
    [pid] = await pool.query("SELECT pg_backend_pid()", [])
    with psycopg.connect(pg_dsn, autocommit=True) as other:
        other.execute(RETYPE)
    proxy.arm()
    assert await run() == [1]
    assert proxy.cuts == 1
    [now] = await pool.query("SELECT pg_backend_pid()", [])
    assert now != pid


@pytest.mark.asyncio
async def test_a_stale_refusal_on_a_dying_connection_loses_the_transaction(pg_dsn, server_dsn):
    proxy = WireProxy(server_dsn, after="error")
    try:
        pool = await pgcon_connect(proxy.dsn(pg_dsn), 1)
        await pool.batch_execute("CREATE TABLE t (a int4); INSERT INTO t VALUES (1)")
        assert await pool.query("SELECT a FROM t", []) == [1]
        with psycopg.connect(pg_dsn, autocommit=True) as other:
            other.execute(RETYPE)
        proxy.arm()
        tx = await pool.transaction("read_committed")
        with pytest.raises(QueryError) as info:
            await tx.query("SELECT a FROM t", [])
        assert str(info.value) == LOST
        assert proxy.cuts == 1
        assert await tx.rollback() is None
        assert await pool.query("SELECT a FROM t", []) == [1]
    finally:
        proxy.close()


@pytest.mark.asyncio
@pytest.mark.parametrize("ending", ["commit", "rollback"])
async def test_a_transaction_whose_connection_the_server_ended(pg_dsn, ending):
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE k (id int8)")
    tx = await pool.transaction("read_committed")
    await tx.execute("INSERT INTO k VALUES (1)", [])
    [pid] = await tx.query("SELECT pg_backend_pid()", [])
    sleeping = asyncio.ensure_future(tx.query("SELECT pg_sleep(30)", []))
    await asyncio.sleep(0.3)
    with psycopg.connect(pg_dsn, autocommit=True) as other:
        other.execute("SELECT pg_terminate_backend(%s)", [pid])
    with pytest.raises(QueryError):
        await sleeping
    for call in [
        lambda: tx.query("SELECT 1", []),
        lambda: tx.execute("INSERT INTO k VALUES (2)", []),
        lambda: tx.batch_execute("SELECT 1"),
    ]:
        with pytest.raises(QueryError) as info:
            await call()
        assert str(info.value) == LOST
    if ending == "commit":
        with pytest.raises(QueryError) as info:
            await tx.commit()
        assert str(info.value).startswith(LOST)
        assert "nothing of it was committed" in str(info.value)
    else:
        assert await tx.rollback() is None
    # The pool serves the next user on a fresh connection; nothing was kept.
    assert await pool.query("SELECT count(*) FROM k", []) == [0]


@pytest.mark.asyncio
async def test_a_commit_after_the_server_ended_an_idle_transaction_says_nothing_was_committed(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE k (id int8)")
    tx = await pool.transaction("read_committed")
    await tx.execute("INSERT INTO k VALUES (1)", [])
    [pid] = await tx.query("SELECT pg_backend_pid()", [])
    # Ended while it sat idle: the server's farewell is there before COMMIT
    # would go out, so the outcome is certain, not "unknown".
    with psycopg.connect(pg_dsn, autocommit=True) as other:
        other.execute("SELECT pg_terminate_backend(%s)", [pid])
    await asyncio.sleep(0.3)
    with pytest.raises(QueryError) as info:
        await tx.commit()
    assert str(info.value).startswith(LOST)
    assert "nothing of it was committed" in str(info.value)
    assert await pool.query("SELECT count(*) FROM k", []) == [0]



@pytest.mark.asyncio
@pytest.mark.parametrize(
    "backend_pid",
    [
        lambda pool: pool.query("SELECT pg_backend_pid()", []),
        lambda pool: pool.query_named("SELECT pg_backend_pid() AS pid", []),
    ],
)
async def test_a_connection_ended_while_the_loop_was_busy_is_never_sent_a_statement(pg_dsn, backend_pid):
    # The kill runs without giving the loop a turn, so the connection the loop
    # keeps for this pool is picked for the next call before the loop has seen
    # the server's farewell; the statement, prepared already, is only bound.
    pool = await pgcon_connect(pg_dsn, 1)
    [before] = await backend_pid(pool)
    for _ in range(3):
        pid = before["pid"] if isinstance(before, dict) else before
        with psycopg.connect(pg_dsn, autocommit=True) as other:
            assert other.execute("SELECT pg_terminate_backend(%s, 10000)", [pid]).fetchone() == (True,)
        [after] = await backend_pid(pool)
        assert after != before
        before = after


@pytest.mark.asyncio
@pytest.mark.parametrize("form", ["execute", "batch_execute", "execute_compiled"])
async def test_a_statement_whose_connection_was_lost_after_it_committed_says_its_outcome_is_unknown(
    pg_dsn, server_dsn, form
):
    proxy = WireProxy(server_dsn, after="commit")
    try:
        pool = await native.pgcon_connect(proxy.dsn(pg_dsn), 1)
        await pool.batch_execute("CREATE TABLE k (id int8)")
        insert = "INSERT INTO k VALUES (1)"
        run = {
            "execute": lambda: pool.execute(insert, []),  # on the caller's loop
            "batch_execute": lambda: pool.batch_execute(insert),
            # on the runtime, with its globals
            "execute_compiled": lambda: pool.execute_compiled(native.compiled_query(insert, mutates=True), [], "{}"),
        }[form]
        await run()  # prepared and kept: the call after it goes out at once
        proxy.arm()
        with pytest.raises(QueryError) as info:
            await run()
        assert proxy.cuts == 1
        assert str(info.value).startswith(
            f"{LOST} while the statement ran outside a transaction: whether it was committed is unknown"
        )
        assert not hasattr(info.value, "sqlstate")
        # It was committed: the server sent its command tag.
        with psycopg.connect(pg_dsn) as other:
            assert other.execute("SELECT count(*) FROM k").fetchone() == (2,)
        assert await pool.query("SELECT count(*) FROM k", []) == [2]
    finally:
        proxy.close()
