"""The result types beyond the value model's own, through the pool and as the
compiler writes them: void, json, oid, "char", timetz, money and the geometric
and network types (as text), and arrays of every element type the decoder
reads, as Python values and as result JSON."""

from datetime import date, datetime, time, timedelta, timezone

import pytest

import zorva._core as core
from zorva.datatypes import Range

UTC = timezone.utc


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "sql, value",
    [
        ("SELECT pg_sleep(0)", None),
        ("SELECT '{\"b\": 1,  \"a\": [1]}'::json", '{"b": 1,  "a": [1]}'),
        ("SELECT ARRAY['[1]'::json, NULL]", ["[1]", None]),
        ("SELECT 4000000000::oid", 4000000000),
        ("SELECT ARRAY['x'::\"char\"]", ["x"]),
        ("SELECT ARRAY['n'::name]", ["n"]),
        ("SELECT '03:04:05+02'::timetz", "03:04:05+02"),
        ("SELECT '-12345.67'::money", "-12345.67"),
        ("SELECT point(1.5, -2)", "(1.5,-2)"),
        ("SELECT '10.0.0.1/8'::inet", "10.0.0.1/8"),
        ("SELECT ARRAY['2024-01-02'::date]", [date(2024, 1, 2)]),
        ("SELECT ARRAY['01:02:03'::time]", [time(1, 2, 3)]),
        ("SELECT ARRAY['2024-01-02 03:04:05'::timestamp]", [datetime(2024, 1, 2, 3, 4, 5)]),
        ("SELECT ARRAY['2024-01-02 03:04:05+00'::timestamptz]", [datetime(2024, 1, 2, 3, 4, 5, tzinfo=UTC)]),
        ("SELECT ARRAY['1 day'::interval]", [timedelta(days=1)]),
        ("SELECT ARRAY[numrange(1, 2)]", [Range(1, 2)]),
        ("SELECT ARRAY['{[1,3)}'::int8multirange]", [[Range(1, 3)]]),
    ],
)
async def test_as_python_values(pg_dsn, sql, value):
    pool = await core.pgcon_connect(pg_dsn, 1)
    assert await pool.query(sql, []) == [value]
    assert await pool.query_named(sql + " AS v", []) == [{"v": value}]
    tx = await pool.transaction("read_committed")
    assert await tx.query(sql, []) == [value]
    await tx.rollback()


EMPTY = core.SchemaDescriptor()


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "vexl, value, text",
    [
        (
            "select [<datetime>'2024-01-02T03:04:05+00:00']",
            [datetime(2024, 1, 2, 3, 4, 5, tzinfo=UTC)],
            '["2024-01-02T03:04:05+00:00"]',
        ),
        ("select [<cal::local_date>'2024-01-02']", [date(2024, 1, 2)], '["2024-01-02"]'),
        ("select [<duration>'1 hour']", [timedelta(hours=1)], '["PT1H"]'),
        ("select [range(1, 2)]", [Range(1, 2)], '[{"lower": 1, "inc_lower": true, "upper": 2, "inc_upper": false}]'),
    ],
)
async def test_compiled_arrays(pg_dsn, vexl, value, text):
    pool = await core.pgcon_connect(pg_dsn, 1)
    await pool.batch_execute(core.export_stdlib())
    compiled = core.compile(vexl, EMPTY)
    rows = await pool.query_compiled(compiled, [])
    assert rows.to_list() == [value]
    [written] = core.rows_to_json(rows, compiled)
    assert written == text


@pytest.mark.asyncio
async def test_arrays_of_vectors(pg_dsn):
    pool = await core.pgcon_connect(pg_dsn, 1)
    [available] = await pool.query("SELECT count(*) FROM pg_available_extensions WHERE name = 'vector'", [])
    if not available:
        pytest.skip("pgvector is not installed on the test server")
    # Created after the pool opened: the pool learns the type and its array
    # on the first row that carries them.
    await pool.batch_execute("CREATE EXTENSION vector")
    assert await pool.query("SELECT ARRAY['[1,2]'::vector, NULL]", []) == [[[1.0, 2.0], None]]
    # A component no single holds is refused before the statement runs, in the
    # words of the server's own vector input, not sent as an infinity.
    with pytest.raises(ValueError, match=r'^parameter \$1: 1e39 is out of range for type "vector"$'):
        await pool.query("SELECT $1::vector", [[1.0, 1e39]])
    assert await pool.query("SELECT $1::vector", [[1.5, -0.0]]) == [[1.5, -0.0]]
