"""Database errors through PgconPool as zorva.exceptions classes, and the failures
of opening a pool."""

import asyncio
import socket
import time
from urllib.parse import urlsplit, urlunsplit

import psycopg
import pytest

import zorva._core as core
from zorva._core import pgcon_connect
from zorva.exceptions import (
    ConnectionFailedError,
    ConnectionTimeoutError,
    QueryError,
    TransactionDeadlockError,
    TransactionSerializationError,
)


def _with_netloc(dsn, *, port=None, password=None):
    parts = urlsplit(dsn)
    user = parts.username or ""
    netloc = f"{user}:{password if password is not None else parts.password}@{parts.hostname}:{port or parts.port}"
    return urlunsplit(parts._replace(netloc=netloc))


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


async def _wait_for_lock_waiters(pool, count):
    for _ in range(500):
        [waiting] = await pool.query(
            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'",
            [],
        )
        if waiting >= count:
            return
        await asyncio.sleep(0.01)
    raise AssertionError("the statement never waited for the lock")


@pytest.mark.asyncio
async def test_server_errors_become_query_errors(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    await pool.batch_execute(
        "CREATE TABLE u (id int8 PRIMARY KEY);"
        "CREATE DOMAIN email AS text CHECK (VALUE LIKE '%@%');"
        "CREATE SCHEMA blog;"
        'CREATE TABLE blog."Post" (n int8 CHECK (n > 0));'
        "INSERT INTO u VALUES (1)"
    )
    cases = [
        (pool.execute("INSERT INTO u VALUES ($1)", [1]), "23505",
         'duplicate key value violates unique constraint "u_pkey"'),
        (pool.query("SELECT $1::email", ["nobody"]), "23514",
         "value violates a check constraint for scalar type 'default::email'"),
        (pool.execute('INSERT INTO blog."Post" VALUES ($1)', [0]), "23514",
         "value violates a check constraint for object type 'blog::Post'"),
        (pool.query("SELEC 1", []), "42601", 'syntax error at or near "SELEC"'),
        (pool.batch_execute("SELECT 1; SELECT 1/0"), "22012", "division by zero"),
        (pool.query_named("SELECT nope FROM u", []), "42703", 'column "nope" does not exist'),
    ]
    for awaitable, sqlstate, message in cases:
        with pytest.raises(QueryError) as info:
            await awaitable
        assert type(info.value) is QueryError
        assert (info.value.sqlstate, str(info.value)) == (sqlstate, message)
    # Every failed call gave its connection back.
    assert await asyncio.gather(*(pool.query("SELECT count(*) FROM u", []) for _ in range(4))) == [[1]] * 4


def _clinic():
    """An abstract Person whose email is exclusive across its two implementors, and a Room whose
    code is exclusive within its own table."""
    P = core.PropertyDescriptor

    def type_(name, properties, **options):
        key = P("id", "uuid", False, default_sql="gen_random_uuid()", is_pk=True)
        return core.TypeDescriptor(name, "default", name, [key, *properties], [], [], [], **options)

    person = type_("Person", [P("email", "text", False, is_exclusive=True)], abstract_=True)
    doctor = type_("Doctor", [P("email", "text", False)], interfaces=["default::Person"])
    patient = type_("Patient", [P("email", "text", False)], interfaces=["default::Person"])
    room = type_("Room", [P("code", "text", False, is_exclusive=True)])
    return core.SchemaDescriptor(types=[person, doctor, patient, room])


@pytest.mark.asyncio
async def test_an_exclusive_violation_names_its_key_and_constraint_on_an_abstract_type_too(pg_dsn):
    schema = _clinic()
    pool = await pgcon_connect(pg_dsn, 2)
    await pool.batch_execute(core.export_stdlib())
    await pool.batch_execute(core.export_schema(schema))

    async def refused(first, then, value):
        await pool.execute_compiled(core.compile(first, schema), [value])
        with pytest.raises(QueryError) as info:
            await pool.execute_compiled(core.compile(then, schema), [value])
        return info.value

    room = "insert Room { code := <str>$code }"
    plain = await refused(room, room, "r1")
    assert (plain.sqlstate, str(plain), plain.detail, plain.constraint_name) == (
        "23505", 'duplicate key value violates unique constraint "Room_code_idx"',
        "Key (code)=(r1) already exists.", "Room_code_idx",
    )
    across = await refused("insert Doctor { email := <str>$e }", "insert Patient { email := <str>$e }",
                           "ann@clinic.org")
    assert (across.sqlstate, str(across), across.detail, across.constraint_name) == (
        "23505", 'unique_violation of "_excl_Person_email": Key (email)=(ann@clinic.org) already exists.',
        "Key (email)=(ann@clinic.org) already exists.", "_excl_Person_email",
    )
    # An error without them has neither attribute.
    with pytest.raises(QueryError) as info:
        await pool.query("SELECT 1/0", [])
    assert not hasattr(info.value, "detail") and not hasattr(info.value, "constraint_name")


@pytest.mark.asyncio
async def test_a_link_to_an_abstract_type_refuses_a_delete_without_a_constraint_name(pg_dsn):
    # No foreign key can point at an abstract type's rows: a trigger on each implementor refuses
    # the delete, and the server reports no constraint.
    P = core.PropertyDescriptor
    base = _clinic()
    key = P("id", "uuid", False, default_sql="gen_random_uuid()", is_pk=True)
    visit = core.TypeDescriptor("Visit", "default", "Visit", [key], [core.LinkDescriptor("who", "default::Person", False)],
                                [], [])
    schema = core.SchemaDescriptor(types=[*base.types, visit])
    pool = await pgcon_connect(pg_dsn, 2)
    await pool.batch_execute(core.export_stdlib())
    await pool.batch_execute(core.export_schema(schema))
    await pool.execute_compiled(core.compile("insert Visit { who := (insert Doctor { email := 'a@b.c' }) }", schema), [])
    with pytest.raises(QueryError) as info:
        await pool.execute_compiled(core.compile("delete Doctor", schema), [])
    assert info.value.sqlstate == "23503"
    assert info.value.detail.startswith("Key (id)=(")
    assert not hasattr(info.value, "constraint_name")
    assert getattr(info.value, "constraint_name", None) is None


@pytest.mark.asyncio
async def test_serialization_failure(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    await pool.batch_execute("CREATE TABLE acct (id int8 PRIMARY KEY, v int8); INSERT INTO acct VALUES (1, 0), (2, 0)")
    with psycopg.connect(pg_dsn) as other:
        other.isolation_level = psycopg.IsolationLevel.SERIALIZABLE
        other.execute("UPDATE acct SET v = v + 1 WHERE id = 1")
        # Its snapshot is taken before the other side commits: a concurrent update.
        blocked = asyncio.ensure_future(
            pool.batch_execute("BEGIN ISOLATION LEVEL SERIALIZABLE; UPDATE acct SET v = v + 10 WHERE id = 1; COMMIT")
        )
        await _wait_for_lock_waiters(pool, 1)
        other.commit()
    with pytest.raises(TransactionSerializationError) as info:
        await blocked
    assert info.value.sqlstate == "40001"
    assert str(info.value) == "could not serialize access due to concurrent update"
    assert await pool.query("SELECT v FROM acct WHERE id = 1", []) == [1]


@pytest.mark.asyncio
async def test_deadlock(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    await pool.batch_execute("CREATE TABLE acct (id int8 PRIMARY KEY, v int8); INSERT INTO acct VALUES (1, 0), (2, 0)")
    with psycopg.connect(pg_dsn) as other:
        # The pool's side waits first, so its deadlock check runs first; the
        # other side checks late, and so is never the one chosen.
        other.execute("SET deadlock_timeout = '30s'")
        other.execute("UPDATE acct SET v = 1 WHERE id = 1")
        victim = asyncio.ensure_future(
            pool.batch_execute("BEGIN; UPDATE acct SET v = 2 WHERE id = 2; UPDATE acct SET v = 2 WHERE id = 1; COMMIT")
        )
        await _wait_for_lock_waiters(pool, 1)
        await asyncio.to_thread(other.execute, "UPDATE acct SET v = 1 WHERE id = 2")
        other.commit()
    with pytest.raises(TransactionDeadlockError) as info:
        await victim
    assert info.value.sqlstate == "40P01"
    assert str(info.value) == "deadlock detected"


@pytest.mark.asyncio
async def test_refused_connection(server_dsn):
    started = time.monotonic()
    with pytest.raises(ConnectionFailedError) as info:
        await pgcon_connect(_with_netloc(server_dsn, port=_free_port()), 2)
    assert time.monotonic() - started < 5
    assert not hasattr(info.value, "sqlstate")


@pytest.mark.asyncio
async def test_rejected_password(server_dsn):
    with pytest.raises(ConnectionFailedError) as info:
        await pgcon_connect(_with_netloc(server_dsn, password="wrong"), 2)
    assert "password authentication failed" in str(info.value)
    assert not hasattr(info.value, "sqlstate")


@pytest.mark.asyncio
async def test_bad_connection_strings(server_dsn):
    for dsn in ["not a dsn at all", "postgresql://u@127.0.0.1:1/db?sslmode=require", "host=/x\x00y"]:
        with pytest.raises(ConnectionFailedError):
            await pgcon_connect(dsn, 1)


@pytest.mark.asyncio
async def test_a_pool_without_room_is_refused(server_dsn):
    # Such a pool could never hand out a connection: every call would wait forever.
    with pytest.raises(ConnectionFailedError):
        await asyncio.wait_for(pgcon_connect(server_dsn, 0), 5)


@pytest.mark.asyncio
async def test_a_server_that_never_answers_times_out():
    # The kernel completes the TCP handshake into the backlog, and then nothing
    # ever reads the startup message.
    with socket.socket() as silent:
        silent.bind(("127.0.0.1", 0))
        silent.listen(8)
        port = silent.getsockname()[1]
        started = time.monotonic()
        with pytest.raises(ConnectionTimeoutError) as info:
            await asyncio.wait_for(pgcon_connect(f"postgresql://nobody:x@127.0.0.1:{port}/db", 2), 30)
        elapsed = time.monotonic() - started
    assert 9.5 <= elapsed < 20
    assert not hasattr(info.value, "sqlstate")
