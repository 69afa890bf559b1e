"""The migration lock on a real server: the one advisory key, try and wait, release,
locks that are dropped or whose release is cancelled, pools whose every connection holds
the lock, and runner processes that serialise on it or are killed mid-run."""

import asyncio
import gc
import json
import os
import signal
from datetime import datetime

import psycopg
import pytest

from migrate_support import eventually, execute, migration, rows, scalar, start_runner, wait_for_line
from zorva._core import (
    MigrationLock,
    migration_advisory_lock,
    migration_apply_one,
    migration_ensure_internal_schema,
    migration_read_tracking,
    migration_try_advisory_lock,
    pgcon_connect,
)
from zorva.exceptions import QueryError

LOCKS = (
    "SELECT classid, objid, objsubid, granted FROM pg_locks "
    "WHERE locktype = 'advisory' AND database = (SELECT oid FROM pg_database WHERE datname = current_database())"
)


# The sessions whose last statement asked for the lock: its holder's, and each waiter's.
ASKED = (
    "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
    "AND query LIKE '%advisory_lock(7461999)%'"
)


def key_free(dsn):
    """Whether another session can take the key (it lets go of it again at once)."""
    with psycopg.connect(dsn, autocommit=True) as conn:
        taken = conn.execute("SELECT pg_try_advisory_lock(7461999)").fetchone()[0]
        if taken:
            conn.execute("SELECT pg_advisory_unlock(7461999)")
        return taken


