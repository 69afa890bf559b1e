"""The binding layer beneath zorva._core, through the test-only module frame_native.

frame_native declares a function (`probe`) and a class (`Box`) exactly the
way the module's own bindings declare theirs.
"""

import inspect
import threading
import time
import types

import pytest

native = pytest.importorskip("frame_native", reason="test-only modules not built (build/cpp/pytest_native)")


def _probe(*args, **kwargs):
    return native.probe(*args, **kwargs)


REQUIRED = ("n", True, 3, ["a"])


def test_defaults_come_from_the_signature_text():
    assert _probe(*REQUIRED) == ("n", True, 3, ["a"], None, 7, "volatile", None, None, None)


def test_every_converter_accepts_its_values():
    marker = object()
    got = _probe(
        "n", False, 4294967295, ("x", "y"),
        label="L", small=255, mode="m", numbers=[-(2**63), 2**63 - 1], pair=("k", "v"), extra=marker,
    )
    assert got == ("n", False, 4294967295, ["x", "y"], "L", 255, "m", [-(2**63), 2**63 - 1], ("k", "v"), marker)


def test_none_for_an_optional_parameter_is_the_same_as_leaving_it_out():
    assert _probe(*REQUIRED, label=None, numbers=None, pair=None) == _probe(*REQUIRED)


def test_arguments_by_keyword():
    assert _probe(names=["a"], count=3, flag=True, name="n") == _probe(*REQUIRED)


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


def _numpy_like_bool(value, module="numpy"):
    # numpy's boolean scalar, recognised by its type's module and name alone.
    cls = type("bool_", (), {"__module__": module, "__bool__": lambda self: value})
    return cls()


@pytest.mark.parametrize(
    "kwargs, expected",
    [
        ({"small": True}, 1),  # bool is an int
        ({"small": Index(9)}, 9),  # anything with __index__
        ({"flag": _numpy_like_bool(False)}, False),
        ({"flag": _numpy_like_bool(True)}, True),
    ],
)
def test_integer_and_bool_conversions(kwargs, expected):
    args = dict(zip(("name", "flag", "count", "names"), REQUIRED))
    args.update(kwargs)
    got = native.probe(**args)
    index = 5 if "small" in kwargs else 1
    assert got[index] == expected


@pytest.mark.parametrize(
    "args, kwargs, exc, message, parameter",
    [
        (("n", 1, 3, []), {}, TypeError, "'int' object cannot be converted to 'bool'", "flag"),
        (("n", None, 3, []), {}, TypeError, "'NoneType' object cannot be converted to 'bool'", "flag"),
        (("n", _numpy_like_bool(True, module="mylib"), 3, []), {}, TypeError, "'bool_' object", "flag"),
        ((5, True, 3, []), {}, TypeError, "'int' object cannot be converted to 'str'", "name"),
        (("n", True, -1, []), {}, OverflowError, "negative", "count"),
        (("n", True, 2**32, []), {}, OverflowError, "too big", "count"),
        (("n", True, 1.0, []), {}, TypeError, "'float' object cannot be interpreted as an integer", "count"),
        (("n", True, 3, "ab"), {}, TypeError, "Can't extract `str` to `Vec`", "names"),
        (("n", True, 3, {"a"}), {}, TypeError, "'set' object cannot be converted to 'Sequence'", "names"),
        (("n", True, 3, ["a", 1]), {}, TypeError, "'int' object cannot be converted to 'str'", "names"),
        (REQUIRED, {"small": 256}, OverflowError, "too big", "small"),
        (REQUIRED, {"label": 1}, TypeError, "'int' object cannot be converted to 'str'", "label"),
        (REQUIRED, {"numbers": [2**63]}, OverflowError, "too big", "numbers"),
        (REQUIRED, {"pair": ["k", "v"]}, TypeError, "'list' object cannot be converted to 'tuple'", "pair"),
        (REQUIRED, {"pair": ("k", "v", "w")}, TypeError, "tuple of length 2", "pair"),
        (REQUIRED, {"pair": ("k", 1)}, TypeError, "'int' object cannot be converted to 'str'", "pair"),
        (("n", True, 3, ["\ud800"]), {}, UnicodeEncodeError, "surrogates not allowed", "names"),
    ],
)
def test_conversion_errors_carry_a_note_naming_the_parameter(args, kwargs, exc, message, parameter):
    with pytest.raises(exc) as info:
        native.probe(*args, **kwargs)
    assert message in str(info.value)
    assert info.value.__notes__ == [f"while processing '{parameter}'"]


def test_conversion_stops_at_the_first_failing_parameter_in_signature_order():
    converted = []

    class Tracking(Index):
        def __index__(self):
            converted.append(self.value)
            return self.value

    # count (3rd) converts before small (6th); names (4th) fails in between.
    with pytest.raises(TypeError) as info:
        native.probe("n", True, Tracking(1), "bad", small=Tracking(2))
    assert converted == [1]
    assert info.value.__notes__ == ["while processing 'names'"]


