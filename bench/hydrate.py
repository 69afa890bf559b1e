"""Hydration and result JSON against asyncpg: `query_compiled` + `hydrate` beside
asyncpg `fetch(q.sql)` + a Python loop building the same instances (target: 1.3
times as fast or better), and `query_compiled` + `rows_to_json` beside asyncpg
`fetch` + a Python loop building the same dicts + `json.dumps` (target: 3 times).

One run on one server, in a database of its own whose tables `export_schema`
writes: 1,000 `shop::Order` objects, each with eight scalars (uuid, int8, text,
numeric, timestamptz, bool, float8 and a nullable text), the single link
`customer` and a multi-link `items` of three objects. Both drivers run the same
SQL text, the compiled query's, over one connection each on the same event loop.
Before anything is timed the two sides' results are checked to be equal. Each
round times every variant in turn; the median over the rounds is printed as
milliseconds per call, with zorva's speed over asyncpg's (above 1: zorva is
faster).

asyncpg is only needed here, never at run time: install it into a virtual
environment of the benchmark's own, not the global interpreter:

    python3 -m venv --system-site-packages .venv
    PYTHON=$PWD/.venv/bin/python scripts/build          # installs zorva into the venv
    .venv/bin/pip install asyncpg
    eval "$(scripts/pg start)"
    .venv/bin/python bench/hydrate.py [--rounds 15] [--calls 10]
    scripts/pg stop

The DSN is the first argument, or `$ZORVA_TEST_DSN`. See bench/README.md.
"""

from __future__ import annotations

import argparse
import asyncio
import json
import os
import random
import statistics
import time
import uuid
from datetime import datetime, timedelta, timezone
from decimal import Decimal
from urllib.parse import urlsplit, urlunsplit

import asyncpg

from zorva import _core as core
from zorva.datatypes import LinkSet, ZorvaSet

ORDERS = 1000
CUSTOMERS = 100
ITEMS_PER_ORDER = 3

QUERY = (
    "select shop::Order { number, code, total, placed, paid, weight, note,"
    " customer: { name }, items: { sku, qty } }"
)


# ---- the model ---------------------------------------------------------------


class Pointer:
    def __init__(self, kind):
        self.kind = kind


class Config:
    def __init__(self, **pointers):
        self.pointers = pointers


class Order:
    __zorva_config__ = Config(customer=Pointer("link"), items=Pointer("multilink"))


class Customer:
    pass


class Item:
    pass


ITEMS = Order.__zorva_config__.pointers["items"]


