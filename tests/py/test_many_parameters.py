"""Queries of many parameters: each name is found without a search, a set
literal of them is one array (not a statement per value, which the server
refuses past its stack depth), and more than the protocol can count is the
pool's clear refusal, reached without a compile that grows with the square of
the count."""

import pytest
import pytest_asyncio

import zorva._core as core
from zorva.exceptions import QueryError

SCHEMA = core.SchemaDescriptor()


def set_literal(count, template="<int64>$p{}"):
    return "{" + ", ".join(template.format(i) for i in range(count)) + "}"


@pytest_asyncio.fixture
async def pool(pg_dsn):
    return await core.pgcon_connect(pg_dsn, 1)


@pytest.mark.asyncio
async def test_a_set_literal_of_ten_thousand_parameters_is_one_array(pool):
    count = 10_000
    query = core.compile(f"select {set_literal(count)}", SCHEMA)
    assert query.param_names == [f"p{i}" for i in range(count)]
    assert "UNION ALL" not in query.sql and query.sql.count("unnest(") == 2
    values = list(range(count))
    values[5] = None  # a null value is no element of the set
    rows = (await pool.query_compiled(query, values)).to_list()
    assert [row[0] for row in rows] == [v for v in values if v is not None]

    total = core.compile(f"select sum({set_literal(count)})", SCHEMA)
    assert "UNION ALL" not in total.sql
    assert (await pool.query_compiled(total, list(range(count)))).to_list() == [(sum(range(count)),)]


@pytest.mark.asyncio
async def test_more_parameters_than_the_protocol_counts_are_refused(pool):
    query = core.compile(f"select {set_literal(70_000)}", SCHEMA)
    assert len(query.param_names) == 70_000
    with pytest.raises((QueryError, ValueError), match="at most 65535 parameters"):
        await pool.query_compiled(query, list(range(70_000)))
