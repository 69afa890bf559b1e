"""Which compile errors carry a position in the query, as compile's docstring and the README
say: a syntax error does; an unknown type, pointer or enum member, or a type error, has
none (line None). The docstring promised a position for every error."""

from pathlib import Path

import pytest

import zorva._core as core
from golden import GOLDEN, schema_text
from zorva import exceptions

SCHEMA = core.SchemaDescriptor.from_json(schema_text(GOLDEN / "content_reads"))


@pytest.mark.parametrize(
    "query, error, positioned",
    [
        ("select User {", exceptions.InvalidQueryError, True),
        ("select (1 +", exceptions.InvalidQueryError, True),
        ("select Nosuch", exceptions.UnknownTypeError, False),
        ("select User { nosuch }", exceptions.UnknownLinkError, False),
        ("select Status.nosuch", exceptions.InvalidQueryError, False),
        ("select 1 + 'a'", exceptions.InvalidQueryError, False),
    ],
)
def test_only_a_syntax_error_carries_a_position(query, error, positioned):
    core.clear_query_cache()
    with pytest.raises(error) as caught:
        core.compile(query, SCHEMA)
    assert (caught.value.line is not None, caught.value.col is not None) == (positioned, positioned)


def test_the_docstring_and_the_readme_say_so():
    readme = (Path(__file__).resolve().parents[2] / "README.md").read_text()
    for text in (core.compile.__doc__, " ".join(readme.split())):
        assert "syntax error carries its position" in " ".join(text.split())
