"""Every public class of the module, each of its public methods and attributes, and every
public function says what it is in a docstring that help() shows, and keeps the text signature
that inspect reads."""

import inspect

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
