"""Python values to DecodedValue and back, through the test-only module values_native.

DecodedValues are shown by their diagnostic text, e.g. I64(5) or Array([Null])."""

import collections
import enum
import math
import os
import re
import subprocess
import sys
import textwrap
import uuid
from datetime import date, datetime, time, timedelta, timezone
from decimal import Decimal

import pytest

from zorva.datatypes import Range, RelativeDuration

native = pytest.importorskip("values_native", reason="test-only modules not built (build/cpp/pytest_native)")


class Colour(enum.IntEnum):
    RED = 3


class Float(float):
    pass


class Text(str):
    pass


Pair = collections.namedtuple("Pair", "a b")
PLUS_ONE = timezone(timedelta(hours=1))
U = uuid.UUID("12345678-9abc-def0-1234-56789abcdef0")
U_BYTES = "[18, 52, 86, 120, 154, 188, 222, 240, 18, 52, 86, 120, 154, 188, 222, 240]"


@pytest.mark.parametrize(
    "value, text",
    [
        (None, "Null"),
        (True, "Bool(true)"),
        (False, "Bool(false)"),
        (0, "I64(0)"),
        (-(2**63), "I64(-9223372036854775808)"),
        (2**63 - 1, "I64(9223372036854775807)"),
        (Colour.RED, "I64(3)"),
        (1.5, "F64(1.5)"),
        (Float(2), "F64(2.0)"),
        ('a"\u00e9', 'Str("a\\"\u00e9")'),
        (Text("t"), 'Str("t")'),
        (b"\x01\x02", "Bytes([1, 2])"),
        (b"", "Bytes([])"),
        # A bytearray is a sequence of small ints, not a byte string.
        (bytearray(b"\x01\x02"), "Composite([I64(1), I64(2)])"),
        (U, f"Uuid({U_BYTES})"),
        (Decimal("1E+3"), 'Decimal("1E+3")'),
        (Decimal("NaN"), 'Decimal("NaN")'),
        (Decimal("-0"), 'Decimal("-0")'),
        (Decimal("1.50"), 'Decimal("1.50")'),
        (timedelta(days=1, seconds=2, microseconds=3), "Interval { months: 0, days: 1, microseconds: 2000003 }"),
        # Python's normalised form: days -1, then a positive remainder.
        (timedelta(microseconds=-1), "Interval { months: 0, days: -1, microseconds: 86399999999 }"),
        (RelativeDuration(1, 2, 3), "Interval { months: 1, days: 2, microseconds: 3 }"),
        (RelativeDuration(-1, -2, -3), "Interval { months: -1, days: -2, microseconds: -3 }"),
        (datetime(2000, 1, 1), "Timestamp(0)"),
        (datetime(1999, 12, 31, 23, 59, 59, 999999), "Timestamp(-1)"),
        (datetime(1970, 1, 1), "Timestamp(-946684800000000)"),
        (datetime(2000, 1, 1, tzinfo=PLUS_ONE), "Timestamptz(-3600000000)"),
        (datetime(2000, 1, 1, tzinfo=timezone.utc), "Timestamptz(0)"),
        (datetime(9999, 12, 31, 23, 59, 59, 999999), "Timestamp(252455615999999999)"),
        (datetime(1, 1, 1), "Timestamp(-63082281600000000)"),
        (date(2000, 1, 1), "Date(0)"),
        (date(1970, 1, 1), "Date(-10957)"),
        (date(2000, 3, 1), "Date(60)"),
        (time(12, 0), "Time(43200000000)"),
        (time(23, 59, 59, 999999), "Time(86399999999)"),
        ([], "Array([])"),
        ((), "Composite([])"),
        ([1, None], "Array([I64(1), Null])"),
        ({"a": 1, "b": [1, 2]}, 'Object([("a", I64(1)), ("b", Array([I64(1), I64(2)]))])'),
        ({"b": 1, "a": 2}, 'Object([("b", I64(1)), ("a", I64(2))])'),
        ((1, "x"), 'Composite([I64(1), Str("x")])'),
        (Pair(1, 2), "Composite([I64(1), I64(2)])"),
        (range(3), "Composite([I64(0), I64(1), I64(2)])"),
        (set(), "Composite([])"),
        (Range(1, 10), "Range { lower: Some(I64(1)), upper: Some(I64(10)), inc_lower: true, inc_upper: false, "
                       "empty: false }"),
        (Range(None, 5, inc_upper=True), "Range { lower: None, upper: Some(I64(5)), inc_lower: false, "
                                         "inc_upper: true, empty: false }"),
        (Range(empty=True), "Range { lower: None, upper: None, inc_lower: false, inc_upper: false, empty: true }"),
        (Range(date(2000, 1, 1), None), "Range { lower: Some(Date(0)), upper: None, inc_lower: true, "
                                        "inc_upper: false, empty: false }"),
    ],
)
def test_python_to_decoded(value, text):
    assert native.to_cached(value) == text


