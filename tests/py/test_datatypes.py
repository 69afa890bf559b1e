"""zorva.datatypes: the value classes the database side builds and reads."""

from datetime import date
from decimal import Decimal

import pytest

from zorva.datatypes import Range, RelativeDuration


def test_range_attributes_and_positional_form():
    r = Range(1, 10, False, True, False)
    assert (r.lower, r.upper, r.inc_lower, r.inc_upper, r.empty) == (1, 10, False, True, False)
    d = Range(1, 10)
    assert (d.inc_lower, d.inc_upper, d.empty) == (True, False, False)


@pytest.mark.parametrize(
    "made, same",
    [
        # An unbounded side is never inclusive, as PostgreSQL keeps it.
        (Range(None, 5, inc_lower=True), Range(None, 5, inc_lower=False)),
        (Range(1, None, inc_upper=True), Range(1, None)),
        (Range(None, None, True, True), Range(None, None, False, False)),
        (Range(None, None, False, False, True), Range(empty=True)),
        (Range(1, 2, 1, 0), Range(1, 2, True, False)),
        (Range(1, 2), Range(Decimal(1), Decimal(2))),
    ],
)
def test_range_equality_after_normalising(made, same):
    assert made == same
    assert hash(made) == hash(same)


@pytest.mark.parametrize(
    "a, b",
    [
        (Range(1, 2), Range(1, 3)),
        (Range(1, 2), Range(1, 2, inc_upper=True)),
        (Range(1, 2), Range(1, 2, inc_lower=False)),
        (Range(None, None), Range(empty=True)),
    ],
)
def test_range_inequality(a, b):
    assert a != b


def test_range_is_not_equal_to_other_kinds():
    assert Range(1, 2) != (1, 2)
    assert Range(1, 2).__eq__((1, 2)) is NotImplemented


def test_empty_range_with_bounds_is_refused():
    with pytest.raises(ValueError, match="empty"):
        Range(1, 2, empty=True)


def test_range_flags_are_bools():
    r = Range(1, 2, 1, 1)
    assert r.inc_lower is True and r.inc_upper is True
    assert Range(empty=1).empty is True


def test_range_is_read_only():
    with pytest.raises(AttributeError):
        Range(1, 2).lower = 0


@pytest.mark.parametrize(
    "r, text",
    [
        (Range(1, 10), "Range(1, 10, inc_lower=True, inc_upper=False)"),
        (Range(None, date(2000, 1, 1), inc_upper=True),
         "Range(None, datetime.date(2000, 1, 1), inc_lower=False, inc_upper=True)"),
        (Range(empty=True), "Range(empty=True)"),
    ],
)
def test_range_repr(r, text):
    assert repr(r) == text


def test_relative_duration():
    d = RelativeDuration(1, 2, 3)
    assert (d.months, d.days, d.microseconds) == (1, 2, 3)
    assert d == RelativeDuration(months=1, days=2, microseconds=3)
    assert hash(d) == hash(RelativeDuration(1, 2, 3))
    assert d != RelativeDuration(1, 2, 4)
    assert d != (1, 2, 3)
    assert RelativeDuration() == RelativeDuration(0, 0, 0)
    assert repr(d) == "RelativeDuration(months=1, days=2, microseconds=3)"
    assert type(RelativeDuration(True).months) is int


@pytest.mark.parametrize("bad", [1.5, "1", None])
def test_relative_duration_needs_integers(bad):
    with pytest.raises(TypeError):
        RelativeDuration(bad)
