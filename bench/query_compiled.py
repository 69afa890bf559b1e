"""Compiled queries from Python: `query_compiled` of a Vexl query followed by
`to_list()`, against `query` of the same SQL text with the same parameters,
on one pool of one server, in one interleaved run.

The compiled path times and counts every query in the metrics and keeps its
rows as decoded values in a RowSet until `to_list()` converts them; `query`
builds the Python values straight from the result. The ratio printed is the
time of `query` over the time of `query_compiled` + `to_list()` (above 1: the
compiled path is faster); the compiled path should cost nothing measurable.

    PYTHON=$PWD/.venv/bin/python scripts/build         # installs zorva
    eval "$(scripts/pg start)"
    .venv/bin/python bench/query_compiled.py --seconds 1 --rounds 5 --callers 8
    scripts/pg stop

The DSN is the first argument, or `$ZORVA_TEST_DSN`. A scratch database is
created beside the DSN's and dropped at the end. See bench/README.md.
"""

from __future__ import annotations

import argparse
import asyncio
import os
import statistics
import time
import uuid
from urllib.parse import urlsplit, urlunsplit

from zorva import _core as core


def schema():
    def prop(name, pg_type, nullable=False, **kwargs):
        return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)

    person = core.TypeDescriptor(
        "Person",
        "default",
        "Person",
        [
            prop("id", "uuid", default_sql="uuidv7()", is_pk=True),
            prop("name", "text"),
            prop("age", "int8", True),
            prop("email", "text", True),
        ],
        [],
        [],
        [],
    )
    return core.SchemaDescriptor(types=[person])


# (name, Vexl, parameters): a single row, a page of rows, a larger result.
QUERIES = [
    ("literal", "select 1", []),
    ("one row", "select Person { name, age, email } filter .name = $name", ["person 7"]),
    ("100 rows", "select Person { name, age, email } filter .age < $age order by .age limit 100", [1000]),
    ("1000 rows", "select Person { name, age } order by .age limit $n", [1000]),
]


def with_database(dsn, name):
    return urlunsplit(urlsplit(dsn)._replace(path="/" + name))


async def per_query_us(run, callers, seconds):
    """Mean time per query (all callers together) over about `seconds`."""
    done = 0
    deadline = time.perf_counter() + seconds
    start = time.perf_counter()

    async def caller():
        nonlocal done
        while time.perf_counter() < deadline:
            await run()
            done += 1

    await asyncio.gather(*(caller() for _ in range(callers)))
    return (time.perf_counter() - start) / done * 1e6


async def measure(dsn, args):
    pool = await core.pgcon_connect(dsn, max(args.callers, 1))
    s = schema()
    await pool.batch_execute(core.export_stdlib())
    await pool.batch_execute(core.export_schema(s))
    await pool.execute(
        "INSERT INTO \"Person\" (name, age, email) "
        "SELECT 'person ' || g, g, 'p' || g || '@example.com' FROM generate_series(1, 5000) g",
        [],
    )
    await pool.batch_execute('CREATE INDEX ON "Person" (name); CREATE INDEX ON "Person" (age); ANALYZE "Person"')
    cases = []
    for name, text, params in QUERIES:
        compiled = core.compile(text, s)

        async def by_compiled(compiled=compiled, params=params):
            return (await pool.query_compiled(compiled, params)).to_list()

        async def by_query(sql=compiled.sql, params=params):
            return await pool.query(sql, params)

        assert await by_compiled() == await by_query(), name
        cases.append((name, by_compiled, by_query))

    results = {}
    for callers in sorted({1, args.callers}):
        for name, by_compiled, by_query in cases:
            compiled_us, query_us = [], []
            for _ in range(args.rounds):
                compiled_us.append(await per_query_us(by_compiled, callers, args.seconds))
                query_us.append(await per_query_us(by_query, callers, args.seconds))
            results[(name, callers)] = (statistics.median(compiled_us), statistics.median(query_us))
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dsn", nargs="?", default=os.environ.get("ZORVA_TEST_DSN", ""))
    parser.add_argument("--seconds", type=float, default=1.0, help="per driver, query and round")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--callers", type=int, default=8)
    args = parser.parse_args()
    if not args.dsn:
        parser.error("no DSN: give one or set ZORVA_TEST_DSN")

    async def run():
        admin = await core.pgcon_connect(args.dsn, 1)
        name = "zorva_bench_" + uuid.uuid4().hex[:12]
        await admin.batch_execute(f"CREATE DATABASE {name} TEMPLATE template0")
        try:
            return await measure(with_database(args.dsn, name), args)
        finally:
            await admin.batch_execute(f"DROP DATABASE IF EXISTS {name} WITH (FORCE)")

    results = asyncio.run(run())
    print(f"{'query':<12} {'callers':>7} {'compiled+to_list us':>20} {'query us':>10} {'ratio':>7}")
    for (name, callers), (compiled_us, query_us) in results.items():
        print(f"{name:<12} {callers:>7} {compiled_us:>20.1f} {query_us:>10.1f} {query_us / compiled_us:>6.2f}x")


if __name__ == "__main__":
    main()
