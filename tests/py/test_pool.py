"""PgconPool against the real server: every Python kind through `SELECT $1::type`,
the conversion errors raised by the call itself, and the plain query methods."""

import asyncio
import enum
import inspect
import math
import uuid
from collections import namedtuple
from datetime import date, datetime, time, timedelta, timezone
from decimal import Decimal

import psycopg
import pytest

from zorva._core import PgconPool, pgcon_connect
from zorva.datatypes import Range, RelativeDuration
from zorva.exceptions import QueryError

PLUS_ONE = timezone(timedelta(hours=1))
UTC = timezone.utc
U = uuid.UUID("12345678-9abc-def0-1234-56789abcdef0")

TYPES_SQL = """
CREATE TYPE pair AS (a int8, b text);
CREATE TYPE triple AS (a int8, b int8, c int8);
CREATE TYPE mood AS ENUM ('sad', 'happy');
CREATE DOMAIN posint AS int8 CHECK (VALUE > 0);
"""


class Color(enum.IntEnum):
    RED = 1
    GREEN = 2


Pair = namedtuple("Pair", "a b")


class Text(str):
    pass


class Blob(bytes):
    pass


# (type in the cast, value bound, value expected back). The type of the value
# that comes back is checked too: an IntEnum comes back as a plain int, a
# tuple-like value as a tuple.
ROUND_TRIPS = [
    ("int8", None, None),
    ("bool", True, True),
    ("bool", False, False),
    ("int2", -32768, -32768),
    ("int4", 2**31 - 1, 2**31 - 1),
    ("int8", -(2**63), -(2**63)),
    ("int4", Color.GREEN, 2),
    ("float8", 1.25, 1.25),
    ("float8", -math.inf, -math.inf),
    ("float4", 0.5, 0.5),
    ("text", "h\u00e9llo \U0001f600", "h\u00e9llo \U0001f600"),
    ("text", Text("sub"), "sub"),
    ("bytea", b"\x00\xff", b"\x00\xff"),
    ("bytea", Blob(b"ab"), b"ab"),
    ("uuid", U, U),
    ("numeric", Decimal("1.50"), Decimal("1.50")),
    ("numeric", Decimal("-123456789012345678901234567890.000000001"),
     Decimal("-123456789012345678901234567890.000000001")),
    ("numeric", Decimal("1E+3"), Decimal("1000")),
    ("numeric", Decimal("-Infinity"), Decimal("-Infinity")),
    ("interval", timedelta(days=1, seconds=2, microseconds=3), timedelta(days=1, seconds=2, microseconds=3)),
    ("interval", timedelta(days=-1, seconds=5), timedelta(days=-1, seconds=5)),
    ("interval", timedelta(microseconds=-1), timedelta(microseconds=-1)),
    ("interval", RelativeDuration(1, 2, 3), RelativeDuration(1, 2, 3)),
    ("interval", RelativeDuration(-13, 0, -1), RelativeDuration(-13, 0, -1)),
    ("interval", RelativeDuration(0, 5, 0), timedelta(days=5)),
    ("date", date(2024, 2, 29), date(2024, 2, 29)),
    ("date", date(1, 1, 1), date(1, 1, 1)),
    ("time", time(12, 34, 56, 789), time(12, 34, 56, 789)),
    ("timestamp", datetime(1999, 12, 31, 23, 59, 59, 999999), datetime(1999, 12, 31, 23, 59, 59, 999999)),
    ("timestamptz", datetime(2000, 1, 1, 0, 30, tzinfo=PLUS_ONE), datetime(1999, 12, 31, 23, 30, tzinfo=UTC)),
    ("timestamptz", datetime(2024, 5, 6, 7, 8, 9, tzinfo=UTC), datetime(2024, 5, 6, 7, 8, 9, tzinfo=UTC)),
    ("int8[]", [1, None, 3], [1, None, 3]),
    ("text[]", [], []),
    ("uuid[]", [U, U], [U, U]),
    ("jsonb", {"b": [1, 2.5, None, "x", True], "a": {}}, {"a": {}, "b": [1, 2.5, None, "x", True]}),
    ("pair", (1, "x"), (1, "x")),
    ("pair", Pair(2, None), (2, None)),
    ("pair[]", [(1, "a"), (2, "b")], [(1, "a"), (2, "b")]),
    # A bytearray is a sequence of small ints, so it binds as a record.
    ("triple", bytearray(b"\x01\x02\x03"), (1, 2, 3)),
    ("triple", range(3), (0, 1, 2)),
    ("mood", "happy", "happy"),
    ("posint", 7, 7),
    ("int4range", Range(1, 10), Range(1, 10)),
    ("int8range", Range(None, 5), Range(None, 5)),
    ("int4range", Range(empty=True), Range(empty=True)),
    ("numrange", Range(Decimal("1.5"), Decimal("2.5"), False, True),
     Range(Decimal("1.5"), Decimal("2.5"), False, True)),
    ("daterange", Range(None, date(2000, 1, 1)), Range(None, date(2000, 1, 1))),
    ("tstzrange", Range(datetime(2020, 1, 1, tzinfo=PLUS_ONE), None),
     Range(datetime(2019, 12, 31, 23, tzinfo=UTC), None)),
]