def _prop(name, pg_type, nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def schema():
    customer = core.TypeDescriptor(
        "Customer", "shop", "Customer", [_prop("id", "uuid", is_pk=True), _prop("name", "text")], [], [], []
    )
    item = core.TypeDescriptor(
        "Item",
        "shop",
        "Item",
        [_prop("id", "uuid", is_pk=True), _prop("sku", "text"), _prop("qty", "int8")],
        [],
        [],
        [],
    )
    order = core.TypeDescriptor(
        "Order",
        "shop",
        "Order",
        [
            _prop("id", "uuid", is_pk=True),
            _prop("number", "int8"),
            _prop("code", "text"),
            _prop("total", "numeric"),
            _prop("placed", "timestamptz"),
            _prop("paid", "bool"),
            _prop("weight", "float8"),
            _prop("note", "text", True),
        ],
        [core.LinkDescriptor("customer", "shop::Customer", True)],
        [core.MultiLinkDescriptor("items", "shop::Item")],
        [],
    )
    return core.SchemaDescriptor(types=[customer, item, order])


# ---- data ------------------------------------------------------------------


async def fill(conn):
    rng = random.Random(7)

    def uid():
        return uuid.UUID(int=rng.getrandbits(128), version=4)

    customers = [(uid(), f"customer {i}") for i in range(CUSTOMERS)]
    items = [(uid(), f"SKU-{i:05}", rng.randint(1, 20)) for i in range(ORDERS * ITEMS_PER_ORDER)]
    start = datetime(2024, 1, 1, tzinfo=timezone.utc)
    orders, links = [], []
    for i in range(ORDERS):
        oid = uid()
        orders.append(
            (
                oid,
                100000 + i,
                f"ORD-{i:06}",
                Decimal(rng.randint(100, 10**6)) / 100,
                start + timedelta(seconds=rng.randint(0, 10**7), microseconds=rng.randint(0, 999999)),
                i % 3 != 0,
                rng.random() * 40,
                None if i % 4 else f"note for order {i}",
                customers[i % CUSTOMERS][0],
            )
        )
        links += [(oid, items[i * ITEMS_PER_ORDER + k][0]) for k in range(ITEMS_PER_ORDER)]
    await conn.copy_records_to_table("Customer", schema_name="shop", records=customers, columns=["id", "name"])
    await conn.copy_records_to_table("Item", schema_name="shop", records=items, columns=["id", "sku", "qty"])
    await conn.copy_records_to_table(
        "Order",
        schema_name="shop",
        records=orders,
        columns=["id", "number", "code", "total", "placed", "paid", "weight", "note", "customer_id"],
    )
    await conn.copy_records_to_table("Order.items", schema_name="shop", records=links, columns=["source", "target"])
    await conn.execute("ANALYZE")


# ---- the asyncpg side: the same results built in Python ----------------------


def positions(shape):
    return {p["name"]: p["position"] for p in shape["pointers"]}


def python_builders(shape):
    """The loops a user writes over asyncpg's records to get what hydrate and
    rows_to_json give, with the record positions read from the shape once."""
    at = positions(shape)
    customer_at = positions(next(p for p in shape["pointers"] if p["name"] == "customer"))
    item_shape = next(p for p in shape["pointers"] if p["name"] == "items")["element"]
    item_at = positions(item_shape)
    o_id, o_number, o_code, o_total = at["id"], at["number"], at["code"], at["total"]
    o_placed, o_paid, o_weight, o_note = at["placed"], at["paid"], at["weight"], at["note"]
    o_customer, o_items = at["customer"], at["items"]
    c_id, c_name = customer_at["id"], customer_at["name"]
    i_id, i_sku, i_qty = item_at["id"], item_at["sku"], item_at["qty"]
    new = object.__new__

    def instance(cls, type_text, fields):
        obj = new(cls)
        d = obj.__dict__
        d.update(fields)
        d["__zorva_type__"] = type_text
        d["__zorva_saved__"] = dict(fields)
        return obj

    def hydrate(records):
        out = []
        for record in records:
            v = record[0]
            c = v[o_customer]
            customer = None if c is None else instance(Customer, c[0], {"id": c[c_id], "name": c[c_name]})
            items = ZorvaSet(
                [instance(Item, e[0], {"id": e[i_id], "sku": e[i_sku], "qty": e[i_qty]}) for e in v[o_items]]
            )
            fields = {
                "id": v[o_id],
                "number": v[o_number],
                "code": v[o_code],
                "total": v[o_total],
                "placed": v[o_placed],
                "paid": v[o_paid],
                "weight": v[o_weight],
                "note": v[o_note],
                "customer": customer,
                "items": items,
            }
            order = instance(Order, v[0], fields)
            order.items = LinkSet(items, pointer=ITEMS)
            del order.__zorva_saved__["items"]
            out.append(order)
        return out

    def to_json(records):
        out = []
        for record in records:
            v = record[0]
            c = v[o_customer]
            doc = {
                "number": v[o_number],
                "code": v[o_code],
                "total": float(v[o_total]),
                "placed": v[o_placed].isoformat(),
                "paid": v[o_paid],
                "weight": v[o_weight],
                "note": v[o_note],
                "customer": None if c is None else {"name": c[c_name]},
                "items": [{"sku": e[i_sku], "qty": e[i_qty]} for e in v[o_items]],
            }
            out.append(json.dumps(doc))
        return out

    return hydrate, to_json


def plain(value):
    """A comparable form of a hydrated value: instances as their class name and
    __dict__, link sets as their items."""
    if isinstance(value, LinkSet):
        return ("LinkSet", [plain(v) for v in value], value.pointer)
    if isinstance(value, list):
        return [plain(v) for v in value]
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    if hasattr(value, "__dict__") and not isinstance(value, type):
        return (type(value).__name__, plain(value.__dict__))
    return value


def documents(texts):
    """The parsed documents, with the timestamps read back: zorva leaves the
    trailing zeros off a fraction of a second, isoformat() does not."""
    docs = [json.loads(t) for t in texts]
    for doc in docs:
        doc["placed"] = datetime.fromisoformat(doc["placed"])
    return docs


# ---- timing ----------------------------------------------------------------


async def per_call_ms(fn, calls):
    t0 = time.perf_counter()
    for _ in range(calls):
        await fn()
    return (time.perf_counter() - t0) / calls * 1e3


def with_database(dsn, name):
    return urlunsplit(urlsplit(dsn)._replace(path="/" + name))


async def run(dsn, rounds, calls):
    name = "zbench_" + uuid.uuid4().hex[:12]
    admin = await asyncpg.connect(dsn)
    await admin.execute(f"CREATE DATABASE {name} TEMPLATE template0")
    try:
        db = with_database(dsn, name)
        conn = await asyncpg.connect(db)
        try:
            await conn.execute(core.export_stdlib())
            the_schema = schema()
            await conn.execute(core.export_schema(the_schema))
            await fill(conn)

            # asyncpg decodes an array of anonymous records inside a record (the
            # multi-link) only once it has met the array type as a column of its own.
            await conn.fetch("SELECT ARRAY[ROW(1)]::record[]")

            q = core.compile(QUERY, the_schema)
            registry = core.HydrationRegistry({"Order": Order, "Customer": Customer, "Item": Item}, {})
            py_hydrate, py_json = python_builders(q.shape)
            pool = await core.pgcon_connect(db, 1)

            async def zorva_hydrate():
                return core.hydrate(await pool.query_compiled(q, []), q, registry)

            async def zorva_json():
                return core.rows_to_json(await pool.query_compiled(q, []), q)

            async def asyncpg_hydrate():
                return py_hydrate(await conn.fetch(q.sql))

            async def asyncpg_json():
                return py_json(await conn.fetch(q.sql))

            async def zorva_fetch():
                return await pool.query_compiled(q, [])

            async def asyncpg_fetch():
                return await conn.fetch(q.sql)

            # The same results on both sides, in the same order.
            ours, theirs = await zorva_hydrate(), await asyncpg_hydrate()
            assert len(ours) == ORDERS and plain(ours) == plain(theirs), "hydrate and the Python loop differ"
            ours, theirs = await zorva_json(), await asyncpg_json()
            assert documents(ours) == documents(theirs), "JSON documents differ"

            variants = {
                "query_compiled + hydrate": zorva_hydrate,
                "asyncpg fetch + Python loop": asyncpg_hydrate,
                "query_compiled + rows_to_json": zorva_json,
                "asyncpg fetch + dicts + json.dumps": asyncpg_json,
                "query_compiled alone": zorva_fetch,
                "asyncpg fetch alone": asyncpg_fetch,
            }
            for fn in variants.values():  # warm up: prepared statements, caches
                await per_call_ms(fn, 3)
            times = {label: [] for label in variants}
            for _ in range(rounds):
                for label, fn in variants.items():
                    times[label].append(await per_call_ms(fn, calls))
            return {label: statistics.median(t) for label, t in times.items()}
        finally:
            await conn.close()
    finally:
        await admin.execute(f"DROP DATABASE IF EXISTS {name} WITH (FORCE)")
        await admin.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dsn", nargs="?", default=os.environ.get("ZORVA_TEST_DSN", ""))
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--calls", type=int, default=10, help="calls per variant and round")
    args = parser.parse_args()
    if not args.dsn:
        parser.error("no DSN: pass one or set ZORVA_TEST_DSN (scripts/pg start)")

    ms = asyncio.run(run(args.dsn, args.rounds, args.calls))
    print(f"{ORDERS} orders per call (8 scalars, a link, {ITEMS_PER_ORDER} linked items each);")
    print(f"median of {args.rounds} rounds of {args.calls} calls, milliseconds per call:")
    for label, value in ms.items():
        print(f"  {label:36} {value:8.2f}")
    pairs = [
        ("hydrate", "query_compiled + hydrate", "asyncpg fetch + Python loop", 1.3),
        ("rows_to_json", "query_compiled + rows_to_json", "asyncpg fetch + dicts + json.dumps", 3.0),
    ]
    for what, ours, theirs, target in pairs:
        ratio = ms[theirs] / ms[ours]
        verdict = "met" if ratio >= target else "MISSED"
        print(f"{what}: zorva is {ratio:.2f}x as fast as asyncpg (target {target}x: {verdict})")


if __name__ == "__main__":
    main()
