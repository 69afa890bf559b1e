"""HydrationRegistry, hydrate and rows_to_json.

Rows come from the result cache (cache_put, then cache_get gives a RowSet) and
shapes from compile where the compiler writes them; the shapes it does not
write today (enum and named-tuple nodes, groups, search hits) and JSON numbers
come from the test-only module hydrate_native, which carries its own copy of
the same functions."""

import gc
import json
import re
import uuid
import weakref
from dataclasses import dataclass, field
from datetime import datetime, timezone
from decimal import Decimal
from typing import NamedTuple

import pytest

import zorva._core as core
from zorva.datatypes import LinkSet, NamedTupleValue, Object, ZorvaSet

# ---- the model ---------------------------------------------------------------


class Pointer:
    def __init__(self, kind):
        self.kind = kind

    def __repr__(self):
        return f"Pointer({self.kind!r})"


class Config:
    def __init__(self, **pointers):
        self.pointers = pointers


class Model:
    def __init__(self, *args, **kwargs):
        raise AssertionError("hydration must not run the initialiser")


class Order(Model):
    __zorva_config__ = Config(
        number=Pointer("property"), customer=Pointer("link"), items=Pointer("multilink"), notes=Pointer("multilink")
    )


class Customer(Model):
    __zorva_config__ = Config(name=Pointer("property"))


class Item(Model):
    pass


ITEMS = Order.__zorva_config__.pointers["items"]
NOTES = Order.__zorva_config__.pointers["notes"]


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _schema():
    customer = core.TypeDescriptor(
        "Customer", "shop", "Customer", [_prop("id", "uuid", is_pk=True), _prop("name")], [], [], []
    )
    item = core.TypeDescriptor("Item", "shop", "Item", [_prop("id", "uuid", is_pk=True), _prop("sku")], [], [], [])
    order = core.TypeDescriptor(
        "Order",
        "shop",
        "Order",
        [
            _prop("id", "uuid", is_pk=True),
            _prop("number", "int8"),
            _prop("total", "numeric"),
            _prop("placed", "timestamptz"),
            _prop("note", "text", True),
        ],
        [core.LinkDescriptor("customer", "shop::Customer", True)],
        [core.MultiLinkDescriptor("items", "shop::Item")],
        [],
    )
    return core.SchemaDescriptor(types=[customer, item, order])


@pytest.fixture(scope="module")
def schema():
    core.clear_query_cache()
    return _schema()


@pytest.fixture
def cache(tmp_path):
    core.cache_init(str(tmp_path / "cache"), 16)


@pytest.fixture
def native():
    return pytest.importorskip("hydrate_native", reason="test-only modules not built (build/cpp/pytest_native)")


def row_set(rows):
    core.cache_put("rows", [], rows)
    return core.cache_get("rows")


def registry(**classes):
    return core.HydrationRegistry(classes, {})


U1, U2, U3, U4 = (uuid.UUID(int=i) for i in range(1, 5))
PLACED = datetime(2024, 5, 1, 12, 30, tzinfo=timezone.utc)
FULL = "select shop::Order { number, total, placed, customer: { name }, items: { sku } }"


def order_row(number, type_text="shop::Order", customer=("shop::Customer", U2, "Ann"), items=None):
    if items is None:
        items = [("shop::Item", U3, "a"), ("shop::Item", U4, "b")]
    return (type_text, U1, number, Decimal("12.50"), PLACED, customer, items)


# ---- hydrate with compiled queries -------------------------------------------


