"""The whole road: nested reads of the shop three ways, on one server and one data set.

- zorva: each Vexl read compiled once, then run with `PgconPool.query_compiled`
  and turned into the shop's model objects with `hydrate` (`zorva-obj`) or into
  JSON documents with `rows_to_json` (`zorva-json`);
- SQLAlchemy 2's async ORM (over asyncpg) with the equivalent eager loading:
  `joinedload` for single links, `selectinload` for collections, a session per
  read as an application's request has (`sa-orm`);
- asyncpg with hand-written SQL, one round trip per read (nested rows as arrays
  of records), assembled into nested dicts in Python (`asyncpg`), and those dicts
  written with `json.dumps` (`asyncpg-json`).

Reads: one order with its customer and its products (link property `quantity`),
the latest 20 and 1,000 such orders, and 20 customers each with their orders and
the orders' products (a back-link two levels deep). Each way returns the same
objects, with their ids; this is checked before timing. Every round runs every
read on every way in turn for a fixed time (one caller, one connection each), so
that drift of the machine hits them alike; the median of the rounds is printed
as microseconds per read, then the ratios of each peer's time to zorva's (above
1: zorva is faster; targets: 3 over the ORM, 1.2 over hand-written asyncpg), and
the cold compile time of each read (the compiled-query cache cleared first).

    .venv/bin/pip install asyncpg 'sqlalchemy[asyncio]'      # benchmark only
    .venv/bin/python bench/whole_road.py [DSN] [--seconds 0.5] [--rounds 5]

The DSN is that of a server (default `$ZORVA_TEST_DSN`); the benchmark makes a
database of its own there and drops it at the end. See bench/README.md.
"""

from __future__ import annotations

import argparse
import asyncio
import json
import os
import statistics
import sys
import time
import uuid
from datetime import datetime
from decimal import Decimal
from pathlib import Path
from urllib.parse import urlsplit, urlunsplit

import asyncpg
from sqlalchemy import ForeignKey, Numeric, select
from sqlalchemy.ext.asyncio import async_sessionmaker, create_async_engine
from sqlalchemy.orm import DeclarativeBase, Mapped, joinedload, mapped_column, relationship, selectinload

import zorva._core as core

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "examples"))
import shop  # noqa: E402

USERS, PRODUCTS, ORDERS = 400, 60, 4000

# ---- the data -----------------------------------------------------------------------

# Every order has one to four products; placed_at is distinct per order, so the
# latest-first order is the same on every way.
DATA = f"""
INSERT INTO shop."User" (id, name, email)
SELECT uuidv7(), 'user' || lpad(i::text, 4, '0'), CASE WHEN i % 3 = 0 THEN NULL ELSE 'user' || i || '@example.com' END
FROM generate_series(1, {USERS}) AS i;
INSERT INTO shop."Product" (id, name, description, price)
SELECT uuidv7(), 'product' || lpad(i::text, 3, '0'), 'description of product ' || i, (i * 7 % 500) + 0.99
FROM generate_series(1, {PRODUCTS}) AS i;
INSERT INTO shop."Order" (id, placed_at, note, customer_id)
SELECT uuidv7(), timestamptz '2026-01-01' + i * interval '1 minute',
       CASE WHEN i % 5 = 0 THEN 'note ' || i END,
       (SELECT id FROM shop."User" ORDER BY name OFFSET (i * 37) % {USERS} LIMIT 1)
FROM generate_series(1, {ORDERS}) AS i;
INSERT INTO shop."Order.items" (source, target, quantity)
SELECT o.id, p.id, 1 + (o.n + p.n) % 5
FROM (SELECT id, row_number() OVER (ORDER BY placed_at) AS n FROM shop."Order") AS o
JOIN (SELECT id, row_number() OVER (ORDER BY name) AS n FROM shop."Product") AS p
  ON p.n IN (1 + o.n * 7 % {PRODUCTS}, 1 + o.n * 11 % {PRODUCTS}, 1 + o.n * 13 % {PRODUCTS}, 1 + o.n * 17 % {PRODUCTS})
 AND (p.n = 1 + o.n * 7 % {PRODUCTS} OR (o.n + p.n) % 3 <> 0);
ANALYZE;
"""

# ---- the reads ----------------------------------------------------------------------