def test_a_datetime_is_never_taken_for_a_date():
    assert native.to_cached(datetime(2000, 1, 2)).startswith("Timestamp(")


class BadUuidLength(uuid.UUID):
    @property
    def bytes(self):
        return b"\x00" * 15


class TextUuid(uuid.UUID):
    @property
    def bytes(self):
        return "0" * 16


class IntFlagRange(Range):
    inc_lower = 1  # overrides the bool property


class Unsized:
    pass


class BrokenItems:
    def __len__(self):
        return 2

    def __getitem__(self, i):
        raise IndexError("no items")


def _generator():
    yield 1


@pytest.mark.parametrize(
    "value, exc, message",
    [
        (2**63, OverflowError, None),
        (-(2**63) - 1, OverflowError, None),
        (RelativeDuration(2**31, 0, 0), OverflowError, None),
        (RelativeDuration(0, 0, 2**63), OverflowError, None),
        (
            time(12, 0, tzinfo=timezone.utc),
            ValueError,
            "cannot bind a timezone-aware datetime.time \u2014 PostgreSQL `time` (cal::local_time) has no timezone",
        ),
        (Unsized(), ValueError, "cannot convert a value of type Unsized to a database value"),
        (_generator(), ValueError, "cannot convert a value of type generator to a database value"),
        (object(), ValueError, "cannot convert a value of type object to a database value"),
        ({1: "a"}, TypeError, None),
        ({1, 2}, TypeError, "'set' object is not subscriptable"),
        (BrokenItems(), IndexError, "no items"),
        ("\ud800", UnicodeEncodeError, None),
        (IntFlagRange(1, 2), TypeError, None),
        (TextUuid(int=1), TypeError, None),
        (BadUuidLength(int=1), ValueError, "a UUID must be 16 bytes long, but the 'bytes' of this 'BadUuidLength' "
                                           "are 15 bytes long"),
        # An element's failure is the failure of the whole value.
        ([1, object()], ValueError, "cannot convert a value of type object to a database value"),
        ({"a": [2**64]}, OverflowError, None),
        (Range(1, object()), ValueError, "cannot convert a value of type object to a database value"),
    ],
)
def test_conversion_errors(value, exc, message):
    with pytest.raises(exc) as info:
        native.to_cached(value)
    if message is not None:
        assert str(info.value) == message


def test_an_instance_check_that_raises_is_the_error():
    class Liar:
        @property
        def __class__(self):
            raise KeyError("class")

    with pytest.raises(KeyError):
        native.to_cached(Liar())


def test_self_containing_and_very_deep_values_raise_recursion_error():
    loop = []
    loop.append(loop)
    with pytest.raises(RecursionError):
        native.to_cached(loop)
    deep = []
    for _ in range(100_000):
        deep = [deep]
    with pytest.raises(RecursionError):
        native.to_cached(deep)
    mapping = {}
    mapping["self"] = mapping
    with pytest.raises(RecursionError):
        native.to_cached(mapping)


def test_dict_changed_while_converting_does_not_crash():
    data = {"a": 1}

    class Grows:
        def __len__(self):
            data.update({f"k{i}": i for i in range(100)})
            return 0

    data["b"] = Grows()
    data["c"] = 3
    # Which pairs the conversion sees after the change is the dict's business;
    # it must end with a value, never read freed memory.
    assert native.to_cached(data).startswith('Object([("a", I64(1)), ("b", Composite([]))')