def test_objects_links_and_multilinks(cache, schema):
    q = core.compile(FULL, schema)
    reg = registry(Order=Order, Customer=Customer, Item=Item)
    [order] = core.hydrate(row_set([order_row(7)]), q, reg)

    assert type(order) is Order
    assert order.__zorva_type__ == "shop::Order"
    assert (order.id, order.number, order.total, order.placed) == (U1, 7, Decimal("12.50"), PLACED)
    assert type(order.customer) is Customer and order.customer.name == "Ann"
    assert order.customer.__zorva_type__ == "shop::Customer"
    assert order.items == LinkSet(ZorvaSet(order.items), pointer=ITEMS)
    assert [i.sku for i in order.items] == ["a", "b"] and order.items.pointer is ITEMS
    assert all(type(i) is Item for i in order.items)
    # A multi-link the query did not select knows whose it is.
    assert order.notes == LinkSet(unhydrated=True, pointer=NOTES, owner="Order")
    # The saved state is every decoded field but the multi-links.
    assert list(order.__zorva_saved__) == ["id", "number", "total", "placed", "customer"]
    assert order.__zorva_saved__["customer"] is order.customer
    # A selected multi-link keeps its place among the fields; the bookkeeping
    # and the link sets the query did not select come after them.
    fields = ["id", "number", "total", "placed", "customer", "items"]
    assert list(vars(order)) == [*fields, "__zorva_type__", "__zorva_saved__", "notes"]


def test_type_text_and_unregistered_types(cache, schema):
    q = core.compile(FULL, schema)
    rows = row_set([order_row(1, type_text="other::Order"), order_row(2, type_text="shop::Special")])
    first, second = core.hydrate(rows, q, registry(Order=Order))
    # The class is found by the bare name of the row's own type text.
    assert type(first) is Order and first.__zorva_type__ == "other::Order"
    # A type without a registered class stays a dict of its fields.
    assert type(second) is dict and second["number"] == 2
    assert second["customer"] == {"id": U2, "name": "Ann"}
    assert second["items"] == ZorvaSet([{"id": U3, "sku": "a"}, {"id": U4, "sku": "b"}])


def test_absent_links(cache, schema):
    q = core.compile(FULL, schema)
    [order] = core.hydrate(row_set([order_row(1, customer=None, items=[])]), q, registry(Order=Order))
    assert order.customer is None
    assert order.items == LinkSet([], pointer=ITEMS) and len(order.items) == 0
    with pytest.raises(ValueError, match="was not fetched"):
        list(order.notes)


def test_replaced_support_classes_and_constructors_of_their_own(cache, schema, monkeypatch):
    import zorva.datatypes as datatypes

    calls = []

    class CountedLinkSet(LinkSet):
        __slots__ = ()

        def __init__(self, *args, **kwargs):
            calls.append("LinkSet")
            super().__init__(*args, **kwargs)

    class CountedSet(ZorvaSet):
        __slots__ = ()

        def __init__(self, items):
            calls.append("ZorvaSet")
            super().__init__(items)

    class OwnNew(Model):
        __zorva_config__ = Order.__zorva_config__

        def __new__(cls, *args, **kwargs):
            raise AssertionError("hydration makes instances with object.__new__")

    class DictModel(dict):
        pass

    # The registry takes the classes zorva.datatypes holds when it is built.
    monkeypatch.setattr(datatypes, "LinkSet", CountedLinkSet)
    monkeypatch.setattr(datatypes, "ZorvaSet", CountedSet)
    q = core.compile(FULL, schema)
    [order] = core.hydrate(row_set([order_row(7)]), q, registry(Order=OwnNew, Customer=Customer, Item=Item))
    assert calls == ["ZorvaSet", "LinkSet", "LinkSet"]
    assert type(order) is OwnNew and type(order.items) is CountedLinkSet and type(order.notes) is CountedLinkSet
    assert order.items == LinkSet(ZorvaSet(order.items), pointer=ITEMS) and [i.sku for i in order.items] == ["a", "b"]
    assert order.notes == LinkSet(unhydrated=True, pointer=NOTES, owner="OwnNew")
    # object.__new__ refuses a class whose base has a constructor of its own.
    with pytest.raises(TypeError, match="is not safe"):
        core.hydrate(row_set([order_row(7)]), q, registry(Order=DictModel))


def test_free_objects_tuples_and_scalars(cache, schema):
    cases = [
        ("select { a := 1, b := 'x' }", [(1, "x")], [Object(a=1, b="x")]),
        ("select (1, 'x')", [(1, "x")], [(1, "x")]),
        ("select (a := 1, b := 'x')", [(1, "x")], [NamedTupleValue(a=1, b="x")]),
        ("select {1, 2}", [(1,), (2,)], [1, 2]),
        ("select [1, 2]", [[1, 2]], [[1, 2]]),
    ]
    for query, rows, expected in cases:
        assert core.hydrate(row_set(rows), core.compile(query, schema), registry()) == expected, query


