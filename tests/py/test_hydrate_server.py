"""hydrate and rows_to_json over the rows of real queries: a schema compiled,
its tables written by export_schema, the query run by PgconPool.query_compiled."""

import asyncio
import json
import re
import uuid
from dataclasses import dataclass, field
from datetime import datetime, timezone
from decimal import Decimal

import psycopg
import pytest

import zorva._core as core
from golden import GOLDEN, folder_setup, schema_text
from test_hydrate import ITEMS, Config, Customer, Item, Order, Pointer, _schema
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


# ---- classes with slots, over link properties and computed elements ------------
# The users and tags of the golden folder "through": ann's friend bob (@since 2020), bob's
# mentor ann (@since 2021), ann's tags blue (@weight 7) and red (@weight 5).

ANN, BOB = uuid.UUID(int=1), uuid.UUID(int=2)
RED, BLUE = uuid.UUID(int=0xF1), uuid.UUID(int=0xF2)


@dataclass(slots=True)
class SlotUser:
    id: uuid.UUID
    name: str
    friends: object = None
    mentor: object = None


class DictSlotUser:
    __slots__ = ("id", "name", "__dict__")


class KeptSlotUser:
    __slots__ = ("id", "name", "shout", "__zorva_type__", "__zorva_saved__")


class TypeSlotUser:
    __slots__ = ("id", "name", "__zorva_type__")


@dataclass(slots=True)
class SlotNamed:
    id: uuid.UUID
    name: str


@dataclass(slots=True)
class SlotPerson(SlotNamed):
    shout: str = ""
    tags: list = field(default_factory=list)
    __zorva_type__: str = ""
    __zorva_saved__: dict = field(default_factory=dict)


class Unslotted:
    pass


@dataclass(slots=True)
class SlotOverDict(Unslotted):
    id: uuid.UUID
    name: str


@dataclass(slots=True)
class SlotTag:
    id: uuid.UUID
    name: str


class DictSlotTag:
    __slots__ = ("name", "__dict__")


@dataclass(slots=True)
class SlotLinked:
    __zorva_config__ = Config(tags=Pointer("multilink"), friends=Pointer("multilink"))
    id: uuid.UUID
    name: str
    tags: object = None  # no slot for friends


@dataclass
class PlainUser:
    id: uuid.UUID
    name: str


class PlainClassUser:
    pass


TAGS = SlotLinked.__zorva_config__.pointers["tags"]


def state(value):
    """What an instance holds, in its slots (its bases' too) and its __dict__, with the
    saved state as the names it saved; nested instances likewise."""
    if isinstance(value, (list, LinkSet)):
        return [state(v) for v in value]
    if value is None or isinstance(value, (str, int, uuid.UUID)):
        return value
    if isinstance(value, dict):
        return {k: state(v) for k, v in value.items()}
    held = {"class": type(value).__name__}
    for cls in type(value).__mro__:
        slots = cls.__dict__.get("__slots__", ())
        for name in (slots,) if isinstance(slots, str) else slots:
            if name not in ("__dict__", "__weakref__") and hasattr(value, name):
                held[name] = getattr(value, name)
    held.update(getattr(value, "__dict__", {}))
    return {k: sorted(v) if k == "__zorva_saved__" else state(v) for k, v in held.items()}


def kept(cls, type_text="default::User", saved=None, **fields):
    """An instance that carries its bookkeeping, having read `saved` (all its fields when not given)."""
    return {"class": cls.__name__, **fields, "__zorva_type__": type_text,
            "__zorva_saved__": sorted(fields if saved is None else saved)}


def bare(cls, **fields):
    return {"class": cls.__name__, **fields}


FRIENDS = "select User { name, friends: { name, @since } } filter .name = 'ann'"
MENTOR = "select User { name, mentor: { name, @since } } filter .name = 'bob'"
SHOUT = "select User { name, shout := .name ++ '!' } filter .name = 'ann'"
TAGGED = "select User { name, tags: { name, @weight } order by .name } filter .name = 'ann'"
NAMED = "select User { name } filter .name = 'ann'"
WAY_OUT = "and its instances have no __dict__: add '__dict__' to its __slots__, or drop slots=True"


