"""The result cache from Python on a real LMDB directory: RowSet and the seven
cache functions. The hit and miss counters are read through the test-only
module cache_native, which carries its own copy of the same functions and of
the process-wide metrics."""

import ctypes
import inspect
import subprocess
import sys
import textwrap
import uuid
from datetime import datetime, timezone
from decimal import Decimal

import pytest

from zorva import _core as core

ALREADY_OPEN = (
    "environment already open in this program; close it to be able to open it again with different options"
)
NOT_INITIALIZED = "cache not initialized; call cache_init() first"


@pytest.fixture
def cache(tmp_path):
    """The process-wide store, opened afresh in a directory of this test."""
    path = tmp_path / "cache"
    core.cache_init(str(path), 16)
    return path


def stored(rows, key="k", tags=()):
    core.cache_put(key, list(tags), rows)
    return core.cache_get(key)


# ---- RowSet ----------------------------------------------------------------


def test_a_row_set_of_three_rows(cache):
    rs = stored([1, "a", None])
    assert type(rs) is core.RowSet
    assert repr(rs) == "<RowSet 3 rows>"
    assert len(rs) == 3
    assert (rs[0], rs[1], rs[2]) == (1, "a", None)
    assert (rs[-1], rs[-2], rs[-3]) == (None, "a", 1)
    assert rs[True] == "a"  # any integer, as a list takes it
    items = list(rs)
    assert items == [1, "a", None] and len(items) == len(rs)
    assert rs.to_list() == [1, "a", None]


def test_an_empty_row_set(cache):
    rs = stored([])
    assert len(rs) == 0
    assert repr(rs) == "<RowSet 0 rows>"
    assert rs.to_list() == [] and list(rs) == []
    for index in (0, -1):
        with pytest.raises(IndexError, match="^row index out of range$"):
            rs[index]


@pytest.mark.parametrize("index", [3, -4, 2**70, -(2**70)])
def test_an_index_outside_the_rows(cache, index):
    rs = stored([1, "a", None])
    with pytest.raises(IndexError, match="^row index out of range$"):
        rs[index]


_sequence_get_item = ctypes.pythonapi.PySequence_GetItem
_sequence_get_item.argtypes = (ctypes.py_object, ctypes.c_ssize_t)
_sequence_get_item.restype = ctypes.py_object


# Through the C sequence protocol, which adds the length to a negative index before the set
# sees it: counting from the end happens once.
@pytest.mark.parametrize(
    "index, expected",
    [(0, 1), (2, None), (-1, None), (-3, 1), (3, IndexError), (-4, IndexError), (-6, IndexError)],
)
def test_the_c_sequence_protocol(cache, index, expected):
    rs = stored([1, "a", None])
    if expected is IndexError:
        with pytest.raises(IndexError, match="^row index out of range$"):
            _sequence_get_item(rs, index)
    else:
        assert _sequence_get_item(rs, index) == expected


@pytest.mark.parametrize("index", ["a", 1.0, slice(0, 1), None])
def test_an_index_that_is_not_an_integer(cache, index):
    rs = stored([1, "a", None])
    with pytest.raises(TypeError) as info:
        rs[index]
    assert info.value.__notes__ == ["while processing 'index'"]


def test_each_read_converts_the_row_anew(cache):
    rs = stored([{"a": [1, 2]}])
    first, second = rs[0], rs[0]
    assert first == second == {"a": [1, 2]}
    assert first is not second
    first["a"].append(3)
    assert rs.to_list() == [{"a": [1, 2]}]


def test_python_can_neither_make_nor_extend_a_row_set():
    with pytest.raises(TypeError):
        core.RowSet()
    with pytest.raises(TypeError):
        type("Mine", (core.RowSet,), {})
    assert str(inspect.signature(core.RowSet.to_list)) == "(self, /)"
    assert "iterat" in core.RowSet.to_list.__doc__ and "hydrate" in core.RowSet.to_list.__doc__
    assert list(inspect.signature(core.RowSet.__getitem__).parameters)[-1] == "index"


# ---- Before cache_init -------------------------------------------------------


