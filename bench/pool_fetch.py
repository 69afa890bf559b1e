"""Fetching rows into Python values: PgconPool against asyncpg, psycopg 3, SQLAlchemy and a C libpq loop.

One interleaved run on one server: for each round, each query and each number
of callers, every driver runs for a fixed time in turn, so that drift of the
machine hits them alike; the median over the rounds is reported. Every result
is turned into Python values: PgconPool `query` (column 0) or `query_named`
(dicts), asyncpg `fetch` (Records), psycopg `fetchall` (tuples, its default
text format; it prepares a statement after five runs, as asyncpg and the pool
always do), SQLAlchemy `execute(text(...)).all()` (Rows). The floor is a C program (bench/libpq_loop.c, built on the fly):
one blocking libpq connection per caller thread, binary results, every value
read.

Drivers: pgcon (one PgconPool of `callers` connections), asyncpg-conn (one
asyncpg connection per caller, as latency-minded users run it), asyncpg-same
(the same, its Records turned into the pool's form: column 0's values, or
`dict(record)` per row for the named query), asyncpg-pool
(its pool of `callers`), psycopg (one AsyncConnection per caller), sqlalchemy
(an async engine over asyncpg with a pool of `callers`, a connection taken from
it for each query, as an application's request does), libpq (the C loop). Printed: microseconds per query (the inverse of the throughput of
all callers together) and pgcon's throughput over each peer's (above 1: the
pool is faster).

    .venv/bin/pip install asyncpg 'psycopg[binary]' 'sqlalchemy[asyncio]'   # benchmark only
    ZORVA_TEST_DSN=postgresql://... .venv/bin/python bench/pool_fetch.py [--seconds 1] [--rounds 3]

See bench/README.md.
"""

from __future__ import annotations

import argparse
import asyncio
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import asyncpg
import psycopg
import sqlalchemy
from sqlalchemy.ext.asyncio import create_async_engine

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
    ("select_1", "SELECT 1", False),
    ("pg_type", PG_TYPE, True),
    ("series_1k", "SELECT i FROM generate_series(1, 1000) AS i", False),
    ("arrays", "SELECT ARRAY(SELECT generate_series(1, 100)) FROM generate_series(1, 100)", False),
    ("int8_50k", "SELECT i::int8 FROM generate_series(1, 50000) AS i", False),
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


class AsyncpgConn:
    name = "asyncpg-conn"

    async def open(self, dsn, callers):
        self.conns = [await asyncpg.connect(dsn) for _ in range(callers)]

    def runner(self, sql, named, caller):
        return lambda: self.conns[caller].fetch(sql)

    async def close(self):
        for conn in self.conns:
            await conn.close()


class AsyncpgSame(AsyncpgConn):
    """asyncpg-conn, its Records turned into what the pool returns: a list of
    column 0's values, or one dict per row for a named query."""

    name = "asyncpg-same"

    def runner(self, sql, named, caller):
        conn = self.conns[caller]

        async def run():
            rows = await conn.fetch(sql)
            return [dict(r) for r in rows] if named else [r[0] for r in rows]

        return run


class AsyncpgPool:
    name = "asyncpg-pool"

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


class Sqlalchemy:
    name = "sqlalchemy"

    async def open(self, dsn, callers):
        url = "postgresql+asyncpg://" + dsn.split("://", 1)[1]
        self.engine = create_async_engine(url, pool_size=callers, max_overflow=0)
        # Open every connection before timing anything.
        conns = [await self.engine.connect() for _ in range(callers)]
        for conn in conns:
            await conn.close()

    def runner(self, sql, named, caller):
        statement = sqlalchemy.text(sql)

        async def run():
            async with self.engine.connect() as conn:
                return (await conn.execute(statement)).all()

        return run

    async def close(self):
        await self.engine.dispose()


class Libpq:
    """The C loop, run as a child process per measurement."""

    name = "libpq"

    def __init__(self, binary):
        self.binary = binary

    async def rate(self, dsn, sql, callers, seconds):
        out = subprocess.run([self.binary, dsn, sql, str(callers), str(seconds)], capture_output=True, text=True,
                             check=True)
        return float(out.stdout)


def build_libpq_loop(directory):
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "libpq_loop.c")
    binary = os.path.join(directory, "libpq_loop")
    include = subprocess.run(["pg_config", "--includedir"], capture_output=True, text=True).stdout.strip()
    cc = shutil.which("cc") or shutil.which("gcc")
    subprocess.run([cc, "-O2", "-o", binary, source, f"-I{include}", "-lpq", "-lpthread"], check=True)
    return binary


async def measure(driver, sql, named, callers, seconds):
    """Queries per second of all callers together over `seconds`, after a short warm-up."""
    runs = [driver.runner(sql, named, i) for i in range(callers)]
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
    return sum(counts) / (time.perf_counter() - started)


async def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dsn", nargs="?", default=os.environ.get("ZORVA_TEST_DSN"))
    parser.add_argument("--seconds", type=float, default=1.0, help="time per driver, query and mode")
    parser.add_argument("--callers", type=int, default=8, help="concurrent callers in the second mode")
    parser.add_argument("--rounds", type=int, default=3, help="interleaved repeats; the median is kept")
    parser.add_argument("--only", default="", help="comma-separated query names to run")
    args = parser.parse_args()
    if not args.dsn:
        sys.exit("give a DSN or set ZORVA_TEST_DSN")
    queries = [q for q in QUERIES if not args.only or q[0] in args.only.split(",")]

    with tempfile.TemporaryDirectory() as scratch:
        libpq = Libpq(build_libpq_loop(scratch))
        print(f"server: {args.dsn.split('@')[-1]}  python {sys.version.split()[0]}  asyncpg {asyncpg.__version__}"
              f"  psycopg {psycopg.__version__}  sqlalchemy {sqlalchemy.__version__}  {args.seconds:g} s per case, median of {args.rounds} rounds")
        for callers in (1, args.callers):
            drivers = [Pgcon(), AsyncpgConn(), AsyncpgSame(), AsyncpgPool(), Psycopg(), Sqlalchemy()]
            for d in drivers:
                await d.open(args.dsn, callers)
            names = [d.name for d in drivers] + [libpq.name]
            samples = {(q[0], n): [] for q in queries for n in names}
            for _ in range(args.rounds):
                for qname, sql, named in queries:
                    for d in drivers:
                        samples[(qname, d.name)].append(await measure(d, sql, named, callers, args.seconds))
                    samples[(qname, libpq.name)].append(await libpq.rate(args.dsn, sql, callers, args.seconds))
            for d in drivers:
                await d.close()
            print(f"\n{callers} caller{'s' if callers > 1 else ''}: µs per query (all callers together)")
            print(f"{'query':<11}" + "".join(f"{n:>14}" for n in names)
                  + "".join(f"{'vs ' + n:>17}" for n in names[1:]))
            for qname, _, _ in queries:
                rate = {n: statistics.median(samples[(qname, n)]) for n in names}
                print(f"{qname:<11}" + "".join(f"{1e6 / rate[n]:>14.1f}" for n in names)
                      + "".join(f"{rate['pgcon'] / rate[n]:>17.2f}" for n in names[1:]))


if __name__ == "__main__":
    asyncio.run(main())