ORDER_SHAPE = "{ placed_at, note, customer: { name, email }, items: { name, price, @quantity } }"
VEXL = {
    "order_1": f"select Order {ORDER_SHAPE} filter .id = <uuid>$id",
    "orders_20": f"select Order {ORDER_SHAPE} order by .placed_at desc limit <int64>$n",
    "orders_1000": f"select Order {ORDER_SHAPE} order by .placed_at desc limit <int64>$n",
    "customers_20": (
        "select User { name, email, orders := (select .<customer[is Order] { placed_at,"
        " items: { name, price, @quantity } } order by .placed_at) } order by .name limit <int64>$n"
    ),
}

# asyncpg: what a careful user writes by hand, one statement per read.
ORDER_SQL = """
SELECT o.id, o.placed_at, o.note, u.id, u.name, u.email,
       ARRAY(SELECT ROW(p.id, p.name, p.price, i.quantity)
             FROM shop."Order.items" i JOIN shop."Product" p ON p.id = i.target
             WHERE i.source = o.id) AS items
FROM shop."Order" o JOIN shop."User" u ON u.id = o.customer_id
"""
SQL = {
    "order_1": ORDER_SQL + "WHERE o.id = $1",
    "orders_20": ORDER_SQL + "ORDER BY o.placed_at DESC LIMIT $1",
    "orders_1000": ORDER_SQL + "ORDER BY o.placed_at DESC LIMIT $1",
    "customers_20": """
SELECT u.id, u.name, u.email,
       ARRAY(SELECT ROW(o.id, o.placed_at,
                        ARRAY(SELECT ROW(p.id, p.name, p.price, i.quantity)
                              FROM shop."Order.items" i JOIN shop."Product" p ON p.id = i.target
                              WHERE i.source = o.id))
             FROM shop."Order" o WHERE o.customer_id = u.id ORDER BY o.placed_at) AS orders
FROM shop."User" u ORDER BY u.name LIMIT $1
""",
}


def item_dicts(items):
    return [{"id": i[0], "name": i[1], "price": i[2], "quantity": i[3]} for i in items]


def assemble_orders(rows):
    return [
        {
            "id": r[0],
            "placed_at": r[1],
            "note": r[2],
            "customer": {"id": r[3], "name": r[4], "email": r[5]},
            "items": item_dicts(r[6]),
        }
        for r in rows
    ]


def assemble_customers(rows):
    return [
        {
            "id": r[0],
            "name": r[1],
            "email": r[2],
            "orders": [{"id": o[0], "placed_at": o[1], "items": item_dicts(o[2])} for o in r[3]],
        }
        for r in rows
    ]


ASSEMBLE = {"order_1": assemble_orders, "orders_20": assemble_orders, "orders_1000": assemble_orders,
            "customers_20": assemble_customers}


def json_default(value):
    if isinstance(value, (uuid.UUID, Decimal)):
        return str(value)
    if isinstance(value, datetime):
        return value.isoformat()
    raise TypeError(type(value))


# ---- SQLAlchemy's models over the same tables -------------------------------------------


class Base(DeclarativeBase):
    pass


class User(Base):
    __tablename__ = "User"
    __table_args__ = {"schema": "shop"}
    id: Mapped[uuid.UUID] = mapped_column(primary_key=True)
    name: Mapped[str]
    email: Mapped[str | None]
    orders: Mapped[list[Order]] = relationship(back_populates="customer", order_by="Order.placed_at")


class Product(Base):
    __tablename__ = "Product"
    __table_args__ = {"schema": "shop"}
    id: Mapped[uuid.UUID] = mapped_column(primary_key=True)
    name: Mapped[str]
    price: Mapped[Decimal] = mapped_column(Numeric)


class OrderItem(Base):
    __tablename__ = "Order.items"
    __table_args__ = {"schema": "shop"}
    source: Mapped[uuid.UUID] = mapped_column(ForeignKey("shop.Order.id"), primary_key=True)
    target: Mapped[uuid.UUID] = mapped_column(ForeignKey("shop.Product.id"), primary_key=True)
    quantity: Mapped[int]
    product: Mapped[Product] = relationship()


