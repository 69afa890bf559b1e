"""Python values through the real server: converted, encoded for the parameter
type the server infers, sent in binary, decoded and converted back."""

import math
import uuid
from datetime import date, datetime, time, timedelta, timezone
from decimal import Decimal

import pytest

from zorva.datatypes import Range, RelativeDuration

native = pytest.importorskip("values_native", reason="test-only modules not built (build/cpp/pytest_native)")

PLUS_ONE = timezone(timedelta(hours=1))
UTC = timezone.utc
U = uuid.UUID("12345678-9abc-def0-1234-56789abcdef0")


@pytest.mark.parametrize(
    "pg_type, value, back",
    [
        ("bool", True, True),
        ("int2", -5, -5),
        ("int4", 2**31 - 1, 2**31 - 1),
        ("int8", -(2**63), -(2**63)),
        ("float8", 1.25, 1.25),
        ("float4", 1.5, 1.5),
        ("text", "t\u00e9xt \U0001f600", "t\u00e9xt \U0001f600"),
        ("bytea", b"\x00\xff", b"\x00\xff"),
        ("uuid", U, U),
        ("numeric", Decimal("1.50"), Decimal("1.50")),
        ("numeric", Decimal("-123456789012345678901234567890.000000001"),
         Decimal("-123456789012345678901234567890.000000001")),
        ("numeric", Decimal("1E+3"), Decimal("1000")),
        ("numeric", Decimal("1.5E-7"), Decimal("0.00000015")),
        ("numeric", Decimal("Infinity"), Decimal("Infinity")),
        ("numeric", Decimal("-Infinity"), Decimal("-Infinity")),
        ("interval", timedelta(days=1, seconds=2, microseconds=3), timedelta(days=1, seconds=2, microseconds=3)),
        ("interval", timedelta(microseconds=-1), timedelta(microseconds=-1)),
        ("interval", timedelta(days=-40, hours=5), timedelta(days=-40, hours=5)),
        ("interval", RelativeDuration(1, 2, 3), RelativeDuration(1, 2, 3)),
        ("interval", RelativeDuration(-13, 0, -1), RelativeDuration(-13, 0, -1)),
        ("interval", RelativeDuration(0, 5, 0), timedelta(days=5)),
        ("date", date(1, 1, 1), date(1, 1, 1)),
        ("date", date(9999, 12, 31), date(9999, 12, 31)),
        ("date", date(2024, 2, 29), date(2024, 2, 29)),
        ("time", time(0, 0), time(0, 0)),
        ("time", time(23, 59, 59, 999999), time(23, 59, 59, 999999)),
        ("timestamp", datetime(1, 1, 1), datetime(1, 1, 1)),
        ("timestamp", datetime(1999, 12, 31, 23, 59, 59, 999999), datetime(1999, 12, 31, 23, 59, 59, 999999)),
        ("timestamp", datetime(9999, 12, 31, 23, 59, 59, 999999), datetime(9999, 12, 31, 23, 59, 59, 999999)),
        ("timestamptz", datetime(2000, 1, 1, 0, 30, tzinfo=PLUS_ONE), datetime(1999, 12, 31, 23, 30, tzinfo=UTC)),
        ("int8[]", [1, None, 3], [1, None, 3]),
        ("text[]", [], []),
        ("uuid[]", [U], [U]),
        ("jsonb", {"b": [1, 2.5, None, "x", True], "a": {}}, {"a": {}, "b": [1, 2.5, None, "x", True]}),
        # A list is a JSON array, as a tuple is.
        ("jsonb", [1, {"a": None}, []], [1, {"a": None}, []]),
        ("jsonb[]", [[1], {"a": 1}, None], [[1], {"a": 1}, None]),
        ("int4range", Range(1, 10), Range(1, 10)),
        # Discrete ranges come back in PostgreSQL's canonical [) form.
        ("int4range", Range(1, 10, inc_lower=False, inc_upper=True), Range(2, 11)),
        ("int8range", Range(None, 5), Range(None, 5)),
        ("int4range", Range(empty=True), Range(empty=True)),
        ("int4range", Range(5, 5), Range(empty=True)),
        ("numrange", Range(Decimal("1.5"), Decimal("2.5"), False, True), Range(Decimal("1.5"), Decimal("2.5"), False, True)),
        ("daterange", Range(None, date(2000, 1, 1)), Range(None, date(2000, 1, 1))),
        ("tsrange", Range(datetime(2000, 1, 1), None), Range(datetime(2000, 1, 1), None)),
        (
            "tstzrange",
            Range(datetime(2020, 1, 1, tzinfo=PLUS_ONE), datetime(2021, 1, 1, tzinfo=UTC)),
            Range(datetime(2019, 12, 31, 23, tzinfo=UTC), datetime(2021, 1, 1, tzinfo=UTC)),
        ),
        ("int8", None, None),
        # Nested lists of one length are the rows of a multidimensional array.
        ("int4[]", [[1, 2], [3, None]], [[1, 2], [3, None]]),
        ("text[]", [[["a"], ["b"]]], [[["a"], ["b"]]]),
        ("int4[]", [[], []], []),
    ],
    ids=repr,
)
def test_round_trip_through_the_server(server_dsn, pg_type, value, back):
    result = native.server_roundtrip(server_dsn, f"SELECT $1::{pg_type}", value)
    assert result == back
    assert type(result) is type(back)


def test_special_numerics_through_the_server(server_dsn):
    assert native.server_roundtrip(server_dsn, "SELECT $1::numeric", Decimal("NaN")).is_nan()
    assert math.isnan(native.server_roundtrip(server_dsn, "SELECT $1::float8", math.nan))
    # A fraction inside jsonb comes back as a float.
    assert native.server_roundtrip(server_dsn, "SELECT $1::jsonb", {"n": 1.5})["n"] == 1.5


@pytest.mark.parametrize(
    "sql, value, text",
    [
        ("SELECT $1::timestamptz::text", datetime(2000, 1, 1, tzinfo=PLUS_ONE), "1999-12-31 23:00:00+00"),
        ("SELECT $1::timestamp::text", datetime(1970, 1, 1, 0, 0, 0, 1), "1970-01-01 00:00:00.000001"),
        ("SELECT $1::timestamp::text", datetime(1, 1, 1), "0001-01-01 00:00:00"),
        ("SELECT $1::date::text", date(1970, 1, 1), "1970-01-01"),
        ("SELECT $1::date::text", date(1600, 2, 29), "1600-02-29"),
        ("SELECT $1::time::text", time(12, 34, 56, 789), "12:34:56.000789"),
        ("SELECT $1::interval::text", timedelta(microseconds=-1), "P-1DT23H59M59.999999S"),
        ("SELECT $1::interval::text", RelativeDuration(14, -3, 1), "P1Y2M-3DT0.000001S"),
        ("SELECT $1::numeric::text", Decimal("-0.0100"), "-0.0100"),
        ("SELECT $1::uuid::text", U, "12345678-9abc-def0-1234-56789abcdef0"),
        ("SELECT $1::tstzrange::text", Range(datetime(2020, 1, 1, tzinfo=UTC), None, True, False),
         '["2020-01-01 00:00:00+00",)'),
        ("SELECT $1::jsonb::text", {"k": [1, None]}, '{"k": [1, null]}'),
    ],
    ids=repr,
)
def test_the_server_reads_what_was_meant(server_dsn, sql, value, text):
    assert native.server_roundtrip(server_dsn, sql, value) == text
