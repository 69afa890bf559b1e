"""Compiled-query parameters with tuple layouts, through values_native.query_params.

A layout is (type_name or None, members, is_array, positional); a member is
(key or None, None) for a scalar or (key or None, (type_name or None, members))
for a nested tuple."""

import collections
import dataclasses

import pytest

from zorva.exceptions import InvalidParameterTypeError

native = pytest.importorskip("values_native", reason="test-only modules not built (build/cpp/pytest_native)")

XY = [("x", None), ("y", None)]
POINT = ("Point", XY, False, False)
POINT_POSITIONAL = ("Point", XY, False, True)
POINTS = ("Point", XY, True, False)
ANON = (None, [(None, None), (None, None)], False, False)
ANON_KEYED = (None, [("a", None), ("b", None)], False, False)
LINE = ("Line", [("start", ("Point", XY)), ("end", ("Point", XY))], False, False)

OBJ12 = 'Object([("x", I64(1)), ("y", I64(2))])'
XYTuple = collections.namedtuple("XYTuple", "x y")


@dataclasses.dataclass
class XYData:
    x: int
    y: int


def convert(value, layout, name="point"):
    [text] = native.query_params([value], [name], [layout])
    return text


@pytest.mark.parametrize(
    "value, layout, text",
    [
        ({"x": 1, "y": 2}, POINT, OBJ12),
        ({"x": 1}, POINT, 'Object([("x", I64(1)), ("y", Null)])'),
        ({"x": 1, "y": 2, "z": 3}, POINT, OBJ12),
        ({"y": 2, "x": 1}, POINT, OBJ12),
        (XYTuple(1, 2), POINT, OBJ12),
        (XYData(1, 2), POINT, OBJ12),
        ((1, 2), POINT, OBJ12),
        ([1, 2], POINT, OBJ12),
        (None, POINT, "Null"),
        ({"x": 1, "y": 2}, POINT_POSITIONAL, "Composite([I64(1), I64(2)])"),
        (XYData(1, 2), POINT_POSITIONAL, "Composite([I64(1), I64(2)])"),
        # Without keys a dict is just an iterable of its keys.
        ({"p": 1, "q": 2}, ANON, 'Composite([Str("p"), Str("q")])'),
        ("ab", ANON, 'Composite([Str("a"), Str("b")])'),
        ((1, None), ANON, "Composite([I64(1), Null])"),
        ((1, 2), ANON_KEYED, 'Object([("a", I64(1)), ("b", I64(2))])'),
        ([(1, 2), None], POINTS, f"Array([{OBJ12}, Null])"),
        ([], POINTS, "Array([])"),
        (None, POINTS, "Null"),
        (
            {"start": (1, 2), "end": {"x": 3, "y": 4}},
            LINE,
            f'Object([("start", {OBJ12}), ("end", Object([("x", I64(3)), ("y", I64(4))]))])',
        ),
        (
            {"start": (1, 2), "end": (3, 4)},
            ("Line", LINE[1], False, True),
            "Composite([Composite([I64(1), I64(2)]), Composite([I64(3), I64(4)])])",
        ),
    ],
    ids=repr,
)
def test_tuple_layouts(value, layout, text):
    assert convert(value, layout) == text


class BadRepr:
    def __repr__(self):
        raise RuntimeError("no repr")


@pytest.mark.parametrize(
    "value, layout, name, message",
    [
        (
            (1, 2, 3),
            POINT,
            "point",
            "invalid input for query argument $point: (1, 2, 3) (expected 2 elements in Point, got 3)",
        ),
        (
            5,
            POINT,
            "point",
            "invalid input for query argument $point: 5 (a mapping, a sized iterable container, or an object "
            "carrying Point's members expected (got type 'int'))",
        ),
        (
            7,
            POINTS,
            "point",
            "invalid input for query argument $point: 7 (a sequence of Point expected (got type 'int'))",
        ),
        (
            [(1, 2), (1, 2, 3)],
            POINTS,
            "point",
            "invalid input for query argument $point: [(1, 2), (1, 2, 3)] (expected 2 elements in Point, got 3)",
        ),
        (
            (1, 2, 3),
            ANON,
            "t",
            "invalid input for query argument $t: (1, 2, 3) (expected 2 elements in tuple<\u2026, \u2026>, got 3)",
        ),
        (
            (1,),
            ANON_KEYED,
            "",
            "invalid input for query argument $: (1,) (expected 2 elements in tuple<a: \u2026, b: \u2026>, got 1)",
        ),
        (
            {"start": (1, 2, 3), "end": (3, 4)},
            LINE,
            "line",
            "invalid input for query argument $line: {'start': (1, 2, 3), 'end': (3, 4)} "
            "(expected 2 elements in Point, got 3)",
        ),
        (
            BadRepr(),
            POINT,
            "point",
            "invalid input for query argument $point: <unrepresentable> (a mapping, a sized iterable container, or "
            "an object carrying Point's members expected (got type 'BadRepr'))",
        ),
    ],
)
def test_refusals_name_the_parameter_and_show_the_whole_value(value, layout, name, message):
    with pytest.raises(InvalidParameterTypeError) as info:
        native.query_params([value], [name], [layout])
    assert str(info.value) == message


def test_member_errors_name_the_parameter():
    # A member the value conversion refuses is the parameter's ValueError,
    # its own error kept as the cause.
    with pytest.raises(ValueError) as info:
        convert({"x": object(), "y": 1}, POINT)
    assert str(info.value) == "parameter $1 ($point): cannot convert a value of type object to a database value"
    with pytest.raises(ValueError) as info:
        convert((2**64, 1), POINT)
    assert str(info.value) == "parameter $1 ($point): int too big to convert"
    assert isinstance(info.value.__cause__, OverflowError)

    def failing():
        yield 1
        raise LookupError("iteration")

    with pytest.raises(LookupError):
        convert(failing(), ANON)


def test_positions_beyond_the_layouts_and_names():
    texts = native.query_params([{"x": 1, "y": 2}, (1, 2), 3], ["point"], [POINT])
    assert texts == [OBJ12, "Composite([I64(1), I64(2)])", "I64(3)"]
    # A position without a name shows a bare "$".
    with pytest.raises(InvalidParameterTypeError, match=r"^invalid input for query argument \$: 5 "):
        native.query_params([1, 5], ["a"], [None, POINT])


def test_describe_layout():
    assert native.describe_layout("Point", XY) == "Point"
    assert native.describe_layout(None, [("a", None), ("b", ("Point", XY))]) == "tuple<a: \u2026, b: \u2026>"
    assert native.describe_layout(None, [(None, None)]) == "tuple<\u2026>"
    assert native.describe_layout(None, []) == "tuple<>"
