"""The internal schema's version check and install, the stored schema snapshot, and the
tracking rows, on a real server."""

import psycopg
import pytest

from migrate_support import execute, rows, scalar
from zorva._core import (
    migration_applied_tip,
    migration_check_internal_schema,
    migration_ensure_internal_schema,
    migration_read_schema_snapshot,
    migration_read_tracking,
    migration_write_schema_snapshot,
    pgcon_connect,
)
from zorva.exceptions import QueryError

OLDER = (
    "this database's internal schema (version 0) is older than this version of Zorva supports (version 1); "
    "run `zorva migration apply` to bring it up to date"
)
NEWER = (
    "this database's internal schema (version 3) was written by a newer version of Zorva than this one "
    "(version 1); continuing, but this build may not understand everything it finds"
)


@pytest.mark.asyncio
async def test_the_four_states_of_the_internal_schema(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    assert await migration_check_internal_schema(pool) == (False, None)
    await migration_ensure_internal_schema(pool)
    assert scalar(pg_dsn, 'SELECT version FROM _zorva."Internal"') == 1
    assert await migration_check_internal_schema(pool) == (False, None)

    execute(pg_dsn, 'UPDATE _zorva."Internal" SET version = 0')
    assert await migration_check_internal_schema(pool) == (True, OLDER)
    execute(pg_dsn, 'UPDATE _zorva."Internal" SET version = 3')
    assert await migration_check_internal_schema(pool) == (False, NEWER)

    # Installing again sets the version back, whatever it was.
    await migration_ensure_internal_schema(pool)
    await migration_ensure_internal_schema(pool)
    assert rows(pg_dsn, 'SELECT version FROM _zorva."Internal"') == [(1,)]

    execute(pg_dsn, 'ALTER TABLE _zorva."Internal" ALTER COLUMN version DROP NOT NULL')
    execute(pg_dsn, 'UPDATE _zorva."Internal" SET version = NULL')
    assert await migration_check_internal_schema(pool) == (False, None)
    execute(pg_dsn, 'DELETE FROM _zorva."Internal"')
    assert await migration_check_internal_schema(pool) == (False, None)


@pytest.mark.asyncio
async def test_other_check_failures_are_database_errors(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    execute(pg_dsn, 'CREATE SCHEMA _zorva; CREATE TABLE _zorva."Internal" (version int)')
    with pytest.raises(QueryError) as failed:
        await migration_check_internal_schema(pool)
    assert failed.value.sqlstate == "42703"


@pytest.mark.asyncio
async def test_a_failing_install_leaves_nothing(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    # An "Internal" table of another shape makes the script's version upsert fail, after
    # the statements that create the other tables.
    execute(pg_dsn, 'CREATE SCHEMA _zorva; CREATE TABLE _zorva."Internal" (x int)')
    with pytest.raises(QueryError) as failed:
        await migration_ensure_internal_schema(pool)
    assert failed.value.sqlstate == "42703"
    assert scalar(pg_dsn, "SELECT to_regclass('_zorva.\"Progress\"') IS NULL")


@pytest.mark.asyncio
async def test_the_schema_snapshot(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    with pytest.raises(QueryError) as failed:
        await migration_read_schema_snapshot(pool)
    assert failed.value.sqlstate == "42P01"
    await migration_ensure_internal_schema(pool)
    assert await migration_read_schema_snapshot(pool) is None

    await migration_write_schema_snapshot(pool, '{"types":  [1,2], "a": {"z": null, "b": "\\u00e9"}}')
    # The server's own rendering of the same JSON value.
    assert await migration_read_schema_snapshot(pool) == '{"a": {"b": "é", "z": null}, "types": [1, 2]}'
    await migration_write_schema_snapshot(pool, "[]")
    assert await migration_read_schema_snapshot(pool) == "[]"
    assert scalar(pg_dsn, 'SELECT count(*) FROM _zorva."Schema"') == 1

    with pytest.raises(QueryError) as failed:
        await migration_write_schema_snapshot(pool, "{not json")
    assert failed.value.sqlstate == "22P02"
    assert await migration_read_schema_snapshot(pool) == "[]"


@pytest.mark.asyncio
async def test_tracking_rows(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    with pytest.raises(QueryError) as failed:
        await migration_read_tracking(pool)
    assert failed.value.sqlstate == "42P01"
    await migration_ensure_internal_schema(pool)
    assert await migration_read_tracking(pool) == []
    execute(
        pg_dsn,
        """
        INSERT INTO _zorva."Migrations" (id, onto, filename, db_state, schema_state, applied_at) VALUES
            ('m2a', 'initial', 'a.sql', NULL, NULL, now()),
            ('m2b', 'm2a', 'b.sql', '{"schemas": ["default"]}', '{"modules":  []}', now()),
            ('m2c', 'm2b', 'c.sql', NULL, NULL, NULL)
        """,
    )
    tracking = sorted(await migration_read_tracking(pool))
    assert tracking == [
        ("m2a", "initial", None, None, True),
        ("m2b", "m2a", '{"schemas": ["default"]}', '{"modules": []}', True),
        ("m2c", "m2b", None, None, False),
    ]
    assert migration_applied_tip(tracking) == "m2b"
    assert migration_applied_tip(tuple(reversed(tracking))) == "m2b"
