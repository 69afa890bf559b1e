"""Value classes that zorva hands to and takes from the database."""

from __future__ import annotations

import operator
from typing import Any

__all__ = ["Range", "RelativeDuration"]


class Range:
    """A PostgreSQL range value.

    ``lower`` and ``upper`` are the bounds; ``None`` is an unbounded side.
    ``inc_lower`` and ``inc_upper`` say whether a bound belongs to the range.
    ``Range(empty=True)`` is the empty range.

    The value is normalised the way PostgreSQL keeps it, so that a range
    compares equal to itself after a trip through the database: an
    unbounded side is never inclusive, and the empty range has no bounds and
    both flags false.
    """

    __slots__ = ("_lower", "_upper", "_inc_lower", "_inc_upper", "_empty")

    def __init__(
        self,
        lower: Any = None,
        upper: Any = None,
        inc_lower: bool = True,
        inc_upper: bool = False,
        empty: bool = False,
    ) -> None:
        empty = bool(empty)
        if empty:
            if lower is not None or upper is not None:
                raise ValueError("an empty Range has no bounds")
            lower = upper = None
        self._lower = lower
        self._upper = upper
        self._inc_lower = lower is not None and bool(inc_lower)
        self._inc_upper = upper is not None and bool(inc_upper)
        self._empty = empty

    @property
    def lower(self) -> Any:
        return self._lower

    @property
    def upper(self) -> Any:
        return self._upper

    @property
    def inc_lower(self) -> bool:
        return self._inc_lower

    @property
    def inc_upper(self) -> bool:
        return self._inc_upper

    @property
    def empty(self) -> bool:
        return self._empty

    def _key(self) -> tuple:
        return (self._lower, self._upper, self._inc_lower, self._inc_upper, self._empty)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Range):
            return NotImplemented
        return self._key() == other._key()

    def __hash__(self) -> int:
        return hash(self._key())

    def __repr__(self) -> str:
        if self._empty:
            return "Range(empty=True)"
        return (
            f"Range({self._lower!r}, {self._upper!r}, "
            f"inc_lower={self._inc_lower!r}, inc_upper={self._inc_upper!r})"
        )


class RelativeDuration:
    """A PostgreSQL interval whose months are not zero.

    The three parts are kept apart, as PostgreSQL keeps them: a month is not
    a fixed number of days, nor a day a fixed number of microseconds (across
    a daylight-saving change). An interval without months comes back from
    the database as a ``datetime.timedelta`` instead.
    """

    __slots__ = ("_months", "_days", "_microseconds")

    def __init__(self, months: int = 0, days: int = 0, microseconds: int = 0) -> None:
        self._months = int(operator.index(months))
        self._days = int(operator.index(days))
        self._microseconds = int(operator.index(microseconds))

    @property
    def months(self) -> int:
        return self._months

    @property
    def days(self) -> int:
        return self._days

    @property
    def microseconds(self) -> int:
        return self._microseconds

    def _key(self) -> tuple[int, int, int]:
        return (self._months, self._days, self._microseconds)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, RelativeDuration):
            return NotImplemented
        return self._key() == other._key()

    def __hash__(self) -> int:
        return hash(self._key())

    def __repr__(self) -> str:
        return (
            f"RelativeDuration(months={self._months!r}, days={self._days!r}, "
            f"microseconds={self._microseconds!r})"
        )