@pytest.mark.parametrize(
    "text, classes, expected",
    [
        # Refused: a selected element with no slot, where the instances have no __dict__.
        (FRIENDS, {"User": SlotUser}, f"SlotUser has no slot for '@since' {WAY_OUT}"),
        (MENTOR, {"User": SlotUser}, f"SlotUser has no slot for '@since' {WAY_OUT}"),
        (SHOUT, {"User": SlotUser}, f"SlotUser has no slot for 'shout' {WAY_OUT}"),
        (TAGGED, {"User": SlotPerson, "Tag": SlotTag}, f"SlotTag has no slot for '@weight' {WAY_OUT}"),
        ("select User { name, friends: { name } } filter .name = 'ann'", {"User": SlotLinked},
         f"SlotLinked has no slot for 'friends' {WAY_OUT}"),
        # Slots, and no room for the bookkeeping: it is left out.
        (NAMED, {"User": SlotUser}, [bare(SlotUser, id=ANN, name="ann", friends=None, mentor=None)]),
        (NAMED, {"User": TypeSlotUser}, [bare(TypeSlotUser, id=ANN, name="ann", __zorva_type__="default::User")]),
        # '__dict__' among the slots: what has no slot goes there, link properties too.
        (FRIENDS, {"User": DictSlotUser}, [kept(DictSlotUser, id=ANN, name="ann", friends=[
            kept(DictSlotUser, id=BOB, name="bob", **{"@since": 2020})])]),
        (MENTOR, {"User": DictSlotUser}, [kept(DictSlotUser, id=BOB, name="bob", mentor=kept(
            DictSlotUser, id=ANN, name="ann", **{"@since": 2021}))]),
        # Slots of the computed element's name and of the bookkeeping.
        (SHOUT, {"User": KeptSlotUser}, [kept(KeptSlotUser, id=ANN, name="ann", shout="ann!")]),
        # A slotted subclass of a slotted base, over nested objects with a __dict__ beside their slots;
        # what it did not select takes its default and is not saved.
        (SHOUT, {"User": SlotPerson}, [kept(SlotPerson, saved=["id", "name", "shout"], id=ANN, name="ann",
                                            shout="ann!", tags=[])]),
        (TAGGED, {"User": SlotPerson, "Tag": DictSlotTag}, [kept(SlotPerson, saved=["id", "name", "tags"], id=ANN,
         name="ann", shout="", tags=[kept(DictSlotTag, "default::Tag", id=BLUE, name="blue", **{"@weight": 7}),
                                     kept(DictSlotTag, "default::Tag", id=RED, name="red", **{"@weight": 5})])]),
        # Slots with a __dict__ through a base without slots.
        (FRIENDS, {"User": SlotOverDict}, [kept(SlotOverDict, id=ANN, name="ann", friends=[
            kept(SlotOverDict, id=BOB, name="bob", **{"@since": 2020})])]),
        # A multi-link the query left out, with no slot for its unhydrated link set, goes without it.
        ("select User { name, tags: { name } order by .name } filter .name = 'ann'", {"User": SlotLinked},
         [bare(SlotLinked, id=ANN, name="ann", tags=[{"id": BLUE, "name": "blue"}, {"id": RED, "name": "red"}])]),
        # Neighbours: a plain dataclass and a plain class hold everything in their __dict__.
        (FRIENDS, {"User": PlainUser}, [kept(PlainUser, id=ANN, name="ann", friends=[
            kept(PlainUser, id=BOB, name="bob", **{"@since": 2020})])]),
        (SHOUT, {"User": PlainClassUser}, [kept(PlainClassUser, id=ANN, name="ann", shout="ann!")]),
    ],
)
def test_slotted_classes_over_link_properties_and_computed_elements(pg_dsn, text, classes, expected):
    schema = core.SchemaDescriptor.from_json(schema_text(GOLDEN / "through"))
    core.clear_query_cache()
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(folder_setup(GOLDEN / "through"))
    q = core.compile(text, schema)
    rows = _rows(pg_dsn, q)
    registry = core.HydrationRegistry(classes, {})
    if isinstance(expected, str):
        with pytest.raises(TypeError, match=re.escape("hydration: " + expected)):
            core.hydrate(rows, q, registry)
        return
    hydrated = core.hydrate(rows, q, registry)
    assert [state(v) for v in hydrated] == expected