@pytest.mark.parametrize(
    "value",
    [
        None,
        True,
        False,
        0,
        -(2**63),
        1.25,
        float("inf"),
        "",
        "text \u00e9 \U0001f600",
        b"\x00\xff",
        U,
        Decimal("123.4500"),
        Decimal("-1E+10"),
        Decimal("Infinity"),
        timedelta(0),
        timedelta(days=-3, microseconds=5),
        timedelta(days=999999999, hours=23),
        timedelta(days=-999999999),
        RelativeDuration(1, 0, 0),
        RelativeDuration(-14, 3, -5),
        date(1, 1, 1),
        date(9999, 12, 31),
        date(2024, 2, 29),
        time(0, 0),
        time(23, 59, 59, 999999),
        datetime(1, 1, 1),
        datetime(9999, 12, 31, 23, 59, 59, 999999),
        datetime(1969, 7, 20, 20, 17, 40),
        datetime(2024, 2, 29, 12, 0, tzinfo=timezone.utc),
        [1, [2, [3]], []],
        (1, ("x", None), ()),
        {"a": {"b": [1.5, None]}, "": True},
        Range(1, 10),
        Range(None, 10, inc_upper=True),
        Range(1, None),
        Range(None, None),
        Range(empty=True),
        Range(datetime(2020, 1, 1, tzinfo=timezone.utc), datetime(2021, 1, 1, tzinfo=timezone.utc)),
        Range(Decimal("1.5"), Decimal("2.5"), inc_lower=False, inc_upper=True),
        [Range(1, 2), Range(5, 6)],
    ],
    ids=repr,
)
def test_round_trip(value):
    back = native.roundtrip(value)
    assert back == value
    assert type(back) is type(value)


@pytest.mark.parametrize(
    "value, back",
    [
        (Colour.RED, 3),
        (Float(2.5), 2.5),
        (Text("t"), "t"),
        (Pair(1, 2), (1, 2)),
        (range(2), (0, 1)),
        (bytearray(b"ab"), (97, 98)),
        # An interval without months comes back as a timedelta.
        (RelativeDuration(0, 1, 2), timedelta(days=1, microseconds=2)),
        # An aware datetime comes back as the same instant in UTC.
        (datetime(2000, 1, 1, 0, 30, tzinfo=PLUS_ONE), datetime(1999, 12, 31, 23, 30, tzinfo=timezone.utc)),
    ],
    ids=repr,
)
def test_round_trip_to_the_plain_kind(value, back):
    result = native.roundtrip(value)
    assert result == back
    assert type(result) is type(back)


def test_decimal_nan_round_trips():
    assert native.roundtrip(Decimal("NaN")).is_nan()


def test_aware_datetimes_come_back_in_utc():
    back = native.roundtrip(datetime(2020, 6, 1, 12, tzinfo=PLUS_ONE))
    assert back.tzinfo is timezone.utc
    assert back == datetime(2020, 6, 1, 11, tzinfo=timezone.utc)


@pytest.mark.parametrize(
    "desc, expected",
    [
        (("Timestamp", -1), datetime(1999, 12, 31, 23, 59, 59, 999999)),
        (("Timestamp", -86_400_000_000), datetime(1999, 12, 31)),
        (("Timestamptz", 0), datetime(2000, 1, 1, tzinfo=timezone.utc)),
        (("Date", -1), date(1999, 12, 31)),
        (("Date", -730_119), date(1, 1, 1)),
        (("Time", 1), time(0, 0, 0, 1)),
        (("Interval", 0, 1, 2_000_003), timedelta(days=1, seconds=2, microseconds=3)),
        (("Interval", 0, 0, -1), timedelta(microseconds=-1)),
        # Microseconds beyond a day stay microseconds until Python normalises them.
        (("Interval", 0, 1, 90_000_000_000), timedelta(days=2, seconds=3600)),
        (("Interval", 1, 0, 0), RelativeDuration(1, 0, 0)),
        (("Object", [("a", ("I64", 1)), ("a", ("I64", 2))]), {"a": 2}),
        (("Object", [("b", ("Null",)), ("a", ("Bool", True))]), {"b": None, "a": True}),
        (("JsonNumber", "1.5"), 1.5),
        # An integer keeps every digit, as Python's JSON reader gives it.
        (("JsonNumber", "12345678901234567890"), 12345678901234567890),
        (("JsonNumber", "-123456789012345678901234567890"), -123456789012345678901234567890),
        (("JsonNumber", "1.0"), 1.0),
        (("JsonNumber", "1e2"), 100.0),
        (("JsonNumber", "1e400"), math.inf),
        (("JsonNumber", "-1e400"), -math.inf),
        (("Range", None, ("I64", 5), False, True, False), Range(None, 5, inc_upper=True)),
        (("Range", None, None, False, False, True), Range(empty=True)),
        (("Uuid", U.bytes), U),
        (("Composite", [("Str", "x"), ("Array", [])]), ("x", [])),
        (("Decimal", "-0.000"), Decimal("-0.000")),
    ],
    ids=repr,
)
def test_decoded_to_python(desc, expected):
    result = native.from_desc(desc)
    assert result == expected
    assert type(result) is type(expected)