def test_groups(cache, schema):
    q = core.compile("group shop::Item by .sku", schema)
    rows = row_set([(None, "a", ["sku"], [("shop::Item", U3), ("shop::Item", U4)])])
    [group] = core.hydrate(rows, q, registry(Item=Item))
    assert list(group) == ["key", "grouping", "elements"]
    assert group["key"] == {"sku": "a"} and group["grouping"] == ["sku"]
    assert [type(i) for i in group["elements"]] == [Item, Item] and group["elements"][1].id == U4
    assert core.rows_to_json(rows, q) == [
        f'{{"key": {{"sku": "a"}}, "grouping": ["sku"], "elements": [{{"id": "{U3}"}}, {{"id": "{U4}"}}]}}'
    ]


def test_nothing_is_returned_when_a_row_fails(cache, schema):
    class Slotted:
        __slots__ = ()

    q = core.compile(FULL, schema)
    rows = row_set([order_row(1), order_row(2, type_text="shop::Slotted"), order_row(3)])
    with pytest.raises(TypeError, match="Slotted has no slot for 'number' and its instances have no __dict__"):
        core.hydrate(rows, q, registry(Order=Order, Slotted=Slotted))


@dataclass(slots=True)
class SlottedCustomer:
    id: uuid.UUID
    name: str


@dataclass(slots=True, frozen=True)
class SlottedItem:
    sku: str  # no room for the id the query did not ask for


@dataclass(slots=True)
class SlottedOrder:
    __zorva_config__ = Order.__zorva_config__
    number: int
    total: Decimal
    placed: datetime
    customer: SlottedCustomer
    items: LinkSet
    notes: LinkSet
    __zorva_type__: str = ""
    __zorva_saved__: dict = field(default_factory=dict)


class TupleOrder(NamedTuple):
    __zorva_config__ = Order.__zorva_config__
    number: int
    total: Decimal
    placed: datetime
    customer: object
    items: object = None
    notes: object = None


class DictOverSlots(SlottedCustomer):
    pass  # instances have a __dict__ beside the slots of the base


def test_slotted_and_named_tuple_classes(cache, schema):
    q = core.compile(FULL, schema)
    rows = row_set([order_row(7)])
    reg = registry(Order=SlottedOrder, Customer=SlottedCustomer, Item=SlottedItem)
    [order] = core.hydrate(rows, q, reg)
    assert type(order) is SlottedOrder and not hasattr(order, "__dict__")
    assert (order.number, order.total, order.placed) == (7, Decimal("12.50"), PLACED)
    assert order.customer == SlottedCustomer(U2, "Ann")
    assert order.items == LinkSet([SlottedItem("a"), SlottedItem("b")], pointer=ITEMS)
    assert order.notes == LinkSet(unhydrated=True, pointer=NOTES, owner="SlottedOrder")
    assert order.__zorva_type__ == "shop::Order"
    assert list(order.__zorva_saved__) == ["id", "number", "total", "placed", "customer"]

    [order] = core.hydrate(rows, q, registry(Order=TupleOrder, Customer=DictOverSlots))
    assert type(order) is TupleOrder
    assert order[:3] == (7, Decimal("12.50"), PLACED)
    assert order.items == LinkSet(ZorvaSet(order.items), pointer=ITEMS) and order.notes.unhydrated
    assert type(order.customer) is DictOverSlots and (order.customer.id, order.customer.name) == (U2, "Ann")
    assert order.customer.__dict__ == {"__zorva_type__": "shop::Customer", "__zorva_saved__": {"id": U2, "name": "Ann"}}


@dataclass(slots=True)
class SlottedPatient:
    name: str
    email: str | None = None
    visits: list = field(default_factory=list)
    __zorva_saved__: dict = field(default_factory=dict, repr=False, compare=False)


@dataclass
class PlainPatient:
    name: str
    email: str | None = None
    visits: list = field(default_factory=list)


