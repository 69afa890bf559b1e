"""The module zorva._core itself: initialisation, __all__, its exception classes."""

import subprocess
import sys
import textwrap

import pytest

import zorva._core as core
import zorva.exceptions


def test_module_attributes():
    assert core.__name__ == "zorva._core"
    assert core.__version__ == "0.7.0"
    assert core.__doc__ == ""
    assert core.__all__[:3] == ["__version__", "ZorvaCacheError", "ZorvaPgconError"]


def test_all_lists_each_added_name_once_and_every_name_exists():
    assert len(core.__all__) == len(set(core.__all__))
    for name in core.__all__:
        assert hasattr(core, name), name


@pytest.mark.parametrize(
    "cls, doc",
    [
        (
            core.ZorvaCacheError,
            "Raised on a cache storage failure (LMDB, serialization, or value encoding).",
        ),
        (
            core.ZorvaPgconError,
            "Raised for pgcon usage errors that aren't a Postgres response at all (e.g. calling a "
            "method on an already committed/rolled-back transaction) \u2014 real Postgres errors are "
            "mapped to zorva.exceptions.* instead (see pgcon_err in pgcon).",
        ),
    ],
)
def test_exception_classes(cls, doc):
    assert cls.__mro__ == (cls, Exception, BaseException, object)
    assert cls.__module__ == "zorva._core"
    assert cls.__qualname__ == cls.__name__
    assert cls.__doc__ == doc
    assert not issubclass(cls, zorva.exceptions.ZorvaError)

    # Unlike the module's other classes these can be subclassed.
    class Sub(cls):
        pass

    with pytest.raises(cls, match="boom"):
        raise Sub("boom")


def test_exception_classes_are_distinct():
    assert core.ZorvaCacheError is not core.ZorvaPgconError
    assert not issubclass(core.ZorvaCacheError, core.ZorvaPgconError)
    assert not issubclass(core.ZorvaPgconError, core.ZorvaCacheError)


def _run(code):
    return subprocess.run(
        [sys.executable, "-W", "error", "-c", textwrap.dedent(code)],
        capture_output=True,
        text=True,
        cwd="/",
        check=False,
    )


def test_import_is_clean_under_warnings_as_errors_and_starts_no_thread():
    result = _run(
        """
        import os
        before = sorted(os.listdir("/proc/self/task"))
        import zorva._core
        after = sorted(os.listdir("/proc/self/task"))
        assert before == after, (before, after)
        print(zorva._core.__version__)
        """
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "0.7.0"


def test_a_second_module_object_gets_the_same_classes():
    # Re-executing the module (as importlib does for a fresh module object)
    # adds the process-wide class objects again, in the same order.
    result = _run(
        """
        import importlib.util, sys
        import zorva._core as first
        spec = importlib.util.find_spec("zorva._core")
        second = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(second)
        assert second is not first
        assert second.__all__ == first.__all__
        assert second.ZorvaCacheError is first.ZorvaCacheError
        assert second.ZorvaPgconError is first.ZorvaPgconError
        """
    )
    assert result.returncode == 0, result.stderr