async def _typed_pool(dsn, size=4):
    with psycopg.connect(dsn, autocommit=True) as conn:
        conn.execute(TYPES_SQL)
    return await pgcon_connect(dsn, size)


@pytest.mark.asyncio
async def test_every_python_kind_round_trips(pg_dsn):
    pool = await _typed_pool(pg_dsn)
    results = await asyncio.gather(*(pool.query(f"SELECT $1::{t}", [v]) for t, v, _ in ROUND_TRIPS))
    wrong = [
        (t, v, back, got)
        for (t, v, back), got in zip(ROUND_TRIPS, results)
        if got != [back] or type(got[0]) is not type(back)
    ]
    assert wrong == []


@pytest.mark.asyncio
async def test_values_that_do_not_compare_equal(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    [nan] = await pool.query("SELECT $1::numeric", [Decimal("NaN")])
    assert isinstance(nan, Decimal) and nan.is_nan()
    [fnan] = await pool.query("SELECT $1::float8", [math.nan])
    assert math.isnan(fnan)


@pytest.mark.asyncio
async def test_the_server_reads_what_was_meant(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    cases = [
        ("SELECT $1::timestamptz::text", datetime(2000, 1, 1, tzinfo=PLUS_ONE), "1999-12-31 23:00:00+00"),
        ("SELECT $1::interval::text", timedelta(days=-1, seconds=5), "P-1DT5S"),
        ("SELECT $1::interval::text", RelativeDuration(14, -3, 1), "P1Y2M-3DT0.000001S"),
        ("SELECT pg_typeof($1::bool)::text || ':' || $1::bool::text", True, "boolean:true"),
        ("SELECT $1::jsonb::text", {"k": [1, None]}, '{"k": [1, null]}'),
    ]
    got = await asyncio.gather(*(pool.query(sql, [v]) for sql, v, _ in cases))
    assert got == [[text] for _, _, text in cases]


@pytest.mark.asyncio
async def test_a_bool_is_never_bound_as_an_int(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    # A bool for an integer parameter is refused before the statement runs,
    # not sent as the integer 1.
    with pytest.raises(ValueError) as info:
        await pool.query("SELECT $1::int8", [True])
    assert str(info.value) == 'parameter $1: cannot bind a boolean as a parameter of type "int8"'
    assert await pool.query("SELECT $1::int8", [1]) == [1]


class BadUuidLength(uuid.UUID):
    @property
    def bytes(self):
        return b"\x00" * 15


class Unsized:
    pass


def _generator():
    yield 1


AWARE_TIME = "cannot bind a timezone-aware datetime.time \u2014 PostgreSQL `time` (cal::local_time) has no timezone"


@pytest.mark.parametrize(
    "params, exc, message",
    [
        ([time(12, 0, tzinfo=UTC)], ValueError, "parameter $1: " + AWARE_TIME),
        ([Unsized()], ValueError, "parameter $1: cannot convert a value of type Unsized to a database value"),
        ([_generator()], ValueError, "parameter $1: cannot convert a value of type generator to a database value"),
        ([1, [2, object()]], ValueError, "parameter $2: cannot convert a value of type object to a database value"),
        ([BadUuidLength(int=1)], ValueError,
         "parameter $1: a UUID must be 16 bytes long, but the 'bytes' of this 'BadUuidLength' are 15 bytes long"),
        ([2**63], ValueError, "parameter $1: int too big to convert"),
        ([1, -(2**64)], ValueError, "parameter $2: int too big to convert"),
        ([{1: "a"}], ValueError, "parameter $1: 'int' object cannot be converted to 'str'"),
        ([{1, 2}], ValueError, "parameter $1: 'set' object is not subscriptable"),
        ([Range(1, 2, inc_lower=True), Range(Unsized(), 2)], ValueError,
         "parameter $2: cannot convert a value of type Unsized to a database value"),
        ("abc", TypeError, "params must be a list or a tuple of the statement's values, not 'str'"),
        (b"ab", TypeError, "params must be a list or a tuple of the statement's values, not 'bytes'"),
        (5, TypeError, "params must be a list or a tuple of the statement's values, not 'int'"),
        (None, TypeError, "params must be a list or a tuple of the statement's values, not 'NoneType'"),
    ],
)
@pytest.mark.parametrize("method", ["query", "execute", "query_named"])
@pytest.mark.asyncio
async def test_bad_parameters_are_raised_by_the_call(server_dsn, method, params, exc, message):
    pool = await pgcon_connect(server_dsn, 1)
    # Raised by the call itself: no awaitable is made, nothing reaches the server.
    with pytest.raises(exc) as info:
        getattr(pool, method)("SELECT $1::int8", params)
    assert str(info.value) == message
    assert "DecodedValue" not in str(info.value) and "Vec" not in str(info.value)
    assert await pool.query("SELECT 1::int8", []) == [1]


@pytest.mark.asyncio
async def test_bad_arguments_are_raised_by_the_call(server_dsn):
    pool = await pgcon_connect(server_dsn, 1)
    with pytest.raises(TypeError, match="sql"):
        pool.query(b"SELECT 1", [])
    with pytest.raises(TypeError):
        pool.query("SELECT 1")
    with pytest.raises(TypeError, match="sql"):
        pool.batch_execute(None)
    with pytest.raises(TypeError):
        pool.refresh_types(1)
    with pytest.raises(TypeError, match="dsn"):
        pgcon_connect(server_dsn.encode(), 1)
    with pytest.raises(TypeError, match="max_size"):
        pgcon_connect(server_dsn, "2")
    with pytest.raises(OverflowError):
        pgcon_connect(server_dsn, -1)


def test_calls_need_a_running_loop(server_dsn):
    with pytest.raises(RuntimeError, match="no running event loop"):
        pgcon_connect(server_dsn, 1)


def test_the_class_and_its_signatures():
    with pytest.raises(TypeError):
        PgconPool()
    assert PgconPool.__module__ == "zorva._core"
    assert PgconPool.__doc__.startswith("A connected pool.")
    assert "Opens a new pool against `dsn`, returning a `PgconPool` handle." in pgcon_connect.__doc__
    assert str(inspect.signature(pgcon_connect)) == "(dsn, max_size)"
    for name, sig in [
        ("query", "($self, sql, params)"),
        ("execute", "($self, sql, params)"),
        ("query_named", "($self, sql, params)"),
        ("batch_execute", "($self, sql)"),
        ("refresh_types", "($self)"),
    ]:
        assert getattr(PgconPool, name).__text_signature__ == sig
    with pytest.raises(TypeError):
        class Sub(PgconPool):  # noqa: F841
            pass


@pytest.mark.asyncio
async def test_plain_methods(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 2)
    # One round trip for several statements, DO blocks included.
    assert await pool.batch_execute(
        "CREATE TABLE item (id int8 PRIMARY KEY, name text, tags text[]);"
        "DO $$ BEGIN INSERT INTO item VALUES (1, 'one', '{a}'); END $$;"
        "INSERT INTO item VALUES (2, 'two', NULL)"
    ) is None
    assert await pool.execute("INSERT INTO item SELECT i, 'n' || i FROM generate_series($1::int8, $2::int8) i",
                              (3, 7)) == 5
    assert await pool.execute("DELETE FROM item WHERE id > $1", [100]) == 0
    assert await pool.execute("UPDATE item SET name = upper(name) WHERE id <= 2", []) == 2
    assert await pool.query("SELECT name FROM item WHERE id = $1", [1]) == ["ONE"]
    assert await pool.query("SELECT id FROM item WHERE id > $1 ORDER BY id", [4]) == [5, 6, 7]
    assert await pool.query("SELECT id FROM item WHERE false", []) == []
    rows = await pool.query_named("SELECT id, name, tags, NULL::int8 AS gone FROM item WHERE id <= 2 ORDER BY id", [])
    assert rows == [
        {"id": 1, "name": "ONE", "tags": ["a"], "gone": None},
        {"id": 2, "name": "TWO", "tags": None, "gone": None},
    ]
    assert list(rows[0]) == ["id", "name", "tags", "gone"]
    assert await pool.query_named("SELECT 1::int8 AS x WHERE false", []) == []
    # A repeated column name keeps the later value, on every row.
    assert await pool.query_named("SELECT i AS a, -i AS a FROM generate_series(1::int8, 3::int8) i", []) == [
        {"a": -1}, {"a": -2}, {"a": -3}
    ]


# Once a statement is prepared on a connection parked on the loop, plain
# columns and one-dimensional arrays of them are read straight from the
# result; other values, and arrays of several dimensions, go through the
# general decoder. The first run of each statement (prepared on the runtime)
# and the second (read on the loop) must agree.
READ_ON_THE_LOOP = [
    ("SELECT ''::text AS a, NULL::text AS b, 'x'::varchar AS c, 'ab'::char(3) AS d, 'né'::name AS e",
     {"a": "", "b": None, "c": "x", "d": "ab ", "e": "né"}),
    ("SELECT true AS a, NULL::bool AS b, (-1)::int2 AS c, 2147483647::int4 AS d, (-9223372036854775808)::int8 AS e",
     {"a": True, "b": None, "c": -1, "d": 2147483647, "e": -(2**63)}),
    ("SELECT 0.5::float4 AS a, '-inf'::float8 AS b, 1.5::numeric AS c",
     {"a": 0.5, "b": -math.inf, "c": Decimal("1.5")}),
    ("SELECT ARRAY[1, NULL]::int2[] AS a, ARRAY[]::int4[] AS b, ARRAY[[1, 2], [3, 4]] AS c,"
     " ARRAY['é', NULL, ''] AS d, ARRAY[true] AS e, '[5:6]={7,8}'::int8[] AS f, ARRAY[0.25]::float4[] AS g,"
     " ARRAY[1.5]::numeric[] AS h, '{NULL}'::text[] AS i",
     {"a": [1, None], "b": [], "c": [[1, 2], [3, 4]], "d": ["é", None, ""], "e": [True], "f": [7, 8],
      "g": [0.25], "h": [Decimal("1.5")], "i": [None]}),
]


@pytest.mark.asyncio
async def test_rows_read_on_the_loop_match_the_general_decoder(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    for sql, row in READ_ON_THE_LOOP:
        for _ in range(2):
            got = await pool.query_named(sql, [])
            assert got == [row] and [type(v) for v in got[0].values()] == [type(v) for v in row.values()], sql
            assert await pool.query(sql, []) == [row["a"]], sql


@pytest.mark.asyncio
async def test_types_created_after_the_pool_opened(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TYPE shade AS ENUM ('dark', 'light'); CREATE TYPE spot AS (x int8, s shade)")
    # The pool learns the new types on the first row that carries one.
    assert await pool.query("SELECT ROW(1, 'dark')::spot", []) == [(1, "dark")]
    assert await pool.query_named("SELECT 'light'::shade AS s, ARRAY['dark'::shade] AS a", []) == [
        {"s": "light", "a": ["dark"]}
    ]
    await pool.batch_execute("CREATE TYPE tone AS ENUM ('low')")
    assert await pool.query_named("SELECT 'low'::tone AS t", []) == [{"t": "low"}]


@pytest.mark.asyncio
async def test_a_type_nothing_can_decode(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    for call in (pool.query, pool.query_named):
        with pytest.raises(QueryError) as info:
            await call("SELECT '<a/>'::xml AS o", [])
        assert str(info.value).startswith("no decoder for PostgreSQL type OID 142")
        assert "created after the connection opened" not in str(info.value)
        assert not hasattr(info.value, "sqlstate")


@pytest.mark.asyncio
async def test_refresh_types_drops_prepared_statements(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    assert await pool.query("SELECT 41 + 1", []) == [42]
    prepared = "SELECT count(*) FROM pg_prepared_statements WHERE statement = 'SELECT 41 + 1'"
    assert await pool.query(prepared, []) == [1]
    assert await pool.refresh_types() is None
    assert await pool.query(prepared, []) == [0]


@pytest.mark.asyncio
async def test_the_pool_outlives_its_python_object(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    pending = pool.query("SELECT $1::int8 FROM pg_sleep(0.2)", [5])
    del pool
    assert await pending == [5]


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "pg_type, value, back",
    [
        ("int4multirange", [Range(1, 3), Range(5, None)], [Range(1, 3), Range(5, None)]),
        ("int8multirange", [Range(5, 9), Range(1, 6)], [Range(1, 9)]),
        ("datemultirange", [Range(date(2000, 1, 1), date(2000, 1, 3)), Range(empty=True)],
         [Range(date(2000, 1, 1), date(2000, 1, 3))]),
        ("nummultirange", [], []),
        ("int4multirange[]", [[Range(1, 2)], []], [[Range(1, 2)], []]),
    ],
    ids=repr,
)
async def test_a_list_of_ranges_binds_as_a_multirange(pg_dsn, pg_type, value, back):
    pool = await pgcon_connect(pg_dsn, 1)
    assert await pool.query(f"SELECT $1::{pg_type}", [value]) == [back]
    with pytest.raises(ValueError, match=f'cannot bind an integer as a range of type "{pg_type.rstrip("[]")}"'):
        await pool.query(f"SELECT $1::{pg_type}", [[[1]] if pg_type.endswith("[]") else [1]])


@pytest.mark.asyncio
async def test_dicts_lists_and_tuples_bind_as_json_text(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    # json keeps the text it is given: the dict's own key order.
    assert await pool.query("SELECT $1::json::text", [{"b": 1, "a": [None, "x"]}]) == ['{"b":1,"a":[null,"x"]}']
    assert await pool.query("SELECT $1::json::text", [[1, 2.5]]) == ["[1,2.5]"]
    assert await pool.query("SELECT $1::json::text", [(1, "a")]) == ['[1,"a"]']
    with pytest.raises(ValueError, match="cannot be bound as json"):
        await pool.query("SELECT $1::json", [{"f": math.nan}])


@pytest.mark.asyncio
async def test_a_string_with_a_nul_is_refused_before_the_statement_runs(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    await pool.batch_execute("CREATE TABLE nul (t text, b bytea)")
    tx = await pool.transaction("read_committed")
    await tx.execute("INSERT INTO nul (t) VALUES ($1)", ["kept"])
    for sql, value in [
        ("INSERT INTO nul (t) VALUES ($1)", "a\x00b"),
        ("SELECT $1::jsonb", "a\x00b"),
        ("SELECT $1::jsonb", {"k": ["a\x00"]}),
        ("SELECT $1::jsonb", {"k\x00": 1}),
    ]:
        with pytest.raises(ValueError, match="holding a NUL character cannot be sent as") as info:
            await tx.execute(sql, [value])
        assert str(info.value).startswith("parameter $1: ")
    # Nothing reached the server: the transaction goes on.
    await tx.execute("INSERT INTO nul (b) VALUES ($1::bytea)", [b"a\x00b"])
    await tx.commit()
    assert await pool.query("SELECT count(*) FROM nul", []) == [2]


@pytest.mark.asyncio
async def test_ranges_and_multiranges_users_create(pg_dsn):
    pool = await pgcon_connect(pg_dsn, 1)
    # Created after the pool opened: the first read finds them by reading the types again.
    await pool.batch_execute(
        "CREATE TYPE floatrange AS RANGE (subtype = float8, multirange_type_name = floatmultirange);"
        "CREATE DOMAIN spot AS floatrange"
    )
    assert await pool.query("SELECT '[1.5,2.5)'::floatrange", []) == [Range(1.5, 2.5)]
    assert await pool.query("SELECT '{[1,2), (3,)}'::floatmultirange", []) == [
        [Range(1.0, 2.0), Range(3.0, None, inc_lower=False)]
    ]
    assert await pool.query("SELECT ARRAY['empty'::floatrange, NULL]", []) == [[Range(empty=True), None]]
    assert await pool.query("SELECT '(,0]'::spot", []) == [Range(None, 0.0, inc_upper=True)]
    assert await pool.query("SELECT $1::floatrange", [Range(-1.0, 1.0, False, True)]) == [Range(-1.0, 1.0, False, True)]
    assert await pool.query("SELECT $1::floatmultirange", [[Range(0.5, None)]]) == [[Range(0.5, None)]]