def test_fields_the_query_did_not_select(cache, schema):
    q = core.compile("select shop::Customer { name }", schema)
    rows = row_set([("shop::Customer", U2, "Ann"), ("shop::Customer", U2, "Ann")])
    # A slotted dataclass is whole: each field the query left out takes its default, a fresh
    # one from its factory, and its own repr and == work.
    first, second = core.hydrate(rows, q, registry(Customer=SlottedPatient))
    assert repr(first) == "SlottedPatient(name='Ann', email=None, visits=[])"
    assert first == second == SlottedPatient("Ann")
    assert first.visits is not second.visits
    # Only what was read is recorded as read, so a save writes no default.
    assert first.__zorva_saved__ == {"id": U2, "name": "Ann"}
    # A plain class holds the fields that were read and nothing else.
    plain, _ = core.hydrate(rows, q, registry(Customer=PlainPatient))
    assert vars(plain) == {"id": U2, "name": "Ann", "__zorva_type__": "shop::Customer",
                           "__zorva_saved__": {"id": U2, "name": "Ann"}}


def test_classes_that_cannot_hold_the_result(cache, schema):
    class NoRoom(NamedTuple):
        number: int

    class WithoutTotal:
        __slots__ = ("number", "placed", "customer", "items", "notes")

    class Unsafe(int):
        pass

    q = core.compile(FULL, schema)
    rows = row_set([order_row(7)])
    cases = [
        (NoRoom, "the named tuple NoRoom has no field 'total'"),
        (WithoutTotal, "WithoutTotal has no slot for 'total' and its instances have no __dict__: "
                       "add '__dict__' to its __slots__, or drop slots=True"),
        (Unsafe, "cannot make an instance of Unsafe, which is neither made by object.__new__ nor a named tuple"),
    ]
    for cls, message in cases:
        with pytest.raises(TypeError, match=re.escape(message)):
            core.hydrate(rows, q, registry(Order=cls))
    # The id the query named itself is a field like any other.
    [customer] = core.hydrate(
        row_set([("shop::Customer", U2, "Ann")]), core.compile("select shop::Customer { id, name }", schema),
        registry(Customer=SlottedCustomer),
    )
    assert customer == SlottedCustomer(U2, "Ann")
    with pytest.raises(TypeError, match="SlottedItem has no slot for 'id'"):
        core.hydrate(row_set([("shop::Item", U3, "a")]), core.compile("select shop::Item { id, sku }", schema),
                     registry(Item=SlottedItem))


def test_the_dict_attribute_as_the_class_has_it_now(cache, schema):
    # The fields go into whatever the instances' __dict__ attribute gives,
    # looked up as it is at the time: also once the class changed after a
    # first result.
    store = {}

    class Plain:
        pass

    class Kept:
        __dict__ = property(lambda self: store)

    class Listed:
        __dict__ = property(lambda self: [])

    class Late(Plain):
        pass

    q = core.compile("select shop::Customer { name }", schema)
    rows = row_set([("shop::Customer", U2, "Ann")])
    [kept] = core.hydrate(rows, q, registry(Customer=Kept))
    assert type(kept) is Kept and store["name"] == "Ann" and store["__zorva_type__"] == "shop::Customer"
    message = "the __dict__ of a {} instance is a 'list', not a dict"
    with pytest.raises(TypeError, match=message.format("Listed")):
        core.hydrate(rows, q, registry(Customer=Listed))
    late = registry(Customer=Late)
    for _ in range(2):
        [customer] = core.hydrate(rows, q, late)
        assert vars(customer)["name"] == "Ann"
    Late.__bases__ = (Listed,)
    with pytest.raises(TypeError, match=message.format("Late")):
        core.hydrate(rows, q, late)


def test_rows_to_json(cache, schema):
    q = core.compile(FULL, schema)
    texts = core.rows_to_json(row_set([order_row(7), order_row(8, customer=None, items=[])]), q)
    assert [type(t) for t in texts] == [str, str]
    assert texts[0] == (
        '{"number": 7, "total": 12.50, "placed": "2024-05-01T12:30:00+00:00", "customer": {"name": "Ann"}, '
        '"items": [{"sku": "a"}, {"sku": "b"}]}'
    )
    assert json.loads(texts[1]) == {
        "number": 8,
        "total": 12.5,
        "placed": "2024-05-01T12:30:00+00:00",
        "customer": None,
        "items": [],
    }
    assert core.rows_to_json(row_set([]), q) == []