class Order(Base):
    __tablename__ = "Order"
    __table_args__ = {"schema": "shop"}
    id: Mapped[uuid.UUID] = mapped_column(primary_key=True)
    placed_at: Mapped[datetime]
    note: Mapped[str | None]
    customer_id: Mapped[uuid.UUID] = mapped_column(ForeignKey("shop.User.id"))
    customer: Mapped[User] = relationship(back_populates="orders")
    items: Mapped[list[OrderItem]] = relationship()


ORDER_LOADING = (joinedload(Order.customer), selectinload(Order.items).joinedload(OrderItem.product))
STATEMENTS = {
    "order_1": lambda arg: select(Order).where(Order.id == arg).options(*ORDER_LOADING),
    "orders_20": lambda arg: select(Order).order_by(Order.placed_at.desc()).limit(arg).options(*ORDER_LOADING),
    "orders_1000": lambda arg: select(Order).order_by(Order.placed_at.desc()).limit(arg).options(*ORDER_LOADING),
    "customers_20": lambda arg: select(User)
    .order_by(User.name)
    .limit(arg)
    .options(selectinload(User.orders).selectinload(Order.items).joinedload(OrderItem.product)),
}

# ---- the ways -----------------------------------------------------------------------------


class Zorva:
    def __init__(self, to_json):
        self.name = "zorva-json" if to_json else "zorva-obj"
        self.to_json = to_json

    async def open(self, dsn, schema):
        self.pool = await core.pgcon_connect(dsn, 1)
        self.schema = schema
        self.registry = core.HydrationRegistry(shop.MODELS, {})
        self.compiled = {read: core.compile(text, schema) for read, text in VEXL.items()}

    def runner(self, read, arg):
        compiled, pool, registry = self.compiled[read], self.pool, self.registry
        params = shop.bind(compiled, {"id": arg, "n": arg})
        if self.to_json:

            async def run():
                return core.rows_to_json(await pool.query_compiled(compiled, params), compiled)

        else:

            async def run():
                return core.hydrate(await pool.query_compiled(compiled, params), compiled, registry)

        return run

    async def close(self):
        del self.pool


class SqlAlchemyOrm:
    name = "sa-orm"

    async def open(self, dsn, schema):
        url = urlunsplit(urlsplit(dsn)._replace(scheme="postgresql+asyncpg"))
        self.engine = create_async_engine(url, pool_size=1, max_overflow=0)
        self.sessions = async_sessionmaker(self.engine, expire_on_commit=False)

    def runner(self, read, arg):
        statement, sessions = STATEMENTS[read](arg), self.sessions

        async def run():
            async with sessions() as session:
                return (await session.scalars(statement)).all()

        return run

    async def close(self):
        await self.engine.dispose()


class Asyncpg:
    def __init__(self, to_json):
        self.name = "asyncpg-json" if to_json else "asyncpg"
        self.to_json = to_json

    async def open(self, dsn, schema):
        self.conn = await asyncpg.connect(dsn)

    def runner(self, read, arg):
        conn, sql, assemble = self.conn, SQL[read], ASSEMBLE[read]
        if self.to_json:

            async def run():
                return [json.dumps(d, default=json_default) for d in assemble(await conn.fetch(sql, arg))]

        else:

            async def run():
                return assemble(await conn.fetch(sql, arg))

        return run

    async def close(self):
        await self.conn.close()


def census(read, result):
    """(objects, nested products) of a result: objects, dicts or JSON documents."""
    result = [json.loads(r) if isinstance(r, str) else r for r in result]

    def field(x, name):
        return x[name] if isinstance(x, dict) else getattr(x, name)

    if read == "customers_20":
        orders = [o for u in result for o in field(u, "orders")]
    else:
        orders = result
    return len(result), sum(len(field(o, "items")) for o in orders)


# ---- running ---------------------------------------------------------------------------------


async def timed(run, seconds):
    """Microseconds per call over at least `seconds` and three calls."""
    calls, started = 0, time.perf_counter()
    while True:
        await run()
        calls += 1
        elapsed = time.perf_counter() - started
        if elapsed >= seconds and calls >= 3:
            return elapsed / calls * 1e6


def cold_compile_us(text, schema, repeat=20):
    times = []
    for _ in range(repeat):
        core.clear_query_cache()
        started = time.perf_counter()
        core.compile(text, schema)
        times.append((time.perf_counter() - started) * 1e6)
    return statistics.median(times)


