"""Errors of the PostgreSQL layer as exceptions of zorva.exceptions, through values_native.

values_native.map_error(kind, message, code=..., schema=..., table=..., datatype=...)
builds a pgcon::Error of the given kind and returns what pgcon_err makes of it;
map_connect_error does the same with pgcon_connect_err."""

import sys
import types

import pytest

import zorva.exceptions as zx

native = pytest.importorskip("values_native", reason="test-only modules not built (build/cpp/pytest_native)")

NO_SQLSTATE = object()


@pytest.mark.parametrize(
    "kind, message, fields, cls, text, sqlstate",
    [
        (
            "db",
            "could not serialize access due to read/write dependencies among transactions",
            {"code": "40001"},
            zx.TransactionSerializationError,
            "could not serialize access due to read/write dependencies among transactions",
            "40001",
        ),
        # Serialisation and deadlock messages are passed on unchanged.
        ("db", 'deadlock on "a"."b"', {"code": "40P01"}, zx.TransactionDeadlockError, 'deadlock on "a"."b"', "40P01"),
        (
            "db",
            'value for domain "Email" violates check constraint "Email_check"',
            {"code": "23514", "schema": "public", "datatype": "Email"},
            zx.QueryError,
            "value violates a check constraint for scalar type 'default::Email'",
            "23514",
        ),
        (
            "db",
            "x",
            {"code": "23514", "schema": "blog", "datatype": "Email", "table": "Post"},
            zx.QueryError,
            "value violates a check constraint for scalar type 'blog::Email'",
            "23514",
        ),
        (
            "db",
            'new row for relation "Post" violates check constraint "Post_check"',
            {"code": "23514", "schema": "blog", "table": "Post"},
            zx.QueryError,
            "value violates a check constraint for object type 'blog::Post'",
            "23514",
        ),
        (
            "db",
            "x",
            {"code": "23514", "schema": "public", "table": "Post"},
            zx.QueryError,
            "value violates a check constraint for object type 'default::Post'",
            "23514",
        ),
        # "Public" is not the default module: the rule is case-sensitive.
        (
            "db",
            "x",
            {"code": "23514", "schema": "Public", "table": "Post"},
            zx.QueryError,
            "value violates a check constraint for object type 'Public::Post'",
            "23514",
        ),
        # Neither a type nor a table: the server's message, qualified names rewritten.
        (
            "db",
            'check on "blog"."Post" failed',
            {"code": "23514", "table": "Post"},
            zx.QueryError,
            "check on 'blog::Post' failed",
            "23514",
        ),
        (
            "db",
            'duplicate key value violates unique constraint "Post_pkey"',
            {"code": "23505", "schema": "public", "table": "Post"},
            zx.QueryError,
            'duplicate key value violates unique constraint "Post_pkey"',
            "23505",
        ),
        (
            "db",
            'relation "public"."Post" does not exist',
            {"code": "42P01"},
            zx.QueryError,
            "relation 'public::Post' does not exist",
            "42P01",
        ),
        # A server error behind the pool's backend error carries its SQLSTATE too.
        ("pool_db", "too many connections", {"code": "53300"}, zx.QueryError, "too many connections", "53300"),
        ("timeout_wait", "", {}, zx.QueryError, "timed out waiting for a free connection", NO_SQLSTATE),
        ("closed", "", {}, zx.QueryError, "the connection pool has been closed", NO_SQLSTATE),
        (
            "unknown_oid",
            "",
            {"oid": 16500},
            zx.QueryError,
            "no decoder for PostgreSQL type OID 16500 \u2014 if this type was created after the connection opened, "
            "the type registry needs refreshing",
            NO_SQLSTATE,
        ),
        (
            "message",
            "EXPLAIN produced no output row",
            {},
            zx.QueryError,
            "EXPLAIN produced no output row",
            NO_SQLSTATE,
        ),
        (
            "client",
            "connection closed",
            {"cause": "broken pipe"},
            zx.QueryError,
            "connection closed: broken pipe",
            NO_SQLSTATE,
        ),
        # A connection string refused before connecting, as a listener or a
        # cache worker meets it.
        ("dsn", "postgresql://u@h/db?sslmode=bogus", {}, zx.QueryError, 'invalid sslmode value: "bogus"',
         NO_SQLSTATE),
        ("dsn", "host=h user=u sslmode=requir", {}, zx.QueryError, 'invalid sslmode value: "requir"', NO_SQLSTATE),
    ],
)
def test_pgcon_err(kind, message, fields, cls, text, sqlstate):
    exc = native.map_error(kind, message, **fields)
    assert type(exc) is cls
    assert str(exc) == text
    assert exc.args == (text,)
    if sqlstate is NO_SQLSTATE:
        assert not hasattr(exc, "sqlstate")
    else:
        assert exc.sqlstate == sqlstate