@pytest.mark.parametrize(
    "args, kwargs, message",
    [
        ((), {}, "probe() missing 4 required positional arguments: 'name', 'flag', 'count', and 'names'"),
        (("n", True), {}, "probe() missing 2 required positional arguments: 'count' and 'names'"),
        (("n", True, 3), {}, "probe() missing 1 required positional argument: 'names'"),
        ((*REQUIRED, "extra"), {}, "probe() takes 4 positional arguments but 5 were given"),
        (REQUIRED, {"bogus": 1}, "probe() got an unexpected keyword argument 'bogus'"),
        (REQUIRED, {"name": "again"}, "probe() got multiple values for argument 'name'"),
    ],
)
def test_argument_matching_errors(args, kwargs, message):
    with pytest.raises(TypeError) as info:
        native.probe(*args, **kwargs)
    assert str(info.value) == message
    assert not hasattr(info.value, "__notes__")


def test_function_signature_and_doc():
    assert str(inspect.signature(native.probe)) == (
        "(name, flag, count, names, *, label=None, small=7, mode='volatile', numbers=None, pair=None, extra=None)"
    )
    assert native.probe.__doc__ == "Convert every argument and return them."
    assert native.probe.__module__ == "frame_native"
    assert native.probe.__name__ == "probe"


def test_the_interpreter_lock_is_released_while_waiting():
    ticks = []
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(1)
            time.sleep(0.001)

    thread = threading.Thread(target=tick)
    thread.start()
    try:
        time.sleep(0.01)
        before = len(ticks)
        native.sleep_without_gil(300)
        during = len(ticks) - before
    finally:
        stop.set()
        thread.join()
    assert during > 10


# ---- classes -------------------------------------------------------------


def test_class_construction_and_attributes():
    box = native.Box("b", ["x", "y"], note="n")
    assert (box.name, box.tags, box.flag, box.note) == ("b", ["x", "y"], False, "n")
    assert native.Box("b", (), flag=True).flag is True


def test_attribute_reads_build_new_values():
    box = native.Box("b", ["x"])
    first = box.tags
    first.append("changed")
    assert box.tags == ["x"]
    assert box.tags is not box.tags


def test_class_is_closed():
    box = native.Box("b", [])
    with pytest.raises(TypeError, match="not an acceptable base type"):
        type("Sub", (native.Box,), {})
    with pytest.raises(AttributeError, match="not writable"):
        box.name = "other"
    with pytest.raises(AttributeError):
        box.anything = 1
    with pytest.raises(AttributeError):
        box.__dict__
    with pytest.raises(TypeError):
        native.Box.name = "replaced"
    assert box.name == "b"


def test_class_identity_and_docs():
    assert native.Box.__module__ == "zorva._core"
    assert native.Box.__qualname__ == "Box"
    assert native.Box.__text_signature__ == "(name, tags, *, flag=False, note=None)"
    assert str(inspect.signature(native.Box)) == "(name, tags, *, flag=False, note=None)"
    assert native.Box.__doc__ == "A named box of tags."
    assert native.Box.tags.__doc__ == "The tags, a new list."


def test_methods():
    box = native.Box("b", [])
    assert box.describe() == "box:b"
    assert box.describe(prefix="p") == "p:b"
    assert str(inspect.signature(box.describe)) == "(prefix='box')"
    assert native.Box.describe.__doc__ == "Describe the box."
    copy = native.Box.copy_of(box)
    assert copy is not box and copy.name == "b"
    assert str(inspect.signature(native.Box.copy_of)) == "(other)"


def test_values_copied_out_of_a_sequence_of_instances():
    first, second = native.Box("a", ["x"]), native.Box("b", ["y", "z"])
    joined = native.Box.joined((first, second))
    assert (joined.name, joined.tags) == ("ab", ["x", "y", "z"])
    assert first.tags == ["x"]
    with pytest.raises(TypeError, match="'int' object cannot be converted to 'Box'") as info:
        native.Box.joined([first, 1])
    assert info.value.__notes__ == ["while processing 'boxes'"]


def test_instance_converter_refuses_other_objects():
    with pytest.raises(TypeError, match="'str' object cannot be converted to 'Box'") as info:
        native.Box.copy_of("b")
    assert info.value.__notes__ == ["while processing 'other'"]


def test_constructor_errors_build_nothing():
    with pytest.raises(TypeError) as info:
        native.Box("b", "xy")
    assert info.value.__notes__ == ["while processing 'tags'"]
    with pytest.raises(TypeError, match="takes 2 positional arguments but 3 were given"):
        native.Box("b", [], True)


# ---- registration steps --------------------------------------------------


@pytest.mark.parametrize("fail_at", [0, 1, 3])
def test_a_failing_step_fails_with_its_own_exception_and_adds_nothing_after_it(fail_at):
    module = types.ModuleType("m")
    with pytest.raises(LookupError, match=f"^step {fail_at} failed$"):
        native.run_steps(module, fail_at)
    added = [f"name{i}" for i in range(fail_at)]
    assert getattr(module, "__all__", []) == added
    assert [k for k in vars(module) if k.startswith("name")] == added


def test_steps_add_names_in_order():
    module = types.ModuleType("m")
    native.run_steps(module, -1)
    assert module.__all__ == ["name0", "name1", "name2", "name3"]


def test_a_step_failing_without_an_exception_is_reported():
    module = types.ModuleType("m")
    with pytest.raises(SystemError, match="registration step 'mute' failed without an exception"):
        native.run_steps(module, -1, silent=True)
    assert module.__all__ == ["name0"]