# The int inside is made from its 30-bit digits: the numbers around each
# digit's edge and the 64-bit halves' are those a slip would show in.
@pytest.mark.parametrize(
    "number",
    [0, 1, 255, 2**30, 2**64 - 1, 2**64, 2**64 + 2**63, 2**90 - 1, 2**90, 2**120 - 1, 2**120, U.int, 2**128 - 1],
)
def test_uuids_come_back_as_the_class_builds_them(number):
    made = uuid.UUID(bytes=number.to_bytes(16, "big"))
    result = native.from_desc(("Uuid", made.bytes))
    assert type(result) is uuid.UUID
    assert type(result.int) is int and result.int == number
    assert (result, hash(result), str(result), result.is_safe) == (made, hash(made), str(made), made.is_safe)
    with pytest.raises(TypeError):
        result.int = 1


def test_unreadable_json_number_is_nan():
    assert math.isnan(native.from_desc(("JsonNumber", "abc")))
    assert math.isnan(native.from_desc(("JsonNumber", "1.5x")))


@pytest.mark.parametrize(
    "desc, message",
    [
        (("Date", 2**31 - 1), "the date infinity has no datetime.date value"),
        (("Date", -(2**31)), "the date -infinity has no datetime.date value"),
        (("Timestamp", 2**63 - 1), "the timestamp infinity has no datetime.datetime value"),
        (("Timestamptz", -(2**63)), "the timestamptz -infinity has no datetime.datetime value"),
        (("Time", 86_400_000_000), "the time 24:00:00 is outside the day that datetime.time holds"),
        (("Date", 3_000_000), "the date 10213-09-21 is outside the years 1 to 9999 that datetime.date holds"),
        (("Date", -730_120), "the date 0001-12-31 BC is outside the years 1 to 9999 that datetime.date holds"),
        (
            ("Timestamp", -746_117 * 86_400_000_000 + 1),
            "the timestamp 0044-03-15 00:00:00.000001 BC is outside the years 1 to 9999 that datetime.datetime holds",
        ),
        (
            ("Timestamptz", 2_921_940 * 86_400_000_000),
            "the timestamptz 10000-01-01 00:00:00+00 is outside",
        ),
        # PostgreSQL's infinite intervals: every field at its extreme.
        (("Interval", 2**31 - 1, 2**31 - 1, 2**63 - 1), "the interval infinity has no Python value"),
        (("Interval", -(2**31), -(2**31), -(2**63)), "the interval -infinity has no Python value"),
    ],
    ids=repr,
)
def test_values_python_cannot_hold_raise_value_error(desc, message):
    with pytest.raises(ValueError) as info:
        native.from_desc(desc)
    assert type(info.value) is ValueError
    assert str(info.value).startswith(message)


@pytest.mark.parametrize(
    "desc, message",
    [
        (
            ("Interval", 0, 1_000_000_000, 0),
            "the interval of 1000000000 days and 0 microseconds is outside the 999999999 days either way that "
            "datetime.timedelta holds",
        ),
        (("Interval", 0, -999_999_999, -1), "the interval of -999999999 days and -1 microseconds is outside"),
    ],
    ids=repr,
)
def test_intervals_past_timedelta_overflow_as_its_constructor_does(desc, message):
    with pytest.raises(OverflowError, match="^" + re.escape(message)):
        native.from_desc(desc)


