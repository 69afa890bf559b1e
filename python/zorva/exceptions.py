"""Exceptions raised by zorva and its native core.

The native core looks these classes up by name: query-language errors are
built with ``_from_transpiler``, database errors are called with one message
and may receive a ``sqlstate`` attribute afterwards.
"""

from __future__ import annotations

__all__ = [
    "ZorvaError",
    "QueryCompileError",
    "InvalidQueryError",
    "UnknownTypeError",
    "UnknownLinkError",
    "UnknownParameterError",
    "SchemaError",
    "QueryError",
    "TransactionSerializationError",
    "TransactionDeadlockError",
    "ConnectionTimeoutError",
    "ConnectionFailedError",
    "InvalidParameterTypeError",
]


class ZorvaError(Exception):
    """Base class of every zorva error."""


class QueryCompileError(ZorvaError):
    """A query or schema expression could not be compiled.

    When the error has a position in a query text, ``query`` is that text,
    ``line`` and ``col`` the 1-based line and byte column the compiler
    reported, and ``position_start``/``position_end`` the character offsets
    of the offending character in ``query``. Otherwise all five are None.
    """

    def __init__(
        self,
        message: str,
        *,
        query: str | None = None,
        position_start: int | None = None,
        position_end: int | None = None,
        line: int | None = None,
        col: int | None = None,
    ) -> None:
        super().__init__(message)
        self.message = message
        self.query = query
        self.position_start = position_start
        self.position_end = position_end
        self.line = line
        self.col = col

    @classmethod
    def _from_transpiler(
        cls,
        message: str,
        *,
        query: str | None = None,
        position_start: int | None = None,
        position_end: int | None = None,
        line: int | None = None,
        col: int | None = None,
    ) -> QueryCompileError:
        """Build the exception for an error reported by the native compiler."""
        return cls(
            message,
            query=query,
            position_start=position_start,
            position_end=position_end,
            line=line,
            col=col,
        )

    def __str__(self) -> str:
        return self.message


class InvalidQueryError(QueryCompileError):
    """The query is malformed or does not type-check."""


class UnknownTypeError(InvalidQueryError):
    """The query names a type the schema does not have."""


class UnknownLinkError(InvalidQueryError):
    """The query names a link or property the type does not have."""


class UnknownParameterError(InvalidQueryError):
    """The query refers to a parameter that is not declared."""


class SchemaError(QueryCompileError):
    """The schema itself is invalid (an expression in it, or its types)."""


class QueryError(ZorvaError):
    """The database reported an error while running a statement.

    ``sqlstate`` holds the five-character SQLSTATE when the database gave one;
    without one the attribute is not set. ``detail`` and ``constraint_name``
    hold the database's detail and the name of the constraint it reports as
    violated, likewise only when it gave them.
    """


class TransactionSerializationError(QueryError):
    """The transaction could not be serialised (SQLSTATE 40001); retry it."""


class TransactionDeadlockError(QueryError):
    """The transaction was chosen as a deadlock victim (SQLSTATE 40P01); retry it."""


class ConnectionTimeoutError(ZorvaError):
    """Opening a connection to the database took longer than allowed."""


class ConnectionFailedError(ZorvaError):
    """The database could not be connected to."""


class InvalidParameterTypeError(ZorvaError):
    """A query argument does not fit the type the query declares for it."""