def test_a_fresh_process_has_no_store():
    # The store is process-wide and other tests open it: this needs a process of its own.
    script = textwrap.dedent(
        """
        import asyncio
        from zorva import _core as core

        def outcome(call):
            try:
                call()
                return "ok"
            except Exception as e:
                return f"{type(e).__name__}: {e}"

        print(outcome(lambda: core.cache_get("k")))
        print(outcome(lambda: core.cache_put("k", ["public.person"], [1])))
        print(outcome(lambda: core.cache_invalidate(["public.person"])))
        print(outcome(lambda: core.cache_stat()))
        print(outcome(lambda: core.cache_clear()))
        # The rows are converted before the store is looked for.
        print(outcome(lambda: core.cache_put("k", [], [iter([])])))
        print(len(core.cache_key("SELECT 1", [])))

        async def shared():
            return outcome(lambda: core.run_cache_invalidation_worker_shared("postgresql://x@127.0.0.1:1/db"))
        print(asyncio.run(shared()))
        """
    )
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True).stdout
    missing = f"ZorvaCacheError: {NOT_INITIALIZED}"
    assert out.splitlines() == [
        missing,
        missing,
        missing,
        missing,
        missing,
        "ValueError: cannot convert a value of type list_iterator to a database value",
        "64",
        missing,
    ]


# ---- The functions -----------------------------------------------------------

AWARE = datetime(2024, 5, 6, 7, 8, 9, 123456, tzinfo=timezone.utc)
U = uuid.UUID("12345678-9abc-def0-1234-56789abcdef0")


def test_put_then_get_gives_the_rows_back(cache):
    rows = [
        {"id": 1, "name": "Ann", "tags": ["a", "b"], "score": 1.5},
        (Decimal("12.50"), AWARE, U, b"\x00\xff"),
        [None, True, -(2**63)],
    ]
    rs = stored(rows, tags=["public.person"])
    assert rs.to_list() == [rows[0], rows[1], rows[2]]
    assert core.cache_get("unknown") is None


def test_a_row_set_is_stored_as_it_is(cache):
    rs = stored([{"a": (1, "x")}, Decimal("1E+3")])
    core.cache_put("copy", ["public.person"], rs)
    again = core.cache_get("copy")
    assert again.to_list() == rs.to_list() == [{"a": (1, "x")}, Decimal("1E+3")]
    assert str(again[1]) == "1E+3"


def test_any_iterable_gives_the_rows(cache):
    assert stored("abc").to_list() == ["a", "b", "c"]
    assert stored(i * i for i in range(3)).to_list() == [0, 1, 4]
    assert stored({"x": 1}).to_list() == ["x"]


def test_putting_under_a_key_again_replaces_the_rows(cache):
    stored([1], tags=["public.a"])
    assert stored([2], tags=["public.b"]).to_list() == [2]
    core.cache_invalidate(["public.a"])  # the old tag still points at the key
    assert core.cache_get("k") is None


def test_invalidation_evicts_by_any_of_the_tags(cache):
    core.cache_put("person", ["public.person", "public.pet"], [1])
    core.cache_put("other", ["public.other"], [2])
    core.cache_invalidate([])
    core.cache_invalidate(["public.nothing"])
    assert core.cache_get("person") is not None
    core.cache_invalidate(["public.pet", "public.nothing"])
    assert core.cache_get("person") is None
    assert core.cache_get("other").to_list() == [2]


def test_stat_and_clear(cache):
    stat = core.cache_stat()
    assert list(stat) == ["entry_count", "used_bytes"]
    assert stat["entry_count"] == 0 and isinstance(stat["used_bytes"], int)
    core.cache_put("a", ["public.a"], [1])
    core.cache_put("b", [], [2])
    assert core.cache_stat()["entry_count"] == 2
    assert core.cache_clear() is None
    assert core.cache_stat()["entry_count"] == 0
    assert core.cache_get("a") is None


def test_the_key_derivation(cache):
    key = core.cache_key("SELECT $1", [1])
    assert len(key) == 64 and int(key, 16) >= 0 and key == key.lower()
    assert core.cache_key(sql="SELECT $1", params=(1,)) == key
    others = {
        core.cache_key("SELECT $1 ", [1]),
        core.cache_key("SELECT $1", [2]),
        core.cache_key("SELECT $1", [1.0]),
        core.cache_key("SELECT $1", ["1"]),
        core.cache_key("SELECT $1", [True]),
        core.cache_key("SELECT $1", [1, None]),
    }
    assert key not in others and len(others) == 6


