"""hydrate and rows_to_json over the rows of real queries: a schema compiled,
its tables written by export_schema, the query run by PgconPool.query_compiled."""

import asyncio
import json
import uuid
from datetime import datetime, timezone
from decimal import Decimal

import psycopg
import pytest

import zorva._core as core
from test_hydrate import ITEMS, Customer, Item, Order, _schema
from zorva.datatypes import LinkSet, ZorvaSet


C1 = uuid.UUID(int=1)
O1, O2 = uuid.UUID(int=11), uuid.UUID(int=12)
I1, I2, I3 = (uuid.UUID(int=i) for i in (21, 22, 23))
PLACED = datetime(2024, 5, 1, 12, 30, 0, 250000, tzinfo=timezone.utc)


@pytest.fixture
def shop(pg_dsn):
    core.clear_query_cache()
    schema = _schema()
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(core.export_schema(schema))
        conn.execute('INSERT INTO shop."Customer" VALUES (%s, %s)', (C1, "Ann"))
        for i, sku in ((I1, "a"), (I2, "b"), (I3, "c")):
            conn.execute('INSERT INTO shop."Item" VALUES (%s, %s)', (i, sku))
        conn.execute(
            'INSERT INTO shop."Order" (id, number, total, placed, note, customer_id) VALUES (%s, %s, %s, %s, %s, %s)',
            (O1, 1, Decimal("12.50"), PLACED, "ring twice", C1),
        )
        conn.execute(
            'INSERT INTO shop."Order" (id, number, total, placed) VALUES (%s, %s, %s, %s)',
            (O2, 2, Decimal("0.10"), PLACED),
        )
        for i in (I1, I2, I3):
            conn.execute('INSERT INTO shop."Order.items" VALUES (%s, %s)', (O1, i))
    return pg_dsn, schema


def _rows(dsn, q):
    async def run():
        pool = await core.pgcon_connect(dsn, 1)
        return await pool.query_compiled(q, [])

    return asyncio.run(run())


REGISTRY_CLASSES = {"Order": Order, "Customer": Customer, "Item": Item}
FULL = "select shop::Order { number, total, placed, note, customer: { name }, items: { sku } } order by .number"


def test_orders_hydrate_into_instances_with_link_sets(shop):
    dsn, schema = shop
    q = core.compile(FULL, schema)
    rows = _rows(dsn, q)
    assert type(rows) is core.RowSet and len(rows) == 2
    first, second = core.hydrate(rows, q, core.HydrationRegistry(REGISTRY_CLASSES, {}))

    assert type(first) is Order and first.__zorva_type__ == "shop::Order"
    assert (first.id, first.number, first.total) == (O1, 1, Decimal("12.50"))
    assert (first.placed, first.note) == (PLACED, "ring twice")
    assert type(first.customer) is Customer and (first.customer.id, first.customer.name) == (C1, "Ann")
    assert type(first.items) is LinkSet and first.items.pointer is ITEMS
    assert sorted((i.id, i.sku) for i in first.items) == [(I1, "a"), (I2, "b"), (I3, "c")]
    assert all(type(i) is Item and i.__zorva_type__ == "shop::Item" for i in first.items)
    assert "items" not in first.__zorva_saved__

    assert second.customer is None and second.note is None
    assert second.items == LinkSet(ZorvaSet([]), pointer=ITEMS)


def test_rows_to_json_parses_and_leaves_out_the_implicit_id(shop):
    dsn, schema = shop
    q = core.compile(FULL, schema)
    first, second = (json.loads(t) for t in core.rows_to_json(_rows(dsn, q), q))
    first["items"].sort(key=lambda i: i["sku"])
    assert first == {
        "number": 1,
        "total": 12.5,
        "placed": "2024-05-01T12:30:00.25+00:00",
        "note": "ring twice",
        "customer": {"name": "Ann"},
        "items": [{"sku": "a"}, {"sku": "b"}, {"sku": "c"}],
    }
    assert second == {
        "number": 2,
        "total": 0.1,
        "placed": "2024-05-01T12:30:00.25+00:00",
        "note": None,
        "customer": None,
        "items": [],
    }


def test_a_multilink_left_out_of_the_query_is_unhydrated(shop):
    dsn, schema = shop
    q = core.compile("select shop::Order { number } filter .number = 1", schema)
    [order] = core.hydrate(_rows(dsn, q), q, core.HydrationRegistry(REGISTRY_CLASSES, {}))
    assert order.items == LinkSet(unhydrated=True, pointer=ITEMS, owner="Order")
    assert order.notes.unhydrated
    assert order.__zorva_saved__ == {"id": O1, "number": 1}
    assert core.rows_to_json(_rows(dsn, q), q) == ['{"number": 1}']


class Mood(str):
    pass


class Quoted(str):
    pass


def _feelings():
    """Person with an enum property, a named tuple holding the same enum, and an enum of a
    module and a name that both hold a double quote."""
    mood = core.EnumDescriptor("Mood", "default", ["ok", "happy"])
    quoted = core.EnumDescriptor('Mo"od', 'my "mod"', ["calm"])
    feel = core.NamedTupleDescriptor(
        "Feel",
        "default",
        members=[
            core.TupleMember("mood", "enum", module="default", type_name="Mood"),
            core.TupleMember("n", "scalar", pg_type="int8"),
        ],
    )
    props = [
        core.PropertyDescriptor("id", "uuid", False, default_sql="uuidv7()", is_pk=True),
        core.PropertyDescriptor("mood", '"public"."Mood"', True),
        core.PropertyDescriptor("o", "__nt__:Feel", True),
        core.PropertyDescriptor("q", '"my ""mod"""."Mo""od"', True),
    ]
    person = core.TypeDescriptor("Person", "default", "Person", props, [], [], [])
    return core.SchemaDescriptor(types=[person], enums=[mood, quoted], named_tuples=[feel])


@pytest.mark.parametrize(
    "text, params, registered",
    [
        ("select Person.mood", [], Mood),
        ("select Person.o.mood", [], Mood),
        ("select (<tuple<m: Mood>>$v).m", [{"m": "happy"}], Mood),
        ("select <Mood>'happy'", [], Mood),
        ("select Person.q", [], Quoted),
        ("select Person { q }", [], Quoted),
        ("select Person { x := .o.mood }", [], Mood),
    ],
)
def test_an_enum_read_any_way_hydrates_to_its_registered_class(pg_dsn, text, params, registered):
    schema = _feelings()
    core.clear_query_cache()
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(core.export_schema(schema))
        conn.execute("""INSERT INTO "Person" (mood, o, q) VALUES ('happy', ROW('happy', 1), 'calm')""")
    q = core.compile(text, schema)

    async def run():
        pool = await core.pgcon_connect(pg_dsn, 1)
        return await pool.query_compiled(q, params)

    registry = core.HydrationRegistry({}, {"Mood": Mood, 'my "mod"::Mo"od': Quoted})
    [value] = core.hydrate(asyncio.run(run()), q, registry)
    if isinstance(value, dict):
        [value] = [v for k, v in value.items() if k != "id"]
    assert type(value) is registered
