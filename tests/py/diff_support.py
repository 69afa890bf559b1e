"""Helpers of the diff tests on a real server: a schema exported into a database, operations
run through the pool, a database's catalogue in comparable form, and a fresh database beside
a test's own."""

import contextlib
from urllib.parse import urlsplit, urlunsplit

import psycopg

import zorva._core as core
from migrate_support import rows

# User schemas only: the internal one is the same everywhere.
USER = "n.nspname !~ '^pg_' AND n.nspname NOT IN ('information_schema', '_zorva')"

CATALOGUE = {
    "schemas": "SELECT n.nspname FROM pg_namespace n WHERE {user}",
    "columns": (
        "SELECT n.nspname || '.' || c.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod)"
        " || CASE WHEN a.attnotnull THEN ' not null' ELSE '' END"
        " || coalesce(' default ' || pg_get_expr(d.adbin, d.adrelid), '')"
        " FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace"
        " LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
        " WHERE c.relkind IN ('r', 'p', 'v') AND a.attnum > 0 AND NOT a.attisdropped AND {user}"
    ),
    "constraints": (
        "SELECT n.nspname || '.' || c.relname || ' ' || co.contype::text || ' ' || pg_get_constraintdef(co.oid)"
        " FROM pg_constraint co JOIN pg_class c ON c.oid = co.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace"
        " WHERE co.contype IN ('c', 'f', 'p', 'x') AND {user}"
    ),
    "indexes": (
        "SELECT regexp_replace(pg_get_indexdef(i.indexrelid), '^CREATE (UNIQUE )?INDEX (\"[^\"]*\"|\\S+) ON ', '\\1ON ')"
        " FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid JOIN pg_namespace n ON n.oid = c.relnamespace"
        " WHERE {user}"
    ),
    "triggers": (
        "SELECT regexp_replace(pg_get_triggerdef(t.oid), '^CREATE (CONSTRAINT )?TRIGGER (\"[^\"]*\"|\\S+) ', '')"
        " FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid"
        " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE NOT t.tgisinternal AND {user}"
    ),
    # The names of every constraint, index and trigger, NOT NULL constraints included (a unique
    # constraint and its index share one name: a unique index alone has it too).
    "names": (
        "SELECT n.nspname || '.' || c.relname || ' ' || co.conname FROM pg_constraint co"
        " JOIN pg_class c ON c.oid = co.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE {user}"
        " UNION SELECT n.nspname || '.' || c.relname || ' ' || ic.relname FROM pg_index i"
        " JOIN pg_class ic ON ic.oid = i.indexrelid JOIN pg_class c ON c.oid = i.indrelid"
        " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE {user}"
        " UNION SELECT n.nspname || '.' || c.relname || ' ' || t.tgname FROM pg_trigger t"
        " JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace"
        " WHERE NOT t.tgisinternal AND {user}"
    ),
}


def catalogue(dsn):
    return {part: sorted(r[0] for r in rows(dsn, sql.format(user=USER))) for part, sql in CATALOGUE.items()}


def create(dsn, schema):
    with psycopg.connect(dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(core.export_schema(schema))


async def run(pool, ops):
    """Each run of transactional operations in one transaction, every other operation alone."""
    batch = []

    async def flush():
        if batch:
            await pool.batch_execute("\n".join(["BEGIN;", *batch, "COMMIT;"]))
            batch.clear()

    for sql, non_transactional in ops:
        if non_transactional:
            await flush()
            await pool.batch_execute(sql)
        else:
            batch.append(sql)
    await flush()


async def built_on(dsn, schema, road, connections=1):
    """A pool on a database holding the schema, built by its export ("export") or by the
    migration from an empty database ("migration")."""
    if road == "export":
        create(dsn, schema)
    else:
        with psycopg.connect(dsn, autocommit=True) as conn:
            conn.execute(core.export_stdlib())
    pool = await core.pgcon_connect(dsn, connections)
    if road == "migration":
        for step in core.diff_schema_steps_with_renames_and_fills(schema, core.db_state_from_json("{}"), [], [], []):
            await run(pool, step.resolved_ddl({}))
    return pool


@contextlib.contextmanager
def fresh_database(server_dsn, beside_dsn, suffix="_fresh"):
    """The DSN of a new empty database named after `beside_dsn`'s, dropped afterwards."""
    name = urlsplit(beside_dsn).path.lstrip("/") + suffix
    with psycopg.connect(server_dsn, autocommit=True) as admin:
        admin.execute(f"CREATE DATABASE {name} TEMPLATE template0")
    try:
        yield urlunsplit(urlsplit(beside_dsn)._replace(path="/" + name))
    finally:
        with psycopg.connect(server_dsn, autocommit=True) as admin:
            admin.execute(f"DROP DATABASE IF EXISTS {name} WITH (FORCE)")
