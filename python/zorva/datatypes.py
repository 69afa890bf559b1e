"""Value classes that zorva hands to and takes from the database, and the
containers that hydration builds result rows from."""

from __future__ import annotations

import operator
from typing import Any

__all__ = ["LinkSet", "NamedTupleValue", "Object", "Range", "RelativeDuration", "ZorvaSet"]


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


class ZorvaSet(list):
    """The values of a multi-valued result: a set of scalars, of objects or of
    tuples, in the order the database returned them.

    It is a list in every respect; only its name and ``repr`` tell that it came
    from a query. An absent set of objects is an empty ``ZorvaSet``, while an
    absent array of scalars hydrates to ``None``.
    """

    __slots__ = ()

    def __repr__(self) -> str:
        return f"ZorvaSet({list.__repr__(self)})"


class LinkSet:
    """The objects a multi-link of a hydrated instance points to.

    ``LinkSet(items, pointer=configuration)`` holds the linked objects the query
    fetched, in order. ``LinkSet(unhydrated=True, pointer=configuration,
    owner="Order")`` stands for a link the query did not select: it knows which
    pointer and class it belongs to, and reading its objects raises
    ``ValueError`` rather than pretending the link is empty.
    """

    __slots__ = ("_items", "_pointer", "_unhydrated", "_owner")

    def __init__(
        self,
        items: Any = (),
        *,
        pointer: Any = None,
        unhydrated: bool = False,
        owner: str | None = None,
    ) -> None:
        unhydrated = bool(unhydrated)
        if unhydrated and items:
            raise ValueError("an unhydrated LinkSet holds no objects")
        self._items = [] if unhydrated else list(items)
        self._pointer = pointer
        self._unhydrated = unhydrated
        self._owner = owner

    @property
    def pointer(self) -> Any:
        """The configuration of the multi-link this set belongs to."""
        return self._pointer

    @property
    def unhydrated(self) -> bool:
        """True when the query did not fetch this link."""
        return self._unhydrated

    @property
    def owner(self) -> str | None:
        """The name of the class whose link was not fetched (unhydrated sets only)."""
        return self._owner

    def _loaded(self) -> list:
        if self._unhydrated:
            owner = f"{self._owner}." if self._owner else ""
            name = getattr(self._pointer, "name", None)
            link = f"{owner}{name}" if name else f"a multi-link of {self._owner or 'this object'}"
            raise ValueError(f"{link} was not fetched by the query: select it in the shape to read it")
        return self._items

    def __iter__(self):
        return iter(self._loaded())

    def __len__(self) -> int:
        return len(self._loaded())

    def __getitem__(self, index):
        return self._loaded()[index]

    def __contains__(self, item: object) -> bool:
        return item in self._loaded()

    def _key(self) -> tuple:
        return (self._items, self._pointer, self._unhydrated, self._owner)

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, LinkSet):
            return NotImplemented
        return self._key() == other._key()

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        if self._unhydrated:
            return f"LinkSet(unhydrated=True, pointer={self._pointer!r}, owner={self._owner!r})"
        return f"LinkSet({self._items!r}, pointer={self._pointer!r})"


class _Fields:
    """Values named by keyword, readable as attributes, compared by class and fields."""

    def __init__(self, **fields: Any) -> None:
        self.__dict__.update(fields)

    def __eq__(self, other: object) -> bool:
        if type(other) is not type(self):
            return NotImplemented
        return self.__dict__ == other.__dict__

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        fields = ", ".join(f"{k}={v!r}" for k, v in self.__dict__.items())
        return f"{type(self).__name__}({fields})"


class NamedTupleValue(_Fields):
    """A named tuple of a query result: its elements as attributes, and in
    order by position and iteration, like a ``collections.namedtuple``."""

    def __iter__(self):
        return iter(self.__dict__.values())

    def __len__(self) -> int:
        return len(self.__dict__)

    def __getitem__(self, index: int) -> Any:
        return list(self.__dict__.values())[index]


class Object(_Fields):
    """A free object of a query result (a shape with no type behind it): its
    fields as attributes."""