@pytest.mark.parametrize(
    "message, qualified",
    [
        ('"blog"."Status"', "'blog::Status'"),
        ('a "x"."y" and "p"."q" b', "a 'x::y' and 'p::q' b"),
        ('column "title" is missing', 'column "title" is missing'),
        ('""."b"', '""."b"'),  # empty A
        ('"a".""', '"a".""'),  # empty B
        ('"a" . "b"', '"a" . "b"'),  # not a full stop and a quote
        ('"a"."b', '"a"."b'),  # unterminated B
        ('"a', '"a'),
        ('x"', 'x"'),
        ('"', '"'),
        ('"x" "a"."b"', "\"x\" 'a::b'"),  # the closing quote of "x" opens nothing
        ('"\u00e9"."\u00fc"', "'\u00e9::\u00fc'"),
        ('"a""b"."c"', "\"a\"'b::c'"),  # a doubled quote splits the name
        ("", ""),
    ],
)
def test_qualified_name_rule(message, qualified):
    assert native.qualify(message) == qualified


@pytest.mark.parametrize(
    "kind, message, fields, cls, text",
    [
        ("timeout_create", "", {}, zx.ConnectionTimeoutError, "timed out opening a new connection"),
        ("timeout_wait", "", {}, zx.ConnectionTimeoutError, "timed out waiting for a free connection"),
        ("timeout_recycle", "", {}, zx.ConnectionTimeoutError, "timed out recycling a connection"),
        (
            "pool_client",
            "error connecting to server: Connection refused",
            {"cause": "Connection refused"},
            zx.ConnectionFailedError,
            "error connecting to server: Connection refused",
        ),
        (
            "pool_client",
            "timeout expired",
            {},
            zx.ConnectionFailedError,
            "timeout expired",
        ),
        (
            "pool_db",
            'password authentication failed for user "x"',
            {"code": "28P01"},
            zx.ConnectionFailedError,
            'password authentication failed for user "x"',
        ),
        ("db", 'type "vector" does not exist', {"code": "42704"}, zx.ConnectionFailedError,
         'type "vector" does not exist'),
        ("build", "invalid connection string", {}, zx.ConnectionFailedError, "invalid connection string"),
        ("dsn", "host=h user=u sslmode=bogus", {}, zx.ConnectionFailedError, 'invalid sslmode value: "bogus"'),
    ],
)
def test_pgcon_connect_err(kind, message, fields, cls, text):
    exc = native.map_connect_error(kind, message, **fields)
    assert type(exc) is cls
    assert str(exc) == text
    assert not hasattr(exc, "sqlstate")


def test_mapping_from_a_thread_without_the_interpreter_lock():
    exc = native.map_error_off_thread("db", "boom", code="40P01")
    assert type(exc) is zx.TransactionDeadlockError
    assert exc.sqlstate == "40P01"


def test_raised_form():
    with pytest.raises(zx.QueryError) as info:
        native.raise_error("db", 'duplicate key in "a"."b"', code="23505")
    assert str(info.value) == "duplicate key in 'a::b'"
    assert info.value.sqlstate == "23505"


@pytest.fixture
def fake_exceptions(monkeypatch):
    module = types.ModuleType("zorva.exceptions")
    monkeypatch.setitem(sys.modules, "zorva.exceptions", module)
    return module


def test_missing_class_is_an_internal_error(fake_exceptions):
    exc = native.map_error("db", "x", code="23505")
    assert type(exc) is SystemError
    assert str(exc).startswith("zorva.exceptions must define the core exception hierarchy")
    assert "QueryError" in str(exc)
    exc = native.map_connect_error("timeout_create")
    assert type(exc) is SystemError
    assert "ConnectionTimeoutError" in str(exc)


def test_a_class_whose_call_raises_gives_that_exception(fake_exceptions):
    def query_error(message):
        raise LookupError("refused: " + message)

    fake_exceptions.QueryError = query_error
    exc = native.map_error("db", "x", code="23505")
    assert type(exc) is LookupError
    assert str(exc) == "refused: x"


def test_a_class_returning_a_non_exception_is_a_type_error(fake_exceptions):
    fake_exceptions.QueryError = str
    exc = native.map_error("db", "x", code="23505")
    assert type(exc) is TypeError


def test_an_instance_refusing_sqlstate_is_still_returned(fake_exceptions):
    class Strict(Exception):
        def __setattr__(self, name, value):
            raise AttributeError(name)

    fake_exceptions.QueryError = Strict
    exc = native.map_error("db", "x", code="23505")
    assert type(exc) is Strict
    assert not hasattr(exc, "sqlstate")


def test_invalid_parameter_type_error_without_the_class(fake_exceptions):
    with pytest.raises(SystemError, match="^zorva.exceptions must define the core exception hierarchy"):
        native.query_params([5], ["p"], [("Point", [("x", None)], False, False)])