# ---- arguments and the registry ------------------------------------------------


def test_signatures_and_docs():
    assert core.HydrationRegistry.__text_signature__ == "(classes, enums)"
    assert core.hydrate.__text_signature__ == "(rows, compiled, registry)"
    assert core.rows_to_json.__text_signature__ == "(rows, compiled)"
    assert core.HydrationRegistry.__doc__.startswith("The registry of user classes that hydration decodes into")
    assert "shape" in core.hydrate.__doc__
    assert "same shape that\n`hydrate` reads" in core.rows_to_json.__doc__
    names = core.__all__
    assert names.index("RowSet") + 1 == names.index("HydrationRegistry")
    assert names[names.index("HydrationRegistry") :][:3] == ["HydrationRegistry", "hydrate", "rows_to_json"]


def test_wrong_argument_types_name_the_argument(cache, schema):
    q = core.compile("select 1", schema)
    rows = row_set([(1,)])
    reg = registry()
    calls = [
        (lambda: core.hydrate([(1,)], q, reg), "rows"),
        (lambda: core.hydrate(rows, "select 1", reg), "compiled"),
        (lambda: core.hydrate(rows, q, {}), "registry"),
        (lambda: core.rows_to_json(None, q), "rows"),
        (lambda: core.rows_to_json(rows, None), "compiled"),
        (lambda: core.HydrationRegistry([], {}), "classes"),
        (lambda: core.HydrationRegistry({}, None), "enums"),
    ]
    for call, parameter in calls:
        with pytest.raises(TypeError) as caught:
            call()
        assert f"while processing '{parameter}'" in getattr(caught.value, "__notes__", []), parameter


def test_registry_cannot_be_subclassed_and_shows_nothing():
    with pytest.raises(TypeError):

        class Sub(core.HydrationRegistry):
            pass

    assert [a for a in dir(registry()) if not a.startswith("__")] == []


class _NamedFive(type):
    __name__ = property(lambda cls: 5)


class _Pointers:
    def __init__(self, items):
        self._items = items

    def items(self):
        return self._items


def _config_class(items):
    config = Config()
    config.pointers = _Pointers(items)
    return type("Model", (), {"__zorva_config__": config})


def _raising_items():
    yield ("ok", Pointer("property"))
    raise RuntimeError("broken pointers")


@pytest.mark.parametrize(
    "classes, enums, error, text",
    [
        ({1: Order}, {}, TypeError, "keys of 'classes' must be str"),
        ({"Order": 5}, {}, TypeError, "must be a class"),
        ({}, {"Mood": "happy"}, TypeError, "must be a class"),
        ({}, {b"Mood": Order}, TypeError, "keys of 'enums' must be str"),
        ({"M": _config_class([["items", Pointer("multilink")]])}, {}, TypeError, "(name, configuration) tuples"),
        ({"M": _config_class([("items", Pointer(None))])}, {}, TypeError, "kind of a pointer"),
        ({"M": _config_class([(1, Pointer("multilink"))])}, {}, TypeError, "name of a multilink pointer"),
        ({"M": _config_class([("items", object())])}, {}, AttributeError, "kind"),
        ({"M": _config_class(_raising_items())}, {}, RuntimeError, "broken pointers"),
        ({"M": _NamedFive("M", (), {})}, {}, TypeError, "__name__"),
    ],
)
def test_registry_errors(classes, enums, error, text):
    with pytest.raises(error, match=re.escape(text)):
        core.HydrationRegistry(classes, enums)


def test_classes_without_configuration_have_no_multilinks():
    class NoConfig:
        pass

    class NoPointers:
        __zorva_config__ = object()

    class NoItems:
        __zorva_config__ = Config()
        __zorva_config__.pointers = object()

    class ItemsFails:
        __zorva_config__ = Config()
        __zorva_config__.pointers = _Pointers(None)
        __zorva_config__.pointers.items = lambda: 1 / 0

    core.HydrationRegistry({"A": NoConfig, "B": NoPointers, "C": NoItems, "D": ItemsFails}, {})


