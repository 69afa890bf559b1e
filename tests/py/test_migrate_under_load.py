"""Migrations while other things happen: a step whose connection the server
ends half-way, then the run again; and a migration that changes tables a pool
is reading and writing all the while."""

import asyncio

import psycopg
import pytest

from migrate_support import applied, eventually, execute, migration, pool, progress, rows, scalar
from zorva._core import migration_apply_one, pgcon_connect
from zorva.exceptions import QueryError


@pytest.mark.asyncio
async def test_a_step_whose_backend_is_ended_half_way_runs_whole_on_the_rerun(pg_dsn, pool):
    execute(pg_dsn, "CREATE TABLE gate (x int)")
    m = migration(
        "CREATE TABLE first_step (x int);\n"
        "-- zorva:step\nCREATE TABLE second_step (x int);\nINSERT INTO gate VALUES (1);\n"
        "-- zorva:step\nINSERT INTO gate VALUES (2);\n"
    )
    waiting = (
        "SELECT coalesce(max(pid), 0) FROM pg_stat_activity WHERE wait_event_type = 'Lock'"
        " AND datname = current_database() AND query LIKE '%INSERT INTO gate%'"
    )
    holder = await psycopg.AsyncConnection.connect(pg_dsn)
    await holder.execute("LOCK TABLE gate IN ACCESS EXCLUSIVE MODE")
    try:
        task = asyncio.ensure_future(migration_apply_one(pool, m, False))
        await eventually(lambda: scalar(pg_dsn, waiting) != 0)
        pid = scalar(pg_dsn, waiting)
        execute(pg_dsn, f"SELECT pg_terminate_backend({pid})")
        with pytest.raises(QueryError):
            await asyncio.wait_for(task, 30)
    finally:
        await holder.rollback()
        await holder.close()
    # The step cut off left nothing; the run is not recorded as applied.
    assert [row[0] for row in progress(pg_dsn)] == [m.id]
    assert scalar(pg_dsn, "SELECT to_regclass('second_step') IS NULL")
    assert rows(pg_dsn, "SELECT x FROM gate") == []
    assert applied(pg_dsn) == []
    await migration_apply_one(pool, m, False)
    assert scalar(pg_dsn, "SELECT to_regclass('first_step') IS NOT NULL AND to_regclass('second_step') IS NOT NULL")
    assert rows(pg_dsn, "SELECT x FROM gate ORDER BY x") == [(1,), (2,)]
    assert applied(pg_dsn) == [(m.id, "initial", "0001.sql", True)]
    assert progress(pg_dsn) == []


@pytest.mark.asyncio
async def test_a_migration_changes_tables_a_pool_reads_and_writes_meanwhile(pg_dsn, pool):
    execute(pg_dsn, "CREATE TABLE item (id int8 PRIMARY KEY, name text NOT NULL)")
    users = await pgcon_connect(pg_dsn, 4)
    stop = asyncio.Event()
    written, failures = set(), []

    async def user(u):
        n = 0
        while not stop.is_set():
            key = u * 100_000 + n
            n += 1
            try:
                assert await users.execute("INSERT INTO item (id, name) VALUES ($1, $2)", [key, f"n{key}"]) == 1
                written.add(key)
                got = await users.query_named("SELECT id, name FROM item WHERE id = $1", [key])
                assert got == [{"id": key, "name": f"n{key}"}], got
                assert await users.query("SELECT name FROM item WHERE id = $1", [key]) == [f"n{key}"]
            except QueryError as e:
                failures.append(e)

    running = [asyncio.ensure_future(user(u)) for u in range(40)]
    try:
        await asyncio.sleep(0.3)
        m = migration(
            "ALTER TABLE item ALTER COLUMN name TYPE varchar(200);\n"
            "-- zorva:step\nALTER TABLE item ADD COLUMN note text NOT NULL DEFAULT 'none';\n"
            "-- zorva:step non-transactional\nCREATE INDEX CONCURRENTLY item_name_idx ON item (name);\n"
        )
        await asyncio.wait_for(migration_apply_one(pool, m, False), 60)
        await asyncio.sleep(0.3)
    finally:
        stop.set()
        await asyncio.gather(*running)
    assert not failures, failures[:3]
    assert applied(pg_dsn) == [(m.id, "initial", "0001.sql", True)]
    assert {i for (i,) in rows(pg_dsn, "SELECT id FROM item")} == written
    assert await users.query_named("SELECT note FROM item ORDER BY id LIMIT 1", []) == [{"note": "none"}]
