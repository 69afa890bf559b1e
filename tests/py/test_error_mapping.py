"""Query-language errors as exceptions of zorva.exceptions, and that module's classes."""

import sys
import types

import pytest

import zorva.exceptions as zx

native = pytest.importorskip("frame_native", reason="test-only modules not built (build/cpp/pytest_native)")

POSITION_FIELDS = ("query", "position_start", "position_end", "line", "col")


def _fields(exc):
    return tuple(getattr(exc, name) for name in POSITION_FIELDS)


@pytest.mark.parametrize(
    "kind, cls",
    [
        ("syntax", zx.InvalidQueryError),
        ("type", zx.InvalidQueryError),
        ("invalid", zx.InvalidQueryError),
        ("unknown_type", zx.UnknownTypeError),
        ("unknown_link", zx.UnknownLinkError),
        ("unknown_parameter", zx.UnknownParameterError),
        ("schema", zx.SchemaError),
    ],
)
def test_class_per_kind(kind, cls):
    exc = native.map_vexl(kind, "the message")
    assert type(exc) is cls
    assert str(exc) == "the message"
    assert exc.args == ("the message",)


@pytest.mark.parametrize(
    "text, line, col, start",
    [
        ("select x", 1, 1, 0),
        ("select x", 1, 0, 0),  # column 0 counts as 1
        ("select x", 1, 8, 7),
        ("ab\ncd", 2, 1, 3),  # the first line's letters and line feed count
        ("\u00e9ab", 1, 4, 2),  # byte column 4 is the third character
        ("\u00e9ab", 1, 2, 1),  # a column inside the two-byte letter is past the letter
        ("ab\ncd", 1, 40, 3),  # past the end: the whole line with its line feed
        ("ab\ncd", 2, 40, 4),  # past the end of the last line: the last character
        ("a\n\nb", 3, 1, 3),  # an empty line in between is still a line
        ("\U0001f600\nx", 2, 1, 2),  # four bytes are one character
    ],
)
def test_positions_in_characters(text, line, col, start):
    exc = native.map_vexl("syntax", "bad", line=line, col=col, text=text)
    assert _fields(exc) == (text, start, start + 1, line, col)


@pytest.mark.parametrize(
    "kind, text, line, col",
    [
        ("syntax", None, 1, 1),  # no text (export, validation)
        ("syntax", "select x", 0, 0),  # no position
        ("syntax", "", 1, 1),  # empty text
        ("syntax", "ab\ncd", 3, 1),  # past the last line
        ("syntax", "ab\n", 2, 1),  # nothing follows the last line feed: no line 2
        ("schema", "select x", 0, 0),
        ("type", "select x", 0, 0),  # type errors carry no position
    ],
)
def test_no_position_means_no_keyword_arguments(kind, text, line, col):
    exc = native.map_vexl(kind, "bad", line=line, col=col, text=text)
    assert _fields(exc) == (None,) * 5


def test_from_transpiler_receives_exactly_the_documented_arguments(monkeypatch):
    calls = []

    class Recording(Exception):
        @classmethod
        def _from_transpiler(cls, message, **kwargs):
            calls.append((message, list(kwargs.items())))
            return cls(message)

    fake = types.ModuleType("zorva.exceptions")
    fake.InvalidQueryError = Recording
    monkeypatch.setitem(sys.modules, "zorva.exceptions", fake)
    native.map_vexl("syntax", "m1", line=1, col=2, text="xyz")
    native.map_vexl("syntax", "m2")
    assert calls == [
        ("m1", [("query", "xyz"), ("position_start", 1), ("position_end", 2), ("line", 1), ("col", 2)]),
        ("m2", []),
    ]


def test_raising_the_mapped_error():
    with pytest.raises(zx.UnknownTypeError, match="^no type$"):
        native.raise_vexl("unknown_type", "no type")


def _fake_module(monkeypatch, **classes):
    fake = types.ModuleType("zorva.exceptions")
    for name, cls in classes.items():
        setattr(fake, name, cls)
    monkeypatch.setitem(sys.modules, "zorva.exceptions", fake)


def test_missing_exceptions_module(monkeypatch):
    monkeypatch.setitem(sys.modules, "zorva.exceptions", None)
    assert isinstance(native.map_vexl("syntax", "bad"), ModuleNotFoundError)
    with pytest.raises(ModuleNotFoundError):
        native.raise_vexl("syntax", "bad")


def test_missing_class_or_factory(monkeypatch):
    _fake_module(monkeypatch, InvalidQueryError=ValueError)
    assert isinstance(native.map_vexl("schema", "bad"), AttributeError)  # no SchemaError
    exc = native.map_vexl("syntax", "bad")  # ValueError has no _from_transpiler
    assert isinstance(exc, AttributeError) and "_from_transpiler" in str(exc)


def test_factory_that_raises(monkeypatch):
    class Failing(Exception):
        @classmethod
        def _from_transpiler(cls, message, **kwargs):
            raise KeyError("from the factory")

    _fake_module(monkeypatch, InvalidQueryError=Failing)
    with pytest.raises(KeyError, match="from the factory"):
        native.raise_vexl("syntax", "bad")


def test_factory_returning_a_non_exception_becomes_a_type_error(monkeypatch):
    class Odd(Exception):
        @classmethod
        def _from_transpiler(cls, message, **kwargs):
            return 42

    _fake_module(monkeypatch, InvalidQueryError=Odd)
    exc = native.map_vexl("syntax", "bad")
    assert type(exc) is TypeError
    assert str(exc) == "zorva.exceptions.InvalidQueryError._from_transpiler returned a 'int' object, not an exception"
    with pytest.raises(TypeError, match="not an exception"):
        native.raise_vexl("syntax", "bad")


# ---- zorva.exceptions itself ---------------------------------------------


def test_compile_error_classes():
    for cls in (zx.UnknownTypeError, zx.UnknownLinkError, zx.UnknownParameterError):
        assert issubclass(cls, zx.InvalidQueryError)
    assert issubclass(zx.SchemaError, zx.QueryCompileError)
    assert not issubclass(zx.SchemaError, zx.InvalidQueryError)
    exc = zx.UnknownLinkError._from_transpiler("m", query="q", position_start=1, position_end=2, line=1, col=2)
    assert type(exc) is zx.UnknownLinkError
    assert (str(exc), *_fields(exc)) == ("m", "q", 1, 2, 1, 2)


@pytest.mark.parametrize(
    "cls",
    [
        zx.QueryError,
        zx.TransactionSerializationError,
        zx.TransactionDeadlockError,
        zx.ConnectionTimeoutError,
        zx.ConnectionFailedError,
        zx.InvalidParameterTypeError,
    ],
)
def test_database_error_classes_take_one_message_and_a_sqlstate(cls):
    exc = cls("server said no")
    assert isinstance(exc, zx.ZorvaError)
    assert str(exc) == "server said no"
    assert not hasattr(exc, "sqlstate")
    exc.sqlstate = "40001"
    assert exc.sqlstate == "40001"


def test_transaction_errors_are_query_errors():
    assert issubclass(zx.TransactionSerializationError, zx.QueryError)
    assert issubclass(zx.TransactionDeadlockError, zx.QueryError)
