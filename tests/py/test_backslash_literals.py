"""Every literal the package writes (compiled statements, the exported DDL, the internal schema's
helpers) reads the same on a session whose standard_conforming_strings is off, where a plain '…'
literal reads a backslash as an escape, as on one where it is on: the same rows either way, and
diffs that settle. The setting is off by the database's default, by the role's, or by the caller's
own SET in the transaction that runs the statements."""

import contextlib
import datetime
import uuid
from pathlib import Path
from urllib.parse import urlsplit, urlunsplit

import psycopg
import pytest

import zorva._core as core
from diff_support import run
from zorva import exceptions


def _prop(name, pg_type="text", nullable=True, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _schema():
    note = core.TypeDescriptor(
        "Note",
        "default",
        "Note",
        [
            _prop("id", "uuid", False, default_sql="uuidv7()", is_pk=True),
            _prop("body"),
            _prop("code"),
            _prop("path", default_vexl=r"'C:\\new'"),
            _prop("k"),
        ],
        [],
        [],
        [],
        expression_constraints=[core.ExpressionConstraint(r".k != 'a\\b'")],
    )
    slashed = core.FunctionDescriptor("slashed", "default", [], "text", r"'a\\b'")
    return core.SchemaDescriptor(types=[note], functions=[slashed])


SCHEMA = _schema()
FIXTURES = Path(__file__).parent / "fixtures"
ROWS = "INSERT INTO \"Note\" (body, code) VALUES ('first', '50%'), ('second', '501'), ('third', '50x')"
UTC = datetime.timezone.utc

# Each statement with the rows it gives, written as in an application's source; the same rows on
# every session.
READS = [
    (r"select 'C:\\new'", ["C:\\new"]),
    (r"select len('a\\b')", [3]),
    (r"select 'x\\' ++ 'y'", ["x\\y"]),
    (r"select slashed()", ["a\\b"]),
    (r"select count(Note filter .code like '50\\%')", [1]),
    (r"select (select Note filter .code like '50\\%').body", ["first"]),
    # Text that would end the literal early and be read as SQL, had its backslash escaped the quote.
    (r"select (select Note filter .code = '\\' and .body = '))) or true --').body", []),
    ("select <datetime>'2024-01-02T03:04:05Z'", [datetime.datetime(2024, 1, 2, 3, 4, 5, tzinfo=UTC)]),
    ("select <cal::local_date>'2024-01-02'", [datetime.date(2024, 1, 2)]),
    ("select <cal::local_time>'03:04:05'", [datetime.time(3, 4, 5)]),
    ("select <cal::local_datetime>'2024-01-02T03:04:05'", [datetime.datetime(2024, 1, 2, 3, 4, 5)]),
    (
        "select to_datetime('2024-01-02 03:04 +02', 'YYYY-MM-DD HH24:MI TZH')",
        [datetime.datetime(2024, 1, 2, 1, 4, tzinfo=UTC)],
    ),
    ("select cal::to_local_date('2024-01-02', 'YYYY-MM-DD')", [datetime.date(2024, 1, 2)]),
]


def _values(rows):
    return [row[0] if isinstance(row, tuple) and len(row) == 1 else row for row in rows.to_list()]


@contextlib.contextmanager
def _database(server_dsn, off):
    """A fresh database, reached through a DSN whose sessions have standard_conforming_strings as
    `off` says: None (the server's default, on), "database" or "role" (that one's default off)."""
    name = "zt_" + uuid.uuid4().hex[:16]
    role = name + "_role" if off == "role" else None
    parts = urlsplit(server_dsn)
    dsn = urlunsplit(parts._replace(path="/" + name))
    with psycopg.connect(server_dsn, autocommit=True) as admin:
        admin.execute(f"CREATE DATABASE {name} TEMPLATE template0")
        if off == "database":
            admin.execute(f"ALTER DATABASE {name} SET standard_conforming_strings = off")
        if role:
            admin.execute(f"CREATE ROLE {role} LOGIN PASSWORD 'pw'")
            admin.execute(f"ALTER ROLE {role} SET standard_conforming_strings = off")
            admin.execute(f"ALTER DATABASE {name} OWNER TO {role}")
            netloc = f"{role}:pw@{parts.hostname}:{parts.port}"
            dsn = urlunsplit(parts._replace(netloc=netloc, path="/" + name))
    try:
        yield dsn
    finally:
        with psycopg.connect(server_dsn, autocommit=True) as admin:
            admin.execute(f"DROP DATABASE IF EXISTS {name} WITH (FORCE)")
            if role:
                admin.execute(f"DROP ROLE IF EXISTS {role}")


def _install(dsn, scripts, off):
    with psycopg.connect(dsn, autocommit=True) as conn:
        if off == "session":
            conn.execute("SET standard_conforming_strings = off")
        assert conn.execute("SHOW standard_conforming_strings").fetchone() == ("off" if off else "on",)
        for script in scripts:
            conn.execute(script)


async def _in_session(pool, off):
    """A transaction on the pool; where the caller turns the setting off, its first statement."""
    tx = await pool.transaction("read_committed")
    if off == "session":
        await tx.execute("SET standard_conforming_strings = off", [])
    assert await tx.query("SHOW standard_conforming_strings", []) == ["off" if off else "on"]
    return tx


SETTINGS = [None, "database", "role", "session"]
IDS = ["on", "database default off", "role default off", "caller's SET off"]


@pytest.mark.asyncio
@pytest.mark.parametrize("off", SETTINGS, ids=IDS)
async def test_statements_give_the_same_rows(server_dsn, off):
    with _database(server_dsn, off) as dsn:
        _install(dsn, [core.export_stdlib(), core.export_schema(SCHEMA), ROWS], off)
        pool = await core.pgcon_connect(dsn, 1)
        tx = await _in_session(pool, off)
        got = {}
        for vexl, _ in READS:
            got[vexl] = _values(await tx.query_compiled(core.compile(vexl, SCHEMA), []))
        assert got == dict(READS)

        # Writes store the text as written, the column's default and check read it so too.
        for vexl in [r"insert Note { body := 'p\\q', code := 'w' }", "insert Note { code := 'd', k := 'a/b' }"]:
            await tx.execute_compiled(core.compile(vexl, SCHEMA), [])
        await tx.execute_compiled(core.compile(r"update Note filter .code = '501' set { body := 'x\\y' }", SCHEMA), [])
        read = core.compile("select Note { code, body, path } filter .code in {'w', 'd', '501'} order by .code", SCHEMA)
        assert [r[2:] for r in _values(await tx.query_compiled(read, []))] == [
            ("501", "x\\y", "C:\\new"),
            ("d", None, "C:\\new"),
            ("w", "p\\q", "C:\\new"),
        ]
        with pytest.raises(exceptions.QueryError) as refused:
            await tx.execute_compiled(core.compile(r"insert Note { k := 'a\\b' }", SCHEMA), [])
        assert refused.value.sqlstate == "23514"
        await tx.rollback()


async def _left_to_do(pool, snapshot):
    live = await core.introspect_db_state(pool)
    stored = core.db_state_from_json(snapshot)
    return [
        [sql for step in core.diff_schema_steps_with_renames_and_fills(SCHEMA, state, [], [], []) for sql, _ in step.ddl]
        for state in (live, stored)
    ]


@pytest.mark.asyncio
@pytest.mark.parametrize("off", SETTINGS, ids=IDS)
async def test_an_export_diffs_as_unchanged(server_dsn, off):
    with _database(server_dsn, off) as dsn:
        _install(dsn, [core.export_stdlib(), core.export_schema(SCHEMA)], off)
        pool = await core.pgcon_connect(dsn, 1)
        # The catalogue is read under its own settings, whatever the pool's sessions have.
        assert await _left_to_do(pool, core.schema_to_db_state_json(SCHEMA)) == [[], []]


@pytest.mark.asyncio
@pytest.mark.parametrize("off", [None, "database"], ids=["on", "database default off"])
async def test_a_database_exported_before_settles(server_dsn, off):
    """The export and the stored state as they were when every literal was a plain one. Where the
    setting was on, the default and the check hold the values meant and stay; only the function
    whose body's text changed is written anew. Where it was off they hold other values, which the
    diff against the live database sets right. Either way the diff after is empty."""
    old_script = (FIXTURES / "backslash_literals_export_before.sql").read_text()
    old_state = (FIXTURES / "backslash_literals_state_before.json").read_text()
    with _database(server_dsn, off) as dsn:
        _install(dsn, [core.export_stdlib(), old_script], off)
        pool = await core.pgcon_connect(dsn, 1)
        live, stored = await _left_to_do(pool, old_state)
        assert stored == [
            "SET LOCAL check_function_bodies = off;",
            'CREATE OR REPLACE FUNCTION "public"."slashed"()\nRETURNS text\nLANGUAGE SQL VOLATILE\nAS $$\n'
            "    SELECT E'a\\\\b'\n$$;\n",
        ]
        if off is None:
            assert live == stored
        else:
            assert stored[1] in live
            assert any(sql.endswith("SET DEFAULT E'C:\\\\new';") for sql in live), live
            assert any(sql.endswith("CHECK ((\"k\" <> E'a\\\\b'));") for sql in live), live
        await run(pool, [(sql, False) for sql in live])
        assert await _left_to_do(pool, core.schema_to_db_state_json(SCHEMA)) == [[], []]
        tx = await pool.transaction("read_committed")
        await tx.execute_compiled(core.compile("insert Note { code := 'd' }", SCHEMA), [])
        read = core.compile("select (select Note filter .code = 'd').path", SCHEMA)
        assert _values(await tx.query_compiled(read, [])) == ["C:\\new"]
        assert _values(await tx.query_compiled(core.compile("select slashed()", SCHEMA), [])) == ["a\\b"]
        with pytest.raises(exceptions.QueryError) as refused:
            await tx.execute_compiled(core.compile(r"insert Note { k := 'a\\b' }", SCHEMA), [])
        assert refused.value.sqlstate == "23514"
        await tx.rollback()