async def make_database(server, schema):
    name = "zorva_bench_" + uuid.uuid4().hex[:12]
    admin = await core.pgcon_connect(server, 1)
    await admin.batch_execute(f'CREATE DATABASE "{name}"')
    dsn = urlunsplit(urlsplit(server)._replace(path="/" + name))
    pool = await core.pgcon_connect(dsn, 1)
    await pool.batch_execute(core.export_stdlib())
    empty = await core.introspect_db_state(pool)
    for statement in core.missing_extension_ddl(schema, empty):
        await pool.batch_execute(statement)
    await pool.batch_execute(core.export_schema(schema))
    await pool.batch_execute(DATA)
    return admin, name, dsn


async def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dsn", nargs="?", default=os.environ.get("ZORVA_TEST_DSN"))
    parser.add_argument("--seconds", type=float, default=0.5, help="time per read, way and round")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", help="comma-separated reads, e.g. order_1,orders_20")
    args = parser.parse_args()
    if not args.dsn:
        parser.error("give a DSN or set ZORVA_TEST_DSN")
    reads = args.only.split(",") if args.only else list(VEXL)

    schema = shop.schema(1)
    admin, database, dsn = await make_database(args.dsn, schema)
    ways = [Zorva(False), Zorva(True), SqlAlchemyOrm(), Asyncpg(False), Asyncpg(True)]
    try:
        for way in ways:
            await way.open(dsn, schema)
        probe = await asyncpg.connect(dsn)
        newest = await probe.fetchval('SELECT id FROM shop."Order" ORDER BY placed_at DESC LIMIT 1')
        await probe.close()
        arguments = {"order_1": newest, "orders_20": 20, "orders_1000": 1000, "customers_20": 20}

        # Every way reads the same objects.
        for read in reads:
            seen = {}
            for way in ways:
                seen[way.name] = census(read, await way.runner(read, arguments[read])())
            if len(set(seen.values())) != 1:
                raise SystemExit(f"{read}: the ways disagree (objects, nested objects): {seen}")
            print(f"{read}: {seen['zorva-obj'][0]} objects, {seen['zorva-obj'][1]} nested products")

        samples = {(read, way.name): [] for read in reads for way in ways}
        for round_ in range(args.rounds):
            for read in reads:
                order = ways[round_ % len(ways):] + ways[: round_ % len(ways)]
                for way in order:
                    samples[read, way.name].append(await timed(way.runner(read, arguments[read]), args.seconds))
        compile_us = {read: cold_compile_us(VEXL[read], schema) for read in reads}
    finally:
        for way in ways:
            if hasattr(way, "pool") or hasattr(way, "engine") or hasattr(way, "conn"):
                await way.close()
        await admin.batch_execute(f'DROP DATABASE IF EXISTS "{database}" WITH (FORCE)')

    names = [way.name for way in ways]
    median = {key: statistics.median(values) for key, values in samples.items()}
    print(f"\nmicroseconds per read, median of {args.rounds} rounds of {args.seconds} s (one caller, one connection)\n")
    header = f"{'read':<14}" + "".join(f"{n:>14}" for n in names)
    header += f"{'orm/obj':>10}{'apg/obj':>10}{'apgjs/js':>10}{'compile':>10}"
    print(header)
    for read in reads:
        line = f"{read:<14}" + "".join(f"{median[read, n]:>14.1f}" for n in names)
        obj, js = median[read, "zorva-obj"], median[read, "zorva-json"]
        line += f"{median[read, 'sa-orm'] / obj:>10.2f}{median[read, 'asyncpg'] / obj:>10.2f}"
        line += f"{median[read, 'asyncpg-json'] / js:>10.2f}{compile_us[read]:>10.1f}"
        print(line)
    print(
        "\norm/obj: SQLAlchemy ORM over zorva-obj (target >= 3); apg/obj: asyncpg assembling dicts over"
        " zorva-obj (target >= 1.2);\napgjs/js: asyncpg dicts written with json.dumps over zorva-json;"
        " compile: cold compile of the read in microseconds."
    )


if __name__ == "__main__":
    asyncio.run(main())