@pytest.mark.parametrize(
    "desc, expected",
    [
        (("Interval", 0, 999_999_999, 86_399_999_999), timedelta.max),
        (("Interval", 0, -999_999_999, 0), timedelta.min),
        (("Interval", 0, 0, 2**63 - 1), timedelta(microseconds=2**63 - 1)),
        # Not an infinity: one field short of it.
        (("Interval", 2**31 - 1, 2**31 - 1, 2**63 - 2), RelativeDuration(2**31 - 1, 2**31 - 1, 2**63 - 2)),
        (("Time", 86_399_999_999), time(23, 59, 59, 999999)),
        (("Date", 2_921_940 - 1), date(9999, 12, 31)),
        (("Timestamp", 2_921_940 * 86_400_000_000 - 1), datetime(9999, 12, 31, 23, 59, 59, 999999)),
    ],
    ids=repr,
)
def test_values_at_the_edges_python_holds(desc, expected):
    assert native.from_desc(desc) == expected


def test_very_deep_decoded_value_raises_recursion_error():
    desc = ("Null",)
    for _ in range(5000):
        desc = ("Array", [desc])
    # Building the desc recurses in C++ too, so stay within what that handles.
    with pytest.raises(RecursionError):
        native.from_desc(desc)


def test_plain_parameter_lists():
    assert native.params([1, "a", None]) == ["I64(1)", 'Str("a")', "Null"]
    assert native.params((True,)) == ["Bool(true)"]
    assert native.params([]) == []
    with pytest.raises(TypeError):
        native.params("abc")
    with pytest.raises(ValueError, match="cannot convert a value of type object"):
        native.params([1, object()])


@pytest.mark.parametrize("year", [1, 2, 4, 99, 100, 399, 400, 1582, 1600, 1899, 1900, 1969, 1970, 2000, 2024, 9999])
def test_days_from_civil_matches_python(year):
    epoch = date(1970, 1, 1).toordinal()
    for month, day in [(1, 1), (2, 28), (3, 1), (12, 31)]:
        d = date(year, month, day)
        assert native.days_from_civil(year, month, day) == d.toordinal() - epoch
        assert native.civil_from_days(d.toordinal() - epoch) == (year, month, day)


@pytest.mark.parametrize("days", [-(2**31) - 10957, -2_451_545, 0, 2_147_483_647 + 10957])
def test_civil_from_days_inverts_days_from_civil_beyond_python_years(days):
    assert native.days_from_civil(*native.civil_from_days(days)) == days


def _run(body):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([os.path.dirname(native.__file__)] + sys.path)
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(body)], env=env, capture_output=True, text=True, timeout=60
    )


def test_failed_class_import_is_kept_and_only_needed_kinds_fail():
    proc = _run(
        """
        import sys, uuid
        sys.modules["zorva.datatypes"] = None  # makes the import fail
        import values_native as v
        message = "could not import the stdlib types zorva decodes into"
        assert v.to_cached(5) == "I64(5)"
        assert v.from_desc(("I64", 5)) == 5
        for _ in range(2):
            try:
                v.to_cached(uuid.UUID(int=1))
            except ValueError as e:
                assert str(e) == message, e
            else:
                raise AssertionError("converted")
        del sys.modules["zorva.datatypes"]  # importable again, but not retried
        for desc in [("Uuid", bytes(16)), ("Decimal", "1"), ("Interval", 0, 0, 0),
                     ("Range", None, None, False, False, True)]:
            try:
                v.from_desc(desc)
            except ValueError as e:
                assert str(e) == message, e
            else:
                raise AssertionError(desc)
        assert v.from_desc(("Date", 0)).year == 2000
        print("ok")
        """
    )
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout.strip() == "ok"


def test_threads_arriving_during_the_first_import_wait_for_it():
    # The first import is slowed down; every other thread that converts a
    # Decimal meanwhile must wait for it (without holding the interpreter
    # lock the importing thread needs) and then see the same classes.
    proc = _run(
        """
        import importlib.abc, importlib.machinery, sys, threading, time
        from decimal import Decimal

        class Slow(importlib.abc.MetaPathFinder):
            def find_spec(self, name, path, target=None):
                if name == "zorva.datatypes":
                    time.sleep(0.3)
                return None

        sys.meta_path.insert(0, Slow())
        import values_native as v
        results = []
        def work():
            results.append(v.to_cached(Decimal("1.5")))
        threads = [threading.Thread(target=work) for _ in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(30)
        assert results == ['Decimal("1.5")'] * 8, results
        print("ok")
        """
    )
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout.strip() == "ok"
