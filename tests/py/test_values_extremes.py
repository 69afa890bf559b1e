"""Values at the edges of what PostgreSQL holds, through PgconPool on the real
server: statements with tens of thousands of parameters, floats beyond float4,
NaN and infinities bound into jsonb, jsonb numbers beyond a double, the widest
numerics, and sslmode settings libpq would refuse."""

import math
from datetime import date, datetime, time, timedelta, timezone
from decimal import Decimal
from urllib.parse import urlsplit

import pytest

from zorva._core import HydrationRegistry, SchemaDescriptor, export_stdlib, hydrate, pgcon_connect, rows_to_json
from zorva._core import compile as compile_vexl
from zorva.datatypes import Range, RelativeDuration
from zorva.exceptions import ConnectionFailedError, QueryError

INF = math.inf
NAN = math.nan


def _sum_sql(n):
    rows = ", ".join(f"(${i})" for i in range(2, n + 1))
    return f"SELECT sum(v)::int8 FROM (VALUES ($1::int8){', ' if rows else ''}{rows}) t(v)"


async def _one_connection(dsn):
    # One connection, so a later call shows the same connection still works.
    return await pgcon_connect(dsn, 1)


# ---- parameter counts --------------------------------------------------------


@pytest.mark.parametrize("n", [7498, 7499, 10_000, 65_535])
@pytest.mark.asyncio
async def test_statements_take_up_to_65535_parameters(pg_dsn, n):
    pool = await _one_connection(pg_dsn)
    sql = _sum_sql(n)
    params = list(range(1, n + 1))
    assert await pool.query(sql, params) == [n * (n + 1) // 2]
    # Again on the same connection, from its statement cache.
    assert await pool.query_named(sql, params[::-1]) == [{"sum": n * (n + 1) // 2}]


@pytest.mark.asyncio
async def test_a_ten_thousand_row_insert(pg_dsn):
    pool = await _one_connection(pg_dsn)
    await pool.batch_execute("CREATE TABLE item (id int8 PRIMARY KEY, name text)")
    rows = 10_000
    sql = "INSERT INTO item VALUES " + ", ".join(f"(${2 * i + 1}, ${2 * i + 2})" for i in range(rows))
    params = [v for i in range(rows) for v in (i, f"n{i}")]
    assert await pool.execute(sql, params) == rows
    assert await pool.query("SELECT count(*) FROM item WHERE name = 'n' || id", []) == [rows]


@pytest.mark.parametrize("method", ["query", "execute", "query_named"])
@pytest.mark.asyncio
async def test_more_than_65535_parameters_are_refused(pg_dsn, method):
    pool = await _one_connection(pg_dsn)
    await pool.batch_execute("CREATE TABLE hits (n int8)")
    sql = "INSERT INTO hits SELECT sum(v) FROM (VALUES " + ", ".join(f"(${i}::int8)" for i in range(1, 65537)) + ") t(v)"
    with pytest.raises(QueryError) as info:
        await getattr(pool, method)(sql, list(range(65536)))
    assert str(info.value) == "a statement can take at most 65535 parameters, but 65536 were given"
    assert not hasattr(info.value, "sqlstate")
    assert await pool.query("SELECT count(*) FROM hits", []) == [0]


@pytest.mark.asyncio
async def test_a_parameter_count_that_does_not_match_the_text(pg_dsn):
    pool = await _one_connection(pg_dsn)
    # The statement has 8000 parameters whatever the call gives: that mismatch,
    # not a lost connection.
    with pytest.raises(QueryError, match="^expected 8000 parameters but got 1$"):
        await pool.query(_sum_sql(8000), [1])
    assert await pool.query("SELECT $1::int8", [7]) == [7]


# ---- float4 --------------------------------------------------------------------


@pytest.mark.parametrize(
    "value, back",
    [
        (1.5, 1.5),
        (3.4028235e38, 3.4028234663852886e38),  # the largest single
        (-3.4028235e38, -3.4028234663852886e38),
        (1e-45, 1.401298464324817e-45),  # the least single, not a multiple of it
        (-1e-45, -1.401298464324817e-45),
        (-0.0, -0.0),
        (INF, INF),
        (-INF, -INF),
    ],
)
@pytest.mark.asyncio
async def test_float4_values_that_fit(pg_dsn, value, back):
    pool = await _one_connection(pg_dsn)
    assert await pool.query("SELECT $1::float4", [value]) == [back]


@pytest.mark.asyncio
async def test_float4_nan_passes(pg_dsn):
    pool = await _one_connection(pg_dsn)
    [back] = await pool.query("SELECT $1::float4", [NAN])
    assert math.isnan(back)


@pytest.mark.asyncio
async def test_integers_bind_as_floats_and_as_domains_over_numbers(pg_dsn):
    pool = await _one_connection(pg_dsn)
    await pool.batch_execute(
        "CREATE DOMAIN posint AS int4 CHECK (VALUE > 0);"
        "CREATE DOMAIN small AS int2;"
        "CREATE DOMAIN ratio AS float4;"
        "CREATE DOMAIN amount AS numeric(10, 2) CHECK (VALUE >= 0);"
        "CREATE TABLE n (i posint, s small, r ratio, a amount, f float8, g float4)"
    )
    # An int for a float column, or for a domain over a number, is that
    # number, as the server's own casts make it.
    assert await pool.execute("INSERT INTO n VALUES ($1, $2, $3, $4, $5, $6)", [5, -3, 2, 7, 3, 2**24 + 1]) == 1
    assert await pool.execute("INSERT INTO n (r, a) VALUES ($1, $2)", [0.5, 2.255]) == 1
    rows = await pool.query("SELECT row(i, s, r, a, f, g) FROM n ORDER BY i NULLS LAST", [])
    assert rows == [(5, -3, 2.0, Decimal("7.00"), 3.0, 16777216.0), (None, None, 0.5, Decimal("2.26"), None, None)]
    # The domain's own check still runs on the server, and the base type's
    # range on the client.
    with pytest.raises(QueryError) as info:
        await pool.execute("INSERT INTO n (i) VALUES ($1)", [0])
    assert info.value.sqlstate == "23514"
    with pytest.raises(ValueError, match='integer 40000 is out of range for type "small"'):
        await pool.execute("INSERT INTO n (s) VALUES ($1)", [40000])
    # An OID, as catalogue lookups take it.
    [table_oid] = await pool.query("SELECT 'n'::regclass::oid", [])
    assert await pool.query("SELECT relname::text FROM pg_class WHERE oid = $1", [table_oid]) == ["n"]
    with pytest.raises(ValueError, match='integer -1 is out of range for type "oid"'):
        await pool.query("SELECT $1::oid", [-1])


@pytest.mark.parametrize(
    "sql, params, message",
    [
        ("SELECT ($1::float4)::text", [4.1e40], 'parameter $1: 4.1e40 is out of range for type "float4"'),
        ("SELECT $1::int8, $2::float4", [1, -3.5e38], 'parameter $2: -3.5e38 is out of range for type "float4"'),
        ("SELECT $1::text, $2::int8, $3::float4[]", ["a", 2, [1.0, None, 1e39]],
         'parameter $3: 1e39 is out of range for type "float4"'),
        # Below the least single: the server refuses such an input too,
        # rather than store a zero.
        ("SELECT ($1::float4)::text", [1e-50], 'parameter $1: 1e-50 is out of range for type "float4"'),
        ("SELECT $1::float4[]", [[1.0, -1e-46]], 'parameter $1: -1e-46 is out of range for type "float4"'),
    ],
)
@pytest.mark.parametrize("method", ["query", "execute", "query_named"])
@pytest.mark.asyncio
async def test_finite_floats_beyond_float4_are_refused(pg_dsn, method, sql, params, message):
    pool = await _one_connection(pg_dsn)
    with pytest.raises(ValueError) as info:
        await getattr(pool, method)(sql, params)
    assert type(info.value) is ValueError
    assert str(info.value) == message
    assert await pool.query("SELECT 1::int8", []) == [1]


@pytest.mark.asyncio
async def test_a_refused_parameter_runs_nothing(pg_dsn):
    pool = await _one_connection(pg_dsn)
    await pool.batch_execute("CREATE TABLE m (id int8, f float4, doc jsonb)")
    with pytest.raises(ValueError, match=r"^parameter \$2: "):
        await pool.execute("INSERT INTO m VALUES ($1, $2, $3)", [1, 1e39, {}])
    with pytest.raises(ValueError, match=r"^parameter \$3: "):
        await pool.execute("INSERT INTO m VALUES ($1, $2, $3)", [2, 1.0, {"x": NAN}])
    assert await pool.query("SELECT count(*) FROM m", []) == [0]
    assert await pool.execute("INSERT INTO m VALUES ($1, $2, $3)", [3, 1.0, {"x": 1.0}]) == 1


# ---- jsonb -----------------------------------------------------------------------


NO_NAN = " cannot be bound as jsonb: JSON numbers have no NaN or infinity"


@pytest.mark.parametrize(
    "value, shown",
    [
        ({"f": NAN}, "NaN"),
        ({"f": INF}, "inf"),
        ({"f": -INF}, "-inf"),
        ({"a": [1, {"b": [2.5, NAN]}]}, "NaN"),
        ((1.0, INF), "inf"),  # a tuple is bound to jsonb as an array
        ({"r": Range(0.0, INF)}, "inf"),
    ],
    ids=repr,
)
@pytest.mark.asyncio
async def test_nan_and_infinities_are_refused_as_jsonb(pg_dsn, value, shown):
    pool = await _one_connection(pg_dsn)
    with pytest.raises(ValueError) as info:
        await pool.query("SELECT $1::int8, $2::jsonb", [1, value])
    assert type(info.value) is ValueError
    assert str(info.value) == f"parameter $2: {shown}{NO_NAN}"
    assert await pool.query("SELECT 1::int8", []) == [1]


@pytest.mark.parametrize(
    "value, kind",
    [
        ({"at": datetime(2020, 1, 1)}, "a timestamp"),
        ({"at": datetime(2020, 1, 1, tzinfo=timezone.utc)}, "a timestamptz"),
        ([date(2020, 1, 1)], "a date"),
        ({"a": {"t": time(1, 2)}}, "a time"),
        ((1, timedelta(days=1)), "an interval"),
        ({"b": b"\x00"}, "a byte string"),
        ({"r": Range(1, 2)}, "a range"),
    ],
    ids=repr,
)
@pytest.mark.parametrize("pg_type", ["jsonb", "json"])
@pytest.mark.asyncio
async def test_values_json_has_no_form_of_are_refused_inside_json(pg_dsn, value, kind, pg_type):
    pool = await _one_connection(pg_dsn)
    await pool.batch_execute("CREATE TABLE docs (doc jsonb)")
    # Stored, a date was an object of its day count and bytes their bare hex
    # digits, which read back as something other than the value given.
    with pytest.raises(ValueError) as info:
        await pool.execute(f"INSERT INTO docs VALUES ($1::{pg_type})", [value])
    assert str(info.value) == f"parameter $1: {kind} cannot be bound inside {pg_type}: JSON has no such value; give its text"
    assert await pool.query("SELECT count(*) FROM docs", []) == [0]
    # Their text is what JSON holds.
    assert await pool.execute(f"INSERT INTO docs VALUES ($1::{pg_type})", [{"at": "2020-01-01"}]) == 1


@pytest.mark.asyncio
async def test_finite_floats_and_non_finite_columns_still_pass(pg_dsn):
    pool = await _one_connection(pg_dsn)
    # jsonb keeps the number 1e300 exactly and writes it out as an integer.
    assert await pool.query("SELECT $1::jsonb", [{"f": 1e300, "g": -0.5}]) == [{"f": 10**300, "g": -0.5}]
    # Outside JSON the non-finite floats have their own values.
    [nan, inf] = (await pool.query_named("SELECT $1::float8 AS a, $2::float8 AS b", [NAN, INF]))[0].values()
    assert math.isnan(nan) and inf == INF


@pytest.mark.parametrize(
    "sql, back",
    [
        # jsonb holds 1e400 exactly and writes it as an integer, which
        # keeps every digit; a fraction is read as the nearest float.
        ("SELECT '{\"n\": 1e400}'::jsonb", {"n": 10**400}),
        ("SELECT '[1e400, -1e400, 1e-400, 1.5, 2]'::jsonb", [10**400, -(10**400), 0.0, 1.5, 2]),
        ("SELECT '{\"s\": \"1e400\", \"n\": 1e400}'::jsonb", {"s": "1e400", "n": 10**400}),
        ("SELECT '1e400'::jsonb", 10**400),
        ("SELECT ARRAY['1e400'::jsonb, '1'::jsonb]", [10**400, 1]),
        ("SELECT '[12345678901234567890123, -9223372036854775809, 1.0e1]'::jsonb",
         [12345678901234567890123, -9223372036854775809, 10.0]),
    ],
)
@pytest.mark.asyncio
async def test_jsonb_numbers_beyond_a_double_are_read(pg_dsn, sql, back):
    pool = await _one_connection(pg_dsn)
    assert await pool.query(sql, []) == [back]
    assert await pool.query_named(sql.replace("SELECT ", "SELECT 1::int8 AS k, ", 1) + " AS v", []) == [
        {"k": 1, "v": back}
    ]


# ---- dates, times and intervals Python has no value for --------------------


@pytest.mark.parametrize(
    "sql, message",
    [
        ("SELECT 'infinity'::date", "the date infinity has no datetime.date value"),
        ("SELECT ARRAY['-infinity'::date]", "the date -infinity has no datetime.date value"),
        ("SELECT 'infinity'::timestamp", "the timestamp infinity has no datetime.datetime value"),
        ("SELECT '-infinity'::timestamptz", "the timestamptz -infinity has no datetime.datetime value"),
        ("SELECT '[2020-01-01,infinity]'::daterange", "the date infinity has no datetime.date value"),
        ("SELECT '0044-03-15 BC'::date", "the date 0044-03-15 BC is outside the years 1 to 9999 that datetime.date holds"),
        ("SELECT '10000-01-01 12:00:00.5'::timestamp",
         "the timestamp 10000-01-01 12:00:00.500000 is outside the years 1 to 9999 that datetime.datetime holds"),
        ("SELECT '0001-12-31 23:00:00+02 BC'::timestamptz",
         "the timestamptz 0001-12-31 21:00:00+00 BC is outside the years 1 to 9999 that datetime.datetime holds"),
        ("SELECT '24:00:00'::time", "the time 24:00:00 is outside the day that datetime.time holds"),
        ("SELECT 'infinity'::interval", "the interval infinity has no Python value"),
        ("SELECT row('-infinity'::interval)", "the interval -infinity has no Python value"),
    ],
)
@pytest.mark.asyncio
async def test_values_python_has_no_value_for_are_refused_by_name(pg_dsn, sql, message):
    pool = await _one_connection(pg_dsn)
    with pytest.raises(ValueError) as info:
        await pool.query(sql, [])
    assert type(info.value) is ValueError
    assert str(info.value).startswith(message)
    # Not a duration of some 178 million years, nor another year than the value's.
    assert await pool.query("SELECT '1 year 2 mons'::interval = $1", [RelativeDuration(14, 0, 0)]) == [True]


@pytest.mark.asyncio
async def test_an_interval_past_timedelta_overflows_as_its_constructor_does(pg_dsn):
    pool = await _one_connection(pg_dsn)
    with pytest.raises(OverflowError, match="^the interval of 1000000000 days and 0 microseconds is outside the"):
        await pool.query("SELECT '1000000000 days'::interval", [])


@pytest.mark.asyncio
async def test_the_same_values_as_result_json(pg_dsn):
    pool = await _one_connection(pg_dsn)
    await pool.batch_execute(export_stdlib())
    schema = SchemaDescriptor()
    compiled = compile_vexl("select <cal::relative_duration>'infinity'", schema)
    rows = await pool.query_compiled(compiled, [])
    assert rows_to_json(rows, compiled) == ['"infinity"']
    with pytest.raises(ValueError, match="^the interval infinity has no Python value$"):
        hydrate(rows, compiled, HydrationRegistry({}, {}))
    # A JSON document's numbers as it holds them: no digit of a big integer or
    # a long fraction rounded through a float.
    text = '{"f": 0.1000000000000000055511151231257827, "n": 12345678901234567890123}'
    compiled = compile_vexl(f"select to_json('{text}')", schema)
    rows = await pool.query_compiled(compiled, [])
    assert rows_to_json(rows, compiled) == [text]
    assert hydrate(rows, compiled, HydrationRegistry({}, {})) == [{"n": 12345678901234567890123, "f": 0.1}]


# ---- numeric -----------------------------------------------------------------


WIDEST = [
    "9" * 131069,
    "9" * 131072,
    "-" + "9" * 131072 + "." + "9" * 16383,
    "1" + "0" * 131071 + "." + "0" * 16382 + "1",
    "0." + "0" * 16382 + "1",
]


@pytest.mark.parametrize("text", WIDEST, ids=lambda t: f"{t[:4]}..{len(t)}")
@pytest.mark.asyncio
async def test_the_widest_numerics_read_and_bind_exactly(pg_dsn, text):
    pool = await _one_connection(pg_dsn)
    # Read: the server's own value.
    [read] = await pool.query("SELECT $1::text::numeric", [text])
    assert read == Decimal(text)
    # Bound: the server reads the value we meant, digit for digit.
    assert await pool.query("SELECT $1::numeric::text = $2", [Decimal(text), text]) == [True]
    [back] = await pool.query("SELECT $1::numeric", [Decimal(text)])
    assert back == Decimal(text) and back.as_tuple() == Decimal(text).as_tuple()


@pytest.mark.asyncio
async def test_numerics_beyond_the_limits_are_still_refused(pg_dsn):
    pool = await _one_connection(pg_dsn)
    for text, reason in [
        ("9" * 131073, "too many digits before the decimal point"),
        ("1e-16384", "too many digits after the decimal point"),
    ]:
        with pytest.raises(ValueError) as info:
            await pool.query("SELECT $1::numeric", [Decimal(text)])
        assert str(info.value).startswith("parameter $1: ")
        assert str(info.value).endswith(reason)


# ---- sslmode -------------------------------------------------------------------


def _with_sslmode(dsn, mode):
    return dsn + ("&" if urlsplit(dsn).query else "?") + f"sslmode={mode}"


@pytest.mark.parametrize("mode", ["bogus", "requir", "Require", "verify_full"])
@pytest.mark.asyncio
async def test_unknown_ssl_modes_are_refused(server_dsn, mode):
    with pytest.raises(ConnectionFailedError) as info:
        await pgcon_connect(_with_sslmode(server_dsn, mode), 1)
    assert str(info.value) == f'invalid sslmode value: "{mode}"'
    assert not hasattr(info.value, "sqlstate")


@pytest.mark.parametrize("mode", ["disable", "allow", "prefer"])
@pytest.mark.asyncio
async def test_modes_that_allow_plain_connections_connect(server_dsn, mode):
    pool = await pgcon_connect(_with_sslmode(server_dsn, mode), 1)
    assert await pool.query("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()", []) == [False]


@pytest.mark.parametrize("mode", ["require", "verify-ca", "verify-full"])
@pytest.mark.asyncio
async def test_modes_that_need_tls_keep_their_refusal(server_dsn, mode):
    with pytest.raises(ConnectionFailedError, match="connections do not use TLS"):
        await pgcon_connect(_with_sslmode(server_dsn, mode), 1)