@pytest.mark.asyncio
async def test_the_lock_is_the_one_advisory_key(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    lock = await migration_advisory_lock(pool)
    assert isinstance(lock, MigrationLock)
    assert rows(pg_dsn, LOCKS) == [(0, 7461999, 1, True)]
    assert not key_free(pg_dsn)
    assert await lock.unlock() is None
    assert rows(pg_dsn, LOCKS) == []
    with pytest.raises(RuntimeError, match="^migration lock already released$"):
        await lock.unlock()


@pytest.mark.asyncio
async def test_a_try_while_held_gives_none_and_keeps_no_connection(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    with psycopg.connect(pg_dsn, autocommit=True) as other:
        other.execute("SELECT pg_advisory_lock(7461999)")
        assert await migration_try_advisory_lock(pool) is None
        # The pool's only connection is free again.
        assert await asyncio.wait_for(pool.query("SELECT 1", []), 5) == [1]
        other.execute("SELECT pg_advisory_unlock(7461999)")
    lock = await migration_try_advisory_lock(pool)
    assert isinstance(lock, MigrationLock)
    assert rows(pg_dsn, LOCKS) == [(0, 7461999, 1, True)]
    await lock.unlock()


@pytest.mark.asyncio
async def test_a_waiting_lock_resolves_once_the_holder_lets_go(pg_dsn):
    holder = await migration_advisory_lock(await pgcon_connect(pg_dsn, 1))
    waiter = asyncio.ensure_future(migration_advisory_lock(await pgcon_connect(pg_dsn, 1)))
    await eventually(lambda: scalar(pg_dsn, ASKED) == 2)
    assert not waiter.done()
    await holder.unlock()
    second = await asyncio.wait_for(waiter, 10)
    assert rows(pg_dsn, LOCKS) == [(0, 7461999, 1, True)]
    await second.unlock()


@pytest.mark.asyncio
async def test_a_cancelled_wait_leaves_the_key_to_others(pg_dsn):
    holder = await migration_advisory_lock(await pgcon_connect(pg_dsn, 1))
    pool = await pgcon_connect(pg_dsn, 1)
    waiter = asyncio.ensure_future(migration_advisory_lock(pool))
    await eventually(lambda: scalar(pg_dsn, ASKED) == 2)
    waiter.cancel()
    with pytest.raises(asyncio.CancelledError):
        await waiter
    await holder.unlock()
    await asyncio.sleep(0.6)  # longer than the waiter's longest pause between tries
    assert key_free(pg_dsn)
    assert await asyncio.wait_for(pool.query("SELECT 1", []), 5) == [1]


@pytest.mark.asyncio
async def test_a_waiting_lock_holds_no_snapshot_that_a_concurrent_index_build_waits_for(pg_dsn):
    # CREATE INDEX CONCURRENTLY waits for every transaction whose snapshot is older than its
    # own: a waiter blocked inside one statement would hold the holder's migration up for good.
    pool = await pgcon_connect(pg_dsn, 2)
    await migration_ensure_internal_schema(pool)
    execute(pg_dsn, "CREATE TABLE t (name text)")
    holder = await migration_advisory_lock(pool)
    waiter = asyncio.ensure_future(migration_advisory_lock(await pgcon_connect(pg_dsn, 1)))
    try:
        await eventually(lambda: scalar(pg_dsn, ASKED) == 2)
        m = migration(
            "INSERT INTO t VALUES ('a');\n"
            "-- zorva:step non-transactional\nCREATE INDEX CONCURRENTLY IF NOT EXISTS t_name_idx ON t (name);\n"
        )
        await asyncio.wait_for(migration_apply_one(pool, m, False), 10)
        assert scalar(pg_dsn, "SELECT indisvalid FROM pg_index WHERE indexrelid = 't_name_idx'::regclass")
        assert not waiter.done()
        await holder.unlock()
        second = await asyncio.wait_for(waiter, 10)
        assert rows(pg_dsn, LOCKS) == [(0, 7461999, 1, True)]
        await second.unlock()
    finally:
        waiter.cancel()


@pytest.mark.asyncio
async def test_two_unlocks_at_once_release_once(pg_dsn):
    lock = await migration_advisory_lock(await pgcon_connect(pg_dsn, 2))
    outcomes = await asyncio.gather(lock.unlock(), lock.unlock(), return_exceptions=True)
    assert sorted(map(repr, outcomes)) == sorted([repr(None), repr(RuntimeError("migration lock already released"))])
    assert key_free(pg_dsn)


@pytest.mark.asyncio
async def test_a_dropped_lock_frees_the_key(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    lock = await migration_advisory_lock(pool)
    del lock
    gc.collect()
    await eventually(lambda: key_free(pg_dsn))
    # The connection went back clean: a new lock on it is a real one again.
    lock = await migration_try_advisory_lock(pool)
    await lock.unlock()
    await eventually(lambda: key_free(pg_dsn))


@pytest.mark.asyncio
async def test_a_cancelled_unlock_still_frees_the_key(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    lock = await migration_advisory_lock(pool)
    unlocking = lock.unlock()
    unlocking.cancel()
    with pytest.raises(asyncio.CancelledError):
        await unlocking
    del lock
    gc.collect()
    await eventually(lambda: key_free(pg_dsn))
    assert await asyncio.wait_for(pool.query("SELECT 1", []), 5) == [1]


@pytest.mark.asyncio
async def test_a_pool_whose_every_connection_holds_the_lock_refuses_at_once(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    lock = await migration_advisory_lock(pool)
    for call in (migration_read_tracking, migration_advisory_lock, migration_try_advisory_lock):
        with pytest.raises(QueryError) as refused:
            await asyncio.wait_for(call(pool), 5)
        assert str(refused.value) == (
            "every connection of this pool (1 of 1) is held by a migration lock of this process, so this "
            "operation would wait for ever for one; unlock the migration lock first, or give the pool room for "
            "more connections"
        )
        assert not hasattr(refused.value, "sqlstate")
    await lock.unlock()
    await migration_try_advisory_lock(pool)


FIRST = ("0001.sql", "CREATE TABLE applied_log (name text);\nINSERT INTO applied_log VALUES ('first');\n")
SECOND_BODY = (
    "CREATE TABLE a2 (x int);\n"
    "-- zorva:step non-transactional\nCREATE INDEX CONCURRENTLY a2_x_idx ON a2 (x);\n"
    "-- zorva:step\nINSERT INTO gate VALUES (1);\nCREATE TABLE after_gate (y int);\n"
    "INSERT INTO applied_log VALUES ('second');\n"
)


def chain():
    from zorva._core import parse_migration, render_migration_file

    first = render_migration_file("initial", FIRST[1])
    first_id = parse_migration(first, FIRST[0]).id
    return [(FIRST[0], first), ("0002.sql", render_migration_file(first_id, SECOND_BODY))]


def tracked(dsn):
    return rows(dsn, 'SELECT id, onto, applied_at IS NOT NULL FROM _zorva."Migrations" ORDER BY id')


def at(line):
    """The server time a runner printed after its event's name."""
    return datetime.fromisoformat(line.split(" ", 1)[1])


def finish(process):
    out, err = process.communicate(timeout=60)
    assert process.returncode == 0, err
    return out


@pytest.mark.asyncio
async def test_two_runner_processes_serialise(pg_dsn, tmp_path):
    execute(pg_dsn, "CREATE TABLE gate (x int)")
    first = start_runner(pg_dsn, chain(), tmp_path, "first", hold=1.0)
    try:
        locked_first = wait_for_line(first, "locked ")
        second = start_runner(pg_dsn, chain(), tmp_path, "second")
        try:
            unlocking_first = wait_for_line(first, "unlocking ")
            locked_second = wait_for_line(second, "locked ")
            rest_second = finish(second)
        finally:
            second.kill()
        finish(first)
    finally:
        first.kill()
    assert at(locked_first) < at(unlocking_first) <= at(locked_second)
    # The second run found both migrations applied by the first, each once.
    assert "applying" not in rest_second
    assert rows(pg_dsn, "SELECT name FROM applied_log ORDER BY name") == [("first",), ("second",)]
    assert [row[2] for row in tracked(pg_dsn)] == [True, True]


@pytest.mark.asyncio
async def test_a_killed_run_resumes_to_the_state_of_an_uninterrupted_one(pg_dsn, server_dsn, tmp_path):
    from migration_native import db_state_json

    execute(pg_dsn, "CREATE TABLE gate (x int)")
    with psycopg.connect(pg_dsn) as holder:
        holder.execute("LOCK TABLE gate IN ACCESS EXCLUSIVE MODE")
        killed = start_runner(pg_dsn, chain(), tmp_path, "killed")
        try:
            wait_for_line(killed, "applying ")
            wait_for_line(killed, "applying ")
            # A wait on the gate itself: the concurrent index build before it also waits, briefly, on
            # older transactions (the polls of this very check among them).
            waiting = "SELECT count(*) FROM pg_locks WHERE NOT granted AND relation = 'gate'::regclass"
            await eventually(lambda: scalar(pg_dsn, waiting) == 1, timeout=30)
            os.kill(killed.pid, signal.SIGKILL)
            killed.wait(timeout=30)
        finally:
            killed.kill()
        holder.rollback()
    assert rows(pg_dsn, 'SELECT step_index FROM _zorva."Progress"') == [(1,)]
    finish(start_runner(pg_dsn, chain(), tmp_path, "rerun"))

    name = "zt_fresh_" + os.urandom(6).hex()
    with psycopg.connect(server_dsn, autocommit=True) as admin:
        admin.execute(f"CREATE DATABASE {name} TEMPLATE template0")
    try:
        fresh = pg_dsn.rsplit("/", 1)[0] + "/" + name
        execute(fresh, "CREATE TABLE gate (x int)")
        finish(start_runner(fresh, chain(), tmp_path, "uninterrupted"))
        assert tracked(pg_dsn) == tracked(fresh)
        assert rows(pg_dsn, "SELECT x FROM gate") == rows(fresh, "SELECT x FROM gate") == [(1,)]
        assert json.loads(await db_state_json(pg_dsn)) == json.loads(await db_state_json(fresh))
    finally:
        with psycopg.connect(server_dsn, autocommit=True) as admin:
            admin.execute(f"DROP DATABASE IF EXISTS {name} WITH (FORCE)")
