"""PgconPool.transaction and PgconTransaction against the real server: isolation
levels, the Closed state, failed statements and commits, statements issued
together, and transactions that are dropped or interrupted while open."""

import asyncio
import gc

import psycopg
import pytest

from zorva._core import PgconPool, PgconTransaction, ZorvaPgconError, pgcon_connect
from zorva.exceptions import QueryError

CLOSED = "transaction already committed or rolled back"


async def _backends_of(pool, pid):
    [n] = await pool.query("SELECT count(*) FROM pg_stat_activity WHERE pid = $1", [pid])
    return n


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "name, level",
    [
        ("read_uncommitted", "read uncommitted"),
        ("read_committed", "read committed"),
        ("repeatable_read", "repeatable read"),
        ("serializable", "serializable"),
    ],
)
async def test_isolation_levels(pg_dsn, name, level):
    pool = await pgcon_connect(pg_dsn, 2)
    tx = await pool.transaction(name)
    assert type(tx) is PgconTransaction
    assert await tx.query("SELECT current_setting('transaction_isolation')", []) == [level]
    await tx.commit()


@pytest.mark.asyncio
async def test_unknown_isolation_name_gives_the_connection_back(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE seen (name text)")
    for name, shown in [
        ("READ COMMITTED", '"READ COMMITTED"'),
        ("SERIALIZABLE", '"SERIALIZABLE"'),
        ('a"b\\c\n', '"a\\"b\\\\c\\n"'),
    ]:
        with pytest.raises(QueryError) as info:
            await pool.transaction(name)
        assert str(info.value) == f"unknown isolation level: {shown}"
        assert not hasattr(info.value, "sqlstate")
        # The one connection went back to the pool, outside any transaction:
        # what it writes is seen by others at once.
        assert await pool.execute("INSERT INTO seen VALUES ($1)", [name]) == 1
        with psycopg.connect(pg_dsn) as other:
            assert other.execute("SELECT count(*) FROM seen WHERE name = %s", [name]).fetchone() == (1,)


@pytest.mark.asyncio
async def test_argument_errors_are_raised_by_the_call(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    with pytest.raises(TypeError) as info:
        pool.transaction(5)
    assert "isolation" in str(info.value) + "".join(getattr(info.value, "__notes__", []))
    tx = await pool.transaction("read_committed")
    for call, name in [
        (lambda: tx.query(b"SELECT 1", []), "sql"),
        (lambda: tx.execute("SELECT 1", "ab"), "params"),
        (lambda: tx.batch_execute(None), "sql"),
    ]:
        with pytest.raises(TypeError) as info:
            call()
        assert name in "".join(getattr(info.value, "__notes__", []))
    with pytest.raises(ValueError):
        tx.query("SELECT $1", [object()])
    # Nothing was started: the transaction is still open and usable.
    assert await tx.query("SELECT 1::int8", []) == [1]
    await tx.rollback()


def test_signatures_and_construction():
    assert PgconPool.transaction.__text_signature__ == "($self, isolation)"
    assert PgconPool.transaction.__doc__.startswith(
        "Starts an explicit transaction on a fresh pooled connection."
    )
    for name in ("read_uncommitted", "read_committed", "repeatable_read", "serializable"):
        assert f'"{name}"' in PgconPool.transaction.__doc__
    signatures = {
        "query": "($self, sql, params)",
        "execute": "($self, sql, params)",
        "batch_execute": "($self, sql)",
        "commit": "($self)",
        "rollback": "($self)",
    }
    for name, text in signatures.items():
        assert getattr(PgconTransaction, name).__text_signature__ == text
    assert PgconTransaction.__bases__ == (object,)
    with pytest.raises(TypeError):
        PgconTransaction()


@pytest.mark.asyncio
async def test_closed_object_refuses_every_call(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    tx = await pool.transaction("read_committed")
    await tx.commit()
    calls = [
        lambda: tx.commit(),
        lambda: tx.rollback(),
        lambda: tx.query("SELECT 1", []),
        lambda: tx.execute("SELECT 1", []),
        lambda: tx.batch_execute("SELECT 1"),
    ]
    for call in calls:
        with pytest.raises(ZorvaPgconError) as info:
            await call()
        assert str(info.value) == CLOSED

    tx = await pool.transaction("read_committed")
    await tx.rollback()
    with pytest.raises(ZorvaPgconError) as info:
        await tx.query("SELECT 1", [])
    assert str(info.value) == CLOSED


@pytest.mark.asyncio
async def test_commit_and_rollback_keep_or_drop_the_writes(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    await pool.batch_execute("CREATE TABLE t (id int8 PRIMARY KEY)")
    tx = await pool.transaction("read_committed")
    await tx.batch_execute("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)")
    assert await tx.execute("INSERT INTO t VALUES ($1)", [3]) == 1
    # Not visible outside before COMMIT.
    assert await pool.query("SELECT count(*) FROM t", []) == [0]
    await tx.commit()
    assert await pool.query("SELECT id FROM t ORDER BY id", []) == [1, 2, 3]

    tx = await pool.transaction("read_committed")
    assert await tx.execute("DELETE FROM t", []) == 3
    await tx.rollback()
    assert await pool.query("SELECT count(*) FROM t", []) == [3]


@pytest.mark.asyncio
async def test_failed_statement_leaves_the_transaction_open_and_failed(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    await pool.batch_execute("CREATE TABLE u (id int8 PRIMARY KEY); INSERT INTO u VALUES (1)")

    tx = await pool.transaction("read_committed")
    await tx.execute("INSERT INTO u VALUES ($1)", [2])
    with pytest.raises(QueryError) as info:
        await tx.execute("INSERT INTO u VALUES ($1)", [1])
    assert info.value.sqlstate == "23505"
    with pytest.raises(QueryError) as info:
        await tx.query("SELECT 1", [])
    assert info.value.sqlstate == "25P02"
    await tx.rollback()
    assert await pool.query("SELECT id FROM u", []) == [1]

    # COMMIT of the failed transaction is an error, and nothing was kept.
    tx = await pool.transaction("read_committed")
    await tx.execute("INSERT INTO u VALUES ($1)", [3])
    with pytest.raises(QueryError):
        await tx.execute("INSERT INTO u VALUES ($1)", [1])
    with pytest.raises(QueryError) as info:
        await tx.commit()
    assert info.value.sqlstate == "25P02"
    with pytest.raises(ZorvaPgconError) as info:
        await tx.rollback()
    assert str(info.value) == CLOSED
    assert await pool.query("SELECT id FROM u", []) == [1]


@pytest.mark.asyncio
async def test_failed_commit_closes_the_object(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    await pool.batch_execute(
        "CREATE TABLE p (id int8 PRIMARY KEY);"
        "CREATE TABLE c (p int8 REFERENCES p (id) DEFERRABLE INITIALLY DEFERRED)"
    )
    tx = await pool.transaction("read_committed")
    await tx.execute("INSERT INTO c VALUES ($1)", [7])
    # The deferred check fails at COMMIT itself.
    with pytest.raises(QueryError) as info:
        await tx.commit()
    assert info.value.sqlstate == "23503"
    with pytest.raises(ZorvaPgconError) as info:
        await tx.rollback()
    assert str(info.value) == CLOSED
    assert await pool.query("SELECT count(*) FROM c", []) == [0]


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "ending, kept",
    [("COMMIT", [1]), ("END", [1]), ("ROLLBACK", []), ("ABORT", []), ("COMMIT; BEGIN", None)],
)
@pytest.mark.parametrize("finish", ["commit", "rollback"])
async def test_a_statement_that_ends_the_transaction_ends_the_object_too(pg_dsn, ending, kept, finish):
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE e (id int8)")
    tx = await pool.transaction("read_committed")
    await tx.execute("INSERT INTO e VALUES ($1)", [1])
    await tx.batch_execute(ending)
    if kept is None:
        # A block begun again is the transaction from here on.
        await tx.execute("INSERT INTO e VALUES ($1)", [2])
        await getattr(tx, finish)()
        assert await pool.query("SELECT id FROM e ORDER BY id", []) == ([1, 2] if finish == "commit" else [1])
        return
    # Run now, the insert would be committed on its own, and the server
    # answers COMMIT or ROLLBACK outside a block with a warning alone: neither
    # may be reported as done.
    with pytest.raises(QueryError) as info:
        await tx.execute("INSERT INTO e VALUES ($1)", [2])
    assert info.value.sqlstate == "25P01"
    with pytest.raises(QueryError) as info:
        await getattr(tx, finish)()
    assert info.value.sqlstate == "25P01"
    assert "ended by a statement run inside it" in str(info.value)
    with pytest.raises(ZorvaPgconError):
        await tx.rollback()
    assert await pool.query("SELECT id FROM e", []) == kept
    assert await pool.query("SELECT 1", []) == [1]


@pytest.mark.asyncio
async def test_gathered_statements_take_turns(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    await pool.batch_execute("CREATE TABLE g (i int8)")
    tx = await pool.transaction("read_committed")
    # Statements overlapping on the one connection would fail ("busy").
    counts = await asyncio.gather(*(tx.execute("INSERT INTO g VALUES ($1)", [i]) for i in range(50)))
    assert counts == [1] * 50
    rows = await asyncio.gather(*(tx.query("SELECT count(*) FROM g WHERE i <= $1", [i]) for i in range(50)))
    assert rows == [[i + 1] for i in range(50)]
    await tx.commit()
    assert await pool.query("SELECT count(*) FROM g", []) == [50]


@pytest.mark.asyncio
async def test_statements_called_one_after_another_run_in_that_order(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    await pool.batch_execute("CREATE TABLE called (n serial, i int8)")
    tx = await pool.transaction("read_committed")
    # Issued without waiting, as a caller writes a row and then changes it: the
    # runtime may start their tasks in any order, the server must not see one.
    calls = []
    for i in range(200):
        calls.append(tx.execute("INSERT INTO called (i) VALUES ($1)", [i]))
        calls.append(tx.execute("UPDATE called SET i = i + 1000 WHERE i = $1", [i]))
    ending = tx.commit()
    await asyncio.gather(*calls, ending)
    assert await pool.query("SELECT i FROM called ORDER BY n", []) == [i + 1000 for i in range(200)]


@pytest.mark.asyncio
async def test_a_type_new_to_the_pool_is_read_inside_the_transaction(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    await pool.batch_execute("CREATE TYPE mood2 AS ENUM ('ok'); CREATE TABLE m (v mood2)")
    await pool.refresh_types()
    # Another session makes the pool's registry stale: the type gets a new OID.
    with psycopg.connect(pg_dsn, autocommit=True) as other:
        other.execute("DROP TABLE m; DROP TYPE mood2; CREATE TYPE mood2 AS ENUM ('ok'); CREATE TABLE m (v mood2)")
    tx = await pool.transaction("read_committed")
    # The rows already received are decoded with the types read on the
    # transaction's own connection: the insert runs once.
    assert await tx.query("INSERT INTO m VALUES ('ok') RETURNING v", []) == ["ok"]
    assert await tx.query("SELECT 'ok'::mood2", []) == ["ok"]
    # A type created inside the transaction is found the same way.
    await tx.batch_execute("CREATE TYPE shade AS ENUM ('dark')")
    assert await tx.query("SELECT ARRAY['dark'::shade]", []) == [["dark"]]
    await tx.commit()
    assert await pool.query("SELECT count(*) FROM m", []) == [1]
    tx = await pool.transaction("read_committed")
    assert await tx.query("SELECT v FROM m", []) == ["ok"]
    await tx.commit()


@pytest.mark.asyncio
async def test_a_failed_type_read_inside_a_transaction_says_to_roll_back(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    role = "r_" + pg_dsn.rsplit("/", 1)[1]
    await pool.batch_execute(f"CREATE ROLE {role}; CREATE TYPE mood2 AS ENUM ('ok')")
    try:
        # A role that may not read the catalogue of types.
        await pool.batch_execute("REVOKE SELECT ON pg_catalog.pg_type FROM PUBLIC")
        tx = await pool.transaction("read_committed")
        await tx.batch_execute(f"SET LOCAL ROLE {role}")
        with pytest.raises(QueryError) as info:
            await tx.query("SELECT 'ok'::mood2", [])
        assert "roll the transaction back" in str(info.value)
        assert "permission denied" in str(info.value)
        await tx.rollback()
        await pool.batch_execute("GRANT SELECT ON pg_catalog.pg_type TO PUBLIC")
        tx = await pool.transaction("read_committed")
        assert await tx.query("SELECT 'ok'::mood2", []) == ["ok"]
        await tx.commit()
    finally:
        await pool.batch_execute(f"GRANT SELECT ON pg_catalog.pg_type TO PUBLIC; DROP ROLE {role}")


@pytest.mark.asyncio
async def test_dropped_open_transaction_is_rolled_back(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE d (id int8)")
    tx = await pool.transaction("read_committed")
    await tx.execute("INSERT INTO d VALUES ($1)", [1])
    del tx
    gc.collect()
    # The one connection serves the next user outside any transaction.
    assert await pool.query("SELECT count(*) FROM d", []) == [0]
    assert await pool.execute("INSERT INTO d VALUES ($1)", [2]) == 1
    with psycopg.connect(pg_dsn) as other:
        assert other.execute("SELECT id FROM d").fetchall() == [(2,)]


@pytest.mark.asyncio
async def test_cancelled_statement_leaves_only_rollback(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE s (id int8)")
    tx = await pool.transaction("read_committed")
    await tx.execute("INSERT INTO s VALUES ($1)", [1])
    [pid] = await tx.query("SELECT pg_backend_pid()", [])
    sleeping = asyncio.ensure_future(tx.query("SELECT pg_sleep(30)", []))
    await asyncio.sleep(0.3)
    sleeping.cancel()
    with pytest.raises(asyncio.CancelledError):
        await sleeping

    for call in [
        lambda: tx.query("SELECT 1", []),
        lambda: tx.execute("INSERT INTO s VALUES (2)", []),
        lambda: tx.batch_execute("SELECT 1"),
    ]:
        with pytest.raises(QueryError) as info:
            await call()
        assert not hasattr(info.value, "sqlstate")
        assert '"SELECT pg_sleep(30)"' in str(info.value)
        assert "cancelled" in str(info.value)

    await tx.rollback()
    with pytest.raises(ZorvaPgconError):
        await tx.rollback()
    # Rolled back on its own connection, which serves on: the insert was not kept.
    assert await pool.query("SELECT count(*) FROM s", []) == [0]
    assert await pool.query("SELECT pg_backend_pid()", []) == [pid]


async def _give_up(way, work):
    """Runs `work` until it is cancelled as `way` cancels it, and forgets how it ended."""
    try:
        if way == "wait_for":
            await asyncio.wait_for(work(), 0.3)
        elif way == "timeout":
            async with asyncio.timeout(0.3):
                await work()
        else:

            async def sibling_fails():
                await asyncio.sleep(0.3)
                raise KeyError("a sibling failed")

            async with asyncio.TaskGroup() as group:
                group.create_task(work())
                group.create_task(sibling_fails())
    except (TimeoutError, ExceptionGroup):
        pass
    else:
        raise AssertionError("the work was not given up")


@pytest.mark.asyncio
@pytest.mark.parametrize("way", ["wait_for", "timeout", "task_group"])
async def test_a_dropped_transaction_whose_statement_was_cancelled_is_rolled_back_at_once(pg_dsn, way):
    # A statement stopped inside a transaction that its caller then drops, unended, as a
    # timeout or a failing task group leaves it: the connection goes back rolled back,
    # at once, and serves the next caller of a pool of one.
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE s (id int8)")
    [pid] = await pool.query("SELECT pg_backend_pid()", [])

    async def work():
        tx = await pool.transaction("read_committed")
        await tx.execute("INSERT INTO s VALUES (1)", [])
        await tx.execute("SELECT pg_sleep(30)", [])

    await _give_up(way, work)
    started = asyncio.get_running_loop().time()
    assert await pool.query("SELECT pg_backend_pid()", []) == [pid]
    assert asyncio.get_running_loop().time() - started < 0.1
    assert await pool.query("SELECT count(*) FROM s", []) == [0]
    assert await pool.query("SELECT count(*) FROM pg_stat_activity WHERE state LIKE 'idle in transaction%'", []) == [0]


@pytest.mark.asyncio
async def test_commit_after_a_cancelled_statement_fails_and_closes(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE s (id int8)")
    tx = await pool.transaction("read_committed")
    await tx.execute("INSERT INTO s VALUES ($1)", [1])
    sleeping = asyncio.ensure_future(tx.execute("SELECT pg_sleep(30)", []))
    await asyncio.sleep(0.3)
    sleeping.cancel()
    with pytest.raises(asyncio.CancelledError):
        await sleeping
    with pytest.raises(QueryError) as info:
        await tx.commit()
    assert not hasattr(info.value, "sqlstate")
    assert '"SELECT pg_sleep(30)"' in str(info.value)
    for call in [lambda: tx.query("SELECT 1", []), lambda: tx.rollback(), lambda: tx.commit()]:
        with pytest.raises(ZorvaPgconError) as info:
            await call()
        assert str(info.value) == CLOSED
    assert await pool.query("SELECT count(*) FROM s", []) == [0]


@pytest.mark.asyncio
async def test_cancel_while_waiting_for_the_mutex_changes_nothing(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE w (id int8)")
    tx = await pool.transaction("read_committed")
    slow = asyncio.ensure_future(tx.query("SELECT 1::int8 FROM pg_sleep(0.5)", []))
    await asyncio.sleep(0.1)
    waiting = asyncio.ensure_future(tx.execute("INSERT INTO w VALUES (1)", []))
    await asyncio.sleep(0.1)
    waiting.cancel()
    assert await slow == [1]
    assert await tx.execute("INSERT INTO w VALUES (2)", []) == 1
    await tx.commit()
    assert await pool.query("SELECT id FROM w", []) == [2]