def test_registry_takes_part_in_garbage_collection():
    class Model:
        pass

    reg = core.HydrationRegistry({"Model": Model}, {"Mood": Model})
    Model.registry = reg  # a cycle through the registry
    gone = weakref.ref(Model)
    del Model, reg
    gc.collect()
    assert gone() is None


# ---- shapes the compiler does not write today ----------------------------------


class JsonNumber(str):
    """A JSON number with its exact text, for hydrate_native.rows."""


def scalar(name, position):
    return {"kind": "scalar", "name": name, "position": position}


def obj(pointers, type_name=None, name="", position=0):
    return {"kind": "object", "name": name, "type_name": type_name, "position": position, "pointers": pointers}


def array(name, position, element):
    return {"kind": "array", "name": name, "position": position, "element": element}


def enum(name, position, enum_type):
    return {"kind": "enum", "name": name, "position": position, "enum_type": enum_type}


def members(*pairs):
    return [{"key": key, "kind": kind} for key, kind in pairs]


def run(native, shape, rows, classes=None, enums=None):
    reg = native.HydrationRegistry(classes or {}, enums or {})
    return native.hydrate(native.rows(rows), native.compiled(shape), reg)


class FullMood:
    def __init__(self, value):
        self.value = value

    def __eq__(self, other):
        return type(other) is type(self) and other.value == self.value


class BareMood(FullMood):
    pass


def test_enums_by_full_then_bare_name(native):
    shape = obj([enum("m", 0, "shop::Mood"), array("ms", 1, enum("", 0, "shop::Mood"))])
    row = [("happy", ["sad", None])]
    both = {"shop::Mood": FullMood, "Mood": BareMood}
    assert run(native, shape, row, enums=both) == [Object(m=FullMood("happy"), ms=ZorvaSet([FullMood("sad"), None]))]
    assert run(native, shape, row, enums={"Mood": BareMood}) == [
        Object(m=BareMood("happy"), ms=ZorvaSet([BareMood("sad"), None]))
    ]
    assert run(native, shape, row, enums={"Other": BareMood}) == [Object(m="happy", ms=ZorvaSet(["sad", None]))]
    assert run(native, shape, [(None, None)], enums=both) == [Object(m=None, ms=None)]


class Pair:
    def __init__(self, **fields):
        self.fields = fields

    def __eq__(self, other):
        return type(other) is Pair and other.fields == self.fields


def test_registered_named_tuples(native):
    keyed = {
        "kind": "named_tuple",
        "type_name": "shop::Pair",
        "members": members(("a", "scalar"), ("d", "decimal")),
    }
    row = [{"d": JsonNumber("1.50"), "a": 1}]
    assert run(native, keyed, row, classes={"shop::Pair": Pair}) == [Pair(a=1, d=Decimal("1.50"))]
    # Named tuples go by their full name only.
    assert run(native, keyed, row, classes={"Pair": Pair}) == [NamedTupleValue(a=1, d=Decimal("1.50"))]
    # A missing key is None.
    assert run(native, keyed, [{"a": 1}]) == [NamedTupleValue(a=1, d=None)]

    bare = {"kind": "named_tuple", "type_name": "shop::Pair"}
    assert run(native, bare, [{"a": 1}], classes={"shop::Pair": Pair}) == [Pair(a=1)]
    assert run(native, bare, [[1, 2]], classes={"shop::Pair": Pair}) == [[1, 2]]

    named = {
        "kind": "tuple",
        "type_name": "shop::Pair",
        "names": ["a", "b"],
        "elements": [scalar("", 0), scalar("", 1), scalar("", 2)],
    }
    assert run(native, named, [(1, 2, 3)], classes={"shop::Pair": Pair}) == [Pair(a=1, b=2)]
    assert run(native, named, [(1, 2, 3)]) == [NamedTupleValue(a=1, b=2)]
    assert run(native, {"kind": "tuple", "elements": [scalar("", 1)]}, [(1, 2)]) == [(2,)]


