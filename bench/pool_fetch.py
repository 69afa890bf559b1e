"""Fetching rows into Python values: PgconPool against asyncpg and psycopg 3.

Each query runs for a fixed time per driver, on the same server, in one run,
first from one caller (one connection) and then from several callers at once
(a pool, or one connection per caller for psycopg). Every result is turned
into Python values: PgconPool `query` (column 0) or `query_named` (dicts),
asyncpg `fetch` (Records), psycopg `fetchall` (tuples, its default text
format; it prepares a statement after five runs, as asyncpg and the pool
always do). The ratios are PgconPool's throughput over the other driver's:
above 1 the pool is faster.

    .venv/bin/pip install asyncpg 'psycopg[binary]'   # benchmark only
    ZORVA_TEST_DSN=postgresql://... .venv/bin/python bench/pool_fetch.py [--seconds 2] [--callers 8]

See bench/README.md.
"""

from __future__ import annotations

import argparse
import asyncio
import os
import statistics
import sys
import time

import asyncpg
import psycopg

from zorva._core import pgcon_connect

# The decoder reads no oid, "char", regproc or aclitem columns (the catalogue's
# own types), so the catalogue query casts them to the types a row carries in
# the rest of the system. The same text runs on every driver.
PG_TYPE = (
    "SELECT typname::text, typnamespace::int8, typowner::int8, typlen, typbyval, typcategory::text,"
    " typispreferred, typisdefined, typdelim::text, typrelid::int8, typelem::int8, typarray::int8"
    " FROM pg_type"
)

QUERIES = [
    # name, SQL, whether PgconPool needs every column (query_named)
    ("pg_type", PG_TYPE, True),
    ("generate_series", "SELECT i FROM generate_series(1, 1000) AS i", False),
    ("arrays", "SELECT ARRAY(SELECT generate_series(1, 100)) FROM generate_series(1, 100)", False),
    ("select_1", "SELECT 1", False),
]


class Pgcon:
    name = "pgcon"

    async def open(self, dsn, callers):
        self.pool = await pgcon_connect(dsn, callers)
        # Open every connection before timing anything.
        await asyncio.gather(*(self.pool.query("SELECT 1 FROM pg_sleep(0.05)", []) for _ in range(callers)))

    def runner(self, sql, named, caller):
        if named:
            return lambda: self.pool.query_named(sql, [])
        return lambda: self.pool.query(sql, [])

    async def close(self):
        del self.pool


class Asyncpg:
    name = "asyncpg"

    async def open(self, dsn, callers):
        self.pool = await asyncpg.create_pool(dsn, min_size=callers, max_size=callers)

    def runner(self, sql, named, caller):
        return lambda: self.pool.fetch(sql)

    async def close(self):
        await self.pool.close()


class Psycopg:
    name = "psycopg"

    async def open(self, dsn, callers):
        self.conns = [await psycopg.AsyncConnection.connect(dsn, autocommit=True) for _ in range(callers)]

    def runner(self, sql, named, caller):
        conn = self.conns[caller]

        async def run():
            cur = await conn.execute(sql)
            return await cur.fetchall()

        return run

    async def close(self):
        for conn in self.conns:
            await conn.close()


async def measure(driver, sql, named, callers, seconds):
    """Queries per second over `seconds`, after a short warm-up, and the rows of one result."""
    runs = [driver.runner(sql, named, i) for i in range(callers)]
    rows = len(await runs[0]())
    for run in runs:
        for _ in range(6):
            await run()
    counts = [0] * callers
    deadline = time.perf_counter() + seconds

    async def caller(i):
        run = runs[i]
        while time.perf_counter() < deadline:
            await run()
            counts[i] += 1

    started = time.perf_counter()
    await asyncio.gather(*(caller(i) for i in range(callers)))
    return sum(counts) / (time.perf_counter() - started), rows


async def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dsn", nargs="?", default=os.environ.get("ZORVA_TEST_DSN"))
    parser.add_argument("--seconds", type=float, default=2.0, help="time per driver, query and mode")
    parser.add_argument("--callers", type=int, default=8, help="concurrent callers in the second mode")
    parser.add_argument("--rounds", type=int, default=1, help="repeat each measurement and keep the median")
    args = parser.parse_args()
    if not args.dsn:
        sys.exit("give a DSN or set ZORVA_TEST_DSN")

    print(f"server: {args.dsn.split('@')[-1]}  python {sys.version.split()[0]}  "
          f"asyncpg {asyncpg.__version__}  psycopg {psycopg.__version__}  {args.seconds:g} s per case")
    for callers in (1, args.callers):
        drivers = [Pgcon(), Asyncpg(), Psycopg()]
        for d in drivers:
            await d.open(args.dsn, callers)
        print(f"\n{callers} caller{'s' if callers > 1 else ''}")
        print(f"{'query':<16}{'rows':>6}" + "".join(f"{d.name + ' q/s':>15}" for d in drivers)
              + f"{'vs asyncpg':>12}{'vs psycopg':>12}")
        for name, sql, named in QUERIES:
            rates = {}
            for d in drivers:
                samples = []
                for _ in range(args.rounds):
                    rate, rows = await measure(d, sql, named, callers, args.seconds)
                    samples.append(rate)
                rates[d.name] = statistics.median(samples)
            print(f"{name:<16}{rows:>6}" + "".join(f"{rates[d.name]:>15.0f}" for d in drivers)
                  + f"{rates['pgcon'] / rates['asyncpg']:>12.2f}{rates['pgcon'] / rates['psycopg']:>12.2f}")
        for d in drivers:
            await d.close()


if __name__ == "__main__":
    asyncio.run(main())
