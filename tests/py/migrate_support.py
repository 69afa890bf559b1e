"""Helpers of the migration tests: migration files made from bodies, the database read
with psycopg behind the pool's back, and runner processes."""

import asyncio
import json
import os
import subprocess
import sys
import time
from pathlib import Path

import psycopg
import pytest_asyncio

from zorva._core import migration_ensure_internal_schema, parse_migration, pgcon_connect, render_migration_file

RUNNER = Path(__file__).with_name("migration_runner.py")


@pytest_asyncio.fixture
async def pool(pg_dsn):
    """A pool of four on a database whose migration tables exist (a fixture: import it)."""
    pool = await pgcon_connect(pg_dsn, 4)
    await migration_ensure_internal_schema(pool)
    return pool


def migration(body, onto="initial", filename="0001.sql"):
    return parse_migration(render_migration_file(onto, body), filename)


def rows(dsn, sql, params=None):
    with psycopg.connect(dsn, autocommit=True) as conn:
        return conn.execute(sql, params).fetchall()


def scalar(dsn, sql, params=None):
    return rows(dsn, sql, params)[0][0]


def execute(dsn, sql):
    with psycopg.connect(dsn, autocommit=True) as conn:
        conn.execute(sql)


def progress(dsn):
    return rows(dsn, 'SELECT id, step_index FROM _zorva."Progress" ORDER BY id')


def applied(dsn):
    return rows(dsn, 'SELECT id, onto, filename, applied_at IS NOT NULL FROM _zorva."Migrations" ORDER BY id')


def relation_exists(dsn, name):
    return scalar(dsn, "SELECT to_regclass(%s) IS NOT NULL", (name,))


def log_progress_writes(dsn):
    """Every later write to _zorva."Progress" leaves a row in progress_log: the
    operation, the step index it wrote (or deleted) and its transaction."""
    execute(
        dsn,
        """
        CREATE TABLE progress_log (n serial, op text, step_index int, tx xid8);
        CREATE FUNCTION log_progress() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN
            INSERT INTO progress_log (op, step_index, tx)
            VALUES (TG_OP, CASE TG_OP WHEN 'DELETE' THEN OLD.step_index ELSE NEW.step_index END,
                    pg_current_xact_id());
            RETURN NULL;
        END $$;
        CREATE TRIGGER log_progress AFTER INSERT OR UPDATE OR DELETE ON _zorva."Progress"
            FOR EACH ROW EXECUTE FUNCTION log_progress();
        """,
    )


def progress_writes(dsn):
    return [(op, step) for op, step in rows(dsn, "SELECT op, step_index FROM progress_log ORDER BY n")]


async def eventually(condition, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("the condition did not come true in time")
        await asyncio.sleep(0.05)


def start_runner(dsn, files, tmp_path, name, hold=0.0):
    """A separate process that takes the migration lock, installs the internal schema,
    reads the tracking rows, applies every pending file in chain order and unlocks; it
    prints each event on a line of its own."""
    spec = tmp_path / f"{name}.json"
    spec.write_text(json.dumps([{"filename": f, "content": c} for f, c in files]))
    return subprocess.Popen(
        [sys.executable, str(RUNNER), dsn, str(spec), str(hold)],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
        env=dict(os.environ),
    )


def wait_for_line(process, prefix, timeout=30.0):
    """The first line of the process's output that starts with `prefix`; the lines
    before it are skipped."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        line = process.stdout.readline()
        if not line:
            raise AssertionError(f"the runner ended without {prefix!r}: {process.stderr.read()}")
        if line.startswith(prefix):
            return line.rstrip("\n")
    raise AssertionError(f"no {prefix!r} from the runner in time")