def test_decimal_members(native):
    positional = {
        "kind": "named_tuple",
        "members": members((None, "decimal"), (None, "decimal"), (None, "decimal")),
    }
    [value] = run(native, positional, [[5, "2.50", JsonNumber("1e3")]])
    assert value == (Decimal("5"), Decimal("2.50"), Decimal("1E+3"))
    assert str(value[0]) == "5"
    assert run(native, positional, [[None, 1.5]]) == [(None, Decimal("1.5"), None)]


def test_the_duplicate_rule(native):
    shape = obj([scalar("a", 0), scalar("a", 1), array("s", 2, scalar("", 0)), array("s", 3, scalar("", 0))])
    cases = [
        ((None, 2, [], [(3,)]), Object(a=2, s=ZorvaSet([3]))),
        ((1, 2, [(4,)], [(3,)]), Object(a=1, s=ZorvaSet([4]))),
        # An empty text is a value.
        (("", 2, None, [(3,)]), Object(a="", s=ZorvaSet([3]))),
        (((), 2, None, None), Object(a=2, s=None)),
    ]
    for row, expected in cases:
        assert run(native, shape, [row]) == [expected], row


def test_arrays_sets_and_absent_slots(native):
    shape = obj([array("xs", 0, scalar("", 0)), array("os", 1, obj([scalar("n", 0)])), array("gone", 9, scalar("", 0))])
    assert run(native, shape, [(None, None)]) == [Object(xs=None, os=ZorvaSet([]), gone=ZorvaSet([]))]
    [value] = run(native, shape, [([(1,), (2,)], [(3,)])])
    assert value == Object(xs=ZorvaSet([1, 2]), os=ZorvaSet([Object(n=3)]), gone=ZorvaSet([]))
    assert type(value.xs) is ZorvaSet


def test_multilinks_present_as_none(native):
    shape = obj([scalar("__type__", 0), scalar("items", 1)], type_name="shop::Order")
    [order] = run(native, shape, [("shop::Order", None)], classes={"Order": Order})
    assert order.items == LinkSet((), pointer=ITEMS)
    assert order.__zorva_saved__ == {}


def test_pointers_of_other_kinds(native):
    shape = obj(
        [
            {"kind": "tuple", "name": "__type__", "position": 0, "elements": []},
            {"kind": "raw_scalar"},
            scalar("n", 1),
        ],
        type_name="shop::Thing",
    )
    assert run(native, shape, [("shop::Thing", 2)]) == [{"": ("shop::Thing", 2), "n": 2}]
    # The JSON output refuses such a shape as a broken invariant.
    with pytest.raises(SystemError, match="never appears as an object's own pointer: Tuple"):
        native.rows_to_json(native.rows([("shop::Thing", 2)]), native.compiled(shape))


def test_groups_and_search_hits(native):
    group = {
        "kind": "group",
        "key_nodes": [scalar("k", 0), {"kind": "raw_scalar"}],
        "grouping_position": 1,
        "elements_position": 2,
        "element": obj([scalar("n", 0)]),
    }
    row = ("a", ["k", None], [(1,), (2,)])
    [value] = run(native, group, [row])
    assert value == {"key": {"k": "a", "": row}, "grouping": ["k", None], "elements": [Object(n=1), Object(n=2)]}
    one_key = native.compiled({**group, "key_nodes": [scalar("k", 0)]})
    assert native.rows_to_json(native.rows([("a", ["k", None], [(1,)])]), one_key) == [
        '{"key": {"k": "a"}, "grouping": ["k"], "elements": [{"n": 1}]}'
    ]

    vector = {
        "kind": "vector_search",
        "object_position": 0,
        "distance_position": 1,
        "object_node": obj([scalar("t", 0)]),
    }
    fts = {"kind": "fts_search", "object_position": 0, "rank_position": 1, "object_node": obj([scalar("t", 0)])}
    assert run(native, vector, [(("x",), 0.25)]) == [{"object": Object(t="x"), "distance": 0.25}]
    assert run(native, fts, [(("x",), 3)]) == [{"object": Object(t="x"), "score": 3}]
    assert native.rows_to_json(native.rows([(("x",), 3)]), native.compiled(fts)) == [
        '{"object": {"t": "x"}, "score": 3.0}'
    ]
