"""Every public class of the module, each of its public methods and attributes, and every
public function says what it is in a docstring that help() shows, and keeps the text signature
that inspect reads; the calls that can end with a noted CancelledError say what its note says,
in the README's words."""

import inspect
import re
from pathlib import Path

import zorva._core as core


def _public(names):
    return [n for n in names if not n.startswith("_")]


def _members():
    """(qualified name, object) of every public class, function, method and attribute."""
    for name in _public(dir(core)):
        obj = getattr(core, name)
        if inspect.isclass(obj):
            yield name, obj
            # Only what the class itself defines: an exception class inherits args and the rest.
            for member in _public(vars(obj)):
                yield f"{name}.{member}", getattr(obj, member)
        elif callable(obj):
            yield name, obj


def test_every_public_class_function_method_and_attribute_has_a_docstring():
    # __doc__ itself: inspect.getdoc would fall back to a base class's docstring.
    missing = [name for name, obj in _members() if not (obj.__doc__ or "").strip()]
    assert missing == []


def test_the_docstrings_keep_the_text_signatures():
    # A docstring written without the signature line would leave inspect nothing to read.
    for name, obj in _members():
        if inspect.isbuiltin(obj) or (inspect.ismethoddescriptor(obj) and not inspect.isdatadescriptor(obj)):
            assert obj.__text_signature__, name
            inspect.signature(obj)


# The calls that end with a noted CancelledError once their statement is out, and the rows of
# the README's table of cancellation rules that their help() shows besides the common ones.
_CANCELLING = {
    "PgconPool.query": (),
    "PgconPool.execute": (),
    "PgconPool.query_named": (),
    "PgconPool.batch_execute": (),
    "PgconPool.query_compiled": (),
    "PgconPool.execute_compiled": (),
    "PgconListener.execute": (),
    "PgconListener.query_named": (),
    "PgconTransaction.query": ("inside a transaction",),
    "PgconTransaction.execute": ("inside a transaction",),
    "PgconTransaction.query_compiled": ("inside a transaction",),
    "PgconTransaction.execute_compiled": ("inside a transaction",),
    "PgconTransaction.batch_execute": ("inside a transaction",),
    "PgconTransaction.commit": ("during `commit()`",),
}


def _words(text):
    return " ".join(text.replace("\u2026", "...").replace("`", "").split())


def _readme_rows():
    """The rows of the README's table of cancellation rules, by their first cell."""
    readme = (Path(__file__).resolve().parents[2] / "README.md").read_text()
    rows = re.findall(r"^\| (before its statement went out|once it went out|inside a transaction|during `commit\(\)`) \|(.*)$",
                      readme, re.M)
    return {first: _words(rest) for first, rest in rows}


def test_the_calls_that_end_cancelled_tell_in_help_what_the_readme_tells():
    rows = _readme_rows()
    assert len(rows) == 4
    for name, extra in _CANCELLING.items():
        cls, method = name.split(".")
        doc = _words(getattr(getattr(core, cls), method).__doc__)
        assert "CancelledError" in doc, name
        # Every note quoted in the README's rows for this call is quoted in its docstring.
        for row in ("before its statement went out", "once it went out", *extra):
            for note in re.findall(r'"([^"]+)"', rows[row]):
                assert f'"{note}"' in doc, (name, note)
