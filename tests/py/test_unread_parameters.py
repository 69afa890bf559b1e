"""A parameter named in a part of a statement that its SQL leaves out (a group's element
shape under a projection, the order of elements no page reads, `exists` of an ordered select,
a `using` no key reads) is a parameter of the statement all the same: listed in
`param_names`, bound through the pool by name, typed by its cast, and the rows are those of
hand-written SQL. The pool refused such calls ("expected 0 parameters but got 1")."""

import json

import psycopg
import pytest

import zorva._core as core
from golden import GOLDEN, folder_setup, schema_text

FOLDER = GOLDEN / "content_reads"

# (query, values by parameter name, SQL over the fixture giving the rows' values in order).
CASES = [
    ("select (group Comment { total := <bool>$v1 } by .body, .title) { x := .key.body } order by .key.body",
     {"v1": True}, 'SELECT body FROM "Comment" GROUP BY body, title ORDER BY body'),
    ("for g in (group User by .age) union ((select g.elements order by <int64>$p1 desc) { name })",
     {"p1": 3}, 'SELECT name FROM "User" ORDER BY name'),
    ("for g in (group User { n := <str>$p } by .active) union ((select g.elements) { name })",
     {"p": "x"}, 'SELECT name FROM "User" ORDER BY name'),
    ("select exists (select User filter .name = <str>$n order by <int64>$p)",
     {"n": "dee", "p": 1}, """SELECT EXISTS (SELECT 1 FROM "User" WHERE name = 'dee')"""),
    ("select (group User using e := <str>$a, k := .active by k) { n := count(.elements) } order by .key.k",
     {"a": "x"}, 'SELECT count(*) FROM "User" GROUP BY active ORDER BY active'),
]


def _value(document):
    """The value a row's JSON holds: a shape's one field, or the value itself."""
    value = json.loads(document)
    if isinstance(value, dict):
        (field,) = [v for k, v in value.items() if k != "id"]
        return field
    return value


@pytest.mark.asyncio
@pytest.mark.parametrize("query, values, answer", CASES)
async def test_a_parameter_of_a_part_the_sql_leaves_out_is_bound_and_typed(pg_dsn, query, values, answer):
    schema = core.SchemaDescriptor.from_json(schema_text(FOLDER))
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(folder_setup(FOLDER))
        expected = [row[0] for row in conn.execute(answer).fetchall()]
    compiled = core.compile(query, schema)
    assert sorted(compiled.param_names) == sorted(values)
    pool = await core.pgcon_connect(pg_dsn, 1)
    rows = await pool.query_compiled(compiled, [values[name] for name in compiled.param_names])
    got = [_value(document) for document in core.rows_to_json(rows, compiled)]
    # A loop over a group's elements gives them in no order of its own.
    assert (sorted(got) if query.startswith("for") else got) == expected