@pytest.mark.parametrize(
    "call, error, parameter",
    [
        (lambda: core.cache_put("k", "public.person", [1]), TypeError, "tags"),
        (lambda: core.cache_put("k", [1], [1]), TypeError, "tags"),
        (lambda: core.cache_put(1, [], [1]), TypeError, "key"),
        (lambda: core.cache_put("k", [], 5), TypeError, "rows"),
        (lambda: core.cache_put("k", [], [1, object()]), ValueError, "rows"),
        (lambda: core.cache_put("k", [], [2**64]), OverflowError, "rows"),
        (lambda: core.cache_get(b"k"), TypeError, "key"),
        (lambda: core.cache_invalidate("public.person"), TypeError, "tags"),
        (lambda: core.cache_key("SELECT 1", "ab"), TypeError, "params"),
        (lambda: core.cache_key("SELECT 1", b"ab"), TypeError, "params"),
        (lambda: core.cache_key("SELECT 1", bytearray(b"ab")), TypeError, "params"),
        (lambda: core.cache_key("SELECT 1", [object()]), ValueError, "params"),
        (lambda: core.cache_init("x", -1), OverflowError, "max_size_mb"),
        (lambda: core.cache_init("x", 2**64), OverflowError, "max_size_mb"),
        (lambda: core.cache_init("x", "1"), TypeError, "max_size_mb"),
        (lambda: core.cache_init("a\0b", 1), ValueError, "path"),
    ],
)
def test_argument_errors_name_the_argument_and_store_nothing(cache, call, error, parameter):
    with pytest.raises(error) as info:
        call()
    assert info.value.__notes__ == [f"while processing '{parameter}'"]
    assert core.cache_stat()["entry_count"] == 0


def test_reopening_the_open_directory_keeps_the_store(cache, tmp_path):
    core.cache_put("k", [], [1])
    with pytest.raises(core.ZorvaCacheError, match=f"^{ALREADY_OPEN}$"):
        core.cache_init(str(cache), 16)
    assert core.cache_get("k").to_list() == [1]

    # Another directory switches the process over; the first store closes and
    # keeps its entries on disk.
    core.cache_init(str(tmp_path / "second"), 16)
    assert core.cache_get("k") is None
    core.cache_init(str(cache), 16)
    assert core.cache_get("k").to_list() == [1]


def test_a_directory_that_cannot_be_opened_keeps_the_store(cache, tmp_path):
    core.cache_put("k", [], [1])
    blocker = tmp_path / "file"
    blocker.write_text("")
    with pytest.raises(core.ZorvaCacheError) as info:
        core.cache_init(str(blocker / "cache"), 16)
    assert "directory" in str(info.value).lower()
    assert core.cache_get("k").to_list() == [1]


SIGNATURES = {
    "cache_init": "cache_init(path, max_size_mb)",
    "cache_get": "cache_get(key)",
    "cache_put": "cache_put(key, tags, rows)",
    "cache_invalidate": "cache_invalidate(tags)",
    "cache_key": "cache_key(sql, params)",
    "cache_stat": "cache_stat()",
    "cache_clear": "cache_clear()",
}


def test_the_functions_in_order_with_their_signatures():
    cache_names = [n for n in core.__all__ if n.startswith("cache_")]
    assert cache_names == list(SIGNATURES)
    assert core.__all__.index("cache_clear") + 1 == core.__all__.index("RowSet")
    for name, signature in SIGNATURES.items():
        fn = getattr(core, name)
        # Python splits the docstring "<signature>\n--\n\n<text>" into these two.
        assert name + fn.__text_signature__.replace("$module, ", "").replace("$module", "") == signature
        assert name + str(inspect.signature(fn)) == signature
        assert len(fn.__doc__) > 20


def test_only_get_counts_hits_and_misses(tmp_path):
    native = pytest.importorskip("cache_native", reason="test-only modules not built (build/cpp/pytest_native)")
    native.cache_init(str(tmp_path / "counted"), 16)

    def counts():
        return native.cache_requests("hit"), native.cache_requests("miss")

    hits, misses = counts()
    assert native.cache_get("k") is None
    assert counts() == (hits, misses + 1)
    native.cache_put("k", ["public.person"], [1])
    assert native.cache_get("k").to_list() == [1]
    assert counts() == (hits + 1, misses + 1)
    native.cache_invalidate(["public.person"])
    native.cache_stat()
    native.cache_clear()
    native.cache_key("SELECT 1", [])
    assert counts() == (hits + 1, misses + 1)
